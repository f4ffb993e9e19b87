#pragma once

#include "engine/ChannelTarget.h"
#include "engine/OutputChain.h"
#include "tuning/XoverResponse.h"
#include "widgets/PanelActivity.h"
#include "widgets/PlaceholderPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

class AudioEngine;

// Page "Crossover / EQ": stand-in until the real page lands; it holds what the
// main component and the other pages already rely on.
class XoverPanel : public PlaceholderPage, public PanelActivity
{
public:
    explicit XoverPanel (AudioEngine& engine);

    void stopActivity () override { ++stopActivityCalls; }

    void setActiveChannels (const std::set<juce::String>& ids)
    {
        activeChannels = ids;
        if (activeChannelsSpy)
            activeChannelsSpy ();
    }

    std::function<void (const std::vector<float>& freqsHz, const std::vector<float>& dB)> onResponseChanged;

    // False when the channel has no stored settings or neither filter is above 0 Hz.
    bool getChannelBand (const juce::String& channelId, ChannelTarget::Band& out) const
    {
        const auto it = settings.find (channelId);
        if (it == settings.end () || (it->second.hpHz <= 0.0f && it->second.lpHz <= 0.0f))
            return false;
        out.hpHz = it->second.hpHz;
        out.lpHz = it->second.lpHz;
        out.hpSlope = it->second.hpSlope;
        out.lpSlope = it->second.lpSlope;
        out.hpType = it->second.hpType;
        out.lpType = it->second.lpType;
        return true;
    }

    std::set<juce::String> activeChannels;
    // Test spy: called once the set is stored, so the order in which pages receive it can be checked.
    std::function<void ()> activeChannelsSpy;
    std::map<juce::String, XoverSettings> settings;

private:
    AudioEngine& engine;
};
