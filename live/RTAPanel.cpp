/*
 * Runs the RTA page in two views. In RTA view, a ~30 Hz timer reads the engine's mic spectrum,
 * applies mic calibration, an optional SPL offset and smoothing, then drives the live, average,
 * snapshot and NC curves. In Transfer Function view, the timer reads the engine's live analyzer
 * and shows magnitude on the chart and phase and coherence on the strip. Play acquires what the
 * current view needs, and stopActivity must release it under that same view, which is why
 * switchView stops first.
 */
#include "live/RTAPanel.h"

#include "engine/AudioEngine.h"
#include "engine/FractionalOctaveSmoothing.h"
#include "engine/MicCalibration.h"
#include "engine/ResponseCurves.h"
#include "widgets/PanelHelpers.h"

#include <algorithm>
#include <cmath>

// The first five choices are dBFS ranges and the last three are dBSPL. syncRangeToCalibration
// relies on that split at id 5/6.
const std::array<RtaRangeChoice, 8> rtaRangeChoices{{{"-90 ~ +15 dB", -90.0f, 15.0f},
                                                     {"-60 ~ +10 dB", -60.0f, 10.0f},
                                                     {"-80 ~ +10 dB", -80.0f, 10.0f},
                                                     {"-40 ~ +10 dB", -40.0f, 10.0f},
                                                     {"-120 ~ +15 dB", -120.0f, 15.0f},
                                                     {"0 ~ 110 dBSPL", 0.0f, 110.0f},
                                                     {"20 ~ 100 dBSPL", 20.0f, 100.0f},
                                                     {"30 ~ 90 dBSPL", 30.0f, 90.0f}}};

// Seconds for averaging-window ids 1..6. Id 7 is continuous.
const std::array<int, 6> rtaAverageSeconds{1, 2, 5, 10, 30, 60};

namespace
{
// Chart curve slots: 0 is live, 1 the NC limit, 2 the average, 3 and 4 snapshots A and B, and 5
// the measured octave levels.
const juce::Colour liveColour{0xff64d2ff};
const juce::Colour ncColour{0xfff87171};
const juce::Colour avgColour{0xff30d158};
const juce::Colour snapAColour{0xffa78bfa};
const juce::Colour snapBColour{0xfff59e0b};
const juce::Colour measuredColour{0xff34d399};

// Float copy of the band centres for setCurveXY's x values.
std::vector<float> bandCentres ()
{
    return {octaveBandCentres.begin (), octaveBandCentres.end ()};
}
} // namespace

