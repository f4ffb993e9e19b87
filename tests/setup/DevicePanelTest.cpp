/*
 * Tests DevicePanel against the simulated audio platform. SetUp sets the simulator to a stepped
 * clock with a near-silent default car and opens the engine at 48 kHz with 480-sample blocks.
 * Tests advance audio with sim.step and then call the page's timerCallback by hand, so each
 * reading depends only on the blocks stepped. They cover the microphone channel list and its saved
 * choice, the device-type selector, the loopback monitor and its failures, stopping on leave, and
 * layout. TearDown restores the shared simulator and stored settings.
 */
#include "setup/DevicePanel.h"

#include "engine/AudioEngine.h"
#include "engine/PinkNoiseGenerator.h"
#include "engine/ReferenceLevels.h"
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"
#include "support/Signals.h"
#include "support/WidgetImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace widgetimg;

namespace
{
// Plays a sine on output 1, as any page's test signal would; the simulated
// car's input 2 is output 1 cabled back.
struct SineSource : juce::AudioIODeviceCallback
{
    // phase advances by step radians per sample; step is set when the device starts.
    double phase = 0.0, step = 0.0;
    float amplitude = 0.1f;

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int n,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        // Every output is cleared first, so only output 0 carries signal whatever the buffers
        // held.
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear (outputs[c], n);
        if (numOutputs < 1 || outputs[0] == nullptr)
            return;
        for (int i = 0; i < n; ++i)
        {
            outputs[0][i] = amplitude * (float) std::sin (phase);
            phase += step;
        }
        // Wrapping once per block keeps phase small, so the sine keeps its precision over long
        // runs.
        phase = std::fmod (phase, 2.0 * testsig::pi);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* d) override
    {
        // At 48 kHz this is 2π·1000 / 48000 ≈ 0.1309 radians per sample, a 1 kHz tone.
        step = 2.0 * testsig::pi * 1000.0 / d->getCurrentSampleRate ();
    }
    void audioDeviceStopped () override {}
};

class DevicePanelTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        sim.setClock (SimClock::stepped);
        sim.setScene (SimScene::defaultCar ());
        // Noise at -200 dB leaves readings set by the played signal alone.
        sim.setNoiseLevelDb (-200.0f);
        // The stored channel is reset before the engine opens, so each test starts with input 1 as
        // the microphone.
        getReferenceLevels ().micInputChannel = 0;
        engine = std::make_unique<AudioEngine> ();
        engine->openDevice (openDefaultAudioDevice);
        ASSERT_NE (engine->deviceManager.getCurrentAudioDevice (), nullptr);
        auto setup = engine->deviceManager.getAudioDeviceSetup ();
        setup.sampleRate = 48000.0;
        // 480 samples per block at 48 kHz makes 100 blocks exactly one second, which stepSecond
        // relies on.
        setup.bufferSize = 480;
        // setAudioDeviceSetup returns an error string, empty on success.
        ASSERT_EQ (engine->deviceManager.setAudioDeviceSetup (setup, true), "");
        page = std::make_unique<DevicePanel> (*engine);
        page->setSize (1100, 800);
    }

    void TearDown () override
    {
        // The page goes before the engine it was built from.
        page.reset ();
        engine.reset ();
        // Later tests in this process open devices with the stored channel.
        getReferenceLevels ().micInputChannel = 0;
        // Writes the reset channel back to the settings file, which the microphone-list test
        // changes on disk.
        getReferenceLevels ().save ();
        sim.resetScene ();
        // replug undoes a test's sim.unplug; the clock returns to real time for tests outside this
        // fixture.
        sim.replug ();
        sim.setClock (SimClock::realTime);
    }

    // Switches the loopback controls on and starts the monitor on input `channelId`.
    void startMonitor (int channelId, int deviceId = 1)
    {
        // The loopback controls stay disabled until the toggle is on, so it is clicked and pumped
        // first.
        page->loopbackToggle.triggerClick ();
        pump ();
        // The channel is set with a synchronous notification so the page applies it at once. The
        // device id is set silently and takes effect when the monitor starts.
        page->loopbackChannelBox.setSelectedId (channelId, juce::sendNotificationSync);
        page->loopbackDeviceBox.setSelectedId (deviceId, juce::dontSendNotification);
        page->monitorButton.triggerClick ();
        pump ();
    }

    // One second of blocks (48 kHz, 480 samples), then a timer tick.
    float stepSecond ()
    {
        // 100 blocks × 480 = 48000 samples. Calling timerCallback directly stands in for the
        // page's timer, so the readout updates without waiting.
        sim.step (100);
        page->timerCallback ();
        return page->loopbackMeter.levelDb.load ();
    }

    SimulatedAudio& sim = SimulatedAudio::get ();
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<DevicePanel> page;
};
} // namespace

