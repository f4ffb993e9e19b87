/*
 * Measures the microphone's level and spectrum while the engine plays its test source, and scores
 * the result against a target curve. The audio callback outputs silence and copies the chosen mic
 * input channel into a one-second ring buffer under sampleLock. A 200 ms timer reads that buffer
 * to get an RMS dBFS readout, then pulls a spectrum from the engine's mic analyser or, in transfer
 * mode, from its live analyser. It corrects, smooths and averages that spectrum, draws it, and
 * rates it on the gauge. start() and stopActivity() pair the callback registration, the engine
 * source, the live-analyser hold and the saved EQ/filter flags.
 */
#include "live/SPLPanel.h"

#include "engine/AudioEngine.h"
#include "engine/ChannelTarget.h"
#include "engine/FractionalOctaveSmoothing.h"
#include "engine/MicCalibration.h"
#include "engine/ResponseCurves.h"
#include "widgets/PanelHelpers.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour secondaryText{0xff9a9aa2};
const juce::Colour dimText{0xff6e6e76};
const juce::Colour warning{0xffff9f0a};

juce::String tooltipText ()
{
    return juce::String::fromUTF8 ("그래프에서 목표 커브가 그려지는 높이만 바꾸는 표시용 값입니다.\n"
                                   "Harman 점수는 실측과 목표를 각각의 1kHz에 맞춘 뒤 모양만 비교합니다 —\n"
                                   "이 값을 올리거나 내려도 점수는 바뀌지 않습니다.\n"
                                   "점수가 낮으면 레벨이 아니라 주파수 밸런스가 다른 것입니다.");
}

// Sliders styled here show no text box; a separate label shows their value.
void styleHorizontal (juce::Slider& s, double lo, double hi, double step)
{
    s.setSliderStyle (juce::Slider::LinearHorizontal);
    s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    s.setRange (lo, hi, step);
}
} // namespace

