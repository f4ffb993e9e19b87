#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "measure/CrossoverAlignment.h"

namespace
{
// Two drivers on 65537 bins (the sweep page's 131072-point transform) crossing over at 2 kHz, the second
// one 0.3 ms late: a 2nd-order low-pass and high-pass magnitude with a linear phase.
void drivers (std::vector<float>& magA, std::vector<float>& phaseA, std::vector<float>& magB,
              std::vector<float>& phaseB)
{
    const int bins = 65537;
    for (int k = 0; k < bins; ++k)
    {
        const double f = k * 24000.0 / (bins - 1), r = f / 2000.0;
        magA.push_back ((float) (-10.0 * std::log10 (1.0 + r * r * r * r)));
        magB.push_back ((float) (-10.0 * std::log10 (1.0 + 1.0 / (r * r * r * r + 1e-12))));
        phaseA.push_back (0.0f);
        phaseB.push_back ((float) std::remainder (-360.0 * f * 0.0003, 360.0));
    }
}
} // namespace

// One "Auto Align" click: both resamplings, the band and the 1202-candidate search, on the message thread.
static void BM_CrossoverAutoAlign (benchmark::State& state)
{
    std::vector<float> magA, phaseA, magB, phaseB;
    drivers (magA, phaseA, magB, phaseB);
    for (auto _ : state)
    {
        const auto a = buildAlignResponse (magA, phaseA, 48000.0);
        const auto b = buildAlignResponse (magB, phaseB, 48000.0);
        const auto band = findOverlapBand (a, b);
        const auto best = searchAlignment (a, b, band.loHz, band.hiHz);
        benchmark::DoNotOptimize (best.level);
    }
}
BENCHMARK (BM_CrossoverAutoAlign)->Unit (benchmark::kMillisecond);
