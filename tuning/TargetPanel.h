#pragma once

#include "widgets/PlaceholderPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <vector>

class AudioEngine;

// Page "Target Curve": stand-in until the real page lands; it holds what the
// main component and the other pages already rely on.
class TargetPanel : public PlaceholderPage
{
public:
    explicit TargetPanel (AudioEngine& engine);

    std::function<void (const std::vector<float>& freqsHz, const std::vector<float>& dB)> onCurveApplied;

    // The curve the page shows now: 301 points from 20 Hz to 20 kHz.
    std::vector<float> curveFreqs, curveDb;

private:
    AudioEngine& engine;
};
