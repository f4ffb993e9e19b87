// Repaint cost of the spectrum chart at a typical page size: the chart redraws
// every 16 ms, so a repaint should stay well under a quarter of a frame.
#include "ChartRepaint.h"
#include "widgets/SpectrumDisplay.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <random>

namespace
{
const juce::uint32 colours[] = {0xff0a84ff, 0xff30d158, 0xffff9f0a, 0xffbf5af2, 0xffff453a, 0xff64d2ff};

// A falling response with the scatter of a raw measurement (jitterDb RMS).
std::vector<float> noisySpectrum (int n, unsigned seed, float tilt, float jitterDb = 1.0f)
{
    std::mt19937 rng (seed);
    std::normal_distribution<float> jitter (0.0f, jitterDb);
    std::vector<float> v ((size_t) n);
    for (int k = 0; k < n; ++k)
        v[(size_t) k] = -30.0f - tilt * std::log2 ((float) (k + 1)) + jitter (rng);
    return v;
}

void BM_SpectrumDisplayBinCurves (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    SpectrumDisplay chart;
    chart.stopTimer ();
    chart.setSize (1176, 728);
    chart.peakHold = true;
    for (int i = 0; i < SpectrumDisplay::numCurves; ++i)
        chart.setCurve (i, noisySpectrum (8193, 10u + (unsigned) i, 2.0f + (float) i, (float) state.range (1)),
                        juce::Colour (colours[i]), "curve", i == 0);
    chart.setCurve (0, noisySpectrum (8193, 99u, 2.0f, (float) state.range (1)), juce::Colour (colours[0]), "curve",
                    true);
    renderChart (state, chart);
}

void BM_SpectrumDisplayExplicitCurves (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    SpectrumDisplay chart;
    chart.stopTimer ();
    chart.setSize (1176, 728);
    const int n = 131073;
    std::vector<float> freqs ((size_t) n);
    for (int k = 0; k < n; ++k)
        freqs[(size_t) k] = (float) k * 24000.0f / (float) (n - 1);
    for (int i = 0; i < SpectrumDisplay::numCurves; ++i)
        chart.setCurveXY (i, freqs, noisySpectrum (n, 20u + (unsigned) i, 1.5f + (float) i, (float) state.range (1)),
                          juce::Colour (colours[i]), "curve", i == 0);
    renderChart (state, chart);
}
} // namespace

// noise_dB: the scatter of a raw measurement (1) or a smoothed curve (0).
BENCHMARK (BM_SpectrumDisplayBinCurves)
    ->ArgNames ({"moving", "noise_dB"})
    ->Args ({0, 1})
    ->Args ({1, 1})
    ->Args ({0, 0})
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SpectrumDisplayExplicitCurves)
    ->ArgNames ({"moving", "noise_dB"})
    ->Args ({0, 1})
    ->Args ({1, 1})
    ->Args ({0, 0})
    ->Unit (benchmark::kMillisecond);

// The grid, labels and frame alone: what every repaint costs before any curve.
static void BM_SpectrumDisplayEmpty (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    SpectrumDisplay chart;
    chart.stopTimer ();
    chart.setSize (1176, 728);
    renderChart (state, chart);
}
BENCHMARK (BM_SpectrumDisplayEmpty)->ArgNames ({"moving", "noise_dB"})->Args ({0, 0})->Unit (benchmark::kMillisecond);
