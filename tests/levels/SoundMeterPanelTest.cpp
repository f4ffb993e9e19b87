// The sound meter page: layout and controls, levels and transfer charts measured on the
// simulated car through the real engine device, and the stored measurements.

#include "levels/SoundMeterPanel.h"

#include "engine/AudioEngine.h"
#include "engine/ReferenceLevels.h"
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"
#include "shell/VYRLookAndFeel.h"
#include "support/AnalyserSteps.h"
#include "support/Gui.h"
#include "support/Signals.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// One path of delay, gain and polarity only, on output 1; output 2 unpatched.
SimScene onePath (double delayMs, float gain, bool inverted)
{
    // Starts from the plain car and strips it to one speaker. Output 1 drives speaker 0 and output
    // 2 maps to -1. The cabin is disabled and the noise is set to -200 dB, so the measured
    // transfer is that speaker's delay, gain and polarity plus the device's latency.
    SimScene s = SimScene::plainCar ();
    s.speakers = {SimSpeaker::plain ("Front", delayMs, gain, inverted)};
    s.outputSpeaker = {{0, -1}};
    s.cabin.enabled = false;
    s.noise.levelDb = -200.0f;
    return s;
}

class SoundMeterPanelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }

    void SetUp () override
    {
        // With the stepped clock the simulated device runs only when sim.step is called, so each
        // test decides exactly how much audio the page sees.
        sim.setClock (SimClock::stepped);
        sim.setScene (onePath (2.5, 1.0f, false));
        // Input 0 is made the shared mic channel before the engine and page are built.
        getReferenceLevels ().micInputChannel = 0;
        engine = std::make_unique<AudioEngine> ();
        engine->openDevice (openDefaultAudioDevice);
        ASSERT_NE (engine->deviceManager.getCurrentAudioDevice (), nullptr);
        // Later checks assume 48 kHz and 512-sample blocks: the latency is taken for 512 and
        // delays are converted at 48 samples per ms. setAudioDeviceSetup returns an error string,
        // empty on success.
        auto setup = engine->deviceManager.getAudioDeviceSetup ();
        setup.sampleRate = 48000.0;
        setup.bufferSize = 512;
        ASSERT_EQ (engine->deviceManager.setAudioDeviceSetup (setup, true), "");

        page = std::make_unique<SoundMeterPanel> (*engine);
        page->setLookAndFeel (&lookAndFeel);
        // A fixed seed makes the page's pink noise the same on every run, so its levels can be
        // compared with fixed values.
        page->pink.random.setSeed (20240101);
        // The layout test's expected bounds are for this 1440x900 size.
        page->setSize (1440, 900);
        testgui::settle ();
    }

    void TearDown () override
    {
        // The look-and-feel is detached before the page goes, and the page is destroyed before the
        // engine it was built with.
        page->setLookAndFeel (nullptr);
        page.reset ();
        engine.reset ();
        // The singleton simulator gets its default scene and real-time clock back for whatever
        // runs next.
        sim.resetScene ();
        sim.setClock (SimClock::realTime);
    }

    // Blocks of 512 samples, then one timer tick.
    void tick (int blocks = 6)
    {
        // The default six blocks are 3072 samples, 64 ms at 48 kHz.
        sim.step (blocks);
        page->timerCallback ();
    }

    float levelWith (int weightingId)
    {
        // Ids 1 to 3 select weighting indices 0 to 2. The level label shows dB(A) for the default
        // index 1 and dB(C) for id 3.
        page->weightingBox.setSelectedId (weightingId, juce::sendNotificationSync);
        // 100 blocks are 51200 samples, about 1.07 s at 48 kHz.
        tick (100); // a second for the filter to settle
        return page->displayedLevelDb;
    }

    // Steps block by block, each served by the page's analyser before the next (the same frames
    // on any machine); the timer takes every published result. Returns the valid results taken.
    int runUntilResults (int wanted, int maxBlocks = 4000)
    {
        auto& analyser = *page->analyser;
        int taken = 0;
        for (int blocks = 0; blocks < maxBlocks && taken < wanted; ++blocks)
        {
            testsim::stepServed (analyser);
            // Each block that leaves a result ready is followed at once by a timer callback that
            // takes it before the next block is served.
            if (analyser.resultReady.load ())
            {
                page->timerCallback ();
                ++taken;
            }
        }
        return taken;
    }

    // Rows are children of sourceContent: row 0 is the live measurement, and stored measurements
    // follow in store order.
    juce::Component* row (int index) { return page->sourceContent.getChildComponent (index); }
    // Parts of a row are found by component ID, such as "name", "delete", "visibility" and
    // "swatch".
    juce::Component* part (int rowIndex, const char* id) { return row (rowIndex)->findChildWithID (id); }
    juce::String rowName (int index) { return dynamic_cast<juce::Label*> (part (index, "name"))->getText (); }

    // The simulator is a process-wide singleton; SetUp and TearDown set and restore its clock and
    // scene.
    SimulatedAudio& sim = SimulatedAudio::get ();
    std::unique_ptr<AudioEngine> engine;
    // Declared before page, so it is destroyed after the page.
    VYRLookAndFeel lookAndFeel;
    std::unique_ptr<SoundMeterPanel> page;
};
} // namespace

