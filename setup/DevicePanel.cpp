/*
 * Hosts the audio device selector, lets the user pick which active input is the measurement
 * microphone, and runs an optional loopback level monitor. The mic choice goes to the shared
 * reference levels and to the engine, and the list is rebuilt whenever the device manager
 * announces a change. The monitor attaches this panel as an audio callback, either to the engine's
 * device manager or to a second manager opened on a chosen input device. The audio thread feeds
 * loopbackMeter, and a timer copies its level into the label and the meter bar. Start and stop
 * must pair, since stop detaches from the manager recorded in usingLoopbackDevice.
 */
#include "setup/DevicePanel.h"

#include "engine/AudioEngine.h"
#include "engine/ReferenceLevels.h"
#include "platform/PlatformAudio.h"
#include "widgets/PanelHelpers.h"

#include <algorithm>

namespace
{
const juce::Colour cardFill (0xff1c1c1e);
const juce::Colour cardOutline (0x9938383a);
const juce::Colour headingText (0xff9a9aa2);
const juce::Colour mutedText (0xff6e6e76);

juce::String loopbackInfoText ()
{
    // Where a loopback input comes from on this system (on Windows it is the
    // "Stereo Mix" recording device).
    return "Loopback taps the playback signal digitally and shows its level here.\n"
           "Enable in Linux: load an ALSA loopback card (modprobe snd-aloop) or use a sound server's "
           "\"Monitor of\" source > choose it above > Enable (Simulated car: input 2 is output 1 cabled back)";
}
} // namespace

DevicePanel::DevicePanel (AudioEngine& e) : engine (e)
{
    // The selector allows up to two input and two output channels; the viewport shows it with a
    // vertical scroll bar only and does not take ownership of it.
    selector = std::make_unique<juce::AudioDeviceSelectorComponent> (engine.deviceManager, 0, 2, 0, 2, false, false,
                                                                     false, false);
    selectorViewport.setViewedComponent (selector.get (), false);
    selectorViewport.setScrollBarsShown (true, false);
    addAndMakeVisible (selectorViewport);

    micChannelLabel.setText (juce::String::fromUTF8 ("마이크 입력 채널"), juce::dontSendNotification);
    micChannelLabel.setColour (juce::Label::textColourId, headingText);
    addAndMakeVisible (micChannelLabel);

    micChannelBox.onChange = [this]
    {
        const int id = micChannelBox.getSelectedId ();
        // Example: item id 3 maps to channel 2; id 1, which is also the no-input placeholder, and
        // no selection (id 0) both map to 0.
        const int channel = id >= 2 ? id - 1 : 0;
        auto& levels = getReferenceLevels ();
        levels.micInputChannel = channel;
        // The choice is saved with the reference levels and applied to the engine at once.
        levels.save ();
        engine.micInputChannel = channel;
    };
    addAndMakeVisible (micChannelBox);

    micHintLabel.setText (
        juce::String::fromUTF8 ("장치 목록에서 활성화한 입력만 표시됩니다. 모든 측정 화면이 이 채널을 사용합니다."),
        juce::dontSendNotification);
    micHintLabel.setColour (juce::Label::textColourId, mutedText);
    micHintLabel.setFont (juce::Font (12.0f));
    addAndMakeVisible (micHintLabel);

    refreshMicChannelList ();
    // Registered so that device changes rebuild the mic list; the destructor removes it again.
    engine.deviceManager.addChangeListener (this);

    loopbackToggle.setToggleState (false, juce::dontSendNotification);
    loopbackToggle.setColour (juce::ToggleButton::textColourId, headingText);
    loopbackToggle.onClick = [this]
    {
        // The loopback device, channel and monitor controls are usable only while the toggle is
        // on.
        loopbackEnabled = loopbackToggle.getToggleState ();
        loopbackDeviceBox.setEnabled (loopbackEnabled);
        loopbackChannelBox.setEnabled (loopbackEnabled);
        monitorButton.setEnabled (loopbackEnabled);
    };
    addAndMakeVisible (loopbackToggle);

    loopbackDeviceBox.addItem ("(Select loopback device)", 1);
    // Nothing chosen meters the engine's own device, as the placeholder does.
    loopbackDeviceBox.setTextWhenNothingSelected ("(Select loopback device)");
    // Input device names of the current device type are listed once, at construction; ids start at
    // 2 after the placeholder's 1, and empty names are skipped.
    if (engine.deviceManager.getCurrentAudioDevice () != nullptr)
        if (auto* type = engine.deviceManager.getCurrentDeviceTypeObject ())
        {
            int id = 2;
            for (const auto& name : type->getDeviceNames (true))
                if (name.isNotEmpty ())
                    loopbackDeviceBox.addItem (name, id++);
        }
    loopbackDeviceBox.setEnabled (false);
    loopbackDeviceBox.onChange = [this]
    {
        // Changing the device while monitoring restarts the monitor on the new choice.
        if (monitoring)
        {
            stopLoopbackMonitor ();
            startLoopbackMonitor ();
        }
    };
    addAndMakeVisible (loopbackDeviceBox);

    for (int i = 1; i <= 8; ++i)
        loopbackChannelBox.addItem ("Channel " + juce::String (i), i);
    loopbackChannelBox.setSelectedId (1, juce::dontSendNotification);
    loopbackChannelBox.setEnabled (false);
    // Item id i becomes channel index i - 1, stored in an atomic that the audio callback reads.
    loopbackChannelBox.onChange = [this] { loopbackChannel.store (loopbackChannelBox.getSelectedId () - 1); };
    addAndMakeVisible (loopbackChannelBox);

    styleStartStopButton (monitorButton);
    monitorButton.setEnabled (false);
    monitorButton.onClick = [this]
    {
        if (monitoring)
            stopLoopbackMonitor ();
        else
            startLoopbackMonitor ();
    };
    addAndMakeVisible (monitorButton);

    loopbackInfoLabel.setText (loopbackInfoText (), juce::dontSendNotification);
    loopbackInfoLabel.setColour (juce::Label::textColourId, mutedText);
    loopbackInfoLabel.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (loopbackInfoLabel);

    loopbackLevelLabel.setText ("Loopback: -- dBFS", juce::dontSendNotification);
    loopbackLevelLabel.setColour (juce::Label::textColourId, juce::Colour (0xff0a84ff));
    loopbackLevelLabel.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName (), 11.0f, juce::Font::bold));
    addAndMakeVisible (loopbackLevelLabel);
}