RTAPanel::RTAPanel (AudioEngine& e) : engine (e)
{
    chart = std::make_unique<SpectrumDisplay> ();
    chart->setSampleRate (48000.0);
    chart->setFftSize (16384);
    // Matches rangeBox's first choice and the Reset View range.
    chart->setDbRange (-90.0f, 15.0f);
    addAndMakeVisible (*chart);
    strip = std::make_unique<PhaseCoherenceStrip> ();
    // Hidden until the transfer view makes it visible.
    addChildComponent (*strip);

    styleStartStopButton (playButton);
    playButton.onClick = [this] { togglePlay (); };
    addAndMakeVisible (playButton);

    viewBox.addItem ("RTA", 1);
    viewBox.addItem ("Transfer Function", 2);
    viewBox.setSelectedId (1, juce::dontSendNotification);
    viewBox.onChange = [this] { switchView (); };
    addAndMakeVisible (viewBox);

    const char* smoothingItems[] = {"1/3 Oct", "1/6 Oct", "1/12 Oct", "1/24 Oct", "Full FFT"};
    for (int i = 0; i < 5; ++i)
        smoothingBox.addItem (smoothingItems[i], i + 1);
    smoothingBox.setSelectedId (3, juce::dontSendNotification);
    smoothingBox.onChange = [this] { smoothingFraction = octaveFractionForId (smoothingBox.getSelectedId ()); };
    addAndMakeVisible (smoothingBox);

    for (size_t i = 0; i < rtaRangeChoices.size (); ++i)
        rangeBox.addItem (rtaRangeChoices[i].text, (int) i + 1);
    rangeBox.setSelectedId (1, juce::dontSendNotification);
    rangeBox.onChange = [this]
    {
        const int id = rangeBox.getSelectedId ();
        // Guards against id 0, when nothing is selected.
        if (id >= 1 && id <= (int) rtaRangeChoices.size ())
            chart->setDbRange (rtaRangeChoices[(size_t) id - 1].minDb, rtaRangeChoices[(size_t) id - 1].maxDb);
    };
    addAndMakeVisible (rangeBox);

    peakHoldButton.onClick = [this]
    {
        peakHold = !peakHold;
        peakHoldButton.setToggleState (peakHold, juce::dontSendNotification);
        chart->peakHold = peakHold;
    };
    addAndMakeVisible (peakHoldButton);
    resetPeakButton.onClick = [this] { chart->resetPeakHold (); };
    addAndMakeVisible (resetPeakButton);

    averageButton.onClick = [this] { toggleAverage (); };
    // addChildComponent leaves these hidden. updateViewVisibility shows them in RTA view.
    addChildComponent (averageButton);
    const char* windowItems[] = {"1s", "2s", "5s", "10s", "30s", "60s", "Continuous"};
    for (int i = 0; i < 7; ++i)
        averageWindowBox.addItem (windowItems[i], i + 1);
    averageWindowBox.setSelectedId (3, juce::dontSendNotification);
    averageWindowBox.onChange = [this] { chooseAverageWindow (); };
    addChildComponent (averageWindowBox);
    averageHistory.setWindowFrames (averageFrames);

    snapAButton.onClick = [this] { takeSnapshot (true); };
    snapBButton.onClick = [this] { takeSnapshot (false); };
    addChildComponent (snapAButton);
    addChildComponent (snapBButton);

    resetViewButton.onClick = [this]
    {
        chart->setFreqRange (20.0f, 20000.0f);
        chart->setDbRange (-90.0f, 15.0f);
    };
    addAndMakeVisible (resetViewButton);

    refSplSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    refSplSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    refSplSlider.setRange (50.0, 110.0, 0.5);
    refSplSlider.onValueChange = [this]
    {
        refSplLabel.setText ("Ref SPL: " + juce::String (refSplSlider.getValue (), 1) + " dBSPL",
                             juce::dontSendNotification);
    };
    refSplLabel.setText ("Ref SPL: 94.0 dBSPL", juce::dontSendNotification);
    refSplLabel.setColour (juce::Label::textColourId, juce::Colour (0xff9a9aa2));
    // The async notification rewrites the label already set above.
    refSplSlider.setValue (94.0, juce::sendNotificationAsync);
    addChildComponent (refSplSlider);
    addChildComponent (refSplLabel);

    calibrateButton.onClick = [this] { calibrate (); };
    addChildComponent (calibrateButton);
    calibrationLabel.setText ("Not calibrated  (dBFS)", juce::dontSendNotification);
    calibrationLabel.setColour (juce::Label::textColourId, juce::Colour (0xff6e6e76));
    addChildComponent (calibrationLabel);

    // Id 1 is Off, and curve r gets id r + 2, so id 2 is NC-15.
    ncBox.addItem ("NC: Off", 1);
    for (size_t r = 0; r < ncCurves.size (); ++r)
        ncBox.addItem ("NC-" + juce::String (ncCurves[r].nc), (int) r + 2);
    ncBox.setSelectedId (1, juce::dontSendNotification);
    ncBox.onChange = [this] { chooseNcCurve (); };
    addChildComponent (ncBox);
    ncLabel.setText ("Measured NC: --", juce::dontSendNotification);
    ncLabel.setColour (juce::Label::textColourId, juce::Colour (0xff9a9aa2));
    addChildComponent (ncLabel);

    updateViewVisibility ();
}

RTAPanel::~RTAPanel ()
{
    stopActivity ();
}

void RTAPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void RTAPanel::resized ()
{
    auto area = getLocalBounds ().reduced (6);
    // Each control takes its width, or whatever is left of the row if that is less.
    const auto place = [] (juce::Rectangle<int>& row, juce::Component& c, int width)
    { c.setBounds (row.removeFromLeft (std::min (width, row.getWidth ())).reduced (2)); };

    auto top = area.removeFromTop (38);
    place (top, playButton, 80);
    place (top, viewBox, 130);
    place (top, smoothingBox, 100);
    place (top, rangeBox, 120);
    place (top, peakHoldButton, 90);
    place (top, resetPeakButton, 96);
    place (top, averageButton, 84);
    place (top, averageWindowBox, 90);
    place (top, snapAButton, 76);
    place (top, snapBButton, 76);
    place (top, resetViewButton, 90);
    area.removeFromTop (4);

    // The calibration/NC row exists only in RTA view. The transfer view instead gives up to 110 px
    // at the bottom to the phase strip.
    if (!transferView)
    {
        auto second = area.removeFromTop (30);
        place (second, refSplSlider, 110);
        place (second, refSplLabel, 130);
        place (second, calibrateButton, 84);
        place (second, calibrationLabel, 120);
        place (second, ncBox, 90);
        place (second, ncLabel, 130);
        area.removeFromTop (4);
    }
    else
    {
        strip->setBounds (area.removeFromBottom (std::min (110, area.getHeight ())));
        area.removeFromBottom (std::min (4, area.getHeight ()));
    }
    chart->setBounds (area);
}

// Inputs are ignored and every output is cleared. The spectrum comes from engine.micAnalyzer in
// analyserTick, not from this callback.
void RTAPanel::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputChannelData,
                                                 int numOutputChannels, int numSamples,
                                                 const juce::AudioIODeviceCallbackContext&)
{
    for (int c = 0; c < numOutputChannels; ++c)
        if (outputChannelData[c] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[c], numSamples);
}

void RTAPanel::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device != nullptr)
        sampleRate.store (device->getCurrentSampleRate ());
}

void RTAPanel::togglePlay ()
{
    if (playing)
    {
        stopActivity ();
        return;
    }
    playing = true;
    playButton.setButtonText ("Stop");
    playButton.setToggleState (true, juce::dontSendNotification);
    // The transfer view plays engine source 1 and holds the live analyzer. The RTA view only
    // attaches this page's callback.
    if (transferView)
    {
        engine.startEngineSource (1);
        engine.acquireLiveAnalyzer ();
    }
    else
    {
        engine.deviceManager.addAudioCallback (this);
    }
    // 33 ms, about 30 ticks per second.
    startTimer (33);
}

void RTAPanel::stopActivity ()
{
    if (!playing)
        return;
    playing = false;
    playButton.setButtonText ("Play");
    playButton.setToggleState (false, juce::dontSendNotification);
    if (transferView)
    {
        engine.stopEngineSource ();
        engine.releaseLiveAnalyzer ();
    }
    else
    {
        engine.deviceManager.removeAudioCallback (this);
    }
    stopTimer ();
}

void RTAPanel::switchView ()
{
    // stopActivity reads transferView, so it must run before transferView changes.
    if (playing)
        stopActivity (); // with the old view, so its resources are released
    transferView = viewBox.getSelectedId () == 2;
    chart->clearCurves ();
    strip->clear ();
    updateViewVisibility ();
}

void RTAPanel::updateViewVisibility ()
{
    juce::Component* analyserOnly[] = {&refSplSlider, &refSplLabel, &calibrateButton, &calibrationLabel,
                                       &ncBox,        &ncLabel,     &averageButton,   &averageWindowBox,
                                       &snapAButton,  &snapBButton};
    for (auto* c : analyserOnly)
        c->setVisible (!transferView);
    strip->setVisible (transferView);
    // resized is called directly because the set of rows changes with the view.
    resized ();
}

void RTAPanel::timerCallback ()
{
    if (transferView)
        transferTick ();
    else
        analyserTick ();
}

