#pragma once
// Log-frequency level chart of the crossover-alignment page: the two measured
// channels and their sums, each curve with its own colour and stroke width, over
// the shaded band where the two drivers overlap. Drag pans, the wheel zooms
// (Ctrl: levels), a double click resets the view.

#include "widgets/ChartAxis.h"
#include "widgets/ChartZoom.h"
#include "widgets/CurveReducer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class XoverAlignChart : public juce::Component
{
public:
    struct Curve
    {
        std::vector<float> freqs;  // Hz
        std::vector<float> values; // dB, one per frequency
        juce::uint32 colour = 0;   // ARGB
        juce::String name;
        float thickness = 0.0f;
    };

    // 20 … 20000 Hz, −50 … +10 dB, no curves, zoom buttons attached.
    static std::unique_ptr<XoverAlignChart> create ();

    // Takes the new set over; the previous curves are released.
    void setCurves (std::vector<Curve>&& newCurves);
    const std::vector<Curve>& getCurves () const noexcept { return curves; }

    // Shaded only when hiHz > loHz > 0.
    void setOverlapBand (float loHz, float hiHz);

    void zoomFrequency (float factor);
    void zoomLevel (float factor);
    void resetView ();

    // 44 px left and right, 14 px above, 34 px below.
    juce::Rectangle<int> plotArea () const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized () override;

    ChartZoom zoom;
    float minHz = 0.0f, maxHz = 0.0f;
    float minDb = 0.0f, maxDb = 0.0f;
    float resetMinHz = 0.0f, resetMaxHz = 0.0f;
    float resetMinDb = 0.0f, resetMaxDb = 0.0f;
    juce::Point<float> dragStart;
    struct ViewRange
    {
        float minHz = 0.0f, maxHz = 0.0f, maxDb = 0.0f, minDb = 0.0f;
    } dragStartRange;
    float overlapLoHz = 0.0f, overlapHiHz = 0.0f;

    // What the chart shows while it has no curves.
    static juce::String emptyText ();

private:
    XoverAlignChart () = default;

    ChartAxis frequencyAxis (juce::Rectangle<int> plot) const;
    ChartAxis levelAxis (juce::Rectangle<int> plot) const;
    // Frequency limits of every zoom and the horizontal pan; level limits of the zooms.
    void setFrequencyRange (ChartAxis::Range r);
    void setLevelRange (ChartAxis::Range r);

    std::vector<Curve> curves;
    ReducedCurve reduced;          // scratch, reused
    std::vector<float> pinnedFreq; // scratch: frequencies pinned to the view

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XoverAlignChart)
};
