#pragma once

#include "widgets/ChartAxis.h"
#include "widgets/ChartZoom.h"
#include "widgets/CurveReducer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <string>
#include <vector>

// Level-against-frequency chart shared by the analyser pages: six curve slots
// (per FFT bin or at explicit frequencies), a dashed target overlay, a
// peak-hold trace of slot 0, mouse pan and zoom and the zoom buttons. It only
// stores and draws what it is given and repaints itself every 16 ms, so the
// setters that only store data do not repaint.
class SpectrumDisplay : public juce::Component, public juce::Timer
{
public:
    struct Curve
    {
        std::string name;
        juce::Colour colour{0x00000000};
        std::vector<float> values; // dB
        std::vector<float> freqs;  // Hz; empty means bin-spaced values
        bool visible = true;
        float thickness = 2.0f;
        bool fill = false;
        bool drawAsLine = false;
    };

    static constexpr int numCurves = 6;

    SpectrumDisplay ();
    ~SpectrumDisplay () override;

    void setSampleRate (double newSampleRate) { sampleRate = newSampleRate; }
    void setFftSize (int newFftSize) { fftSize = newFftSize; }
    void setFreqRange (float newMinHz, float newMaxHz);
    void setDbRange (float newMinDb, float newMaxDb);

    void setCurve (int index, const std::vector<float>& dB, juce::Colour colour, const std::string& name,
                   bool fill = false, bool drawAsLine = false);
    void setCurveXY (int index, const std::vector<float>& freqsHz, const std::vector<float>& values,
                     juce::Colour colour, const std::string& name, bool fill = false, bool drawAsLine = false);
    void clearCurve (int index);
    void clearCurves ();

    void setTarget (const std::vector<float>& freqsHz, const std::vector<float>& dB);
    void clearTarget ();
    void resetPeakHold ();

    void zoomFrequency (float factor);
    void zoomLevel (float factor);

    // Geometry shared by drawing and mouse handling.
    juce::Rectangle<int> getPlotArea () const;
    float xForFrequency (float hz) const;
    float frequencyForX (float x) const;
    float yForLevel (float db) const;
    float levelForY (float y) const;
    ChartAxis frequencyAxis () const;
    ChartAxis levelAxis () const;

    // A value or unit text of the axes: the box it is drawn in and the extent of the text itself.
    struct AxisLabel
    {
        juce::String text;
        juce::Rectangle<float> box, ink;
        juce::Justification justification{juce::Justification::centred};
        bool unit = false;
    };
    // The texts paint draws, in order: level values, frequency values, then "dB" and "Hz". A text
    // whose ink would touch one placed before it is left out; on a short chart only every second,
    // fifth ... level line is labelled, so the labels never pile up.
    std::vector<AxisLabel> axisLabels () const;

    const Curve& getCurve (int index) const { return curves[(size_t) juce::jlimit (0, numCurves - 1, index)]; }
    const std::vector<float>& getPeakTrace () const { return peakTrace; }
    bool isTargetShown () const { return targetShown; }
    const std::vector<float>& getTargetFreqs () const { return targetFreqs; }
    const std::vector<float>& getTargetDb () const { return targetDb; }

    void paint (juce::Graphics&) override;
    void resized () override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void timerCallback () override;

    double sampleRate = 48000.0;
    int fftSize = 16384;

    float resetMinHz = 20.0f, resetMaxHz = 20000.0f;
    float resetMinDb = -90.0f, resetMaxDb = 15.0f;
    float minHz = 20.0f, maxHz = 20000.0f;
    float minDb = -90.0f, maxDb = 15.0f;
    float dbUpperLimit = 30.0f;

    bool peakHold = false;
    bool barMode = false;

    ChartZoom zoom;

    static constexpr float lowestHz = 15.0f;
    static constexpr float highestHz = 25000.0f;
    static constexpr float lowestDb = -200.0f;

private:
    void drawGrid (juce::Graphics&, juce::Rectangle<int> plot, const std::vector<AxisLabel>& labels);
    void drawTarget (juce::Graphics&, juce::Rectangle<int> plot);
    void drawPeakTrace (juce::Graphics&, juce::Rectangle<int> plot);
    void drawCurve (juce::Graphics&, int index, juce::Rectangle<int> plot);
    void drawBars (juce::Graphics&, const Curve&, juce::Rectangle<int> plot);
    void drawHover (juce::Graphics&, juce::Rectangle<int> plot);

    void collectBinSpacedPoints (const Curve&, juce::Rectangle<int> plot);
    float clampY (float y, juce::Rectangle<int> plot) const;

    juce::Point<float> dragStart;
    ChartAxis dragFrequencyAxis, dragLevelAxis;

    std::vector<float> peakTrace;
    std::vector<float> targetFreqs, targetDb;
    bool targetShown = false;

    std::array<Curve, numCurves> curves;
    std::array<juce::uint64, numCurves> curveVersions{};

    float hoverX = 0.0f, hoverY = 0.0f;
    bool hoverShown = false;

    struct ShownState
    {
        float minHz, maxHz, minDb, maxDb, upperLimit;
        double sampleRate;
        bool peakHold, barMode, hover;
        float hoverX, hoverY;
        bool operator== (const ShownState& o) const
        {
            return minHz == o.minHz && maxHz == o.maxHz && minDb == o.minDb && maxDb == o.maxDb &&
                   upperLimit == o.upperLimit && sampleRate == o.sampleRate && peakHold == o.peakHold &&
                   barMode == o.barMode && hover == o.hover && hoverX == o.hoverX && hoverY == o.hoverY;
        }
    };
    ShownState currentState () const;
    bool contentChanged = true;
    ShownState lastShown{};

    // A curve's points and outline depend only on its data, the view and the size, which change far
    // less often than the 16 ms repaint: they are kept per slot until one of them changes.
    ReducedCurve reduced; // scratch, reused
    std::array<CurvePathCache, numCurves> outlines;
    juce::Path peakOutline;
    CurvePathCache::Key peakOutlineKey;
    bool peakOutlineValid = false;
    juce::uint64 peakVersion = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumDisplay)
};