SPLPanel::SPLPanel (AudioEngine& e) : engine (e)
{
    chart = std::make_unique<SpectrumDisplay> ();
    chart->setSampleRate (48000.0);
    chart->setFftSize (16384);
    chart->setDbRange (-90.0f, 15.0f);
    addAndMakeVisible (*chart);
    gauge = std::make_unique<HarmanGaugeComponent> ();
    addAndMakeVisible (*gauge);

    styleStartStopButton (startButton);
    // One button toggles the page, and `running` decides which way it goes.
    startButton.onClick = [this]
    {
        if (running)
            stopActivity ();
        else
            start ();
    };
    addAndMakeVisible (startButton);

    styleHorizontal (levelSlider, 5.0, 100.0, 1.0);
    levelSlider.onValueChange = [this]
    {
        // A result at or below -100 dB becomes a gain of exactly 0. For example, -20 dB stores a
        // linear gain of 0.1.
        const float d = percentToDb (levelSlider.getValue ());
        engine.outputGain.store (d > -100.0f ? std::pow (10.0f, d / 20.0f) : 0.0f);
        levelLabel.setText (levelPercentText (levelSlider.getValue ()), juce::dontSendNotification);
    };
    levelLabel.setFont (juce::Font (10.5f));
    levelLabel.setColour (juce::Label::textColourId, secondaryText);
    levelSlider.setValue (gainToPercent (0.064), juce::dontSendNotification);
    // Calling the handler directly pushes the initial gain to the engine and sets the label before
    // any async notification arrives.
    levelSlider.onValueChange (); // the engine plays at this page's level from the start
    levelSlider.setValue (gainToPercent (0.064), juce::sendNotificationAsync);
    addAndMakeVisible (levelSlider);
    addAndMakeVisible (levelLabel);

    styleHorizontal (refSplSlider, 50.0, 110.0, 0.5);
    refSplSlider.onValueChange = [this]
    {
        refSplLabel.setText ("Ref SPL: " + juce::String (refSplSlider.getValue (), 1) + " dBSPL",
                             juce::dontSendNotification);
    };
    refSplLabel.setText ("Ref SPL: 94.0 dBSPL", juce::dontSendNotification);
    refSplLabel.setColour (juce::Label::textColourId, secondaryText);
    refSplSlider.setValue (94.0, juce::sendNotificationAsync);
    addAndMakeVisible (refSplSlider);
    addAndMakeVisible (refSplLabel);

    calibrateButton.onClick = [this] { calibrate (); };
    addAndMakeVisible (calibrateButton);
    calibrationLabel.setText ("Not calibrated", juce::dontSendNotification);
    calibrationLabel.setColour (juce::Label::textColourId, dimText);
    addAndMakeVisible (calibrationLabel);

    readoutLabel.setText ("Mic: -- dBFS", juce::dontSendNotification);
    readoutLabel.setColour (juce::Label::textColourId, juce::Colour (0xff0a84ff));
    addAndMakeVisible (readoutLabel);

    styleHorizontal (targetLevelSlider, -60.0, 15.0, 0.5);
    targetLevelSlider.setTooltip (tooltipText ());
    // Until the first user change the initial value does not count as a choice.
    targetLevelSlider.setValue (-10.0, juce::dontSendNotification);
    // Any user move marks the level as chosen, so timerCallback stops auto-fitting it.
    targetLevelSlider.onValueChange = [this]
    {
        targetLevelSet = true;
        showTargetLevel ();
    };
    targetLevelLabel.setText ("Target Lvl: -10.0 dB", juce::dontSendNotification);
    targetLevelLabel.setColour (juce::Label::textColourId, warning);
    addAndMakeVisible (targetLevelSlider);
    addAndMakeVisible (targetLevelLabel);

    fitButton.setTooltip (tooltipText ());
    fitButton.onClick = [this] { fitTargetLevel (juce::sendNotificationSync); };
    addAndMakeVisible (fitButton);

    const char* smoothingItems[] = {"1/3 Oct", "1/6 Oct", "1/12 Oct", "1/24 Oct", "Off"};
    for (int i = 0; i < 5; ++i)
        smoothingBox.addItem (smoothingItems[i], i + 1);
    smoothingBox.setSelectedId (2, juce::dontSendNotification);
    // The id-to-fraction mapping lives in octaveFractionForId. The new fraction takes effect on
    // the next timer tick.
    smoothingBox.onChange = [this] { smoothingFraction = octaveFractionForId (smoothingBox.getSelectedId ()); };
    addAndMakeVisible (smoothingBox);

    barsButton.onClick = [this]
    {
        chart->barMode = !chart->barMode;
        barsButton.setToggleState (chart->barMode, juce::dontSendNotification);
        chart->repaint ();
    };
    addAndMakeVisible (barsButton);

    transferButton.onClick = [this]
    {
        transferMode = !transferMode;
        transferButton.setToggleState (transferMode, juce::dontSendNotification);
        if (running)
        {
            if (transferMode)
                engine.acquireLiveAnalyzer ();
            else
                engine.releaseLiveAnalyzer ();
        }
    };
    addAndMakeVisible (transferButton);

    statusLabel.setColour (juce::Label::textColourId, dimText);
    addAndMakeVisible (statusLabel);
}

SPLPanel::~SPLPanel ()
{
    stopActivity ();
}

void SPLPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void SPLPanel::resized ()
{
    auto area = getLocalBounds ().reduced (6);
    // Each control takes at most the width left in its row. Controls at the end of a narrow row
    // can therefore get zero width.
    const auto place = [] (juce::Rectangle<int>& row, juce::Component& c, int width)
    { c.setBounds (row.removeFromLeft (std::min (width, row.getWidth ())).reduced (2)); };

    auto top = area.removeFromTop (38);
    place (top, startButton, 80);
    place (top, levelSlider, 90);
    place (top, levelLabel, 88);
    place (top, refSplSlider, 110);
    place (top, refSplLabel, 130);
    place (top, calibrateButton, 90);
    place (top, calibrationLabel, 120);

    auto second = area.removeFromTop (30);
    place (second, readoutLabel, 220);
    place (second, targetLevelSlider, 110);
    place (second, targetLevelLabel, 120);
    place (second, fitButton, 48);
    place (second, smoothingBox, 90);
    place (second, barsButton, 60);
    place (second, transferButton, 90);
    place (second, statusLabel, second.getWidth ());

    area.removeFromTop (4);
    chart->setBounds (area);
    // The gauge side is two fifths of the chart's shorter side, clamped to 170..260 px. For
    // example, an 800x500 area gives 200.
    const int side = juce::jlimit (170, 260, 2 * std::min (area.getHeight (), area.getWidth ()) / 5);
    gauge->setBounds (area.getRight () - 10 - side, area.getY () + 10, side, side);
}

void SPLPanel::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;
    const double rate = device->getCurrentSampleRate ();
    sampleRate.store (rate);
    // The ring buffer holds one second of samples, for example 48000 at 48 kHz. It is cleared only
    // when that size changes.
    const int size = std::max (1, (int) rate);
    std::lock_guard<std::mutex> lock (sampleLock);
    if ((int) sampleWindow.size () != size)
    {
        sampleWindow.assign ((size_t) size, 0.0f);
        windowWrite = 0;
        windowFill = 0;
    }
}

void SPLPanel::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                 float* const* outputChannelData, int numOutputChannels, int numSamples,
                                                 const juce::AudioIODeviceCallbackContext&)
{
    // Every output channel is zeroed, so this callback adds only silence.
    for (int c = 0; c < numOutputChannels; ++c)
        if (outputChannelData[c] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[c], numSamples);
    if (numInputChannels <= 0)
        return;
    // An out-of-range channel is clamped to the last input. For example, channel 5 with 2 inputs
    // reads channel 1.
    const int channel = juce::jlimit (0, numInputChannels - 1, engine.micInputChannel.load ());
    const float* in = inputChannelData[channel];
    if (in == nullptr)
        return;

    std::lock_guard<std::mutex> lock (sampleLock);
    const int size = (int) sampleWindow.size ();
    if (size == 0)
        return;
    // Only the newest second of a long block can stay.
    const int skip = std::max (0, numSamples - size);
    for (int i = skip; i < numSamples;)
    {
        // Each copy runs to the block's end or the buffer's end, whichever comes first. Then
        // windowWrite wraps to 0.
        const int run = std::min (numSamples - i, size - windowWrite);
        std::copy (in + i, in + i + run, sampleWindow.begin () + windowWrite);
        windowWrite = (windowWrite + run) % size;
        i += run;
    }
    // windowFill grows until the buffer is full and then stays at its size. The RMS therefore
    // covers the samples written so far, up to one second.
    windowFill = std::min (size, windowFill + numSamples - skip);
}

int SPLPanel::windowCount () const
{
    std::lock_guard<std::mutex> lock (sampleLock);
    return windowFill;
}

void SPLPanel::start ()
{
    engine.deviceManager.addAudioCallback (this);
    engine.startEngineSource (1);
    if (transferMode)
        engine.acquireLiveAnalyzer ();
    // The EQ and filter flags are saved and switched off for the measurement. stopActivity writes
    // the saved values back.
    savedGraphicEqOn = engine.graphicEqOn.exchange (false);
    savedFiltersOn = engine.filtersOn.exchange (false);
    running = true;
    startButton.setButtonText ("Stop");
    startButton.setToggleState (true, juce::dontSendNotification);
    startTimer (200);
}

void SPLPanel::stopActivity ()
{
    // The guard makes a repeated stop, including the one from the destructor, do nothing.
    if (!running)
        return;
    running = false;
    startButton.setButtonText ("Start");
    startButton.setToggleState (false, juce::dontSendNotification);
    // The callback is removed before anything else is released, so no audio block touches the
    // buffer after the page stops.
    engine.deviceManager.removeAudioCallback (this);
    if (transferMode)
        engine.releaseLiveAnalyzer ();
    engine.stopEngineSource ();
    stopTimer ();
    engine.graphicEqOn.exchange (savedGraphicEqOn);
    engine.filtersOn.exchange (savedFiltersOn);
}

