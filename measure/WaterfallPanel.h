#pragma once

#include "widgets/PlaceholderPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class AudioEngine;

// Page "Waterfall / Phase": stand-in until the real page lands; it holds what the
// main component and the other pages already rely on.
class WaterfallPanel : public PlaceholderPage
{
public:
    explicit WaterfallPanel (AudioEngine& engine);

    void setImpulseResponse (const std::vector<float>& newIr, double newSampleRate, const std::vector<float>& newMagDb,
                             const std::vector<float>& newPhaseDeg)
    {
        ir = newIr;
        sampleRate = newSampleRate;
        magDb = newMagDb;
        phaseDeg = newPhaseDeg;
    }

    std::vector<float> ir, magDb, phaseDeg;
    double sampleRate = 48000.0;

private:
    AudioEngine& engine;
};