DevicePanel::~DevicePanel ()
{
    // The panel stops listening and detaches any running monitor before its members are destroyed,
    // then clears the viewport so it no longer refers to the selector.
    engine.deviceManager.removeChangeListener (this);
    if (monitoring)
        stopLoopbackMonitor ();
    selectorViewport.setViewedComponent (nullptr, false);
}

void DevicePanel::stopActivity ()
{
    // Stops a running loopback monitor and does nothing otherwise.
    if (monitoring)
        stopLoopbackMonitor ();
}

void DevicePanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshMicChannelList ();
}

void DevicePanel::refreshMicChannelList ()
{
    auto& levels = getReferenceLevels ();
    const int saved = levels.micInputChannel.load ();

    juce::StringArray items;
    if (auto* device = engine.deviceManager.getCurrentAudioDevice ())
    {
        const auto names = device->getInputChannelNames ();
        const auto active = device->getActiveInputChannels ();
        // Walks every bit up to the highest active input, skipping the inactive ones.
        for (int i = 0; i < active.getHighestBit () + 1; ++i)
            if (active[i])
            {
                // Every active input gets an item, so item ids stay the positions
                // among the active inputs that the audio callbacks use.
                const auto name = names[i].isNotEmpty () ? names[i] : "Input " + juce::String (i + 1);
                items.add (juce::String (i + 1) + ": " + name);
            }
    }

    micChannelBox.clear (juce::dontSendNotification);
    // With no active input, a single disabled placeholder item is shown.
    if (items.isEmpty ())
    {
        micChannelBox.addItem (juce::String::fromUTF8 ("(입력 없음)"), 1);
        micChannelBox.setSelectedId (1, juce::dontSendNotification);
        micChannelBox.setEnabled (false);
        return;
    }

    for (int i = 0; i < items.size (); ++i)
        micChannelBox.addItem (items[i], i + 1);
    // The box is also disabled when there is only one input to choose.
    micChannelBox.setEnabled (items.size () > 1);
    // Example: a saved channel 3 with two active inputs becomes 1. The clamped value goes back to
    // the levels and the engine but is not saved here.
    const int channel = juce::jlimit (0, items.size () - 1, saved);
    micChannelBox.setSelectedId (channel + 1, juce::dontSendNotification);
    levels.micInputChannel = channel;
    engine.micInputChannel = channel;
}

void DevicePanel::showMonitorIdle ()
{
    monitorButton.setButtonText ("Monitor Loopback");
    monitorButton.setToggleState (false, juce::dontSendNotification);
}

