#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/AudioEngine.h"
#include "support/Signals.h"
#include "tuning/ChannelTargetPanel.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int liveBins = 8193; // the microphone analyser's 16384-point spectrum

// The channel's nominal band over `bins` bins at 48 kHz with a little ripple and scatter; pinkDb adds
// the 3 dB/octave fall of pink noise at that level (a live microphone spectrum), NaN none (a stored sweep).
std::vector<float> channelSpectrum (const juce::String& id, int bins, uint32_t seed, double pinkDb)
{
    const auto band = defaultBandForChannel (id);
    const auto scatter = testsig::whiteNoise (bins, seed, 1.0);
    std::vector<float> s ((size_t) bins);
    for (int k = 0; k < bins; ++k)
    {
        const double f = std::max (k * rate * 0.5 / (bins - 1), 1.0);
        const double pink = std::isnan (pinkDb) ? 0.0 : pinkDb - 10.0 * std::log10 (f / 1000.0);
        s[(size_t) k] = (float) (pink + filterMagnitudeDb (f, rate, band.hpHz, 24, 0, true) +
                                 filterMagnitudeDb (f, rate, band.lpHz, 24, 0, false) +
                                 2.0 * std::sin (std::log (f) * 2.0) + scatter[(size_t) k]);
    }
    return s;
}

const char* const storedIds[] = {"fl_tw", "fl_mr", "fl_wf", "fr_tw", "fr_mr", "fr_wf",
                                 "rl_tw", "rl_wf", "rr_tw", "rr_wf", "ce_tw", "sub_l"};

// The stored sweeps of every channel above (`bins` bins each) and a target curve, as the page holds them
// once it has been shown.
void storeSweepsAndTarget (ChannelTargetPanel& page, int bins)
{
    uint32_t seed = 1;
    for (const char* id : storedIds)
    {
        ChannelTargetPanel::Measured m;
        m.id = id;
        m.name = id;
        m.magDb = channelSpectrum (id, bins, seed++, std::nan (""));
        m.sampleRate = rate;
        m.snrDb = 40.0f;
        page.measurements.push_back (std::move (m));
    }
    for (int i = 0; i <= 60; ++i)
    {
        page.targetFreqs.push_back (20.0f * std::pow (1000.0f, (float) i / 60.0f));
        page.targetDb.push_back (-0.05f * (float) i);
    }
}
} // namespace

// The channel-target page's update while it records one channel (the live record past its 30th frame,
// one new frame averaged in before each update, as every third timer tick does), with 12 stored sweeps
// of the given length. The first update, which scores every stored sweep, runs before timing starts.
// Arg: sweep length in seconds (1: 65537 bins, 4: 262145 bins).
static void BM_ChannelTargetUpdateWhileRecording (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const int bins = state.range (0) == 1 ? 65537 : 262145;
    AudioEngine engine;
    ChannelTargetPanel page (engine);
    page.setSize (1400, 900);
    storeSweepsAndTarget (page, bins);
    page.rebuildChannels (); // selects fl_tw

    // Recording: the noise phase done, the live record in use.
    auto& record = page.liveRecords[page.selectionKey ()];
    record.sampleRate = rate;
    record.noiseDb = channelSpectrum ("fl_tw", liveBins, 99, -90.0);
    record.noiseFrames = 20;
    record.signalDb = channelSpectrum ("fl_tw", liveBins, 100, -30.0);
    record.signalFrames = 30;
    page.measuringNoise.store (false);
    page.playing.store (true);
    page.updateAnalysis ();

    std::vector<std::vector<float>> frames;
    for (uint32_t f = 0; f < 8; ++f)
        frames.push_back (channelSpectrum ("fl_tw", liveBins, 200 + f, -30.0));
    size_t next = 0;
    for (auto _ : state)
    {
        const auto& frame = frames[next++ % frames.size ()];
        for (size_t k = 0; k < record.signalDb.size (); ++k)
            record.signalDb[k] = 0.9f * record.signalDb[k] + 0.1f * frame[k];
        ++record.signalFrames;
        page.updateAnalysis ();
        benchmark::DoNotOptimize (page.unit.sum);
    }
    page.playing.store (false);
}
BENCHMARK (BM_ChannelTargetUpdateWhileRecording)->Arg (1)->Arg (4)->Unit (benchmark::kMillisecond);

// The page's whole update while it records, as the message thread does it on every third timer tick: the
// tick reads the microphone analyser's new spectrum, averages it into the live record and analyses (the
// selection, its chart, labels and the unit average); then the page repaints. 12 stored 4 s sweeps
// (262145 bins). The microphone hears pink noise through the selected channels' band; each iteration's
// new spectrum is pushed into the analyser outside the timing (that is the audio thread's work).
// Arg: channels recorded together (1: fl_wf; 3: fl_tw, fl_mr and fl_wf).
static void BM_ChannelTargetTickWhileRecording (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    AudioEngine engine;
    ChannelTargetPanel page (engine);
    page.setSize (1400, 900);
    page.chart->stopTimer ();
    storeSweepsAndTarget (page, 262145);
    page.rebuildChannels (); // selects fl_tw
    page.selection =
        state.range (0) == 1 ? std::set<juce::String>{"fl_wf"} : std::set<juce::String>{"fl_tw", "fl_mr", "fl_wf"};
    page.refreshOutputCombo ();

    const int hop = 1024;
    auto mic = testsig::pinkNoise (engine.micAnalyzer->size + 4000 * hop, 7, 0.1);
    mic = testsig::applyBiquad (mic, testsig::rbjHighPass (rate, 50.0, 0.707));
    if (state.range (0) == 1)
        mic = testsig::applyBiquad (mic, testsig::rbjLowPass (rate, 2000.0, 0.707));
    size_t at = 0;
    auto hear = [&] (int n)
    {
        if (at + (size_t) n > mic.size ())
            at = 0;
        engine.micAnalyzer->pushSamples (mic.data () + at, n);
        at += (size_t) n;
    };

    // Recording: the noise phase done (the background 60 dB down), the live record in use.
    auto& record = page.liveRecords[page.selectionKey ()];
    record.sampleRate = rate;
    const auto quiet = testsig::whiteNoise (engine.micAnalyzer->size, 3, 1.0e-4);
    engine.micAnalyzer->pushSamples (quiet.data (), (int) quiet.size ());
    engine.micAnalyzer->readSpectrum (record.noiseDb);
    record.noiseFrames = 20;
    hear (engine.micAnalyzer->size);
    engine.micAnalyzer->readSpectrum (record.signalDb);
    record.signalFrames = 30;
    page.measuringNoise.store (false);
    page.playing.store (true);
    page.updateAnalysis ();

    juce::Image image (juce::Image::RGB, page.getWidth (), page.getHeight (), true);
    auto tick = [&]
    {
        page.timerCallback ();
        juce::Graphics g (image);
        page.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (100, 100));
    };
    auto nextFrame = [&]
    {
        hear (hop);
        record.signalFrames = 3 * (record.signalFrames / 3) + 2; // the next tick analyses
    };
    nextFrame ();
    tick (); // the first paint loads the fonts
    for (auto _ : state)
    {
        state.PauseTiming ();
        nextFrame ();
        state.ResumeTiming ();
        tick ();
    }
    page.playing.store (false);
}
BENCHMARK (BM_ChannelTargetTickWhileRecording)->Arg (1)->Arg (3)->Unit (benchmark::kMillisecond);
