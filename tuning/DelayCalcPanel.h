#pragma once

#include "widgets/PlaceholderPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class AudioEngine;

// Page "Delay Calculator": stand-in until the real page lands; it holds what the
// main component and the other pages already rely on.
class DelayCalcPanel : public PlaceholderPage
{
public:
    explicit DelayCalcPanel (AudioEngine& engine);

private:
    AudioEngine& engine;
};