TEST_F (DevicePanelTest, MicrophoneListNamesBothInputsAndSavesTheChoice)
{
    ASSERT_EQ (page->micChannelBox.getNumItems (), 2);
    // Item ids are 1-based while the stored channel is 0-based: choosing id 2 stores 1.
    EXPECT_TRUE (page->micChannelBox.getItemText (0).startsWith ("1: "));
    EXPECT_TRUE (page->micChannelBox.getItemText (1).startsWith ("2: "));
    EXPECT_EQ (page->micChannelBox.getItemId (0), 1);
    EXPECT_EQ (page->micChannelBox.getItemId (1), 2);
    EXPECT_TRUE (page->micChannelBox.isEnabled ());
    EXPECT_EQ (page->micChannelBox.getSelectedId (), 1);

    page->micChannelBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (engine->micInputChannel.load (), 1);
    EXPECT_EQ (getReferenceLevels ().micInputChannel.load (), 1);
    // A fresh ReferenceLevels read from the settings file shows the choice was saved, not only
    // held in memory.
    ReferenceLevels onDisk (ReferenceLevels::defaultSettingsFile ());
    EXPECT_EQ (onDisk.micInputChannel.load (), 1);

    page->micChannelBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (engine->micInputChannel.load (), 0);
}

TEST_F (DevicePanelTest, OneActiveInputClampsTheStoredChannel)
{
    getReferenceLevels ().micInputChannel = 1;
    auto setup = engine->deviceManager.getAudioDeviceSetup ();
    // Only input bit 0 stays active, so the stored channel 1 points past the open inputs.
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear ();
    setup.inputChannels.setBit (0);
    ASSERT_EQ (engine->deviceManager.setAudioDeviceSetup (setup, true), "");
    page->refreshMicChannelList ();
    EXPECT_EQ (page->micChannelBox.getNumItems (), 1);
    // With a single input the box is disabled, and both the engine's channel and the stored
    // channel fall back to 0.
    EXPECT_FALSE (page->micChannelBox.isEnabled ());
    EXPECT_EQ (engine->micInputChannel.load (), 0);
    EXPECT_EQ (getReferenceLevels ().micInputChannel.load (), 0);
}

TEST_F (DevicePanelTest, NoDeviceShowsNoInput)
{
    getReferenceLevels ().micInputChannel = 1;
    engine->deviceManager.closeAudioDevice ();
    page->refreshMicChannelList ();
    EXPECT_EQ (page->micChannelBox.getNumItems (), 1);
    EXPECT_EQ (page->micChannelBox.getItemText (0), juce::String::fromUTF8 ("(입력 없음)"));
    EXPECT_FALSE (page->micChannelBox.isEnabled ());
    // With no device only a placeholder is listed, but the stored channel keeps its value of 1.
    EXPECT_EQ (getReferenceLevels ().micInputChannel.load (), 1);
}

