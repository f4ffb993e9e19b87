/*
 * Runs the scope page: controls on the message thread set display fields and atomic generator
 * settings. The audio callback renders the generator, plays it on every output and pushes input 1
 * and 2 (or the generator where an input is missing) into two rings under ringLock. A 25 ms timer
 * copies the rings into the mirrors, cuts a triggered window and hands it to the display. The
 * callback is attached only while capture or generator is on, and attaching it triggers
 * audioDeviceAboutToStart, which sizes the generator block and the rings before audio flows.
 */
#include "live/OscilloscopePanel.h"

#include "engine/AudioEngine.h"
#include "live/ScopeCapture.h"
#include "widgets/PanelHelpers.h"

#include <algorithm>

namespace
{
// Values of 1000 Hz and up show one decimal in kHz, e.g. 1500 → "1.5kHz". Lower values are
// truncated, so 999.7 → "999Hz".
juce::String frequencyText (double hz)
{
    if (hz >= 1000.0)
        return juce::String (hz / 1000.0, 1) + "kHz";
    return juce::String ((int) hz) + "Hz";
}

// The button flips its own toggle on each click, and the onClick handlers read that toggle back.
void makeToggle (juce::TextButton& b, bool on)
{
    b.setClickingTogglesState (true);
    b.setToggleState (on, juce::dontSendNotification);
}
} // namespace

OscilloscopePanel::OscilloscopePanel (AudioEngine& e) : engine (e)
{
    display = std::make_unique<ScopeDisplay> ();
    // The display reports a zoom factor, and only its direction is used: below 1 steps down one
    // table entry, otherwise up one.
    display->onTimeZoom = [this] (float factor) { stepTimeBase (factor < 1.0f ? -1 : 1); };
    display->onVoltZoom = [this] (float factor) { stepVoltsPerDiv (factor < 1.0f ? -1 : 1); };
    // The wheel moves the capture's level too, through the slider, so marker, label and trigger agree.
    display->onTriggerLevelChanged = [this] (float level)
    { triggerLevelSlider.setValue (level, juce::sendNotificationSync); };
    buildControls ();
    addAndMakeVisible (*display);
}

OscilloscopePanel::~OscilloscopePanel ()
{
    stopActivity ();
}

