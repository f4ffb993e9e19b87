// Repaint cost of the sweep page's frequency chart at its page size, for comparison with the spectrum
// chart's benchmarks in the same run (SpectrumDisplayBench.cpp): six 262145-bin curves, the length a
// 4 s sweep at 48 kHz gives.
#include "measure/SweepChart.h"
#include "widgets/CurveReducer.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <random>

namespace
{
const juce::uint32 colours[] = {0xff0a84ff, 0xff30d158, 0xffff9f0a, 0xffbf5af2, 0xffff453a, 0xff64d2ff};

// A response with a little scatter, rough above 10 kHz as a raw measurement is; smooth as the page's
// display smoothing leaves it when roughDb is 0.
SweepChart::Trace response (int bins, unsigned seed, float offsetDb, float roughDb)
{
    std::mt19937 rng (seed);
    std::normal_distribution<float> jitter (0.0f, 1.0f);
    SweepChart::Trace t;
    t.x.reserve ((size_t) bins);
    t.y.reserve ((size_t) bins);
    for (int k = 1; k < bins; ++k)
    {
        const float f = (float) k * 24000.0f / (float) (bins - 1);
        const float scatter = roughDb <= 0.0f ? 0.0f : (f > 10000.0f ? roughDb : roughDb / 6.0f) * jitter (rng);
        t.x.push_back (f);
        t.y.push_back (offsetDb + 5.0f * std::sin (std::log (f) * 3.0f) + scatter);
    }
    return t;
}

// range(0) == 1: the view moves by a hair before every frame, as during a drag, so nothing drawn
// before can be reused; 0: a still view. range(1): the scatter of the top octave in dB (0: smooth).
void BM_SweepChartFrequencySixCurves (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    SweepChart chart;
    chart.setSize (996, 222);
    chart.setMode (SweepChart::Frequency);
    for (int c = 0; c < 6; ++c)
    {
        auto t = response (262145, 30u + (unsigned) c, -3.0f * (float) c, (float) state.range (1));
        t.colour = juce::Colour (colours[c]);
        t.name = "Channel " + juce::String (c + 1);
        chart.setTrace ("ch" + juce::String (c), t);
    }
    juce::Image image (juce::Image::ARGB, chart.getWidth (), chart.getHeight (), true);
    const bool moving = state.range (0) != 0;
    int frame = 0;
    for (auto _ : state)
    {
        if (moving)
            chart.setRanges (20.0f + 0.001f * (float) (++frame % 2), 20000.0f, chart.getYMin (), chart.getYMax ());
        juce::Graphics g (image);
        chart.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (100, 100));
    }
}
} // namespace

BENCHMARK (BM_SweepChartFrequencySixCurves)
    ->ArgNames ({"moving", "rough_dB"})
    ->Args ({0, 6})
    ->Args ({1, 6})
    ->Args ({0, 0})
    ->Args ({1, 0})
    ->Unit (benchmark::kMillisecond);

// The reduction alone: one 262145-bin curve to what a 948-pixel-wide plot shows.
static void BM_ReduceCurve262145 (benchmark::State& state)
{
    const auto t = response (262145, 7u, 0.0f, (float) state.range (0));
    const auto x = ChartAxis::logarithmic (20.0f, 20000.0f, 44.0f, 992.0f);
    const auto y = ChartAxis::linear (-40.0f, 20.0f, 204.0f, 4.0f);
    ReducedCurve out;
    for (auto _ : state)
    {
        reduceCurve (t.x.data (), t.y.data (), t.x.size (), x, y, {}, out);
        benchmark::DoNotOptimize (out.points.data ());
    }
}
BENCHMARK (BM_ReduceCurve262145)->ArgNames ({"rough_dB"})->Arg (0)->Arg (6)->Unit (benchmark::kMillisecond);
