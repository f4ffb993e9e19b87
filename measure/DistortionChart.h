#pragma once
// THD, harmonics 2 to 5 and Rub & Buzz of one distortion sweep in percent against frequency,
// both axes logarithmic, with the noise floor dashed, a legend, and pan and zoom.

#include "engine/HarmonicAnalysis.h"
#include "widgets/ChartAxis.h"
#include "widgets/ChartZoom.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DistortionChart : public juce::Component
{
public:
    DistortionChart ();

    // Copies the result and repaints; the view stays.
    void setResult (const DistortionResult& r);
    void clear ();
    // 20 Hz .. 5 kHz and 0.01 % .. 100 %.
    void resetView ();
    const DistortionResult& getResult () const { return result; }

    void zoomFrequency (float factor);
    void zoomPercent (float factor);

    juce::Rectangle<float> plotArea () const;
    ChartAxis frequencyAxis () const;
    ChartAxis percentAxis () const;
    float xForHz (float hz) const { return frequencyAxis ().toPixel (std::max (hz, 1.0f)); }
    float yForPct (float pct) const { return percentAxis ().toPixel (std::max (pct, 1e-5f)); }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized () override;

    float minHz = 20.0f, maxHz = 5000.0f;
    float minPct = 0.01f, maxPct = 100.0f;

    static juce::String frequencyLabel (float hz);
    static juce::String percentLabel (float pct);

private:
    void drawCurve (juce::Graphics& g, const std::vector<float>& values, juce::Colour colour, float thickness) const;
    void setFrequencyRange (ChartAxis::Range r);
    void setPercentRange (ChartAxis::Range r);

    DistortionResult result;
    ChartZoom zoom;
    juce::Point<float> dragStart;
    ChartAxis dragX, dragY;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DistortionChart)
};
