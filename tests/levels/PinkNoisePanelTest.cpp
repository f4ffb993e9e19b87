/*
 * Tests a page that plays seeded pink noise to every output at a gain set by the level slider: the
 * square of the percentage, so 32% gives 0.1024. While running, each timer tick reads the
 * microphone spectrum from the engine's analyser into a live curve. It also keeps an average over
 * a history whose length the averaging combo sets, plus stored snapshots, all drawn as curves on
 * the page's display. The fixture opens the simulated car at 48000 Hz in 512-sample blocks and
 * drives both sound and ticks by hand, so each tick sees exactly one fresh analyser frame.
 */
#include "levels/PinkNoisePanel.h"

#include "engine/AudioEngine.h"
#include "engine/ReferenceLevels.h"
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"
#include "support/AllocationCounter.h"
#include "support/Gui.h"
#include "widgets/PanelHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace
{
// triggerClick delivers the click through the message queue, so the helper queues a marker behind
// it and pumps until the marker has run; by then the click has been handled.
void click (juce::Button& b)
{
    b.triggerClick ();
    std::atomic<bool> done{false};
    juce::MessageManager::callAsync ([&done] { done = true; });
    while (!done)
        testgui::pump (2);
}

class PinkNoisePanelTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        sim.setClock (SimClock::stepped);
        auto scene = SimScene::plainCar ();
        scene.speakers[0] = SimSpeaker::plain ("Front Left", 2.0, 0.5f);
        scene.outputSpeaker = {{0, -1}};
        sim.setScene (scene);
        // The microphone channel is set in the shared reference levels before the engine is built.
        getReferenceLevels ().micInputChannel = 0;
        engine = std::make_unique<AudioEngine> ();
        engine->openDevice (openDefaultAudioDevice);
        ASSERT_NE (engine->deviceManager.getCurrentAudioDevice (), nullptr);
        auto s = engine->deviceManager.getAudioDeviceSetup ();
        s.sampleRate = 48000.0;
        s.bufferSize = 512;
        ASSERT_EQ (engine->deviceManager.setAudioDeviceSetup (s, true), "");
        page = std::make_unique<PinkNoisePanel> (*engine);
        // A fixed seed lets the callback test compare the page's output with a reference generator
        // of seed 99.
        page->pink = PinkNoiseGenerator (99);
        page->setSize (1200, 700);
    }

    void TearDown () override
    {
        page.reset ();
        engine.reset ();
        sim.resetScene ();
        sim.setClock (SimClock::realTime);
    }

    // Start as a click does, without running the message loop: the test ticks by itself, once per
    // fresh analyser frame, so the page's own 33 ms timer is stopped before it can fire.
    void start ()
    {
        page->startButton.onClick ();
        EXPECT_TRUE (page->isTimerRunning ());
        // From here on, timerCallback runs only from frame, so each tick reads exactly one new
        // frame.
        page->stopTimer ();
    }

    // One analyser frame of fresh sound (32 blocks of 512 = 16384 samples), then a tick.
    void frame ()
    {
        sim.step (32);
        page->timerCallback ();
    }

    SimulatedAudio& sim = SimulatedAudio::get ();
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<PinkNoisePanel> page;
};
} // namespace

TEST_F (PinkNoisePanelTest, StartsIdleAtThirtyTwoPercent)
{
    EXPECT_EQ (page->levelSlider.getValue (), 32.0);
    EXPECT_EQ (page->levelLabel.getText (), "32%  -19.8 dB");
    // 32% squared is 0.1024, and 20 log10 0.1024 is the -19.8 dB shown in the label.
    EXPECT_FLOAT_EQ (page->gain.load (), 0.1024f);
    testgui::pump (20); // the slider's own notification changes nothing
    EXPECT_FLOAT_EQ (page->gain.load (), 0.1024f);
    EXPECT_EQ (page->averagingCombo.getText (), "Avg x3");
    EXPECT_EQ (page->averagingCount (), 3);
    EXPECT_FALSE (page->running);
    EXPECT_FALSE (page->isTimerRunning ());
    EXPECT_EQ (page->statusLabel.getText (), "");

    struct Case
    {
        double percent;
        float gain;
    };
    // 5% gives 0.05 squared, 0.0025; 50% gives 0.25; 100% gives full gain.
    for (const Case k : {Case{5.0, 0.0025f}, Case{100.0, 1.0f}, Case{50.0, 0.25f}})
    {
        page->levelSlider.setValue (k.percent, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (page->gain.load (), k.gain) << k.percent;
        EXPECT_EQ (page->levelLabel.getText (), levelPercentText (k.percent));
    }

    // A snapshot before any measurement is ignored.
    click (page->snapshotButton);
    EXPECT_TRUE (page->snapshots.empty ());
    EXPECT_EQ (page->statusLabel.getText (), "");
}

TEST_F (PinkNoisePanelTest, CallbackWritesTheNoiseToEveryOutput)
{
    const int n = 700;
    PinkNoiseGenerator reference (99);
    std::vector<float> expected ((size_t) n);
    reference.fill (expected.data (), n, 0.1024f);

    std::vector<std::vector<float>> out (3, std::vector<float> ((size_t) n, 0.3f));
    // A null output is skipped and keeps its 0.3, while each present output receives the same n
    // samples the reference produces at gain 0.1024, all inside one allocation-free call.
    float* outputs[] = {nullptr, out[1].data (), out[2].data ()};
    {
        testalloc::CountAllocations counter;
        page->audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 3, n, {});
        EXPECT_EQ (counter.count (), 0u);
    }
    EXPECT_EQ (out[0], std::vector<float> ((size_t) n, 0.3f));
    EXPECT_EQ (out[1], expected);
    EXPECT_EQ (out[2], expected);

    float* none[] = {nullptr};
    // One call passes a single null channel and the other passes no channel array at all; both
    // must simply return.
    page->audioDeviceIOCallbackWithContext (nullptr, 0, none, 1, n, {});
    page->audioDeviceIOCallbackWithContext (nullptr, 0, nullptr, 0, n, {});
}

