/*
 * Checks DistortionPanel's defaults, its layout and the full measure, analyse and display cycle
 * against the simulated audio device. The first two tests build a panel on an engine with no
 * device open. The fixture tests install a simulated car scene, open the default device on it,
 * then build the panel, and tear down in reverse order. With the stepped clock, audio advances
 * only when step is called, so the tests alternate stepping the device with running the message
 * loop. Several tests compare the panel's labels with distortionHeadline, distortionTable and
 * distortionGuidance, which ties the page's text to those formatters.
 */
#include "measure/DistortionPanel.h"
#include "engine/AudioEngine.h"
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"
#include "support/Gui.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (DistortionPanel, StartsIdleWithItsDefaults)
{
    AudioEngine engine;
    DistortionPanel page (engine);
    EXPECT_FALSE (page.result.valid);
    EXPECT_FALSE (page.isMeasuring ());
    EXPECT_EQ (page.startButton.getButtonText (), "Start Sweep");
    EXPECT_EQ (page.lengthCombo.getText (), "2s");
    EXPECT_EQ (page.levelCombo.getText (), "-12 dBFS");
    // The selector holds All followed by one entry per output, nine in all, so index 8 is the last
    // output.
    ASSERT_EQ (page.outputSelector.getNumItems (), 9);
    EXPECT_EQ (page.outputSelector.getText (), "Out: All");
    EXPECT_EQ (page.outputSelector.getItemText (8), "Out: 8");
    EXPECT_EQ (
        page.hintLabel.getText (),
        juce::String::fromUTF8 ("측정 레벨은 실제 청취 음량 근처로 두세요 — 왜율은 레벨에 따라 크게 달라집니다."));
    EXPECT_TRUE (page.outputSelector.getTooltip ().startsWith (
        juce::String::fromUTF8 ("테스트 신호를 인터페이스의 어느 출력으로 내보낼지 고릅니다.\nAll = ")));
    EXPECT_TRUE (page.headlineLabel.getText ().isEmpty ());
    // Stopping an idle page changes nothing.
    page.stopActivity ();
    EXPECT_EQ (page.startButton.getButtonText (), "Start Sweep");
}

TEST (DistortionPanel, LayoutFollowsTheRowsAndStrip)
{
    AudioEngine engine;
    DistortionPanel page (engine);
    page.setSize (1230, 700);
    // At 1230 by 700 the controls sit in one 34 px row from (8, 8), each 4 px after the previous
    // one and 8 px before the headline. The headline ends 12 px from the right edge, and the chart
    // fills the space between that row and the two text strips at the bottom.
    EXPECT_EQ (page.startButton.getBounds (), juce::Rectangle<int> (8, 8, 106, 34));
    EXPECT_EQ (page.lengthCombo.getBounds (), juce::Rectangle<int> (118, 8, 76, 34));
    EXPECT_EQ (page.levelCombo.getBounds (), juce::Rectangle<int> (198, 8, 106, 34));
    EXPECT_EQ (page.outputSelector.getBounds (), juce::Rectangle<int> (308, 8, 96, 34));
    EXPECT_EQ (page.headlineLabel.getBounds (), juce::Rectangle<int> (412, 8, 806, 34));
    EXPECT_EQ (page.chart->getBounds (), juce::Rectangle<int> (6, 48, 1218, 568));
    EXPECT_EQ (page.summaryLabel.getBounds (), juce::Rectangle<int> (10, 620, 1210, 36));
    EXPECT_EQ (page.hintLabel.getBounds (), juce::Rectangle<int> (10, 656, 1210, 38));
}

namespace
{
// The simulated car with output 1 on a flat path whose driver bends the signal as
// y = x + 0.08 x², output 2 on nothing, no cabin and no noise; stepped clock.
class DistortionOnSimulatedCar : public ::testing::Test
{
protected:
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }
    void SetUp () override
    {
        auto& sim = SimulatedAudio::get ();
        sim.setClock (SimClock::stepped);
        SimScene scene = SimScene::plainCar ();
        auto speaker = SimSpeaker::plain ("Nonlinear", 2.0, 1.0f);
        // Only the square term is set, so the driver adds a second harmonic and no higher ones.
        speaker.a2 = 0.08f;
        scene.speakers.push_back (speaker);
        // One entry per output: output 1 drives the speaker just added, and -1 leaves output 2
        // driving nothing.
        scene.outputSpeaker = {{(int) scene.speakers.size () - 1, -1}};
        scene.cabin.enabled = false;
        scene.noise.levelDb = -200.0f;
        sim.setScene (scene);
        // An empty string means the device opened with 2 inputs and 2 outputs on the simulated
        // backend. The panel is built only after that.
        ASSERT_EQ (openDefaultAudioDevice (engine.deviceManager, 2, 2), "");
        page = std::make_unique<DistortionPanel> (engine);
        page->setSize (1230, 700);
    }
    void TearDown () override
    {
        // Torn down in reverse order of SetUp: the panel goes before the device closes. The shared
        // simulator then returns to its default scene and real-time clock, because the next test
        // uses the same instance.
        page.reset ();
        engine.deviceManager.closeAudioDevice ();
        auto& sim = SimulatedAudio::get ();
        sim.resetScene ();
        sim.setClock (SimClock::realTime);
    }

