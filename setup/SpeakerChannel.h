#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// The fixed catalogue of the 19 speaker channels of a car. Ids are the keys
// every page, the session file and the guided mode use; the prefix names the
// position, the suffix the driver kind (tw, mr, mw, wf; sub_l/c/r).
struct SpeakerChannel
{
    juce::String id;
    juce::String name;
    juce::Colour colour;
};

constexpr int numSpeakerChannels = 19;

// Flat table as the time-alignment page lists and colours its channels.
extern const std::array<SpeakerChannel, numSpeakerChannels> SPEAKER_CHANNELS;
// The level-match page's copy: the same rows, four woofer colours differ.
extern const std::array<SpeakerChannel, numSpeakerChannels> LEVEL_MATCH_SPEAKER_CHANNELS;

// Linear scan by exact id; null when no row holds the id.
const SpeakerChannel* findSpeakerChannel (const std::array<SpeakerChannel, numSpeakerChannels>& table,
                                          const juce::String& id);

// One position group of the Channels page with the nominal band of each driver.
struct SpeakerChannelGroup
{
    struct Channel
    {
        juce::String id;
        juce::String name;
        juce::String band;
        juce::uint32 colour;
    };

    juce::String title;
    std::vector<Channel> channels;
};

// The grouped table as plain constants, in reading order of the Channels page.
struct SpeakerChannelGroupDef
{
    struct Entry
    {
        const char* id;
        const char* name;
        const char* band;
        juce::uint32 colour;
    };

    const char* title;
    int numChannels;
    Entry channels[4];
};

constexpr int numSpeakerChannelGroups = 6;
extern const SpeakerChannelGroupDef SPEAKER_CHANNEL_GROUPS[numSpeakerChannelGroups];

// The grouped table as juce::String records, built once on first use.
const std::vector<SpeakerChannelGroup>& getChannelGroups ();

// Key of the loopback latency calibration among the sweep results; no channel.
extern const juce::String LOOPBACK_CAL_ID;
