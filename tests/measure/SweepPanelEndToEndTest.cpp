// The time-alignment page measuring the simulated car through the real engine device.

#include "measure/SweepPanel.h"

#include "engine/AudioEngine.h"
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"
#include "setup/SpeakerChannel.h"
#include "shell/VYRLookAndFeel.h"
#include "support/Gui.h"
#include "support/SimCarWindow.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Speakers of the test car: nothing but delay, gain and polarity, so the impulse peak is the delay.
enum Speaker
{
    front = 0,
    right,
    sub,
    invertedWoofer
};

SimScene testCar ()
{
    SimScene s = SimScene::plainCar ();
    s.speakers = {SimSpeaker::plain ("FL", 3.00, 0.5f), SimSpeaker::plain ("FR", 3.50, 0.5f),
                  SimSpeaker::plain ("SubL", 5.00, 0.5f), SimSpeaker::plain ("FLW", 4.00, 0.5f, true)};
    s.outputSpeaker = {{front, -1}};
    s.noise.levelDb = -90.0f;
    s.micMuted = false;
    return s;
}

class SweepPanelEndToEnd : public ::testing::Test
{
protected:
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }

    void SetUp () override
    {
        testgui::startSimulatedCar (testCar ());
        const auto error = openDefaultAudioDevice (engine.deviceManager, 2, 2);
        ASSERT_TRUE (error.isEmpty ()) << error;
        ASSERT_NE (engine.deviceManager.getCurrentAudioDevice (), nullptr);
        engine.deviceManager.addAudioCallback (&engine);

        panel = std::make_unique<SweepPanel> (engine);
        panel->setLookAndFeel (&lookAndFeel);
        panel->setSize (1176, 728);
        panel->setActiveChannels ({"fl_tw", "fr_tw", "sub_l", "fl_wf"});
        panel->lengthBox.setSelectedId (1, juce::sendNotificationSync); // 0.5 s sweeps keep the test short
        panel->onResult =
            [this] (const std::vector<float>& ir, double rate, const std::vector<float>& mag, const std::vector<float>&)
        {
            ++resultCalls;
            lastIrSize = ir.size ();
            lastRate = rate;
            lastMagSize = mag.size ();
        };
    }

    void TearDown () override
    {
        panel->setLookAndFeel (nullptr);
        panel.reset ();
        engine.deviceManager.removeAudioCallback (&engine);
        engine.deviceManager.closeAudioDevice ();
        testgui::stopSimulatedCar ();
    }

    // Clicks a row's "Measure" and waits until the page has recorded and shown the analysis.
    void measure (const juce::String& id)
    {
        panel->rows.at (id)->measureButton.triggerClick ();
        waitIdle ();
    }

    void waitIdle ()
    {
        testgui::pump (20);
        while (panel->isMeasuring () || panel->isAnalysing () || panel->statusLabel.getText ().startsWith ("Measuring"))
            testgui::pump (10);
        testgui::pump (20);
    }

    juce::String rowStatus (const juce::String& id) { return panel->rows.at (id)->statusLabel.getText (); }

    AudioEngine engine;
    VYRLookAndFeel lookAndFeel;
    std::unique_ptr<SweepPanel> panel;
    int resultCalls = 0;
    size_t lastIrSize = 0, lastMagSize = 0;
    double lastRate = 0.0;
};
} // namespace

