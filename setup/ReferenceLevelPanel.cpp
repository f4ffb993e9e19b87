/*
 * Lets the user set the output reference level, the target SPL, the microphone's reference level
 * and gain target, and a microphone calibration file. Every value lives in the shared
 * reference-levels object and is saved on each change. Playing the reference starts engine source
 * 1 with graphic EQ and filters switched off and a gain derived from the output slider. The mic
 * monitor adds this component as an extra callback on the engine's device manager. That callback
 * writes RMS, peak and clip state into atomics, and the timer reads them to build the readouts and
 * guidance text. The timer runs every 250 ms when idle and every 66 ms while the monitor is
 * attached.
 */
#include "setup/ReferenceLevelPanel.h"

#include "engine/AudioEngine.h"
#include "engine/MicCalibration.h"
#include "engine/PinkNoiseGenerator.h"
#include "engine/ReferenceLevels.h"
#include "widgets/PanelHelpers.h"

#include <algorithm>
#include <cmath>

namespace
{
// Shared palette: green, orange and red mark on-target, warning and clipping states in the labels
// and the input meter.
const juce::Colour headingColour (0xff9a9aa2);
const juce::Colour mutedText (0xff6e6e76);
const juce::Colour blue (0xff0a84ff);
const juce::Colour green (0xff30d158);
const juce::Colour orange (0xffff9f0a);
const juce::Colour red (0xffff453a);

// The plain char* String constructor expects ASCII, so the non-ASCII literals on this page go
// through this conversion instead.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Rounds to one decimal for every readout, e.g. 94.04 becomes "94.0".
juce::String oneDecimal (double v)
{
    return juce::String (v, 1);
}

void styleLabel (juce::Label& label, juce::Colour colour, float height,
                 juce::Justification justification = juce::Justification::topLeft)
{
    label.setColour (juce::Label::textColourId, colour);
    label.setFont (juce::Font (height));
    label.setJustificationType (justification);
}

void styleHeading (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, headingColour);
    label.setFont (juce::Font (11.5f, juce::Font::bold));
    label.setJustificationType (juce::Justification::topLeft);
}

// Every slider here steps in 0.5 units and shows its value and suffix in an 84 x 22 box on its
// right.
void styleSlider (juce::Slider& s, double lo, double hi, const juce::String& suffix)
{
    s.setSliderStyle (juce::Slider::LinearHorizontal);
    s.setTextBoxStyle (juce::Slider::TextBoxRight, false, 84, 22);
    s.setRange (lo, hi, 0.5);
    s.setTextValueSuffix (suffix);
    s.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    s.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff2c2c2e));
    s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff38383a));
    s.setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0x660a84ff));
}

void styleButton (juce::TextButton& b, juce::uint32 colour, juce::uint32 text)
{
    b.setColour (juce::TextButton::buttonColourId, juce::Colour (colour));
    b.setColour (juce::TextButton::textColourOffId, juce::Colour (text));
    b.setColour (juce::TextButton::textColourOnId, juce::Colour (text));
}

// Takes rows from the top of an area: each row its height or what is left.
struct Rows
{
    juce::Rectangle<int> area;

    // Clamps the request to the height that is left, so rows never go negative. On a 50 px area,
    // take (34) gives 34, the next take (34) gives 16, and any later call gives an empty
    // rectangle.
    juce::Rectangle<int> take (int height)
    {
        return area.removeFromTop (std::max (0, std::min (height, area.getHeight ())));
    }
    void gap (int height) { take (height); }
};

// Same clamping as Rows::take, but across the width. It shrinks the caller's row in place, so
// repeated calls lay out items from left to right.
juce::Rectangle<int> leftPart (juce::Rectangle<int>& row, int width)
{
    return row.removeFromLeft (std::max (0, std::min (width, row.getWidth ())));
}
} // namespace

