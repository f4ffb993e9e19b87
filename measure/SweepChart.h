#pragma once
// One view of the sweep page: impulse responses over time, or magnitude / phase over log frequency.

#include "widgets/ChartAxis.h"
#include "widgets/ChartZoom.h"
#include "widgets/CurveReducer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

class SweepChart : public juce::Component
{
public:
    enum Mode
    {
        Impulse = 0,
        Frequency = 1,
        Phase = 2
    };

    struct Trace
    {
        std::vector<float> x; // ms (Impulse) or Hz
        std::vector<float> y;
        juce::Colour colour;
        juce::String name;
        bool visible = true;
    };

    // Orders ids by the bytes of their UTF-8 text, so the drawing order does not depend on the locale.
    struct Utf8Less
    {
        bool operator() (const juce::String& a, const juce::String& b) const;
    };

    SweepChart ();
    ~SweepChart () override;

    void setMode (int newMode);
    int getMode () const { return mode; }

    void setTrace (const juce::String& id, Trace trace);
    void setTraceVisible (const juce::String& id, bool visible);
    void clearTraces ();
    const std::map<juce::String, Trace, Utf8Less>& getTraces () const { return traces; }

    void showTimeSpan (float firstMs, float lastMs);
    void zoomX (float factor);
    void zoomY (float factor);
    void resetView ();

    float getXMin () const { return xMin; }
    float getXMax () const { return xMax; }
    float getYMin () const { return yMin; }
    float getYMax () const { return yMax; }
    // Sets the ranges as given and then applies the view's limits.
    void setRanges (float newXMin, float newXMax, float newYMin, float newYMax);

    juce::Rectangle<int> plotArea () const;
    float xToScreen (float v) const;
    float yToScreen (float v) const;
    ChartAxis xAxis () const;
    ChartAxis yAxis () const;

    // True from a pan or zoom until the view has rested a moment (the traces are then drawn exactly).
    bool isViewMoving () const { return movingView; }
    // For traces the user is moving (a slider step at a time): drawn piece by piece like a moving view,
    // exactly once they rest.
    void tracesMoved () { viewMoved (); }

    // How many times a trace's outline has been built since construction: a trace whose data and view
    // stay as they were is drawn from its kept outline and adds nothing.
    int getOutlineBuilds () const { return outlineBuilds; }

    // Dense curves are drawn through at most a few points per pixel column; off only to compare pictures.
    void setPointReduction (bool shouldReduce);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized () override;

    ChartZoom& getZoom () { return zoom; }

private:
    void clampRanges ();
    juce::Rectangle<float> xLabelBox (float x, float plotBottom, float textWidth) const;
    bool isLogView () const { return mode == Frequency || mode == Phase; }
    void drawTrace (juce::Graphics&, const juce::String& id, const Trace&, juce::Rectangle<int> plot, float pixelScale);
    void strokeEveryPoint (juce::Graphics&, const Trace&, juce::Rectangle<int> plot);
    void drawLayer (juce::Rectangle<int> plot, float pixelScale);
    void viewMoved ();

    int mode = Impulse;
    std::map<juce::String, Trace, Utf8Less> traces;
    float xMin = -5.0f, xMax = 80.0f, yMin = -1.2f, yMax = 1.2f;
    bool dragging = false;
    juce::Point<float> dragStart;
    float dragXMin = 0, dragXMax = 0, dragYMin = 0, dragYMax = 0;
    ChartZoom zoom;
    bool reducePoints = true;

    // Each trace's outline, kept until its data, the view or the size change.
    struct Outline
    {
        juce::uint64 version = 0;
        CurvePathCache cache;
    };
    std::map<juce::String, Outline, Utf8Less> outlines;
    juce::uint64 nextVersion = 1;
    int outlineBuilds = 0;
    ReducedCurve reduced; // scratch, reused

    // The traces as last drawn, and what they were drawn for.
    struct LayerKey
    {
        juce::uint64 traces = 0;
        ChartAxis x, y;
        float pixelScale = 1.0f;
        juce::Rectangle<int> plot;
        bool exact = true;
        bool operator== (const LayerKey& o) const
        {
            return traces == o.traces && x == o.x && y == o.y && pixelScale == o.pixelScale && plot == o.plot &&
                   exact == o.exact;
        }
    };
    juce::Image layer;
    LayerKey layerKey;
    bool layerValid = false;
    juce::uint64 tracesVersion = 1;

    bool movingView = false;
    struct SettleTimer : juce::Timer
    {
        explicit SettleTimer (SweepChart& c) : chart (c) {}
        void timerCallback () override;
        SweepChart& chart;
    };
    SettleTimer settleTimer{*this}; // last, so it stops before anything it touches goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SweepChart)
};
