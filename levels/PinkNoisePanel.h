#pragma once

#include "widgets/PanelActivity.h"
#include "widgets/PlaceholderPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class AudioEngine;

// Page "Pink Noise": stand-in until the real page lands; it holds what the
// main component and the other pages already rely on.
class PinkNoisePanel : public PlaceholderPage, public PanelActivity
{
public:
    explicit PinkNoisePanel (AudioEngine& engine);

    void stopActivity () override { ++stopActivityCalls; }

private:
    AudioEngine& engine;
};
