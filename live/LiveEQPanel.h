#pragma once

#include "widgets/PanelActivity.h"
#include "widgets/PlaceholderPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

class AudioEngine;

// Page "Live EQ": stand-in until the real page lands; it holds what the
// main component and the other pages already rely on.
class LiveEQPanel : public PlaceholderPage, public PanelActivity
{
public:
    explicit LiveEQPanel (AudioEngine& engine);

    void stopActivity () override { ++stopActivityCalls; }

    void applyRecommendedEQ (const std::vector<std::pair<float, float>>& bands) { lastRecommended = bands; }
    void setActiveChannels (const std::set<juce::String>& ids)
    {
        activeChannels = ids;
        if (activeChannelsSpy)
            activeChannelsSpy ();
    }
    void setTargetCurve (const std::vector<float>& freqsHz, const std::vector<float>& dB)
    {
        targetFreqs = freqsHz;
        targetDb = dB;
    }
    void setXoverCurve (const std::vector<float>& freqsHz, const std::vector<float>& dB)
    {
        xoverFreqs = freqsHz;
        xoverDb = dB;
    }

    std::vector<std::pair<float, float>> lastRecommended;
    std::set<juce::String> activeChannels;
    // Test spy: called once the set is stored, so the order in which pages receive it can be checked.
    std::function<void ()> activeChannelsSpy;
    std::vector<float> targetFreqs, targetDb, xoverFreqs, xoverDb;

private:
    AudioEngine& engine;
};
