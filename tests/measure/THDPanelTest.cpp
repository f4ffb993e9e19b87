/*
 * Tests THDPanel both by calling its audio callback by hand and by running it on a simulated car
 * device with a stepped clock. The loopback paths bend the signal as y = x + 0.08 x², so at the
 * default 0.25 peak the second harmonic comes back at 0.08·0.25²/2 = 0.0025. That is 1 % of the
 * fundamental, or -40 dB, which is the THD the tests expect; the IMD tests expect four products
 * totalling about 2.26 %. Each test calls audioDeviceAboutToStart or opens a device before feeding
 * audio, then calls timerCallback to run the analysis that updates the bars and the result label.
 */
#include "measure/THDPanel.h"
#include "engine/AudioEngine.h"
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"
#include "support/WidgetImages.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Plays the page's callback into a loop: every output block comes back as the next
// input block through y = x + a·x², like a flat path with a mildly nonlinear amplifier.
struct Loop
{
    explicit Loop (THDPanel& p) : panel (p) {}

    THDPanel& panel;
    // The square-law coefficient of the loop; 0.08 gives the 1 % THD figure at a 0.25 peak.
    float a = 0.08f;
    std::vector<float> out0, out1, in0;

    void run (int seconds10ths, int blockSize = 480)
    {
        // The buffers are reset on each call, so the first block of every run hears silence rather
        // than the previous run's last output.
        out0.assign ((size_t) blockSize, 0.0f);
        out1.assign ((size_t) blockSize, 0.0f);
        in0.assign ((size_t) blockSize, 0.0f);
        // Time is counted in tenths of a second of 4800 samples each, with integer division: run
        // (3, 7) gives 14400 / 7 = 2057 blocks, or 14399 samples.
        const int blocks = seconds10ths * 4800 / blockSize;
        for (int b = 0; b < blocks; ++b)
        {
            const float* inputs[] = {in0.data ()};
            float* outputs[] = {out0.data (), out1.data ()};
            panel.audioDeviceIOCallbackWithContext (inputs, 1, outputs, 2, blockSize, {});
            for (int i = 0; i < blockSize; ++i)
                in0[(size_t) i] = out0[(size_t) i] + a * out0[(size_t) i] * out0[(size_t) i];
        }
    }
};
} // namespace

TEST (THDPanel, StartsIdleWithDefaults)
{
    AudioEngine engine;
    THDPanel panel (engine);
    EXPECT_FALSE (panel.isRunning ());
    EXPECT_EQ (panel.modeBox.getSelectedId (), 1);
    EXPECT_EQ (panel.levelBox.getSelectedId (), 2);
    EXPECT_EQ (panel.frequency1Label.getText (), "1000 Hz");
    EXPECT_EQ (panel.frequency2Label.getText (), "60 Hz");
    EXPECT_EQ (panel.startButton.getButtonText (), "Start");
    // The skew puts 1000 Hz in the middle of the travel.
    EXPECT_NEAR (panel.frequency1Slider.valueToProportionOfLength (1000.0), 0.5, 1e-6);
}

TEST (THDPanel, LevelTablePlaysItsPeaks)
{
    AudioEngine engine;
    THDPanel panel (engine);
    panel.audioDeviceAboutToStart (nullptr);
    panel.frequency1Slider.setValue (1000.0,
                                     juce::sendNotificationSync); // 48 samples per period: the peak lands on a sample
    // Level ids 1 to 4 halve the peak at each step, about 6 dB apart; the tolerance is 0.1 % of
    // each peak.
    for (auto [id, peak] : {std::pair{1, 0.5f}, {2, 0.25f}, {3, 0.125f}, {4, 0.063f}})
    {
        panel.levelBox.setSelectedId (id, juce::sendNotificationSync);
        Loop loop (panel);
        loop.run (1);
        float top = 0.0f;
        for (float v : loop.out0)
            top = std::max (top, std::abs (v));
        EXPECT_NEAR (top, peak, peak * 1e-3f) << id;
        // Vector equality compares every sample of the two outputs.
        EXPECT_EQ (loop.out0, loop.out1); // every output plays the same signal
    }
}

TEST (THDPanel, ImdSignalPeakStaysWithinAmplitude)
{
    AudioEngine engine;
    THDPanel panel (engine);
    panel.audioDeviceAboutToStart (nullptr);
    panel.modeBox.setSelectedId (2, juce::sendNotificationSync);
    Loop loop (panel);
    float top = 0.0f;
    for (int i = 0; i < 10; ++i)
    {
        loop.run (1);
        for (float v : loop.out0)
            top = std::max (top, std::abs (v));
    }
    // Over one second, the combined peak of the two tones must stay at or below level 2's 0.25
    // amplitude while still exceeding 0.24.
    EXPECT_LE (top, 0.25f);
    EXPECT_GT (top, 0.24f);
}

