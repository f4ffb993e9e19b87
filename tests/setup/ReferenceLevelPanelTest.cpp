/*
 * Drives a ReferenceLevelPanel against a simulated audio device on a stepped clock. It checks
 * reference playback, the mic monitor, calibration against a calibrator, calibration files, the
 * defaults reset and the card layout. The fixture builds a scene in which output 1 reaches the mic
 * at gain 0.5, resets the shared reference levels and mic calibration, and opens the engine at 48
 * kHz with 480-sample buffers. It records every onCalibrationChanged announcement in `announced`.
 * Tests either advance time with sim.step and read the page's atomics, or call timerCallback and
 * the audio callback directly to set readings without waiting.
 */
#include "setup/ReferenceLevelPanel.h"

#include "engine/AudioEngine.h"
#include "engine/MicCalibration.h"
#include "engine/PinkNoiseGenerator.h"
#include "engine/ReferenceLevels.h"
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"
#include "support/WidgetImages.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace widgetimg;

namespace
{
class ReferenceLevelPanelTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        // Stepped clock: audio blocks run only when the test calls sim.step, so readings repeat
        // from run to run and a reading set by hand stays put between steps.
        sim.setClock (SimClock::stepped);
        // Output 1 reaches the microphone through a plain path of gain 0.5 (-6.02 dB).
        auto scene = SimScene::plainCar ();
        scene.speakers[0] = SimSpeaker::plain ("Front Left", 3.0, 0.5f);
        scene.outputSpeaker = {{0, -1}};
        // Background noise at -200 dB leaves the played signal as the only thing the mic hears, so
        // the level checks can hold to 0.35 dB.
        scene.noise.levelDb = -200.0f;
        sim.setScene (scene);

        // Reference levels and mic calibration are process-wide singletons. They are reset and
        // saved here so the settings file holds the defaults before the page reads them.
        auto& levels = getReferenceLevels ();
        levels.resetToDefaults ();
        levels.micInputChannel = 0;
        // Tests later read the settings file back through a fresh ReferenceLevels, so the file
        // must start from the defaults.
        levels.save ();
        getMicCalibration ().clear ();

        // A fixed noise seed makes the pink noise, and so every averaged level, the same on each
        // run.
        AudioEngine::seedNoise (777);
        engine = std::make_unique<AudioEngine> ();
        engine->openDevice (openDefaultAudioDevice);
        ASSERT_NE (engine->deviceManager.getCurrentAudioDevice (), nullptr);
        auto setup = engine->deviceManager.getAudioDeviceSetup ();
        // At 48 kHz the monitor's half-second window is 24000 samples, which the last test checks.
        setup.sampleRate = 48000.0;
        setup.bufferSize = 480;
        // An empty string from setAudioDeviceSetup means the setup was accepted.
        ASSERT_EQ (engine->deviceManager.setAudioDeviceSetup (setup, true), "");

        page = std::make_unique<ReferenceLevelPanel> (*engine);
        // Every announcement is kept in order, so tests can count them and check both the offset
        // and the calibrated flag.
        page->onCalibrationChanged = [this] (float offset, bool calibrated)
        { announced.emplace_back (offset, calibrated); };
        page->setSize (1180, 760);
    }

    void TearDown () override
    {
        // The page goes before the engine it was built on, then the shared settings are restored
        // so no test leaks state into the next.
        page.reset ();
        engine.reset ();
        getMicCalibration ().clear ();
        getReferenceLevels ().resetToDefaults ();
        getReferenceLevels ().save ();
        sim.resetScene ();
        // The simulator is a shared singleton, so its clock goes back to real time for any suite
        // that runs afterwards.
        sim.setClock (SimClock::realTime);
    }

    // Mean of `n` half-second readings of the page's input level.
    double meanLevel (int n)
    {
        // Sums the readings and divides by n, so n must be at least 1. Averaging smooths out the
        // pink noise's short-term swings.
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
        {
            sim.step (50);
            sum += page->inputLevelDb.load ();
        }
        return sum / n;
    }

    void clickMonitor ()
    {
        page->monitorButton.triggerClick ();
        // triggerClick posts the click asynchronously, so pump runs the button's handlers before
        // the test inspects any state.
        pump ();
    }

    SimulatedAudio& sim = SimulatedAudio::get ();
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<ReferenceLevelPanel> page;
    std::vector<std::pair<float, bool>> announced;
};
} // namespace

