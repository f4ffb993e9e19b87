/*
 * Runs the sound-meter panel: it owns three SMChart panes, a scrolling list of source rows and the
 * control strips, and bridges the audio thread and the message thread through atomics. The audio
 * callback writes pink noise to the outputs, feeds the weighted level meter from the microphone
 * input and, while the generator runs, pushes reference and microphone blocks into the
 * transfer-function analyser. A 66 ms timer reads the averaged microphone spectrum, the level and
 * any finished analyser result, then hands each visible pane a live trace for its view. Stored
 * measurements live in a vector whose names key every chart's overlays, so storing, renaming and
 * deleting update all three charts and then rebuild the source rows.
 */
#include "levels/SoundMeterPanel.h"

#include "engine/AudioEngine.h"
#include "engine/MicCalibration.h"
#include "engine/ReferenceLevels.h"
#include "widgets/PanelHelpers.h"

#include <algorithm>
#include <cmath>

// Colours handed to new stored measurements in turn, picked by a counter modulo 6.
const std::array<juce::uint32, 6> SoundMeterPanel::storeColours{0xfffbbf24, 0xff34d399, 0xfff87171,
                                                                0xffa78bfa, 0xff60a5fa, 0xfffd8c73};
// Order a swatch click steps through; a colour not in this list restarts at the first entry.
const std::array<juce::uint32, 10> SoundMeterPanel::traceColourCycle{0xfffbbf24, 0xff34d399, 0xfff87171, 0xffa78bfa,
                                                                     0xff60a5fa, 0xfffd8c73, 0xff2dd4bf, 0xfffca5a5,
                                                                     0xffff6eb4, 0xffccff00};

namespace
{
// Stroke colour of the live measurement, used for the panes' live trace and its source row alike.
constexpr juce::uint32 liveColour = 0xff4fc3f7;

// Formats with two decimals and no space, e.g. 0.5 gives "0.50dB", the form numberIn reads back.
juce::String dbText (float v)
{
    return juce::String (v, 2) + "dB";
}

// Strips any "dB" suffix before parsing; text with no leading number parses as 0.
float numberIn (const juce::String& text)
{
    return text.replace ("dB", "").trim ().getFloatValue ();
}

// Styles one minus/value/plus group and starts its label at 0.00 dB; the label opens for editing
// on a single click and keeps the typed text when focus leaves.
void styleGroup (juce::TextButton& minus, juce::Label& label, juce::TextButton& plus)
{
    for (auto* b : {&minus, &plus})
    {
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff0d1828));
        b->setColour (juce::TextButton::textColourOffId, juce::Colour (0xff4a90d9));
    }
    label.setText ("0.00dB", juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, juce::Colour (0xff4a90d9));
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff0a1830));
    label.setJustificationType (juce::Justification::centred);
    label.setEditable (true, false, false);
}

// One row of the source list: colour swatch, visibility, name, detail and (stored rows) delete.
class SourceRow : public juce::Component
{
public:
    // Builds a row at fixed pixel positions: swatch at 4, visibility toggle at 22, name and detail
    // from 42 to width - 24, delete button at width - 22. The live row gets "M" and no delete
    // button or rename; stored rows get "S", double-click renaming and a delete button.
    SourceRow (const juce::String& name, juce::uint32 colour, const juce::String& detail, bool isLive, bool shown,
               int width)
    {
        const juce::Colour c (colour);
        swatch.setComponentID ("swatch");
        visibility.setComponentID ("visibility");
        nameLabel.setComponentID ("name");
        detailLabel.setComponentID ("detail");
        deleteButton.setComponentID ("delete");
        swatch.setColour (juce::TextButton::buttonColourId, c);
        swatch.setColour (juce::TextButton::buttonOnColourId, c);
        swatch.setTooltip ("Click to change colour");
        swatch.setBounds (4, 4, 16, 16);
        addAndMakeVisible (swatch);

        visibility.setButtonText (isLive ? "M" : "S");
        visibility.getProperties ().set ("cornerRadius", 4.0);
        visibility.setClickingTogglesState (true);
        visibility.setToggleState (shown, juce::dontSendNotification);
        visibility.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff0d1828));
        visibility.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff0d1828));
        // Half alpha on the off text makes a hidden trace's toggle read dim while keeping its
        // trace colour.
        visibility.setColour (juce::TextButton::textColourOffId, c.withAlpha ((juce::uint8) 0x80));
        visibility.setColour (juce::TextButton::textColourOnId, c);
        visibility.setBounds (22, 4, 18, 16);
        addAndMakeVisible (visibility);

        nameLabel.setText (name, juce::dontSendNotification);
        nameLabel.setColour (juce::Label::textColourId, c);
        nameLabel.setFont (juce::Font (10.0f));
        nameLabel.setBounds (42, 2, width - 66, 16);
        // Only stored rows can be renamed, since the live trace's name is fixed by timerCallback.
        if (!isLive)
        {
            nameLabel.setEditable (false, true, false);
            nameLabel.setTooltip (juce::String::fromUTF8 ("이름을 두 번 클릭하면 바꿀 수 있습니다."));
            nameLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0a1830));
            nameLabel.setColour (juce::TextEditor::textColourId, c);
        }
        addAndMakeVisible (nameLabel);

        detailLabel.setText (detail, juce::dontSendNotification);
        detailLabel.setColour (juce::Label::textColourId, juce::Colour (0xff3d5978));
        detailLabel.setFont (juce::Font (8.5f));
        detailLabel.setBounds (42, 18, width - 66, 12);
        addAndMakeVisible (detailLabel);

        if (!isLive)
        {
            deleteButton.setTooltip (juce::String::fromUTF8 ("저장된 측정을 삭제합니다."));
            deleteButton.getProperties ().set ("cornerRadius", 4.0);
            deleteButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
            deleteButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xfff87171));
            deleteButton.setBounds (width - 22, 4, 20, 30);
            addAndMakeVisible (deleteButton);
        }
    }

    // Public so makeRow can attach callbacks after construction; the row itself holds no panel
    // state.
    juce::TextButton swatch, visibility, deleteButton{"x"};
    juce::Label nameLabel, detailLabel;
};
} // namespace

