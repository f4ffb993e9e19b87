#include "live/LiveEQPanel.h"

#include "engine/AudioEngine.h"
#include "engine/FractionalOctaveSmoothing.h"
#include "engine/MicCalibration.h"
#include "engine/OutputChain.h"
#include "engine/ReferenceLevels.h"
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"
#include "support/Signals.h"
#include "support/WidgetImages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <thread>

using namespace widgetimg;

namespace
{
const juce::File testData{VYR_TEST_DATA_DIR};

juce::File tempDir ()
{
    auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vyr-liveeq-test");
    dir.createDirectory ();
    return dir;
}

juce::File writeAudio (juce::AudioFormat& format, const juce::String& name, const std::vector<float>& samples, int bits)
{
    auto file = tempDir ().getChildFile (name);
    file.deleteFile ();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, bits, {}, 0));
    if (writer == nullptr)
        return {};
    const float* channels[] = {samples.data (), nullptr};
    writer->writeFromFloatArrays (channels, 1, (int) samples.size ());
    return file;
}

// The engine's graphic EQ as designed, in dB at a frequency.
double eqResponseDb (const AudioEngine& engine, double hz)
{
    return cascadeMagnitudeDb (engine.graphicEq.data (), (int) engine.graphicEq.size (), hz, engine.sampleRate);
}

// On a flat path the response is the designed EQ: its worst deviation from the built-in target,
// both relative to 1 kHz, over the bands from 100 Hz to 10 kHz.
double worstTargetDeviation (const AudioEngine& engine)
{
    const auto& centres = isoBandCentres ();
    const double ref = eqResponseDb (engine, 1000.0);
    double worst = 0.0;
    for (int i = 7; i <= 27; ++i)
    {
        const double d = (eqResponseDb (engine, centres[(size_t) i]) - ref) - defaultLiveEqTarget (centres[(size_t) i]);
        worst = std::max (worst, std::abs (d));
    }
    return worst;
}

class LiveEQPanelTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        sim.setClock (clockKind ());
        sim.setScene (SimScene::plainCar ());
        sim.patchOutput (1, -1); // every output plays; one flat path of gain 0.5 and 3 ms only
        getReferenceLevels ().micInputChannel = 0;
        getMicCalibration ().clear ();
        AudioEngine::seedNoise (4242);
        engine = std::make_unique<AudioEngine> ();
        engine->openDevice (openDefaultAudioDevice);
        ASSERT_NE (engine->deviceManager.getCurrentAudioDevice (), nullptr);
        auto setup = engine->deviceManager.getAudioDeviceSetup ();
        setup.sampleRate = 48000.0;
        setup.bufferSize = 480;
        ASSERT_EQ (engine->deviceManager.setAudioDeviceSetup (setup, true), "");
        page = std::make_unique<LiveEQPanel> (*engine);
        page->setSize (1230, 700);
        page->setVisible (true);
    }

    void TearDown () override
    {
        if (page != nullptr)
            whileStepping ([this] { page.reset (); });
        engine.reset ();
        sim.resetScene ();
        sim.setClock (SimClock::realTime);
    }

    virtual SimClock clockKind () const { return SimClock::stepped; }

    // Runs an action that may wait for the device (a transport stop) while the stepped clock goes on.
    template <typename Action> void whileStepping (Action&& action)
    {
        if (sim.getClock () != SimClock::stepped)
        {
            action ();
            return;
        }
        auto done = std::async (std::launch::async, std::forward<Action> (action));
        while (done.wait_for (std::chrono::milliseconds (1)) != std::future_status::ready)
            sim.step (1);
    }

    static void click (juce::Button& b) { b.onClick (); }
    void choose (juce::ComboBox& box, int id) { box.setSelectedId (id, juce::sendNotificationSync); }

    // One 33 ms tick: about three device blocks of 480 samples, then the page's timer.
    void tick (int blocks = 3)
    {
        sim.step (blocks);
        page->timerCallback ();
    }

    // Steps block by block, each served by the live analyser's worker, until a result is ready.
    bool stepToTransferResult ()
    {
        auto& analyser = *engine->liveAnalyzer;
        for (int blocks = 0; blocks < 4000; ++blocks)
        {
            const auto served = analyser.getWakeUpsServed ();
            sim.step (1);
            while (analyser.getWakeUpsServed () == served)
                std::this_thread::sleep_for (std::chrono::microseconds (50));
            if (analyser.resultReady.load ())
                return true;
        }
        return false;
    }

    std::vector<float> gains () const { return {std::begin (page->bandGains), std::end (page->bandGains)}; }

    SimulatedAudio& sim = SimulatedAudio::get ();
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<LiveEQPanel> page;
};

class LiveEQPanelRealTime : public LiveEQPanelTest
{
protected:
    SimClock clockKind () const override { return SimClock::realTime; }

    // Runs the message loop (the page's timer with it) until the condition holds or the device
    // has delivered `seconds` of signal since the call.
    template <typename Condition> bool pumpUntil (Condition&& condition, double seconds)
    {
        const auto start = sim.getBlocksProcessed ();
        const auto limit = (int64_t) (seconds * 48000.0 / 480.0);
        while (sim.getBlocksProcessed () - start < limit)
        {
            if (condition ())
                return true;
            pump (20);
        }
        return condition ();
    }