// The device selector offers this system's audio types beside the simulated one.
TEST_F (DevicePanelTest, SelectorOffersTheSystemsDeviceTypes)
{
    juce::StringArray types;
    for (auto* t : engine->deviceManager.getAvailableDeviceTypes ())
        types.add (t->getTypeName ());
    // The joined list goes into each failure message, so a missing type shows what was found
    // instead.
    EXPECT_TRUE (types.contains ("ALSA")) << types.joinIntoString (", ");
    EXPECT_TRUE (types.contains ("JACK")) << types.joinIntoString (", ");
    EXPECT_TRUE (types.contains ("Simulated")) << types.joinIntoString (", ");
    // The selector shows its type list, since there is more than one type.
    bool typeBoxShown = false;
    // Held in a std::function so the lambda can call itself. It walks every descendant of the
    // selector, not only its direct children, and sets the flag when any combo box lists ALSA.
    std::function<void (juce::Component&)> scan = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren ())
        {
            if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                for (int i = 0; i < box->getNumItems (); ++i)
                    typeBoxShown = typeBoxShown || box->getItemText (i) == "ALSA";
            scan (*child);
        }
    };
    scan (*page->selector);
    EXPECT_TRUE (typeBoxShown);
}

TEST_F (DevicePanelTest, LoopbackControlsFollowTheToggle)
{
    EXPECT_FALSE (page->loopbackDeviceBox.isEnabled ());
    EXPECT_FALSE (page->monitorButton.isEnabled ());
    EXPECT_EQ (page->loopbackDeviceBox.getItemText (0), "(Select loopback device)");
    EXPECT_GE (page->loopbackDeviceBox.getNumItems (), 2); // the simulated devices follow the placeholder
    EXPECT_EQ (page->loopbackChannelBox.getNumItems (), 8);
    EXPECT_EQ (page->loopbackChannelBox.getItemText (7), "Channel 8");
    // Channel id 1 is preselected, while the device box's id 0 means nothing is chosen, so the
    // placeholder shows.
    EXPECT_EQ (page->loopbackChannelBox.getSelectedId (), 1);
    EXPECT_EQ (page->loopbackDeviceBox.getSelectedId (), 0);
    EXPECT_EQ (page->loopbackToggle.getButtonText (), "Enable Loopback (Level Monitor)");
    EXPECT_EQ (page->monitorButton.getButtonText (), "Monitor Loopback");
    EXPECT_EQ (page->loopbackLevelLabel.getText (), "Loopback: -- dBFS");
    EXPECT_EQ (page->micChannelLabel.getText (), juce::String::fromUTF8 ("마이크 입력 채널"));
    EXPECT_EQ (
        page->micHintLabel.getText (),
        juce::String::fromUTF8 ("장치 목록에서 활성화한 입력만 표시됩니다. 모든 측정 화면이 이 채널을 사용합니다."));
    const auto info = page->loopbackInfoLabel.getText ();
    EXPECT_TRUE (info.startsWith ("Loopback taps the playback signal digitally and shows its level here.\n"));
    EXPECT_TRUE (info.contains ("ALSA loopback card") && info.contains ("Monitor of")) << info;
    page->loopbackToggle.triggerClick ();
    pump ();
    EXPECT_TRUE (page->loopbackEnabled);
    EXPECT_TRUE (page->loopbackDeviceBox.isEnabled ());
    EXPECT_TRUE (page->loopbackChannelBox.isEnabled ());
    EXPECT_TRUE (page->monitorButton.isEnabled ());
}

