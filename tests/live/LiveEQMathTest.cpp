#include "live/LiveEQMath.h"

#include "engine/OutputChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double fs = 48000.0;
constexpr double binHz = fs / 16384.0;

// 8193 bins at 48 kHz from a function of frequency (bin 0 at 1 Hz to keep logs finite).
std::vector<float> curveOf (const std::function<double (double)>& dbAt)
{
    std::vector<float> c (8193);
    for (size_t i = 0; i < c.size (); ++i)
        c[i] = (float) dbAt (std::max (1.0, (double) i * binHz));
    return c;
}

int bandOf (float hz)
{
    const auto& c = isoBandCentres ();
    return (int) (std::find (c.begin (), c.end (), hz) - c.begin ());
}
} // namespace

TEST (LiveEQMath, DefaultTargetIsFlatTo2kThenThreeDbPerOctaveDown)
{
    EXPECT_EQ (defaultLiveEqTarget (0.0f), 0.0f);
    EXPECT_EQ (defaultLiveEqTarget (-5.0f), 0.0f);
    EXPECT_EQ (defaultLiveEqTarget (100.0f), 0.0f);
    EXPECT_EQ (defaultLiveEqTarget (2000.0f), 0.0f);
    EXPECT_FLOAT_EQ (defaultLiveEqTarget (4000.0f), -3.0f);
    EXPECT_FLOAT_EQ (defaultLiveEqTarget (16000.0f), -9.0f);
}

TEST (LiveEQMath, DeviationsAreRelativeToTheKiloHertzBand)
{
    // A response that follows the target, at any level, deviates nowhere.
    for (double level : {0.0, -37.0, 10.0})
    {
        const auto d = computeBandDeviations (
            curveOf ([&] (double f) { return level + defaultLiveEqTarget ((float) f); }), binHz, defaultLiveEqTarget);
        // The window of the 2 kHz band straddles the knee: its mean lies 0.08 dB under the target there.
        for (int i = 0; i < liveEqBands; ++i)
            EXPECT_NEAR (d[(size_t) i], 0.0f, i == bandOf (2000.0f) ? 0.1f : 0.01f)
                << "band " << i << " level " << level;
    }

    // 3 dB down at 4 kHz relative to 1 kHz is exactly the built-in target there.
    const auto flat = curveOf ([] (double f) { return f >= 3500.0 && f <= 4500.0 ? -3.0 : 0.0; });
    EXPECT_NEAR (computeBandDeviations (flat, binHz, defaultLiveEqTarget)[(size_t) bandOf (4000.0f)], 0.0f, 1e-4f);

    // A 6 dB shelf below 150 Hz against a flat target: +6 on the bands under it, 0 above.
    const auto flatTarget = [] (float) { return 0.0f; };
    const auto shelf =
        computeBandDeviations (curveOf ([] (double f) { return f < 150.0 ? 6.0 : 0.0; }), binHz, flatTarget);
    EXPECT_NEAR (shelf[(size_t) bandOf (100.0f)], 6.0f, 1e-4f);
    EXPECT_NEAR (shelf[(size_t) bandOf (63.0f)], 6.0f, 1e-4f);
    EXPECT_NEAR (shelf[(size_t) bandOf (250.0f)], 0.0f, 1e-4f);
    EXPECT_EQ (shelf[(size_t) bandOf (1000.0f)], 0.0f);

    // Too short or no bin width: all zero.
    for (const auto& d : {computeBandDeviations ({1.0f, 5.0f, 9.0f}, binHz, flatTarget),
                          computeBandDeviations (curveOf ([] (double f) { return f; }), 0.0, flatTarget)})
        for (float v : d)
            EXPECT_EQ (v, 0.0f);
}

