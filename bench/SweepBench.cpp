#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <vector>

#include "engine/FractionalOctaveSmoothing.h"
#include "engine/LogSweep.h"
#include "measure/SweepAnalysis.h"
#include "measure/SweepChart.h"
#include "support/Signals.h"

// The analysis of one 4 s sweep at 48 kHz, deconvolution to the stored raw result, repeated through one
// kept workspace as the sweep page runs it.
static void BM_SweepAnalysis4s48k (benchmark::State& state)
{
    const double rate = 48000.0;
    const auto sweep = makeLogSweep (rate, 4000, 20.0, 20000.0);
    std::vector<float> rec ((size_t) sweepCaptureTarget (rate, 4000), 0.0f);
    const auto noise = testsig::whiteNoise ((int) rec.size (), 5, 0.01);
    for (size_t i = 0; i < rec.size (); ++i)
        rec[i] = noise[i] + (i >= 144 && i - 144 < sweep.sweep.size () ? 0.7f * sweep.sweep[i - 144] : 0.0f);
    SweepAnalysisWorkspace workspace;
    for (auto _ : state)
    {
        auto a = analyseSweepRecording (rec, sweep, rate, 0.0f, {}, workspace);
        benchmark::DoNotOptimize (a.result.rawMagDb.data ());
    }
}
BENCHMARK (BM_SweepAnalysis4s48k)->Unit (benchmark::kMillisecond);

// The display smoothing the page applies to each new result (1/6 octave on 262145 bins).
static void BM_SmoothSixthOctave262145 (benchmark::State& state)
{
    std::vector<float> base (262145);
    for (size_t i = 0; i < base.size (); ++i)
        base[i] = (float) (10.0 * std::sin (0.001 * (double) i));
    for (auto _ : state)
    {
        auto v = base;
        smoothFractionalOctave (v, 1.0f / 6.0f);
        benchmark::DoNotOptimize (v.data ());
    }
}
BENCHMARK (BM_SmoothSixthOctave262145)->Unit (benchmark::kMillisecond);

// One repaint of the frequency chart (page size 1176 x 728 gives 996 x 222) with six 262145-bin curves.
// Args: point reduction on/off; per-bin noise in dB (0: curves as smooth as the page's display smoothing
// makes them, 2: a raw response with a rough top octave, the worst case for stroking).
static void BM_SweepChartFrequencyRepaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const bool reduce = state.range (0) != 0;
    const double noiseDb = (double) state.range (1);
    SweepChart chart;
    chart.setSize (996, 222);
    chart.setMode (SweepChart::Frequency);
    chart.setPointReduction (reduce);
    const int bins = 262145;
    for (int c = 0; c < 6; ++c)
    {
        SweepChart::Trace t;
        const auto noise = testsig::whiteNoise (bins, (uint32_t) (c + 1), noiseDb);
        for (int k = 1; k < bins; ++k)
        {
            const float f = (float) k * 24000.0f / (float) (bins - 1);
            t.x.push_back (f);
            t.y.push_back ((float) (-3.0 * c + 5.0 * std::sin (std::log (f) * 3.0)) + noise[(size_t) k]);
        }
        t.colour = juce::Colour (0xff0a84ff).withRotatedHue ((float) c / 6.0f);
        t.name = "Channel " + juce::String (c + 1);
        chart.setTrace ("ch" + juce::String (c), t);
    }
    juce::Image image (juce::Image::ARGB, chart.getWidth (), chart.getHeight (), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        chart.paintEntireComponent (g, true);
    }
}
BENCHMARK (BM_SweepChartFrequencyRepaint)->Args ({1, 0})->Args ({1, 2})->Args ({0, 0})->Unit (benchmark::kMillisecond);