TEST (THDPanel, AnalysesHalfSecondOfLoopedNonlinearity)
{
    AudioEngine engine;
    THDPanel panel (engine);
    panel.audioDeviceAboutToStart (nullptr);
    Loop loop (panel);

    // 40 blocks of 480 make 19200 samples, short of the 24000 that half a second holds.
    loop.run (4); // 0.4 s: not yet half a second, no analysis
    panel.timerCallback ();
    EXPECT_TRUE (panel.barDisplay->getBars ().empty ());
    EXPECT_TRUE (panel.resultLabel.getText ().isEmpty ());

    loop.run (3, 7); // odd block size across the boundary
    panel.timerCallback ();
    ASSERT_EQ (panel.barDisplay->getBars ().size (), 9u);
    // 0.08·0.25/2 = 1 %, and the first bar (the second harmonic) carries nearly all of it at
    // 20·log10(0.01) = -40 dB.
    EXPECT_NEAR (panel.barDisplay->getTotalPercent (), 1.0f, 0.05f);
    EXPECT_NEAR (panel.barDisplay->getBars ()[0].levelDb, -40.0f, 0.2f);
    EXPECT_TRUE (panel.resultLabel.getText ().startsWith ("THD = 1.0")) << panel.resultLabel.getText ();

    // IMD: the mode change clears the bars at once, the next analysis fills four.
    panel.modeBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (panel.barDisplay->getBars ().empty ());
    EXPECT_EQ (panel.barDisplay->getTitle (), "IMD");
    EXPECT_EQ (panel.barDisplay->getPrefix (), "IM");
    loop.run (6);
    panel.timerCallback ();
    ASSERT_EQ (panel.barDisplay->getBars ().size (), 4u);
    EXPECT_NEAR (panel.barDisplay->getTotalPercent (), 2.26f, 0.08f);
    EXPECT_TRUE (panel.resultLabel.getText ().startsWith ("IMD(SMPTE) = 2.2")) << panel.resultLabel.getText ();
}

TEST (THDPanel, SilenceShowsZeroAndThePrompt)
{
    AudioEngine engine;
    THDPanel panel (engine);
    panel.audioDeviceAboutToStart (nullptr);
    EXPECT_EQ (panel.barDisplay->promptText (), "Press Start to measure harmonics");

    // Nothing comes back from the outputs: no reference tone, 0 % and no bars.
    std::vector<float> silent (480, 0.0f), out0 (480), out1 (480);
    for (int b = 0; b < 60; ++b)
    {
        const float* inputs[] = {silent.data ()};
        float* outputs[] = {out0.data (), out1.data ()};
        panel.audioDeviceIOCallbackWithContext (inputs, 1, outputs, 2, 480, {});
    }
    panel.timerCallback ();
    EXPECT_TRUE (panel.barDisplay->getBars ().empty ());
    // Zero distortion is shown as -240.0 dB, a floor value, rather than as minus infinity.
    EXPECT_EQ (panel.resultLabel.getText (), "THD = 0.000%  |  -240.0 dB");

    panel.modeBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (panel.barDisplay->promptText (), "Press Start to measure intermodulation products");
    panel.timerCallback ();
    EXPECT_EQ (panel.resultLabel.getText (), "IMD(SMPTE) = 0.000%  |  -240.0 dB");
}

TEST (THDPanel, RecordsTheChosenMicrophoneInput)
{
    // Two inputs: the loop returns on input 2 only, input 1 stays silent.
    struct Case
    {
        int micChannel;
        bool hearsTone;
    };
    // Channel 1 is the looped input. Channel 7 lies beyond the two inputs and is expected to reach
    // the looped one, while channels 0 and -3 are both expected to end on the silent first input.
    for (auto c : {Case{1, true}, Case{7, true}, Case{0, false}, Case{-3, false}})
    {
        AudioEngine engine;
        engine.micInputChannel = c.micChannel;
        THDPanel panel (engine);
        panel.audioDeviceAboutToStart (nullptr);
        std::vector<float> silent (480, 0.0f), looped (480, 0.0f), out0 (480), out1 (480);
        for (int b = 0; b < 60; ++b)
        {
            const float* inputs[] = {silent.data (), looped.data ()};
            float* outputs[] = {out0.data (), out1.data ()};
            panel.audioDeviceIOCallbackWithContext (inputs, 2, outputs, 2, 480, {});
            for (size_t i = 0; i < looped.size (); ++i)
                looped[i] = out0[i] + 0.08f * out0[i] * out0[i];
        }
        panel.timerCallback ();
        EXPECT_EQ (panel.barDisplay->getBars ().size (), c.hearsTone ? 9u : 0u) << c.micChannel;
        if (c.hearsTone)
        {
            EXPECT_NEAR (panel.barDisplay->getTotalPercent (), 1.0f, 0.05f) << c.micChannel;
        }
    }
}