void SPLPanel::timerCallback ()
{
    {
        std::lock_guard<std::mutex> lock (sampleLock);
        // Before the first samples arrive, measuredDbfs keeps its previous value.
        if (windowFill > 0)
        {
            float sum = 0.0f;
            for (int i = 0; i < windowFill; ++i)
                sum += sampleWindow[(size_t) i] * sampleWindow[(size_t) i];
            const float rms = std::sqrt (sum / (float) windowFill);
            // The 1e-10 floor keeps log10 finite. A silent window reads -200 dBFS.
            measuredDbfs = 20.0f * std::log10 (rms + 1e-10f);
            // The SPL figure always adds splOffsetDb, which stays 0 until calibration.
            readoutLabel.setText ("SPL: " + juce::String (measuredDbfs + splOffsetDb, 1) + " dBSPL  (" +
                                      juce::String (measuredDbfs, 1) + " dBFS)",
                                  juce::dontSendNotification);
        }
    }

    const double rate = sampleRate.load ();
    std::vector<float> latest;
    if (transferMode)
    {
        auto& analyzer = *engine.liveAnalyzer;
        // If no valid transfer result is ready, `latest` stays empty and the tick ends before
        // drawing or scoring.
        if (analyzer.resultReady.load ())
        {
            TransferFunctionResult result;
            analyzer.getResult (result);
            if (result.valid)
            {
                latest = result.magnitudeDb;
                std::vector<float> mic;
                // The transfer magnitude is rescaled against the current mic spectrum only when
                // one can be read.
                if (engine.micAnalyzer->readSpectrum (mic))
                    matchResponseLevel (latest, result.sampleRate, mic, rate);
            }
        }
    }
    else
    {
        engine.micAnalyzer->readSpectrum (latest);
    }
    if (latest.empty ())
        return;

    getMicCalibration ().applyToSpectrum (latest, rate);
    smoothFractionalOctave (latest, rate, smoothingFraction);
    // Each tick moves the displayed curve 20% toward the new spectrum. A step change is therefore
    // about two thirds absorbed after five ticks (one second). When the bin count differs, as on
    // the first tick, the new spectrum replaces the old one outright.
    if (response.size () == latest.size ())
        for (size_t i = 0; i < latest.size (); ++i)
            response[i] = 0.8f * response[i] + 0.2f * latest[i];
    else
        response = std::move (latest);

    chart->setSampleRate (rate);
    chart->setCurve (0, response, juce::Colour (0xff64d2ff), "SPL", true, false);

    // Below -50 dBFS the spectrum is still drawn, but the score is zeroed and the gauge cleared.
    if (measuredDbfs < -50.0f)
    {
        score = 0.0f;
        gauge->clearScore ();
        statusLabel.setText (juce::String::fromUTF8 ("신호가 너무 작습니다 (") + juce::String (measuredDbfs, 1) +
                                 juce::String::fromUTF8 (" dBFS) — 볼륨을 올리세요"),
                             juce::dontSendNotification);
        statusLabel.setColour (juce::Label::textColourId, warning);
    }
    else
    {
        // Pink noise falls 3 dB per octave in every bin of a spectrum; that slope is the test
        // signal's, not the car's, so the microphone spectrum is scored without it.
        auto scored = response;
        if (!transferMode)
            compensatePinkTilt (scored, rate);
        score = calcHarmanScore (scored);
        gauge->setScore (score);
        statusLabel.setText ("Harman Score: " + juce::String ((int) score) + " / 100", juce::dontSendNotification);
        statusLabel.setColour (juce::Label::textColourId, dimText);
    }

    // On the first drawn tick the slider is fitted without notification, so the label is set by
    // hand and the flag is set here.
    if (!targetLevelSet)
    {
        fitTargetLevel (juce::dontSendNotification);
        showTargetLevel ();
        targetLevelSet = true;
    }

    if (hasCustomTarget ())
    {
        // The custom curve is shifted so its 1 kHz value sits at the slider level. For example, a
        // curve reading +3 dB at 1 kHz with the slider at -10 is drawn 13 dB lower at every point.
        const float at1k = interpolateCurve (customTargetFreqs, customTargetDb, 1000.0f);
        const float level = (float) targetLevelSlider.getValue ();
        std::vector<float> placed (customTargetDb.size ());
        for (size_t i = 0; i < placed.size (); ++i)
            placed[i] = customTargetDb[i] - at1k + level;
        chart->setTarget (customTargetFreqs, placed);
    }
}

