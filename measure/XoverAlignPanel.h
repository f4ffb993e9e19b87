#pragma once
// Page "xoveralign": aligns two measured drivers that share a crossover. From the
// magnitude and phase the sweep page stored, it finds the band where both play at a
// similar level, searches the delay and polarity of channel B that make their sum
// loudest there, and charts both drivers with the sum before and after correction.
// It plays and measures nothing.

#include "measure/CrossoverAlignment.h"
#include "measure/XoverAlignChart.h"
#include "widgets/PanelActivity.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class XoverAlignPanel : public juce::Component, public PanelActivity
{
public:
    // One measured speaker channel as the sweep page stored it: magnitude (dB) and phase
    // (degrees, arrival time removed) on the linear FFT bins 0 .. sampleRate / 2.
    struct Measured
    {
        juce::String id;
        juce::String name;
        juce::uint32 colour = 0xffffffff;
        std::vector<float> magDb;
        std::vector<float> phaseDeg;
        double sampleRate = 48000.0;
        float delayMs = 0.0f;
    };

    using AlignResponse = ::AlignResponse;

    XoverAlignPanel ();

    // Showing the page pulls the measurements again.
    void visibilityChanged () override;
    void paint (juce::Graphics& g) override;
    void resized () override;

    // Pulls the list and refills both selectors, keeping A and B on the same names.
    void refreshAlignChannels ();
    // Curves, band and result text from the selection, the delay and the polarity.
    void updateAlignChart ();
    // Searches and applies the best delay and polarity of B.
    void autoAlign ();

    static AlignResponse buildAlignResponse (const Measured& m);
    static float overlapSumLevel (const AlignResponse& a, const AlignResponse& b, float delayMs, bool invert,
                                  float loHz, float hiHz);

    std::function<std::vector<Measured> ()> getMeasurements;

    std::unique_ptr<XoverAlignChart> chart;
    juce::ComboBox channelACombo;
    juce::ComboBox channelBCombo;
    juce::Slider delaySlider;
    juce::TextButton polarityButton;
    juce::TextButton autoAlignButton;
    juce::TextButton refreshButton;
    juce::Label delayLabel;
    juce::Label resultLabel;
    juce::Label helpLabel;

    // The list last pulled.
    std::vector<Measured> measured;
    bool invertB = false;

private:
    // Both selected and different; false with the text that says what is missing.
    bool selectedPair (int& indexA, int& indexB) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XoverAlignPanel)
};
