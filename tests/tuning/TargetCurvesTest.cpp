/*
 * Checks the target-curve functions against values worked out by hand. It covers the shared
 * 301-point log-frequency grid, every curve id at four grid points under several tilts, and
 * breakpoint steps read straight from targetBaseLevelDb. It also covers the custom curve
 * interpolated between ISO band centres and the rejection of unknown ids. Most tests build through
 * the curve helper, which uses the ISO centres and a row of custom gains, so index i of a built
 * curve is the level at targetCurveGrid()[i].
 */
#include "tuning/TargetCurves.h"

#include "engine/OutputChain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The default gains are 31 zeros, so the custom id comes out flat and the other ids ignore them.
// EXPECT_TRUE only records a failure, so out is still returned and a later size check shows the
// damage.
std::vector<float> curve (int id, float tilt, const std::vector<float>& gains = std::vector<float> (31, 0.0f))
{
    std::vector<float> out;
    EXPECT_TRUE (buildTargetCurve (id, tilt, isoBandCentres (), gains, out));
    return out;
}
} // namespace

TEST (TargetCurves, GridRunsTwentyHertzToTwentyKilohertzAtAHundredPointsPerDecade)
{
    const auto& g = targetCurveGrid ();
    // Three decades of 100 points each, plus the closing 20 kHz point, gives 3*100+1 = 301.
    ASSERT_EQ (g.size (), 301u);
    EXPECT_FLOAT_EQ (g[0], 20.0f);
    EXPECT_NEAR (g[100], 200.0f, 1e-3f);
    EXPECT_NEAR (g[200], 2000.0f, 1e-2f);
    EXPECT_NEAR (g[300], 20000.0f, 0.1f);
    // The spacing is geometric: every neighbour ratio must be 10^0.01, about 1.02329, so no index
    // drifts off its decade.
    for (size_t i = 1; i < g.size (); ++i)
        EXPECT_NEAR (g[i] / g[i - 1], std::pow (10.0, 0.01), 1e-5) << i;
}

// Each curve at grid indices 0, 100, 200 and 300 (20 Hz, 200 Hz, 2 kHz, 20 kHz), worked out by hand
// from the curve formulas, then with the tilt added: tilt * log2(f / 1 kHz).
TEST (TargetCurves, EveryCurveAtFourGridPointsWithTilt)
{
    struct Case
    {
        int id;
        const char* name;
        double at20, at200, at2k, at20k;
    };
    const Case cases[] = {
        {1, "Harman In-Car (default)", 1.43136, 0.0, 0.0, -9.0},
        {8, "Harman In-Car 2015", 1.20412, 0.58824, 0.0, -6.64386},
        {2, "Harman In-Car 2018", 1.74743, 1.25, 0.0, -12.0},
        {3, "Flat", 0.0, 0.0, 0.0, 0.0},
        {9, "House Curve (-1dB/oct)", 0.0, 0.0, -2.0, -5.32193},
        {4, "Bass Boost (+3dB)", 11.39718, 0.0, 0.0, -9.0},
        {10, "V-Shape (Smiley)", 4.37531, 4.61538, -1.09091, 5.64386},
        {5, "Bruel & Kjaer (1974)", 3.0, 2.66667, 0.0, -10.0},
        {6, "Diffuse Field (IEC 60318-4)", 0.0, 0.0, 3.5, -3.96578},
        {7, "X Curve (ISO 2969)", 0.0, 0.0, 0.0, -9.96578},
        {11, "Custom (Editable)", 0.0, 0.0, 0.0, 0.0},
    };
    // These are the octaves from 1 kHz at 20 Hz, 200 Hz, 2 kHz and 20 kHz: about -5.644, -2.322, 1
    // and 4.322. At tilt -1 the flat curve therefore reads +5.644 at index 0.
    const double octavesFrom1k[] = {std::log2 (0.02), std::log2 (0.2), 1.0, std::log2 (20.0)};
    const size_t index[] = {0, 100, 200, 300};

    // Zero tilt checks the base curves alone, while -1 and 2.5 check a negative and a fractional
    // slope added on top.
    for (float tilt : {0.0f, -1.0f, 2.5f})
        for (const auto& c : cases)
        {
            const auto db = curve (c.id, tilt);
            ASSERT_EQ (db.size (), 301u);
            const double base[] = {c.at20, c.at200, c.at2k, c.at20k};
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR (db[index[k]], base[k] + tilt * octavesFrom1k[k], 0.002)
                    << c.name << " tilt " << tilt << " index " << index[k];
        }
}

