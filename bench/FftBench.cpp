/*
 * Times JUCE's real-only forward FFT on white noise at orders 14 and 19 (16384 and 524288 points),
 * and provides the benchmark program's main.
 */
#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

#include "support/Signals.h"

static void BM_FftRealForward (benchmark::State& state)
{
    const int order = (int) state.range (0);
    juce::dsp::FFT fft (order);
    const int n = 1 << order;
    const auto signal = testsig::whiteNoise (n, 1);
    // The real-only transform works in place and needs room for 2n floats.
    std::vector<float> buffer ((size_t) n * 2);
    for (auto _ : state)
    {
        // The input is copied back each iteration because the previous transform overwrote the
        // buffer.
        std::copy (signal.begin (), signal.end (), buffer.begin ());
        fft.performRealOnlyForwardTransform (buffer.data (), true);
        benchmark::DoNotOptimize (buffer.data ());
    }
}
BENCHMARK (BM_FftRealForward)->Arg (14)->Arg (19)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN ();