    double signalSecondsSince (int64_t blocks) const
    {
        return (double) (sim.getBlocksProcessed () - blocks) * 480.0 / 48000.0;
    }
};
} // namespace

TEST_F (LiveEQPanelTest, ControlsStartAsSpecifiedAndTheLevelArrivesAsynchronously)
{
    EXPECT_EQ (page->sourceBox.getText (), "Pink Noise");
    EXPECT_EQ (page->fileLabel.getText (), "No file loaded");
    EXPECT_EQ (page->levelSlider.getValue (), 25.0);
    EXPECT_EQ (page->levelLabel.getText (), "25%  -24.1 dB");
    EXPECT_EQ (page->delayBox.getText (), juce::String::fromUTF8 ("지연 없음"));
    EXPECT_EQ (page->delayBox.getNumItems (), 9);
    EXPECT_EQ (page->delayBox.getItemText (8), "300 ms");
    EXPECT_TRUE (page->delayBox.getTooltip ().startsWith (juce::String::fromUTF8 ("마이크 신호는")));
    EXPECT_EQ (page->smoothingBox.getText (), "1/6 Oct");
    EXPECT_EQ (page->playButton.getButtonText (), "Play");
    EXPECT_EQ (page->eqButton.getButtonText (), "EQ: OFF");
    EXPECT_EQ (page->autoButton.getButtonText (), "Auto EQ");
    EXPECT_FALSE (page->strip->isVisible ());
    EXPECT_FALSE (page->positionSlider.isVisible ());
    EXPECT_EQ (page->editor->numBands, 31);
    EXPECT_EQ (page->editor->maxDb, 12.0f);
    EXPECT_TRUE (page->isTimerRunning ());
    EXPECT_EQ (page->getTimerInterval (), 33);

    engine->outputGain = 1.0f;
    pump (50);
    EXPECT_FLOAT_EQ (engine->outputGain.load (), 0.0625f);
    page->levelSlider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (engine->outputGain.load (), 0.0f);
    EXPECT_EQ (page->levelLabel.getText (), "0%  mute");
    page->levelSlider.setValue (100.0, juce::sendNotificationSync);
    EXPECT_EQ (engine->outputGain.load (), 1.0f);

    EXPECT_EQ (formatMinutesSeconds (75.9), "1:15");
    EXPECT_EQ (formatMinutesSeconds (-3.0), "0:00");
    EXPECT_EQ (formatMinutesSeconds (std::numeric_limits<double>::quiet_NaN ()), "0:00");
    EXPECT_EQ (formatMinutesSeconds (600.0), "10:00");
}

TEST_F (LiveEQPanelTest, ChannelComboListsTheActiveChannels)
{
    EXPECT_EQ (page->channelBox.getNumItems (), 20);
    EXPECT_EQ (page->channelBox.getItemText (0), "(No Channel)");
    EXPECT_EQ (page->channelBox.getItemId (19), 20);
    EXPECT_EQ (page->channelBox.getItemText (19), "Ctr Woof");

    page->setActiveChannels ({"sub_l", "fr_tw"});
    ASSERT_EQ (page->channelBox.getNumItems (), 3);
    EXPECT_EQ (page->channelBox.getItemText (1), "FR Tweet");
    EXPECT_EQ (page->channelBox.getItemId (1), 2);
    EXPECT_EQ (page->channelBox.getItemText (2), "Sub L");
    EXPECT_EQ (page->channelBox.getItemId (2), 3);
    choose (page->channelBox, 3);
    EXPECT_EQ (page->currentChannel, "sub_l");

    // Removing the current channel selects "(No Channel)" and keeps the gains playing.
    page->editor->onChange (4, 5.0f);
    page->setActiveChannels ({"fr_tw"});
    EXPECT_EQ (page->channelBox.getSelectedId (), 1);
    EXPECT_TRUE (page->currentChannel.isEmpty ());
    EXPECT_EQ (page->bandGains[4], 5.0f);
    EXPECT_NEAR (engine->graphicEq[4].magnitudeDb (isoBandCentres ()[4], 48000.0), 5.0, 0.01);
}

