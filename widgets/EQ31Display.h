#pragma once
// Bar editor for a row of band gains: one handle per band on a log-labelled strip, dragged
// up and down within +-maxDb, drawn as a smooth curve over a translucent blue fill. It knows
// nothing of audio: it holds the numbers, paints them and reports every mouse edit through
// onChange; the owner decides what the gains mean (graphic EQ, custom target curve ...).

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class EQ31Display : public juce::Component
{
public:
    EQ31Display (int numBands, float maxDb);
    ~EQ31Display () override;

    // Replaces the gains when the count matches (no clamping, no onChange); ignored otherwise.
    void setGains (const std::vector<float>& newGains);
    // Every gain to 0, without onChange.
    void resetGains ();

    // Band i's centre, the band under an x position (clamped to the bands) and the y of a gain.
    float xForBand (int band) const;
    int bandAtX (float x) const;
    float yForGain (float gainDb) const;

    // The label under a band: "2.0k", "10k", "12.5k" from 1 kHz up, the whole hertz below.
    static juce::String frequencyLabel (float hz);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    // Called after every edit made with the mouse: (band, gain dB).
    std::function<void (int band, float gainDb)> onChange;

    const int numBands;
    const float maxDb;
    std::vector<float> bandFrequencies;
    std::vector<float> gains;

    int dragBand = -1;
    float dragStartY = 0.0f;
    float dragStartGain = 0.0f;

private:
    void setBandGain (int band, float gainDb);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQ31Display)
};
