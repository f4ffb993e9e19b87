#pragma once

#include "engine/DecayAnalysis.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// One bar per octave band with its T20 in seconds, coloured short/medium/long; a band
// without a valid T20 shows "-".
class BandRTStrip : public juce::Component
{
public:
    BandRTStrip () = default;
    ~BandRTStrip () override = default;

    void paint (juce::Graphics& g) override;

    // Written whole by the owner, then repainted.
    std::vector<BandDecayResult> bands;

    // Bar colour for a reverberation time in seconds.
    static juce::Colour barColour (float seconds);
    // "63", "125", ..., "1k", "8k".
    static juce::String bandLabel (float centreHz);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandRTStrip)
};