TEST_F (LiveEQPanelTest, GainsAreKeptPerChannel)
{
    // "FL Tweet" is item 2, "FR Mid" item 7 when every channel is listed.
    choose (page->channelBox, 2);
    drag (*page->editor, {page->editor->xForBand (10), page->editor->yForGain (0.0f)},
          {page->editor->xForBand (10), page->editor->yForGain (0.0f) - page->editor->getHeight () / 4.0f});
    // A quarter of the editor's height: a quarter of 24 dB.
    const float edited = page->bandGains[10];
    EXPECT_NEAR (edited, 6.0f, 0.1f);
    EXPECT_EQ (page->editor->gains[10], edited);
    EXPECT_NEAR (eqResponseDb (*engine, 200.0), edited, 0.3);

    choose (page->channelBox, 7);
    EXPECT_EQ (page->currentChannel, "fr_mr");
    EXPECT_EQ (gains (), std::vector<float> (31, 0.0f));
    EXPECT_EQ (page->editor->gains, std::vector<float> (31, 0.0f));
    EXPECT_NEAR (eqResponseDb (*engine, 200.0), 0.0, 1e-6);

    choose (page->channelBox, 2);
    EXPECT_EQ (page->bandGains[10], edited);
    EXPECT_EQ (page->editor->gains[10], edited);
    EXPECT_NEAR (eqResponseDb (*engine, 200.0), edited, 0.3);

    // Reset forgets the channel's gains; the EQ switch stays.
    click (page->eqButton);
    click (page->resetButton);
    EXPECT_EQ (gains (), std::vector<float> (31, 0.0f));
    EXPECT_EQ (page->channelGains.count ("fl_tw"), 0u);
    EXPECT_TRUE (engine->graphicEqOn.load ());
    choose (page->channelBox, 7);
    choose (page->channelBox, 2);
    EXPECT_EQ (gains (), std::vector<float> (31, 0.0f));

    // Under "(No Channel)" nothing is remembered.
    choose (page->channelBox, 1);
    page->editor->onChange (3, 2.0f);
    EXPECT_TRUE (page->channelGains.count ("") == 0);
}

TEST_F (LiveEQPanelTest, RecommendedPairsReplaceTheGainsAndSwitchTheEqOn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN ();
    const float inf = std::numeric_limits<float>::infinity ();
    const float below1k = (float) (std::sqrt (1000.0 * 1250.0) * (1.0 - 1e-4));
    struct Case
    {
        const char* name;
        std::vector<std::pair<float, float>> pairs;
        int band;
        float expected;
    };
    const Case cases[] = {
        {"990 and 1010 add", {{990.0f, 3.0f}, {1010.0f, 4.0f}}, 17, 7.0f},
        {"two +10 at 20 Hz", {{20.0f, 10.0f}, {20.0f, 10.0f}}, 0, 12.0f},
        {"just below the midpoint", {{below1k, 2.0f}}, 17, 2.0f},
        // Pairs that are no numbers are skipped; taken literally they would all land on band 0.
        {"NaN frequency", {{nan, 5.0f}, {100.0f, -1.0f}}, 7, -1.0f},
        {"infinite frequency", {{inf, 5.0f}, {100.0f, -1.0f}}, 7, -1.0f},
        {"0 Hz", {{0.0f, 5.0f}, {100.0f, -1.0f}}, 7, -1.0f},
        {"infinite gain", {{100.0f, inf}, {100.0f, -1.0f}}, 7, -1.0f},
    };
    for (const auto& c : cases)
    {
        if (page->eqOn)
            click (page->eqButton);
        page->editor->onChange (25, -3.0f); // an earlier gain, cleared by the proposal
        page->applyRecommendedEQ (c.pairs);
        std::vector<float> expected (31, 0.0f);
        expected[(size_t) c.band] = c.expected;
        EXPECT_EQ (gains (), expected) << c.name;
        EXPECT_EQ (page->editor->gains, expected) << c.name;
        EXPECT_TRUE (page->eqOn) << c.name;
        EXPECT_TRUE (engine->graphicEqOn.load ()) << c.name;
        EXPECT_EQ (page->eqButton.getButtonText (), "EQ: ON") << c.name;
        EXPECT_TRUE (page->eqButton.getToggleState ()) << c.name;
        EXPECT_NEAR (eqResponseDb (*engine, isoBandCentres ()[(size_t) c.band]), c.expected, 0.6) << c.name;
    }
}

TEST_F (LiveEQPanelTest, TransferViewTakesTheAnalyserOnlyWhilePlaying)
{
    click (page->viewButton);
    EXPECT_TRUE (page->tfView);
    EXPECT_TRUE (page->strip->isVisible ());
    EXPECT_EQ (engine->liveAnalyzerUsers, 0);
    EXPECT_LT (page->chart->getBottom (), page->strip->getY ());
    click (page->playButton);
    EXPECT_EQ (engine->liveAnalyzerUsers, 1);
    EXPECT_TRUE (engine->liveAnalyzer->enabled.load ());
    click (page->viewButton);
    EXPECT_EQ (engine->liveAnalyzerUsers, 0);
    click (page->playButton); // stop
    EXPECT_FALSE (engine->playing.load ());
    click (page->viewButton);
    EXPECT_EQ (engine->liveAnalyzerUsers, 0);
    click (page->viewButton);
    EXPECT_EQ (engine->liveAnalyzerUsers, 0);
}

