#pragma once

#include "widgets/ChartAxis.h"
#include "widgets/ChartZoom.h"
#include "widgets/CurveReducer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Two lanes over a log frequency axis: phase in degrees and, optionally,
// coherence (0..1) beneath it. Data arrive per linear FFT bin; the view pans
// and zooms horizontally only.
class PhaseCoherenceStrip : public juce::Component
{
public:
    PhaseCoherenceStrip ();

    void setData (const std::vector<float>& newPhaseDeg, const std::vector<float>& newCoherence, double newSampleRate);
    void clear ();

    juce::Rectangle<int> getPhaseLane () const;
    juce::Rectangle<int> getCoherenceLane () const;
    float xForFrequency (float hz, juce::Rectangle<int> lane) const;
    ChartAxis frequencyAxis (juce::Rectangle<int> lane) const;
    float binFrequency (int bin, int numBins) const;

    void zoomAboutCentre (float factor);

    void paint (juce::Graphics&) override;
    void resized () override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    std::vector<float> phaseDeg;
    std::vector<float> coherence;
    double sampleRate = 48000.0;
    float minHz = 20.0f, maxHz = 20000.0f;
    bool showCoherence = true;

    ChartZoom zoom;

private:
    void setRange (ChartAxis::Range);
    void drawFrequencyGrid (juce::Graphics&, juce::Rectangle<int> lane, bool withLabels);
    // Visible bins as runs of points, reduced to each pixel column's extremes.
    void collectPoints (const std::vector<float>& values, juce::Rectangle<int> lane, const ChartAxis& y, float yLow,
                        float yHigh);

    int dragStartX = 0;
    ChartAxis dragAxis;
    std::vector<float> binFreqs; // scratch, reused
    ReducedCurve points;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhaseCoherenceStrip)
};
