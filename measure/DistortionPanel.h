#pragma once

#include "engine/HarmonicAnalysis.h"
#include "widgets/PanelActivity.h"
#include "widgets/PlaceholderPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class AudioEngine;

// Page "Distortion Sweep": stand-in until the real page lands; it holds what the
// main component and the other pages already rely on.
class DistortionPanel : public PlaceholderPage, public PanelActivity
{
public:
    explicit DistortionPanel (AudioEngine& engine);

    void stopActivity () override { ++stopActivityCalls; }

    juce::ComboBox outputSelector;
    // The last analysed sweep; invalid until one was analysed.
    DistortionResult result;

private:
    AudioEngine& engine;
};