TEST_F (SweepPanelEndToEnd, ThreeChannelsDelaysAdviceAndAnInvertedSpeaker)
{
    auto& sim = SimulatedAudio::get ();
    struct Step
    {
        const char* id;
        int speaker;
        float delayMs;
    };
    const Step steps[] = {{"fl_tw", front, 3.00f}, {"fr_tw", right, 3.50f}, {"sub_l", sub, 5.00f}};
    for (const auto& s : steps)
    {
        sim.patchOutput (0, s.speaker);
        measure (s.id);
        ASSERT_EQ (panel->getResults ().count (s.id), 1u) << panel->statusLabel.getText ();
        const auto& r = panel->getResults ().at (s.id);
        EXPECT_NEAR (r.delayMs, s.delayMs, 0.02f) << s.id;
        EXPECT_TRUE (r.polarityNormal);
        EXPECT_GT (r.polarityConfidence, 0.25f);
        EXPECT_GT (r.snrDb, 30.0f);
        EXPECT_EQ (rowStatus (s.id), juce::String (r.delayMs, 2) + "ms / SNR " + juce::String (r.snrDb, 1) + "dB");
        EXPECT_EQ (panel->statusLabel.getText (),
                   "Done: " + juce::String (s.id) + " (" + juce::String (r.delayMs, 2) + "ms)");
    }
    EXPECT_EQ (resultCalls, 3);
    EXPECT_EQ (lastRate, engine.deviceManager.getCurrentAudioDevice ()->getCurrentSampleRate ());
    EXPECT_EQ (lastMagSize, (size_t) 65537);
    EXPECT_GT (lastIrSize, 12000u);

    EXPECT_EQ (panel->adviceLabel.getText (), "FL Tweeter: add +2.00ms DSP delay\n"
                                              "FR Tweeter: add +1.50ms DSP delay\n"
                                              "(Sub Left is furthest -- leave it at 0ms)");
    EXPECT_EQ (panel->tableModel.rows[0].vsRef, "Ref");
    EXPECT_EQ (panel->tableModel.rows[1].vsRef, "+0.50ms");
    EXPECT_EQ (panel->tableModel.rows[2].vsRef, "+2.00ms");

    // The activity label clears on the page's next 500 ms tick.
    testgui::pumpUntil ([&] { return panel->activityLabel.getText ().isEmpty (); });
    const auto shot = testgui::render (*panel);
    testgui::saveScreenshot (shot, "sweep_page_three_channels.png");
    // The impulse chart shows each channel's peak in its colour (the magnitudes coincide, the last on top).
    for (const char* id : {"fl_tw", "fr_tw", "sub_l"})
    {
        const auto colour = panel->getChannelColour (id);
        EXPECT_GT (testgui::countColour (shot, panel->impulseChart->getBounds (), colour, 40), 20) << id;
    }
    EXPECT_GT (testgui::countColour (shot, panel->frequencyChart->getBounds (), panel->getChannelColour ("sub_l"), 40),
               200);
    // Every column of the table is in view: each of the three rows shows its green "정상" in the polarity column.
    {
        const auto table = panel->resultsTable.getBounds ();
        const auto column = panel->resultsTable.getHeader ().getColumnPosition (4); // index of "극성"
        ASSERT_LE (column.getRight (), table.getWidth ());
        for (int row = 0; row < 3; ++row)
        {
            const auto cell =
                panel->resultsTable.getCellPosition (5, row, true).translated (table.getX (), table.getY ());
            EXPECT_GT (testgui::countColour (shot, cell.getIntersection (table), juce::Colour (0xff34d399), 40), 5)
                << "row " << row;
        }
    }

    // An inverted speaker: the polarity column reads the inverted text in red.
    sim.patchOutput (0, invertedWoofer);
    measure ("fl_wf");
    const auto& inv = panel->getResults ().at ("fl_wf");
    EXPECT_FALSE (inv.polarityNormal);
    EXPECT_GT (inv.polarityConfidence, 0.25f);
    EXPECT_NEAR (inv.delayMs, 4.00f, 0.02f);
    int invRow = -1;
    for (size_t i = 0; i < panel->tableModel.rows.size (); ++i)
        if (panel->tableModel.rows[i].id == "fl_wf")
            invRow = (int) i;
    ASSERT_GE (invRow, 0);
    EXPECT_EQ (panel->tableModel.rows[(size_t) invRow].polarity, juce::String::fromUTF8 ("역상"));

    // The polarity column is in view as the page opens, without scrolling. Only the inverted verdict is
    // red (every vs Ref value is positive with the earliest channel as reference).
    testgui::pump (20);
    EXPECT_EQ (panel->resultsTable.getViewport ()->getViewPositionX (), 0);
    const auto img = testgui::render (*panel);
    const auto table = panel->resultsTable.getBounds ();
    EXPECT_GT (testgui::countColour (img, table, juce::Colour (0xfff87171), 40), 5) << "red inverted verdict";
    const auto rowArea = panel->resultsTable.getRowPosition (invRow, true).translated (table.getX (), table.getY ());
    EXPECT_GT (testgui::countColour (img, rowArea.getIntersection (table), juce::Colour (0xfff87171), 40), 5)
        << "in the inverted channel's row";
    testgui::saveScreenshot (img, "sweep_page_inverted.png");
}