// levels points at the shared settings object. Each slider is set from the stored value without
// notification, so building the page neither writes back nor saves.
ReferenceLevelPanel::ReferenceLevelPanel (AudioEngine& e) : engine (e), levels (&getReferenceLevels ())
{
    introLabel.setText ("Set the output level the app sends to the car amplifier / DSP, and what a given microphone "
                        "input level means in absolute dB SPL.\nEvery screen that shows absolute SPL (SPL / Harman, "
                        "RTA, Sound Meter) uses the microphone reference set here.",
                        juce::dontSendNotification);
    styleLabel (introLabel, headingColour, 11.5f);
    styleHeading (outputHeading, "Output Reference Level   (test signal, dBFS RMS)");
    styleHeading (targetHeading, "Target SPL at Listening Position   (dB SPL)");

    styleSlider (outputSlider, -40.0, -6.0, " dBFS");
    outputSlider.setValue (levels->outputRefDBFS.load (), juce::dontSendNotification);
    // Stores and saves the new level. The engine's gain changes at once only while the reference
    // plays; otherwise startReference applies it later. The repaint updates the clip warning that
    // paint draws above -12 dBFS.
    outputSlider.onValueChange = [this]
    {
        levels->outputRefDBFS = (float) outputSlider.getValue ();
        if (referencePlaying)
            engine.outputGain = referenceGain ((float) outputSlider.getValue ());
        levels->save ();
        repaint ();
    };

    styleSlider (targetSlider, 50.0, 110.0, " dB");
    targetSlider.setValue (levels->targetSPL.load (), juce::dontSendNotification);
    targetSlider.onValueChange = [this]
    {
        levels->targetSPL = (float) targetSlider.getValue ();
        levels->save ();
    };

    styleStartStopButton (playButton);
    // One button toggles the reference, and its text and toggle state are set in startReference
    // and stopReference.
    playButton.onClick = [this]
    {
        if (referencePlaying)
            stopReference ();
        else
            startReference ();
    };

    styleLabel (referenceStatusLabel, blue, 12.0f);
    helpLabel.setText ("How to use: play the reference signal, then raise the head unit / DSP master volume until the "
                       "measured SPL matches the target above. Note that volume setting -- it is the starting point "
                       "every later measurement assumes.",
                       juce::dontSendNotification);
    styleLabel (helpLabel, mutedText, 11.0f);

    styleStartStopButton (monitorButton);
    // Only records the request. updateMonitor decides whether to attach, because a playing
    // reference also keeps the monitor attached.
    monitorButton.onClick = [this]
    {
        monitorRequested = !monitorRequested;
        monitorButton.setButtonText (monitorRequested ? "Stop Mic Monitor" : "Start Mic Monitor");
        monitorButton.setToggleState (monitorRequested, juce::dontSendNotification);
        updateMonitor ();
    };

    inputReadoutLabel.setText ("Input: -- dBFS", juce::dontSendNotification);
    inputReadoutLabel.setColour (juce::Label::textColourId, mutedText);
    inputReadoutLabel.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName (), 12.0f, juce::Font::bold));
    inputReadoutLabel.setJustificationType (juce::Justification::topLeft);

    styleHeading (calibratorHeading, "Reference Source Level   (dB SPL)");
    calibratorBox.addItem ("94 dB SPL  (calibrator, 1 kHz)", 1);
    calibratorBox.addItem ("114 dB SPL  (calibrator, 1 kHz)", 2);
    calibratorBox.addItem ("Custom", 3);
    // The two presets push their value with a synchronous notification, so the slider handler
    // stores and saves it. "Custom" (id 3) leaves the current slider value as it is.
    calibratorBox.onChange = [this]
    {
        const int id = calibratorBox.getSelectedId ();
        if (id == 1)
            calibratorSlider.setValue (94.0, juce::sendNotificationSync);
        else if (id == 2)
            calibratorSlider.setValue (114.0, juce::sendNotificationSync);
    };

    styleSlider (calibratorSlider, 50.0, 130.0, " dB");
    calibratorSlider.setValue (levels->micRefSPL.load (), juce::dontSendNotification);
    // Re-syncs the box after every change, so dragging to 94.5 selects "Custom".
    // setCalibratorItemFor changes the box without notification, so this cannot loop back through
    // the box's handler.
    calibratorSlider.onValueChange = [this]
    {
        levels->micRefSPL = (float) calibratorSlider.getValue ();
        setCalibratorItemFor (calibratorSlider.getValue ());
        levels->save ();
    };

    styleButton (calibrateButton, 0xff0a84ff, 0xffffffff);
    calibrateButton.onClick = [this] { calibrateMic (); };
    styleButton (clearButton, 0xff2c2c2e, 0xff9a9aa2);
    // Drops the calibration offset and tells listeners directly with (0, false), so SPL readouts
    // elsewhere go back to raw dBFS.
    clearButton.onClick = [this]
    {
        levels->micCalOffset = 0.0f;
        levels->micCalibrated = false;
        levels->save ();
        updateCalibrationLabel ();
        if (onCalibrationChanged)
            onCalibrationChanged (0.0f, false);
        footerLabel.setText ("Microphone calibration cleared -- readings are raw dBFS again.",
                             juce::dontSendNotification);
    };
    styleLabel (calibrationLabel, mutedText, 11.5f);

    styleHeading (calFileHeading, "Microphone Calibration File   (frequency response)");
    styleButton (loadButton, 0xff2c2c2e, 0xffffffff);
    // The chooser is kept in a member so it outlives the async launch. It opens in the documents
    // folder when that exists and otherwise in the platform default.
    loadButton.onClick = [this]
    {
        const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        calFileChooser = std::make_unique<juce::FileChooser> (utf8 ("마이크 보정 파일 선택 (UMIK-1 등)"),
                                                              documents.isDirectory () ? documents : juce::File (),
                                                              "*.txt;*.cal;*.frd;*.csv", true);
        // The SafePointer becomes null if the panel is deleted before the dialog returns. A
        // cancelled dialog returns an empty File, which is ignored.
        juce::Component::SafePointer<ReferenceLevelPanel> safeThis (this);
        calFileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                     [safeThis] (const juce::FileChooser& chooser)
                                     {
                                         const auto file = chooser.getResult ();
                                         if (safeThis != nullptr && file != juce::File ())
                                             safeThis->loadCalibrationFile (file);
                                     });
    };
    styleButton (removeButton, 0xff2c2c2e, 0xff9a9aa2);
    // Unloads the frequency-response file in the shared calibration object, then refreshes the
    // file label and the remove button's enabled state.
    removeButton.onClick = [this]
    {
        getMicCalibration ().clear ();
        updateCalFileLabel ();
        footerLabel.setText (
            utf8 ("마이크 보정 파일을 해제했습니다 -- 이제 마이크 자체의 응답 오차가 측정에 그대로 남습니다."),
            juce::dontSendNotification);
    };
    styleLabel (calFileLabel, mutedText, 11.5f, juce::Justification::centredLeft);

    styleHeading (inputTargetHeading, "Target Input Level   (microphone recording level, dBFS RMS)");
    styleSlider (inputTargetSlider, -40.0, -3.0, " dBFS");
    inputTargetSlider.setValue (levels->inputTargetDBFS.load (), juce::dontSendNotification);
    // The repaint moves the orange target marker on the input meter.
    inputTargetSlider.onValueChange = [this]
    {
        levels->inputTargetDBFS = (float) inputTargetSlider.getValue ();
        levels->save ();
        repaint ();
    };
    styleLabel (inputGuidanceLabel, mutedText, 11.0f);

    styleButton (resetButton, 0xff2c2c2e, 0xff9a9aa2);
    resetButton.onClick = [this] { resetReferenceLevels (); };
    footerLabel.setText ("Values are saved automatically and restored on the next start.", juce::dontSendNotification);
    styleLabel (footerLabel, mutedText, 11.0f, juce::Justification::centredLeft);

    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &introLabel,         &outputHeading,        &targetHeading,      &outputSlider,    &targetSlider,
             &playButton,         &referenceStatusLabel, &helpLabel,          &monitorButton,   &inputReadoutLabel,
             &calibratorHeading,  &calibratorBox,        &calibratorSlider,   &calibrateButton, &clearButton,
             &calibrationLabel,   &calFileHeading,       &loadButton,         &removeButton,    &calFileLabel,
             &inputTargetHeading, &inputTargetSlider,    &inputGuidanceLabel, &resetButton,     &footerLabel})
        addAndMakeVisible (c);

    // The calibrator slider was set without notification, so the box is synced here by hand. The
    // 250 ms timer keeps the readouts and guidance labels current while the monitor is off.
    setCalibratorItemFor (levels->micRefSPL.load ());
    updateCalFileLabel ();
    updateCalibrationLabel ();
    startTimer (250);
}