SoundMeterPanel::SoundMeterPanel (AudioEngine& e) : engine (e)
{
    // Seeds the pink-noise generator so each session starts from a different random sequence.
    pink.random.setSeedRandomly ();

    layoutBox.addItem ("Single", 1);
    layoutBox.addItem ("Double", 2);
    layoutBox.addItem ("Triple", 3);
    layoutBox.setSelectedId (3, juce::dontSendNotification);
    // The layout box ids 1..3 equal the pane count, so the id is passed straight to setPaneCount.
    layoutBox.onChange = [this] { setPaneCount (layoutBox.getSelectedId ()); };

    generatorToggle.setColour (juce::ToggleButton::textColourId, juce::Colour (0xffb8cce0));
    generatorToggle.onClick = [this]
    {
        // Turning the generator on resets the analyser so its next result holds none of the data
        // gathered before the noise began.
        const bool on = generatorToggle.getToggleState ();
        generatorOn.store (on);
        if (on && analyser != nullptr)
        {
            analyser->reset ();
            analyser->enabled.exchange (true);
        }
    };
    generatorCaption.setText ("0dB", juce::dontSendNotification);
    generatorCaption.setColour (juce::Label::textColourId, juce::Colour (0xff3d5978));
    generatorCaption.setJustificationType (juce::Justification::centredRight);

    fillOutputChoiceBox (outBox);
    // The chosen id is turned into an output channel index for the audio thread; a negative index
    // makes the callback play the noise on every output.
    outBox.onChange = [this] { outputIndex.store (outputIndexForChoiceId (outBox.getSelectedId ())); };

    sourceContent.setSize (162, 400);
    sourceList.setViewedComponent (&sourceContent, false);
    sourceList.setScrollBarsShown (true, false);

    averagingModeBox.addItem ("LPF", 1);
    averagingModeBox.addItem ("FIFO", 2);
    averagingModeBox.addItem ("Off", 3);
    // Both averaging boxes start at id 1; their ids go unchanged to the averaging and
    // analyser-settings code on each tick.
    averagingModeBox.setSelectedId (1, juce::dontSendNotification);
    const char* amounts[] = {"0.25Hz/4", "0.5Hz/8", "1Hz/16", "FIFO 32", "FIFO 64", "FIFO 100"};
    for (int i = 0; i < 6; ++i)
        averagingAmountBox.addItem (amounts[i], i + 1);
    averagingAmountBox.setSelectedId (1, juce::dontSendNotification);

    calibrateButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    calibrateButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff3d5978));
    calibrateButton.onClick = [this] { calibrate (); };

    weightingBox.addItem ("Z (flat)", 1);
    weightingBox.addItem ("A", 2);
    weightingBox.addItem ("C", 3);
    weightingBox.setSelectedId (2, juce::dontSendNotification);
    weightingBox.onChange = [this]
    {
        const int id = weightingBox.getSelectedId ();
        // Maps ids 1, 2, 3 to weighting index 0, 1, 2; no selection (id 0) falls to 0 and a larger
        // id to 2.
        weightingIndex.store (id < 1 ? 0 : id > 3 ? 2 : id - 1);
    };

    styleGroup (offsetMinus, offsetLabel, offsetPlus);
    offsetMinus.onClick = [this]
    {
        // Steps of 0.5 dB; the offset is read by timerCallback when it processes the next transfer
        // result.
        magnitudeOffsetDb -= 0.5f;
        offsetLabel.setText (dbText (magnitudeOffsetDb), juce::dontSendNotification);
    };
    offsetPlus.onClick = [this]
    {
        magnitudeOffsetDb += 0.5f;
        offsetLabel.setText (dbText (magnitudeOffsetDb), juce::dontSendNotification);
    };
    // Typing in the label overrides the offset; the label keeps the typed text rather than being
    // reformatted.
    offsetLabel.onTextChange = [this] { magnitudeOffsetDb = numberIn (offsetLabel.getText ()); };

    styleGroup (refGainMinus, refGainLabel, refGainPlus);
    // The ref-gain buttons and label all go through applyRefGain, which clamps the value and
    // publishes the linear factor to the audio thread.
    refGainMinus.onClick = [this]
    {
        refGainDb -= 0.5f;
        applyRefGain ();
    };
    refGainPlus.onClick = [this]
    {
        refGainDb += 0.5f;
        applyRefGain ();
    };
    refGainLabel.onTextChange = [this]
    {
        refGainDb = numberIn (refGainLabel.getText ());
        applyRefGain ();
    };

    levelLabel.setText ("94 dB", juce::dontSendNotification);
    levelLabel.setColour (juce::Label::textColourId, juce::Colour (0xff34d399));
    levelLabel.setJustificationType (juce::Justification::centred);

    delayButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff0a1828));
    delayButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff60a5fa));
    delayButton.onClick = [this] { toggleReferenceDelay (); };
    delayDiffLabel.setText ("---", juce::dontSendNotification);
    delayDiffLabel.setColour (juce::Label::textColourId, juce::Colour (0xff3d5978));
    delayDiffLabel.setJustificationType (juce::Justification::centred);

    // FFT orders 12 to 16 get ids 1 to 5, so the default id 3 is order 14.
    for (int order = 12; order <= 16; ++order)
        fftSizeBox.addItem ("Power:" + juce::String (order), order - 11);
    fftSizeBox.setSelectedId (3, juce::dontSendNotification);
    const char* windows[] = {"Hann", "Hamming", "Blackman", "Rect"};
    for (int i = 0; i < 4; ++i)
        windowBox.addItem (windows[i], i + 1);
    windowBox.setSelectedId (1, juce::dontSendNotification);
    const char* smoothings[] = {"ppo:off", "ppo:6", "ppo:12", "ppo:24"};
    for (int i = 0; i < 4; ++i)
        smoothingBox.addItem (smoothings[i], i + 1);
    smoothingBox.setSelectedId (3, juce::dontSendNotification);

    measurementInputBox.onChange = [this]
    {
        // A box with no selection gives id 0, clamped to channel 0; the microphone channel is also
        // stored in the reference levels and saved, unlike the reference channel.
        const int ch = std::max (0, measurementInputBox.getSelectedId () - 1);
        engine.micInputChannel.store (ch);
        auto& levels = getReferenceLevels ();
        levels.micInputChannel.store (ch);
        levels.save ();
    };
    referenceInputBox.onChange = [this]
    { refInputChannel.store (std::max (0, referenceInputBox.getSelectedId () - 1)); };

    refButton.setClickingTogglesState (false);
    refButton.onClick = [this]
    {
        // The state lives in the atomic refOn, not in the button, since clicking does not toggle
        // it; the button's toggle state only mirrors the atomic for drawing.
        const bool on = !refOn.load ();
        refOn.store (on);
        refButton.setButtonText (on ? "Ref: ON" : "Ref: OFF");
        refButton.setToggleState (on, juce::dontSendNotification);
    };

    storeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff0d2a40));
    storeButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff4fc3f7));
    storeButton.onClick = [this] { storeMeasurement (); };

    styleActionButton (startButton);
    startButton.onClick = [this]
    {
        // One button both starts and stops, chosen by the running flag that startMeasurement and
        // stopActivity keep.
        if (running)
            stopActivity ();
        else
            startMeasurement ();
    };

    juce::Component* controls[] = {&layoutBox,    &generatorToggle,     &generatorCaption,   &outBox,
                                   &sourceList,   &averagingModeBox,    &averagingAmountBox, &calibrateButton,
                                   &weightingBox, &offsetMinus,         &offsetLabel,        &offsetPlus,
                                   &refGainMinus, &refGainLabel,        &refGainPlus,        &levelLabel,
                                   &delayButton,  &delayDiffLabel,      &fftSizeBox,         &windowBox,
                                   &smoothingBox, &measurementInputBox, &referenceInputBox,  &refButton,
                                   &storeButton,  &startButton};
    for (auto* c : controls)
        addAndMakeVisible (c);

    // Default panes from top to bottom: impulse, phase, magnitude.
    const SMChartType views[] = {smImpulse, smPhase, smMagnitude};
    for (size_t k = 0; k < 3; ++k)
    {
        charts[k] = std::make_unique<SMChart> (views[k]);
        addAndMakeVisible (*charts[k]);
    }

    // Runs the weighting handler once so weightingIndex matches the default selection A (index 1)
    // before audio arrives.
    weightingBox.onChange ();
    refreshInputChannels ();
    analyser = createTransferFunctionAnalyzer ();
    rebuildSourceRows ();
    juce::Component::SafePointer<SoundMeterPanel> safe (this);
    // Sets the pane count again from the message loop, once construction is done; the SafePointer
    // skips the call if the panel has been deleted by then.
    juce::MessageManager::callAsync (
        [safe]
        {
            if (safe != nullptr)
                safe->setPaneCount (3);
        });
    // Measurement starts at once, registering the panel as an audio callback and starting the
    // timer.
    startMeasurement ();
}

