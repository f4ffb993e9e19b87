// The oscilloscope's audio-thread work for one 512-sample block at 48 kHz (10.67 ms): the
// generator per waveform, and the display timer's trigger search over a full 4 s ring.
#include <benchmark/benchmark.h>

#include "live/ScopeCapture.h"
#include "live/ScopeGenerator.h"
#include "support/Signals.h"

#include <vector>

static void BM_ScopeGeneratorBlock (benchmark::State& state)
{
    ScopeGeneratorState generator;
    ScopeGeneratorSettings settings;
    settings.waveform = (int) state.range (0);
    settings.vibratoOn = true;
    juce::Random white (1);
    std::vector<float> block (512);
    for (auto _ : state)
    {
        renderScopeGenerator (generator, settings, white, block.data (), (int) block.size ());
        benchmark::DoNotOptimize (block.data ());
    }
    state.SetLabel (scopegen::waveformNames ()[settings.waveform].toStdString ());
}
BENCHMARK (BM_ScopeGeneratorBlock)->DenseRange (0, scopegen::count - 1);

// Worst case: a level the signal never crosses, so the whole ring is searched.
static void BM_ScopeTriggerSearch (benchmark::State& state)
{
    const auto ring = testsig::sine (192000, 48000.0, 1000.0, 0.5);
    for (auto _ : state)
        benchmark::DoNotOptimize (scope::findTriggerIndex (ring, (int) state.range (0), 0.9f));
}
BENCHMARK (BM_ScopeTriggerSearch)->Arg (48)->Arg (4800)->Arg (96000);
