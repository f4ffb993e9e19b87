// The time-alignment page as a user drives it: one "Zero Offset" slider step and one smoothing change
// with many long results loaded, each followed by the repaint the user waits for.

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <vector>

#include "engine/AudioEngine.h"
#include "measure/SweepPanel.h"
#include "setup/SpeakerChannel.h"
#include "support/Signals.h"

namespace
{
// count results as a sweep of the given length leaves them: a 4 s sweep at 96 kHz gives 262145 bins, a 1 s
// sweep at 48 kHz 65537; the excerpt is 255 ms long.
std::vector<SweepChannelResult> longResults (int count, int sweepSeconds)
{
    const double rate = sweepSeconds >= 4 ? 96000.0 : 48000.0;
    const int bins = sweepSeconds >= 4 ? 262145 : 65537;
    const int excerpt = (int) (0.255 * rate);
    std::vector<SweepChannelResult> list;
    for (int c = 0; c < count; ++c)
    {
        SweepChannelResult e;
        e.id = SPEAKER_CHANNELS[(size_t) c].id;
        e.sampleRate = rate;
        e.delayMs = 2.0f + 0.4f * (float) c;
        e.snrDb = 40.0f;
        e.ir = testsig::decayingNoise (excerpt, rate, 0.05, (uint32_t) (c + 1));
        e.ir[(size_t) (0.005 * rate)] = 1.0f;
        const auto noise = testsig::whiteNoise (bins, (uint32_t) (100 + c), 2.0);
        e.magDb.resize ((size_t) bins);
        e.phaseDeg.resize ((size_t) bins);
        for (int k = 0; k < bins; ++k)
        {
            const double f = (double) k * rate / 2.0 / (bins - 1);
            e.magDb[(size_t) k] = (float) (-3.0 * c + 5.0 * std::sin (std::log (f + 1.0) * 3.0)) + noise[(size_t) k];
            // A little delay left in the phase: it wraps every few hundred bins.
            const double turns = f * 0.0003 * (c + 1);
            e.phaseDeg[(size_t) k] = (float) (360.0 * (turns - std::floor (turns + 0.5)));
        }
        list.push_back (std::move (e));
    }
    return list;
}

struct Page
{
    juce::ScopedJuceInitialiser_GUI gui;
    AudioEngine engine;
    SweepPanel panel{engine};
    juce::Image image{juce::Image::ARGB, 1176, 728, true};

    Page (int results, int sweepSeconds)
    {
        panel.setSize (1176, 728); // the page at the default 1440 x 900 window
        panel.setSweepResults (longResults (results, sweepSeconds));
        while (panel.isDerivingViews ())
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (1);
        paint ();
    }
    void paint ()
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
    }
};
} // namespace

// One step of the slider (0.1 ms) and the repaint that shows it. Args: number of results, sweep seconds.
static void BM_SweepPageZeroOffsetStep (benchmark::State& state)
{
    Page page ((int) state.range (0), (int) state.range (1));
    double value = 0.0;
    for (auto _ : state)
    {
        value = value > 5.0 ? 0.0 : value + 0.1;
        page.panel.zeroOffsetSlider.setValue (value, juce::sendNotificationSync);
        page.paint ();
    }
}
BENCHMARK (BM_SweepPageZeroOffsetStep)->Args ({8, 1})->Args ({12, 4})->Unit (benchmark::kMillisecond);

// A smoothing change (1/6 <-> 1/3 octave). Arg 2 = 0: the time the message thread spends on the change and
// the repaint right after it; 1: until the new curves are drawn (the derivation on its worker, the message
// loop run meanwhile, and the repaint that shows them).
static void BM_SweepPageSmoothingChange (benchmark::State& state)
{
    Page page ((int) state.range (0), (int) state.range (1));
    const bool untilShown = state.range (2) != 0;
    int id = 3;
    for (auto _ : state)
    {
        id = id == 3 ? 4 : 3;
        page.panel.smoothingBox.setSelectedId (id, juce::sendNotificationSync);
        page.paint ();
        if (untilShown)
        {
            while (page.panel.isDerivingViews ())
                juce::MessageManager::getInstance ()->runDispatchLoopUntil (1);
            page.paint ();
        }
        else
        {
            // Let the derivation finish outside the timing, so each iteration starts from rest.
            state.PauseTiming ();
            while (page.panel.isDerivingViews ())
                juce::MessageManager::getInstance ()->runDispatchLoopUntil (1);
            page.paint ();
            state.ResumeTiming ();
        }
    }
}
BENCHMARK (BM_SweepPageSmoothingChange)
    ->Args ({8, 1, 0})
    ->Args ({12, 4, 0})
    ->Args ({8, 1, 1})
    ->Args ({12, 4, 1})
    ->Unit (benchmark::kMillisecond);