TEST (LiveEQMath, BandWindowIsEightPercentEachSideAtLeastOneBin)
{
    EXPECT_EQ (liveEqBandWindow (1000.0f, binHz, 8193), std::make_pair (314, 368)); // c 341, h 27
    EXPECT_EQ (liveEqBandWindow (20.0f, binHz, 8193), std::make_pair (5, 7));       // c 6, h 1
    EXPECT_EQ (liveEqBandWindow (1.0f, binHz, 8193), std::make_pair (0, 2));        // c raised to 1
    EXPECT_EQ (liveEqBandWindow (20000.0f, 100.0, 50), std::make_pair (46, 49));    // c lowered to 49, h 3
}

TEST (LiveEQMath, AutoEqStepRule)
{
    struct Case
    {
        float gain, deviation, weight, expected;
    };
    const Case cases[] = {
        {0.0f, 0.7f, 1.0f, 0.0f},                                     // inside the dead band
        {0.0f, -0.79f, 1.0f, 0.0f},                                   //
        {0.0f, 3.0f, 1.0f, -1.5f},                                    // too loud: down by the largest step
        {0.0f, -1.0f, 1.0f, 0.7f},                                    // too soft by 1 dB: up by 0.7
        {2.0f, 0.8f, 1.0f, 1.44f},                                    // the edge of the dead band corrects
        {12.0f, -5.0f, 1.0f, 12.0f},                                  // at the limit and still too soft
        {-11.5f, 4.0f, 1.0f, -12.0f},                                 // the limit cuts the step
        {0.0f, 3.0f, 0.5f, -0.75f},                                   // half weight, half step
        {0.0f, 3.0f, 0.0f, 0.0f},                                     //
        {1.0f, std::numeric_limits<float>::quiet_NaN (), 1.0f, 1.0f}, // no number, no step
    };
    for (const auto& c : cases)
        EXPECT_NEAR (autoEqCorrectedGain (c.gain, c.deviation, c.weight), c.expected, 1e-6f)
            << c.gain << " " << c.deviation << " " << c.weight;

    EXPECT_EQ (coherenceWeight (0.25f), 0.0f);
    EXPECT_EQ (coherenceWeight (0.3f), 0.0f);
    EXPECT_NEAR (coherenceWeight (0.5f), 0.5f, 1e-6f);
    EXPECT_NEAR (coherenceWeight (0.7f), 1.0f, 1e-6f);
    EXPECT_EQ (coherenceWeight (1.0f), 1.0f);
}

TEST (LiveEQMath, BandWindowMeansAverageOverTheWindow)
{
    const auto ramp = curveOf ([] (double f) { return f / binHz; }); // value = bin index
    const auto means = bandWindowMeans (ramp, binHz);
    EXPECT_NEAR (means[(size_t) bandOf (1000.0f)], 341.0f, 1e-3f);
    EXPECT_NEAR (means[0], 6.0f, 1e-3f);
    for (float v : bandWindowMeans ({}, binHz))
        EXPECT_EQ (v, 0.0f);
}

