#include "tuning/XoverPanel.h"

#include "engine/AudioEngine.h"
#include "engine/ChannelTarget.h"
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"
#include "support/Gui.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
// A click as the user makes it: the button reacts on the message loop.
void click (juce::Button& b)
{
    b.triggerClick ();
    testgui::pump (20);
}
// The page's preview on the simulated car with one plain path: the engine's live transfer
// function must be the filters the page set.
class XoverPreviewOnSimulatedCar : public ::testing::Test
{
protected:
    void SetUp () override
    {
        sim.setClock (SimClock::stepped);
        auto scene = SimScene::plainCar ();
        scene.outputSpeaker = {{0, -1}}; // both doors together comb
        pathGain = scene.speakers[0].gain;
        sim.setScene (scene);
        AudioEngine::seedNoise (20240101);
        engine = std::make_unique<AudioEngine> ();
        engine->openDevice (openDefaultAudioDevice);
        auto* device = engine->deviceManager.getCurrentAudioDevice ();
        ASSERT_NE (device, nullptr);
        ASSERT_EQ (device->getName (), "Simulated car");
        auto setup = engine->deviceManager.getAudioDeviceSetup ();
        setup.sampleRate = 48000.0;
        setup.bufferSize = 512;
        ASSERT_EQ (engine->deviceManager.setAudioDeviceSetup (setup, true), "");
        page = std::make_unique<XoverPanel> (*engine);
        page->setSize (1230, 700);
    }

    void TearDown () override
    {
        page.reset ();
        engine.reset ();
        sim.resetScene ();
        sim.replug ();
        sim.setClock (SimClock::realTime);
    }

    // Steps one block at a time, each once the analyser's worker has served it, until it publishes.
    bool stepUntilLiveResult (TransferFunctionResult& out, int maxBlocks)
    {
        auto& analyser = *engine->liveAnalyzer;
        for (int blocks = 0; blocks < maxBlocks; ++blocks)
        {
            const auto served = analyser.getWakeUpsServed ();
            sim.step (1);
            if (analyser.enabled.load () && engine->playing.load ())
                while (analyser.getWakeUpsServed () == served)
                    std::this_thread::yield ();
            if (analyser.resultReady.load ())
            {
                analyser.getResult (out);
                return out.valid;
            }
        }
        return false;
    }

    SimulatedAudio& sim = SimulatedAudio::get ();
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<XoverPanel> page;
    float pathGain = 1.0f;
};
} // namespace

TEST_F (XoverPreviewOnSimulatedCar, LiveResponseIsTheHighPassAndBandThePageSet)
{
    const double fs = 48000.0;
    page->hpfSlider.setValue (80.0, juce::sendNotificationSync); // 24 dB/oct Linkwitz-Riley
    click (page->addBandButton);
    page->rows[0]->gainSlider.setValue (6.0, juce::sendNotificationSync); // 1000 Hz, Q 1

    // Long frames and a long average: 40 Hz lies some 27 dB down.
    const int order = 16;
    auto settings = engine->liveAnalyzer->getSettings ();
    settings.fftOrder = order;
    settings.averaging = 0.95f;
    settings.minFrames = 30;
    engine->liveAnalyzer->setSettings (settings);
    engine->acquireLiveAnalyzer ();
    click (page->previewButton); // starts the engine's pink noise
    ASSERT_TRUE (engine->playing.load ());
    TransferFunctionResult r;
    ASSERT_TRUE (stepUntilLiveResult (r, 40000));
    engine->releaseLiveAnalyzer ();

    const auto band = testsig::rbjPeaking (fs, 1000.0, 1.0, 6.0);
    const double pathDb = 20.0 * std::log10 ((double) pathGain);
    const int N = 1 << order;
    double worst = 0, worstHz = 0;
    for (int k = (int) std::ceil (40.0 * N / fs); k <= (int) (10000.0 * N / fs); ++k)
    {
        const double hz = k * fs / N;
        const double expected = filterMagnitudeDb (hz, fs, 80.0f, 24, 0, true) + band.magnitudeDb (hz, fs);
        const double error = std::abs (r.magnitudeDb[(size_t) k] - pathDb - expected);
        if (error > worst)
        {
            worst = error;
            worstHz = hz;
        }
    }
    std::cout << "preview vs engine response, 40 Hz - 10 kHz: worst " << worst << " dB at " << worstHz << " Hz\n";
    EXPECT_LT (worst, 0.5) << "at " << worstHz << " Hz";

    // Off again: the preview's noise stops and the filters no longer sound.
    page->stopActivity ();
    EXPECT_FALSE (engine->playing.load ());
    EXPECT_FALSE (engine->filtersOn.load ());
}