    int blocksFor (double seconds)
    {
        auto* device = engine.deviceManager.getCurrentAudioDevice ();
        // Rounded up so the steps cover at least the requested time. For example, at 48 kHz with
        // 480-sample blocks, one second is 100 blocks.
        return (int) std::ceil (seconds * device->getCurrentSampleRate () / device->getCurrentBufferSizeSamples ());
    }

    // Runs the device until the page has shown the analysis of its sweep.
    void runToResult ()
    {
        // The device is stepped only while recording; analysis finishes off the audio path and
        // reports through the message loop. The 5000-pass cap keeps a stuck panel from hanging the
        // test, and the asserts below then fail.
        for (int i = 0; i < 5000 && (page->isMeasuring () || page->isAnalysing ()); ++i)
        {
            if (page->isMeasuring ())
                SimulatedAudio::get ().step (4);
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (2);
        }
        ASSERT_FALSE (page->isMeasuring ());
        ASSERT_FALSE (page->isAnalysing ());
    }

    // A click is delivered through the message loop, as a user's.
    void clickStart ()
    {
        page->startButton.triggerClick ();
        testgui::pump (10);
    }

    void sweepAt (int levelId)
    {
        // Sent synchronously so the panel has taken the new level before Start is clicked.
        page->levelCombo.setSelectedId (levelId, juce::sendNotificationSync);
        clickStart ();
        ASSERT_TRUE (page->isMeasuring ());
        runToResult ();
    }

    AudioEngine engine;
    std::unique_ptr<DistortionPanel> page;
};

} // namespace

TEST_F (DistortionOnSimulatedCar, SquareLawDriverReadsItsLevelDependentThd)
{
    // y = x + 0.08 x² driven by A sin gives a second harmonic of 0.08 A / 2 of the fundamental: 1
    // % at -12 dBFS (A ≈ 0.25) and 2 % at -6 dBFS (A ≈ 0.5). With only H2 present, THD equals H2.
    for (auto [id, percent] : {std::pair{2, 1.0f}, {3, 2.0f}})
    {
        sweepAt (id);
        const auto& r = page->result;
        ASSERT_TRUE (r.valid) << id;
        EXPECT_EQ (page->chart->getResult ().freqs, r.freqs);
        int read = 0;
        for (size_t i = 0; i < r.freqs.size (); ++i)
        {
            // The upper bound 4001 lets the 4 kHz point in despite rounding. The window holds 64
            // points at 12 per octave.
            if (r.freqs[i] < 100.0f || r.freqs[i] > 4001.0f)
                continue;
            EXPECT_NEAR (r.thdPct[i], percent, 0.05f) << r.freqs[i] << " Hz, level " << id;
            EXPECT_NEAR (r.h2Pct[i], percent, 0.05f) << r.freqs[i] << " Hz, level " << id;
            ++read;
        }
        EXPECT_EQ (read, 64);
        EXPECT_EQ (page->headlineLabel.getText (), distortionHeadline (r));
        EXPECT_EQ (page->summaryLabel.getText (), distortionTable (r));
        EXPECT_EQ (page->hintLabel.getText (), distortionGuidance (r));
        EXPECT_EQ (page->startButton.getButtonText (), "Start Sweep");
        EXPECT_FALSE (page->startButton.getToggleState ());
        testgui::saveScreenshot (testgui::render (*page),
                                 id == 2 ? "distortion_page_-12dBFS.png" : "distortion_page_-6dBFS.png");
    }
}

TEST_F (DistortionOnSimulatedCar, LinearPathIsCleanAndWarnsOfNothing)
{
    SimulatedAudio::get ().modifyScene ([] (SimScene& s) { s.speakers.back ().a2 = 0.0f; });
    sweepAt (2);
    const auto& r = page->result;
    ASSERT_TRUE (r.valid);
    for (size_t i = 0; i < r.freqs.size (); ++i)
    {
        if (r.freqs[i] > 40.0f)
        {
            EXPECT_LT (r.thdPct[i], 0.15f) << r.freqs[i];
            EXPECT_LT (r.rubBuzzPct[i], 0.01f) << r.freqs[i];
        }
    }
    // The ※ mark opens the high-order distortion warning, which a linear path must not raise.
    EXPECT_FALSE (page->hintLabel.getText ().contains (juce::String::fromUTF8 ("※")));
}