TEST_F (PinkNoisePanelTest, AveragedSpectrumOfAFlatPathIsFlatPerThirdOctave)
{
    // Id 4 holds ten spectra, as the loop below checks.
    page->averagingCombo.setSelectedId (4, juce::dontSendNotification);
    start ();
    ASSERT_TRUE (page->running);
    EXPECT_EQ (page->startButton.getButtonText (), "Stop");
    EXPECT_EQ (page->statusLabel.getText (), "Measuring...");

    // Right after Start the mean runs over 1, 2, ... spectra, then always the last ten.
    std::vector<std::vector<float>> lives;
    for (int k = 1; k <= 13; ++k)
    {
        frame ();
        lives.push_back (page->live);
        // After k ticks the history holds min(k, 10) spectra: 3 after the third tick, 10 from the
        // tenth on. The expected mean is their elementwise sum divided by that count.
        const size_t held = std::min<size_t> ((size_t) k, 10);
        ASSERT_EQ (page->history.size (), held);
        std::vector<float> mean (page->live.size (), 0.0f);
        for (size_t j = lives.size () - held; j < lives.size (); ++j)
            for (size_t i = 0; i < mean.size (); ++i)
                mean[i] += lives[j][i];
        for (auto& v : mean)
            v /= (float) held;
        ASSERT_EQ (page->averaged, mean) << k;
    }
    EXPECT_EQ (page->frameCount, 13);
    EXPECT_EQ (page->statusLabel.getText (), "Measuring... (13 frames)");

    // The live curve is the engine's microphone spectrum (no calibration loaded).
    std::vector<float> mic;
    ASSERT_TRUE (engine->micAnalyzer->readSpectrum (mic));
    EXPECT_EQ (page->live, mic);
    // Curve 0 is the live spectrum, curve 1 the average, and curves 2 to 5 the snapshot slots.
    const auto& liveCurve = page->display->getCurve (0);
    EXPECT_EQ (liveCurve.name, "Live");
    EXPECT_EQ (liveCurve.colour, juce::Colour (0xff64d2ff));
    EXPECT_TRUE (liveCurve.fill);
    EXPECT_EQ (liveCurve.values, page->live);
    const auto& avgCurve = page->display->getCurve (1);
    EXPECT_EQ (avgCurve.name, "Avg");
    EXPECT_EQ (avgCurve.colour, juce::Colour (0xff30d158));
    EXPECT_FALSE (avgCurve.fill);
    EXPECT_EQ (avgCurve.values, page->averaged);

    // Bin powers summed per third octave, 100 Hz .. 10 kHz: pink noise through a flat path is flat.
    const double binHz = 48000.0 / 16384.0;
    std::vector<double> x, y;
    for (int k = 0; k <= 20; ++k)
    {
        const double centre = 100.0 * std::pow (2.0, k / 3.0);
        const int lo = (int) std::ceil (centre * std::pow (2.0, -1.0 / 6.0) / binHz);
        const int hi = (int) std::floor (centre * std::pow (2.0, 1.0 / 6.0) / binHz);
        double power = 0.0;
        for (int b = lo; b <= hi; ++b)
            power += std::pow (10.0, page->averaged[(size_t) b] / 10.0);
        x.push_back (std::log2 (centre / 1000.0));
        y.push_back (10.0 * std::log10 (power));
    }
    // Fits a least-squares line of band level against octaves from 1 kHz; its slope must stay
    // within 0.4 dB per octave, and no band may stray 4 dB from the line.
    const double mx = std::accumulate (x.begin (), x.end (), 0.0) / (double) x.size ();
    const double my = std::accumulate (y.begin (), y.end (), 0.0) / (double) y.size ();
    double sxy = 0.0, sxx = 0.0;
    for (size_t i = 0; i < x.size (); ++i)
    {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    const double slope = sxy / sxx;
    EXPECT_NEAR (slope, 0.0, 0.4) << "dB per octave";
    double worst = 0.0;
    for (size_t i = 0; i < x.size (); ++i)
        worst = std::max (worst, std::abs (y[i] - (my + slope * (x[i] - mx))));
    EXPECT_LT (worst, 4.0);

    // Fewer spectra drop the oldest at the next tick; Instant empties the history.
    page->averagingCombo.setSelectedId (2, juce::dontSendNotification);
    frame ();
    // Id 2 caps the history at three at the next tick, dropping the oldest seven.
    EXPECT_EQ (page->history.size (), 3u);
    page->averagingCombo.setSelectedId (1, juce::dontSendNotification);
    frame ();
    EXPECT_TRUE (page->history.empty ());
    EXPECT_EQ (page->averaged, page->live);
    page->averagingCombo.setSelectedId (3, juce::dontSendNotification);
    frame ();
    // After Instant cleared the history, it refills with one spectrum per tick, and the mean of a
    // single spectrum is the live curve.
    EXPECT_EQ (page->history.size (), 1u);
    EXPECT_EQ (page->averaged, page->live);

    testgui::saveScreenshot (testgui::render (*page), "PinkNoisePanel_flatPath.png");

    // Stop keeps the curves; the noise stops.
    click (page->startButton);
    EXPECT_FALSE (page->running);
    EXPECT_FALSE (page->isTimerRunning ());
    EXPECT_EQ (page->startButton.getButtonText (), "Start");
    // The 13 frames above plus three more make 16.
    EXPECT_EQ (page->statusLabel.getText (), "Stopped  (16 frames)");
    EXPECT_EQ (page->display->getCurve (0).values, page->live);
    // 40 blocks of silence refill the analyser, so the mic spectrum shows that the noise has
    // stopped.
    sim.step (40);
    ASSERT_TRUE (engine->micAnalyzer->readSpectrum (mic));
    EXPECT_LT (*std::max_element (mic.begin (), mic.end ()), -150.0f);

    // A new Start counts from one again.
    start ();
    frame ();
    // The frame count restarts at one.
    EXPECT_EQ (page->statusLabel.getText (), "Measuring... (1 frames)");
    page->stopActivity ();
    EXPECT_FALSE (page->running);
}

TEST_F (PinkNoisePanelTest, SnapshotsCycleThroughTheFourFreeSlots)
{
    start ();
    // Five colours serve four slots. Snapshot n goes to slot 2 + (n - 1) % 4 with colour (n - 1) %
    // 5, so snapshot 9 lands in slot 2 with colour 3, and snapshot 6 in slot 3 with colour 0.
    const juce::uint32 colours[] = {0xfff87171, 0xfffbbf24, 0xff6bcb77, 0xff60a5fa, 0xffc084fc};
    for (int n = 1; n <= 9; ++n)
    {
        frame ();
        click (page->snapshotButton);
        ASSERT_EQ (page->snapshots.size (), (size_t) n);
        // Each snapshot copies the live spectrum of that moment.
        EXPECT_EQ (page->snapshots.back (), page->live);
        EXPECT_EQ (page->statusLabel.getText (), "Snapshot " + juce::String (n) + " saved");
        const int slot = 2 + (n - 1) % 4;
        const auto& c = page->display->getCurve (slot);
        EXPECT_EQ (c.name, ("Snap " + juce::String (n)).toStdString ());
        EXPECT_EQ (c.colour, juce::Colour (colours[(n - 1) % 5]));
        EXPECT_FALSE (c.fill);
        EXPECT_TRUE (c.visible);
        EXPECT_EQ (c.values, page->live);
        if (n == 4)
            testgui::saveScreenshot (testgui::render (*page), "PinkNoisePanel_snapshots.png");
    }
    // Live and average are never overwritten.
    EXPECT_EQ (page->display->getCurve (0).name, "Live");
    EXPECT_EQ (page->display->getCurve (1).name, "Avg");
    // Snapshots 6 to 9 are the four shown; their colours continue the five-colour cycle.
    EXPECT_EQ (page->display->getCurve (2).name, "Snap 9");
    EXPECT_EQ (page->display->getCurve (2).colour, juce::Colour (colours[3]));
    EXPECT_EQ (page->display->getCurve (3).name, "Snap 6");
    EXPECT_EQ (page->display->getCurve (3).colour, juce::Colour (colours[0]));

    // Snapshots survive Stop and Start.
    page->stopActivity ();
    // After stopActivity, this click starts measuring again, and all nine snapshots remain.
    click (page->startButton);
    EXPECT_EQ (page->snapshots.size (), 9u);
    page->stopActivity ();
}
