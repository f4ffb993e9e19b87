#include "engine/ResponseCurves.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Per-bin curve of n bins from 0 Hz to fs/2 built from a function of frequency.
std::vector<float> curveOf (int n, double sampleRate, const std::function<float (double)>& f)
{
    std::vector<float> v ((size_t) n);
    const double spacing = (sampleRate / 2.0) / (n - 1);
    for (int k = 0; k < n; ++k)
        v[(size_t) k] = f (std::max (k * spacing, 1.0));
    return v;
}
} // namespace

TEST (ResponseCurvesTest, HarmanScore)
{
    const double fs = 48000.0;
    const int n = 8193;
    auto target = [] (float f) { return -3.0f * std::log2 (f / 1000.0f); }; // a tilted target
    auto targetD = [&] (double f) { return target ((float) f); };

    // Equal to the target in shape, at any offset: 100 (a tilted target loses a
    // hair to the band power mean around 1 kHz and the bin interpolation).
    EXPECT_EQ (harmanScore (curveOf (n, fs, [] (double) { return -7.0f; }), fs, [] (float) { return 3.0f; }), 100.0f);
    EXPECT_NEAR (harmanScore (curveOf (n, fs, [&] (double f) { return targetD (f) + 17.0f; }), fs, target), 100.0f,
                 0.1f);

    // Deviation alternating +-d around the 1 kHz band (d^2 everywhere): score 100 - 8.333 d.
    struct Case
    {
        float deviation;
        float expected;
    };
    for (const auto& c : {Case{3.0f, 75.0f}, Case{6.0f, 50.0f}, Case{12.0f, 0.0f}, Case{20.0f, 0.0f}})
    {
        // Below 700 Hz and above 1400 Hz the response is shifted by +deviation, keeping 1 kHz as reference.
        auto resp =
            curveOf (n, fs, [&] (double f) { return targetD (f) + ((f < 700.0 || f > 1400.0) ? c.deviation : 0.0f); });
        // 61 log points from 100 Hz to 10 kHz; those between 700 and 1400 Hz carry no deviation.
        int inside = 0;
        for (int i = 0; i <= 60; ++i)
        {
            const double f = 100.0 * std::pow (100.0, i / 60.0);
            inside += (f >= 700.0 && f <= 1400.0) ? 1 : 0;
        }
        const double rms = c.deviation * std::sqrt ((61.0 - inside) / 61.0);
        const float expected = (float) std::clamp (100.0 - 8.333333 * rms, 0.0, 100.0);
        EXPECT_NEAR (harmanScore (resp, fs, target), expected, 0.3f) << c.deviation;
    }

    EXPECT_EQ (harmanScore ({}, fs, target), 0.0f);
    // A short response reads its last value beyond its last bin.
    EXPECT_NEAR (harmanScore (std::vector<float> (3, -10.0f), fs, [] (float) { return 0.0f; }), 100.0f, 1e-3f);
}

TEST (ResponseCurvesTest, MatchResponseLevel)
{
    auto flat = [] (int n, float level) { return std::vector<float> ((size_t) n, level); };

    auto r = flat (8193, -30.0f);
    matchResponseLevel (r, 48000.0, flat (4097, 12.0f), 44100.0);
    for (float v : r)
        ASSERT_NEAR (v, 12.0f, 1e-3f);

    // A shaped response moves by the band-level difference, keeping its shape.
    auto shaped = curveOf (8193, 48000.0, [] (double f) { return f < 1000.0 ? -10.0f : -20.0f; });
    const auto before = shaped;
    matchResponseLevel (shaped, 48000.0, curveOf (8193, 48000.0, [] (double f) { return f < 1000.0 ? 0.0f : -10.0f; }),
                        48000.0);
    for (size_t i = 0; i < shaped.size (); ++i)
        ASSERT_NEAR (shaped[i] - before[i], 10.0f, 1e-3f);

    const struct
    {
        size_t responseSize, referenceSize;
        double fs, refFs;
    } unchanged[] = {{7, 100, 48000, 48000}, {100, 7, 48000, 48000}, {100, 100, 0, 48000}, {100, 100, 48000, -1}};
    for (const auto& c : unchanged)
    {
        auto v = flat ((int) c.responseSize, -5.0f);
        matchResponseLevel (v, c.fs, flat ((int) c.referenceSize, 10.0f), c.refFs);
        EXPECT_EQ (v, flat ((int) c.responseSize, -5.0f));
    }
}

