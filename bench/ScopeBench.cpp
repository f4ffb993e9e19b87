// The oscilloscope's audio-thread work for one 512-sample block at 48 kHz (10.67 ms): the
// generator per waveform, and the display timer's trigger search over a full 4 s ring. Then what
// the audio callback can wait for: the display tick's section under the ring lock, and the callback
// itself on its own thread while the tick runs; and one repaint of the screen.
#include "ChartRepaint.h"
#include <benchmark/benchmark.h>

#include "engine/AudioEngine.h"
#include "live/OscilloscopePanel.h"
#include "live/ScopeCapture.h"
#include "live/ScopeDisplay.h"
#include "live/ScopeGenerator.h"
#include "live/ScopeRingBuffer.h"
#include "live/ScopeRingMirror.h"
#include "support/Signals.h"
#include "widgets/SpectrumDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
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

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point t)
{
    return std::chrono::duration<double> (Clock::now () - t).count ();
}
} // namespace

// What the display tick does while it holds the ring lock, with both 4 s rings full and 25 ms
// (one tick) of new samples pushed before each tick: the time from taking the lock to releasing it.
static void BM_ScopeTickLockedSection (benchmark::State& state)
{
    const double fs = (double) state.range (0);
    const auto capacity = (size_t) (4.0 * fs);
    ScopeRingBuffer ch1Ring, ch2Ring;
    ch1Ring.reset (capacity);
    ch2Ring.reset (capacity);
    const auto signal = testsig::sine ((int) capacity, fs, 1000.0, 0.5);
    ch1Ring.push (signal.data (), (int) capacity);
    ch2Ring.push (signal.data (), (int) capacity);
    const int perTick = (int) (0.025 * fs);
    ScopeRingMirror ch1Copy, ch2Copy;
    ch1Copy.resize (capacity);
    ch2Copy.resize (capacity);
    ch1Copy.catchUp (ch1Ring, capacity);
    ch2Copy.catchUp (ch2Ring, capacity);
    std::mutex ringLock;
    int offset = 0;
    for (auto _ : state)
    {
        ch1Ring.push (signal.data () + offset, perTick);
        ch2Ring.push (signal.data () + offset, perTick);
        offset = (offset + perTick) % ((int) capacity - perTick);

        const auto t0 = Clock::now ();
        {
            // One hold of the tick: the new samples, at most samplesPerHold of each ring.
            std::lock_guard<std::mutex> lock (ringLock);
            ch1Copy.catchUp (ch1Ring, OscilloscopePanel::samplesPerHold);
            ch2Copy.catchUp (ch2Ring, OscilloscopePanel::samplesPerHold);
        }
        state.SetIterationTime (secondsSince (t0));
        benchmark::DoNotOptimize (ch1Copy.data ());
        benchmark::DoNotOptimize (ch2Copy.data ());
    }
}
BENCHMARK (BM_ScopeTickLockedSection)
    ->ArgName ("fs")
    ->Arg (48000)
    ->Arg (96000)
    ->Arg (192000)
    ->UseManualTime ()
    ->Unit (benchmark::kMicrosecond);

// The page's own callback on a second thread, 64-sample blocks paced at the device's rate, while the
// main thread runs the 25 ms display tick at 0.1 ms/div, for 5 s: how many callbacks took longer
// than 0.25 ms, and the longest.
static void BM_ScopeCallbackWaitsForTheTick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    AudioEngine engine;
    OscilloscopePanel panel (engine);
    panel.setSize (1176, 728);
    panel.sampleRate.store ((double) state.range (0));
    panel.audioDeviceAboutToStart (nullptr);
    panel.timeBaseBox.setSelectedId (1, juce::sendNotificationSync); // 0.1 ms/div
    const int block = 64;
    const double fs = panel.sampleRate.load ();
    const auto blockTime = std::chrono::duration<double> (block / fs);
    const auto input = testsig::sine (block * 750, fs, 1000.0, 0.5);

    for (auto _ : state)
    {
        std::atomic<bool> stop{false};
        int callbacks = 0, slow = 0;
        double longest = 0.0;
        std::thread audio (
            [&]
            {
                std::vector<float> out1 ((size_t) block), out2 ((size_t) block);
                auto due = Clock::now ();
                size_t pos = 0;
                while (!stop.load ())
                {
                    std::this_thread::sleep_until (due);
                    due += std::chrono::duration_cast<Clock::duration> (blockTime);
                    const float* inputs[] = {input.data () + pos, input.data () + pos};
                    float* outputs[] = {out1.data (), out2.data ()};
                    const auto t0 = Clock::now ();
                    panel.audioDeviceIOCallbackWithContext (inputs, 2, outputs, 2, block, {});
                    const double took = secondsSince (t0);
                    pos = (pos + (size_t) block) % (input.size () - (size_t) block);
                    ++callbacks;
                    slow += took > 0.25e-3 ? 1 : 0;
                    longest = std::max (longest, took);
                }
            });
        const auto start = Clock::now ();
        auto due = start;
        while (secondsSince (start) < 5.0)
        {
            due += std::chrono::milliseconds (25);
            std::this_thread::sleep_until (due);
            panel.timerCallback ();
        }
        stop.store (true);
        audio.join ();
        state.counters["callbacks"] = callbacks;
        state.counters["over_0.25ms"] = slow;
        state.counters["longest_ms"] = longest * 1000.0;
    }
}
BENCHMARK (BM_ScopeCallbackWaitsForTheTick)
    ->ArgName ("fs")
    ->Arg (48000)
    ->Arg (192000)
    ->Iterations (1)
    ->Unit (benchmark::kSecond);