// A 1 kHz sine of amplitude 0.1 on the loopback input reads -23.0 dBFS and
// the bar is orange there (it turns orange at -24 dBFS).
TEST_F (DevicePanelTest, LoopbackMonitorReadsASineLevelWithItsBarColour)
{
    SineSource sine;
    engine->deviceManager.addAudioCallback (&sine);
    startMonitor (2);
    ASSERT_TRUE (page->monitoring);
    EXPECT_FALSE (page->usingLoopbackDevice);
    EXPECT_EQ (page->monitorButton.getButtonText (), "Stop Monitor");
    EXPECT_TRUE (page->monitorButton.getToggleState ());
    // The meter's ring holds 48000 samples, one second at the device rate.
    EXPECT_EQ (page->loopbackMeter.ring.size (), 48000u);

    // The first second is read and discarded; the asserted value comes from the next, after the
    // ring has been filled once.
    stepSecond ();
    const float level = stepSecond ();
    // A sine of amplitude 0.1 has RMS 0.1 / √2 ≈ 0.0707, and 20·log10(0.0707) ≈ -23.0 dBFS.
    EXPECT_NEAR (level, -23.0f, 0.1f);
    EXPECT_EQ (page->loopbackLevelLabel.getText (), "Loopback: " + juce::String (level, 1) + " dBFS");

    const auto img = render (*page);
    saveScreenshot (img, "DevicePanel_monitoring");
    // The bar maps -60..0 dBFS onto the width less 18-pixel margins: f = (-23 + 60) / 60 ≈ 0.617,
    // so barEnd = 18 + (int) (1064 × 0.617) = 674. It is sampled on the row 24 pixels above the
    // bottom.
    const float f = (level + 60.0f) / 60.0f;
    const int barEnd = 18 + (int) ((1100 - 36) * f);
    const int y = 800 - 24;
    EXPECT_TRUE (isNear (img.getPixelAt (barEnd / 2, y), juce::Colour (0xffff9f0a), 4));
    EXPECT_TRUE (isNear (img.getPixelAt (barEnd - 10, y), juce::Colour (0xffff9f0a), 4));
    // Past the bar's end the track colour shows instead.
    EXPECT_TRUE (isNear (img.getPixelAt (barEnd + 10, y), juce::Colour (0xff2c2c2e), 4));

    engine->deviceManager.removeAudioCallback (&sine);
}

// Pink noise played at the gain for -20 dBFS RMS: ten one-second readings
// average -20.1 dBFS.
TEST_F (DevicePanelTest, LoopbackMonitorReadsPinkNoiseAtItsReferenceLevel)
{
    AudioEngine::seedNoise (4242);
    // Sets the gain to 10^((-20 - rms) / 20), putting the noise RMS at -20 dBFS. For example, a
    // generator RMS of -12 dBFS would get 10^(-0.4) ≈ 0.398.
    engine->outputGain = std::pow (10.0f, 0.05f * (-20.0f - pinkNoiseRmsDb ()));
    ASSERT_TRUE (engine->startEngineSource (1));
    startMonitor (2);
    // One second is discarded as above. Ten readings are then averaged to smooth the noise, and
    // the fixed seed makes them repeat from run to run.
    stepSecond ();
    double sum = 0.0;
    for (int i = 0; i < 10; ++i)
        sum += stepSecond ();
    EXPECT_NEAR (sum / 10.0, -20.1, 0.3);
    engine->stopEngineSource ();
}

// The microphone input (channel 1) meters the engine's own device: silence of a muted mic.
TEST_F (DevicePanelTest, ChannelBeyondTheInputsMetersTheLastInput)
{
    SineSource sine;
    engine->deviceManager.addAudioCallback (&sine);
    // Muting the mic silences input 1, while input 2 still carries the sine from output 1.
    sim.setMicMuted (true);
    // Channel 8 lies past the device's two inputs; the -23 dBFS reading shows it metered input 2,
    // the last one.
    startMonitor (8);
    stepSecond ();
    EXPECT_NEAR (stepSecond (), -23.0f, 0.1f);
    page->loopbackChannelBox.setSelectedId (1, juce::sendNotificationSync);
    stepSecond ();
    EXPECT_LT (stepSecond (), -150.0f); // silence, up to the running sum's rounding
    engine->deviceManager.removeAudioCallback (&sine);
}

