/*
 * Builds the speaker-channel catalogues: a flat table of ids, names and colours, a second copy of
 * it with four woofer colours replaced, an exact-id lookup over either copy, and a grouped table
 * of plain constants that getChannelGroups turns into juce::String records. The two flat tables
 * are namespace-scope constants filled during static initialisation. The grouped vector is a
 * function-local static, so it is built once, on the first call. The loopback key is a separate
 * constant that equals none of the channel ids listed here.
 */
#include "setup/SpeakerChannel.h"

#include <utility>

namespace
{
// Keeps the table literals short; the 32-bit value goes straight to juce::Colour, which reads it
// as ARGB.
SpeakerChannel row (const char* id, const char* name, juce::uint32 colour)
{
    return {juce::String (id), juce::String (name), juce::Colour (colour)};
}
} // namespace

// The row order here is the order in which callers iterate. More initialisers than
// numSpeakerChannels would not compile, and fewer would leave trailing rows with empty ids.
const std::array<SpeakerChannel, numSpeakerChannels> SPEAKER_CHANNELS = {
    row ("ce_tw", "Center Tweeter", 0xffff6eb4), row ("ce_wf", "Center Woofer", 0xffc2185b),
    row ("fl_tw", "FL Tweeter", 0xff00ffc8),     row ("fl_mr", "FL Midrange", 0xff00b4d8),
    row ("fl_mw", "FL Midwoofer", 0xff0077b6),   row ("fl_wf", "FL Woofer", 0xff3b6fe0),
    row ("fr_tw", "FR Tweeter", 0xffffe600),     row ("fr_mr", "FR Midrange", 0xffff8c00),
    row ("fr_mw", "FR Midwoofer", 0xffff3300),   row ("fr_wf", "FR Woofer", 0xffe53935),
    row ("rl_tw", "RL Tweeter", 0xffd4aaff),     row ("rl_mr", "RL Midrange", 0xff9b30ff),
    row ("rl_wf", "RL Woofer", 0xff7c3aed),      row ("rr_tw", "RR Tweeter", 0xffccff00),
    row ("rr_mr", "RR Midrange", 0xff66ff44),    row ("rr_wf", "RR Woofer", 0xff43a047),
    row ("sub_l", "Sub Left", 0xffffffff),       row ("sub_c", "Sub Center", 0xffb0bec5),
    row ("sub_r", "Sub Right", 0xff607d8b),
};

// The same rows as the time-alignment table; only the four woofers are coloured darker.
const std::array<SpeakerChannel, numSpeakerChannels> LEVEL_MATCH_SPEAKER_CHANNELS = []
{
    // Copies the whole flat table, then overwrites the colour of each row whose id matches a
    // woofer entry; a woofer id found in no row is skipped.
    auto table = SPEAKER_CHANNELS;
    const std::pair<const char*, juce::uint32> woofers[] = {
        {"fl_wf", 0xff03045e}, {"fr_wf", 0xff8b0000}, {"rl_wf", 0xff3d00bf}, {"rr_wf", 0xff2e7d32}};
    // 19 rows against 4 woofer ids gives 76 comparisons, done once at static initialisation.
    for (auto& channel : table)
        for (const auto& [id, colour] : woofers)
            if (channel.id == id)
                channel.colour = juce::Colour (colour);
    return table;
}();

// Returns the first match as a pointer into the table that was passed in. For the two global
// tables, that pointer stays valid for the program's lifetime.
const SpeakerChannel* findSpeakerChannel (const std::array<SpeakerChannel, numSpeakerChannels>& table,
                                          const juce::String& id)
{
    for (const auto& ch : table)
        if (ch.id == id)
            return &ch;
    return nullptr;
}

// numChannels says how many of the four entry slots are filled. The empty {} slots hold null
// pointers and a zero colour. The per-group colours and short names here are separate from those
// in the flat tables.
const SpeakerChannelGroupDef SPEAKER_CHANNEL_GROUPS[numSpeakerChannelGroups] = {
    {"Front Left",
     4,
     {{"fl_tw", "FL Tweeter", "1k-20kHz", 0xff5eead4},
      {"fl_mr", "FL Midrange", "150-8kHz", 0xff22d3ee},
      {"fl_mw", "FL Midwoofer", "50-4kHz", 0xff34d399},
      {"fl_wf", "FL Woofer", "30-2kHz", 0xff10b981}}},
    {"Center (Dash)",
     2,
     {{"ce_tw", "Ctr Tweeter", "1k-20kHz", 0xfff9a8d4}, {"ce_wf", "Ctr Woofer", "60-4kHz", 0xfff472b6}, {}, {}}},
    {"Front Right",
     4,
     {{"fr_tw", "FR Tweeter", "1k-20kHz", 0xfffbbf24},
      {"fr_mr", "FR Midrange", "150-8kHz", 0xfffb923c},
      {"fr_mw", "FR Midwoofer", "50-4kHz", 0xfff87171},
      {"fr_wf", "FR Woofer", "30-2kHz", 0xffef4444}}},
    {"Rear Left",
     3,
     {{"rl_tw", "RL Tweeter", "1k-20kHz", 0xffa78bfa},
      {"rl_mr", "RL Midrange", "150-8kHz", 0xff8b5cf6},
      {"rl_wf", "RL Woofer", "30-2kHz", 0xff7c3aed},
      {}}},
    {"Subwoofer",
     3,
     {{"sub_l", "Sub Left", "20-200Hz", 0xff60a5fa},
      {"sub_c", "Sub Center", "20-200Hz", 0xff3b82f6},
      {"sub_r", "Sub Right", "20-200Hz", 0xff818cf8},
      {}}},
    {"Rear Right",
     3,
     {{"rr_tw", "RR Tweeter", "1k-20kHz", 0xffc084fc},
      {"rr_mr", "RR Midrange", "150-8kHz", 0xffd8b4fe},
      {"rr_wf", "RR Woofer", "30-2kHz", 0xffa855f7},
      {}}},
};

const std::vector<SpeakerChannelGroup>& getChannelGroups ()
{
    // The lambda runs only on the first call; later calls return the same vector.
    static const std::vector<SpeakerChannelGroup> groups = []
    {
        std::vector<SpeakerChannelGroup> result;
        for (const auto& def : SPEAKER_CHANNEL_GROUPS)
        {
            SpeakerChannelGroup group;
            group.title = def.title;
            // Copies only the first numChannels entries. For example, Center has 2, so its two
            // null-id slots are never turned into strings.
            for (int i = 0; i < def.numChannels; ++i)
            {
                const auto& e = def.channels[i];
                group.channels.push_back ({e.id, e.name, e.band, e.colour});
            }
            result.push_back (std::move (group));
        }
        return result;
    }();
    return groups;
}

// Used as a sweep-result key, so it must never equal a real channel id.
const juce::String LOOPBACK_CAL_ID ("__loopback_cal__");
