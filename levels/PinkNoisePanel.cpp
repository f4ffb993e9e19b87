/*
 * Runs the pink-noise page. Start attaches the panel itself as an audio callback that writes pink
 * noise to the outputs, and starts a 33 ms timer. Each tick reads the engine analyser's microphone
 * spectrum, applies the calibration, and keeps a running mean over the last N spectra. It then
 * draws a live curve and an averaged curve. The slider sets an atomic gain that the audio thread
 * loads once per block. Snapshot copies the latest live spectrum onto a cycling chart slot. The
 * destructor calls stopActivity, which detaches the callback and stops the timer.
 */
#include "levels/PinkNoisePanel.h"

#include "engine/AudioEngine.h"
#include "engine/MicCalibration.h"
#include "widgets/PanelHelpers.h"

#include <algorithm>
#include <cmath>

PinkNoisePanel::PinkNoisePanel (AudioEngine& e) : engine (e)
{
    display = std::make_unique<SpectrumDisplay> ();
    display->setSampleRate (48000.0);
    display->setFftSize (16384);
    display->setDbRange (-90.0f, 15.0f);
    addAndMakeVisible (*display);

    levelSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    levelSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    levelSlider.setRange (5.0, 100.0, 1.0);
    // 100·√0.1 ≈ 31.6, so after levelChanged squares it the gain starts near the header's 0.1. The
    // notification is async, so the direct call on the next line sets gain and label at once.
    levelSlider.setValue (std::clamp (100.0 * std::sqrt (0.1), 0.0, 100.0), juce::sendNotificationAsync);
    levelSlider.onValueChange = [this] { levelChanged (); };
    levelChanged ();
    addAndMakeVisible (levelSlider);
    levelLabel.setText (levelPercentText (levelSlider.getValue ()), juce::dontSendNotification);

    levelLabel.setFont (juce::Font (10.5f, juce::Font::plain));
    levelLabel.setColour (juce::Label::textColourId, juce::Colour (0xff9a9aa2));
    addAndMakeVisible (levelLabel);

    averagingCombo.addItem ("Instant", 1);
    averagingCombo.addItem ("Avg x3", 2);
    averagingCombo.addItem ("Avg x5", 3);
    averagingCombo.addItem ("Avg x10", 4);
    averagingCombo.setSelectedId (2, juce::dontSendNotification);
    addAndMakeVisible (averagingCombo);

    styleStartStopButton (startButton);
    startButton.onClick = [this] { startPinkNoise (); };
    addAndMakeVisible (startButton);
    snapshotButton.onClick = [this] { takeSnapshot (); };
    addAndMakeVisible (snapshotButton);

    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xff6e6e76));
    addAndMakeVisible (statusLabel);
}

PinkNoisePanel::~PinkNoisePanel ()
{
    stopActivity ();
}

void PinkNoisePanel::levelChanged ()
{
    const double value = levelSlider.getValue ();
    // The gain is the square of the slider fraction. Slider 50 gives 0.25, 100 gives 1.0, and the
    // minimum of 5 gives 0.0025.
    const float q = (float) std::clamp (value / 100.0, 0.0, 1.0);
    gain.exchange (q * q);
    levelLabel.setText (levelPercentText (value), juce::dontSendNotification);
}

int PinkNoisePanel::averagingCount () const
{
    // Combo ids 1..4 index the counts. The clamp sends id 0 (no selection) to index 0, which is
    // Instant.
    return averagingCounts[std::clamp (averagingCombo.getSelectedId (), 1, 4) - 1];
}

void PinkNoisePanel::startPinkNoise ()
{
    if (running)
    {
        stopActivity ();
        return;
    }
    // A new run starts with an empty history, so old spectra are never averaged into it.
    frameCount = 0;
    averaged.clear ();
    history.clear ();
    engine.deviceManager.addAudioCallback (this);
    running = true;
    startButton.setButtonText ("Stop");
    startButton.setToggleState (true, juce::dontSendNotification);
    statusLabel.setText ("Measuring...", juce::dontSendNotification);
    // The timer runs at about 30 ticks a second.
    startTimer (33);
}

