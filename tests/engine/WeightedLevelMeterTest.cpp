#include "engine/WeightedLevelMeter.h"

#include "engine/PinkNoiseGenerator.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Feeds x in blocks of `block` samples and reads the level after every `readEvery` samples
// (the page's 66 ms tick); returns the readings.
std::vector<float> readings (WeightedLevelMeter& meter, const std::vector<float>& x, int weighting, int block,
                             int readEvery, double rate)
{
    std::vector<float> out;
    int sinceRead = 0;
    for (size_t at = 0; at < x.size ();)
    {
        const int n = (int) std::min ((size_t) block, x.size () - at);
        meter.push (x.data () + at, n, weighting);
        at += (size_t) n;
        sinceRead += n;
        if (sinceRead >= readEvery)
        {
            sinceRead -= readEvery;
            out.push_back (meter.readLevelDb (rate, 0.0f));
        }
    }
    return out;
}

} // namespace

TEST (WeightedLevelMeter, SinesReadTheirWeightedLevel)
{
    struct Case
    {
        double rate, hz, amplitudeDb;
        float z, a, c, tolerance;
    };
    // RMS levels: a sine of peak amplitude 10^(L/20) x sqrt 2 reads L dBFS.
    const Case cases[] = {
        {48000.0, 1000.0, -20.0, -20.0f, -20.0f, -20.0f, 0.1f},
        {44100.0, 1000.0, 0.0, 0.0f, 0.0f, 0.0f, 0.1f},
        {48000.0, 100.0, -20.0, -20.0f, -39.1f, -20.3f, 0.3f},
        {96000.0, 100.0, -10.0, -10.0f, -29.1f, -10.3f, 0.3f},
    };
    for (const auto& k : cases)
    {
        const auto x =
            testsig::sine ((int) k.rate * 2, k.rate, k.hz, std::sqrt (2.0) * std::pow (10.0, k.amplitudeDb / 20));
        const float expected[] = {k.z, k.a, k.c};
        for (int w = 0; w < 3; ++w)
        {
            WeightedLevelMeter meter;
            meter.prepare (k.rate);
            const auto r = readings (meter, x, w, 512, (int) (k.rate * 0.066), k.rate);
            ASSERT_FALSE (r.empty ());
            EXPECT_NEAR (r.back (), expected[w], k.tolerance) << k.hz << " Hz at " << k.rate << ", weighting " << w;
        }
    }
}

TEST (WeightedLevelMeter, PinkNoiseAtTheMetersGainReadsItsWeightedLevels)
{
    // The page's noise: gain 0.18 after the fixed 0.11, heard through one unity path.
    // Truth: Z -29.15, A -33.17, C -31.43 dBFS, as the power mean of 100 readings 66 ms apart.
    const double rate = 48000.0;
    const int tick = (int) (rate * 0.066);
    PinkNoiseGenerator pink (20240101);
    std::vector<float> x ((size_t) (tick * 100 + rate));
    pink.fill (x.data (), (int) x.size (), 0.18f);
    const float truth[] = {-29.15f, -33.17f, -31.43f};
    for (int w = 0; w < 3; ++w)
    {
        WeightedLevelMeter meter;
        meter.prepare (rate);
        auto r = readings (meter, x, w, 480, tick, rate);
        r.erase (r.begin (), r.end () - 100);
        EXPECT_NEAR (testsig::powerMeanDb (r), truth[w], 0.4) << "weighting " << w;
    }
}

TEST (WeightedLevelMeter, ReadingDoesNotDependOnTheBlockSize)
{
    const auto x = testsig::pinkNoise (20000, 5);
    float first = 0.0f;
    for (int block : {1, 7, 64, 4095, 8192})
    {
        WeightedLevelMeter meter;
        meter.prepare (48000.0);
        for (size_t at = 0; at < x.size (); at += (size_t) block)
            meter.push (x.data () + at, (int) std::min ((size_t) block, x.size () - at), 1);
        const float level = meter.readLevelDb (48000.0, 0.0f);
        if (block == 1)
            first = level;
        EXPECT_EQ (level, first) << block;
    }
}

TEST (WeightedLevelMeter, SilenceOffsetAndWrapOfTheRing)
{
    WeightedLevelMeter meter;
    meter.prepare (48000.0);
    EXPECT_FLOAT_EQ (meter.readLevelDb (48000.0, 0.0f), -200.0f);
    EXPECT_FLOAT_EQ (meter.readLevelDb (48000.0, 12.5f), -187.5f);

    // Past the end of the ring the newest 50 ms are still what is read: a loud start
    // followed by more than a ring of silence reads silent again.
    std::vector<float> loud (48000, 0.5f), quiet (WeightedLevelMeter::ringSize + 100, 0.0f);
    meter.push (loud.data (), (int) loud.size (), 0);
    EXPECT_NEAR (meter.readLevelDb (48000.0, 0.0f), 20.0 * std::log10 (0.5), 1e-4);
    meter.push (quiet.data (), (int) quiet.size (), 0);
    EXPECT_FLOAT_EQ (meter.readLevelDb (48000.0, 0.0f), -200.0f);
    // Only the last 2400 samples count at 48 kHz: 2399 silent ones and one loud one.
    const float one = 1.0f;
    meter.push (&one, 1, 0);
    EXPECT_NEAR (meter.readLevelDb (48000.0, 0.0f), 20.0 * std::log10 (std::sqrt (1.0 / 2400.0)), 1e-3);
}
