#pragma once
// Page "Impedance": a sweep drives a loudspeaker in series with a reference resistor; input 1
// records the voltage across the loudspeaker, input 2 the voltage across the resistor. Their
// ratio times the resistor is the impedance, shown with the resonance Fs and the minimum Z.

#include "engine/LogSweep.h"
#include "measure/ImpedanceAnalysis.h"
#include "measure/ImpedanceDisplay.h"
#include "measure/SweepPlayer.h"
#include "widgets/PanelActivity.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AudioEngine;

class ImpedancePanel : public juce::Component, public PanelActivity
{
public:
    explicit ImpedancePanel (AudioEngine& engine);
    ~ImpedancePanel () override;

    void paint (juce::Graphics& g) override;
    void resized () override;
    // Ends a running measurement and analyses what has been recorded; an idle page analyses its
    // last recording again.
    void stopActivity () override { finishImpedanceMeasurement (); }

    bool isMeasuring () const { return measuring; }
    // True from the end of a measurement until its analysis is shown.
    bool isAnalysing () const { return analysing; }

    AudioEngine& engine;
    std::unique_ptr<ImpedanceDisplay> display;
    juce::Slider refSlider;
    juce::Label refLabel;
    juce::Label statusLabel;
    juce::Label resultLabel;
    juce::TextButton measureButton{"Measure"};
    juce::TextButton stopButton{"Stop"};

private:
    void startImpedanceMeasurement ();
    void finishImpedanceMeasurement ();
    void showNoReference ();
    void showAnalysis (int generation, const ImpedanceCurve& curve, int resonance);

    SweepPlayer player;
    LogSweep sweep;
    double sampleRate = 48000.0;
    float refOhms = 10.0f;
    bool measuring = false;
    bool analysing = false;
    // Counts analyses, so only the newest one is shown.
    int generation = 0;
    juce::ThreadPool analysisPool{1};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImpedancePanel)
};