// A device that stops while the page plays clears the engine's playing flag; the page still
// gives back the analyser it holds, so the next user resets it again.
TEST_F (LiveEQPanelTest, AnalyserHeldAcrossADeviceStopIsReleased)
{
    click (page->viewButton);
    click (page->playButton);
    ASSERT_EQ (engine->liveAnalyzerUsers, 1);
    auto setup = engine->deviceManager.getAudioDeviceSetup ();
    engine->deviceManager.closeAudioDevice ();
    EXPECT_FALSE (engine->playing.load ());
    page->stopActivity ();
    EXPECT_EQ (engine->liveAnalyzerUsers, 0);
    EXPECT_FALSE (engine->liveAnalyzer->enabled.load ());

    ASSERT_EQ (engine->deviceManager.setAudioDeviceSetup (setup, true), "");
    click (page->playButton);
    EXPECT_EQ (engine->liveAnalyzerUsers, 1);
    click (page->playButton);
    EXPECT_EQ (engine->liveAnalyzerUsers, 0);
    page->stopActivity ();
    EXPECT_EQ (engine->liveAnalyzerUsers, 0);
}

// With its transfer view left on but not playing, the page leaves another page's results alone.
TEST_F (LiveEQPanelTest, HiddenTransferViewDoesNotTakeAnotherPagesResults)
{
    click (page->viewButton);
    page->setVisible (false);
    engine->acquireLiveAnalyzer (); // as the RTA's transfer view does
    ASSERT_TRUE (engine->startEngineSource (1));
    ASSERT_TRUE (stepToTransferResult ());
    for (int i = 0; i < 3; ++i)
        page->timerCallback ();
    EXPECT_TRUE (engine->liveAnalyzer->resultReady.load ());
    TransferFunctionResult r;
    engine->liveAnalyzer->getResult (r);
    EXPECT_TRUE (r.valid);
    engine->stopEngineSource ();
    engine->releaseLiveAnalyzer ();
}

// Spectrum mode: 30 qualifying ticks make one pass; against the built-in target a flat path is
// 3 dB/oct too loud above 2 kHz, so those bands drop by min(0.7 D, 1.5) dB.
TEST_F (LiveEQPanelTest, SpectrumAutoEqStepsOncePerThirtyTicksAndOnlyWithTheLoopClosed)
{
    click (page->autoButton);
    EXPECT_TRUE (page->autoEq);
    EXPECT_EQ (page->autoButton.getButtonText (), "Auto: ON");
    EXPECT_TRUE (engine->graphicEqOn.load ());
    EXPECT_EQ (page->eqButton.getButtonText (), "EQ: ON");
    click (page->playButton);
    sim.step (40); // a full analyser window first
    for (int t = 0; t < 29; ++t)
        tick ();
    EXPECT_EQ (gains (), std::vector<float> (31, 0.0f));
    EXPECT_EQ (page->autoMicHistory.size (), 29u);
    tick ();
    EXPECT_TRUE (page->autoMicHistory.empty ());
    EXPECT_NEAR (page->bandGains[29], -1.5f, 1e-6f);                            // 16 kHz, 9 dB too loud
    EXPECT_NEAR (page->bandGains[23], -1.5f, 1e-6f);                            // 4 kHz, 3 dB
    EXPECT_NEAR (page->bandGains[21], -0.7f * 3.0f * std::log2 (1.25f), 0.15f); // 2.5 kHz, 0.97 dB
    EXPECT_EQ (page->bandGains[17], 0.0f);
    EXPECT_EQ (page->bandGains[10], 0.0f);
    EXPECT_EQ (page->editor->gains, gains ());
    const auto afterOne = gains ();

    // Another page switches the EQ off (or the preview filters on): the loop is open, no steps.
    engine->graphicEqOn = false;
    for (int t = 0; t < 70; ++t)
        tick ();
    engine->graphicEqOn = true;
    engine->filtersOn = true;
    for (int t = 0; t < 70; ++t)
        tick ();
    EXPECT_EQ (gains (), afterOne);
    EXPECT_TRUE (page->autoMicHistory.empty ());

    engine->filtersOn = false;
    for (int t = 0; t < 30; ++t)
        tick ();
    EXPECT_LT (page->bandGains[29], afterOne[29] - 1.0f);

    // No signal at the microphone: no steps, the gauge shows no score.
    sim.setMicMuted (true);
    const auto muted = gains ();
    for (int t = 0; t < 70; ++t)
        tick ();
    EXPECT_EQ (gains (), muted);
    EXPECT_FALSE (page->gauge->getHasScore ());
    EXPECT_FALSE (page->hasScore);
}

// The gauge scores the response the Auto EQ corrects: on a flat path the spectrum view scores
// what the transfer view scores, and correcting toward the target does not lower it.
TEST_F (LiveEQPanelTest, SpectrumScoreOfAFlatPathMatchesItsTransferScoreAndRisesWithAutoEq)
{
    click (page->viewButton);
    click (page->playButton);
    for (int r = 0; r < 15; ++r)
    {
        ASSERT_TRUE (stepToTransferResult ());
        page->timerCallback ();
    }
    ASSERT_TRUE (page->hasScore);
    const float transferScore = page->smoothedScore;

    click (page->viewButton); // the spectrum view, still playing the flat EQ
    for (int t = 0; t < 60; ++t)
        tick ();
    ASSERT_TRUE (page->hasScore);
    const float flatEqScore = page->smoothedScore;
    EXPECT_EQ (page->chart->getCurve (1).name, "Mic");

    click (page->autoButton);
    for (int t = 0; t < 1500 && worstTargetDeviation (*engine) > 1.0; ++t)
        tick ();
    EXPECT_LE (worstTargetDeviation (*engine), 1.0);
    for (int t = 0; t < 60; ++t)
        tick ();
    const float correctedScore = page->smoothedScore;
    std::cout << "live EQ on a flat path: transfer score " << transferScore << ", spectrum score " << flatEqScore
              << " with a flat EQ, " << correctedScore << " after Auto EQ (worst band "
              << worstTargetDeviation (*engine) << " dB)\n";
    EXPECT_NEAR (flatEqScore, transferScore, 3.0f);
    EXPECT_GE (correctedScore, flatEqScore);
}