// Stopping the reference restores the engine's EQ and filter switches. Clearing the request and
// calling updateMonitor removes this object from the device manager before it is destroyed, so the
// audio thread cannot call into a dead object.
ReferenceLevelPanel::~ReferenceLevelPanel ()
{
    if (referencePlaying)
        stopReference ();
    monitorRequested = false;
    updateMonitor ();
    calFileChooser.reset ();
    onCalibrationChanged = nullptr;
    stopTimer ();
}

// Converts the wanted RMS level into a linear gain relative to the level pinkNoiseRmsDb reports.
// For a noise RMS of -20 dB and a slider at -26 dBFS, d = -6 and the gain is about 0.501. A
// difference at or below -100 dB gives silence.
float ReferenceLevelPanel::referenceGain (float dbfs)
{
    const float d = dbfs - pinkNoiseRmsDb ();
    return d > -100.0f ? std::pow (10.0f, 0.05f * d) : 0.0f;
}

// Values within 0.01 of 94 or 114 map to the presets 1 and 2, and anything else to 3 ("Custom").
// The box is only touched when its item differs, and without notification so its onChange cannot
// reset the slider.
void ReferenceLevelPanel::setCalibratorItemFor (double value)
{
    const int item = std::abs (value - 94.0) < 0.01 ? 1 : std::abs (value - 114.0) < 0.01 ? 2 : 3;
    if (calibratorBox.getSelectedId () != item)
        calibratorBox.setSelectedId (item, juce::dontSendNotification);
}