void OscilloscopePanel::buildControls ()
{
    makeToggle (ch1Button, true);
    ch1Button.onClick = [this]
    {
        display->ch1Visible = ch1Button.getToggleState ();
        display->repaint ();
    };
    makeToggle (ch2Button, true);
    ch2Button.onClick = [this]
    {
        display->ch2Visible = ch2Button.getToggleState ();
        display->repaint ();
    };
    makeToggle (mathButton, false);
    mathButton.onClick = [this]
    {
        display->mathVisible = mathButton.getToggleState ();
        display->repaint ();
    };

    mathBox.addItem ("CH1-CH2", 1);
    mathBox.addItem ("CH1+CH2", 2);
    mathBox.addItem ("CH1xCH2", 3);
    mathBox.setSelectedId (1, juce::dontSendNotification);
    // Item ids 1..3 map to mathOp 0..2.
    mathBox.onChange = [this] { display->mathOp = mathBox.getSelectedId () - 1; }; // applies to the next frames

    for (auto* box : {&ch1VoltsBox, &ch2VoltsBox})
    {
        for (size_t i = 0; i < scope::voltsPerDivTable.size (); ++i)
            box->addItem (scope::voltsPerDivText (scope::voltsPerDivTable[i]), (int) i + 1);
        // Id 4 selects index 3 of voltsPerDivTable. The display's own default scale is not set
        // here, because no notification is sent.
        box->setSelectedId (4, juce::dontSendNotification);
    }
    ch1VoltsBox.onChange = [this]
    {
        // Ids start at 1, so id - 1 indexes the table.
        display->ch1VoltsPerDiv = scope::voltsPerDivTable[(size_t) ch1VoltsBox.getSelectedId () - 1];
        display->repaint ();
    };
    ch2VoltsBox.onChange = [this]
    {
        display->ch2VoltsPerDiv = scope::voltsPerDivTable[(size_t) ch2VoltsBox.getSelectedId () - 1];
        display->repaint ();
    };

    for (auto* s : {&ch1OffsetSlider, &ch2OffsetSlider})
    {
        s->setSliderStyle (juce::Slider::LinearVertical);
        s->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s->setRange (-2.0, 2.0, 0.01);
        // The async notification runs onValueChange later, after the handlers below are assigned,
        // so the display offsets are set to 0 then.
        s->setValue (0.0, juce::sendNotificationAsync);
    }
    ch1OffsetSlider.onValueChange = [this]
    {
        display->ch1Offset = (float) ch1OffsetSlider.getValue ();
        display->repaint ();
    };
    ch2OffsetSlider.onValueChange = [this]
    {
        display->ch2Offset = (float) ch2OffsetSlider.getValue ();
        display->repaint ();
    };

    for (size_t i = 0; i < scope::timePerDivTable.size (); ++i)
        timeBaseBox.addItem (scope::timePerDivText (scope::timePerDivTable[i]), (int) i + 1);
    // Id 6 is index 5, which matches the initial timeBaseIndex of 5.
    timeBaseBox.setSelectedId (6, juce::dontSendNotification);
    timeBaseBox.onChange = [this]
    {
        // Both the index and the ms value are kept, because the step buttons use the index and the
        // timer uses timePerDivMs.
        timeBaseIndex = timeBaseBox.getSelectedId () - 1;
        timePerDivMs = scope::timePerDivTable[(size_t) timeBaseIndex];
    };
    timeDownButton.onClick = [this]
    {
        // The index is decremented first, and setSelectedId with a sync notification reruns
        // onChange, which re-derives timeBaseIndex and timePerDivMs.
        if (timeBaseIndex > 0)
            timeBaseBox.setSelectedId (--timeBaseIndex + 1, juce::sendNotificationSync);
    };
    timeUpButton.onClick = [this]
    {
        // The index can grow to 9 at most, i.e. id 10.
        if (timeBaseIndex <= 8)
            timeBaseBox.setSelectedId (++timeBaseIndex + 1, juce::sendNotificationSync);
    };

    triggerBox.addItem ("AUTO", 1);
    triggerBox.addItem ("NORMAL", 2);
    triggerBox.addItem ("SINGLE", 3);
    triggerBox.setSelectedId (1, juce::dontSendNotification);
    triggerBox.onChange = [this]
    {
        triggerMode = triggerBox.getSelectedId () - 1;
        // Changing the mode re-arms SINGLE, so the next trigger is captured again.
        singleShotDone = false;
    };

    triggerLevelSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    triggerLevelSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    triggerLevelSlider.setRange (-1.0, 1.0, 0.01);
    triggerLevelSlider.setValue (0.0, juce::sendNotificationAsync);
    triggerLevelSlider.onValueChange = [this]
    {
        const float v = (float) triggerLevelSlider.getValue ();
        // The timer's copy of the level is used by findTriggerIndex, and the display's copy draws
        // the marker.
        triggerLevel = v;
        display->triggerLevel = v;
        display->repaint ();
        triggerLevelLabel.setText ("T:" + juce::String (v, 2), juce::dontSendNotification);
    };
    triggerLevelLabel.setText ("T:0.00", juce::dontSendNotification);
    triggerLevelLabel.setColour (juce::Label::textColourId, juce::Colour (0xffff9f0a));

    makeToggle (cursorButton, false);
    cursorButton.onClick = [this]
    {
        display->cursorsVisible = cursorButton.getToggleState ();
        display->repaint ();
    };
    makeToggle (persistButton, false);
    persistButton.onClick = [this]
    {
        display->persistence = persistButton.getToggleState ();
        // History is dropped when persistence turns off, so old traces do not linger.
        if (!display->persistence)
            display->clearHistory ();
    };
    snapButton.onClick = [this] { takeSnapshot (); };
    clearSnapButton.onClick = [this] { clearSnapshots (); };
    styleStartStopButton (startButton);
    startButton.onClick = [this] { toggleCapture (); };

    waveformBox.addItemList (scopegen::waveformNames (), 1);
    waveformBox.setSelectedId (1, juce::dontSendNotification);
    // Relaxed atomic stores are read by the audio thread in renderGeneratorBlock. Item ids start
    // at 1, and waveform indices start at 0.
    waveformBox.onChange = [this] { waveform.store (waveformBox.getSelectedId () - 1, std::memory_order_relaxed); };

    makeToggle (generatorButton, false);
    generatorButton.onClick = [this] { toggleGenerator (); };
    makeToggle (vibratoButton, false);
    vibratoButton.onClick = [this] { vibratoOn.store (vibratoButton.getToggleState (), std::memory_order_relaxed); };

    frequencySlider.setSliderStyle (juce::Slider::LinearHorizontal);
    frequencySlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    frequencySlider.setRange (20.0, 20000.0, 1.0);
    // The skew puts 1000 Hz at the middle of the slider's travel.
    frequencySlider.setSkewFactorFromMidPoint (1000.0);
    frequencySlider.setValue (1000.0, juce::sendNotificationAsync);
    frequencySlider.onValueChange = [this]
    {
        const double hz = frequencySlider.getValue ();
        frequency.store ((float) hz, std::memory_order_relaxed);
        frequencyLabel.setText (frequencyText (hz), juce::dontSendNotification);
    };
    frequencyLabel.setText ("1000 Hz", juce::dontSendNotification);
    frequencyLabel.setColour (juce::Label::textColourId, juce::Colour (0xff9a9aa2));

    readoutLabel.setColour (juce::Label::textColourId, juce::Colour (0xff6e6e76));
    readoutLabel.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName (), 9.5f, juce::Font::plain));

    // Only the controls are added here. The constructor adds the display after this call.
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &ch1Button,       &ch2Button,       &mathButton,         &mathBox,           &ch1VoltsBox,
             &ch2VoltsBox,     &ch1OffsetSlider, &ch2OffsetSlider,    &timeBaseBox,       &timeDownButton,
             &timeUpButton,    &triggerBox,      &triggerLevelSlider, &triggerLevelLabel, &cursorButton,
             &persistButton,   &snapButton,      &clearSnapButton,    &startButton,       &waveformBox,
             &generatorButton, &vibratoButton,   &frequencySlider,    &frequencyLabel,    &readoutLabel})
        addAndMakeVisible (c);
}

void OscilloscopePanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void OscilloscopePanel::resized ()
{
    auto area = getLocalBounds ().reduced (4);

    using Slot = std::pair<juce::Component*, int>;
    // Each call takes a 36 px strip from the top of area and lays its slots out left to right,
    // with 2 px padding on each slot.
    const auto row = [&area] (std::initializer_list<Slot> slots)
    {
        auto r = area.removeFromTop (36);
        for (const auto& [c, width] : slots)
        {
            // A slot that no longer fits takes what is left of the row.
            const auto slot = r.getWidth () < width ? std::exchange (r, r.withWidth (0)) : r.removeFromLeft (width);
            c->setBounds (slot.reduced (2));
        }
    };

    row ({{&ch1Button, 52},
          {&ch1VoltsBox, 80},
          {&ch2Button, 52},
          {&ch2VoltsBox, 80},
          {&mathButton, 60},
          {&mathBox, 100}});
    row ({{&timeDownButton, 28},
          {&timeBaseBox, 100},
          {&timeUpButton, 28},
          {&triggerBox, 88},
          {&triggerLevelSlider, 100},
          {&triggerLevelLabel, 56},
          {&cursorButton, 68},
          {&persistButton, 68},
          {&snapButton, 58},
          {&clearSnapButton, 72},
          {&startButton, 76}});
    row ({{&waveformBox, 110},
          {&frequencySlider, 150},
          {&frequencyLabel, 68},
          {&vibratoButton, 76},
          {&generatorButton, 84}});

    // Below the three rows, the offset sliders take 20 px at each side, the readout takes 18 px at
    // the bottom, and the display gets the rest.
    area.removeFromTop (2);
    ch1OffsetSlider.setBounds (area.removeFromLeft (20));
    ch2OffsetSlider.setBounds (area.removeFromRight (20));
    readoutLabel.setBounds (area.removeFromBottom (18));
    display->setBounds (area);
}

// Builds the settings from relaxed atomic loads each block, so control changes take effect within
// one block. amplitude is const, so it needs no atomic.
void OscilloscopePanel::renderGeneratorBlock (float* out, int n) noexcept
{
    // One white source per thread, seeded randomly on first use: no lock between threads.
    static thread_local juce::Random whiteSource;

    ScopeGeneratorSettings settings;
    settings.waveform = waveform.load (std::memory_order_relaxed);
    settings.frequency = frequency.load (std::memory_order_relaxed);
    settings.vibratoOn = vibratoOn.load (std::memory_order_relaxed);
    settings.amplitude = amplitude;
    settings.sampleRate = sampleRate.load (std::memory_order_relaxed);
    renderScopeGenerator (generatorState, settings, whiteSource, out, n);
}