void RTAPanel::analyserTick ()
{
    std::vector<float> spectrum;
    if (!engine.micAnalyzer->readSpectrum (spectrum))
        return;
    const double rate = sampleRate.load ();
    // Mic calibration applies to every reading, before any SPL offset.
    getMicCalibration ().applyToSpectrum (spectrum, rate);

    // Total power over all bins: two bins at -10 dB give 10*log10(0.2) ≈ -7 dB. This is taken
    // before the offset, so calibrate subtracts an uncorrected level.
    double power = 0.0;
    for (float v : spectrum)
        power += std::pow (10.0, 0.1 * (double) v);
    measuredLevelDb = (float) (10.0 * std::log10 (power + 1e-20));

    const bool withOffset = std::abs (splOffsetDb) > 0.001f;
    // Band levels come from the unsmoothed spectrum, then get the same offset as the curve.
    bandLevels = computeOctaveBandLevels (spectrum, rate);
    if (withOffset)
        for (auto& level : bandLevels)
            level += splOffsetDb;

    // Smoothing runs in place after the band levels have been taken, so it affects only the
    // displayed curve.
    smoothFractionalOctave (spectrum, rate, smoothingFraction);
    if (withOffset)
        for (auto& v : spectrum)
            v += splOffsetDb;

    chart->setSampleRate (rate);
    chart->setCurve (0, spectrum, liveColour, "RTA", true, false);
    // Kept for snapshots.
    currentSpectrum = spectrum;

    if (ncBox.getSelectedId () == 1)
    {
        ncLabel.setText ("Measured NC: --", juce::dontSendNotification);
        chart->clearCurve (5);
    }
    else
    {
        // Uncalibrated levels are still plotted, but the label refuses to rate them.
        ncLabel.setText (noiseCriterionText (splCalibrated, bandLevels), juce::dontSendNotification);
        chart->setCurveXY (5, bandCentres (), {bandLevels.begin (), bandLevels.end ()}, measuredColour,
                           "Measured (oct)", false, true);
    }

    if (averaging)
    {
        // The average is of smoothed, offset spectra. setSplCalibration clears the history
        // whenever the offset changes.
        averageHistory.add (spectrum);
        averageSpectrum = averageHistory.mean ();
        chart->setCurve (2, averageSpectrum, avgColour, "Avg", false, false);
    }
}

void RTAPanel::transferTick ()
{
    auto& analyzer = *engine.liveAnalyzer;
    // No new result means the chart is left unchanged this tick.
    if (!analyzer.resultReady.load ())
        return;
    TransferFunctionResult result;
    analyzer.getResult (result);
    if (!result.valid)
        return;

    auto magnitude = result.magnitudeDb;
    getMicCalibration ().applyToSpectrum (magnitude, result.sampleRate);
    smoothFractionalOctave (magnitude, result.sampleRate, smoothingFraction);
    chart->setSampleRate (result.sampleRate);
    chart->setCurve (0, magnitude, liveColour, "H1 Magnitude", true, false);

    auto phase = result.phaseDeg;
    // The phase is shifted by the measured peak delay before smoothing.
    shiftPhaseByDelay (phase, result.sampleRate, result.peakMs);
    smoothPhase (phase, result.sampleRate, smoothingFraction, &result.coherence);
    // Falls back to 48000 when the result carries no positive rate.
    strip->setData (phase, result.coherence, result.sampleRate > 0.0 ? result.sampleRate : 48000.0);
}

void RTAPanel::takeSnapshot (bool a)
{
    auto& snapshot = a ? snapshotA : snapshotB;
    // An average is preferred when one exists, otherwise the latest live spectrum.
    snapshot = averageSpectrum.empty () ? currentSpectrum : averageSpectrum;
    if (snapshot.empty ())
    {
        // The message goes into the NC label because that label is visible in RTA view.
        ncLabel.setText ("Press Play first -- nothing to snapshot", juce::dontSendNotification);
        return;
    }
    chart->setCurve (a ? 3 : 4, snapshot, a ? snapAColour : snapBColour, a ? "Snap A" : "Snap B", false, false);
}