// Stops both activities and resets the monitor button's text and state, then detaches the monitor
// callback through updateMonitor.
void ReferenceLevelPanel::stopActivity ()
{
    if (referencePlaying)
        stopReference ();
    if (monitorRequested)
    {
        monitorRequested = false;
        monitorButton.setButtonText ("Start Mic Monitor");
        monitorButton.setToggleState (false, juce::dontSendNotification);
    }
    updateMonitor ();
}

// The current EQ and filter switches are saved so stopReference can restore them. The gain is set
// before the source starts, so the first block already plays at the reference level.
void ReferenceLevelPanel::startReference ()
{
    savedGraphicEqOn = engine.graphicEqOn.load ();
    savedFiltersOn = engine.filtersOn.load ();
    engine.graphicEqOn = false;
    engine.filtersOn = false;
    engine.outputGain = referenceGain ((float) outputSlider.getValue ());
    // If the source fails to start, nothing plays: the switches go back and the button stays idle.
    if (!engine.startEngineSource (1))
    {
        // Nothing plays: the switches go back and the button stays idle.
        engine.graphicEqOn = savedGraphicEqOn;
        engine.filtersOn = savedFiltersOn;
        playButton.setToggleState (false, juce::dontSendNotification);
        return;
    }
    referencePlaying = true;
    playButton.setButtonText ("Stop");
    playButton.setToggleState (true, juce::dontSendNotification);
    // referencePlaying now counts as a reason to monitor, so this attaches the input monitor even
    // if the user never pressed its button.
    updateMonitor ();
}

// Restores the switches saved by startReference and may detach the monitor if the user did not
// request it separately.
void ReferenceLevelPanel::stopReference ()
{
    engine.stopEngineSource ();
    engine.graphicEqOn = savedGraphicEqOn;
    engine.filtersOn = savedFiltersOn;
    referencePlaying = false;
    playButton.setButtonText ("Play Reference Signal");
    playButton.setToggleState (false, juce::dontSendNotification);
    updateMonitor ();
}

// Attaches while the user asked for the monitor or the reference plays. The early return makes
// repeated calls harmless, so addAudioCallback and removeAudioCallback are each called once per
// transition.
void ReferenceLevelPanel::updateMonitor ()
{
    const bool wanted = monitorRequested || referencePlaying;
    if (wanted == monitorAttached)
        return;

    if (wanted)
    {
        // While attached, the 66 ms timer gives the meter about 15 repaints a second.
        engine.deviceManager.addAudioCallback (this);
        monitorAttached = true;
        startTimer (66);
    }
    else
    {
        engine.deviceManager.removeAudioCallback (this);
        monitorAttached = false;
        // Clears the meter state so the next attach starts from silence rather than stale values.
        resetMonitor ();
        startTimer (250);
    }
    repaint ();
}

// Refills the RMS window at its current size, and only if audioDeviceAboutToStart has sized it.
// -120 dB is the "no signal" floor that the -80 and -60 dB checks read as silence.
void ReferenceLevelPanel::resetMonitor ()
{
    if (!rms.ring.empty ())
        rms.reset ((int) rms.ring.size ());
    inputLevelDb = -120.0f;
    peakDb = -120.0f;
    clipped = false;
}

void ReferenceLevelPanel::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // Sizes the RMS window to half a second of audio, e.g. 24000 samples at 48 kHz, and never less
    // than one sample.
    monitorSampleRate = device->getCurrentSampleRate ();
    rms.reset (std::max (1, (int) (0.5 * monitorSampleRate)));
}