// One repaint of the screen with persistence on and four frames held on CH1 and CH2 (a window of
// range(0) samples at 48 kHz: 0.1, 5, 10 and 200 ms/div). range(1) == 1: a new pair of frames is
// pushed before each repaint, as every display tick does; 0: the same frames repainted. range(2):
// the display's pixel scale in percent (100, or 200 for a laptop at 200 %). range(3) x range(4):
// the screen's size, 800 x 436 or a maximised window's 1624 x 900 (at 200 %, a plot wide enough
// in device pixels for every sample of a 5 ms/div window).
static void BM_ScopeScreenRepaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ScopeDisplay display;
    display.setSize ((int) state.range (3), (int) state.range (4));
    display.persistence = true;
    const int window = (int) state.range (0);
    std::vector<std::vector<float>> ch1, ch2;
    for (int k = 0; k < 8; ++k)
    {
        auto a = testsig::sine (window, 48000.0, 1000.0, 0.8, 0.3 * k);
        auto b = testsig::sine (window, 48000.0, 500.0, 0.5, 0.2 * k);
        const auto noise = testsig::whiteNoise (window, 7u + (unsigned) k, 0.02);
        for (size_t i = 0; i < a.size (); ++i)
        {
            a[i] += noise[i];
            b[i] -= noise[i];
        }
        ch1.push_back (std::move (a));
        ch2.push_back (std::move (b));
    }
    for (size_t k = 0; k < 4; ++k)
        display.pushFrames (ch1[k], ch2[k]);

    const float scale = (float) state.range (2) / 100.0f;
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) display.getWidth () * scale),
                       juce::roundToInt ((float) display.getHeight () * scale), true);
    const auto paint = [&]
    {
        juce::Graphics g (image);
        if (scale != 1.0f)
            g.addTransform (juce::AffineTransform::scale (scale));
        display.paintEntireComponent (g, false);
    };
    paint (); // the frames held are drawn once before timing: what every later repaint meets
    const bool pushing = state.range (1) != 0;
    size_t next = 4;
    for (auto _ : state)
    {
        if (pushing)
        {
            display.pushFrames (ch1[next % ch1.size ()], ch2[next % ch2.size ()]);
            ++next;
        }
        paint ();
        benchmark::DoNotOptimize (image.getPixelAt (100, 100));
    }
}
BENCHMARK (BM_ScopeScreenRepaint)
    ->ArgNames ({"window", "push", "scale", "w", "h"})
    ->ArgsProduct ({{48, 4800, 96000}, {1, 0}, {100, 200}, {800}, {436}})
    ->ArgsProduct ({{2400}, {1, 0}, {200}, {1624}, {900}})
    ->Unit (benchmark::kMicrosecond);

// The yardstick for the screen: one repaint of the spectrum chart at the same 800 x 436, six smooth
// 8193-bin curves with peak hold, the view still (moving 0) or nudged before every frame (1).
static void BM_ScopeScreenSpectrumChartReference (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    SpectrumDisplay chart;
    chart.stopTimer ();
    chart.setSize (800, 436);
    chart.peakHold = true;
    const juce::uint32 colours[] = {0xff0a84ff, 0xff30d158, 0xffff9f0a, 0xffbf5af2, 0xffff453a, 0xff64d2ff};
    for (int i = 0; i < SpectrumDisplay::numCurves; ++i)
    {
        std::vector<float> v (8193);
        for (size_t k = 0; k < v.size (); ++k)
            v[k] = -30.0f - (2.0f + (float) i) * std::log2 ((float) (k + 1));
        chart.setCurve (i, v, juce::Colour (colours[i]), "curve", i == 0);
    }
    renderChart (state, chart);
}
BENCHMARK (BM_ScopeScreenSpectrumChartReference)->ArgName ("moving")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
