#pragma once

#include "widgets/PanelActivity.h"
#include "widgets/PlaceholderPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class AudioEngine;

// Page "SPL / Harman": stand-in until the real page lands; it holds what the
// main component and the other pages already rely on.
class SPLPanel : public PlaceholderPage, public PanelActivity
{
public:
    explicit SPLPanel (AudioEngine& engine);

    void stopActivity () override { ++stopActivityCalls; }

    void setSplCalibration (float offsetDb, bool calibrated)
    {
        splCalibrated = calibrated;
        splOffsetDb = calibrated ? offsetDb : 0.0f;
    }

    bool splCalibrated = false;
    float splOffsetDb = 0.0f;
    // Custom target written by the main component.
    std::vector<float> customTargetFreqs, customTargetDb;

private:
    AudioEngine& engine;
};
