// Cost of one block of the simulated car (both outputs playing, cabin tail, noise):
// what bounds the fast clock.
#include "platform/SimulatedRenderer.h"
#include "support/Signals.h"

#include <benchmark/benchmark.h>

static void BM_SimulatedCarBlock (benchmark::State& state)
{
    const int block = (int) state.range (0);
    SimulatedRenderer r (SimScene::defaultCar (), SimulatedRenderer::Kind::car, 48000, block);
    const auto noise = testsig::pinkNoise (block, 3, 0.1);
    std::vector<float> in0 ((size_t) block), in1 ((size_t) block);
    float* ins[2] = {in0.data (), in1.data ()};
    const float* outs[2] = {noise.data (), noise.data ()};
    for (auto _ : state)
    {
        r.readInputs (ins, 2, block);
        r.writeOutputs (outs, 2, block);
        benchmark::DoNotOptimize (in0.data ());
    }
    state.SetItemsProcessed (state.iterations () * block);
}
BENCHMARK (BM_SimulatedCarBlock)->Arg (512)->Arg (1024);