TEST_F (LiveEQPanelTest, TransferAutoEqStepsOncePerResultWeightedByCoherence)
{
    // Synthetic results: 3 dB too loud at 16 kHz relative to 1 kHz against a flat target.
    page->setTargetCurve ({20.0f, 20000.0f}, {0.0f, 0.0f});
    TransferFunctionResult r;
    r.sampleRate = 48000.0;
    r.valid = true;
    r.magnitudeDb.assign (8193, -6.0f);
    for (size_t k = 0; k < r.magnitudeDb.size (); ++k)
        if ((double) k * 48000.0 / 16384.0 > 12000.0)
            r.magnitudeDb[k] = -3.0f;
    for (float coherence : {0.25f, 0.5f, 1.0f})
    {
        std::fill (std::begin (page->bandGains), std::end (page->bandGains), 0.0f);
        r.coherence.assign (8193, coherence);
        page->autoEqTransfer (r, true);
        // -0.7 x 3 dB limited to -1.5 dB, then weighted: nothing at 0.25, half at 0.5.
        EXPECT_NEAR (page->bandGains[29], -1.5f * coherenceWeight (coherence), 1e-5f) << coherence;
        EXPECT_EQ (page->bandGains[17], 0.0f);
    }
    EXPECT_NEAR (page->bandGains[29], -1.5f, 1e-6f);

    // End to end: the gains move only when a new valid result arrives, by at most one step.
    page->setTargetCurve ({}, {});
    std::fill (std::begin (page->bandGains), std::end (page->bandGains), 0.0f);
    click (page->viewButton);
    click (page->autoButton);
    click (page->playButton);
    int steps = 0;
    for (int result = 0; result < 6; ++result)
    {
        const auto before = gains ();
        page->timerCallback (); // no new result: nothing moves
        EXPECT_EQ (gains (), before);
        ASSERT_TRUE (stepToTransferResult ());
        page->timerCallback ();
        EXPECT_FALSE (engine->liveAnalyzer->resultReady.load ());
        const auto after = gains ();
        for (int i = 0; i < 31; ++i)
            EXPECT_LE (std::abs (after[(size_t) i] - before[(size_t) i]), 1.5f + 1e-5f) << i;
        if (after != before)
            ++steps;
        if (result == 0)
        {
            // The first result sees the flat path: the highs drop by the full step.
            EXPECT_NEAR (after[29], -1.5f, 1e-5f);
            EXPECT_NEAR (after[27], -1.5f, 1e-5f);
            EXPECT_EQ (after[17], 0.0f);
        }
    }
    EXPECT_GE (steps, 1);
    std::cout << "transfer Auto EQ: " << steps << " of 6 results moved the gains; 16 kHz at " << page->bandGains[29]
              << " dB\n";
}

TEST_F (LiveEQPanelTest, DisplayDelayShowsAnOlderOriginSpectrum)
{
    juce::int64 now = 1000;
    page->clock = [&now] { return now; };
    click (page->playButton);
    sim.step (40);
    choose (page->delayBox, 9); // 300 ms
    EXPECT_EQ (page->displayDelayMs, 300);
    EXPECT_TRUE (page->originHistory.empty ());
    std::vector<juce::int64> stamps;
    for (int t = 0; t < 20; ++t)
    {
        now += 33;
        tick ();
    }
    // At most 400 ms of history; the drawn Origin is the one appended 300 ms or more ago.
    EXPECT_LE (now - page->originHistory.front ().first, 400);
    juce::int64 shownStamp = -1;
    for (auto it = page->originHistory.rbegin (); it != page->originHistory.rend (); ++it)
        if (it->first <= now - 300)
        {
            shownStamp = it->first;
            break;
        }
    ASSERT_GE (shownStamp, 0);
    for (const auto& entry : page->originHistory)
        if (entry.first == shownStamp)
        {
            auto expected = entry.second;
            smoothFractionalOctave (expected, 48000.0, 1.0f / 6.0f);
            EXPECT_EQ (page->chart->getCurve (0).values, resampleToDisplayGrid (expected, 48000.0));
        }

    choose (page->delayBox, 1);
    now += 33;
    tick ();
    auto newest = page->originHistory.back ().second;
    smoothFractionalOctave (newest, 48000.0, 1.0f / 6.0f);
    EXPECT_EQ (page->chart->getCurve (0).values, resampleToDisplayGrid (newest, 48000.0));
    EXPECT_EQ (page->chart->getCurve (0).name, "Origin");
    EXPECT_EQ (page->chart->getCurve (1).name, "Mic");
    EXPECT_EQ (page->chart->getCurve (0).freqs, liveEqDisplayGrid ());
}

