#include "live/SPLPanel.h"

#include "engine/AudioEngine.h"
#include "engine/ChannelTarget.h"
#include "engine/MicCalibration.h"
#include "engine/ReferenceLevels.h"
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"
#include "support/Signals.h"
#include "support/WidgetImages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace widgetimg;

namespace
{
// The engine's pink noise at 25 % (gain 0.0625) in the long run.
constexpr double playedLevelDb = -38.33;

class SPLPanelTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        sim.setClock (SimClock::stepped);
        sim.setScene (SimScene::plainCar ());
        sim.patchOutput (1, -1); // the engine plays every output; one path of gain 0.5 only
        getReferenceLevels ().micInputChannel = 0;
        getMicCalibration ().clear ();
        AudioEngine::seedNoise (2718);
        engine = std::make_unique<AudioEngine> ();
        engine->openDevice (openDefaultAudioDevice);
        ASSERT_NE (engine->deviceManager.getCurrentAudioDevice (), nullptr);
        auto setup = engine->deviceManager.getAudioDeviceSetup ();
        setup.sampleRate = 48000.0;
        setup.bufferSize = 480;
        ASSERT_EQ (engine->deviceManager.setAudioDeviceSetup (setup, true), "");
        page = std::make_unique<SPLPanel> (*engine);
        page->setSize (1230, 700);
    }

    void TearDown () override
    {
        page.reset ();
        engine.reset ();
        sim.resetScene ();
        sim.setClock (SimClock::realTime);
    }

    // The button's own click handler, run at once (triggerClick only posts it).
    static void click (juce::Button& b) { b.onClick (); }

    // One second of blocks, then a tick.
    void tickSecond ()
    {
        sim.step (100);
        page->timerCallback ();
    }

    // Steps block by block, each served by the live analyser's worker, until a result is ready; then ticks.
    bool tickOnTransferResult ()
    {
        auto& analyser = *engine->liveAnalyzer;
        for (int blocks = 0; blocks < 4000; ++blocks)
        {
            const auto served = analyser.getWakeUpsServed ();
            sim.step (1);
            const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (20);
            while (analyser.getWakeUpsServed () == served && std::chrono::steady_clock::now () < until)
                std::this_thread::sleep_for (std::chrono::microseconds (50));
            if (analyser.resultReady.load ())
            {
                page->timerCallback ();
                return true;
            }
        }
        return false;
    }

    // A response per linear bin (8193 bins at 48 kHz) from a function of frequency.
    static std::vector<float> responseOf (const std::function<double (double)>& dbAt)
    {
        std::vector<float> r (8193);
        for (size_t i = 0; i < r.size (); ++i)
            r[i] = (float) dbAt (std::max (1.0, (double) i * 24000.0 / 8192.0));
        return r;
    }

    SimulatedAudio& sim = SimulatedAudio::get ();
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<SPLPanel> page;
};
} // namespace

