#pragma once
// Page "Distortion Sweep": one log sweep through one output (or all), the microphone recorded,
// and THD, harmonics and Rub & Buzz against frequency with a headline, a table at eight
// frequencies and guidance on the usable band.

#include "engine/HarmonicAnalysis.h"
#include "engine/LogSweep.h"
#include "measure/DistortionChart.h"
#include "measure/DistortionSweep.h"
#include "measure/SweepPlayer.h"
#include "widgets/PanelActivity.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AudioEngine;

class DistortionPanel : public juce::Component, public juce::Timer, public PanelActivity
{
public:
    explicit DistortionPanel (AudioEngine& engine);
    ~DistortionPanel () override;

    void paint (juce::Graphics& g) override;
    void resized () override;
    void timerCallback () override;
    void stopActivity () override;

    bool isMeasuring () const { return measuring; }
    // True from the end of a recording until its analysis is shown.
    bool isAnalysing () const { return analysing; }

    AudioEngine& engine;
    std::unique_ptr<DistortionChart> chart;
    juce::TextButton startButton{"Start Sweep"};
    juce::ComboBox lengthCombo;
    juce::ComboBox levelCombo;
    // The output that gets the sweep: "Out: All", "Out: 1" .. "Out: 8".
    juce::ComboBox outputSelector;
    juce::Label hintLabel;
    juce::Label headlineLabel;
    juce::Label summaryLabel;

    // The last analysed sweep; invalid until one was analysed, emptied by every start.
    DistortionResult result;
    // Takes an analysed sweep's result into the chart, headline, table and guidance.
    void showResult (DistortionResult analysed);
    // Results taken so far, so a reader can tell one newer than what it has seen.
    unsigned resultCount () const noexcept { return resultsTaken; }

private:
    void startDistortionSweep ();
    void finishDistortionSweep ();
    void showAnalysis (int generation, DistortionSweepOutcome outcome);
    void updateDistortionSummary ();
    void setIdleButton ();

    SweepPlayer player;
    LogSweep logSweep;
    int captureLength = 0;
    bool measuring = false;
    bool analysing = false;
    // Counts starts, so an analysis finishing after a newer start is dropped.
    int generation = 0;
    unsigned resultsTaken = 0;
    // Analyses run here one at a time, in a workspace kept between sweeps; the pool is declared after
    // it so it stops before the workspace goes.
    SweepAnalysisWorkspace analysisWorkspace;
    juce::ThreadPool analysisPool{1};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DistortionPanel)
};