SoundMeterPanel::~SoundMeterPanel ()
{
    // Cancels a pending rename first, since its action would call into this panel after
    // destruction.
    deferredRename.cancelPendingUpdate ();
    stopActivity ();
    // The viewport does not own the content, so it is detached before the rows are deleted.
    sourceList.setViewedComponent (nullptr, false);
    sourceContent.deleteAllChildren (); // the rows
}

//==============================================================================
void SoundMeterPanel::setCalibrationOffset (float offsetDb, bool calibrated)
{
    // Without calibration the SPL offset is zero; the magnitude offset is reset to follow it
    // either way, dropping any manual adjustment.
    splOffsetDb = calibrated ? offsetDb : 0.0f;
    magnitudeOffsetDb = splOffsetDb;
    offsetLabel.setText (dbText (magnitudeOffsetDb), juce::dontSendNotification);
}

void SoundMeterPanel::startMeasurement ()
{
    // Clears the spectrum averaging history and resets the analyser at the current sample rate, so
    // a restart shows no old data.
    averaging.clear ();
    if (analyser != nullptr)
    {
        auto s = analyser->getSettings ();
        s.sampleRate = sampleRate.load ();
        analyser->setSettings (s);
        analyser->reset ();
        analyser->enabled.exchange (true);
    }
    engine.deviceManager.addAudioCallback (this);
    running = true;
    startButton.setButtonText ("Stop");
    styleStopButton (startButton);
    // 66 ms gives roughly 15 display updates a second.
    startTimer (66);
}