// "Play" plays the engine's pink noise at the output reference level; the
// microphone hears it at that level plus the path's gain.
TEST_F (ReferenceLevelPanelTest, PlayPlaysPinkNoiseAtTheOutputReferenceLevel)
{
    EXPECT_DOUBLE_EQ (page->outputSlider.getValue (), -20.0);
    page->playButton.triggerClick ();
    pump ();
    ASSERT_TRUE (page->referencePlaying);
    EXPECT_TRUE (engine->playing.load ());
    EXPECT_EQ (engine->sourceType.load (), 1);
    // Expected linear gain is 10^(0.05 · (target − pink noise RMS dB)). For example, if the noise
    // RMS were -10 dB, a -20 dBFS target gives 10^(-0.5) ≈ 0.316.
    EXPECT_NEAR (engine->outputGain.load (), std::pow (10.0f, 0.05f * (-20.0f - pinkNoiseRmsDb ())), 1e-6f);
    EXPECT_TRUE (page->monitorAttached); // playing always runs the input monitor
    EXPECT_EQ (page->playButton.getButtonText (), "Stop");
    EXPECT_TRUE (page->playButton.getToggleState ());

    // One step before averaging lets the monitor's window fill with the playing signal.
    sim.step (50);
    // The mic hears -20 dBFS plus 20·log10(0.5) ≈ -6.02 dB, so about -26.02 dBFS.
    EXPECT_NEAR (meanLevel (16), -20.0 + 20.0 * std::log10 (0.5), 0.35);

    // Moving the slider while playing changes the gain at once, and it is saved.
    page->outputSlider.setValue (-30.0, juce::sendNotificationSync);
    EXPECT_NEAR (engine->outputGain.load (), std::pow (10.0f, 0.05f * (-30.0f - pinkNoiseRmsDb ())), 1e-6f);
    // Reading a fresh ReferenceLevels from the settings file proves the new value was saved, not
    // only held in memory.
    EXPECT_EQ (ReferenceLevels (ReferenceLevels::defaultSettingsFile ()).outputRefDBFS.load (), -30.0f);
    sim.step (50);
    // At -30 dBFS the expected mic level is about -36.02 dBFS.
    EXPECT_NEAR (meanLevel (16), -30.0 + 20.0 * std::log10 (0.5), 0.35);

    page->playButton.triggerClick ();
    pump ();
    EXPECT_FALSE (page->referencePlaying);
    EXPECT_FALSE (engine->playing.load ());
    // The monitor button was never pressed, so stopping the reference also detaches the monitor.
    EXPECT_FALSE (page->monitorAttached);
    EXPECT_EQ (page->playButton.getButtonText (), "Play Reference Signal");
}

// On start the page turns EQ and filters off, and on stop it puts back the values it found: EQ was
// on and comes back on, filters were off and stay off.
TEST_F (ReferenceLevelPanelTest, PlayingSwitchesEqAndFiltersOffAndRestoresThem)
{
    engine->graphicEqOn = true;
    engine->filtersOn = false;
    page->startReference ();
    EXPECT_FALSE (engine->graphicEqOn.load ());
    EXPECT_FALSE (engine->filtersOn.load ());
    page->stopActivity ();
    EXPECT_TRUE (engine->graphicEqOn.load ());
    EXPECT_FALSE (engine->filtersOn.load ());
    EXPECT_FALSE (engine->playing.load ());
    // With nothing active the page's timer returns to its 250 ms idle interval.
    EXPECT_EQ (page->getTimerInterval (), 250);
}