TEST (THDPanel, AnalysisDoesNotDependOnBlockSize)
{
    for (int blockSize : {1, 7, 64, 4095, 8192})
    {
        AudioEngine engine;
        THDPanel panel (engine);
        panel.audioDeviceAboutToStart (nullptr);
        std::vector<float> in ((size_t) blockSize, 0.0f), out0 ((size_t) blockSize), out1 ((size_t) blockSize);
        // 0.7 s in blocks, with a timer tick every 0.1 s or so, as the page would see it.
        int sinceTick = 0;
        // 33600 samples is 0.7 s; with blocks of 8192 the loop overshoots to 5 blocks, or 40960
        // samples.
        for (int done = 0; done < 33600; done += blockSize)
        {
            const float* inputs[] = {in.data ()};
            float* outputs[] = {out0.data (), out1.data ()};
            panel.audioDeviceIOCallbackWithContext (inputs, 1, outputs, 2, blockSize, {});
            for (size_t i = 0; i < in.size (); ++i)
                in[i] = out0[i] + 0.08f * out0[i] * out0[i];
            // The tick fires once at least 4800 samples have passed, so large blocks tick on every
            // block and single-sample blocks tick every 4800.
            if ((sinceTick += blockSize) >= 4800)
            {
                panel.timerCallback ();
                sinceTick = 0;
            }
        }
        // A last analysis after the loop guarantees one pass over at least half a second, whatever
        // the block size.
        panel.timerCallback ();
        ASSERT_EQ (panel.barDisplay->getBars ().size (), 9u) << blockSize;
        EXPECT_NEAR (panel.barDisplay->getTotalPercent (), 1.0f, 0.05f) << blockSize;
        EXPECT_NEAR (panel.barDisplay->getBars ()[0].levelDb, -40.0f, 0.2f) << blockSize;
    }
}

TEST (THDPanel, FrequencyLabelsFollowSliders)
{
    AudioEngine engine;
    THDPanel panel (engine);
    panel.frequency1Slider.setValue (2500.0, juce::sendNotificationSync);
    EXPECT_EQ (panel.frequency1Label.getText (), "2500 Hz");
    panel.frequency2Slider.setValue (250.0, juce::sendNotificationSync);
    EXPECT_EQ (panel.frequency2Label.getText (), "250 Hz");
}

namespace
{
// The simulated car with output 1 on a flat path whose driver bends the signal as
// y = x + 0.08 x², output 2 on nothing, no cabin and no noise; stepped clock.
class THDOnSimulatedCar : public ::testing::Test
{
protected:
    // The simulated audio is a process-wide singleton. SetUp configures it before opening the
    // device, and TearDown restores it so that later tests get the default scene and a real-time
    // clock.
    void SetUp () override
    {
        auto& sim = SimulatedAudio::get ();
        sim.setClock (SimClock::stepped);
        SimScene scene = SimScene::plainCar ();
        auto speaker = SimSpeaker::plain ("Nonlinear", 2.0, 1.0f);
        // The same 0.08 square-law term as the Loop helper, so the results should match the
        // direct-callback tests.
        speaker.a2 = 0.08f;
        scene.speakers.push_back (speaker);
        // Output 1 drives the last speaker added, the nonlinear one, and -1 leaves output 2
        // unconnected.
        scene.outputSpeaker = {{(int) scene.speakers.size () - 1, -1}};
        scene.cabin.enabled = false;
        scene.noise.levelDb = -200.0f;
        sim.setScene (scene);
        // An empty error string means the device opened with 2 inputs and 2 outputs.
        ASSERT_EQ (openDefaultAudioDevice (engine.deviceManager, 2, 2), "");
    }
    void TearDown () override
    {
        engine.deviceManager.closeAudioDevice ();
        auto& sim = SimulatedAudio::get ();
        sim.resetScene ();
        sim.setClock (SimClock::realTime);
    }

    // Runs the device for the given time, then lets the page's 500 ms analysis run once.
    void play (THDPanel& panel, double seconds)
    {
        auto* device = engine.deviceManager.getCurrentAudioDevice ();
        ASSERT_NE (device, nullptr);
        // The block count is rounded up so at least the requested time passes: for example, 0.8 s
        // at 48000 Hz with 512-sample buffers gives 75 blocks.
        const int blocks =
            (int) std::ceil (seconds * device->getCurrentSampleRate () / device->getCurrentBufferSizeSamples ());
        SimulatedAudio::get ().step (blocks);
        panel.timerCallback ();
    }

    AudioEngine engine;
};

// Listens to the microphone beside the page and plays silence: the peak of the last block,
// or (holding) the largest since the peak was last cleared.
struct MicPeakProbe : juce::AudioIODeviceCallback
{
    explicit MicPeakProbe (bool holdPeak) : hold (holdPeak) {}

