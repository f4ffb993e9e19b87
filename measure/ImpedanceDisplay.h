#pragma once
// Impedance magnitude (linear Ohm axis) and phase (fixed +-90 degrees) against log frequency,
// with reference lines at 4, 8 and 16 Ohm, and pan and zoom.

#include "widgets/ChartAxis.h"
#include "widgets/ChartZoom.h"
#include "widgets/CurveReducer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class ImpedanceDisplay : public juce::Component
{
public:
    ImpedanceDisplay ();

    // Copies the curve, scales the Ohm axis to it (at least 32 Ohm) and resets the view.
    void setData (const std::vector<float>& freqs, const std::vector<float>& zOhms, const std::vector<float>& phaseDeg);
    // 20 Hz .. 20 kHz and 0 .. the scaled top.
    void resetView ();

    bool hasData () const { return !freqs.empty (); }
    const std::vector<float>& getFreqs () const { return freqs; }
    const std::vector<float>& getOhms () const { return zOhms; }
    const std::vector<float>& getPhase () const { return phaseDeg; }

    void zoomFrequency (float factor);
    void zoomOhms (float factor);

    juce::Rectangle<float> plotArea () const;
    ChartAxis frequencyAxis () const;
    ChartAxis ohmAxis () const;
    float yForPhase (float degrees) const;
    // The Ohm grid: its step for the current view.
    float ohmGridStep () const;
    static juce::String ohmLabel (float ohms, float step);
    static juce::String frequencyLabel (float hz);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized () override;

    float autoMaxOhms = 32.0f;
    float minHz = 20.0f, maxHz = 20000.0f;
    float minOhms = 0.0f, maxOhms = 32.0f;

private:
    void setFrequencyRange (ChartAxis::Range r);
    void setOhmRange (ChartAxis::Range r);
    // A polyline through the curve, cut to the lowest and highest point of each pixel column.
    juce::Path curvePath (const std::vector<float>& values, const ChartAxis& y, float yLow, float yHigh) const;

    std::vector<float> freqs, zOhms, phaseDeg;
    ChartZoom zoom;
    juce::Point<float> dragStart;
    ChartAxis dragX, dragY;
    mutable ReducedCurve reduced;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImpedanceDisplay)
};
