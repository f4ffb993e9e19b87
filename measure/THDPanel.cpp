/*
 * Runs the THD/IMD page. The audio callback writes a test tone to every output and pushes the
 * microphone channel into a lock-free fifo. A 500 ms timer on the message thread drains that fifo
 * into a two-second ring, takes the newest half second and passes it to the tone analysis, whose
 * bars and total go to the chart and the result label. The controls write atomics that the audio
 * thread reads once per block. start attaches the callback and stopActivity detaches it.
 */
#include "measure/THDPanel.h"

#include "engine/AudioEngine.h"
#include "widgets/PanelHelpers.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.2831855f;
} // namespace

THDPanel::THDPanel (AudioEngine& e) : engine (e)
{
    barDisplay = std::make_unique<THDBarDisplay> ();

    modeBox.addItem ("THD (single freq)", 1);
    modeBox.addItem ("IMD-SMPTE (2 freq)", 2);
    // Values set without notification do not fire the handlers, so the labels and atomics start at
    // matching defaults by hand; level id 2 matches the initial amplitude of 0.25.
    modeBox.setSelectedId (1, juce::dontSendNotification);

    frequency1Slider.setSliderStyle (juce::Slider::LinearHorizontal);
    frequency1Slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    frequency1Slider.setRange (20.0, 20000.0, 1.0);
    // This puts 1000 Hz at the slider's middle, giving low frequencies more travel.
    frequency1Slider.setSkewFactorFromMidPoint (1000.0);
    frequency1Slider.setValue (1000.0, juce::dontSendNotification);

    frequency2Slider.setSliderStyle (juce::Slider::LinearHorizontal);
    frequency2Slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    frequency2Slider.setRange (20.0, 1000.0, 1.0);
    frequency2Slider.setValue (60.0, juce::dontSendNotification);

    frequency1Label.setText ("1000 Hz", juce::dontSendNotification);
    frequency1Label.setColour (juce::Label::textColourId, juce::Colour (0xff9a9aa2));
    frequency2Label.setText ("60 Hz", juce::dontSendNotification);
    frequency2Label.setColour (juce::Label::textColourId, juce::Colour (0xff6e6e76));

    resultLabel.setColour (juce::Label::textColourId, juce::Colour (0xff9a9aa2));
    resultLabel.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName (), 10.5f, juce::Font::plain));

    levelBox.addItem ("-6 dBFS", 1);
    levelBox.addItem ("-12 dBFS", 2);
    levelBox.addItem ("-18 dBFS", 3);
    levelBox.addItem ("-24 dBFS", 4);
    levelBox.setSelectedId (2, juce::dontSendNotification);

    styleStartStopButton (startButton);

    modeBox.onChange = [this]
    {
        // Ids 1 and 2 become mode 0 (THD) and 1 (IMD). The old bars are cleared so they do not
        // appear under the new title.
        mode.exchange (modeBox.getSelectedId () - 1);
        showBars ({}, 0.0f);
    };
    frequency1Slider.onValueChange = [this]
    {
        const auto v = frequency1Slider.getValue ();
        frequency1.exchange ((float) v);
        frequency1Label.setText (juce::String ((int) v) + " Hz", juce::dontSendNotification);
    };
    frequency2Slider.onValueChange = [this]
    {
        const auto v = frequency2Slider.getValue ();
        frequency2.exchange ((float) v);
        frequency2Label.setText (juce::String ((int) v) + " Hz", juce::dontSendNotification);
    };
    levelBox.onChange = [this] { amplitude.exchange (toneLevelAmplitude (levelBox.getSelectedId ())); };
    startButton.onClick = [this]
    {
        if (running)
            stopActivity ();
        else
            start ();
    };

    addAndMakeVisible (*barDisplay);
    addAndMakeVisible (modeBox);
    addAndMakeVisible (frequency1Slider);
    addAndMakeVisible (frequency2Slider);
    addAndMakeVisible (frequency1Label);
    addAndMakeVisible (frequency2Label);
    addAndMakeVisible (resultLabel);
    addAndMakeVisible (levelBox);
    addAndMakeVisible (startButton);
}

THDPanel::~THDPanel ()
{
    // Detaching here stops the audio thread calling into the panel before its members are
    // destroyed.
    stopActivity ();
}

void THDPanel::start ()
{
    // With a device already open, adding the callback makes the manager call
    // audioDeviceAboutToStart first, which sizes the fifo and ring for the current rate.
    engine.deviceManager.addAudioCallback (this);
    running = true;
    startButton.setButtonText ("Stop");
    startButton.setToggleState (true, juce::dontSendNotification);
    startTimer (500);
}

void THDPanel::stopActivity ()
{
    if (!running)
        return;
    running = false;
    startButton.setButtonText ("Start");
    startButton.setToggleState (false, juce::dontSendNotification);
    // Removing the callback waits for a block in progress, so no further output is written once
    // this returns.
    engine.deviceManager.removeAudioCallback (this);
    stopTimer ();
}

void THDPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void THDPanel::resized ()
{
    auto content = getLocalBounds ().reduced (6);
    const int controlsHeight = std::min (72, content.getHeight ());
    auto controls = content.removeFromBottom (controlsHeight);
    // The chart takes everything above a bottom strip of up to 72 px, which holds two 34 px
    // control rows; the result label fills whatever row2 leaves.
    barDisplay->setBounds (content);

    auto row1 = controls.removeFromTop (34);
    auto row2 = controls.removeFromTop (34);
    auto place = [] (juce::Component& c, juce::Rectangle<int>& row, int width)
    { c.setBounds (row.removeFromLeft (width).reduced (2)); };
    place (startButton, row1, 80);
    place (modeBox, row1, 160);
    place (levelBox, row1, 100);
    place (frequency1Slider, row2, 160);
    place (frequency1Label, row2, 70);
    place (frequency2Slider, row2, 120);
    place (frequency2Label, row2, 70);
    resultLabel.setBounds (row2.reduced (2));
}

void THDPanel::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                 float* const* outputChannelData, int numOutputChannels, int numSamples,
                                                 const juce::AudioIODeviceCallbackContext&)
{
    const float f1 = frequency1.load ();
    const float f2 = frequency2.load ();
    const float amp = amplitude.load ();
    const int currentMode = mode.load ();
    const float fs = (float) sampleRate.load ();
    // These are the per-sample phase steps; 1000 Hz at 48 kHz advances 0.1309 rad per sample. The
    // phases persist across blocks, so the tone continues without a jump at block edges.
    const float d1 = twoPi * f1 / fs;
    const float d2 = twoPi * f2 / fs;

    for (int ch = 0; ch < numOutputChannels; ++ch)
        if (outputChannelData[ch] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[ch], numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        // IMD mixes frequency1 at a quarter of frequency2's amplitude and divides by 1.25, so the
        // peak of the sum stays at amp.
        const float s =
            currentMode == 1 ? (0.25f * std::sin (phase1) + std::sin (phase2)) / 1.25f * amp : std::sin (phase1) * amp;
        for (int ch = 0; ch < numOutputChannels; ++ch)
            if (outputChannelData[ch] != nullptr)
                outputChannelData[ch][i] = s;
        // Wrapping at 2π keeps the float phase small, so its precision does not degrade over a
        // long run.
        phase1 = std::fmod (phase1 + d1, twoPi);
        phase2 = std::fmod (phase2 + d2, twoPi);
    }

    if (numInputChannels <= 0 || inputChannelData == nullptr)
        return;
    // The engine's mic channel is clamped to the inputs this device actually delivers.
    const int channel = juce::jlimit (0, numInputChannels - 1, engine.micInputChannel.load ());
    const float* input = inputChannelData[channel];
    if (input == nullptr)
        return;

    // Should the timer fall two seconds behind, the newest samples are the ones dropped.
    captureFifo.write (numSamples).forEach ([this, &input] (int index) { captureBuffer[(size_t) index] = *input++; });
}

void THDPanel::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const double rate = device != nullptr ? device->getCurrentSampleRate () : 48000.0;
    sampleRate.store (rate);
    // The buffers hold two seconds of samples, at least one: 96000 at 48 kHz, so the fifo buffer
    // holds 96001.
    const int size = std::max (1, (int) (2.0 * rate));
    // The lock is held while the buffers are replaced, so a timer tick cannot read the ring or
    // move writePos mid-resize.
    std::lock_guard<std::mutex> lock (captureLock);
    captureBuffer.assign ((size_t) size + 1, 0.0f); // a full fifo leaves one slot empty
    captureFifo.setTotalSize (size + 1);
    captureRing.assign ((size_t) size, 0.0f);
    writePos = 0;
    captured = 0;
}

void THDPanel::timerCallback ()
{
    const double fs = sampleRate.load ();
    // Half a second is analysed: 24000 samples at 48 kHz.
    const int n = (int) (fs * 0.5);
    std::vector<float> block;
    {
        std::lock_guard<std::mutex> lock (captureLock);
        const int size = (int) captureRing.size ();
        // Everything written since the last tick moves into the ring, with writePos wrapping at
        // the ring size. captured saturates at the ring size, and until half a second has arrived
        // the tick returns without analysing.
        const auto fresh = captureFifo.read (captureFifo.getNumReady ());
        fresh.forEach (
            [this, size] (int index)
            {
                captureRing[(size_t) writePos] = captureBuffer[(size_t) index];
                if (++writePos >= size)
                    writePos = 0;
            });
        captured = std::min (captured + fresh.blockSize1 + fresh.blockSize2, size);
        if (n <= 0 || captured < n || size < n)
            return;
        block.resize ((size_t) n);
        // The newest n samples are copied oldest first, starting n behind writePos and wrapping at
        // the ring's end.
        int pos = writePos - n;
        if (pos < 0)
            pos += size;
        for (int i = 0; i < n; ++i)
        {
            block[(size_t) i] = captureRing[(size_t) pos];
            if (++pos >= size)
                pos = 0;
        }
    }

    // The FFT and analysis run on the local copy after the lock is released.
    const auto spectrum = computeToneSpectrum (block.data (), n, fs);
    if (mode.load () == 1)
        publish (analyseIMD (spectrum, frequency1.load (), frequency2.load ()));
    else
        publish (analyseTHD (spectrum, frequency1.load ()));
}

void THDPanel::publish (const AnalysisResult& result)
{
    showBars (result.bars, result.percent);
    // The title, prefix and text follow the mode at publish time.
    resultLabel.setText (toneResultText (mode.load () == 1, result.percent), juce::dontSendNotification);
}

void THDPanel::showBars (const std::vector<ToneBar>& bars, float totalPercent)
{
    const bool imd = mode.load () == 1;
    barDisplay->setResults (bars, totalPercent, imd ? "IMD" : "THD", imd ? "IM" : "H");
}