TEST_F (SPLPanelTest, ConstructionSetsTheEngineGainAndTheDefaults)
{
    EXPECT_EQ (page->levelSlider.getValue (), 25.0);
    EXPECT_FLOAT_EQ (engine->outputGain.load (), 0.0625f);
    EXPECT_EQ (page->levelLabel.getText (), "25%  -24.1 dB");
    EXPECT_EQ (page->readoutLabel.getText (), "Mic: -- dBFS");
    EXPECT_EQ (page->calibrationLabel.getText (), "Not calibrated");
    EXPECT_EQ (page->targetLevelLabel.getText (), "Target Lvl: -10.0 dB");
    EXPECT_EQ (page->smoothingBox.getText (), "1/6 Oct");
    EXPECT_EQ (page->startButton.getButtonText (), "Start");
    EXPECT_FALSE (page->gauge->getHasScore ());

    page->levelSlider.setValue (50.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (engine->outputGain.load (), 0.25f);
    EXPECT_EQ (page->levelLabel.getText (), "50%  -12.0 dB");
}

// A full-scale sine filling the window reads -3.0 dBFS, and 97.0 dB SPL with an offset of 100,
// whatever block sizes the device delivers (a block longer than the window included).
TEST_F (SPLPanelTest, FullScaleSineReadsMinusThreeDbfsForAnyBlockSize)
{
    page->setSplCalibration (100.0f, true);
    EXPECT_EQ (page->calibrationLabel.getText (), "Cal offset: 100.0 dB  (Reference Level)");
    // Silence first, then more than a second of sine: only the sine may remain in the window.
    std::vector<float> signal (30000, 0.0f);
    const auto sine = testsig::sine (48000 + 333, 48000.0, 1000.0);
    signal.insert (signal.end (), sine.begin (), sine.end ());
    for (int block : {1, 7, 64, 4095, 8192, 60000})
    {
        page = std::make_unique<SPLPanel> (*engine);
        page->setSplCalibration (100.0f, true);
        page->audioDeviceAboutToStart (engine->deviceManager.getCurrentAudioDevice ());
        std::vector<float> out ((size_t) block);
        for (size_t i = 0; i < signal.size (); i += (size_t) block)
        {
            const int n = (int) std::min<size_t> ((size_t) block, signal.size () - i);
            const float* in[] = {signal.data () + i};
            float* outs[] = {out.data ()};
            page->audioDeviceIOCallbackWithContext (in, 1, outs, 1, n, {});
            EXPECT_EQ (out[0], 0.0f);
        }
        EXPECT_EQ (page->windowCount (), 48000) << block;
        page->timerCallback ();
        EXPECT_EQ (page->readoutLabel.getText (), "SPL: 97.0 dBSPL  (-3.0 dBFS)") << block;
        EXPECT_NEAR (page->measuredDbfs, -3.0103f, 0.002f) << block;
    }
}

// Pink noise through one flat path of gain 0.5 reads the played level - 6.02 dB + the offset.
TEST_F (SPLPanelTest, ReadsThePlayedLevelPlusThePathGainPlusTheOffset)
{
    const float offset = 120.0f;
    page->setSplCalibration (offset, true);
    engine->graphicEqOn = true;
    click (page->startButton);
    ASSERT_TRUE (page->running);
    EXPECT_TRUE (engine->playing.load ());
    EXPECT_FALSE (engine->graphicEqOn.load ());
    EXPECT_EQ (page->startButton.getButtonText (), "Stop");

    tickSecond ();
    double sum = 0.0;
    for (int i = 0; i < 10; ++i)
    {
        tickSecond ();
        sum += page->measuredDbfs + page->splOffsetDb;
    }
    const double expected = playedLevelDb + 20.0 * std::log10 (0.5) + offset;
    EXPECT_NEAR (sum / 10.0, expected, 0.3);
    std::cout << "SPL: mean of ten " << sum / 10.0 << " dB SPL, expected " << expected << "\n";
    EXPECT_TRUE (page->readoutLabel.getText ().startsWith ("SPL: "));
    EXPECT_EQ (page->chart->getCurve (0).name, "SPL");
    EXPECT_TRUE (page->gauge->getHasScore ());
    EXPECT_TRUE (page->statusLabel.getText ().startsWith ("Harman Score: "));

    saveScreenshot (render (*page), "SPLPanel_running");

    click (page->startButton);
    EXPECT_FALSE (page->running);
    EXPECT_FALSE (engine->playing.load ());
    EXPECT_TRUE (engine->graphicEqOn.load ()); // back as it was at Start
    EXPECT_FALSE (engine->filtersOn.load ());
}

// In the transfer mode the response is the path's flat magnitude: a target of the same
// shape scores 100, one tilted t dB/oct scores 100 - 16.25 t.
TEST_F (SPLPanelTest, TransferResponseScoresAgainstTiltedTargets)
{
    click (page->transferButton);
    EXPECT_TRUE (page->transferMode);
    EXPECT_EQ (engine->liveAnalyzerUsers, 0); // stopped: nothing acquired
    click (page->startButton);
    EXPECT_EQ (engine->liveAnalyzerUsers, 1);
    for (int r = 0; r < 3; ++r)
        ASSERT_TRUE (tickOnTransferResult ());
    ASSERT_FALSE (page->response.empty ());

    for (double t : {0.0, 0.5, 1.0, 2.0, -1.5})
    {
        std::vector<float> f, db;
        for (double hz = 20.0; hz <= 20000.0 * 1.001; hz *= std::pow (2.0, 1.0 / 12.0))
        {
            f.push_back ((float) hz);
            db.push_back ((float) (t * std::log2 (hz / 1000.0)));
        }
        page->setTargetCurve (f, db);
        const float s = page->calcHarmanScore (page->response);
        if (t == 0.0)
            EXPECT_GE (s, 99.9f);
        else
            EXPECT_NEAR (s, 100.0 - 16.25 * std::abs (t), 0.5) << t;
        std::cout << "tilt " << t << " dB/oct: score " << s << "\n";
    }

    // Off while running releases; the next Start with it off acquires nothing.
    click (page->transferButton);
    EXPECT_EQ (engine->liveAnalyzerUsers, 0);
    click (page->startButton);
    EXPECT_EQ (engine->liveAnalyzerUsers, 0);
}

TEST_F (SPLPanelTest, ScoreOfSyntheticResponses)
{
    // The default target: flat to 2 kHz, then -3 dB per octave.
    const auto defaultShape = [] (double f) { return -3.0 * std::log2 (std::max (f, 2000.0) / 2000.0); };
    EXPECT_GE (page->calcHarmanScore (responseOf (defaultShape)), 99.9f);
    // Level does not count, shape does.
    EXPECT_GE (page->calcHarmanScore (responseOf ([&] (double f) { return defaultShape (f) - 37.0; })), 99.9f);
    for (double t : {1.0, 3.0})
        EXPECT_NEAR (page->calcHarmanScore (
                         responseOf ([&] (double f) { return defaultShape (f) + t * std::log2 (f / 1000.0); })),
                     100.0 - 16.25 * t, 0.5);
    EXPECT_EQ (page->calcHarmanScore ({}), 0.0f);

    // Target vectors of different lengths count as no custom target.
    page->setTargetCurve ({100.0f, 1000.0f}, {0.0f});
    EXPECT_GE (page->calcHarmanScore (responseOf (defaultShape)), 99.9f);
}

TEST_F (SPLPanelTest, WeakSignalBlocksTheScoreAndCalibrateTakesAnyLevel)
{
    click (page->calibrateButton);
    EXPECT_FLOAT_EQ (page->splOffsetDb, 214.0f);
    EXPECT_EQ (page->calibrationLabel.getText (), "Cal offset: 214.0 dB");

    sim.setMicMuted (true);
    click (page->startButton);
    tickSecond ();
    EXPECT_FALSE (page->gauge->getHasScore ());
    EXPECT_EQ (page->score, 0.0f);
    EXPECT_EQ (page->statusLabel.getText (),
               juce::String::fromUTF8 ("신호가 너무 작습니다 (-200.0 dBFS) — 볼륨을 올리세요"));
}

// The first response places the target at its own 1 kHz level; moving the slider moves
// only the drawn target.
TEST_F (SPLPanelTest, TargetLevelFollowsTheFirstResponseOnceAndMovesOnlyTheOverlay)
{
    page->setTargetCurve ({20.0f, 1000.0f, 20000.0f}, {6.0f, 0.0f, -6.0f});
    // Full level, so the 1 kHz bin level (about -56 dB) lies inside the slider's range.
    page->levelSlider.setValue (100.0, juce::sendNotificationSync);
    click (page->startButton);
    tickSecond ();
    ASSERT_TRUE (page->targetLevelSet);
    const double spacing = 48000.0 * 0.5 / 8192.0;
    const float level1k = bandPowerMeanDb (page->response, spacing, 1000.0f, 1.0f / 3.0f);
    EXPECT_NEAR (page->targetLevelSlider.getValue (), level1k, 0.25);
    EXPECT_EQ (page->targetLevelLabel.getText (),
               "Target Lvl: " + juce::String (page->targetLevelSlider.getValue (), 1) + " dB");
    ASSERT_TRUE (page->chart->isTargetShown ());
    EXPECT_FLOAT_EQ (page->chart->getTargetDb ()[1], (float) page->targetLevelSlider.getValue ());

    const float before = page->calcHarmanScore (page->response);
    page->targetLevelSlider.setValue (-40.0, juce::sendNotificationSync);
    EXPECT_EQ (page->targetLevelLabel.getText (), "Target Lvl: -40.0 dB");
    page->timerCallback ();
    EXPECT_FLOAT_EQ (page->chart->getTargetDb ()[0], -34.0f);
    EXPECT_FLOAT_EQ (page->calcHarmanScore (page->response), before);

    click (page->fitButton);
    EXPECT_NEAR (page->targetLevelSlider.getValue (), bandPowerMeanDb (page->response, spacing, 1000.0f, 1.0f / 3.0f),
                 0.25);
}

TEST_F (SPLPanelTest, BarsButtonSwitchesTheChartsBarMode)
{
    click (page->barsButton);
    EXPECT_TRUE (page->chart->barMode);
    EXPECT_TRUE (page->barsButton.getToggleState ());
    click (page->startButton);
    tickSecond ();
    tickSecond ();
    saveScreenshot (render (*page), "SPLPanel_bars");
    click (page->barsButton);
    EXPECT_FALSE (page->chart->barMode);
}

// A flat path scores the same whether the page reads the microphone spectrum of its pink noise
// (whose own 3 dB/oct fall is the test signal, not the car) or the transfer function; both are
// the truth: a flat response against the built-in target. The drawn curve stays the spectrum.
TEST_F (SPLPanelTest, SpectrumScoreOfAFlatPathMatchesItsTransferScore)
{
    const float truth = page->calcHarmanScore (responseOf ([] (double) { return 0.0; }));
    float scores[2] = {};
    for (bool transfer : {false, true})
    {
        page->response.clear ();
        if (transfer != page->transferMode)
            click (page->transferButton);
        click (page->startButton);
        for (int t = 0; t < 20; ++t)
            if (transfer)
                ASSERT_TRUE (tickOnTransferResult ());
            else
                tickSecond ();
        ASSERT_TRUE (page->gauge->getHasScore ());
        scores[transfer] = page->score;
        if (!transfer)
        {
            // Drawn as measured: pink noise falls about 10 dB from 100 Hz to 1 kHz.
            const double binHz = 24000.0 / 8192.0;
            EXPECT_NEAR (bandPowerMeanDb (page->response, binHz, 100.0f, 1.0f / 3.0f) -
                             bandPowerMeanDb (page->response, binHz, 1000.0f, 1.0f / 3.0f),
                         10.0, 1.5);
        }
        click (page->startButton);
    }
    std::cout << "flat path: spectrum score " << scores[0] << ", transfer score " << scores[1] << ", truth " << truth
              << "\n";
    EXPECT_NEAR (scores[0], scores[1], 3.0f);
    EXPECT_NEAR (scores[1], truth, 3.0f);
}
