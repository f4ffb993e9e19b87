// The engine's audio callback for one 512-sample block at 48 kHz with everything running:
// pink noise, the graphic EQ, the preview filters, both spectrum analysers and the
// transfer-function analyser. The block lasts 10.67 ms.
#include <benchmark/benchmark.h>

#include "engine/AudioEngine.h"
#include "support/Signals.h"

#include <array>
#include <vector>

static void BM_AudioEngineCallback (benchmark::State& state)
{
    constexpr int blockSize = 512;
    AudioEngine engine; // no device: the callback is driven directly, as a device thread would

    std::array<float, 31> gains{};
    for (size_t i = 0; i < gains.size (); ++i)
        gains[i] = (i % 3 == 0) ? 3.0f : -2.0f;
    engine.setGraphicEQ (gains.data ());
    engine.setOutputFilters (80.0f, 24, 0, 5000.0f, 48, 1, {{250.0f, -4.0f, 2.0f}, {3000.0f, 3.0f, 1.0f}});
    engine.graphicEqOn = true;
    engine.filtersOn = true;
    engine.outputGain = 0.5f;
    engine.acquireLiveAnalyzer ();
    engine.startEngineSource (1);

    const auto mic = testsig::pinkNoise (blockSize * 64, 7);
    std::vector<float> out0 (blockSize), out1 (blockSize);
    float* outputs[] = {out0.data (), out1.data ()};
    juce::AudioIODeviceCallbackContext context{};

    // Fill both spectrum rings so every block computes its spectra, as in steady running.
    int block = 0;
    auto runBlock = [&]
    {
        const float* in = mic.data () + (block++ % 64) * blockSize;
        const float* inputs[] = {in, in};
        engine.audioDeviceIOCallbackWithContext (inputs, 2, outputs, 2, blockSize, context);
    };
    for (int i = 0; i < 40; ++i)
        runBlock ();

    for (auto _ : state)
    {
        runBlock ();
        benchmark::DoNotOptimize (out0.data ());
    }
    engine.releaseLiveAnalyzer ();
    state.counters["fraction_of_block"] =
        benchmark::Counter (10.6666667e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_AudioEngineCallback)->Unit (benchmark::kMicrosecond);

//==============================================================================
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"

// Stopping a playing file on the message thread after the device restarted (a new sample rate
// chosen on the device page): the engine no longer pulls the file's transport then, so nothing
// may wait for a block from it.
static void BM_StopFileAfterDeviceRestart (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto& sim = SimulatedAudio::get ();
    sim.setClock (SimClock::stepped);
    const auto file = juce::File::createTempFile ("vyr-bench.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
        const auto tone = testsig::sine (48000, 48000.0, 440.0, 0.5);
        const float* channels[] = {tone.data (), nullptr};
        writer->writeFromFloatArrays (channels, 1, (int) tone.size ());
    }
    {
        AudioEngine engine;
        engine.openDevice (openDefaultAudioDevice);
        engine.loadFile (file);
        double rate = 48000.0;
        for (auto _ : state)
        {
            state.PauseTiming ();
            engine.startEngineSource (2);
            sim.step (4);
            auto setup = engine.deviceManager.getAudioDeviceSetup ();
            rate = rate == 48000.0 ? 44100.0 : 48000.0;
            setup.sampleRate = rate;
            engine.deviceManager.setAudioDeviceSetup (setup, true);
            state.ResumeTiming ();
            engine.stopEngineSource ();
        }
        engine.closeDevice ();
    }
    sim.setClock (SimClock::realTime);
    file.deleteFile ();
}
BENCHMARK (BM_StopFileAfterDeviceRestart)->Unit (benchmark::kMillisecond)->Iterations (5);
