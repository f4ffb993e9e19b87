/*
 * Drives SimulatedRenderer through its static impulseResponse and through block-by-block
 * readInputs/writeOutputs, and checks the simulated car against closed-form expectations. It
 * covers cabin tail level and decay, latency that changes only with block size, direct sound as
 * the peak, alias-free speaker nonlinearity and band filter magnitudes. With block 512 the round
 * trip is 576 samples, and a 2 ms speaker adds 96 samples at 48 kHz, so its direct sound lands at
 * index 672.
 */
#include "platform/SimulatedRenderer.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
using Kind = SimulatedRenderer::Kind;

// Schroeder decay of h from `from` on, and the T60 extrapolated from its -5 .. -35 dB span.
double t30Ms (const std::vector<float>& h, size_t from, double rate)
{
    // edc[k] holds the energy of h from from+k to the end, summed backwards, so edc[0] is the
    // total and the curve never rises.
    std::vector<double> edc (h.size () - from);
    double acc = 0;
    for (size_t i = h.size (); i-- > from;)
    {
        acc += (double) h[i] * h[i];
        edc[i - from] = acc;
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (size_t i = 0; i < edc.size (); ++i)
    {
        // Dividing by edc[0] puts the start at 0 dB; the 1e-30 keeps log10 finite once the
        // remaining energy reaches zero.
        const double db = 10.0 * std::log10 (edc[i] / edc[0] + 1e-30);
        if (db > -5.0 || db < -35.0)
            continue;
        const double t = (double) i / rate;
        sx += t;
        sy += db;
        sxx += t * t;
        sxy += t * db;
        ++n;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    // slope is in dB per second, so falling 60 dB takes -60/slope seconds, returned in ms; a slope
    // of -150 dB/s gives 400 ms.
    return -60.0 / slope * 1000.0;
}
} // namespace

TEST (SimulatedRenderer, CabinTailDecaysAtItsT60WithItsLevel)
{
    for (double t60 : {80.0, 400.0})
    {
        SimScene scene = SimScene::plainCar ();
        scene.speakers[0] = SimSpeaker::plain ("A", 2.0, 0.5f);
        scene.cabin.enabled = true;
        scene.cabin.t60Ms = t60;
        scene.cabin.tailLevelDb = -6.0f;
        // The length covers 1.6 T60 plus 2048 samples: 80 ms gives 6144 + 2048 = 8192, and 400 ms
        // gives 30720 + 2048 = 32768.
        const auto h =
            SimulatedRenderer::impulseResponse (scene, Kind::car, 48000, 512, 0, 0, (int) (t60 * 48 * 1.6) + 2048);
        const size_t direct = 576 + 96;
        EXPECT_FLOAT_EQ (h[direct], 0.5f);
        double tail = 0;
        for (size_t i = direct + 1; i < h.size (); ++i)
            tail += (double) h[i] * h[i];
        // The energy after the direct tap, taken relative to the direct energy 0.5² = 0.25, must
        // match tailLevelDb.
        EXPECT_NEAR (10.0 * std::log10 (tail / 0.25), -6.0, 0.3) << t60;
        EXPECT_NEAR (t30Ms (h, direct + 1, 48000), t60, t60 * 0.05) << t60;
    }
}

TEST (SimulatedRenderer, BlockSizeOnlyShiftsTheResponseByTheRoundTrip)
{
    const auto scene = SimScene::defaultCar ();
    const auto ref = SimulatedRenderer::impulseResponse (scene, Kind::car, 48000, 512, 1, 0, 12000);
    for (int block : {256, 480, 1024})
    {
        const auto h = SimulatedRenderer::impulseResponse (scene, Kind::car, 48000, block, 1, 0, 12000);
        const int shift = 512 - block; // round trip = one block + 64
        double worst = 0;
        // The window keeps both indices inside the 12000 samples: block 1024 gives shift -512, so
        // h is read up to index 10511, and block 256 reads down to 1744.
        for (int i = 2000; i < 10000; ++i)
            worst = std::max (worst, (double) std::abs (h[(size_t) (i - shift)] - ref[(size_t) i]));
        EXPECT_LT (worst, 1e-6) << block;
    }
}

TEST (SimulatedRenderer, DefaultCarDirectSoundIsThePeak)
{
    const auto scene = SimScene::defaultCar ();
    for (int s = 0; s < (int) scene.speakers.size (); ++s)
    {
        auto one = scene;
        // Output 0 drives only speaker s, so the response holds that speaker's path alone.
        one.outputSpeaker = {{s, -1}};
        const auto h = SimulatedRenderer::impulseResponse (one, Kind::car, 48000, 512, 0, 0, 16384);
        size_t peak = 0;
        for (size_t i = 0; i < h.size (); ++i)
            if (std::abs (h[i]) > std::abs (h[peak]))
                peak = i;
        const double expected = 576 + scene.speakers[(size_t) s].delaySamples (48000);
        // The band filters move the peak a little later than the pure delay (the subwoofer's
        // low-pass about 1 ms), never earlier, and no reflection outgrows it.
        EXPECT_GE ((double) peak, std::floor (expected)) << scene.speakers[(size_t) s].name;
        EXPECT_LT ((double) peak, expected + 96.0) << scene.speakers[(size_t) s].name;
    }
}

namespace
{
// The microphone's recording of `played` on output 1 (block 512: round trip 576 samples).
std::vector<float> playThrough (const SimScene& scene, const std::vector<float>& played, int length)
{
    // readInputs comes before writeOutputs in each block, so a recorded block never contains the
    // block just written; only output 0 plays and output 1 stays silent.
    SimulatedRenderer r (scene, Kind::car, 48000, 512);
    std::vector<float> mic;
    std::vector<float> in0 (512), in1 (512), out0 (512), out1 (512, 0.0f);
    float* ins[2] = {in0.data (), in1.data ()};
    const float* outs[2] = {out0.data (), out1.data ()};
    for (int start = 0; start < length; start += 512)
    {
        r.readInputs (ins, 2, 512);
        mic.insert (mic.end (), in0.begin (), in0.end ());
        for (int i = 0; i < 512; ++i)
            out0[(size_t) i] = start + i < (int) played.size () ? played[(size_t) (start + i)] : 0.0f;
        r.writeOutputs (outs, 2, 512);
    }
    // The loop runs whole blocks: 48000 rounds up to 94 blocks, 48128 samples, trimmed back to
    // length.
    mic.resize ((size_t) length);
    return mic;
}

// Amplitude of the component at hz over x[from .. from + n).
double amplitudeAt (const std::vector<float>& x, size_t from, size_t n, double hz)
{
    std::complex<double> acc;
    for (size_t i = 0; i < n; ++i)
    {
        // A Hann window has mean 0.5, so dividing by 0.5·n and doubling turns the one-sided sum
        // into the sine's peak amplitude.
        const double w = 0.5 - 0.5 * std::cos (2.0 * testsig::pi * (double) i / (double) n);
        acc += w * (double) x[from + i] * std::polar (1.0, -2.0 * testsig::pi * hz * (double) (from + i) / 48000.0);
    }
    return 2.0 * std::abs (acc) / (0.5 * (double) n);
}
} // namespace

// The speaker's harmonics above 24 kHz must not fold back into the band: a 15 kHz tone's second
// harmonic (30 kHz) would land at 18 kHz, its third (45 kHz) at 3 kHz. Harmonics inside the band
// keep their level, and the path keeps its delay.
TEST (SimulatedRenderer, NonlinearityHasNoAliases)
{
    SimScene scene = SimScene::plainCar ();
    scene.cabin.enabled = false;
    scene.noise.levelDb = -200.0f;
    scene.speakers[0] = SimSpeaker::plain ("A", 2.0, 1.0f);
    scene.speakers[0].a2 = 0.1f;
    scene.speakers[0].a3 = 0.1f;
    scene.outputSpeaker = {{0, -1}};
    const double a = 0.5;
    // from skips the 672-sample path delay and the onset; from + n = 36864 stays inside the 48000
    // recorded samples.
    const size_t from = 4096, n = 32768;

    const auto high = playThrough (scene, testsig::sine (48000, 48000, 15000.0, a), 48000);
    const double fundamental = amplitudeAt (high, from, n, 15000.0);
    // The expected values fit y = x + a2·x² + a3·x³: the cubic term adds 0.75·a3·a³ to the
    // fundamental, so 0.5 becomes 0.5·1.01875 ≈ 0.5094.
    EXPECT_NEAR (fundamental, a * (1.0 + 0.75 * 0.1 * a * a), 1e-3);
    EXPECT_LT (amplitudeAt (high, from, n, 18000.0) / fundamental, 1e-5); // -100 dB; folded: -32 dB
    EXPECT_LT (amplitudeAt (high, from, n, 3000.0) / fundamental, 1e-5);

    const auto low = playThrough (scene, testsig::sine (48000, 48000, 5000.0, a), 48000);
    // The quadratic term gives a second harmonic of a2·a²/2; relative to the fundamental that is
    // 0.025/1.01875 ≈ 0.0245.
    EXPECT_NEAR (amplitudeAt (low, from, n, 10000.0) / amplitudeAt (low, from, n, 5000.0),
                 0.1 * a / 2.0 / (1.0 + 0.75 * 0.1 * a * a), 1e-4);

    // A small click arrives at the path's delay plus the round trip, undistorted.
    std::vector<float> click (16, 0.0f);
    // At 1e-3 the a2 term is about 1e-7, below the 1e-6 tolerance, so the click passes effectively
    // linearly.
    click[0] = 1e-3f;
    const auto h = playThrough (scene, click, 2048);
    size_t peak = 0;
    for (size_t i = 0; i < h.size (); ++i)
        if (std::abs (h[i]) > std::abs (h[peak]))
            peak = i;
    EXPECT_EQ (peak, 576u + 96u);
    EXPECT_NEAR (h[peak], 1e-3f, 1e-6f);
}

TEST (SimulatedRenderer, BandFiltersShapeThePath)
{
    SimScene scene = SimScene::plainCar ();
    scene.speakers[0] = SimSpeaker::plain ("Sub", 1.0, 1.0f);
    scene.speakers[0].highPassHz = 30.0f;
    scene.speakers[0].lowPassHz = 90.0f;
    const auto h = SimulatedRenderer::impulseResponse (scene, Kind::car, 48000, 512, 0, 0, 65536);
    auto magDb = [&] (double hz)
    {
        double re = 0, im = 0;
        for (size_t i = 0; i < h.size (); ++i)
        {
            re += h[i] * std::cos (2.0 * testsig::pi * hz * (double) i / 48000.0);
            im += h[i] * std::sin (2.0 * testsig::pi * hz * (double) i / 48000.0);
        }
        // A single-bin DFT over the whole response; the path delay changes only the phase, not
        // this magnitude.
        return 20.0 * std::log10 (std::hypot (re, im));
    };
    const auto hp = testsig::rbjHighPass (48000, 30.0, std::sqrt (0.5));
    const auto lp = testsig::rbjLowPass (48000, 90.0, std::sqrt (0.5));
    // Q = √0.5 makes each RBJ biquad second-order Butterworth; for the two cascaded stages the dB
    // magnitudes add.
    for (double hz : {10.0, 30.0, 55.0, 90.0, 400.0})
        EXPECT_NEAR (magDb (hz), hp.magnitudeDb (hz, 48000) + lp.magnitudeDb (hz, 48000), 0.01) << hz;
}
