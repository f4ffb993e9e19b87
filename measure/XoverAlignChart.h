#pragma once
// Log-frequency level chart of the crossover-alignment page: the two measured
// channels and their sums, each curve with its own colour and stroke width.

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

    void zoomFrequency (float factor);
    void zoomLevel (float factor);
    void resetView ();

    juce::Rectangle<int> plotArea () const;

    void paint (juce::Graphics& g) override;
    void resized () override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    float minHz = 0.0f, maxHz = 0.0f;
    float minDb = 0.0f, maxDb = 0.0f;
    float resetMinHz = 0.0f, resetMaxHz = 0.0f;
    float resetMinDb = 0.0f, resetMaxDb = 0.0f;
    ChartZoom zoom;

private:
    XoverAlignChart () = default;

    ChartAxis frequencyAxis (juce::Rectangle<int> plot) const;
    ChartAxis levelAxis (juce::Rectangle<int> plot) const;
    float xForFrequency (float hz, juce::Rectangle<int> plot) const;
    float yForLevel (float db, juce::Rectangle<int> plot) const;

    std::vector<Curve> curves;
    ReducedCurve reduced; // scratch, reused

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XoverAlignChart)
};
