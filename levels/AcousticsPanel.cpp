/*
 * Measures room decay by playing pink noise from every output. That noise, as the reference, goes
 * together with one microphone input to a transfer-function analyser on the audio thread. A
 * 66-millisecond timer on the message thread picks up finished results and turns the impulse tail
 * into decay times and clarity figures, and less often into STI and per-band decays, for the
 * labels, chart and band strip. The two threads share the noise level, sample rate and combo-box
 * choices through atomics, and the analyser settings under a mutex. startMeasurement must run
 * before audio flows; stopActivity undoes it and also runs on destruction.
 */
#include "levels/AcousticsPanel.h"

#include "engine/AudioEngine.h"
#include "levels/RoomAcousticFigures.h"
#include "widgets/PanelHelpers.h"

#include <algorithm>
#include <cmath>

namespace
{
// Impulse lengths offered in the IR box, in milliseconds. Item ids 1 to 6 index this table.
const int irChoicesMs[] = {200, 500, 1000, 1500, 2000, 2700};

juce::String decayText (const juce::String& name, const DecayFit& fit)
{
    // Shows seconds to two places, so a 1234 ms fit reads "T20: 1.23 s". An invalid fit shows
    // "--".
    return name + ": " + (fit.valid ? juce::String (fit.decayMs / 1000.0f, 2) + " s" : juce::String ("--"));
}
} // namespace

AcousticsPanel::AcousticsPanel (AudioEngine& e) : engine (e)
{
    pinkNoise.random.setSeedRandomly ();
    analyser = createTransferFunctionAnalyzer ();
    decayChart = std::make_unique<DecayChart> ();
    bandStrip = std::make_unique<BandRTStrip> ();

    styleStartStopButton (startButton);
    startButton.onClick = [this] { startMeasurement (); };

    levelSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    levelSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    levelSlider.setRange (5.0, 100.0, 1.0);
    levelSlider.onValueChange = [this]
    {
        const double v = levelSlider.getValue ();
        // The level is squared into a gain: 40% gives 0.4 × 0.4 = 0.16.
        noiseGain.store ((float) ((v / 100.0) * (v / 100.0)), std::memory_order_relaxed);
        levelLabel.setText (juce::String ((int) v) + "%", juce::dontSendNotification);
    };
    // The change notification arrives later, so the label is also set here at once.
    levelSlider.setValue (40.0, juce::sendNotificationAsync);
    levelLabel.setText ("40%", juce::dontSendNotification);
    levelLabel.setColour (juce::Label::textColourId, juce::Colour (0xff9a9aa2));

    for (int order = 12; order <= 17; ++order)
        fftSizeBox.addItem ("Power:" + juce::String (order), order - 11);
    fftSizeBox.setSelectedId (5, juce::dontSendNotification);
    for (int i = 0; i < 6; ++i)
        irLengthBox.addItem (juce::String (irChoicesMs[i]) + "ms", i + 1);
    irLengthBox.setSelectedId (4, juce::dontSendNotification);
    fftSizeBox.onChange = [this] { configureAnalyser (); };
    irLengthBox.onChange = [this] { configureAnalyser (); };

    hintLabel.setText ("Capturing a long pink-noise IR takes a few seconds -- decay/STI figures settle in gradually.",
                       juce::dontSendNotification);
    hintLabel.setColour (juce::Label::textColourId, juce::Colour (0xff6e6e76));

    const std::pair<juce::Label*, const char*> results[] = {
        {&edtLabel, "EDT: --"}, {&t20Label, "T20: --"}, {&t30Label, "T30: --"}, {&c50Label, "C50: --"},
        {&c80Label, "C80: --"}, {&d50Label, "D50: --"}, {&tsLabel, "Ts: --"},   {&stiLabel, "STI (approx.): --"}};
    for (const auto& [label, text] : results)
    {
        label->setText (text, juce::dontSendNotification);
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setFont (juce::Font (14.0f, juce::Font::bold));
    }

    addAndMakeVisible (startButton);
    addAndMakeVisible (levelSlider);
    addAndMakeVisible (levelLabel);
    addAndMakeVisible (fftSizeBox);
    addAndMakeVisible (irLengthBox);
    addAndMakeVisible (hintLabel);
    for (const auto& r : results)
        addAndMakeVisible (*r.first);
    addAndMakeVisible (*decayChart);
    addAndMakeVisible (*bandStrip);

    configureAnalyser ();
}

AcousticsPanel::~AcousticsPanel ()
{
    // Stopping unregisters the audio callback before the members it uses are destroyed.
    stopActivity ();
}