void OscilloscopePanel::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                          float* const* outputs, int numOutputs, int n,
                                                          const juce::AudioIODeviceCallbackContext&)
{
    // A non-positive sample count gets no output writes at all.
    if (n <= 0)
        return;
    // The outputs are silenced until audioDeviceAboutToStart has sized generatorBlock.
    if (generatorBlock.empty ()) // not started yet
    {
        for (int ch = 0; ch < numOutputs; ++ch)
            if (outputs[ch] != nullptr)
                std::fill_n (outputs[ch], n, 0.0f);
        return;
    }

    // The generator block is sized at device start; a block longer than announced is rendered
    // in pieces of that size, so the audio thread never allocates.
    const bool generating = generatorOn.load (std::memory_order_relaxed);
    const int piece = (int) generatorBlock.size ();
    // With a 1024-sample generatorBlock and n = 2500, the pieces are 1024, 1024 and 452.
    for (int offset = 0; offset < n; offset += piece)
    {
        const int m = std::min (piece, n - offset);
        if (generating)
            renderGeneratorBlock (generatorBlock.data (), m);
        for (int ch = 0; ch < numOutputs; ++ch)
            if (outputs[ch] != nullptr)
            {
                if (generating)
                    std::copy_n (generatorBlock.data (), m, outputs[ch] + offset);
                else
                    std::fill_n (outputs[ch] + offset, m, 0.0f);
            }

        // A missing input is fed the generator signal, so the scope shows what is played. If the
        // generator is off, that input is not pushed at all.
        const float* fallback = generating ? generatorBlock.data () : nullptr;
        const float* ch1 = (numInputs >= 1 && inputs[0] != nullptr) ? inputs[0] + offset : fallback;
        const float* ch2 = (numInputs >= 2 && inputs[1] != nullptr) ? inputs[1] + offset : fallback;

        // The lock is taken once per piece, and takeNewSamples holds it only for bounded copies,
        // so the callback's wait stays short.
        std::lock_guard<std::mutex> lock (ringLock);
        if (ch1 != nullptr)
            ch1Ring.push (ch1, m);
        if (ch2 != nullptr)
            ch2Ring.push (ch2, m);
    }
}

void OscilloscopePanel::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    int bufferSize = 0;
    if (device != nullptr)
    {
        sampleRate.store (device->getCurrentSampleRate ());
        bufferSize = device->getCurrentBufferSizeSamples ();
    }
    // Two device blocks, at least 64 samples: a 512-sample buffer gives 1024.
    generatorBlock.resize ((size_t) (2 * std::max (64, bufferSize)), 0.0f);

    // The rings hold about four seconds, with at least 48000 samples. At 48 kHz that is 192000
    // samples per channel.
    const auto capacity = (size_t) std::max (4.0 * sampleRate.load (), 48000.0);
    // Resetting under ringLock keeps the timer from reading a ring in the middle of a resize. The
    // changed size then shows up in takeNewSamples as a failed fits().
    std::lock_guard<std::mutex> lock (ringLock);
    ch1Ring.reset (capacity);
    ch2Ring.reset (capacity);
}

void OscilloscopePanel::takeNewSamples ()
{
    // Reset each call, so the value covers only the current tick.
    mostSamplesUnderLock = 0;
    for (;;)
    {
        bool resized = false, level = false;
        size_t capacity1 = 0, capacity2 = 0;
        {
            std::lock_guard<std::mutex> lock (ringLock);
            // A mirror whose size no longer fits its ring is resized below, outside the lock, and
            // then the loop tries again.
            resized = !ch1Copy.fits (ch1Ring) || !ch2Copy.fits (ch2Ring);
            capacity1 = ch1Ring.samples.size ();
            capacity2 = ch2Ring.samples.size ();
            if (!resized)
            {
                // Each catchUp copies at most samplesPerHold samples, so one hold of the lock
                // copies at most 16384 samples across both rings.
                const size_t copied =
                    ch1Copy.catchUp (ch1Ring, samplesPerHold) + ch2Copy.catchUp (ch2Ring, samplesPerHold);
                mostSamplesUnderLock = std::max (mostSamplesUnderLock, copied);
                level = ch1Copy.isLevelWith (ch1Ring) && ch2Copy.isLevelWith (ch2Ring);
            }
        }
        // The loop ends only when both mirrors have caught up. While the callback keeps pushing,
        // this can take several holds.
        if (level)
            return;
        if (resized)
        {
            // The rings were sized anew (a device start): the copies are allocated without the lock.
            ch1Copy.resize (capacity1);
            ch2Copy.resize (capacity2);
        }
    }
}