void SoundMeterPanel::stopActivity ()
{
    stopTimer ();
    if (analyser != nullptr)
        analyser->enabled.exchange (false);
    // The audio callback is only removed when it was added, so stopActivity can run twice,
    // including from the destructor after a Stop click.
    if (running)
        engine.deviceManager.removeAudioCallback (this);
    running = false;
    startButton.setButtonText ("Start");
    styleActionButton (startButton);
}

void SoundMeterPanel::refreshInputChannels ()
{
    // With no device n stays 0 and both boxes get a single entry; the stored channels are clamped
    // to the valid range, e.g. channel 3 with two active inputs becomes channel 1, and written
    // back.
    int n = 0;
    if (auto* device = engine.deviceManager.getCurrentAudioDevice ())
        n = device->getActiveInputChannels ().countNumberOfSetBits ();
    const int k = std::max (n, 1);
    measurementInputBox.clear (juce::dontSendNotification);
    referenceInputBox.clear (juce::dontSendNotification);
    for (int i = 1; i <= k; ++i)
    {
        measurementInputBox.addItem ("M:" + juce::String (i), i);
        referenceInputBox.addItem ("R:" + juce::String (i), i);
    }
    const int m = std::clamp (engine.micInputChannel.load (), 0, std::max (n - 1, 0));
    const int r = std::clamp (refInputChannel.load (), 0, std::max (n - 1, 0));
    measurementInputBox.setSelectedId (m + 1, juce::dontSendNotification);
    referenceInputBox.setSelectedId (r + 1, juce::dontSendNotification);
    // Selection is only offered when there is more than one input to choose from.
    measurementInputBox.setEnabled (n > 1);
    referenceInputBox.setEnabled (n > 1);
    engine.micInputChannel.store (m);
    refInputChannel.store (r);
}

void SoundMeterPanel::calibrate ()
{
    // No reading (a NaN or infinite level) is no calibrator level: the offset stays as it was.
    if (!std::isfinite (displayedLevelDb))
        return;
    // displayedLevelDb already includes splOffsetDb, so the raw reading is recovered first and the
    // offset set to lift it to 94 dB: offset 0 and a reading of 80 gives 14; then reading 94 with
    // offset 14 gives 14 again.
    splOffsetDb = 94.0f - (displayedLevelDb - splOffsetDb);
    magnitudeOffsetDb = splOffsetDb;
    offsetLabel.setText (dbText (magnitudeOffsetDb), juce::dontSendNotification);
}

void SoundMeterPanel::applyRefGain ()
{
    // Clamps to +/-40 dB and converts with 10^(dB/20), e.g. +6 dB gives about 1.995.
    refGainDb = std::clamp (refGainDb, -40.0f, 40.0f);
    refGainLinear.store (refGainDb <= -100.0f ? 0.0f : std::pow (10.0f, refGainDb * 0.05f));
    refGainLabel.setText (dbText (refGainDb), juce::dontSendNotification);
}

