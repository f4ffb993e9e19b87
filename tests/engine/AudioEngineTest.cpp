// The engine's callback driven directly (as a device thread would drive it), and the
// engine end to end on the simulated car.
#include <gtest/gtest.h>

#include "engine/AudioEngine.h"
#include "support/Signals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace
{
// Runs one callback with the given inputs and numOutputs outputs prefilled with garbage.
struct DirectBlock
{
    std::vector<std::vector<float>> outputs;

    void run (AudioEngine& engine, const std::vector<const float*>& inputs, int numOutputs, int n)
    {
        outputs.assign ((size_t) numOutputs, std::vector<float> ((size_t) n, 123.0f));
        std::vector<float*> out;
        for (auto& o : outputs)
            out.push_back (o.data());
        juce::AudioIODeviceCallbackContext context {};
        engine.audioDeviceIOCallbackWithContext (inputs.data(), (int) inputs.size(), out.data(), numOutputs, n,
                                                 context);
    }
};

bool allZero (const std::vector<float>& v)
{
    return std::all_of (v.begin(), v.end(), [] (float s) { return s == 0.0f; });
}

double powerDb (double sumSquares, double count) { return 10.0 * std::log10 (sumSquares / count + 1e-30); }
} // namespace

TEST (AudioEngineDirect, IdleOutputsAreSilentAndOnlyTheMicrophoneIsAnalysed)
{
    AudioEngine engine;
    const auto mic = testsig::sine (16384, 48000.0, 1000.0, 0.5);
    DirectBlock block;
    const uint32_t before = engine.micAnalyzer->getPublishCount();
    for (int offset = 0; offset < 16384; offset += 512)
    {
        block.run (engine, { mic.data() + offset, mic.data() + offset }, 2, 512);
        ASSERT_TRUE (allZero (block.outputs[0]));
        ASSERT_TRUE (allZero (block.outputs[1]));
    }
    std::vector<float> spectrum;
    EXPECT_TRUE (engine.micAnalyzer->readSpectrum (spectrum));
    EXPECT_GT (engine.micAnalyzer->getPublishCount(), before);
    EXPECT_FALSE (engine.outputAnalyzer->readSpectrum (spectrum));
    EXPECT_EQ (engine.outputAnalyzer->getPublishCount(), 0u);
}

TEST (AudioEngineDirect, PinkNoiseIsTheSameOnEveryOutputAtItsReferenceLevel)
{
    AudioEngine engine;
    engine.outputGain = 0.5f;
    ASSERT_TRUE (engine.startEngineSource (1));
    const std::vector<float> silence (480, 0.0f);
    DirectBlock block;
    double sum = 0.0;
    const int blocks = 1000; // 10 s at 48 kHz
    for (int b = 0; b < blocks; ++b)
    {
        block.run (engine, { silence.data() }, 4, 480);
        for (int c = 1; c < 4; ++c)
            ASSERT_EQ (block.outputs[(size_t) c], block.outputs[0]);
        for (float s : block.outputs[0])
            sum += (double) s * s;
    }
    EXPECT_NEAR (powerDb (sum, blocks * 480.0), -20.27, 0.3);
}

TEST (AudioEngineDirect, MicrophoneChannelIsClampedToTheInputsPresent)
{
    AudioEngine engine;
    engine.micInputChannel = 1;
    const int N = 16384;
    const auto tone = testsig::sineAtBin (N, N, 1000.0);
    DirectBlock block;
    block.run (engine, { tone.data() }, 2, N); // one input only
    std::vector<float> spectrum;
    ASSERT_TRUE (engine.micAnalyzer->readSpectrum (spectrum));
    EXPECT_NEAR (spectrum[1000], -4.77, 0.2);

    // With two inputs channel 1 is used.
    const std::vector<float> zeros ((size_t) N, 0.0f);
    engine.micAnalyzer->reset();
    block.run (engine, { tone.data(), zeros.data() }, 2, N);
    ASSERT_TRUE (engine.micAnalyzer->readSpectrum (spectrum));
    EXPECT_LT (spectrum[1000], -150.0f);
}

