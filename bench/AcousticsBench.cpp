// The room-acoustics page's work per analyser result at 2^16 points and "1500ms" (a window of
// 55705 samples): every result, and the heavy extra of every 15th.

#include "levels/RoomAcousticFigures.h"
#include "support/Signals.h"

#include <benchmark/benchmark.h>

namespace
{
std::vector<float> window ()
{
    // The window is 960 zeros followed by the decay tail, 55705 - 960 = 54745 samples, so the
    // whole window is 55705 samples and the tail starts at sample 960.
    auto w = testsig::exactDecayTail (55705 - 960, 48000.0, 0.5, 7);
    w.insert (w.begin (), 960, 0.0f);
    return w;
}
} // namespace

static void BM_AcousticsEveryResult (benchmark::State& state)
{
    const auto w = window ();
    for (auto _ : state)
    {
        // Selecting the tail happens inside the timed loop, so each result's cost includes finding
        // where the decay starts.
        const auto tail = selectDecayTail (w, 960.0f, true);
        const int limit = decayFitLimit ((int) w.size (), tail->count, 1140.5333f, 48000.0);
        auto decay = computeDecayFigures (w.data () + tail->start, tail->count, 48000.0, limit);
        auto clarity = computeClarity (w.data () + tail->start, tail->count, 48000.0);
        benchmark::DoNotOptimize (decay);
        benchmark::DoNotOptimize (clarity);
    }
}
BENCHMARK (BM_AcousticsEveryResult)->Unit (benchmark::kMillisecond);

static void BM_AcousticsEvery15thResult (benchmark::State& state)
{
    const auto w = window ();
    // The every-15th work skips tail selection and takes the tail as starting at sample 960.
    const int count = (int) w.size () - 960;
    // The fit limit is computed once, outside the timing, because it depends only on the fixed
    // window and tail lengths.
    const int limit = decayFitLimit ((int) w.size (), count, 1140.5333f, 48000.0);
    for (auto _ : state)
    {
        auto sti = computeSti (w.data () + 960, count, 48000.0);
        auto bands = computeBandDecays (w.data () + 960, count, 48000.0, limit);
        benchmark::DoNotOptimize (sti);
        benchmark::DoNotOptimize (bands);
    }
}
BENCHMARK (BM_AcousticsEvery15thResult)->Unit (benchmark::kMillisecond);