void SoundMeterPanel::toggleReferenceDelay ()
{
    // A negative refDelayMs means no reference is set; otherwise it holds the delay captured when
    // the button was pressed.
    if (refDelayMs >= 0.0f)
    {
        refDelayMs = -1.0f;
        delayButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff0a1828));
        delayButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff60a5fa));
        delayDiffLabel.setText ("---", juce::dontSendNotification);
        delayDiffLabel.setColour (juce::Label::textColourId, juce::Colour (0xff3d5978));
    }
    else
    {
        // Captures the latest measured delay as the reference, so the difference starts at +0.00
        // ms.
        refDelayMs = curves.delayMs;
        delayButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff0a2a18));
        delayButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff34d399));
        delayDiffLabel.setText ("+0.00ms", juce::dontSendNotification);
        delayDiffLabel.setColour (juce::Label::textColourId, juce::Colour (0xff34d399));
    }
    // Only panes in impulse view receive the reference, which they draw as a marker.
    for (auto& c : charts)
        if (c->getType () == smImpulse)
            c->setReferenceDelay (refDelayMs);
}

void SoundMeterPanel::updateDelayDifference ()
{
    if (refDelayMs < 0.0f)
        return;
    // Positive values get an explicit "+", negative ones carry their own minus, e.g. 0.35 gives
    // "+0.35ms". Under 0.1 ms either way is shown in the matched colour, later arrivals in a
    // second colour and earlier ones in a third.
    const float d = curves.delayMs - refDelayMs;
    delayDiffLabel.setText ((d >= 0.0f ? "+" : "") + juce::String (d, 2) + "ms", juce::dontSendNotification);
    delayDiffLabel.setColour (juce::Label::textColourId, juce::Colour (std::abs (d) < 0.1f ? 0xff34d399u
                                                                       : d > 0.0f          ? 0xfffbbf24u
                                                                                           : 0xfff87171u));
}

void SoundMeterPanel::setPaneCount (int n)
{
    // Clamped to 1..3 because only three charts exist; resized then shows and sizes the first n
    // panes.
    paneCount = std::clamp (n, 1, 3);
    resized ();
}

//==============================================================================
void SoundMeterPanel::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;
    // Runs before audio starts and publishes the device rate to the timer and the analyser.
    const double rate = device->getCurrentSampleRate ();
    sampleRate.store (rate);
    if (analyser != nullptr)
    {
        auto s = analyser->getSettings ();
        s.sampleRate = rate;
        analyser->setSettings (s);
    }
    // Buffers get at least 1024 samples so the callback seldom has to grow them.
    const size_t block = (size_t) std::max (1024, device->getCurrentBufferSizeSamples ());
    pinkBlock.assign (block, 0.0f);
    refScaled.assign (block, 0.0f);
    levelMeter.prepare (rate);
}

void SoundMeterPanel::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                        float* const* outputs, int numOutputs, int n,
                                                        const juce::AudioIODeviceCallbackContext&)
{
    if (n <= 0)
        return;
    if ((int) pinkBlock.size () < n)
        pinkBlock.resize ((size_t) n, 0.0f); // only when the device sends more than it announced
    // The noise buffer is zeroed first so silent output and the reference both read zeros while
    // the generator is off.
    std::fill (pinkBlock.begin (), pinkBlock.begin () + n, 0.0f);

    const bool generating = generatorOn.load ();
    if (generating)
        pink.fill (pinkBlock.data (), n, 0.18f);
    // outputIndex < 0 sends the noise to every output channel; otherwise only the chosen one plays
    // it and the others are silenced.
    const int only = outputIndex.load ();
    for (int ch = 0; ch < numOutputs; ++ch)
    {
        if (auto* out = outputs[ch])
        {
            if (generating && (only < 0 || only == ch))
                std::copy (pinkBlock.begin (), pinkBlock.begin () + n, out);
            else
                std::fill (out, out + n, 0.0f);
        }
    }

    if (numInputs <= 0)
        return;
    // The microphone channel is clamped to the channels this callback actually has, and null
    // inputs are skipped.
    const int m = std::clamp (engine.micInputChannel.load (), 0, numInputs - 1);
    const float* mic = inputs[m];
    if (mic == nullptr)
        return;
    levelMeter.push (mic, n, weightingIndex.load ());

    // The level meter runs always, but the transfer function needs the excitation, so the analyser
    // is only fed while the generator is on.
    if (!generating || analyser == nullptr)
        return;
    // The reference defaults to the generated noise itself; with Ref on, a real input channel
    // (e.g. a loopback) is used instead when it exists.
    const float* reference = pinkBlock.data ();
    if (refOn.load ())
    {
        const int r = std::clamp (refInputChannel.load (), 0, numInputs - 1);
        if (inputs[r] != nullptr)
            reference = inputs[r];
    }
    const float gain = refGainLinear.load ();
    // Gain is only applied, into a separate buffer, when it differs from unity, so the input
    // arrays are never written.
    if (std::abs (gain - 1.0f) > 1e-6f)
    {
        if ((int) refScaled.size () < n)
            refScaled.resize ((size_t) n, 0.0f);
        for (int i = 0; i < n; ++i)
            refScaled[(size_t) i] = reference[i] * gain;
        reference = refScaled.data ();
    }
    analyser->pushSamples (reference, mic, n);
}