// The monitor and the reference share one input attachment, which stays while either of them still
// needs it.
TEST_F (ReferenceLevelPanelTest, MonitorAndReferenceShareOneAttachment)
{
    clickMonitor ();
    EXPECT_TRUE (page->monitorRequested);
    EXPECT_TRUE (page->monitorAttached);
    EXPECT_EQ (page->monitorButton.getButtonText (), "Stop Mic Monitor");
    // While monitoring, the timer runs at 66 ms; idle it runs at 250 ms.
    EXPECT_EQ (page->getTimerInterval (), 66);
    page->startReference ();
    page->stopReference ();
    // Stopping the reference keeps the attachment because the monitor is still requested.
    EXPECT_TRUE (page->monitorAttached);

    page->startReference ();
    clickMonitor ();
    EXPECT_FALSE (page->monitorRequested);
    EXPECT_TRUE (page->monitorAttached); // the reference still needs it
    page->stopReference ();
    EXPECT_FALSE (page->monitorAttached);
    EXPECT_EQ (page->getTimerInterval (), 250);
}

// Against a simulated 94 dB calibrator (a microphone whose 0 dBFS is 120 dB SPL),
// calibration stores the offset that makes the reading 94.0 dB SPL and announces it.
TEST_F (ReferenceLevelPanelTest, CalibrationAgainstA94dBCalibrator)
{
    // A mic whose 0 dBFS is 120 dB SPL hears the 94 dB calibrator at 94 − 120 = -26 dBFS.
    // Calibration should then store 94 − (−26) = 120.
    sim.setCalibrator (true, SimCalibrator::levelForOffset (120.0f));
    EXPECT_EQ (page->calibratorBox.getSelectedId (), 1);

    // Calibrating without the monitor running is refused with a footer message, and nothing is
    // stored.
    page->calibrateButton.triggerClick ();
    pump ();
    EXPECT_EQ (page->footerLabel.getText (), "Start the mic monitor before calibrating.");
    EXPECT_FALSE (getReferenceLevels ().micCalibrated.load ());

    clickMonitor ();
    // One hundred steps let the monitor's reading settle on the calibrator tone.
    sim.step (100);
    page->calibrateButton.triggerClick ();
    pump ();
    auto& levels = getReferenceLevels ();
    EXPECT_TRUE (levels.micCalibrated.load ());
    EXPECT_NEAR (levels.micCalOffset.load (), 120.0f, 0.1f);
    ASSERT_EQ (announced.size (), 1u);
    // The announced offset is exactly the stored one.
    EXPECT_EQ (announced[0].first, levels.micCalOffset.load ());
    EXPECT_TRUE (announced[0].second);
    EXPECT_EQ (page->footerLabel.getText (), "Microphone calibrated against a 94.0 dB SPL reference.");

    ReferenceLevels onDisk (ReferenceLevels::defaultSettingsFile ());
    EXPECT_TRUE (onDisk.micCalibrated.load ());
    EXPECT_NEAR (onDisk.micCalOffset.load (), levels.micCalOffset.load (), 1e-4f);

    // The SPL reading of the calibrator is now 94.0.
    sim.step (50);
    page->timerCallback ();
    // The SPL reading is the input dBFS plus the offset: -26 + 120 = 94.
    EXPECT_NEAR (page->inputLevelDb.load () + levels.micCalOffset.load (), 94.0f, 0.1f);
    EXPECT_TRUE (page->inputReadoutLabel.getText ().contains ("=  94.0 dB SPL"));
    // The label prints the offset with its sign; 120 starts with "+12".
    EXPECT_TRUE (page->calibrationLabel.getText ().startsWith ("Calibrated:   offset +12"));

    // 114 dB calibrator preset moves the slider and is saved.
    page->calibratorBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (page->calibratorSlider.getValue (), 114.0);
    EXPECT_EQ (levels.micRefSPL.load (), 114.0f);

    // Clearing resets the offset to 0, drops the calibrated flag and announces (0, false) as a
    // second announcement.
    page->clearButton.triggerClick ();
    pump ();
    EXPECT_FALSE (levels.micCalibrated.load ());
    EXPECT_EQ (levels.micCalOffset.load (), 0.0f);
    ASSERT_EQ (announced.size (), 2u);
    EXPECT_EQ (announced[1], std::make_pair (0.0f, false));
    EXPECT_EQ (page->calibrationLabel.getText (), "Not calibrated -- SPL readings stay raw dBFS.");
}