TEST_F (SoundMeterPanelTest, LayoutOfPanesColumnAndStrip)
{
    EXPECT_TRUE (page->isRunning ());
    EXPECT_EQ (page->startButton.getButtonText (), "Stop");
    EXPECT_EQ (page->paneCount, 3);
    // The panes take 1270 of the 1440 px. Their 844 px height is split into 281, 281 and 282, the
    // last pane taking the remainder.
    EXPECT_EQ (page->charts[0]->getBounds (), juce::Rectangle<int> (0, 0, 1270, 281));
    EXPECT_EQ (page->charts[1]->getBounds (), juce::Rectangle<int> (0, 281, 1270, 281));
    EXPECT_EQ (page->charts[2]->getBounds (), juce::Rectangle<int> (0, 562, 1270, 282));
    EXPECT_EQ (page->charts[0]->getType (), smImpulse);
    EXPECT_EQ (page->charts[1]->getType (), smPhase);
    EXPECT_EQ (page->charts[2]->getType (), smMagnitude);
    // Below the panes, two rows of controls start at y 848 and y 873.
    EXPECT_EQ (page->startButton.getBounds (), juce::Rectangle<int> (5, 848, 60, 23));
    EXPECT_EQ (page->averagingModeBox.getBounds (), juce::Rectangle<int> (71, 848, 50, 23));
    EXPECT_EQ (page->fftSizeBox.getBounds (), juce::Rectangle<int> (5, 873, 106, 23));
    EXPECT_EQ (page->storeButton.getBounds (), juce::Rectangle<int> (1375, 873, 60, 23));
    // The right-hand column starts at x 1275 and is 160 px wide, leaving 5 px at the right edge.
    EXPECT_EQ (page->layoutBox.getBounds (), juce::Rectangle<int> (1275, 5, 160, 22));
    EXPECT_EQ (page->outBox.getBounds (), juce::Rectangle<int> (1275, 57, 160, 20));
    EXPECT_EQ (page->sourceList.getBounds (), juce::Rectangle<int> (1274, 84, 162, 756));
    // The rows are rebuilt here before the first row's bounds are read.
    page->rebuildSourceRows ();
    EXPECT_EQ (row (0)->getBounds (), juce::Rectangle<int> (0, 4, 154, 38));

    // Layout id 2 gives two panes of 422 px each and hides the third.
    page->layoutBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (page->charts[0]->getBounds (), juce::Rectangle<int> (0, 0, 1270, 422));
    EXPECT_EQ (page->charts[1]->getBounds (), juce::Rectangle<int> (0, 422, 1270, 422));
    EXPECT_FALSE (page->charts[2]->isVisible ());
    // A count of 0 is raised to 1, and the single pane takes the whole 844 px.
    page->setPaneCount (0);
    EXPECT_EQ (page->paneCount, 1);
    EXPECT_EQ (page->charts[0]->getBounds (), juce::Rectangle<int> (0, 0, 1270, 844));
}

