#pragma once
// Page "Time Alignment": measures each speaker channel with a log sweep, shows impulse, magnitude and phase
// of every measured channel, the delay table and the DSP delays to dial in, and calibrates the loopback latency.

#include "engine/LogSweep.h"
#include "measure/SweepAnalysis.h"
#include "measure/SweepChannelResult.h"
#include "measure/SweepChart.h"
#include "measure/SweepPlayer.h"
#include "widgets/PanelActivity.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class AudioEngine;

class SweepPanel : public juce::Component, public juce::Timer, public juce::ChangeListener, public PanelActivity
{
public:
    explicit SweepPanel (AudioEngine& engine);
    ~SweepPanel () override;

    // Called after every channel measurement (never after a loopback calibration) with the displayed curves.
    std::function<void (const std::vector<float>& ir, double sampleRate, const std::vector<float>& magDb,
                        const std::vector<float>& phaseDeg)>
        onResult;

    void setActiveChannels (const std::set<juce::String>& ids);
    std::vector<SweepChannelResult> getSweepResults () const;
    void setSweepResults (const std::vector<SweepChannelResult>& list);

    void updateDelayTable ();
    // All three charts from the stored results.
    void updateSweepCharts ();
    // The impulse chart alone: all that a zero-offset step moves. The other charts keep their traces.
    void updateImpulseTraces ();
    // The magnitude and phase charts alone.
    void updateResponseTraces ();
    // Derives every result's displayed curves for the current smoothing and phase mode on a worker; the
    // curves and the magnitude and phase charts change when it is done (isDerivingViews turns false).
    void refreshResultViews ();
    void refreshResultView (SweepResult& r) const;
    bool isDerivingViews () const { return awaitedViewRequest != 0; }
    void rebuildChannelList ();
    juce::Colour getChannelColour (const juce::String& id) const;

    void startSweepMeasurement (const juce::String& channelId);
    // Hands the finished recording to the analysis worker; its result arrives on the message thread.
    void finishSweepMeasurement (const juce::String& channelId);
    void showMeasurementFailed (const juce::String& channelId);
    void stopActivity () override;

    bool isMeasuring () const { return player.isRunning (); }
    // A finished recording not yet shown: its report still queued, or its analysis on the worker.
    bool isAnalysing () const { return analysesPending > 0 || player.hasPendingCompletion (); }
    const std::map<juce::String, SweepResult>& getResults () const { return results; }
    const LoopbackCalibration& getLoopbackCalibration () const { return loopback; }

    void paint (juce::Graphics&) override;
    void resized () override;
    void timerCallback () override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // One row of the delay table.
    struct TableRow
    {
        juce::String id;
        juce::String name;
        juce::String delay;
        juce::String vsRef;
        juce::String snr;
        juce::String polarity;
        juce::Colour colour;
        bool isRef = false;
        bool polarityPositive = true;
        bool polarityCertain = false;
    };

    class TableModel : public juce::TableListBoxModel
    {
    public:
        int getNumRows () override { return (int) rows.size (); }
        void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
        void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height,
                        bool rowIsSelected) override;
        std::vector<TableRow> rows;
    };

    // The widgets of one channel row.
    struct ChannelRow : public juce::Component
    {
        juce::TextButton swatch;
        juce::Label nameLabel;
        juce::Label statusLabel;
        juce::TextButton measureButton{"Measure"};
        juce::TextButton showButton{"Show"};
    };

    // Controls, public so the host's tests and the page's own tests can drive them like a user.
    juce::TextButton resetButton{"Reset"};
    juce::TextButton loopbackButton{"Calibrate Loopback"};
    juce::ComboBox lengthBox, smoothingBox, phaseModeBox, outputBox;
    juce::Label zeroOffsetCaption;
    juce::Slider zeroOffsetSlider;
    juce::TextButton autoOffsetButton{"Auto"};
    juce::TextButton zeroButton{"0"};
    juce::Label statusLabel, loopbackLabel, activityLabel;
    juce::Viewport channelViewport;
    juce::Component listContent;
    std::map<juce::String, ChannelRow*> rows;
    std::unique_ptr<juce::TextButton> allOnButton, allOffButton;
    juce::ComboBox referenceBox;
    juce::TableListBox resultsTable;
    juce::Label adviceLabel;
    std::unique_ptr<SweepChart> impulseChart, frequencyChart, phaseChart;
    TableModel tableModel;

    // The active-channel set as last pushed by the host (all 19 ids until then).
    std::set<juce::String> activeChannels;

    std::vector<juce::String> refIds;
    juce::String referenceId;

private:
    juce::String displayName (const juce::String& id) const;
    juce::String currentDeviceName () const;
    void setRowStatus (const juce::String& id, const juce::String& text);
    void setAllVisible (bool visible);
    void openColourPicker (const juce::String& id, juce::Component& swatch);
    void fitAdviceText ();
    static constexpr float adviceFontMax = 11.0f, adviceFontMin = 8.0f;
    static constexpr int minChartWidth = 400;

    AudioEngine& engine;
    SweepPlayer player;
    std::map<juce::String, SweepResult> results;
    juce::String currentChannelId;
    std::shared_ptr<const LogSweep> currentSweep;
    LoopbackCalibration loopback;

    // What the displayed curves are derived with.
    struct DisplaySettings
    {
        float smoothingOctaves = 0.0f;
        int phaseMode = 1;
        bool operator== (const DisplaySettings& o) const
        {
            return smoothingOctaves == o.smoothingOctaves && phaseMode == o.phaseMode;
        }
        bool operator!= (const DisplaySettings& o) const { return !(*this == o); }
    };
    DisplaySettings displaySettings () const;
    static void deriveDisplayCurves (const SweepResult& r, DisplaySettings settings, std::vector<float>& magDb,
                                     std::vector<float>& phaseDeg);
    static void deriveDisplayCurves (SweepResult& r, DisplaySettings settings);

    // One result's displayed curves, derived on the view worker.
    struct DerivedView
    {
        juce::String id;
        std::vector<float> magDb, phaseDeg;
    };
    void applyDerivedViews (juce::uint64 request, std::vector<DerivedView> views);
    // The view worker reads the stored results in place: anything that stores, replaces or drops a result
    // stops it first (waiting at most for the one result it is deriving).
    void stopDerivingViews ();

    void showSweepAnalysis (const juce::String& channelId, double sampleRate, SweepAnalysis analysis,
                            DisplaySettings derivedWith);
    int analysesPending = 0;
    // The analysis of a 4 s sweep takes longer than a frame: it runs here, one recording at a
    // time, in a workspace kept between measurements. The pool is declared last so it stops
    // before the workspace goes.
    SweepAnalysisWorkspace analysisWorkspace;
    juce::ThreadPool analysisThread{1};

    // The newest request for displayed curves; a job of an older one stops early and is dropped.
    juce::uint64 viewRequest = 0;
    std::atomic<juce::uint64> latestViewRequest{0};
    juce::uint64 awaitedViewRequest = 0; // 0: none outstanding
    // Smoothing a dozen 4 s results takes far longer than a frame: it runs here. Declared after what
    // its jobs read, so it stops first.
    juce::ThreadPool viewThread{1};

    std::map<juce::String, juce::Colour> userColours;
    juce::String colourEditId;
    juce::OwnedArray<ChannelRow> rowComponents;
    float smoothingOctaves = 1.0f / 6.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SweepPanel)
};