float AcousticsPanel::irLengthMs (int fftOrder, int irChoiceMs, double sampleRate)
{
    const double fftMs = std::ldexp (1.0, fftOrder) * 1000.0 / std::max (sampleRate, 1.0);
    const double c = std::max (20.0, fftMs * 0.85 - 20.0);
    // The post-peak window is the chosen length capped at 85% of the FFT span less 20 ms, and the
    // cap is never below 20 ms. The lower bound min(c, 50) keeps it no larger than the cap, as
    // std::clamp requires. At order 16 and 48 kHz the span is 1365.3 ms and the cap 1140.5 ms, so
    // a 1500 ms choice becomes 1140.5.
    return (float) std::clamp ((double) irChoiceMs, std::min (c, 50.0), c);
}

TransferFunctionSettings AcousticsPanel::getAnalyserSettings () const
{
    std::lock_guard<std::mutex> lock (settingsLock);
    return analyserSettings;
}

void AcousticsPanel::configureAnalyser ()
{
    if (analyser == nullptr)
        return;
    // The combo boxes are read only on the message thread. A call from any other thread reuses the
    // last stored choices.
    if (juce::MessageManager::existsAndIsCurrentThread ())
    {
        fftSizeId.store (fftSizeBox.getSelectedId ());
        irLengthId.store (irLengthBox.getSelectedId ());
    }
    TransferFunctionSettings s;
    s.fftOrder = fftSizeId.load () + 11;
    // The id is clamped to 1..6, so a missing selection (id 0) still picks a table entry.
    const int choice = irChoicesMs[std::clamp (irLengthId.load (), 1, 6) - 1];
    s.sampleRate = sampleRate.load ();
    s.averaging = 0.92f;
    s.minFrames = 20;
    s.preMs = 20.0f;
    s.postMs = irLengthMs (s.fftOrder, choice, s.sampleRate);
    s.window = 0;

    // The lock also covers the analyser update, so readers of analyserSettings never see values
    // the analyser does not yet have.
    std::lock_guard<std::mutex> lock (settingsLock);
    analyserSettings = s;
    analyser->setSettings (s);
}

void AcousticsPanel::startMeasurement ()
{
    // The same button stops a running measurement.
    if (measuring)
    {
        stopActivity ();
        return;
    }
    configureAnalyser ();
    analyser->reset ();
    // The analyser is reset and enabled before the callback is registered, so the first audio
    // block lands in a fresh state.
    analyser->enabled.exchange (true);
    // Registering with the device manager also calls audioDeviceAboutToStart when a device is
    // open, which sets the sample rate and the noise buffer.
    engine.deviceManager.addAudioCallback (this);
    measuring = true;
    startButton.setButtonText ("Stop");
    startButton.setToggleState (true, juce::dontSendNotification);
    startTimer (66);
}

void AcousticsPanel::stopActivity ()
{
    if (!measuring)
        return;
    measuring = false;
    startButton.setButtonText ("Start");
    startButton.setToggleState (false, juce::dontSendNotification);
    analyser->enabled.exchange (false);
    engine.deviceManager.removeAudioCallback (this);
    stopTimer ();
}

void AcousticsPanel::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;
    sampleRate.store (device->getCurrentSampleRate ());
    // The noise buffer is sized for the announced block, at least 1024 samples, so the audio
    // callback normally does not need to allocate.
    noiseBuffer.assign ((size_t) std::max (1024, device->getCurrentBufferSizeSamples ()), 0.0f);
    configureAnalyser ();
}

void AcousticsPanel::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                       float* const* outputChannelData, int numOutputChannels,
                                                       int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    if (numSamples <= 0)
        return;
    if ((int) noiseBuffer.size () < numSamples)
        noiseBuffer.resize ((size_t) numSamples); // only when the device sends a larger block than announced

    pinkNoise.fill (noiseBuffer.data (), numSamples, noiseGain.load (std::memory_order_relaxed));
    // The same noise goes to every output channel. Channels without a buffer are skipped.
    for (int ch = 0; ch < numOutputChannels; ++ch)
        if (auto* out = outputChannelData[ch])
            std::copy (noiseBuffer.begin (), noiseBuffer.begin () + numSamples, out);

    if (numInputChannels <= 0 || analyser == nullptr)
        return;
    // The configured microphone channel is clamped into the inputs the device has. The generated
    // noise, not an output read-back, serves as the reference.
    const int mic = std::clamp (engine.micInputChannel.load (), 0, numInputChannels - 1);
    if (const auto* in = inputChannelData[mic])
        analyser->pushSamples (noiseBuffer.data (), in, numSamples);
}

void AcousticsPanel::timerCallback ()
{
    if (analyser == nullptr || !analyser->resultReady.load ())
        return;
    TransferFunctionResult result;
    analyser->getResult (result);
    acceptResult (result);
}