    const bool hold;
    std::atomic<float> peak{0.0f};

    void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut, int n,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        // Writes silence so that the probe adds nothing to what the page plays on the shared
        // device.
        for (int c = 0; c < numOut; ++c)
            juce::FloatVectorOperations::clear (out[c], n);
        // When holding, the scan starts from the stored peak, so the value only rises until the
        // test resets it; otherwise each block starts from zero.
        float p = hold ? peak.load () : 0.0f;
        if (numIn > 0)
            for (int i = 0; i < n; ++i)
                p = std::max (p, std::abs (in[0][i]));
        // The peak is atomic because the test reads it and resets it between steps.
        peak = p;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped () override {}
};
} // namespace

TEST_F (THDOnSimulatedCar, ThdAndSmpteImdOfASquareLawDriver)
{
    THDPanel panel (engine);
    panel.setSize (1176, 728);
    panel.startButton.triggerClick ();
    // JUCE delivers triggerClick asynchronously, so pending messages are pumped before the running
    // state is checked.
    widgetimg::pump ();
    ASSERT_TRUE (panel.isRunning ());
    EXPECT_EQ (panel.startButton.getButtonText (), "Stop");
    EXPECT_TRUE (panel.startButton.getToggleState ());

    // 0.8 s covers the half-second the analysis needs before it reports.
    play (panel, 0.8);
    ASSERT_EQ (panel.barDisplay->getBars ().size (), 9u);
    EXPECT_NEAR (panel.barDisplay->getTotalPercent (), 1.00f, 0.05f);
    EXPECT_NEAR (panel.barDisplay->getBars ()[0].levelDb, -40.0f, 0.5f);

    // Fonts are installed before rendering so the screenshots use the expected faces.
    vyrfonts::installDefaultFaces ();
    widgetimg::saveScreenshot (widgetimg::render (panel), "thd_page_thd");

    panel.modeBox.setSelectedId (2, juce::sendNotificationSync);
    play (panel, 0.6);
    ASSERT_EQ (panel.barDisplay->getBars ().size (), 4u);
    EXPECT_NEAR (panel.barDisplay->getTotalPercent (), 2.26f, 0.08f);
    widgetimg::saveScreenshot (widgetimg::render (panel), "thd_page_imd");

    // Start again stops: the tone ends and the results stay.
    panel.startButton.triggerClick ();
    widgetimg::pump ();
    EXPECT_FALSE (panel.isRunning ());
    EXPECT_EQ (panel.startButton.getButtonText (), "Start");
    EXPECT_FALSE (panel.startButton.getToggleState ());
    EXPECT_EQ (panel.barDisplay->getBars ().size (), 4u);
}

TEST_F (THDOnSimulatedCar, LevelTablePlaysItsPeaksThroughTheCar)
{
    // A linear path of gain 1: the microphone hears the peak that the page plays.
    SimulatedAudio::get ().modifyScene ([] (SimScene& s) { s.speakers.back ().a2 = 0.0f; });
    MicPeakProbe probe (true);
    engine.deviceManager.addAudioCallback (&probe);

    THDPanel panel (engine);
    panel.startButton.triggerClick ();
    widgetimg::pump ();
    for (auto [id, peak] : {std::pair{1, 0.5f}, {2, 0.25f}, {3, 0.125f}, {4, 0.063f}})
    {
        panel.levelBox.setSelectedId (id, juce::sendNotificationSync);
        SimulatedAudio::get ().step (10); // the previous level leaves the path
        // The held peak is cleared only after the old level has left the path, so it measures the
        // new level alone, within 1 %.
        probe.peak = 0.0f;
        SimulatedAudio::get ().step (20);
        EXPECT_NEAR (probe.peak.load (), peak, peak * 0.01f) << id;
    }
    // The tone is stopped before the probe is removed from the device manager.
    panel.stopActivity ();
    engine.deviceManager.removeAudioCallback (&probe);
}

TEST_F (THDOnSimulatedCar, LeavingThePageStopsTheTone)
{
    MicPeakProbe probe (false);
    engine.deviceManager.addAudioCallback (&probe);

    THDPanel panel (engine);
    panel.startButton.triggerClick ();
    widgetimg::pump ();
    SimulatedAudio::get ().step (20);
    // The default level peaks at 0.25, so a peak above 0.2 shows that the tone reaches the
    // microphone.
    EXPECT_GT (probe.peak.load (), 0.2f);

    panel.stopActivity ();
    EXPECT_FALSE (panel.isRunning ());
    SimulatedAudio::get ().step (20);
    // Without holding, the probe reports only the last block, so an exact zero after 20 blocks
    // means none of the tone is left on the path.
    EXPECT_EQ (probe.peak.load (), 0.0f);
    engine.deviceManager.removeAudioCallback (&probe);
}
