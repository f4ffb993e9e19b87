/*
 * Declares the waterfall/phase page, which keeps copies of the last impulse response, magnitude
 * and phase and owns the three displays that show them.
 */
#pragma once
// Page "Waterfall / Phase": the last impulse response from the time-alignment page
// as a magnitude response, a measured/minimum/excess phase strip and a waterfall.

#include "measure/WaterfallDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class AudioEngine;
class SpectrumDisplay;
class PhaseCoherenceStrip;

class WaterfallPanel : public juce::Component
{
public:
    explicit WaterfallPanel (AudioEngine& engine);
    // Defined out of line so the forward-declared SpectrumDisplay and PhaseCoherenceStrip are
    // complete where the unique_ptrs delete them.
    ~WaterfallPanel () override;

    void setImpulseResponse (const std::vector<float>& newIr, double newSampleRate, const std::vector<float>& newMagDb,
                             const std::vector<float>& newPhaseDeg);
    void computePhaseView ();
    void computeWaterfall ();

    void paint (juce::Graphics& g) override;
    void resized () override;

    AudioEngine& engine;
    juce::ComboBox phaseModeBox;
    juce::ComboBox sliceBox;
    juce::ComboBox spanBox;
    juce::TextButton refreshButton{"Refresh"};
    juce::Label infoLabel;
    juce::Label statusLabel;

    // Kept so that Refresh and phase-mode changes can recompute without new data.
    std::vector<float> ir, magDb, phaseDeg;
    double sampleRate = 48000.0;

    std::unique_ptr<WaterfallDisplay> waterfall;
    std::unique_ptr<SpectrumDisplay> spectrum;
    std::unique_ptr<PhaseCoherenceStrip> phaseStrip;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaterfallPanel)
};
