#pragma once

#include "widgets/ChartAxis.h"
#include "widgets/ChartZoom.h"
#include "widgets/CurveReducer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Energy-decay (Schroeder) curve in dB against ms after the direct sound, with up to
// three dashed fit lines (EDT, T20, T30). Wheel zooms (Ctrl: level axis), drag pans,
// double-click resets; every new curve resets the view.
class DecayChart : public juce::Component
{
public:
    struct FitLine
    {
        bool visible = false;
        float x0Ms = 0.0f, y0Db = 0.0f, x1Ms = 0.0f, y1Db = 0.0f;
        juce::uint32 colour = 0;
        juce::String label;
    };

    DecayChart ();
    ~DecayChart () override = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized () override;

    // Copies the curve (one value per sample from the peak on) and resets the view to it.
    void setDecayCurve (const std::vector<float>& curveDb, double rate);
    // Slots 0 EDT, 1 T20, 2 T30; other indices are ignored.
    void setFitLine (int index, const FitLine& line);

    juce::Rectangle<int> plotArea () const;
    void resetView ();
    void zoomTime (float factor);
    void zoomLevel (float factor);

    // The current view laid over the plot area (the level axis grows upwards).
    ChartAxis timeAxis () const;
    ChartAxis levelAxis () const;

    std::vector<float> decayDb;
    double sampleRate = 48000.0;
    float lengthMs = 1000.0f;
    float xStartMs = 0.0f, xEndMs = 1000.0f;
    float yBottomDb = -80.0f, yTopDb = 5.0f;
    FitLine fitLines[3];
    ChartZoom zoom;

private:
    void clampView ();
    void setView (ChartAxis::Range time, ChartAxis::Range level);

    juce::Point<float> dragStart;
    ChartAxis timeAtPress, levelAtPress;

    // The curve's time of every point, and its stroke kept until curve or view change.
    std::vector<float> timesMs;
    juce::uint64 curveVersion = 0;
    ReducedCurve reduced;
    CurvePathCache curveCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DecayChart)
};
