#pragma once
// One chart pane of the sound meter: impulse, magnitude, phase, coherence, group delay or
// spectrum of the live measurement over the stored ones, or a scrolling spectrogram of the
// microphone spectrum. Wheel zooms (Ctrl: y), drag pans, double-click resets.

#include "widgets/ChartAxis.h"
#include "widgets/ChartZoom.h"
#include "widgets/CurveReducer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <map>
#include <vector>

enum SMChartType
{
    smImpulse = 0,
    smMagnitude = 1,
    smPhase = 2,
    smCoherence = 3,
    smGroupDelay = 4,
    smSpectrum = 5,
    smSpectrogram = 6
};

struct SMTrace
{
    std::vector<float> data; // per linear FFT bin, or per sample for an impulse
    double sampleRate = 48000.0;
    float delayMs = 0.0f;
    float peakSample = 0.0f;
    juce::uint32 colour = 0xff4fc3f7;
    juce::String name;
    bool visible = true;
    bool isImpulse = false;
};

// Heat-map colour of v in 0..1 (NaN: white).
juce::Colour spectrogramColour (float v);

class SMChart : public juce::Component
{
public:
    explicit SMChart (SMChartType type);
    ~SMChart () override = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized () override;

    void setLiveTrace (const SMTrace& trace);
    void setLiveVisible (bool visible);
    void setStoredTrace (const juce::String& name, const SMTrace& trace);
    void removeStoredTrace (const juce::String& name);
    void setStoredTraceColour (const juce::String& name, juce::Colour colour);
    void setStoredTraceVisible (const juce::String& name, bool visible);
    void renameStoredTrace (const juce::String& oldName, const juce::String& newName);
    void setReferenceDelay (float ms);
    // One spectrum (dB per linear bin from 0 Hz to sampleRate / 2) as a new spectrogram row.
    void pushSpectrogramRow (const std::vector<float>& spectrum, double sampleRate);

    // View box ids 1..7; others are ignored.
    void setType (int id);
    SMChartType getType () const noexcept { return type; }

    juce::Rectangle<int> plotArea () const;
    ChartAxis xAxis () const;
    ChartAxis yAxis () const;
    float xToPixel (float x) const { return xAxis ().toPixel (x); }
    float yToPixel (float y) const { return yAxis ().toPixel (y); }

    void resetRanges ();
    void clampRanges ();
    void zoomX (float factor);
    void zoomY (float factor);

    bool isFrequencyView () const noexcept { return type != smImpulse; }
    const std::map<juce::String, SMTrace>& getStoredTraces () const noexcept { return storedTraces; }
    const SMTrace& getLiveTrace () const noexcept { return liveTrace; }
    bool hasLiveTrace () const noexcept { return hasLive; }
    bool isLiveVisible () const noexcept { return liveVisible; }
    float getReferenceDelay () const noexcept { return referenceDelayMs; }

    juce::ComboBox typeBox;
    float xMin = 20.0f, xMax = 20000.0f, yMin = -80.0f, yMax = 15.0f;
    std::deque<std::vector<float>> spectrogramRows;
    int bandsPerOctave = 24;
    ChartZoom zoom;

private:
    // A trace's stroke, kept until its data, the view or the reference change.
    struct CurveCache
    {
        juce::uint64 version = 0;
        std::vector<float> xs;
        ReducedCurve reduced;
        CurvePathCache path;
    };

    void setRanges (ChartAxis::Range x, ChartAxis::Range y);
    void drawCurve (juce::Graphics& g, const SMTrace& trace, CurveCache& cache, juce::Colour colour, float thickness);
    void drawImpulseMarker (juce::Graphics& g, const SMTrace& trace);
    void paintSpectrogram (juce::Graphics& g);

    SMChartType type;
    float referenceDelayMs = -1.0f;
    SMTrace liveTrace;
    bool hasLive = false;
    bool liveVisible = true;
    std::map<juce::String, SMTrace> storedTraces;
    std::map<juce::String, CurveCache> storedCaches;
    CurveCache liveCache;
    juce::uint64 nextVersion = 1;

    bool dragging = false;
    juce::Point<float> dragStart;
    ChartAxis xAtPress, yAtPress;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SMChart)
};