void SoundMeterPanel::timerCallback ()
{
    const double rate = sampleRate.load ();

    // 1. The microphone spectrum, calibrated and averaged.
    if (engine.micAnalyzer != nullptr && engine.micAnalyzer->readSpectrum (scratch))
    {
        // Microphone calibration is applied before averaging, so the averaged spectrum is always
        // calibrated.
        getMicCalibration ().applyToSpectrum (scratch, rate);
        spectrum = averaging.add (scratch, averagingModeBox.getSelectedId (), averagingAmountBox.getSelectedId ());
    }

    // 2. The weighted level of the last 50 ms.
    displayedLevelDb = levelMeter.readLevelDb (rate, splOffsetDb);
    const char* suffixes[] = {" dB(Z)", " dB(A)", " dB(C)"};
    // The weighting index is clamped to 0..2 so the suffix lookup stays in bounds.
    levelLabel.setText (juce::String (displayedLevelDb, 1) + suffixes[std::clamp (weightingIndex.load (), 0, 2)],
                        juce::dontSendNotification);

    // 3. A new transfer-function result.
    if (analyser != nullptr && analyser->resultReady.load ())
    {
        TransferFunctionResult result;
        analyser->getResult (result);
        // Smoothing, offset and calibration are applied when the result is turned into curves; the
        // delay text only changes when processing succeeds.
        if (processTransferResult (result, smoothingPointsPerOctave (smoothingBox.getSelectedId ()), magnitudeOffsetDb,
                                   getMicCalibration (), rate, curves))
        {
            delayButton.setButtonText (juce::String (curves.delayMs, 2) + "ms");
            updateDelayDifference ();
        }
    }

    // 4. The visible panes, each by its view.
    for (auto& chart : charts)
    {
        if (!chart->isVisible ())
            continue;
        const auto view = chart->getType ();
        if (view == smSpectrogram)
        {
            // Spectrogram panes take the averaged mic spectrum as a new row each tick, independent
            // of the transfer curves.
            if (!spectrum.empty ())
                chart->pushSpectrogramRow (spectrum, rate);
            continue;
        }
        // Each view picks its curve; the spectrum view, the last case, gets the averaged
        // microphone spectrum.
        const std::vector<float>* data = view == smImpulse      ? &curves.impulse
                                         : view == smMagnitude  ? &curves.magnitude
                                         : view == smPhase      ? &curves.phase
                                         : view == smCoherence  ? &curves.coherence
                                         : view == smGroupDelay ? &curves.groupDelay
                                                                : &spectrum;
        if (data->empty ())
            continue;
        // The trace is copied by value for each pane; the chart keeps its own copy and cache.
        SMTrace t;
        t.data = *data;
        t.sampleRate = rate;
        t.delayMs = curves.delayMs;
        t.peakSample = curves.peakSample;
        t.colour = liveColour;
        t.name = "Measurement";
        t.isImpulse = view == smImpulse;
        chart->setLiveTrace (t);
    }

    // 5. The analyser's settings, handed over whole for its next analysis.
    if (analyser != nullptr)
        analyser->setSettings (soundMeterAnalyserSettings (
            fftSizeBox.getSelectedId (), averagingModeBox.getSelectedId (), windowBox.getSelectedId (), rate));
}