TEST_F (ReferenceLevelPanelTest, CalibrationRefusedBelowMinus80dBFS)
{
    // A muted mic keeps the reading far below the -80 dBFS floor that calibration requires.
    sim.setMicMuted (true);
    clickMonitor ();
    sim.step (60);
    page->calibrateButton.triggerClick ();
    pump ();
    EXPECT_EQ (page->footerLabel.getText (), "Input too quiet to calibrate -- check the microphone and its gain.");
    EXPECT_FALSE (getReferenceLevels ().micCalibrated.load ());
    EXPECT_TRUE (announced.empty ());
    // The input guidance is refreshed by timerCallback, not by the refused calibration.
    page->timerCallback ();
    EXPECT_EQ (page->inputGuidanceLabel.getText (),
               "No usable input signal -- check the microphone, its cable and phantom power.");
}

TEST_F (ReferenceLevelPanelTest, ExactlyMinus80IsAccepted)
{
    clickMonitor ();
    page->inputLevelDb = -80.0f; // no block runs on the stepped clock meanwhile
    // The -80 dBFS threshold is inclusive. With the default 94 dB reference the offset is 94 −
    // (−80) = 174.
    page->calibrateMic ();
    EXPECT_TRUE (getReferenceLevels ().micCalibrated.load ());
    EXPECT_FLOAT_EQ (getReferenceLevels ().micCalOffset.load (), 174.0f);
}

TEST_F (ReferenceLevelPanelTest, GuidanceAndStatusTexts)
{
    clickMonitor ();
    page->startReference ();
    auto& levels = getReferenceLevels ();
    struct Case
    {
        float input;
        bool calibrated;
        float offset;
        const char* guidance;
        const char* statusEnd;
    };
    // With the default -18 dBFS input target and 85 dB SPL target, guidance compares the input
    // with -18 and status compares input plus offset with 85. For example, -25 + 106 = 81 means
    // raise by 4.0, -15 + 101 = 86 is on target, and -10 + 100 = 90 means lower by 5.0. Inputs of
    // -19.5 and -16.5 still count as on target.
    const Case cases[] = {
        {-19.5f, false, 0.0f, "Input level is on target.",
         "calibrate it on the right to compare against the target SPL."},
        {-16.5f, true, 100.0f, "Input level is on target.", "Raise the head unit volume by 1.5 dB."},
        {-25.0f, true, 106.0f, "Raise the input gain by 7.0 dB to reach the target input level.",
         "Raise the head unit volume by 4.0 dB."},
        {-15.0f, true, 101.0f, "Lower the input gain by 3.0 dB to reach the target input level.",
         "On target -- note this head unit volume setting."},
        {-10.0f, true, 100.0f, "Lower the input gain by 8.0 dB to reach the target input level.",
         "Lower the head unit volume by 5.0 dB."},
    };
    for (const auto& c : cases)
    {
        // State is written straight into the shared levels and the page's atomics, and
        // timerCallback then rebuilds the labels synchronously.
        levels.micCalibrated = c.calibrated;
        levels.micCalOffset = c.offset;
        page->inputLevelDb = c.input;
        page->timerCallback ();
        EXPECT_EQ (page->inputGuidanceLabel.getText (), c.guidance) << c.input;
        EXPECT_TRUE (page->referenceStatusLabel.getText ().endsWith (c.statusEnd))
            << page->referenceStatusLabel.getText ();
    }
    // Exactly 1 dB from the target SPL (85) is still on target.
    levels.micCalibrated = true;
    // -20 + 106 = 86, which is 1 dB above 85.
    levels.micCalOffset = 106.0f;
    page->inputLevelDb = -20.0f;
    page->timerCallback ();
    EXPECT_TRUE (page->referenceStatusLabel.getText ().endsWith ("On target -- note this head unit volume setting."));
    page->stopReference ();
}

