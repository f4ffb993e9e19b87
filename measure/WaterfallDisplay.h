/*
 * Declares the waterfall heat-map component: the data it draws, the current view ranges and the
 * drag state used by its mouse handlers.
 */
#pragma once
// Time × log-frequency heat map of the short-time spectra of an impulse response.

#include "widgets/ChartAxis.h"
#include "widgets/ChartZoom.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class WaterfallDisplay : public juce::Component
{
public:
    WaterfallDisplay ();

    void setData (const std::vector<std::vector<float>>& newSlices, const std::vector<float>& newFreqs,
                  float newSliceMs);
    void resetView ();
    void zoomFrequency (float factor);
    void zoomTime (float factor);

    juce::Rectangle<int> plotArea () const;

    void paint (juce::Graphics& g) override;
    void resized () override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // Heat-map colour of a level 0 (−60 dB) … 1 (0 dB).
    static juce::Colour waterfallColour (float level);

    // One row per time slice and one dB value per freqs entry; paint colours the range -60 … 0 dB.
    std::vector<std::vector<float>> slices;
    std::vector<float> freqs;
    float sliceMs = 10.0f;
    // Frequency extent of the data, restored by resetView; minHz/maxHz and startMs/endMs hold the
    // current view.
    float dataMinHz = 20.0f, dataMaxHz = 20000.0f;
    // slices × sliceMs, at least 1 ms.
    float totalMs = 200.0f;
    float minHz = 20.0f, maxHz = 20000.0f;
    float startMs = 0.0f, endMs = 200.0f;
    ChartZoom zoom;

private:
    void setFrequencyRange (ChartAxis::Range);
    void setTimeRange (ChartAxis::Range);
    ChartAxis frequencyAxis (juce::Rectangle<int> plot) const;
    ChartAxis timeAxis (juce::Rectangle<int> plot) const;
    float yForTime (float ms, juce::Rectangle<int> plot) const;
    float xForFrequency (float hz, juce::Rectangle<int> plot) const;

    juce::Point<int> dragStart;
    // Snapshots taken in mouseDown, which mouseDrag pans from.
    ChartAxis dragFrequencyAxis, dragTimeAxis;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaterfallDisplay)
};