TEST (ResponseCurvesTest, ShiftPhaseByDelay)
{
    std::vector<float> p{0.0f, 0.0f, 0.0f};
    shiftPhaseByDelay (p, 4.0, 250.0);
    EXPECT_EQ (p, (std::vector<float>{0.0f, 90.0f, -180.0f}));

    // Removing a true delay: a pure delay's phase -360 f t comes back as 0.
    const int n = 4097;
    const double fs = 48000.0, delayMs = 2.5;
    std::vector<float> phase ((size_t) n);
    for (int k = 0; k < n; ++k)
    {
        const double f = k * (fs / 2.0) / (n - 1);
        phase[(size_t) k] = (float) (std::remainder (-360.0 * f * delayMs / 1000.0, 360.0));
    }
    shiftPhaseByDelay (phase, fs, delayMs);
    for (float v : phase)
        ASSERT_NEAR (std::remainder (v, 360.0f), 0.0f, 0.05f);

    // Results always lie in [-180, 180), also for a negative delay and odd inputs.
    std::vector<float> wide;
    for (int i = -2000; i <= 2000; ++i)
        wide.push_back (i * 0.73f);
    for (double d : {-3.7, 0.0, 0.01, 11.3})
    {
        auto v = wide;
        shiftPhaseByDelay (v, 44100.0, d);
        for (float x : v)
        {
            ASSERT_GE (x, -180.0f);
            ASSERT_LT (x, 180.0f);
        }
    }

    std::vector<float> one{45.0f};
    shiftPhaseByDelay (one, 48000.0, 1.0);
    EXPECT_EQ (one[0], 45.0f);
    std::vector<float> two{10.0f, 20.0f};
    shiftPhaseByDelay (two, 0.0, 1.0);
    EXPECT_EQ (two, (std::vector<float>{10.0f, 20.0f}));
}

TEST (ResponseCurvesTest, SmoothPhase)
{
    // A constant phase comes back unchanged.
    std::vector<float> constant (4097, 37.0f);
    smoothPhase (constant, 48000.0, 1.0f / 3.0f, nullptr);
    for (float v : constant)
        ASSERT_NEAR (v, 37.0f, 1e-3f);

    // A constant phase near the wrap point stays there (circular, not arithmetic, mean).
    std::vector<float> nearWrap (4097);
    for (size_t i = 0; i < nearWrap.size (); ++i)
        nearWrap[i] = (i % 2 == 0) ? 179.0f : -179.0f;
    smoothPhase (nearWrap, 48000.0, 1.0f / 3.0f, nullptr);
    for (size_t i = 1; i < nearWrap.size (); ++i)
        ASSERT_GT (std::abs (nearWrap[i]), 178.0f) << i;

    // Zero coherence: every bin keeps its phase.
    std::vector<float> ramp (1025);
    for (size_t i = 0; i < ramp.size (); ++i)
        ramp[i] = std::remainder ((float) i * 7.0f, 360.0f);
    auto kept = ramp;
    const std::vector<float> zeros (ramp.size (), 0.0f);
    smoothPhase (kept, 48000.0, 1.0f / 6.0f, &zeros);
    EXPECT_EQ (kept, ramp);

    // Width 0, fewer than 4 values or no sample rate: nothing changes.
    auto same = ramp;
    smoothPhase (same, 48000.0, 0.0f, nullptr);
    EXPECT_EQ (same, ramp);
    std::vector<float> three{1.0f, 50.0f, -20.0f};
    smoothPhase (three, 48000.0, 1.0f, nullptr);
    EXPECT_EQ (three, (std::vector<float>{1.0f, 50.0f, -20.0f}));
    smoothPhase (same, 0.0, 1.0f, nullptr);
    EXPECT_EQ (same, ramp);

    // A single outlier bin is averaged away by its neighbours at high frequency.
    std::vector<float> spike (8193, 0.0f);
    spike[6000] = 170.0f;
    smoothPhase (spike, 48000.0, 1.0f / 3.0f, nullptr);
    EXPECT_NEAR (spike[6000], 0.0f, 1.0f);
    EXPECT_EQ (spike[0], 0.0f);
}