void ReferenceLevelPanel::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                            float* const* outputChannelData, int numOutputChannels,
                                                            int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // The reference noise comes from the engine's own callback.
    for (int c = 0; c < numOutputChannels; ++c)
        if (outputChannelData[c] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[c], numSamples);

    if (numInputChannels <= 0 || numSamples <= 0)
        return;
    // The mic channel index is clamped to the device's inputs, so channel 3 on a 2-input device
    // reads channel 1.
    const int ch = juce::jlimit (0, numInputChannels - 1, engine.micInputChannel.load ());
    const float* input = inputChannelData[ch];
    // The RMS window stays empty until the device has started, so no level is measured before
    // then.
    if (input == nullptr || rms.ring.empty ())
        return;

    rms.push (input, numSamples);
    inputLevelDb = rms.levelDb.load ();

    // The sample peak is the larger magnitude of the block's minimum and maximum. The clip flag
    // latches at 0.999 and is cleared only by resetMonitor, when the monitor detaches.
    const auto range = juce::FloatVectorOperations::findMinAndMax (input, numSamples);
    const float m = std::max (std::abs (range.getStart ()), std::abs (range.getEnd ()));
    if (m >= 0.999f)
        clipped = true;

    // The 1e-10 keeps log10 away from zero, so silence reads about -200 dB. The hold jumps up at
    // once and falls 0.5 dB per audio block. With 512-sample blocks at 48 kHz, that is roughly 47
    // dB a second.
    const float p = 20.0f * std::log10 (m + 1e-10f);
    const float held = peakDb.load ();
    peakDb = held < p ? p : held - 0.5f;
}

void ReferenceLevelPanel::calibrateMic ()
{
    if (!monitorAttached)
    {
        footerLabel.setText ("Start the mic monitor before calibrating.", juce::dontSendNotification);
        return;
    }
    const float level = inputLevelDb.load ();
    if (level < -80.0f)
    {
        footerLabel.setText ("Input too quiet to calibrate -- check the microphone and its gain.",
                             juce::dontSendNotification);
        return;
    }
    const float reference = (float) calibratorSlider.getValue ();
    levels->micCalOffset = reference - level;
    levels->micCalibrated = true;
    levels->save ();
    updateCalibrationLabel ();
    notifyCalibrationChanged ();
    footerLabel.setText ("Microphone calibrated against a " + oneDecimal (reference) + " dB SPL reference.",
                         juce::dontSendNotification);
}

// Passes the stored offset and calibrated flag on to the panel's listener, if one is set.
void ReferenceLevelPanel::notifyCalibrationChanged ()
{
    if (onCalibrationChanged)
        onCalibrationChanged (levels->micCalOffset.load (), levels->micCalibrated.load ());
}

void ReferenceLevelPanel::resetReferenceLevels ()
{
    // The stored values are already defaults, so these sliders only need to display them. They are
    // set without notification to avoid redundant saves.
    levels->resetToDefaults ();
    outputSlider.setValue (levels->outputRefDBFS.load (), juce::dontSendNotification);
    targetSlider.setValue (levels->targetSPL.load (), juce::dontSendNotification);
    inputTargetSlider.setValue (levels->inputTargetDBFS.load (), juce::dontSendNotification);
    calibratorSlider.setValue (levels->micRefSPL.load (), juce::sendNotificationSync);
    // The slider's handler only runs when its value moved; the box follows either way.
    setCalibratorItemFor (calibratorSlider.getValue ());
    levels->save ();
    updateCalibrationLabel ();
    if (onCalibrationChanged)
        onCalibrationChanged (0.0f, false);
    footerLabel.setText ("Reset to defaults.", juce::dontSendNotification);
    repaint ();
}

// SPL equals dBFS plus the offset, so the offset is also the SPL of 0 dBFS. A negative offset
// already prints its own minus sign; only positive ones get a "+".
void ReferenceLevelPanel::updateCalibrationLabel ()
{
    if (levels->micCalibrated.load ())
    {
        const float offset = levels->micCalOffset.load ();
        calibrationLabel.setText ("Calibrated:   offset " + juce::String (offset > 0.0f ? "+" : "") +
                                      oneDecimal (offset) + " dB      0 dBFS = " + oneDecimal (offset) + " dB SPL",
                                  juce::dontSendNotification);
        calibrationLabel.setColour (juce::Label::textColourId, green);
    }
    else
    {
        calibrationLabel.setText ("Not calibrated -- SPL readings stay raw dBFS.", juce::dontSendNotification);
        calibrationLabel.setColour (juce::Label::textColourId, mutedText);
    }
}

// The remove button is enabled only while a file is loaded.
void ReferenceLevelPanel::updateCalFileLabel ()
{
    auto& cal = getMicCalibration ();
    if (cal.isLoaded ())
    {
        auto text = cal.fileName () + "   " + cal.summary ();
        if (cal.hasSensitivity ())
            text += utf8 ("  ·  감도 ") + juce::String (cal.sensitivityDb (), 3) + " dB";
        calFileLabel.setText (text, juce::dontSendNotification);
        calFileLabel.setColour (juce::Label::textColourId, green);
    }
    else
    {
        calFileLabel.setText (utf8 ("없음 -- 마이크 자체의 주파수 특성이 측정값에 그대로 섞입니다."),
                              juce::dontSendNotification);
        calFileLabel.setColour (juce::Label::textColourId, mutedText);
    }
    removeButton.setEnabled (cal.isLoaded ());
}