float SPLPanel::calcHarmanScore (const std::vector<float>& responseDb) const
{
    if (hasCustomTarget ())
        return harmanScore (responseDb, sampleRate.load (),
                            [this] (float f) { return interpolateCurve (customTargetFreqs, customTargetDb, f); });
    return harmanScore (responseDb, sampleRate.load (),
                        [] (float f) { return f > 0.0f ? -3.0f * std::log2 (std::max (f, 2000.0f) / 2000.0f) : 0.0f; });
}

bool SPLPanel::hasCustomTarget () const
{
    // A custom target counts only when both vectors are non-empty and equal in length. Otherwise
    // the default curve is used.
    return !customTargetDb.empty () && customTargetFreqs.size () == customTargetDb.size ();
}

float SPLPanel::responseLevelAt1k () const
{
    // The bins are taken to span 0 to Nyquist evenly. For example, 48 kHz with 8193 bins gives
    // 24000/8192, about 2.93 Hz per bin. The level is the mean band power in a third-octave around
    // 1 kHz.
    const double spacing = sampleRate.load () * 0.5 / (double) std::max<size_t> (response.size () - 1, 1);
    return bandPowerMeanDb (response, spacing, 1000.0f, 1.0f / 3.0f);
}

void SPLPanel::fitTargetLevel (juce::NotificationType notification)
{
    // With no spectrum yet, the slider is left unchanged.
    if (!response.empty ())
        targetLevelSlider.setValue (responseLevelAt1k (), notification);
}

void SPLPanel::showTargetLevel ()
{
    targetLevelLabel.setText ("Target Lvl: " + juce::String (targetLevelSlider.getValue (), 1) + " dB",
                              juce::dontSendNotification);
}

void SPLPanel::calibrate ()
{
    // The offset maps the current dBFS reading to the chosen reference. For example, 94 dB SPL at
    // -30 dBFS gives 124 dB.
    splOffsetDb = (float) refSplSlider.getValue () - measuredDbfs;
    calibrationLabel.setText ("Cal offset: " + juce::String (splOffsetDb, 1) + " dB", juce::dontSendNotification);
}

void SPLPanel::setSplCalibration (float offsetDb, bool calibrated)
{
    splCalibrated = calibrated;
    // Clearing calibration also drops the offset to 0, so the readout then equals the dBFS value.
    splOffsetDb = calibrated ? offsetDb : 0.0f;
    if (calibrated)
    {
        calibrationLabel.setText ("Cal offset: " + juce::String (splOffsetDb, 1) + " dB  (Reference Level)",
                                  juce::dontSendNotification);
        calibrationLabel.setColour (juce::Label::textColourId, juce::Colour (0xff30d158));
    }
    else
    {
        calibrationLabel.setText ("Not calibrated", juce::dontSendNotification);
        calibrationLabel.setColour (juce::Label::textColourId, dimText);
    }
}

void SPLPanel::setTargetCurve (const std::vector<float>& freqsHz, const std::vector<float>& dB)
{
    // The curves are stored as given. They take effect from the next timer tick, both in the
    // drawing and in the score.
    customTargetFreqs = freqsHz;
    customTargetDb = dB;
}