//==============================================================================
void SoundMeterPanel::storeMeasurement ()
{
    // Nothing is stored until at least an impulse or magnitude curve exists.
    if (curves.impulse.empty () && curves.magnitude.empty ())
        return;
    StoredMeasurement m;
    m.impulse = curves.impulse;
    m.magnitude = curves.magnitude;
    m.phase = curves.phase;
    m.coherence = curves.coherence;
    m.groupDelay = curves.groupDelay;
    m.delayMs = curves.delayMs;
    m.peakSample = curves.peakSample;
    m.sampleRate = sampleRate.load ();
    m.colour = storeColours[(size_t) (storeColourCounter++ % 6)];
    // Names key the charts' overlays, so a new one never repeats one in use.
    for (int k = (int) storedMeasurements.size () + 1;; ++k)
    {
        const juce::String candidate = "Stored " + juce::String (k);
        if (std::none_of (storedMeasurements.begin (), storedMeasurements.end (),
                          [&] (const StoredMeasurement& s) { return s.name == candidate; }))
        {
            m.name = candidate;
            break;
        }
    }
    storedMeasurements.push_back (m);

    for (auto& chart : charts)
    {
        const auto view = chart->getType ();
        // Views without their own stored curve, such as spectrum and spectrogram, get the
        // magnitude.
        const auto& data = view == smImpulse      ? m.impulse
                           : view == smPhase      ? m.phase
                           : view == smCoherence  ? m.coherence
                           : view == smGroupDelay ? m.groupDelay
                                                  : m.magnitude;
        // Empty curves are skipped so a pane never gets an empty overlay.
        if (data.empty ())
            continue;
        SMTrace t;
        t.data = data;
        t.sampleRate = m.sampleRate;
        t.delayMs = m.delayMs;
        t.peakSample = m.peakSample;
        t.colour = m.colour;
        t.name = m.name;
        t.isImpulse = view == smImpulse;
        chart->setStoredTrace (m.name, t);
    }
    // Rows are rebuilt so the new measurement appears with its colour and delay.
    rebuildSourceRows ();
}

void SoundMeterPanel::setLiveShown (bool shown)
{
    liveVisible = shown;
    for (auto& c : charts)
        c->setLiveVisible (shown);
}

void SoundMeterPanel::setStoredShown (int index, bool shown)
{
    // Indices come from rows built earlier; out-of-range ones are ignored.
    if (index < 0 || index >= (int) storedMeasurements.size ())
        return;
    auto& m = storedMeasurements[(size_t) index];
    m.visible = shown;
    for (auto& c : charts)
        c->setStoredTraceVisible (m.name, shown);
}

void SoundMeterPanel::cycleStoredColour (int index)
{
    if (index < 0 || index >= (int) storedMeasurements.size ())
        return;
    auto& m = storedMeasurements[(size_t) index];
    const auto at = std::find (traceColourCycle.begin (), traceColourCycle.end (), m.colour);
    // Steps to the next colour in the cycle, wrapping from the last to the first; a colour not in
    // the cycle also restarts at the first.
    m.colour = at == traceColourCycle.end () || at + 1 == traceColourCycle.end () ? traceColourCycle[0] : *(at + 1);
    for (auto& c : charts)
        c->setStoredTraceColour (m.name, juce::Colour (m.colour));
    rebuildSourceRows ();
}

bool SoundMeterPanel::renameStored (int index, const juce::String& text)
{
    if (index < 0 || index >= (int) storedMeasurements.size ())
        return false;
    auto& m = storedMeasurements[(size_t) index];
    // Surrounding spaces are dropped; an unchanged name succeeds without touching the charts.
    const auto newName = text.trim ();
    if (newName == m.name)
        return true;
    const bool inUse = std::any_of (storedMeasurements.begin (), storedMeasurements.end (),
                                    [&] (const StoredMeasurement& s) { return s.name == newName; });
    // Empty or duplicate names are refused because names key every chart's overlay map.
    if (newName.isEmpty () || inUse)
        return false;
    const auto oldName = m.name;
    m.name = newName;
    for (auto& c : charts)
        c->renameStoredTrace (oldName, newName);
    rebuildSourceRows ();
    return true;
}

void SoundMeterPanel::deleteStored (int index)
{
    if (index < 0 || index >= (int) storedMeasurements.size ())
        return;
    for (auto& c : charts)
        c->removeStoredTrace (storedMeasurements[(size_t) index].name);
    // Later measurements shift down one index, so the rows are rebuilt to capture the new indices.
    storedMeasurements.erase (storedMeasurements.begin () + index);
    rebuildSourceRows ();
}

juce::Component* SoundMeterPanel::makeRow (const juce::String& name, juce::uint32 colour, const juce::String& detail,
                                           bool isLive, int index, int width)
{
    // index is -1 for the live row, which reads liveVisible instead of a stored measurement.
    const bool shown = isLive ? liveVisible : storedMeasurements[(size_t) index].visible;
    // The row is allocated here and owned by sourceContent, which deletes it in deleteAllChildren.
    auto* row = new SourceRow (name, colour, detail, isLive, shown, width);
    auto* visibility = &row->visibility;
    if (isLive)
    {
        visibility->onClick = [this, visibility] { setLiveShown (visibility->getToggleState ()); };
        return row;
    }
    // Callbacks capture the index at build time; this holds because deleting, storing and renaming
    // all rebuild the rows.
    visibility->onClick = [this, visibility, index] { setStoredShown (index, visibility->getToggleState ()); };
    row->swatch.onClick = [this, index] { cycleStoredColour (index); };
    row->deleteButton.onClick = [this, index] { deleteStored (index); };
    auto* label = &row->nameLabel;
    label->onTextChange = [this, label, index]
    {
        const auto text = label->getText ();
        // Renaming rebuilds the rows and so deletes this label, so the work is deferred rather
        // than done inside the label's own callback; a second edit before it runs replaces the
        // pending action.
        deferredRename.action = [this, index, text]
        {
            if (!renameStored (index, text))
                rebuildSourceRows (); // shows the name it keeps
        };
        deferredRename.triggerAsyncUpdate ();
    };
    return row;
}