TEST_F (SoundMeterPanelTest, ControlsSetTheirValues)
{
    // With false the offset is not applied: both offsets stay 0 and the label still reads 0.00dB.
    page->setCalibrationOffset (12.5f, false);
    EXPECT_EQ (page->splOffsetDb, 0.0f);
    EXPECT_EQ (page->magnitudeOffsetDb, 0.0f);
    EXPECT_EQ (page->offsetLabel.getText (), "0.00dB");
    // With true the SPL offset and the label take 12.5; the magnitude offset follows as well, as
    // the calibrate test checks.
    page->setCalibrationOffset (12.5f, true);
    EXPECT_EQ (page->splOffsetDb, 12.5f);
    EXPECT_EQ (page->offsetLabel.getText (), "12.50dB");
    // The plus button moves only the magnitude offset, here by 0.5 dB from 12.5 to 13.0.
    page->offsetPlus.triggerClick ();
    testgui::settle ();
    EXPECT_EQ (page->magnitudeOffsetDb, 13.0f);
    EXPECT_EQ (page->splOffsetDb, 12.5f);
    // Typing in the label sets the magnitude offset from the text.
    page->offsetLabel.setText ("-3.25dB", juce::sendNotificationSync);
    EXPECT_EQ (page->magnitudeOffsetDb, -3.25f);

    // onClick is called directly, so no message loop is needed. The 100 steps stop at the 40 dB
    // ceiling, where the linear gain is 10^(40/20) = 100.
    for (int i = 0; i < 100; ++i)
        page->refGainPlus.onClick ();
    EXPECT_EQ (page->refGainLabel.getText (), "40.00dB");
    EXPECT_NEAR (page->refGainLinear.load (), 100.0f, 1e-3f);
    // Text below the range is held at -40 dB.
    page->refGainLabel.setText ("-55dB", juce::sendNotificationSync);
    EXPECT_EQ (page->refGainLabel.getText (), "-40.00dB");

    // Output ids map to index id - 2, so id 4 gives 2 and id 1 gives -1, no output.
    page->outBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (page->outputIndex.load (), 2);
    page->outBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (page->outputIndex.load (), -1);
    // The weighting index is id - 1, and the default is index 1.
    EXPECT_EQ (page->weightingIndex.load (), 1);
    page->weightingBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (page->weightingIndex.load (), 2);

    page->refButton.triggerClick ();
    testgui::settle ();
    EXPECT_TRUE (page->refOn.load ());
    EXPECT_EQ (page->refButton.getButtonText (), "Ref: ON");

    // Two inputs: both boxes offer two channels; the measurement input is shared and saved.
    page->setVisible (true);
    EXPECT_EQ (page->measurementInputBox.getNumItems (), 2);
    EXPECT_EQ (page->measurementInputBox.getItemText (1), "M:2");
    // The reference box defaults to id 2, the second input.
    EXPECT_EQ (page->referenceInputBox.getSelectedId (), 2);
    EXPECT_TRUE (page->measurementInputBox.isEnabled ());
    // Id 2 selects channel index 1 in both the engine and the shared ReferenceLevels; id 1 then
    // restores the first input for the later steps.
    page->measurementInputBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (engine->micInputChannel.load (), 1);
    EXPECT_EQ (getReferenceLevels ().micInputChannel.load (), 1);
    page->measurementInputBox.setSelectedId (1, juce::sendNotificationSync);

    // Leaving the page stops the meter; it stays stopped until Start.
    page->stopActivity ();
    EXPECT_FALSE (page->isRunning ());
    EXPECT_EQ (page->startButton.getButtonText (), "Start");
    // Stopping also disables the analyser.
    EXPECT_FALSE (page->analyser->enabled.load ());
    page->startButton.triggerClick ();
    testgui::settle ();
    EXPECT_TRUE (page->isRunning ());
}

TEST_F (SoundMeterPanelTest, CalibratorSineReadsItsWeightedLevels)
{
    sim.setMicMuted (true);
    // With the mic muted the reading sits at the -200 dB floor, and the label shows one decimal
    // and the default A suffix.
    tick ();
    EXPECT_FLOAT_EQ (page->displayedLevelDb, -200.0f);
    EXPECT_EQ (page->levelLabel.getText (), "-200.0 dB(A)");
    sim.setMicMuted (false);

    sim.setCalibrator (true, -20.0f, 1000.0);
    // The A and C weightings are 0 dB at 1 kHz by their standard definition, so all three readings
    // match the -20 dB tone.
    const float z = levelWith (1), a = levelWith (2), c = levelWith (3);
    EXPECT_NEAR (z, -20.0f, 0.1f);
    EXPECT_NEAR (a, z, 0.1f);
    EXPECT_NEAR (c, z, 0.1f);
    EXPECT_EQ (page->levelLabel.getText (), juce::String (c, 1) + " dB(C)");

    // "calibrate..." makes the reading 94 dB; again with the calibrator in place changes nothing.
    page->calibrateButton.triggerClick ();
    testgui::settle ();
    // One tick lets the new offset reach the reading; with a -20 dB reading the offset comes to
    // about 94 - (-20) = 114 dB.
    tick ();
    EXPECT_NEAR (page->displayedLevelDb, 94.0f, 0.05f);
    const float offset = page->splOffsetDb;
    // A second calibration, with the reading already at 94 dB, leaves the offset within 0.05 dB
    // and sets the magnitude offset equal to the SPL offset.
    page->calibrate ();
    EXPECT_NEAR (page->splOffsetDb, offset, 0.05f);
    EXPECT_EQ (page->magnitudeOffsetDb, page->splOffsetDb);
    page->setCalibrationOffset (0.0f, false);

    sim.setCalibrator (true, -20.0f, 100.0);
    const float z100 = levelWith (1), a100 = levelWith (2);
    // The standard A-weighting is about -19.1 dB at 100 Hz, so Z minus A comes to 19.1 dB there.
    EXPECT_NEAR (z100 - a100, 19.1f, 0.3f);
}