// loadFile fills message when loading fails, and the footer shows that text as it is.
void ReferenceLevelPanel::loadCalibrationFile (const juce::File& file)
{
    juce::String message;
    if (getMicCalibration ().loadFile (file, message))
        // The file's own name, whatever the system's path separator.
        footerLabel.setText (utf8 ("마이크 보정 파일을 적용했습니다: ") + file.getFileName (),
                             juce::dontSendNotification);
    else
        footerLabel.setText (message, juce::dontSendNotification);
    updateCalFileLabel ();
}

void ReferenceLevelPanel::timerCallback ()
{
    // Each atomic is read once per tick, so all three labels in this tick agree on one snapshot.
    const float level = inputLevelDb.load ();
    const float peak = peakDb.load ();
    const bool isClipped = clipped.load ();
    const bool calibrated = levels->micCalibrated.load ();
    const float offset = levels->micCalOffset.load ();
    const double out = outputSlider.getValue ();
    const double target = targetSlider.getValue ();
    const double inputTarget = inputTargetSlider.getValue ();

    if (monitorAttached)
    {
        auto text = "Input: " + oneDecimal (level) + " dBFS    peak " + oneDecimal (peak) + " dBFS";
        // The SPL figure appears only after calibration; until then the readout stays in dBFS.
        if (calibrated)
            text += "    =  " + oneDecimal (level + offset) + " dB SPL";
        if (isClipped)
            text += "    CLIP";
        inputReadoutLabel.setText (text, juce::dontSendNotification);
        inputReadoutLabel.setColour (juce::Label::textColourId, isClipped ? red : blue);
    }
    else
    {
        inputReadoutLabel.setText ("Input: -- dBFS   (monitor stopped)", juce::dontSendNotification);
        inputReadoutLabel.setColour (juce::Label::textColourId, mutedText);
    }

    auto guide = [this] (const juce::String& text, juce::Colour colour)
    {
        inputGuidanceLabel.setText (text, juce::dontSendNotification);
        inputGuidanceLabel.setColour (juce::Label::textColourId, colour);
    };
    // Checks run in order: monitor off, no signal below -80 dBFS, clipping, within 1.5 dB of
    // target, then a correction. A target of -18 with a level of -24.2 gives "Raise the input gain
    // by 6.2 dB".
    const double inputDiff = inputTarget - level;
    if (!monitorAttached)
        guide ("Start the mic monitor, play the reference signal, then trim the audio interface's input gain until the "
               "input level reaches the target above. That keeps enough headroom for peaks without burying quiet "
               "detail in the converter's noise floor.",
               mutedText);
    else if (level < -80.0f)
        guide ("No usable input signal -- check the microphone, its cable and phantom power.", orange);
    else if (isClipped)
        guide ("Input is clipping -- lower the interface's input gain, then restart the monitor.", red);
    else if (std::abs (inputDiff) <= 1.5)
        guide ("Input level is on target.", green);
    else
        guide (juce::String (inputDiff > 0 ? "Raise" : "Lower") + " the input gain by " +
                   oneDecimal (std::abs (inputDiff)) + " dB to reach the target input level.",
               orange);

    auto status = [this] (const juce::String& text, juce::Colour colour)
    {
        referenceStatusLabel.setText (text, juce::dontSendNotification);
        referenceStatusLabel.setColour (juce::Label::textColourId, colour);
    };
    // The status checks run in order: stopped, uncalibrated, no signal, within 1 dB, then a
    // correction. A target of 85 with 82.4 measured gives "Raise the head unit volume by 2.6 dB".
    const double spl = level + offset;
    const auto firstLine = "Playing at " + oneDecimal (out) + " dBFS   ->   measured " + oneDecimal (spl) + " dB SPL\n";
    if (!referencePlaying)
        status ("Reference signal stopped.", mutedText);
    else if (!calibrated)
        status ("Playing pink noise at " + oneDecimal (out) +
                    " dBFS.\nMicrophone is not calibrated -- calibrate it on the right to compare against the "
                    "target SPL.",
                orange);
    else if (level < -80.0f)
        status (firstLine +
                    "No signal at the microphone -- check that the amplifier is on and the mic is at the listening "
                    "position.",
                orange);
    else if (std::abs (target - spl) <= 1.0)
        status (firstLine + "On target -- note this head unit volume setting.", green);
    else
        status (firstLine + (target - spl > 0 ? "Raise" : "Lower") + " the head unit volume by " +
                    oneDecimal (std::abs (target - spl)) + " dB.",
                blue);

    // The repaint redraws the meter only while the monitor runs; stopped, the meter shows just its
    // target marker.
    if (monitorAttached)
        repaint ();
}

