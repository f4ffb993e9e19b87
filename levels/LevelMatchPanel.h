#pragma once

#include "widgets/PanelActivity.h"
#include "widgets/PlaceholderPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>

class AudioEngine;

// Page "Channel Level Match": stand-in until the real page lands; it holds what the
// main component and the other pages already rely on.
class LevelMatchPanel : public PlaceholderPage, public PanelActivity
{
public:
    explicit LevelMatchPanel (AudioEngine& engine);

    void stopActivity () override { ++stopActivityCalls; }

    void setActiveChannels (const std::set<juce::String>& ids)
    {
        activeChannels = ids;
        if (activeChannelsSpy)
            activeChannelsSpy ();
    }

    std::set<juce::String> activeChannels;
    // Test spy: called once the set is stored, so the order in which pages receive it can be checked.
    std::function<void ()> activeChannelsSpy;

private:
    AudioEngine& engine;
};