TEST_F (SoundMeterPanelTest, CalibrateWithoutAFiniteReadingKeepsTheOffset)
{
    page->setCalibrationOffset (12.5f, true);
    // NaN and both infinities are tried; streaming the reading names the one that fails.
    for (float reading : {std::numeric_limits<float>::quiet_NaN (), std::numeric_limits<float>::infinity (),
                          -std::numeric_limits<float>::infinity ()})
    {
        // The reading is written directly, and calibrate must leave both offsets and the label at
        // 12.5 dB.
        page->displayedLevelDb = reading;
        page->calibrate ();
        EXPECT_EQ (page->splOffsetDb, 12.5f) << reading;
        EXPECT_EQ (page->magnitudeOffsetDb, 12.5f) << reading;
        EXPECT_EQ (page->offsetLabel.getText (), "12.50dB") << reading;
    }
}

TEST_F (SoundMeterPanelTest, PageNoiseThroughAUnityPathReadsItsWeightedLevels)
{
    sim.setScene (onePath (3.0, 1.0f, false));
    // The page's own generator drives the path, and its flag is checked before measuring.
    page->generatorToggle.setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (page->generatorOn.load ());
    // Expected Z, A and C levels, in weighting-id order, of the seeded pink noise through the
    // unity path.
    const float truth[] = {-29.15f, -33.17f, -31.43f};
    for (int id = 1; id <= 3; ++id)
    {
        // levelWith selects the weighting and lets its filter settle for 100 blocks; its own
        // reading is discarded.
        levelWith (id);
        std::vector<float> readings;
        // 100 ticks of 64 ms each cover 6.4 s of readings, averaged by testsig::powerMeanDb, which
        // must land within 0.4 dB of the expected level.
        for (int i = 0; i < 100; ++i)
        {
            tick ();
            readings.push_back (page->displayedLevelDb);
        }
        EXPECT_NEAR (testsig::powerMeanDb (readings), truth[id - 1], 0.4) << "weighting id " << id;
    }
}

