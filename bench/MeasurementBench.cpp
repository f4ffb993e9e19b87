#include <benchmark/benchmark.h>

#include <vector>

#include "support/Signals.h"

#include "engine/DecayAnalysis.h"
#include "engine/FftWorkspace.h"
#include "engine/LogSweep.h"
#include "measure/DistortionSweep.h"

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

namespace
{
// What the distortion page records: the sweep at -12 dBFS through y = x + 0.08 x^2, arriving 672 samples
// late over a faint noise floor, with the half second of tail after it.
std::vector<float> distortionRecording (const LogSweep& sweep)
{
    const size_t delay = 672;
    const size_t length = sweep.sweep.size () + (size_t) (sweep.sampleRate / 2);
    auto rec = testsig::whiteNoise ((int) length, 7, 1.0e-4);
    for (size_t i = 0; i + delay < length && i < sweep.sweep.size (); ++i)
    {
        const float x = 0.25f * sweep.sweep[i];
        rec[i + delay] += x + 0.08f * x * x;
    }
    return rec;
}
} // namespace

// The distortion page's analysis of a new recording of a sweep it has analysed before (the page plays
// the same sweep each time), through the workspace the page keeps. Args: sample rate, sweep length in ms.
static void BM_DistortionAnalysis (benchmark::State& state)
{
    const auto sweep = makeLogSweep ((double) state.range (0), (int) state.range (1), 20.0, 20000.0);
    const auto rec = distortionRecording (sweep);
    SweepAnalysisWorkspace workspace;
    benchmark::DoNotOptimize (analyseDistortionRecording (rec, sweep, workspace).result.freqs.data ());
    for (auto _ : state)
    {
        auto outcome = analyseDistortionRecording (rec, sweep, workspace);
        benchmark::DoNotOptimize (outcome.result.freqs.data ());
    }
}
BENCHMARK (BM_DistortionAnalysis)->Args ({48000, 2000})->Args ({96000, 4000})->Unit (benchmark::kMillisecond);

// The deconvolution alone of the same recording, the floor of that analysis.
static void BM_DistortionDeconvolution (benchmark::State& state)
{
    const auto sweep = makeLogSweep ((double) state.range (0), (int) state.range (1), 20.0, 20000.0);
    const auto rec = distortionRecording (sweep);
    for (auto _ : state)
    {
        auto imp = deconvolveSweep (rec, sweep);
        benchmark::DoNotOptimize (imp.ir.data ());
    }
}
BENCHMARK (BM_DistortionDeconvolution)->Args ({48000, 2000})->Args ({96000, 4000})->Unit (benchmark::kMillisecond);