TEST_F (LiveEQPanelTest, XoverCurveAndBars)
{
    const std::vector<float> f (8193, 1.0f), db (8193, -6.0f);
    page->setXoverCurve (f, db);
    EXPECT_FALSE (page->chart->getCurve (2).visible && !page->chart->getCurve (2).values.empty ());
    click (page->xoverButton);
    EXPECT_TRUE (page->xoverOn);
    EXPECT_EQ (page->chart->getCurve (2).values, db);
    EXPECT_EQ (page->chart->getCurve (2).name, "Xover");
    EXPECT_TRUE (page->chart->getCurve (2).drawAsLine);
    click (page->xoverButton);
    EXPECT_TRUE (page->chart->getCurve (2).values.empty ());
    click (page->barsButton);
    EXPECT_TRUE (page->chart->barMode);
    EXPECT_TRUE (page->barsButton.getToggleState ());
}

TEST_F (LiveEQPanelRealTime, SpectrumAutoEqReachesTheTargetWithinThirtySecondsOfSignal)
{
    click (page->autoButton);
    click (page->playButton);
    const auto start = sim.getBlocksProcessed ();
    const auto worstDeviation = [this] { return worstTargetDeviation (*engine); };
    EXPECT_NEAR (worstDeviation (), 3.0 * std::log2 (5.0), 0.01); // flat EQ: 10 kHz stands 7 dB too high
    const bool reached = pumpUntil ([&] { return worstDeviation () <= 1.0; }, 30.0);
    std::cout << "Auto EQ: worst band deviation " << worstDeviation () << " dB after " << signalSecondsSince (start)
              << " s of signal; 10 kHz band at " << page->bandGains[27] << " dB\n";
    EXPECT_TRUE (reached);
    EXPECT_TRUE (page->hasScore);
    saveScreenshot (render (*page), "LiveEQPanel_playing");
}

TEST_F (LiveEQPanelRealTime, FilesPlayAndLoopAndAnUnreadableFileChangesNothing)
{
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    const auto tone = testsig::sine (24000, 48000.0, 1000.0, 0.5);
    // Lifted above zero for the FLAC file: the framework's FLAC reader left-shifts negative
    // samples, which the sanitizer build stops on.
    auto lifted = testsig::sine (24000, 48000.0, 1000.0, 0.3);
    for (auto& v : lifted)
        v += 0.35f;
    struct Case
    {
        juce::File file;
        double length;
    };
    const Case cases[] = {
        {writeAudio (wav, "tone.wav", tone, 16), 0.5},
        {writeAudio (flac, "tone.flac", lifted, 16), 0.5},
        {testData.getChildFile ("LiveEQTone.mp3"), 1.0},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.file.existsAsFile ()) << c.file.getFullPathName ();
        page->fileChosen (c.file);
        const auto name = c.file.getFileName ();
        EXPECT_EQ (engine->fileName, name);
        EXPECT_EQ (page->fileLabel.getText (), name);
        EXPECT_EQ (page->sourceBox.getSelectedId (), 2);
        EXPECT_TRUE (engine->playing.load ()) << name;
        EXPECT_EQ (page->playButton.getButtonText (), "Stop");
        EXPECT_NEAR (engine->fileLengthSeconds.load (), c.length, 0.06) << name; // MP3 frames pad the end
        EXPECT_TRUE (page->positionSlider.isVisible ());
        EXPECT_TRUE (page->positionSlider.isEnabled ());

        // It plays past its end and starts again from the top.
        double highest = 0.0;
        const bool looped = pumpUntil (
            [&]
            {
                const double p = engine->filePositionSeconds.load ();
                highest = std::max (highest, p);
                return highest > 0.6 * c.length && p < 0.3 * c.length;
            },
            10.0 * c.length + 5.0);
        EXPECT_TRUE (looped) << name;
        // And it is heard: the played spectrum peaks at 1 kHz.
        std::vector<float> played;
        ASSERT_TRUE (engine->outputAnalyzer->readSpectrum (played));
        const auto peak = std::max_element (played.begin () + 10, played.end ()) - played.begin (); // above DC
        EXPECT_NEAR ((double) peak * 48000.0 / 16384.0, 1000.0, 6.0) << name;
        EXPECT_EQ (page->timeLabel.getText ().fromFirstOccurrenceOf (" / ", false, false),
                   formatMinutesSeconds (engine->fileLengthSeconds.load ()));
    }

    auto bad = tempDir ().getChildFile ("broken.wav");
    bad.replaceWithText ("this is not audio");
    juce::int64 now = 0;
    page->clock = [&now] { return now; };
    page->fileChosen (bad);
    EXPECT_EQ (page->fileLabel.getText (), "Load failed: broken.wav");
    EXPECT_EQ (page->fileLabel.findColour (juce::Label::textColourId), juce::Colour (0xffff453a));
    EXPECT_EQ (engine->fileName, "LiveEQTone.mp3");
    EXPECT_TRUE (engine->playing.load ());
    EXPECT_EQ (page->sourceBox.getSelectedId (), 2);
    EXPECT_EQ (page->playButton.getButtonText (), "Stop");
    // The refresh keeps the refusal readable; after the hold it shows the file that still plays.
    page->updatePlaybackDisplay ();
    EXPECT_EQ (page->fileLabel.getText (), "Load failed: broken.wav");
    now += LiveEQPanel::loadFailureHoldMs;
    page->updatePlaybackDisplay ();
    EXPECT_EQ (page->fileLabel.getText (), "LiveEQTone.mp3");
    page->stopActivity ();
    EXPECT_FALSE (engine->playing.load ());
    EXPECT_EQ (page->playButton.getButtonText (), "Play");
}