TEST_F (SoundMeterPanelTest, TransferChartsOfOnePathOnTheSimulatedCar)
{
    struct Case
    {
        double delayMs;
        float gain;
        bool inverted;
    };
    const Case cases[] = {{2.5, 0.5f, false}, {4.0, 0.25f, true}};
    // The device's round trip in samples for 512-sample blocks adds to every path's delay.
    const int roundTrip = sim.getScene ().latency.roundTripSamples (512);
    for (const auto& k : cases)
    {
        sim.setScene (onePath (k.delayMs, k.gain, k.inverted));
        // Switching off and then on makes the state change each time, so the toggle's notification
        // fires even when the generator was already on.
        page->generatorToggle.setToggleState (false, juce::sendNotificationSync);
        page->generatorToggle.setToggleState (true, juce::sendNotificationSync);
        ASSERT_GE (runUntilResults (3), 3);

        const auto& c = page->curves;
        const double rate = 48000.0;
        // 2.5 ms is 120 samples; adding the round trip and converting back gives the expected
        // delay, with a tolerance of one sample, 1/48 ms.
        const double truthMs = (k.delayMs * rate / 1000.0 + roundTrip) * 1000.0 / rate;
        EXPECT_NEAR (c.delayMs, truthMs, 1000.0 / rate) << k.delayMs;
        // The bin width follows from the magnitude length, Nyquist over the bin count minus one.
        // Magnitude and coherence are checked from 100 Hz to 10 kHz.
        const double binHz = rate / 2.0 / (double) (c.magnitude.size () - 1);
        // A gain of 0.5 gives -6.02 dB and 0.25 gives -12.04 dB.
        const float gainDb = 20.0f * std::log10 (k.gain);
        float worstMag = 0.0f, worstCoherence = 1.0f;
        for (size_t i = (size_t) (100.0 / binHz); i < (size_t) (10000.0 / binHz); ++i)
        {
            worstMag = std::max (worstMag, std::abs (c.magnitude[i] - gainDb));
            worstCoherence = std::min (worstCoherence, c.coherence[i]);
        }
        EXPECT_LT (worstMag, 0.3f) << k.delayMs;
        EXPECT_GT (worstCoherence, 0.95f) << k.delayMs;
        // The impulse at the rounded peak sample is negative exactly when the path is inverted.
        const float peak = c.impulse[(size_t) std::lround (c.peakSample)];
        EXPECT_EQ (peak < 0.0f, k.inverted);
        EXPECT_EQ (page->delayButton.getButtonText (), juce::String (c.delayMs, 2) + "ms");
        EXPECT_TRUE (page->charts[0]->hasLiveTrace ());
        // Pane 2 is the magnitude view, whose live trace carries the processed magnitude curve.
        EXPECT_EQ (page->charts[2]->getLiveTrace ().data, c.magnitude);
        // Only the first, non-inverted case is stored and taken as the reference delay, so the
        // second case is measured against it.
        if (!k.inverted)
        {
            page->storeButton.triggerClick ();
            testgui::settle ();
            page->toggleReferenceDelay ();
        }
    }
    // The second path arrives 1.5 ms after the reference taken from the first.
    EXPECT_NEAR (page->refDelayMs, (2.5 * 48.0 + roundTrip) / 48.0, 1.0 / 48.0);
    // Both paths carry the same round trip, so it cancels in the difference: 4.0 - 2.5 = 1.5 ms.
    EXPECT_TRUE (page->delayDiffLabel.getText ().startsWith ("+1.5"));
    EXPECT_EQ (page->charts[0]->getReferenceDelay (), page->refDelayMs);

    // The single store, named Stored 1, has been added to every pane.
    ASSERT_EQ (page->storedMeasurements.size (), 1u);
    EXPECT_EQ (page->storedMeasurements[0].name, "Stored 1");
    for (auto& chart : page->charts)
        EXPECT_EQ (chart->getStoredTraces ().count ("Stored 1"), 1u);
    page->timerCallback ();
    testgui::saveScreenshot (testgui::render (*page), "soundmeter_live_and_stored.png");
}