void DevicePanel::failLoopback (const juce::String& error)
{
    loopbackLevelLabel.setText ("Loopback: failed to open " + error, juce::dontSendNotification);
    showMonitorIdle ();
    repaint ();
}

void DevicePanel::startLoopbackMonitor ()
{
    // An id below 2 (the placeholder, or nothing selected) meters the engine's own device.
    const int d = loopbackDeviceBox.getSelectedId ();

    // The meter is cleared before the callback is attached, so the audio thread
    // never sees it change; the device's start then sizes it to its rate.
    if (!loopbackMeter.ring.empty ())
        loopbackMeter.reset ((int) loopbackMeter.ring.size ());
    loopbackMeter.levelDb = -120.0f;

    if (d < 2)
    {
        engine.deviceManager.addAudioCallback (this);
        usingLoopbackDevice = false;
    }
    else
    {
        const auto name = loopbackDeviceBox.getText ();
        // The second manager uses the same device type as the engine so that the listed names
        // match.
        addPlatformAudioDeviceTypes (loopbackDeviceManager);
        if (auto* type = engine.deviceManager.getCurrentDeviceTypeObject ())
            loopbackDeviceManager.setCurrentAudioDeviceType (type->getTypeName (), false);

        // Opens the named device with two inputs and no outputs, purely for metering.
        auto error = loopbackDeviceManager.initialise (2, 0, nullptr, false, name);
        // JUCE opens the default input instead when the chosen device is gone:
        // metering that one as if it were the chosen device would mislead.
        if (error.isEmpty ())
        {
            auto* opened = loopbackDeviceManager.getCurrentAudioDevice ();
            if (opened == nullptr)
                error = "\"" + name + "\" (no device opened)";
            else if (opened->getName () != name)
                error = "\"" + name + "\" (not available; the system offered \"" + opened->getName () + "\")";
        }
        if (error.isNotEmpty ())
        {
            loopbackDeviceManager.closeAudioDevice ();
            failLoopback (error);
            return;
        }
        loopbackDeviceManager.addAudioCallback (this);
        usingLoopbackDevice = true;
    }

    monitoring = true;
    monitorButton.setButtonText ("Stop Monitor");
    monitorButton.setToggleState (true, juce::dontSendNotification);
    // A 66 ms timer gives roughly fifteen label and meter updates per second.
    startTimer (66);
}

void DevicePanel::stopLoopbackMonitor ()
{
    // Detaches from whichever manager start attached to, so the flag must still hold the value
    // start set.
    if (usingLoopbackDevice)
    {
        loopbackDeviceManager.removeAudioCallback (this);
        loopbackDeviceManager.closeAudioDevice ();
    }
    else
    {
        engine.deviceManager.removeAudioCallback (this);
    }
    usingLoopbackDevice = false;

    stopTimer ();
    monitoring = false;
    showMonitorIdle ();
    repaint ();
}

void DevicePanel::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                    float* const* outputChannelData, int numOutputChannels,
                                                    int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // Writes silence into every output buffer it is given.
    for (int c = 0; c < numOutputChannels; ++c)
        if (outputChannelData[c] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[c], numSamples);

    // Example: channel 4 requested with 2 inputs reads channel 1; with no inputs ch is -1 and
    // nothing is metered.
    const int ch = std::min (numInputChannels - 1, loopbackChannel.load ());
    if (ch >= 0 && inputChannelData[ch] != nullptr)
        loopbackMeter.push (inputChannelData[ch], numSamples);
}

void DevicePanel::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // The meter is sized from the device's sample rate, at least 1, before any audio arrives.
    loopbackMeter.reset (std::max (1, (int) device->getCurrentSampleRate ()));
    loopbackMeter.levelDb = -120.0f;
}

void DevicePanel::timerCallback ()
{
    // Reads the atomic level on the message thread and shows it to one decimal.
    loopbackLevelLabel.setText ("Loopback: " + juce::String (loopbackMeter.levelDb.load (), 1) + " dBFS",
                                juce::dontSendNotification);
    repaint ();
}

//==============================================================================
juce::Rectangle<int> DevicePanel::getLoopbackCardBounds () const
{
    // The loopback card fills the bottom 194 pixels minus a 6-pixel margin; paint draws its
    // heading and meter inside it.
    return {6, getHeight () - 194, getWidth () - 12, 188};
}

juce::Rectangle<int> DevicePanel::getMeterTrackBounds () const
{
    // The meter track sits 34 pixels above the bottom edge and is 20 pixels tall.
    return {16, getHeight () - 34, getWidth () - 32, 20};
}