TEST_F (SweepPanelEndToEnd, LoopbackCalibrationReadsTheTrueRoundTripAndLaterMeasurementsSubtractIt)
{
    auto& sim = SimulatedAudio::get ();
    auto* device = engine.deviceManager.getCurrentAudioDevice ();
    const double rate = device->getCurrentSampleRate ();
    const int block = device->getCurrentBufferSizeSamples ();
    sim.setRoundTrip (1, 64);
    const int trueRoundTrip = block + 64;
    // The driver under-reports by 200 samples.
    sim.setReportedLatency (64, block - 200);

    engine.micInputChannel = 1; // input 2: the interface's own loopback
    panel->loopbackButton.triggerClick ();
    waitIdle ();
    const float expectedMs = (float) (trueRoundTrip * 1000.0 / rate);
    EXPECT_TRUE (panel->getLoopbackCalibration ().loopbackValid);
    EXPECT_NEAR (panel->getLoopbackCalibration ().loopbackLatencyMs, expectedMs, 0.02f);
    EXPECT_EQ (panel->loopbackLabel.getText (),
               "Loopback: " + juce::String (panel->getLoopbackCalibration ().loopbackLatencyMs, 3) + "ms (calibrated)");
    EXPECT_TRUE (panel->statusLabel.getText ().startsWith ("Calibration complete: "));
    EXPECT_TRUE (panel->getResults ().empty ()) << "a calibration stores no result";
    EXPECT_EQ (resultCalls, 0);

    engine.micInputChannel = 0;
    sim.patchOutput (0, front);
    measure ("fl_tw");
    EXPECT_NEAR (panel->getResults ().at ("fl_tw").delayMs, 3.00f, 0.02f)
        << "the driver's figure would give " << 3.0 + 200.0 * 1000.0 / rate;

    // A silent calibration keeps the earlier one.
    sim.setMicMuted (true);
    panel->loopbackButton.triggerClick ();
    waitIdle ();
    EXPECT_NEAR (panel->getLoopbackCalibration ().loopbackLatencyMs, expectedMs, 0.02f);
    EXPECT_TRUE (panel->statusLabel.getText ().startsWith ("No signal"));
    sim.setReportedLatency (-1, -1);
}

TEST_F (SweepPanelEndToEnd, MutedMicrophoneGivesTheFailureTextAndNoResult)
{
    auto& sim = SimulatedAudio::get ();
    sim.patchOutput (0, front);
    measure ("fl_tw");
    const float before = panel->getResults ().at ("fl_tw").delayMs;
    ASSERT_EQ (resultCalls, 1);

    sim.setMicMuted (true);
    measure ("fl_tw");
    measure ("fr_tw");
    EXPECT_EQ (resultCalls, 1) << "no result is handed on";
    EXPECT_EQ (panel->getResults ().size (), 1u);
    EXPECT_EQ (panel->getResults ().at ("fl_tw").delayMs, before) << "the earlier result stays";
    EXPECT_EQ (panel->statusLabel.getText (), "No signal: fr_tw");
    EXPECT_EQ (rowStatus ("fr_tw"), "No signal");
    EXPECT_EQ (panel->tableModel.rows.size (), 1u);
}

// A cable in the wrong output: the microphone hears only the room's noise. That is not a
// measurement, whatever delay and SNR its largest sample would read.
TEST_F (SweepPanelEndToEnd, UnpatchedOutputGivesNoSignalAndKeepsTheEarlierResult)
{
    auto& sim = SimulatedAudio::get ();
    sim.setNoiseLevelDb (-50.0f);
    sim.patchOutput (0, front);
    measure ("fl_tw");
    ASSERT_EQ (resultCalls, 1);
    const float before = panel->getResults ().at ("fl_tw").delayMs;
    EXPECT_NEAR (before, 3.0f, 0.02f);

    sim.patchOutput (0, -1);
    measure ("fr_tw");
    EXPECT_EQ (panel->statusLabel.getText (), "No signal: fr_tw");
    EXPECT_EQ (rowStatus ("fr_tw"), "No signal");
    EXPECT_EQ (resultCalls, 1);
    EXPECT_EQ (panel->getResults ().size (), 1u);
    EXPECT_EQ (panel->getResults ().at ("fl_tw").delayMs, before);

    // A loopback calibration that hears nothing keeps the state it had.
    panel->loopbackButton.triggerClick ();
    waitIdle ();
    EXPECT_EQ (panel->statusLabel.getText (), "No signal: loopback calibration not changed");
    EXPECT_FALSE (panel->getLoopbackCalibration ().loopbackValid);
}