//==============================================================================
ReferenceLevelPanel::Layout ReferenceLevelPanel::computeLayout () const
{
    // paint and resized both use this, so the drawn cards and the placed widgets always line up.
    // It takes a 4 px margin, a 46 px intro strip and a 34 px bottom bar, each clamped to the
    // space left.
    Layout layout;
    auto area = getLocalBounds ().reduced (4);
    layout.intro = area.removeFromTop (std::min (46, area.getHeight ()));
    layout.bottomBar = area.removeFromBottom (std::min (34, area.getHeight ()));
    area.removeFromTop (std::min (4, area.getHeight ()));

    // Below 860 px of width, the output card sits above the mic card and each gets half the
    // height. Wider, they sit side by side at half the width each.
    layout.stacked = area.getWidth () < 860;
    if (layout.stacked)
        layout.outputCard = area.removeFromTop (area.getHeight () / 2);
    else
        layout.outputCard = area.removeFromLeft (area.getWidth () / 2);
    layout.micCard = area;
    layout.outputCard = layout.outputCard.reduced (4);
    layout.micCard = layout.micCard.reduced (4);
    return layout;
}

void ReferenceLevelPanel::resized ()
{
    const auto layout = computeLayout ();
    introLabel.setBounds (layout.intro.reduced (10, 2));

    auto content = [] (juce::Rectangle<int> card)
    {
        // The insets leave room for the title and subtitle that drawCard paints in the card's top
        // 44 px, plus 14 px of padding on the sides and bottom.
        return juce::Rectangle<int> (card.getX () + 14, card.getY () + 44, std::max (0, card.getWidth () - 28),
                                     std::max (0, card.getHeight () - 58));
    };

    Rows out{content (layout.outputCard)};
    outputHeading.setBounds (out.take (18));
    outputSlider.setBounds (out.take (28));
    out.gap (10);
    targetHeading.setBounds (out.take (18));
    targetSlider.setBounds (out.take (28));
    out.gap (14);
    auto playRow = out.take (34);
    playButton.setBounds (leftPart (playRow, 200));
    out.gap (10);
    referenceStatusLabel.setBounds (out.take (46));
    out.gap (6);
    // The help text takes whatever height the output card has left.
    helpLabel.setBounds (out.area);

    Rows mic{content (layout.micCard)};
    auto monitorRow = mic.take (34);
    monitorButton.setBounds (leftPart (monitorRow, 170));
    leftPart (monitorRow, 10);
    inputReadoutLabel.setBounds (monitorRow);
    mic.gap (4);
    // The meter has no component of its own; paint draws it inside this stored rectangle.
    meterBounds = mic.take (20);
    mic.gap (12);
    calibratorHeading.setBounds (mic.take (18));
    auto calRow = mic.take (28);
    calibratorBox.setBounds (leftPart (calRow, std::min (calRow.getWidth () / 2, 220)));
    leftPart (calRow, 10);
    calibratorSlider.setBounds (calRow);
    mic.gap (8);
    auto buttonRow = mic.take (32);
    calibrateButton.setBounds (leftPart (buttonRow, 140));
    leftPart (buttonRow, 8);
    clearButton.setBounds (leftPart (buttonRow, 80));
    mic.gap (6);
    calibrationLabel.setBounds (mic.take (22));
    mic.gap (12);
    calFileHeading.setBounds (mic.take (18));
    auto fileRow = mic.take (30);
    // The load and remove buttons line up under calibrate and clear. Remove's width is clamped so
    // it never passes the row's right edge.
    loadButton.setBounds (fileRow.withWidth (calibrateButton.getWidth ()));
    removeButton.setBounds (juce::Rectangle<int> (
        clearButton.getX (), fileRow.getY (), std::max (0, std::min (84, fileRow.getRight () - clearButton.getX ())),
        fileRow.getHeight ()));
    const int labelX = removeButton.getRight () + 10;
    calFileLabel.setBounds (labelX, fileRow.getY (), std::max (0, fileRow.getRight () - labelX), fileRow.getHeight ());
    mic.gap (12);
    inputTargetHeading.setBounds (mic.take (18));
    inputTargetSlider.setBounds (mic.take (28));
    mic.gap (6);
    inputGuidanceLabel.setBounds (mic.area);

    const auto bar = layout.bottomBar;
    // The reset button is at most 150 px wide, and the footer takes the rest of the bar to its
    // right.
    resetButton.setBounds (bar.getX () + 10, bar.getY () + 4, std::max (0, std::min (150, bar.getWidth () - 10)),
                           std::max (0, bar.getHeight () - 8));
    const int footerX = resetButton.getRight () + 12;
    footerLabel.setBounds (footerX, bar.getY () + 2, std::max (0, bar.getRight () - footerX),
                           std::max (0, bar.getHeight () - 4));
}