void DevicePanel::resized ()
{
    const int w = getWidth (), h = getHeight ();
    auto content = juce::Rectangle<int> (6, 6, std::max (0, w - 12), std::max (0, h - 12));
    // The loopback area takes up to 195 pixels at the bottom, the mic card up to 88 of what
    // remains above, and the selector viewport gets the rest.
    auto loopback = content.removeFromBottom (std::max (0, std::min (195, h - 12)));
    auto upper = content;
    const int t = upper.getHeight ();

    auto micArea = upper.removeFromBottom (std::max (0, std::min (88, t)));
    selectorViewport.setBounds (6, 6, std::max (0, w - 12), std::max (0, t - micArea.getHeight ()));
    // Its controls end at 95 % of its width, so a scroll bar covers none of them.
    selector->setBounds (0, 0, selectorViewport.getWidth (), std::max (1, selectorViewport.getHeight ()));

    micCardBounds = micArea.withTrimmedTop (5).withTrimmedBottom (5);
    auto card = micCardBounds.reduced (10, 8);
    card.removeFromTop (18);
    auto row = card.removeFromTop (30);
    micChannelLabel.setBounds (row.removeFromLeft (120));
    micChannelBox.setBounds (row.removeFromLeft (std::min (260, row.getWidth ())).reduced (0, 1));
    micHintLabel.setBounds (card.removeFromTop (std::min (18, card.getHeight ())));

    loopback.removeFromTop (std::min (32, loopback.getHeight ()));
    loopbackToggle.setBounds (loopback.removeFromTop (std::min (34, loopback.getHeight ())).reduced (4, 2));
    auto controls = loopback.removeFromTop (std::min (34, loopback.getHeight ()));
    loopbackDeviceBox.setBounds (controls.removeFromLeft (std::min (260, controls.getWidth ())).reduced (4, 2));
    loopbackChannelBox.setBounds (controls.removeFromLeft (std::min (120, controls.getWidth ())).reduced (4, 2));
    monitorButton.setBounds (controls.removeFromLeft (std::min (130, controls.getWidth ())).reduced (4, 2));
    loopbackInfoLabel.setBounds (loopback.removeFromTop (std::min (50, loopback.getHeight ())).reduced (4, 2));
    loopbackLevelLabel.setBounds (loopback.removeFromTop (std::min (24, loopback.getHeight ())).reduced (4, 2));
}

void DevicePanel::paint (juce::Graphics& g)
{
    const int w = getWidth (), h = getHeight ();
    g.fillAll (juce::Colour (0xff000000));

    auto drawCard = [&g] (juce::Rectangle<float> r)
    {
        g.setColour (cardFill);
        g.fillRoundedRectangle (r, 16.0f);
        g.setColour (cardOutline);
        g.drawRoundedRectangle (r.reduced (0.5f), 16.0f, 1.0f);
    };

    // The mic card is drawn only once resized has given it a non-empty size.
    if (micCardBounds.getWidth () > 0 && micCardBounds.getHeight () > 0)
    {
        drawCard (micCardBounds.toFloat ());
        g.setColour (headingText);
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawText (juce::String::fromUTF8 ("측정 마이크"),
                    juce::Rectangle<int> (micCardBounds.getX () + 10, micCardBounds.getY () + 6,
                                          micCardBounds.getWidth () - 20, 18),
                    juce::Justification::centredLeft, true);
    }

    drawCard (getLoopbackCardBounds ().toFloat ());
    g.setColour (headingText);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText ("Loopback Settings (Level Monitor)", juce::Rectangle<int> (16, h - 186, w - 32, 20),
                juce::Justification::centredLeft, false);

    if (monitoring)
    {
        g.setColour (juce::Colour (0xff2c2c2e));
        g.fillRoundedRectangle (getMeterTrackBounds ().toFloat (), 8.0f);
        // Maps -60 to 0 dBFS onto 0 to 1. Example: -12 dBFS gives 0.8, which takes the middle of
        // three colours; the colour switches at 0.6 and 0.85.
        const float f = juce::jlimit (0.0f, 1.0f, (loopbackMeter.levelDb.load () + 60.0f) / 60.0f);
        g.setColour (juce::Colour (f < 0.6f ? 0xff30d158 : f < 0.85f ? 0xffff9f0a : 0xffff453a));
        g.fillRoundedRectangle (18.0f, (float) h - 32.0f, (float) (w - 36) * f, 16.0f, 8.0f);
        g.setColour (cardOutline);
        g.drawRoundedRectangle (16.5f, (float) h - 33.5f, (float) w - 33.0f, 19.0f, 8.0f, 1.0f);
    }
}