// An output-only device: the sweep plays, nothing can be recorded, and the page says so once the
// sweep and its tail have played instead of measuring for ever.
TEST_F (SweepPanelEndToEnd, DeviceWithoutInputsShowsAFailure)
{
    auto setup = engine.deviceManager.getAudioDeviceSetup ();
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear ();
    ASSERT_EQ (engine.deviceManager.setAudioDeviceSetup (setup, true), "");
    auto* device = engine.deviceManager.getCurrentAudioDevice ();
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->getActiveInputChannels ().countNumberOfSetBits (), 0);

    measure ("fl_tw");
    EXPECT_FALSE (panel->isMeasuring ());
    EXPECT_EQ (panel->statusLabel.getText (), "Measurement failed: fl_tw");
    EXPECT_EQ (rowStatus ("fl_tw"), "Failed");
    EXPECT_TRUE (panel->getResults ().empty ());
    EXPECT_EQ (resultCalls, 0);
}

TEST_F (SweepPanelEndToEnd, LeavingMidSweepStopsAndMeasuringAgainWorks)
{
    auto& sim = SimulatedAudio::get ();
    sim.patchOutput (0, right);
    sim.setClock (SimClock::stepped);
    panel->rows.at ("fr_tw")->measureButton.triggerClick ();
    testgui::pump (20);
    ASSERT_TRUE (panel->isMeasuring ());
    EXPECT_EQ (rowStatus ("fr_tw"), "Measuring...");
    EXPECT_EQ (panel->statusLabel.getText (), "Measuring: fr_tw");
    sim.step (10);
    testgui::pumpUntil ([&] { return panel->activityLabel.getText () == "Measuring fr_tw..."; });

    // A second channel's button is ignored while one runs.
    panel->rows.at ("fl_tw")->measureButton.triggerClick ();
    testgui::pump (20);
    EXPECT_EQ (rowStatus ("fl_tw"), "Idle");

    panel->stopActivity (); // what the host does when the page is left
    EXPECT_FALSE (panel->isMeasuring ());
    EXPECT_EQ (panel->statusLabel.getText (), "Stopped");
    sim.step (200);
    testgui::pump (50);
    EXPECT_TRUE (panel->getResults ().empty ());
    EXPECT_EQ (resultCalls, 0);

    sim.setClock (SimClock::fast, 0.0);
    measure ("fr_tw");
    ASSERT_EQ (panel->getResults ().count ("fr_tw"), 1u);
    EXPECT_NEAR (panel->getResults ().at ("fr_tw").delayMs, 3.50f, 0.02f);
    EXPECT_EQ (resultCalls, 1);
}

TEST_F (SweepPanelEndToEnd, CompletionPostedToAPageThatIsGoneIsDropped)
{
    auto& sim = SimulatedAudio::get ();
    sim.setClock (SimClock::stepped);
    panel->rows.at ("fl_tw")->measureButton.triggerClick ();
    testgui::pump (20);
    ASSERT_TRUE (panel->isMeasuring ());
    sim.step (400); // runs the whole recording on this thread; the completion is now queued
    EXPECT_FALSE (panel->isMeasuring ());
    panel->setLookAndFeel (nullptr);
    panel.reset ();
    testgui::pump (50); // nothing may touch the deleted page
    panel = std::make_unique<SweepPanel> (engine);
    SUCCEED ();
}

TEST_F (SweepPanelEndToEnd, AStartRightAfterACompletionAnalysesTheFinishedChannelFirst)
{
    auto& sim = SimulatedAudio::get ();
    sim.patchOutput (0, front);
    sim.setClock (SimClock::stepped);
    panel->rows.at ("fl_tw")->measureButton.triggerClick ();
    testgui::pump (20);
    ASSERT_TRUE (panel->isMeasuring ());
    sim.step (400); // the recording completes; its report is queued, not yet run
    ASSERT_FALSE (panel->isMeasuring ());

    sim.patchOutput (0, right);
    panel->startSweepMeasurement ("fr_tw"); // what the next "Measure" click runs, ahead of the queued report
    EXPECT_TRUE (panel->isAnalysing ()) << "the finished recording goes to the analysis first";
    EXPECT_EQ (rowStatus ("fl_tw"), juce::String::fromUTF8 ("Analysing\xe2\x80\xa6"));
    EXPECT_TRUE (panel->isMeasuring ());
    EXPECT_EQ (panel->statusLabel.getText (), "Measuring: fr_tw");

    sim.setClock (SimClock::fast, 0.0);
    waitIdle ();
    ASSERT_EQ (panel->getResults ().count ("fr_tw"), 1u);
    EXPECT_NEAR (panel->getResults ().at ("fr_tw").delayMs, 3.50f, 0.02f);
    EXPECT_NEAR (panel->getResults ().at ("fl_tw").delayMs, 3.00f, 0.02f);
    EXPECT_EQ (resultCalls, 2);
}