void PinkNoisePanel::stopActivity ()
{
    if (!running)
        return;
    running = false;
    startButton.setButtonText ("Start");
    startButton.setToggleState (false, juce::dontSendNotification);
    // The status keeps the frame count of the finished run.
    statusLabel.setText ("Stopped  (" + juce::String (frameCount) + " frames)", juce::dontSendNotification);
    engine.deviceManager.removeAudioCallback (this);
    stopTimer ();
}

void PinkNoisePanel::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device != nullptr)
        sampleRate = device->getCurrentSampleRate ();
}

void PinkNoisePanel::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                                       int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    if (outputs == nullptr || numSamples <= 0)
        return;
    // Noise is generated once, into the first non-null output, and copied to every later non-null
    // channel. Inputs are ignored here.
    float* target = nullptr;
    int first = 0;
    for (; first < numOutputs; ++first)
        if ((target = outputs[first]) != nullptr)
            break;
    if (target == nullptr)
        return;

    // gain is loaded once per block, so a slider move takes effect at the next block boundary.
    pink.fill (target, numSamples, gain.load ());
    for (int c = first + 1; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::copy (outputs[c], target, numSamples);
}

void PinkNoisePanel::timerCallback ()
{
    std::vector<float> s;
    if (engine.micAnalyzer == nullptr || !engine.micAnalyzer->readSpectrum (s))
        return;
    const double rate = sampleRate.load ();
    getMicCalibration ().applyToSpectrum (s, rate);

    const int n = averagingCount ();
    // In Instant mode, averaged equals the live spectrum and the history is dropped. Switching
    // back to an averaging mode therefore starts from one spectrum.
    if (n == 1)
    {
        averaged = s;
        history.clear ();
    }
    else
    {
        history.push_back (s);
        // With n = 3, after four ticks the history holds ticks 2 to 4. Lowering the choice from 10
        // to 3 trims seven entries in one tick.
        while ((int) history.size () > n)
            history.pop_front ();
        // averaged takes the newest spectrum's length. An older spectrum of another length adds
        // only the bins both have.
        averaged.assign (s.size (), 0.0f);
        for (const auto& h : history)
        {
            const size_t m = std::min (h.size (), averaged.size ());
            for (size_t i = 0; i < m; ++i)
                averaged[i] += h[i];
        }
        const float count = (float) history.size ();
        for (auto& v : averaged)
            v /= count;
    }

    ++frameCount;
    // s is moved only after the history copy and the average are done, because both still read it.
    live = std::move (s);

    display->setSampleRate (rate);
    display->setCurve (0, live, juce::Colour (0xff64d2ff), "Live", true, false);
    display->setCurve (1, averaged, juce::Colour (0xff30d158), "Avg", false, false);
    statusLabel.setText ("Measuring... (" + juce::String (frameCount) + " frames)", juce::dontSendNotification);
}

void PinkNoisePanel::takeSnapshot ()
{
    if (live.empty ())
        return;
    // Every snapshot is kept. Only the chart slot cycles. The colour cycles separately through
    // five entries, so the sixth snapshot reuses the first colour.
    snapshots.push_back (live);
    const int n = (int) snapshots.size ();
    // Four free slots: the fifth snapshot replaces the first on the chart (all stay stored).
    display->setCurve (firstSnapshotSlot + (n - 1) % snapshotSlots, live, juce::Colour (snapshotColours[(n - 1) % 5]),
                       ("Snap " + juce::String (n)).toStdString (), false, false);
    statusLabel.setText ("Snapshot " + juce::String (n) + " saved", juce::dontSendNotification);
}

void PinkNoisePanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void PinkNoisePanel::resized ()
{
    auto area = getLocalBounds ().reduced (6);
    auto row = area.removeFromTop (38);
    // Each control takes its wanted width, or whatever is left if less. On a narrow panel the
    // later controls shrink to nothing rather than overlap.
    auto slot = [&row] (int wanted) { return row.removeFromLeft (std::min (wanted, row.getWidth ())).reduced (2); };
    startButton.setBounds (slot (80));
    levelSlider.setBounds (slot (120));
    levelLabel.setBounds (slot (88));
    averagingCombo.setBounds (slot (90));
    snapshotButton.setBounds (slot (90));
    // The status label gets the rest of the row.
    statusLabel.setBounds (row.reduced (2));
    area.removeFromTop (4);
    display->setBounds (area);
}
