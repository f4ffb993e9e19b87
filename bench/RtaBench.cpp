#include <benchmark/benchmark.h>

#include <vector>

#include "live/NoiseCriterion.h"
#include "live/SpectrumAverager.h"

namespace
{
std::vector<float> spectrum8193 ()
{
    std::vector<float> s (8193);
    for (size_t i = 0; i < s.size (); ++i)
        s[i] = -60.0f - 0.003f * (float) i;
    return s;
}
} // namespace

// The octave bands of one analyser tick.
static void BM_OctaveBandLevels (benchmark::State& state)
{
    const auto s = spectrum8193 ();
    for (auto _ : state)
    {
        auto levels = computeOctaveBandLevels (s, 48000.0);
        benchmark::DoNotOptimize (levels.data ());
    }
}
BENCHMARK (BM_OctaveBandLevels)->Unit (benchmark::kMicrosecond);

// One averaging tick once the window is full: 150 ticks ("5s") or the continuous mean.
static void BM_AverageTick (benchmark::State& state)
{
    const auto s = spectrum8193 ();
    SpectrumAverager avg;
    avg.setWindowFrames ((int) state.range (0));
    for (int i = 0; i < 200; ++i)
        avg.add (s);
    for (auto _ : state)
    {
        avg.add (s);
        benchmark::DoNotOptimize (avg.mean ().data ());
    }
}
BENCHMARK (BM_AverageTick)->Arg (150)->Arg (100000)->Unit (benchmark::kMicrosecond);