// The title sits at 8 px and the subtitle at 26 px, inside the 44 px top inset that resized leaves
// clear. The half-pixel offset keeps the 1 px outline on whole pixels.
void ReferenceLevelPanel::drawCard (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& title,
                                    const juce::String& subtitle)
{
    g.setColour (juce::Colour (0xff1c1c1e));
    g.fillRoundedRectangle (r.toFloat (), 16.0f);
    g.setColour (juce::Colour (0x9938383a));
    g.drawRoundedRectangle ((float) r.getX () + 0.5f, (float) r.getY () + 0.5f, (float) std::max (r.getWidth () - 1, 0),
                            (float) std::max (r.getHeight () - 1, 0), 16.0f, 1.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (title, juce::Rectangle<int> (r.getX () + 14, r.getY () + 8, r.getWidth () - 28, 18),
                juce::Justification::centredLeft, true);
    g.setColour (mutedText);
    g.setFont (juce::Font (10.5f));
    g.drawText (subtitle, juce::Rectangle<int> (r.getX () + 14, r.getY () + 26, r.getWidth () - 28, 14),
                juce::Justification::centredLeft, true);
}

void ReferenceLevelPanel::drawInputMeter (juce::Graphics& g, juce::Rectangle<int> m)
{
    const auto mf = m.toFloat ();
    const float inner = mf.getWidth () - 4.0f;
    // Maps -60..0 dBFS onto 0..1 of the track and clamps the ends, e.g. -18 dBFS lands at 0.7.
    auto s = [] (float v) { return juce::jlimit (0.0f, 1.0f, (v + 60.0f) / 60.0f); };
    const float level = inputLevelDb.load ();
    const float peak = peakDb.load ();

    g.setColour (juce::Colour (0xff2c2c2e));
    g.fillRoundedRectangle (mf, 8.0f);

    if (monitorAttached && level > -60.0f)
    {
        // The bar is green below -18 dBFS, orange up to -6 dBFS, and red above that. It is drawn
        // at least 1 px wide.
        const float u = (level + 60.0f) / 60.0f;
        g.setColour (u < 0.7f ? green : u < 0.9f ? orange : red);
        g.fillRoundedRectangle (mf.getX () + 2.0f, mf.getY () + 2.0f, std::max (inner * s (level), 1.0f),
                                mf.getHeight () - 4.0f, 8.0f);
    }

    // The orange target marker is always drawn, even with the monitor stopped, so the goal stays
    // visible.
    g.setColour (orange);
    g.fillRect (mf.getX () + 2.0f + inner * s ((float) inputTargetSlider.getValue ()) - 1.0f, mf.getY (), 2.0f,
                mf.getHeight ());

    if (monitorAttached && peak > -60.0f)
    {
        g.setColour (juce::Colour (0xccffffff));
        g.fillRect (mf.getX () + 2.0f + inner * s (peak) - 1.0f, mf.getY () + 2.0f, 2.0f, mf.getHeight () - 4.0f);
    }

    g.setColour (juce::Colour (0x9938383a));
    g.drawRoundedRectangle (mf.getX () + 0.5f, mf.getY () + 0.5f, std::max (mf.getWidth () - 1.0f, 0.0f),
                            std::max (mf.getHeight () - 1.0f, 0.0f), 8.0f, 1.0f);
}

void ReferenceLevelPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
    const auto layout = computeLayout ();
    drawCard (g, layout.outputCard, "Output Reference   (to car amplifier / DSP)",
              "Level of the test signal the app plays, and the SPL it should reach at the seat");
    drawCard (g, layout.micCard, "Microphone Input Reference",
              "What the microphone's input level means in absolute dB SPL, and its gain target");

    if (meterBounds.getWidth () > 0 && meterBounds.getHeight () > 0)
        drawInputMeter (g, meterBounds);

    // Above -12 dBFS RMS, noise peaks of about 12 dB above RMS would pass full scale. The warning
    // is right-aligned in the output card's subtitle row.
    if (outputSlider.getValue () > -12.0)
    {
        const auto r = layout.outputCard;
        g.setColour (orange);
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        g.drawText ("Peaks may clip (pink noise peaks ~12 dB above RMS)",
                    juce::Rectangle<int> (r.getX () + 14, r.getY () + 26, r.getWidth () - 28, 14),
                    juce::Justification::centredRight, true);
    }
}