void SoundMeterPanel::rebuildSourceRows ()
{
    sourceContent.deleteAllChildren ();
    // Before the viewport is laid out its width is tiny, so a default of 154 is used.
    const int w = sourceList.getWidth () < 11 ? 154 : sourceList.getWidth () - 8;
    auto* live = makeRow ("Measurement", liveColour, {}, true, -1, w);
    live->setBounds (0, 4, w, 38);
    sourceContent.addAndMakeVisible (live);
    for (int i = 0; i < (int) storedMeasurements.size (); ++i)
    {
        const auto& m = storedMeasurements[(size_t) i];
        auto* row = makeRow (m.name, m.colour, juce::String (m.delayMs, 2) + "ms", false, i, w);
        // Live row at y 4, stored rows every 40 px from 44, each 38 high; two stored rows sit at
        // 44 and 84 and need a content height of 128.
        row->setBounds (0, 44 + 40 * i, w, 38);
        sourceContent.addAndMakeVisible (row);
    }
    // Content is at least as tall as the viewport, so the rows fill it even when few are shown.
    sourceContent.setSize (w, std::max (48 + 40 * (int) storedMeasurements.size (), sourceList.getHeight ()));
    resized ();
}

//==============================================================================
void SoundMeterPanel::visibilityChanged ()
{
    if (isVisible ())
    {
        // The device can change while the panel is hidden, so channel choices are refreshed when
        // it shows.
        refreshInputChannels ();
        resized ();
    }
}

void SoundMeterPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff07101c));
}

void SoundMeterPanel::resized ()
{
    const int w = getWidth (), h = getHeight ();
    if (w <= 0 || h <= 0)
        return;
    // The bottom control strip is at most 56 px, two rows of 23 px at b + 4 and b + 29; charts get
    // the height above.
    const int strip = std::min (h, 56);
    const int b = h - strip;
    const int e = std::max (w - 8, 0);

    // Slots from left to right, each no wider than what is left of the strip.
    auto placeRow = [e] (int y, std::initializer_list<std::pair<juce::Component*, int>> slots)
    {
        int x = 0;
        for (const auto& [c, width] : slots)
        {
            // A slot is cut to what is left of e = w - 8: with e = 100, the first two slots take
            // 62 and 4 and the third gets 34 instead of 52; later slots get width 0. Null entries
            // are plain gaps.
            const int s = std::max (0, std::min (width, e - x));
            if (c != nullptr)
                c->setBounds (x + 5, y, std::max (0, s - 2), 23);
            x += s;
        }
    };
    placeRow (b + 4, {{&startButton, 62},
                      {nullptr, 4},
                      {&averagingModeBox, 52},
                      {&averagingAmountBox, 68},
                      {nullptr, 4},
                      {&calibrateButton, 84},
                      {nullptr, 4},
                      {&offsetMinus, 18},
                      {&offsetLabel, 58},
                      {&offsetPlus, 18},
                      {nullptr, 6},
                      {&refGainMinus, 18},
                      {&refGainLabel, 58},
                      {&refGainPlus, 18},
                      {nullptr, 4},
                      {&weightingBox, 74},
                      {&levelLabel, 74},
                      {&delayButton, 82},
                      {&delayDiffLabel, 62}});
    placeRow (b + 29, {{&fftSizeBox, 108},
                       {&windowBox, 96},
                       {&smoothingBox, 92},
                       {&measurementInputBox, 76},
                       {&referenceInputBox, 76},
                       {&refButton, 80}});
    // The store button is pinned to the right end of the second row, independent of the slots.
    storeButton.setBounds (e - 62 + 5, b + 29, 60, 23);

    // The right column is 165 px wide; the charts fill the width left of it.
    const int X = w - 165;
    layoutBox.setBounds (X, 5, 160, 22);
    generatorToggle.setBounds (X, 33, 114, 20);
    generatorCaption.setBounds (X + 116, 33, 44, 20);
    outBox.setBounds (X, 57, 160, 20);
    sourceList.setBounds (w - 166, 84, 162, std::max (0, b - 88));

    for (int k = 0; k < 3; ++k)
    {
        auto& chart = *charts[(size_t) k];
        const bool shown = k < paneCount;
        chart.setVisible (shown);
        // Edges come from k * b / paneCount, so neighbouring panes share an edge with no gap: b =
        // 600 and three panes give 0-200, 200-400, 400-600. Hidden panes get empty bounds.
        chart.setBounds (
            shown ? juce::Rectangle<int> (0, k * b / paneCount, w - 170, (k + 1) * b / paneCount - k * b / paneCount)
                  : juce::Rectangle<int> ());
    }
}
