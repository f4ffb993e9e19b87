#pragma once

#include "widgets/PlaceholderPage.h"
#include "widgets/PanelActivity.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class AudioEngine;

// Page "Reference Level": stand-in until the real page lands; it holds what the
// main component and the other pages already rely on.
class ReferenceLevelPanel : public PlaceholderPage, public PanelActivity
{
public:
    explicit ReferenceLevelPanel (AudioEngine& engine);

    void stopActivity() override { ++stopActivityCalls; }

    std::function<void (float micCalOffset, bool calibrated)> onCalibrationChanged;

private:
    AudioEngine& engine;
};