// A readable file without samples is refused like an unreadable one; looped, it would stop the
// program. The file playing before plays on.
TEST_F (LiveEQPanelRealTime, AFileWithoutSamplesIsRefusedAndTheFileBeforePlaysOn)
{
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    juce::AiffAudioFormat aiff;
    juce::OggVorbisAudioFormat ogg;
    // The smallest WAV: a 16-bit mono header whose data chunk is empty.
    auto header = tempDir ().getChildFile ("header-only.wav");
    juce::MemoryOutputStream bytes;
    bytes.write ("RIFF", 4);
    bytes.writeInt (36);
    bytes.write ("WAVEfmt ", 8);
    bytes.writeInt (16);
    bytes.writeShort (1);
    bytes.writeShort (1);
    bytes.writeInt (48000);
    bytes.writeInt (96000);
    bytes.writeShort (2);
    bytes.writeShort (16);
    bytes.write ("data", 4);
    bytes.writeInt (0);
    ASSERT_TRUE (header.replaceWithData (bytes.getData (), bytes.getDataSize ()));
    ASSERT_EQ (header.getSize (), 44);
    const juce::File empty[] = {writeAudio (wav, "empty.wav", {}, 16), writeAudio (flac, "empty.flac", {}, 16),
                                writeAudio (aiff, "empty.aiff", {}, 16), writeAudio (ogg, "empty.ogg", {}, 16), header};

    juce::int64 now = 0;
    page->clock = [&now] { return now; };
    // The page's refresh, one 33 ms tick after another.
    const auto refreshFor = [&] (juce::int64 ms)
    {
        for (const auto end = now + ms; now < end;)
        {
            now += 33;
            page->timerCallback ();
        }
    };

    page->fileChosen (writeAudio (wav, "before.wav", testsig::sine (24000, 48000.0, 1000.0, 0.5), 16));
    ASSERT_EQ (engine->fileName, "before.wav");
    for (const auto& file : empty)
    {
        const auto name = file.getFileName ();
        ASSERT_TRUE (file.existsAsFile ()) << name;
        std::unique_ptr<juce::AudioFormatReader> reader (engine->formatManager.createReaderFor (file));
        ASSERT_NE (reader, nullptr) << name; // readable, only empty
        EXPECT_EQ (reader->lengthInSamples, 0) << name;

        const double position = engine->filePositionSeconds.load ();
        page->fileChosen (file);
        EXPECT_EQ (page->fileLabel.getText (), "Load failed: " + name);
        EXPECT_EQ (page->fileLabel.findColour (juce::Label::textColourId), juce::Colour (0xffff453a)) << name;
        EXPECT_EQ (engine->fileName, "before.wav") << name;
        EXPECT_NEAR (engine->fileLengthSeconds.load (), 0.5, 1e-9) << name;
        EXPECT_TRUE (engine->playing.load ()) << name;
        EXPECT_EQ (page->playButton.getButtonText (), "Stop") << name;
        // The file before goes on playing (and the program with it).
        EXPECT_TRUE (pumpUntil ([&] { return engine->filePositionSeconds.load () != position; }, 5.0)) << name;
        // The refusal stays readable over the playing file's refresh until the next load.
        refreshFor (1000);
        EXPECT_EQ (page->fileLabel.getText (), "Load failed: " + name);
        EXPECT_EQ (page->fileLabel.findColour (juce::Label::textColourId), juce::Colour (0xffff453a)) << name;
    }
    saveScreenshot (render (*page), "LiveEQPanel_loadFailedWhilePlaying");
    // After the hold the playing file's name is back.
    refreshFor (LiveEQPanel::loadFailureHoldMs - 1000);
    EXPECT_EQ (page->fileLabel.getText (), "before.wav");
    EXPECT_EQ (page->fileLabel.findColour (juce::Label::textColourId), juce::Colour (0xff9a9aa2));
}

