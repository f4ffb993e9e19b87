#pragma once

#include "widgets/PlaceholderPage.h"
#include "widgets/PanelActivity.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>
#include <vector>

class AudioEngine;

// Page "Crossover / EQ": stand-in until the real page lands; it holds what the
// main component and the other pages already rely on.
class XoverPanel : public PlaceholderPage, public PanelActivity
{
public:
    explicit XoverPanel (AudioEngine& engine);

    void stopActivity() override { ++stopActivityCalls; }

    void setActiveChannels (const std::set<juce::String>& ids) { activeChannels = ids; }

    std::function<void (const std::vector<float>& freqsHz, const std::vector<float>& dB)> onResponseChanged;

    std::set<juce::String> activeChannels;

private:
    AudioEngine& engine;
};
