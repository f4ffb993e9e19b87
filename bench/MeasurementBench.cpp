#include <benchmark/benchmark.h>

#include <vector>

#include "support/Signals.h"

#include "engine/DecayAnalysis.h"
#include "engine/FftWorkspace.h"
#include "engine/LogSweep.h"

// A 4 s sweep with half a second of room after it: M = 216000 + 192000 - 1, b = 2^19. The second and
// later deconvolutions through one kept workspace, as the sweep page runs them.
static void BM_DeconvolveSweep4s (benchmark::State& state)
{
    const auto sweep = makeLogSweep (48000, 4000, 20, 20000);
    auto recording = sweep.sweep;
    recording.resize (recording.size () + 24000, 0.0f);
    FftWorkspace workspace;
    SweepImpulse imp;
    deconvolveSweep (recording, sweep, workspace, imp);
    for (auto _ : state)
    {
        deconvolveSweep (recording, sweep, workspace, imp);
        benchmark::DoNotOptimize (imp.ir.data ());
    }
}
BENCHMARK (BM_DeconvolveSweep4s)->Unit (benchmark::kMillisecond);

// The same with a transform and buffers made for each call and released after it.
static void BM_DeconvolveSweep4sFresh (benchmark::State& state)
{
    const auto sweep = makeLogSweep (48000, 4000, 20, 20000);
    auto recording = sweep.sweep;
    recording.resize (recording.size () + 24000, 0.0f);
    for (auto _ : state)
    {
        auto imp = deconvolveSweep (recording, sweep);
        benchmark::DoNotOptimize (imp.ir.data ());
    }
}
BENCHMARK (BM_DeconvolveSweep4sFresh)->Unit (benchmark::kMillisecond);

// A 2 s room response: decaying noise with T60 0.5 s at 48 kHz.
static void BM_ComputeSti2s (benchmark::State& state)
{
    const auto ir = testsig::decayingNoise (96000, 48000, 0.5, 1);
    for (auto _ : state)
    {
        auto r = computeSti (ir.data (), (int) ir.size (), 48000);
        benchmark::DoNotOptimize (r.sti);
    }
}
BENCHMARK (BM_ComputeSti2s)->Unit (benchmark::kMillisecond);