TEST (LiveEQMath, RecommendedPairsLandOnTheirNearestBand)
{
    const auto& c = isoBandCentres ();
    const float below1k = (float) (std::sqrt (1000.0 * 1250.0) * (1.0 - 1e-4));
    const float above1k = (float) (std::sqrt (1000.0 * 1250.0) * (1.0 + 1e-4));
    EXPECT_EQ (nearestIsoBand (below1k), 17);
    EXPECT_EQ (nearestIsoBand (above1k), 18);
    EXPECT_EQ (nearestIsoBand (5.0f), 0);
    EXPECT_EQ (nearestIsoBand (40000.0f), 30);
    EXPECT_EQ (c[17], 1000.0f);

    struct Case
    {
        const char* name;
        std::vector<std::pair<float, float>> pairs;
        int band;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN ();
    const float inf = std::numeric_limits<float>::infinity ();
    const Case cases[] = {
        {"990 and 1010 add", {{990.0f, 3.0f}, {1010.0f, 4.0f}}, 17, 7.0f},
        {"clamped after each", {{20.0f, 10.0f}, {20.0f, 10.0f}}, 0, 12.0f},
        {"clamped then lowered", {{20.0f, 10.0f}, {20.0f, 10.0f}, {20.0f, -5.0f}}, 0, 7.0f},
        {"just below the midpoint", {{below1k, -2.5f}}, 17, -2.5f},
        {"just above the midpoint", {{above1k, -2.5f}}, 18, -2.5f},
        {"0 Hz skipped", {{0.0f, 5.0f}, {1000.0f, 1.0f}}, 0, 0.0f},
        {"negative skipped", {{-1000.0f, 5.0f}, {1000.0f, 1.0f}}, 17, 1.0f},
        {"NaN Hz skipped", {{nan, 5.0f}, {1000.0f, 1.0f}}, 17, 1.0f},
        {"infinite Hz skipped", {{inf, 5.0f}}, 30, 0.0f},
        {"NaN gain skipped", {{1000.0f, nan}, {1000.0f, 2.0f}}, 17, 2.0f},
        {"infinite gain skipped", {{1000.0f, inf}}, 17, 0.0f},
    };
    for (const auto& k : cases)
    {
        const auto g = recommendedBandGains (k.pairs);
        EXPECT_EQ (g[(size_t) k.band], k.expected) << k.name;
        float others = 0.0f;
        for (int i = 0; i < liveEqBands; ++i)
            if (i != k.band && !(k.pairs.size () > 1 && nearestIsoBand (k.pairs.back ().first) == i))
                others += std::abs (g[(size_t) i]);
        EXPECT_EQ (others, 0.0f) << k.name;
        for (float v : g)
            EXPECT_TRUE (std::isfinite (v)) << k.name;
    }
}

TEST (LiveEQMath, DisplayGridResamplingIsAPowerMean)
{
    const auto& grid = liveEqDisplayGrid ();
    ASSERT_EQ (grid.size (), 100u);
    EXPECT_FLOAT_EQ (grid.front (), 20.0f);
    EXPECT_NEAR (grid.back (), 20000.0f, 0.01f);
    EXPECT_NEAR (grid[33], 20.0 * std::pow (1000.0, 33.0 / 99.0), 0.01);

    for (float v : resampleToDisplayGrid ({}, fs))
        EXPECT_EQ (v, -200.0f);
    for (float v : resampleToDisplayGrid (std::vector<float> (8193, -30.0f), fs))
        EXPECT_NEAR (v, -30.0f, 1e-4f);

    // A step at 1 kHz: points a grid step away from it take one side's level.
    const auto step = resampleToDisplayGrid (curveOf ([] (double f) { return f < 1000.0 ? -20.0 : -40.0; }), fs);
    for (size_t i = 0; i < grid.size (); ++i)
        if (grid[i] < 900.0f && grid[i] > 100.0f)
            EXPECT_NEAR (step[i], -20.0f, 1e-4f) << grid[i];
        else if (grid[i] > 1100.0f)
            EXPECT_NEAR (step[i], -40.0f, 1e-4f) << grid[i];

    // One bin 20 dB above a flat floor raises its point by the power mean over the ~238 bins
    // between the geometric midpoints around 10 kHz, about 1.5 dB, not by 20.
    std::vector<float> peak (8193, 0.0f);
    size_t nearest = 0;
    for (size_t i = 0; i < grid.size (); ++i)
        if (std::abs (std::log (grid[i] / 10000.0f)) < std::abs (std::log (grid[nearest] / 10000.0f)))
            nearest = i;
    peak[(size_t) std::lround (grid[nearest] / binHz)] = 20.0f;
    const double ratio = std::pow (1000.0, 1.0 / 99.0);
    const double bins = grid[nearest] * (std::sqrt (ratio) - 1.0 / std::sqrt (ratio)) / binHz;
    const auto peaked = resampleToDisplayGrid (peak, fs);
    EXPECT_NEAR (peaked[nearest], 10.0 * std::log10 (1.0 + 99.0 / bins), 0.02);
    EXPECT_NEAR (peaked[nearest - 2], 0.0f, 1e-4f);
}
