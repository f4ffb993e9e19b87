#include <benchmark/benchmark.h>

#include "engine/OutputChain.h"
#include "engine/SpectrumAnalyzer.h"
#include "support/Signals.h"

#include <vector>

// One audio block into a full 16384-point analyser: a window, a transform and a published spectrum.
static void BM_SpectrumAnalyzerPush512 (benchmark::State& state)
{
    SpectrumAnalyzer analyzer (16384);
    const auto signal = testsig::pinkNoise (16384 + 512, 1);
    analyzer.pushSamples (signal.data (), 16384);
    for (auto _ : state)
    {
        analyzer.pushSamples (signal.data () + 16384, 512);
        benchmark::ClobberMemory ();
    }
}
BENCHMARK (BM_SpectrumAnalyzerPush512)->Unit (benchmark::kMicrosecond);

// The graphic EQ with every band active, over one 512-sample block.
static void BM_GraphicEq31Bands512 (benchmark::State& state)
{
    float gains[graphicEqBandCount];
    for (int i = 0; i < graphicEqBandCount; ++i)
        gains[i] = (i % 2 == 0) ? 3.0f : -2.5f;
    std::vector<Biquad> eq (graphicEqBandCount);
    designGraphicEq (48000.0, gains, eq.data ());

    const auto input = testsig::pinkNoise (512, 2);
    std::vector<float> block (512);
    for (auto _ : state)
    {
        std::copy (input.begin (), input.end (), block.begin ());
        processActiveSections (eq.data (), graphicEqBandCount, block.data (), (int) block.size ());
        benchmark::DoNotOptimize (block.data ());
    }
}
BENCHMARK (BM_GraphicEq31Bands512)->Unit (benchmark::kMicrosecond);