TEST_F (SweepPanelEndToEnd, OutputSelectorPlaysOnlyTheChosenOutputAndANewMeasurementIsShownAfterAllOff)
{
    auto& sim = SimulatedAudio::get ();
    sim.patchOutput (0, front); // 3.00 ms on output 1
    sim.patchOutput (1, sub);   // 5.00 ms on output 2
    panel->allOffButton->triggerClick ();
    testgui::pump (10);

    panel->outputBox.setSelectedId (3, juce::sendNotificationSync); // "Out: 2"
    ASSERT_EQ (panel->outputBox.getText (), "Out: 2");
    measure ("sub_l");
    ASSERT_EQ (panel->getResults ().count ("sub_l"), 1u);
    EXPECT_NEAR (panel->getResults ().at ("sub_l").delayMs, 5.00f, 0.02f) << "only output 2 played";
    // A measurement shows its channel again; the row's toggle keeps what the user set.
    EXPECT_TRUE (panel->getResults ().at ("sub_l").visible);
    EXPECT_TRUE (panel->impulseChart->getTraces ().at ("sub_l").visible);
    EXPECT_EQ (panel->rows.at ("sub_l")->showButton.getButtonText (), "Hide");

    panel->outputBox.setSelectedId (2, juce::sendNotificationSync); // "Out: 1"
    measure ("fl_tw");
    EXPECT_NEAR (panel->getResults ().at ("fl_tw").delayMs, 3.00f, 0.02f) << "only output 1 played";
}

TEST_F (SweepPanelEndToEnd, RecordingOfNonFiniteSamplesShowsAFailureInsteadOfMeasuring)
{
    // A faulty driver delivering NaN: the analysis refuses the recording, and the row must not
    // stay at "Measuring..." for ever.
    auto& sim = SimulatedAudio::get ();
    auto scene = testCar ();
    scene.speakers[front].gain = std::numeric_limits<float>::quiet_NaN ();
    sim.setScene (scene);
    sim.patchOutput (0, front);
    measure ("fl_tw");
    EXPECT_EQ (resultCalls, 0);
    EXPECT_TRUE (panel->getResults ().empty ());
    EXPECT_EQ (rowStatus ("fl_tw"), "Failed");
    EXPECT_EQ (panel->statusLabel.getText (), "Measurement failed: fl_tw");
}

TEST_F (SweepPanelEndToEnd, AFourSecondSweepAt96kHzIsAnalysedWhileTheMessageLoopRuns)
{
    // The analysis of a 4 s sweep at 96 kHz (an FFT of 2^20) runs on a worker: the page shows
    // "Analysing..." at once, a timer keeps ticking until the result arrives, and the result is right.
    auto& sim = SimulatedAudio::get ();
    sim.patchOutput (0, front);
    auto setup = engine.deviceManager.getAudioDeviceSetup ();
    setup.sampleRate = 96000.0;
    ASSERT_EQ (engine.deviceManager.setAudioDeviceSetup (setup, true), "");
    sim.setClock (SimClock::stepped);
    panel->lengthBox.setSelectedId (4, juce::sendNotificationSync);
    panel->rows.at ("fl_tw")->measureButton.triggerClick ();
    testgui::pump (20);
    ASSERT_TRUE (panel->isMeasuring ());
    while (panel->isMeasuring ())
        sim.step (64);

    struct Ticker : juce::Timer
    {
        int ticks = 0;
        void timerCallback () override { ++ticks; }
    } ticker;
    const auto analysing = juce::String::fromUTF8 ("Analysing\xe2\x80\xa6");
    EXPECT_TRUE (panel->isAnalysing ()); // the completion is on its way through the message loop
    while (panel->statusLabel.getText () != analysing)
        testgui::pump (1);
    EXPECT_EQ (rowStatus ("fl_tw"), juce::String::fromUTF8 ("Analysing\xe2\x80\xa6"));
    ticker.startTimer (1);
    while (panel->isAnalysing ())
        testgui::pump (1);
    ticker.stopTimer ();
    EXPECT_GT (ticker.ticks, 0);

    ASSERT_EQ (panel->getResults ().count ("fl_tw"), 1u);
    const auto& r = panel->getResults ().at ("fl_tw");
    EXPECT_EQ (r.sampleRate, 96000.0);
    EXPECT_EQ (r.rawMagDb.size (), (size_t) (1 << 19) + 1);
    EXPECT_NEAR (r.delayMs, 3.00f, 0.02f);
    EXPECT_EQ (panel->statusLabel.getText (), "Done: fl_tw (" + juce::String (r.delayMs, 2) + "ms)");
}