TEST_F (DevicePanelTest, BeforeAnySampleTheReadoutIsMinus120)
{
    startMonitor (2);
    page->timerCallback ();
    // Before any sample arrives, the readout shows its floor of -120.0.
    EXPECT_EQ (page->loopbackLevelLabel.getText (), "Loopback: -120.0 dBFS");
}

// A chosen loopback device that is gone: JUCE would open another input without
// an error; the page reports the failure and its button stays idle.
TEST_F (DevicePanelTest, LoopbackDeviceThatCannotBeOpenedReportsAndStaysIdle)
{
    // Device id 2 must be listed before the simulator is unplugged.
    ASSERT_GE (page->loopbackDeviceBox.getNumItems (), 2);
    sim.unplug ();
    startMonitor (1, 2);
    EXPECT_FALSE (page->monitoring);
    EXPECT_FALSE (page->monitorButton.getToggleState ());
    EXPECT_EQ (page->monitorButton.getButtonText (), "Monitor Loopback");
    EXPECT_TRUE (page->loopbackLevelLabel.getText ().startsWith ("Loopback: failed to open "));
    EXPECT_EQ (page->loopbackDeviceManager.getCurrentAudioDevice (), nullptr);
    EXPECT_FALSE (page->isTimerRunning ());
}

// A chosen device that is gone while others remain: JUCE opens the default
// input without an error; the page must not meter that one as the chosen one.
TEST_F (DevicePanelTest, GoneLoopbackDeviceIsNotReplacedByAnother)
{
    // Id 99 is a list entry with no device behind it.
    page->loopbackDeviceBox.addItem ("Unplugged interface", 99);
    startMonitor (1, 99);
    EXPECT_FALSE (page->monitoring);
    EXPECT_FALSE (page->usingLoopbackDevice);
    EXPECT_FALSE (page->monitorButton.getToggleState ());
    EXPECT_EQ (page->monitorButton.getButtonText (), "Monitor Loopback");
    EXPECT_TRUE (page->loopbackLevelLabel.getText ().startsWith ("Loopback: failed to open "));
    EXPECT_TRUE (page->loopbackLevelLabel.getText ().contains ("Unplugged interface"));
    EXPECT_EQ (page->loopbackDeviceManager.getCurrentAudioDevice (), nullptr);
    EXPECT_FALSE (page->isTimerRunning ());

    // A second try on a device that is there works as usual.
    page->loopbackDeviceBox.setSelectedId (1, juce::sendNotificationSync);
    page->monitorButton.triggerClick ();
    pump ();
    ASSERT_TRUE (page->monitoring);

    // Switching a running monitor to the gone device stops it and leaves the button idle.
    page->loopbackDeviceBox.setSelectedId (99, juce::sendNotificationSync);
    EXPECT_FALSE (page->monitoring);
    EXPECT_FALSE (page->monitorButton.getToggleState ());
    EXPECT_EQ (page->monitorButton.getButtonText (), "Monitor Loopback");
    EXPECT_FALSE (page->isTimerRunning ());
}

TEST_F (DevicePanelTest, LoopbackOnASecondDeviceMetersThatDevice)
{
    // Finds the jig by its listed name, with 0 meaning it is missing. ASSERT_GT also rules out id
    // 1, which meters the engine's own device.
    const int jigId = [this]
    {
        for (int i = 0; i < page->loopbackDeviceBox.getNumItems (); ++i)
            if (page->loopbackDeviceBox.getItemText (i) == "Simulated impedance jig")
                return page->loopbackDeviceBox.getItemId (i);
        return 0;
    }();
    ASSERT_GT (jigId, 1);
    startMonitor (1, jigId);
    ASSERT_TRUE (page->monitoring);
    EXPECT_TRUE (page->usingLoopbackDevice);
    ASSERT_NE (page->loopbackDeviceManager.getCurrentAudioDevice (), nullptr);
    EXPECT_EQ (page->loopbackDeviceManager.getCurrentAudioDevice ()->getName (), "Simulated impedance jig");
    // stopActivity closes the second device manager as well as ending the monitor.
    page->stopActivity ();
    EXPECT_FALSE (page->monitoring);
    EXPECT_EQ (page->loopbackDeviceManager.getCurrentAudioDevice (), nullptr);
}

