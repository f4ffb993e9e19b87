#pragma once

#include "widgets/PlaceholderPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class AudioEngine;

// Page "EQ Recommend": stand-in until the real page lands; it holds what the
// main component and the other pages already rely on.
class EQRecommendPanel : public PlaceholderPage
{
public:
    explicit EQRecommendPanel (AudioEngine& engine);

    struct EQBand
    {
        float freqHz = 0.0f;
        float gainDb = 0.0f;
        float q = 1.0f;
        juce::String note;
    };

    std::function<void (const std::vector<EQBand>& bands)> onApplyBands;

    void setMeasurement (const std::vector<float>& freqsHz, const std::vector<float>& magDb)
    {
        measuredFreqs = freqsHz;
        measuredDb = magDb;
    }
    void setTargetCurve (const std::vector<float>& freqsHz, const std::vector<float>& dB)
    {
        targetFreqs = freqsHz;
        targetDb = dB;
    }

    std::vector<float> measuredFreqs, measuredDb, targetFreqs, targetDb;

private:
    AudioEngine& engine;
};