TEST_F (ReferenceLevelPanelTest, ClipMarksTheReadoutRedUntilMonitorAndReferenceAreOff)
{
    clickMonitor ();
    // A single near-full-scale sample in an otherwise 0.1 block is enough to set the clip flag.
    std::vector<float> block (480, 0.1f);
    block[100] = 0.999f;
    const float* inputs[2] = {block.data (), block.data ()};
    // The audio callback is called directly with two input channels and no outputs, so no
    // simulator step is needed.
    page->audioDeviceIOCallbackWithContext (inputs, 2, nullptr, 0, 480, {});
    EXPECT_TRUE (page->clipped.load ());
    page->timerCallback ();
    EXPECT_TRUE (page->inputReadoutLabel.getText ().endsWith ("    CLIP"));
    EXPECT_EQ (page->inputReadoutLabel.findColour (juce::Label::textColourId), juce::Colour (0xffff453a));

    // The peak hold falls 0.5 dB per block and jumps up at once.
    std::vector<float> quiet (480, 0.01f);
    const float* quietInputs[2] = {quiet.data (), quiet.data ()};
    // Four quiet blocks lower the held peak by 4 × 0.5 = 2 dB. A 0.01 signal is far below the held
    // peak, so only the decay moves it.
    const float held = page->peakDb.load ();
    for (int i = 0; i < 4; ++i)
        page->audioDeviceIOCallbackWithContext (quietInputs, 2, nullptr, 0, 480, {});
    EXPECT_NEAR (page->peakDb.load (), held - 2.0f, 1e-4f);

    // The second click stops the monitor, which clears the clip flag and drops the level to the
    // -120 floor.
    clickMonitor ();
    EXPECT_FALSE (page->clipped.load ());
    EXPECT_EQ (page->inputLevelDb.load (), -120.0f);
}

TEST_F (ReferenceLevelPanelTest, CalibrationFileLoadsAndItsSummaryShows)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vyr-reflevel-test");
    dir.createDirectory ();
    const auto good = dir.getChildFile ("umik-1 7001234.txt");
    // A header line carrying a sensitivity value, followed by frequency and dB pairs.
    good.replaceWithText (
        "\"Sens Factor =-1.234dB, SERNO: 7001234\"\n20 -1.5\n100 -0.5\n1000 0\n10000 1.0\n20000 2.5\n");
    const auto bad = dir.getChildFile ("broken.txt");
    bad.replaceWithText ("hello\n100 1\n");

    EXPECT_FALSE (page->removeButton.isEnabled ());
    page->loadCalibrationFile (good);
    auto& cal = getMicCalibration ();
    ASSERT_TRUE (cal.isLoaded ());
    EXPECT_EQ (page->footerLabel.getText (),
               juce::String::fromUTF8 ("마이크 보정 파일을 적용했습니다: ") + "umik-1 7001234.txt");
    EXPECT_TRUE (page->calFileLabel.getText ().startsWith (cal.fileName () + "   " + cal.summary ()));
    EXPECT_TRUE (page->calFileLabel.getText ().endsWith (juce::String::fromUTF8 ("  ·  감도 -1.234 dB")));
    EXPECT_EQ (page->calFileLabel.findColour (juce::Label::textColourId), juce::Colour (0xff30d158));
    EXPECT_TRUE (page->removeButton.isEnabled ());
    EXPECT_TRUE (announced.empty ()); // a file is not a calibration change

    const auto labelBefore = page->calFileLabel.getText ();
    // A rejected file leaves the loaded curve and its label unchanged, and it puts a message other
    // than the success text in the footer.
    page->loadCalibrationFile (bad);
    EXPECT_TRUE (cal.isLoaded ());
    EXPECT_EQ (page->calFileLabel.getText (), labelBefore);
    EXPECT_NE (page->footerLabel.getText (),
               juce::String::fromUTF8 ("마이크 보정 파일을 적용했습니다: ") + "broken.txt");
    EXPECT_TRUE (page->footerLabel.getText ().isNotEmpty ());

    // Removing unloads the curve, disables the button and sets the label back to its empty state.
    page->removeButton.triggerClick ();
    pump ();
    EXPECT_FALSE (cal.isLoaded ());
    EXPECT_FALSE (page->removeButton.isEnabled ());
    EXPECT_TRUE (page->calFileLabel.getText ().startsWith (juce::String::fromUTF8 ("없음 -- ")));
    dir.deleteRecursively ();
}