TEST_F (LiveEQPanelRealTime, PositionSliderShowsTheTimeWhileDraggingAndSeeksOnRelease)
{
    juce::WavAudioFormat wav;
    page->fileChosen (writeAudio (wav, "long.wav", testsig::sine (15 * 48000, 48000.0, 250.0, 0.25), 16));
    ASSERT_TRUE (engine->playing.load ());
    ASSERT_NEAR (engine->fileLengthSeconds.load (), 15.0, 1e-9);
    page->timerCallback ();
    auto& slider = page->positionSlider;
    ASSERT_TRUE (slider.isShowing () || slider.isVisible ());
    const auto area = slider.getLocalBounds ().toFloat ();
    const juce::Point<float> from{area.getX () + 20.0f, area.getCentreY ()}, to{area.getCentreX (), area.getCentreY ()};
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    slider.mouseDown (mouseEvent (slider, from, from, left));
    slider.mouseDrag (mouseEvent (slider, to, from, left));
    EXPECT_TRUE (page->draggingPosition);
    const double value = slider.getValue ();
    EXPECT_GT (value, 0.3);
    EXPECT_LT (value, 0.7);
    EXPECT_EQ (page->timeLabel.getText (), formatMinutesSeconds (value * 15.0) + " / 0:15");
    page->timerCallback (); // the refresh leaves a dragged slider alone
    EXPECT_EQ (slider.getValue (), value);
    EXPECT_EQ (engine->seekRequestSeconds.load (), -1.0);

    slider.mouseUp (mouseEvent (slider, to, from, {}));
    EXPECT_FALSE (page->draggingPosition);
    const double target = value * 15.0;
    EXPECT_TRUE (pumpUntil ([&] { return engine->filePositionSeconds.load () >= target; }, 5.0));
    EXPECT_LT (engine->filePositionSeconds.load (), target + 1.0);
}

TEST_F (LiveEQPanelTest, PlayWithTheFileSourceAndNoFileOpensTheChooser)
{
    choose (page->sourceBox, 2);
    ASSERT_NE (page->fileChooser, nullptr); // choosing the source without a file opens it
    EXPECT_TRUE (page->positionSlider.isVisible ());
    EXPECT_FALSE (page->positionSlider.isEnabled ());
    EXPECT_EQ (page->timeLabel.getText (), juce::String::fromUTF8 ("파일 없음"));
    page->fileChooser.reset ();
    click (page->playButton);
    EXPECT_NE (page->fileChooser, nullptr);
    EXPECT_FALSE (engine->playing.load ());
    page->fileChooser.reset ();
    page->fileChosen ({}); // cancelled
    EXPECT_EQ (page->sourceBox.getSelectedId (), 1);
    EXPECT_FALSE (page->positionSlider.isVisible ());
    EXPECT_FALSE (engine->playing.load ());
}

// The transfer view of a flat path of pure delay: the H1 curve lies flat at the microphone's
// level, the delay-corrected phase is near 0 and the coherence near 1; a result without
// signal clears the score.
TEST_F (LiveEQPanelTest, TransferViewShowsTheFlatPathWithItsPhaseAndCoherence)
{
    click (page->viewButton);
    click (page->playButton);
    for (int r = 0; r < 2; ++r)
    {
        ASSERT_TRUE (stepToTransferResult ());
        page->timerCallback ();
    }
    const auto& h1 = page->chart->getCurve (1);
    EXPECT_EQ (h1.name, "Mic (H1)");
    ASSERT_EQ (h1.values.size (), 100u);
    const auto& grid = liveEqDisplayGrid ();
    float lo = 1e9f, hi = -1e9f;
    for (size_t i = 0; i < grid.size (); ++i)
        if (grid[i] >= 100.0f && grid[i] <= 10000.0f)
        {
            lo = std::min (lo, h1.values[i]);
            hi = std::max (hi, h1.values[i]);
        }
    EXPECT_LT (hi - lo, 1.0f);

    const auto& strip = *page->strip;
    ASSERT_EQ (strip.phaseDeg.size (), 8193u);
    ASSERT_EQ (strip.coherence.size (), 8193u);
    double worstPhase = 0.0, lowestCoherence = 1.0;
    for (size_t k = 0; k < strip.phaseDeg.size (); ++k)
    {
        const double f = (double) k * 48000.0 / 16384.0;
        if (f < 100.0 || f > 10000.0)
            continue;
        // What a peak refined to within a quarter sample leaves of the delay, plus 2 degrees.
        const double allowed = 2.0 + 360.0 * f * 0.25 / 48000.0;
        worstPhase = std::max (worstPhase, (double) std::abs (strip.phaseDeg[k]) / allowed);
        lowestCoherence = std::min (lowestCoherence, (double) strip.coherence[k]);
    }
    EXPECT_LT (worstPhase, 1.0);
    EXPECT_GT (lowestCoherence, 0.95);
    std::cout << "H1 spread " << hi - lo << " dB, worst phase " << worstPhase << " of its allowance, lowest coherence "
              << lowestCoherence << "\n";
    ASSERT_TRUE (page->hasScore);

    // A result while the microphone is silent clears the score; the next one starts it afresh.
    sim.setMicMuted (true);
    sim.step (40);
    ASSERT_TRUE (stepToTransferResult ());
    page->timerCallback ();
    EXPECT_FALSE (page->hasScore);
    EXPECT_FALSE (page->gauge->getHasScore ());
    sim.setMicMuted (false);
    sim.step (40);
    ASSERT_TRUE (stepToTransferResult ());
    page->timerCallback ();
    EXPECT_TRUE (page->gauge->getHasScore ());
    EXPECT_TRUE (page->hasScore);
}
