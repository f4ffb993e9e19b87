#include <benchmark/benchmark.h>

#include <vector>

#include "engine/LogSweep.h"

// A 4 s sweep with half a second of room after it: M = 216000 + 192000 - 1, b = 2^19.
static void BM_DeconvolveSweep4s (benchmark::State& state)
{
    const auto sweep = makeLogSweep (48000, 4000, 20, 20000);
    auto recording = sweep.sweep;
    recording.resize (recording.size() + 24000, 0.0f);
    for (auto _ : state)
    {
        auto imp = deconvolveSweep (recording, sweep);
        benchmark::DoNotOptimize (imp.ir.data());
    }
}
BENCHMARK (BM_DeconvolveSweep4s)->Unit (benchmark::kMillisecond);