TEST_F (ReferenceLevelPanelTest, ResetToDefaultsKeepsChannelAndAnnounces)
{
    auto& levels = getReferenceLevels ();
    levels.micInputChannel = 1;
    page->outputSlider.setValue (-30.0, juce::sendNotificationSync);
    page->targetSlider.setValue (95.0, juce::sendNotificationSync);
    page->calibratorSlider.setValue (100.0, juce::sendNotificationSync);
    // 100 dB matches neither the 94 nor the 114 preset, so the box switches to id 3.
    EXPECT_EQ (page->calibratorBox.getSelectedId (), 3);
    levels.micCalibrated = true;
    levels.micCalOffset = 111.0f;

    page->resetButton.triggerClick ();
    pump ();
    EXPECT_EQ (levels.outputRefDBFS.load (), -20.0f);
    EXPECT_EQ (levels.targetSPL.load (), 85.0f);
    EXPECT_EQ (levels.micRefSPL.load (), 94.0f);
    EXPECT_EQ (levels.micCalOffset.load (), 0.0f);
    EXPECT_FALSE (levels.micCalibrated.load ());
    EXPECT_EQ (levels.inputTargetDBFS.load (), -18.0f);
    // The reset keeps the input channel; the test puts it back to 0 at the end because the levels
    // are shared.
    EXPECT_EQ (levels.micInputChannel.load (), 1);
    EXPECT_DOUBLE_EQ (page->outputSlider.getValue (), -20.0);
    EXPECT_EQ (page->calibratorBox.getSelectedId (), 1);
    ASSERT_EQ (announced.size (), 1u);
    // A reset that clears calibration announces (0, false) exactly once.
    EXPECT_EQ (announced[0], std::make_pair (0.0f, false));
    EXPECT_EQ (page->footerLabel.getText (), "Reset to defaults.");
    levels.micInputChannel = 0;
}

TEST_F (ReferenceLevelPanelTest, StoredValuesOutsideTheSlidersStayUntilMoved)
{
    // The page is destroyed so a new one reads the stored values when it is constructed.
    page.reset ();
    auto& levels = getReferenceLevels ();
    levels.outputRefDBFS = -50.0f;
    levels.micRefSPL = 94.004f;
    levels.save ();
    page = std::make_unique<ReferenceLevelPanel> (*engine);
    // The slider stops at -40, but the stored -50 is kept until the slider itself is moved.
    EXPECT_DOUBLE_EQ (page->outputSlider.getValue (), -40.0);
    EXPECT_EQ (levels.outputRefDBFS.load (), -50.0f);
    // 94.004 still selects the 94 dB preset.
    EXPECT_EQ (page->calibratorBox.getSelectedId (), 1);
    page->calibratorBox.setSelectedId (3, juce::sendNotificationSync);
    // Id 3 leaves the slider where it was, so it still shows 94.0.
    EXPECT_DOUBLE_EQ (page->calibratorSlider.getValue (), 94.0);
}

