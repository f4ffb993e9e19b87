#pragma once

#include "engine/ChannelTarget.h"
#include "widgets/PanelActivity.h"
#include "widgets/PlaceholderPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

class AudioEngine;

// Page "Channel Target": stand-in until the real page lands; it holds what the
// main component and the other pages already rely on.
class ChannelTargetPanel : public PlaceholderPage, public PanelActivity
{
public:
    explicit ChannelTargetPanel (AudioEngine& engine);

    void stopActivity () override { ++stopActivityCalls; }

    struct Measured
    {
        juce::String id;
        juce::String name;
        juce::uint32 colour = 0xffffffff;
        std::vector<float> magDb;
        double sampleRate = 48000.0;
        float snrDb = 0.0f;
    };

    std::function<std::vector<Measured> ()> getMeasurements;
    std::function<bool (const juce::String& channelId, ChannelTarget::Band& out)> getChannelBand;
    std::function<void (const std::vector<std::pair<float, float>>& bands)> onSendToLiveEQ;

    // Rebuilds the channel selection from the copy of the active-channel set.
    void rebuildChannels ()
    {
        ++rebuildCount;
        if (rebuildSpy)
            rebuildSpy ();
    }
    // Recomputes score, curves and guidance from the stored data.
    void updateAnalysis () {}

    std::vector<Measured> measurements;
    std::set<juce::String> activeChannels;
    std::vector<float> targetFreqs, targetDb;
    int rebuildCount = 0;
    // Test spy: called by every rebuild, after the count went up.
    std::function<void ()> rebuildSpy;

private:
    AudioEngine& engine;
};