TEST (AudioEngineDirect, ZeroGainSilencesTheOutputsAndFeedsZeros)
{
    AudioEngine engine;
    engine.outputGain = 0.0f;
    engine.startEngineSource (1);
    const std::vector<float> silence (16384, 0.0f);
    DirectBlock block;
    block.run (engine, { silence.data() }, 2, 16384);
    EXPECT_TRUE (allZero (block.outputs[0]));
    std::vector<float> spectrum;
    ASSERT_TRUE (engine.outputAnalyzer->readSpectrum (spectrum));
    EXPECT_TRUE (std::all_of (spectrum.begin(), spectrum.end(), [] (float v) { return v <= -199.9f; }));
}

TEST (AudioEngineDirect, SourceAndAnalyserBookkeeping)
{
    AudioEngine engine;
    EXPECT_FALSE (engine.startEngineSource (2)); // no file loaded
    EXPECT_FALSE (engine.playing.load());

    engine.releaseLiveAnalyzer();
    EXPECT_EQ (engine.liveAnalyzerUsers, 0);
    EXPECT_FALSE (engine.liveAnalyzer->enabled.load());

    engine.acquireLiveAnalyzer();
    engine.acquireLiveAnalyzer();
    EXPECT_TRUE (engine.liveAnalyzer->enabled.load());
    engine.releaseLiveAnalyzer();
    EXPECT_TRUE (engine.liveAnalyzer->enabled.load());
    engine.releaseLiveAnalyzer();
    EXPECT_FALSE (engine.liveAnalyzer->enabled.load());
    EXPECT_EQ (engine.liveAnalyzerUsers, 0);

    const auto s = engine.liveAnalyzer->getSettings();
    EXPECT_EQ (s.fftOrder, 14);
    EXPECT_FLOAT_EQ (s.averaging, 0.85f);
    EXPECT_EQ (s.minFrames, 20);
    EXPECT_FLOAT_EQ (s.preMs, 5.0f);
    EXPECT_FLOAT_EQ (s.postMs, 150.0f);
    EXPECT_EQ (s.window, 0);
    EXPECT_EQ (s.sampleRate, 48000.0);

    EXPECT_TRUE (engine.startEngineSource (1));
    EXPECT_TRUE (engine.playing.load());
    EXPECT_EQ (engine.sourceType.load(), 1);
    engine.stopEngineSource();
    EXPECT_FALSE (engine.playing.load());
    EXPECT_EQ (engine.sourceType.load(), 1);
}

TEST (AudioEngineDirect, GraphicEqLiftsTheOutputButNotThePlayedSpectrum)
{
    // The played-signal spectrum sees the noise before the EQ; the outputs carry the EQ's gain.
    AudioEngine engine;
    std::array<float, 31> gains {};
    gains[17] = 6.0f;
    engine.setGraphicEQ (gains.data());
    engine.graphicEqOn = true;
    engine.startEngineSource (1);

    const int n = 1 << 16;
    const std::vector<float> silence ((size_t) n, 0.0f);
    DirectBlock block;
    block.run (engine, { silence.data() }, 1, n);
    std::vector<float> played;
    ASSERT_TRUE (engine.outputAnalyzer->readSpectrum (played));

    // Output against the played signal at 1 kHz: the output spectrum's level is 6 dB above.
    SpectrumAnalyzer out (16384);
    out.pushSamples (block.outputs[0].data(), n);
    std::vector<float> outSpectrum;
    ASSERT_TRUE (out.readSpectrum (outSpectrum));
    const int bin1k = (int) std::lround (1000.0 * 16384 / 48000.0);
    double diff = 0;
    for (int k = bin1k - 20; k <= bin1k + 20; ++k)
        diff += outSpectrum[(size_t) k] - played[(size_t) k];
    EXPECT_NEAR (diff / 41.0, 6.0, 0.3);
}