TEST_F (DevicePanelTest, LeavingThePageStopsTheMonitor)
{
    SineSource sine;
    engine->deviceManager.addAudioCallback (&sine);
    startMonitor (2);
    stepSecond ();
    const auto text = page->loopbackLevelLabel.getText ();
    page->stopActivity ();
    EXPECT_FALSE (page->monitoring);
    EXPECT_FALSE (page->isTimerRunning ());
    EXPECT_EQ (page->monitorButton.getButtonText (), "Monitor Loopback");
    EXPECT_FALSE (page->monitorButton.getToggleState ());
    // Detached: the meter no longer moves, and the readout keeps its last text.
    const float before = page->loopbackMeter.levelDb.load ();
    sine.amplitude = 0.5f;
    sim.step (100);
    // With the page detached, five times the amplitude over another second leaves the meter value
    // exactly as it was.
    EXPECT_EQ (page->loopbackMeter.levelDb.load (), before);
    EXPECT_EQ (page->loopbackLevelLabel.getText (), text);
    engine->deviceManager.removeAudioCallback (&sine);
}

TEST_F (DevicePanelTest, ToggleOffWhileMonitoringKeepsTheMonitorRunning)
{
    startMonitor (2);
    // Switching the toggle off only disables the button; the running monitor is left alone.
    page->loopbackToggle.triggerClick ();
    pump ();
    EXPECT_TRUE (page->monitoring);
    EXPECT_FALSE (page->monitorButton.isEnabled ());
}

TEST_F (DevicePanelTest, LayoutAndScreenshot)
{
    page->resized ();
    // The microphone card's top is at 800 - 6 - 195 - 88 + 5 = 516.
    EXPECT_EQ (page->micCardBounds, juce::Rectangle<int> (6, 800 - 6 - 195 - 88 + 5, 1088, 78));
    // The selector then trims its own height to its rows.
    EXPECT_EQ (page->getLocalArea (page->selector.get (), page->selector->getLocalBounds ()).getPosition (),
               juce::Point<int> (6, 6));
    EXPECT_EQ (page->selector->getWidth (), 1088);
    const auto img = render (*page);
    saveScreenshot (img, "DevicePanel");
    // Cards in their fill colour, page black around them.
    EXPECT_TRUE (isNear (img.getPixelAt (2, 2), juce::Colours::black, 0));
    // (2, 2) lies in the page margin and (900, 740) inside a card.
    EXPECT_TRUE (isNear (img.getPixelAt (900, 800 - 60), juce::Colour (0xff1c1c1e), 2));

    // The page area of the smallest main window.
    page->setSize (836, 528);
    const auto small = render (*page);
    saveScreenshot (small, "DevicePanel_small");
    EXPECT_TRUE (isNear (small.getPixelAt (700, 528 - 60), juce::Colour (0xff1c1c1e), 2));
    // The selector's rows are taller than its room: they scroll, and nothing of
    // them shows on the microphone card.
    const auto shown = page->getLocalArea (page->selector.get (), page->selector->getLocalBounds ())
                           .getIntersection (page->selector->getParentComponent ()->getScreenBounds ().translated (
                               -page->getScreenX (), -page->getScreenY ()));
    EXPECT_LE (shown.getBottom (), page->micCardBounds.getY ());
    // The selector is taller than the part that shows, so its rows scroll inside the parent.
    EXPECT_GT (page->selector->getHeight (), shown.getHeight ());
    EXPECT_TRUE (isNear (small.getPixelAt (700, page->micCardBounds.getY () + 8), juce::Colour (0xff1c1c1e), 2));
}