void RTAPanel::calibrate ()
{
    // A second press clears the calibration.
    if (splCalibrated)
    {
        setSplCalibration (false, 0.0f);
        return;
    }
    // Calibration needs a running analyser and a total level of at least -80 dB.
    if (!playing || measuredLevelDb < -80.0f)
    {
        calibrationLabel.setText ("Play a reference signal first (no input level)", juce::dontSendNotification);
        calibrationLabel.setColour (juce::Label::textColourId, juce::Colour (0xffff9f0a));
        return;
    }
    // Offset = reference - measured: 94 dBSPL against a -20 dB reading gives 114 dB.
    setSplCalibration (true, (float) refSplSlider.getValue () - measuredLevelDb);
}

void RTAPanel::setSplCalibration (bool calibrated, float offsetDb)
{
    splCalibrated = calibrated;
    splOffsetDb = calibrated ? offsetDb : 0.0f;
    calibrateButton.setButtonText (calibrated ? "Clear Cal" : "Calibrate");
    if (calibrated)
    {
        calibrationLabel.setText ("Cal offset: " + juce::String (splOffsetDb, 1) + " dB  (dBSPL)",
                                  juce::dontSendNotification);
        calibrationLabel.setColour (juce::Label::textColourId, juce::Colour (0xff30d158));
    }
    else
    {
        calibrationLabel.setText ("Not calibrated  (dBFS)", juce::dontSendNotification);
        calibrationLabel.setColour (juce::Label::textColourId, juce::Colour (0xff6e6e76));
    }
    syncRangeToCalibration ();
    chart->resetPeakHold ();
    // No mean may mix levels with and without an offset.
    averageHistory.clear ();
    averageSpectrum.clear ();
}

void RTAPanel::syncRangeToCalibration ()
{
    const int id = rangeBox.getSelectedId ();
    // Ids 1..5 are dBFS and 6..8 dBSPL. Calibrating moves to id 7 (20 ~ 100 dBSPL), and clearing
    // moves back to id 1. The sync notification runs rangeBox's onChange, so the chart range
    // changes at once.
    if (splCalibrated && id <= 5)
        rangeBox.setSelectedId (7, juce::sendNotificationSync);
    else if (!splCalibrated && id >= 6)
        rangeBox.setSelectedId (1, juce::sendNotificationSync);
}

void RTAPanel::setTargetCurve (const std::vector<float>& freqsHz, const std::vector<float>& dB)
{
    chart->setTarget (freqsHz, dB);
}

void RTAPanel::chooseNcCurve ()
{
    const int id = ncBox.getSelectedId ();
    if (id < 2 || id > (int) ncCurves.size () + 1)
    {
        chart->clearCurve (1);
        return;
    }
    // Id 2 maps to ncCurves[0], the NC-15 curve, drawn in slot 1.
    const auto& row = ncCurves[(size_t) id - 2];
    chart->setCurveXY (1, bandCentres (), {row.limitsDb.begin (), row.limitsDb.end ()}, ncColour,
                       "NC-" + std::to_string (row.nc), false, true);
}

void RTAPanel::toggleAverage ()
{
    averaging = !averaging;
    averageButton.setToggleState (averaging, juce::dontSendNotification);
    // The history is emptied on both on and off, so a new run starts fresh.
    averageHistory.clear ();
    if (!averaging)
        chart->clearCurve (2);
}

void RTAPanel::chooseAverageWindow ()
{
    const int id = averageWindowBox.getSelectedId ();
    // Id 7 is continuous. Other ids pick seconds times rtaTicksPerSecond, e.g. id 3 gives 5 *
    // rtaTicksPerSecond frames. The clamp maps id 0 (no selection) to 1 s.
    averageFrames =
        id == 7 ? rtaContinuousFrames : rtaAverageSeconds[(size_t) std::clamp (id, 1, 6) - 1] * rtaTicksPerSecond;
    averageHistory.setWindowFrames (averageFrames);
}