TEST_F (ReferenceLevelPanelTest, CardsStackBelow860Pixels)
{
    // The component width is 8 px more than the layout width being tested: 867 wide stacks the
    // cards and 868 does not.
    page->setSize (859 + 8, 900);
    EXPECT_TRUE (page->computeLayout ().stacked);
    const auto stacked = page->computeLayout ();
    EXPECT_EQ (stacked.outputCard.getWidth (), stacked.micCard.getWidth ());
    EXPECT_LT (stacked.outputCard.getBottom (), stacked.micCard.getY ());
    saveScreenshot (render (*page), "ReferenceLevelPanel_stacked");

    page->setSize (860 + 8, 900);
    const auto side = page->computeLayout ();
    EXPECT_FALSE (side.stacked);
    // Side by side, the output card starts at (8, 58) and is 422 wide. Its height is 900 − 58 − 4
    // − 34 − 4 = 800.
    EXPECT_EQ (side.outputCard, juce::Rectangle<int> (8, 58, 422, 900 - 58 - 4 - 34 - 4));
    // The mic card starts at x 438, which is 4 + 430 + 4.
    EXPECT_EQ (side.micCard.getX (), 4 + 430 + 4);

    // The page area of the smallest main window and of the default one.
    page->setSize (836, 528);
    saveScreenshot (render (*page), "ReferenceLevelPanel_small");
    page->setSize (1176, 728);
    saveScreenshot (render (*page), "ReferenceLevelPanel_default");
}

TEST_F (ReferenceLevelPanelTest, ScreenshotWithMonitorAndClipWarning)
{
    // The calibrator is set to -20 dBFS directly, so the meter bar sits at a known place.
    sim.setCalibrator (true, -20.0f);
    page->outputSlider.setValue (-10.0, juce::sendNotificationSync);
    clickMonitor ();
    sim.step (60);
    page->timerCallback ();
    const auto img = render (*page);
    saveScreenshot (img, "ReferenceLevelPanel");

    // The meter bar: -20 dBFS sits at two thirds of the scale, green below -18.
    const auto m = page->meterBounds;
    ASSERT_GT (m.getWidth (), 0);
    const int inner = m.getWidth () - 4;
    // The meter spans -60 to 0 dBFS over its inner width, which leaves 2 px each side; -20 lies
    // 40/60 of the way along.
    const int barEnd = m.getX () + 2 + (int) (inner * (40.0f / 60.0f));
    // 20 px left of the bar's end must be green and 40 px right of it must be the empty
    // background.
    EXPECT_TRUE (isNear (img.getPixelAt (barEnd - 20, m.getCentreY ()), juce::Colour (0xff30d158), 4));
    EXPECT_TRUE (isNear (img.getPixelAt (barEnd + 40, m.getCentreY ()), juce::Colour (0xff2c2c2e), 4));
    // The input target mark (-18 dBFS) in orange.
    const int targetX = m.getX () + 2 + (int) std::lround (inner * (42.0f / 60.0f)) - 1;
    EXPECT_GT (countNear (img, {targetX - 1, m.getY (), 4, m.getHeight ()}, juce::Colour (0xffff9f0a), 30), 10);
    // The clip warning in the output card's subtitle row.
    const auto card = page->computeLayout ().outputCard;
    // Orange pixels are counted in a 186 × 14 strip near the output card's right edge, 26 px below
    // its top.
    EXPECT_GT (countNear (img, {card.getRight () - 200, card.getY () + 26, 186, 14}, juce::Colour (0xffff9f0a), 60),
               20);
}

// The monitor's window is half a second of the device's rate; stopping the
// monitor zeroes it, keeping its length, and clears the readings.
TEST_F (ReferenceLevelPanelTest, MonitorWindowIsHalfASecondAndResetsOnStop)
{
    clickMonitor ();
    // Half a second at 48000 Hz is 24000 samples.
    EXPECT_EQ (page->rmsRing.size (), 24000u);
    sim.setCalibrator (true, -20.0f);
    sim.step (60);
    EXPECT_GT (page->rmsSumSquares, 0.0);
    EXPECT_NEAR (page->inputLevelDb.load (), -20.0f, 0.1f);

    clickMonitor ();
    EXPECT_FALSE (page->monitorAttached);
    EXPECT_EQ (page->rmsRing, std::vector<float> (24000, 0.0f));
    EXPECT_EQ (page->rmsSumSquares, 0.0);
    // The ring's sample count and write index return to 0, so the next monitor window starts
    // empty.
    EXPECT_EQ (page->rms.count, 0);
    EXPECT_EQ (page->rms.writeIndex, 0);
    EXPECT_EQ (page->inputLevelDb.load (), -120.0f);
    EXPECT_EQ (page->peakDb.load (), -120.0f);
}