TEST_F (DistortionOnSimulatedCar, SilentMicrophoneSaysWhyNothingWasComputed)
{
    SimulatedAudio::get ().setMicMuted (true);
    sweepAt (2);
    EXPECT_FALSE (page->result.valid);
    EXPECT_TRUE (page->hintLabel.getText ().startsWith (juce::String::fromUTF8 ("왜율을 계산할 수 없습니다 —")));
    EXPECT_TRUE (page->headlineLabel.getText ().isEmpty ());
}

TEST_F (DistortionOnSimulatedCar, ProgressThenStopLeavesTheChartEmpty)
{
    clickStart ();
    EXPECT_EQ (page->startButton.getButtonText (), "Stop");
    EXPECT_TRUE (page->startButton.getToggleState ());
    EXPECT_EQ (page->hintLabel.getText (), juce::String::fromUTF8 ("측정 중... 차 안에서 조용히 해주세요."));
    SimulatedAudio::get ().step (blocksFor (1.0));
    // The timer is called directly so the progress text updates without waiting for the message
    // loop.
    page->timerCallback ();
    const auto progress = page->hintLabel.getText ();
    EXPECT_TRUE (progress.startsWith (juce::String::fromUTF8 ("측정 중... 4"))) << progress; // about 40 %
    EXPECT_TRUE (progress.endsWith ("%"));

    page->stopActivity (); // leaving the page
    EXPECT_FALSE (page->isMeasuring ());
    EXPECT_EQ (page->startButton.getButtonText (), "Start Sweep");
    // Audio keeps running after Stop, yet no result appears and the hint keeps the last progress
    // text it showed.
    SimulatedAudio::get ().step (blocksFor (2.0));
    testgui::pump (50);
    EXPECT_FALSE (page->result.valid);
    EXPECT_FALSE (page->chart->getResult ().valid);
    EXPECT_EQ (page->hintLabel.getText (), progress);
}

TEST_F (DistortionOnSimulatedCar, StaleCompletionAfterStopAndStartDoesNothing)
{
    // The recording completes on the audio thread; before its report is delivered the user
    // presses Stop and Start again. The old report must not end the new sweep.
    page->startButton.onClick ();
    // 2.6 s exceeds the 2 s sweep plus its half-second tail, so the recording completes and its
    // report is queued. Calling onClick directly bypasses the message loop, so that report has not
    // been delivered yet.
    SimulatedAudio::get ().step (blocksFor (2.6));
    page->startButton.onClick (); // Stop
    page->startButton.onClick (); // Start
    ASSERT_TRUE (page->isMeasuring ());
    // Pumping delivers the old report, which the new sweep must ignore.
    testgui::pump (50);
    EXPECT_TRUE (page->isMeasuring ());
    EXPECT_EQ (page->hintLabel.getText (), juce::String::fromUTF8 ("측정 중... 차 안에서 조용히 해주세요."));
    runToResult ();
    EXPECT_TRUE (page->result.valid);
}

TEST_F (DistortionOnSimulatedCar, OneOutputCarriesTheSweepAndANewSweepDropsTheOldResult)
{
    // Output 2 drives the nonlinear speaker; "Out: 2" plays it, "Out: 1" leaves it silent. The
    // silent sweep must not leave the earlier result for the session, the report or the chart.
    SimulatedAudio::get ().modifyScene ([] (SimScene& s) { s.outputSpeaker = {{-1, (int) s.speakers.size () - 1}}; });
    // Item ids run one above the output number, so id 3 is "Out: 2" and id 2 below is "Out: 1".
    page->outputSelector.setSelectedId (3, juce::sendNotificationSync);
    sweepAt (2);
    ASSERT_TRUE (page->result.valid);
    EXPECT_EQ (page->outputSelector.getText (), "Out: 2");
    ASSERT_FALSE (page->headlineLabel.getText ().isEmpty ());

    page->outputSelector.setSelectedId (2, juce::sendNotificationSync);
    sweepAt (2);
    // The second sweep hears silence, and every field of the earlier result is cleared rather than
    // kept.
    EXPECT_FALSE (page->result.valid);
    EXPECT_TRUE (page->result.freqs.empty ());
    EXPECT_EQ (page->result.worstThdPct, 0.0f);
    EXPECT_FALSE (page->chart->getResult ().valid);
    EXPECT_TRUE (page->headlineLabel.getText ().isEmpty ());
    EXPECT_TRUE (page->summaryLabel.getText ().isEmpty ());
}