// Each tick brings the copies up to date, picks a window, aligns it on the trigger, shows it and
// updates the readout.
void OscilloscopePanel::timerCallback ()
{
    takeNewSamples ();
    const float* a = ch1Copy.data ();
    const float* c = ch2Copy.data ();
    const size_t aSize = ch1Copy.held (), cSize = ch2Copy.held ();

    const int window = scope::windowLength (timePerDivMs, sampleRate.load (), aSize);
    // A zero window means there is not enough data yet. After a SINGLE capture, new frames are
    // ignored until the trigger mode is changed.
    if (window == 0 || (triggerMode == singleTrigger && singleShotDone))
        return;

    // The trigger is searched on channel 1 only, and both windows are cut from the same start.
    const int start = scope::findTriggerIndex (a, aSize, window, triggerLevel);
    std::vector<float> ch1, ch2;
    scope::cutWindows (a, aSize, c, cSize, start, window, ch1, ch2);
    if (ch1.empty ())
        return;

    display->pushFrames (ch1, ch2);
    // The last frames are kept for snapshots and for the readout.
    lastCh1 = std::move (ch1);
    lastCh2 = std::move (ch2);
    if (triggerMode == singleTrigger)
        singleShotDone = true;

    // The readout measures channel 1 only.
    readoutLabel.setText (scope::readoutText (scope::measure (lastCh1), timePerDivMs), juce::dontSendNotification);
}

void OscilloscopePanel::stepTimeBase (int delta)
{
    // Clamped to the table, so a zoom at either end does nothing.
    const int next = juce::jlimit (0, (int) scope::timePerDivTable.size () - 1, timeBaseIndex + delta);
    if (next != timeBaseIndex)
        timeBaseBox.setSelectedId (next + 1, juce::sendNotificationSync);
}

void OscilloscopePanel::stepVoltsPerDiv (int delta)
{
    // Both channels step together, each clamped to ids 1..size.
    const int last = (int) scope::voltsPerDivTable.size ();
    const int id1 = juce::jlimit (1, last, ch1VoltsBox.getSelectedId () + delta);
    const int id2 = juce::jlimit (1, last, ch2VoltsBox.getSelectedId () + delta);
    ch1VoltsBox.setSelectedId (id1, juce::sendNotificationSync);
    ch2VoltsBox.setSelectedId (id2, juce::sendNotificationSync);
    // The math trace uses channel 1's scale.
    display->mathVoltsPerDiv = scope::voltsPerDivTable[(size_t) id1 - 1];
    display->repaint ();
}

void OscilloscopePanel::takeSnapshot ()
{
    if (lastCh1.empty ())
        return;
    // Colours cycle through snapshotColours by count, e.g. with three colours the fourth snapshot
    // reuses the first.
    const auto colour = scope::snapshotColours[(size_t) snapshotCount % scope::snapshotColours.size ()];
    ++snapshotCount;
    // The whole list is passed to the display after each addition.
    snapshots.push_back ({lastCh1, lastCh2, colour});
    display->setSnapshots (snapshots);
}

void OscilloscopePanel::clearSnapshots ()
{
    snapshots.clear ();
    snapshotCount = 0;
    display->setSnapshots ({});
}

void OscilloscopePanel::toggleCapture ()
{
    if (running)
    {
        stopActivity ();
        return;
    }
    running = true;
    startButton.setButtonText ("Stop");
    startButton.setToggleState (true, juce::dontSendNotification);
    updateCallbackAttachment ();
    // 25 ms, so about 40 frames per second.
    startTimer (25);
}

void OscilloscopePanel::toggleGenerator ()
{
    // The button has already flipped its own toggle state, which is read back here.
    const bool on = generatorButton.getToggleState ();
    generatorOn.store (on);
    generatorButton.setButtonText (on ? "Gen:ON" : "Gen:OFF");
    updateCallbackAttachment ();
}

// The panel stays attached while either the capture or the generator needs it. callbackAttached
// keeps add and remove from running twice.
void OscilloscopePanel::updateCallbackAttachment ()
{
    const bool want = running || generatorOn.load ();
    if (want == callbackAttached)
        return;
    callbackAttached = want;
    if (want)
        engine.deviceManager.addAudioCallback (this);
    else
        engine.deviceManager.removeAudioCallback (this);
}

// Does nothing when both are already off. Otherwise it resets both buttons without notifications,
// stops the timer, detaches and clears the display history.
void OscilloscopePanel::stopActivity ()
{
    if (!running && !generatorOn.load ())
        return;
    running = false;
    generatorOn.store (false);
    generatorButton.setToggleState (false, juce::dontSendNotification);
    generatorButton.setButtonText ("Gen:OFF");
    startButton.setButtonText ("Start");
    startButton.setToggleState (false, juce::dontSendNotification);
    stopTimer ();
    updateCallbackAttachment ();
    display->clearHistory ();
}