TEST (TargetCurves, StepsAtTheFirstBreakpointAndValuesTheUserReadsOff)
{
    const auto& g = targetCurveGrid ();
    // Curve 1: the grid points either side of 60 Hz.
    const auto harman = curve (1, 0.0f);
    // ASSERT because the next checks mean nothing unless indices 47 and 48 straddle 60 Hz:
    // 20*10^0.47 is about 59.02 and 20*10^0.48 about 60.40.
    ASSERT_NEAR (g[47], 59.02f, 0.01f);
    EXPECT_NEAR (harman[47], 0.02f, 0.005f);
    EXPECT_NEAR (g[48], 60.40f, 0.01f);
    EXPECT_NEAR (harman[48], 1.99f, 0.005f);
    // 10 kHz is not a grid point: the formula itself.
    EXPECT_NEAR (targetBaseLevelDb (1, 10000.0f), -3.0f, 1e-5f);

    // A breakpoint takes the segment above it.
    struct Step
    {
        int id;
        float at, below, above;
    };
    for (const auto& s : {Step{8, 80.0f, 0.0f, 2.0f}, Step{2, 100.0f, 0.0f, 2.5f}, Step{10, 150.0f, 0.0f, 5.0f},
                          Step{1, 60.0f, 0.0f, 2.0f}})
    {
        EXPECT_NEAR (targetBaseLevelDb (s.id, s.at - 0.01f), s.below, 1e-3f) << s.id;
        EXPECT_NEAR (targetBaseLevelDb (s.id, s.at), s.above, 1e-5f) << s.id;
    }
    // House and X curves test f > x: the breakpoint itself is still 0.
    EXPECT_EQ (targetBaseLevelDb (9, 500.0f), 0.0f);
    EXPECT_EQ (targetBaseLevelDb (7, 2000.0f), 0.0f);

    EXPECT_NEAR (curve (4, 0.0f)[0], 11.40f, 0.005f);
    const auto flatDown = curve (3, -1.0f);
    // Flat at tilt -1 is 0 + -1*log2(0.02) = 5.644 at 20 Hz and -log2(20) = -4.322 at 20 kHz. At
    // tilt 3 the 20 kHz end is 3*4.322 = 12.97.
    EXPECT_NEAR (flatDown[0], 5.64f, 0.005f);
    EXPECT_NEAR (flatDown[300], -4.32f, 0.005f);
    EXPECT_NEAR (curve (3, 3.0f)[300], 12.97f, 0.005f);
    EXPECT_NEAR (targetBaseLevelDb (10, 3000.0f), -2.0f, 1e-5f);
    EXPECT_NEAR (targetBaseLevelDb (10, 8000.0f), 3.0f, 1e-5f);
    EXPECT_NEAR (curve (10, 0.0f)[300], 5.64f, 0.005f);
}

TEST (TargetCurves, HarmanInCarCurveIsCurveOneWithTilt)
{
    // The vector is filled with junk first, so the match proves harmanInCarCurve replaces its
    // contents rather than appending to them.
    std::vector<float> out{1.0f, 2.0f};
    harmanInCarCurve (out, -0.5f);
    EXPECT_EQ (out, curve (1, -0.5f));
}

TEST (TargetCurves, CustomCurveIsLinearInLogFrequencyBetweenBandCentres)
{
    std::vector<float> gains (31, 0.0f);
    gains[17] = 6.0f; // 1000 Hz
    const auto db = curve (11, 0.0f, gains);
    const auto& g = targetCurveGrid ();
    int between = 0;
    for (size_t i = 0; i < g.size (); ++i)
    {
        const double f = g[i];
        double expected = 0.0;
        // The expected shape is a triangle in log frequency: 0 at 800 Hz, the 6 dB gain at 1000
        // Hz, and back to 0 at 1250 Hz. At the geometric midpoint near 894 Hz it is 3 dB.
        if (f > 800.0 && f <= 1000.0)
            expected = 6.0 * std::log (f / 800.0) / std::log (1000.0 / 800.0);
        else if (f > 1000.0 && f < 1250.0)
            expected = 6.0 * std::log (1250.0 / f) / std::log (1250.0 / 1000.0);
        // Only grid points strictly between 800 Hz and 1250 Hz get a positive expected level, so
        // this counts exactly those.
        between += expected > 0.0;
        EXPECT_NEAR (db[i], expected, 1e-4) << f;
    }
    EXPECT_EQ (between, 19); // 800 Hz to 1250 Hz spans log10(1.5625) * 100 grid steps
    EXPECT_NEAR (customCurveLevelDb (isoBandCentres (), gains, 1000.0f), 6.0f, 1e-5f);

    // Flat beyond the end bands, and the tilt still applies.
    gains[0] = -4.0f;
    gains[30] = 2.0f;
    // Outside the band centres the end gains hold exactly, so 10 Hz takes gains[0] and 30 kHz
    // takes gains[30].
    EXPECT_EQ (customCurveLevelDb (isoBandCentres (), gains, 10.0f), -4.0f);
    EXPECT_EQ (customCurveLevelDb (isoBandCentres (), gains, 30000.0f), 2.0f);
    const auto tilted = curve (11, 1.0f, gains);
    // At 20 Hz the held -4 dB end gain plus tilt 1 * log2(20/1000), about -5.644, gives roughly
    // -9.644.
    EXPECT_NEAR (tilted[0], -4.0 + std::log2 (0.02), 1e-4);
}

TEST (TargetCurves, UnknownIdLeavesTheCurveAsItWas)
{
    std::vector<float> out{7.0f};
    // The call must fail even with empty band centres and gains, and out must keep its single 7.
    for (int id : {0, 12, -1})
        EXPECT_FALSE (buildTargetCurve (id, 0.0f, {}, {}, out));
    EXPECT_EQ (out, std::vector<float>{7.0f});
}