bool AcousticsPanel::acceptResult (const TransferFunctionResult& result)
{
    const auto tail = selectDecayTail (result.impulse, result.peakIndex, result.valid);
    // Without a usable decay tail, nothing on screen or in figures changes.
    if (!tail)
        return false;

    const float* x = result.impulse.data () + tail->start;
    const double rate = result.sampleRate;
    const int limit = decayFitLimit ((int) result.impulse.size (), tail->count, getAnalyserSettings ().postMs, rate);
    const auto decay = computeDecayFigures (x, tail->count, rate, limit);
    const auto clarity = computeClarity (x, tail->count, rate);

    // The STI and the band filters are the heavy part: every 15th result only.
    if (++resultCounter >= 15)
    {
        resultCounter = 0;
        stiEstimate = computeSti (x, tail->count, rate);
        bandStrip->bands = computeBandDecays (x, tail->count, rate, limit);
        bandStrip->repaint ();
        figures.bandCentres.clear ();
        figures.bandT20Ms.clear ();
        for (const auto& b : bandStrip->bands)
        {
            figures.bandCentres.push_back (b.centreHz);
            // Bands without a valid T20 are stored as 0.
            figures.bandT20Ms.push_back (b.t20Valid ? b.t20Ms : 0.0f);
        }
    }

    decayChart->setDecayCurve (decay.decayDb, rate);
    showFitLine (0, decay.edt, 0xffbf5af2, "EDT");
    showFitLine (1, decay.t20, 0xffffd60a, "T20");
    showFitLine (2, decay.t30, 0xffff9f0a, "T30");

    figures.valid = true;
    ++acceptedResults;
    // Invalid fits are recorded as 0 ms in figures, while the labels show "--".
    figures.edtMs = decay.edt.valid ? decay.edt.decayMs : 0.0f;
    figures.t20Ms = decay.t20.valid ? decay.t20.decayMs : 0.0f;
    figures.t30Ms = decay.t30.valid ? decay.t30.decayMs : 0.0f;
    figures.c50Db = clarity.c50Db;
    figures.c80Db = clarity.c80Db;
    figures.d50Pct = clarity.d50Pct;
    figures.tsMs = clarity.tsMs;
    figures.sti = stiEstimate.sti;

    edtLabel.setText (decayText ("EDT", decay.edt), juce::dontSendNotification);
    t20Label.setText (decayText ("T20", decay.t20), juce::dontSendNotification);
    t30Label.setText (decayText ("T30", decay.t30), juce::dontSendNotification);
    c50Label.setText ("C50: " + juce::String (clarity.c50Db, 1) + " dB", juce::dontSendNotification);
    c80Label.setText ("C80: " + juce::String (clarity.c80Db, 1) + " dB", juce::dontSendNotification);
    d50Label.setText ("D50: " + juce::String ((double) clarity.d50Pct) + " %", juce::dontSendNotification);
    tsLabel.setText ("Ts: " + juce::String (clarity.tsMs, 1) + " ms", juce::dontSendNotification);
    stiLabel.setText ("STI (approx.): " + juce::String (stiEstimate.sti, 2) + " - " + stiEstimate.rating,
                      juce::dontSendNotification);
    return true;
}

void AcousticsPanel::showFitLine (int index, const DecayFit& fit, juce::uint32 colour, const juce::String& label)
{
    DecayChart::FitLine line;
    line.colour = colour;
    line.label = label;
    if (fit.valid)
    {
        line.visible = true;
        line.x1Ms = fit.decayMs;
        line.y1Db = -60.0f;
    }
    // An invalid fit still replaces the line in its slot, with the colour and label but none of
    // the fit's values.
    decayChart->setFitLine (index, line);
}

void AcousticsPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void AcousticsPanel::resized ()
{
    auto area = getLocalBounds ().reduced (6);
    auto top = area.removeFromTop (38);
    startButton.setBounds (top.removeFromLeft (80).reduced (2));
    levelSlider.setBounds (top.removeFromLeft (90).reduced (2));
    levelLabel.setBounds (top.removeFromLeft (38).reduced (2));
    fftSizeBox.setBounds (top.removeFromLeft (90).reduced (2));
    irLengthBox.setBounds (top.removeFromLeft (90).reduced (2));
    hintLabel.setBounds (top.reduced (2));

    area.removeFromTop (4);
    auto row = area.removeFromTop (26);
    juce::Label* labels[] = {&edtLabel, &t20Label, &t30Label, &c50Label, &c80Label, &d50Label, &tsLabel, &stiLabel};
    // Integer division splits the results row into eight equal columns. Any remainder is left
    // empty at the right.
    const int width = row.getWidth () / 8;
    for (int i = 0; i < 8; ++i)
        labels[i]->setBounds (juce::Rectangle<int> (row.getX () + i * width, row.getY (), width, 26).reduced (2));

    area.removeFromTop (4);
    // The band strip keeps a fixed 74 pixels at the bottom, and the decay chart takes all the
    // height that is left.
    bandStrip->setBounds (area.removeFromBottom (74));
    area.removeFromBottom (4);
    decayChart->setBounds (area);
}
