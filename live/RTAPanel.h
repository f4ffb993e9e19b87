#pragma once

#include "widgets/PanelActivity.h"
#include "widgets/PlaceholderPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class AudioEngine;

// Page "RTA Spectrum": stand-in until the real page lands; it holds what the
// main component and the other pages already rely on.
class RTAPanel : public PlaceholderPage, public PanelActivity
{
public:
    explicit RTAPanel (AudioEngine& engine);

    void stopActivity () override { ++stopActivityCalls; }

    void setSplCalibration (bool calibrated, float offsetDb)
    {
        splCalibrated = calibrated;
        splOffsetDb = calibrated ? offsetDb : 0.0f;
    }
    void setTargetCurve (const std::vector<float>& freqsHz, const std::vector<float>& dB)
    {
        targetFreqs = freqsHz;
        targetDb = dB;
    }

    bool splCalibrated = false;
    float splOffsetDb = 0.0f;
    std::vector<float> targetFreqs, targetDb;

private:
    AudioEngine& engine;
};