TEST_F (SoundMeterPanelTest, StoredTracesAreKeyedByUniqueNames)
{
    // The meter is stopped so that no timer result replaces the curves filled by hand.
    page->stopActivity ();
    auto storeWith = [this] (float level)
    {
        // Each store holds a constant level, so the stored traces can be told apart by their first
        // value.
        page->curves.magnitude.assign (64, level);
        page->curves.impulse.assign (16, level);
        page->curves.phase.assign (64, level);
        page->storeButton.triggerClick ();
        testgui::settle ();
    };
    storeWith (-1.0f);
    storeWith (-2.0f);
    ASSERT_EQ (page->storedMeasurements.size (), 2u);
    // The first two stores take the first two colours of the cycle.
    EXPECT_EQ (page->storedMeasurements[0].colour, 0xfffbbf24u);
    EXPECT_EQ (page->storedMeasurements[1].colour, 0xff34d399u);
    // Row 0 is the live row, so Stored 1 is row 1.
    EXPECT_EQ (rowName (1), "Stored 1");

    // Deleting Stored 1 and storing again gives a name not in use.
    dynamic_cast<juce::Button*> (part (1, "delete"))->triggerClick ();
    testgui::settle ();
    // With Stored 1 gone, the third store is named Stored 3. Stored 2 keeps its name, and the list
    // stays in store order.
    storeWith (-3.0f);
    ASSERT_EQ (page->storedMeasurements.size (), 2u);
    EXPECT_EQ (page->storedMeasurements[0].name, "Stored 2");
    EXPECT_EQ (page->storedMeasurements[1].name, "Stored 3");
    auto& magnitude = *page->charts[2];
    ASSERT_EQ (magnitude.getStoredTraces ().size (), 2u);
    EXPECT_EQ (magnitude.getStoredTraces ().at ("Stored 2").data[0], -2.0f);
    EXPECT_EQ (magnitude.getStoredTraces ().at ("Stored 3").data[0], -3.0f);

    // Hiding the newest hides only its curve.
    dynamic_cast<juce::Button*> (part (2, "visibility"))->triggerClick ();
    testgui::settle ();
    EXPECT_FALSE (page->storedMeasurements[1].visible);
    EXPECT_FALSE (magnitude.getStoredTraces ().at ("Stored 3").visible);
    EXPECT_TRUE (magnitude.getStoredTraces ().at ("Stored 2").visible);

    // A rename to a name in use is refused, the label showing the old name again.
    auto* label = dynamic_cast<juce::Label*> (part (1, "name"));
    // Spaces are trimmed, so this asks for Stored 3, which is taken; the rename is refused and the
    // label goes back to Stored 2.
    label->setText ("  Stored 3 ", juce::sendNotificationSync);
    testgui::settle ();
    EXPECT_EQ (page->storedMeasurements[0].name, "Stored 2");
    EXPECT_EQ (rowName (1), "Stored 2");
    // An empty name is refused in the same way.
    dynamic_cast<juce::Label*> (part (1, "name"))->setText ("", juce::sendNotificationSync);
    testgui::settle ();
    EXPECT_EQ (rowName (1), "Stored 2");
    // The trimmed name Door is free, so it replaces Stored 2 in the list and as the key in every
    // pane, keeping that trace's data.
    dynamic_cast<juce::Label*> (part (1, "name"))->setText (" Door ", juce::sendNotificationSync);
    testgui::settle ();
    EXPECT_EQ (page->storedMeasurements[0].name, "Door");
    EXPECT_EQ (rowName (1), "Door");
    for (auto& chart : page->charts)
    {
        EXPECT_EQ (chart->getStoredTraces ().count ("Door"), 1u);
        EXPECT_EQ (chart->getStoredTraces ().count ("Stored 2"), 0u);
    }
    EXPECT_EQ (magnitude.getStoredTraces ().at ("Door").data[0], -2.0f);

    // Recolouring and deleting act on that trace alone.
    for (int i = 0; i < 2; ++i)
    {
        // Two clicks move Door on two places from the second colour it got at its store, while
        // Stored 3 keeps the colour it was stored with.
        dynamic_cast<juce::Button*> (part (1, "swatch"))->triggerClick ();
        testgui::settle ();
    }
    EXPECT_EQ (page->storedMeasurements[0].colour, 0xffa78bfau);
    EXPECT_EQ (magnitude.getStoredTraces ().at ("Door").colour, 0xffa78bfau);
    EXPECT_EQ (magnitude.getStoredTraces ().at ("Stored 3").colour, 0xfff87171u);
    dynamic_cast<juce::Button*> (part (1, "delete"))->triggerClick ();
    testgui::settle ();
    ASSERT_EQ (page->storedMeasurements.size (), 1u);
    EXPECT_EQ (magnitude.getStoredTraces ().size (), 1u);
    EXPECT_EQ (magnitude.getStoredTraces ().at ("Stored 3").data[0], -3.0f);
    // Two rows remain: the live row and Stored 3.
    EXPECT_EQ (page->sourceContent.getNumChildComponents (), 2);

    // The swatch cycles through ten colours; the seventh store reuses the first colour.
    page->storedMeasurements[0].colour = 0xffccff00;
    page->cycleStoredColour (0);
    EXPECT_EQ (page->storedMeasurements[0].colour, 0xfffbbf24u);
    for (int i = 0; i < 4; ++i)
        storeWith (-4.0f - (float) i);
    EXPECT_EQ (page->storedMeasurements.back ().colour, 0xfffbbf24u);
    // The counter counts all seven stores so far, including the deleted ones.
    EXPECT_EQ (page->storeColourCounter, 7);

    // Hiding the live row hides the live curve in every pane.
    dynamic_cast<juce::Button*> (part (0, "visibility"))->triggerClick ();
    testgui::settle ();
    EXPECT_FALSE (page->liveVisible);
    for (auto& chart : page->charts)
        EXPECT_FALSE (chart->isLiveVisible ());
}
