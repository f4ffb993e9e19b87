/*
 * Tests the A- and C-weighting filters built by designWeightingFilter. They check the magnitude
 * response against the class 1 limits of IEC 61672-1 Table 3 and against the analogue formula, at
 * many sample rates. Sine gains measured through processSample must match the weighting. The Z
 * weighting, or a zero rate, must pass samples unchanged. Redesigning must reproduce the
 * coefficients and clear the filter state. The last test checks the slope toward DC and the limit
 * on the number of sections.
 */
#include "engine/WeightingFilter.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// An infinite lower limit means there is no lower bound for that row, as at 10, 12.5 and 20000 Hz.
constexpr double inf = std::numeric_limits<double>::infinity ();

// IEC 61672-1 Table 3 at the nominal frequencies 10 Hz .. 20 kHz (exact frequency
// 1000 x 10^(n/10)): A and C weighting in dB and the class 1 limits.
struct TableRow
{
    // upper and lower are the allowed deviations above and below the tabulated weighting, in dB.
    double nominalHz, aDb, cDb, upper, lower;
};

// 34 rows, matching n = -20 (10 Hz) through n = 13 (about 20 kHz) in the loop below.
const TableRow iecTable[] = {
    {10, -70.4, -14.3, 3.5, inf},   {12.5, -63.4, -11.2, 3.0, inf}, {16, -56.7, -8.5, 2.5, 4.5},
    {20, -50.5, -6.2, 2.5, 2.5},    {25, -44.7, -4.4, 2.5, 2.0},    {31.5, -39.4, -3.0, 2.0, 1.5},
    {40, -34.6, -2.0, 1.5, 1.5},    {50, -30.2, -1.3, 1.5, 1.5},    {63, -26.2, -0.8, 1.5, 1.5},
    {80, -22.5, -0.5, 1.5, 1.5},    {100, -19.1, -0.3, 1.5, 1.5},   {125, -16.1, -0.2, 1.5, 1.5},
    {160, -13.4, -0.1, 1.5, 1.5},   {200, -10.9, 0.0, 1.5, 1.5},    {250, -8.6, 0.0, 1.4, 1.4},
    {315, -6.6, 0.0, 1.4, 1.4},     {400, -4.8, 0.0, 1.4, 1.4},     {500, -3.2, 0.0, 1.4, 1.4},
    {630, -1.9, 0.0, 1.4, 1.4},     {800, -0.8, 0.0, 1.4, 1.4},     {1000, 0.0, 0.0, 1.1, 1.1},
    {1250, 0.6, 0.0, 1.4, 1.4},     {1600, 1.0, -0.1, 1.6, 1.6},    {2000, 1.2, -0.2, 1.6, 1.6},
    {2500, 1.3, -0.3, 1.6, 1.6},    {3150, 1.2, -0.5, 1.6, 1.6},    {4000, 1.0, -0.8, 1.6, 1.6},
    {5000, 0.5, -1.3, 2.1, 2.1},    {6300, -0.1, -2.0, 2.1, 2.6},   {8000, -1.1, -3.0, 2.1, 3.1},
    {10000, -2.5, -4.4, 2.6, 3.6},  {12500, -4.3, -6.2, 3.0, 6.0},  {16000, -6.6, -8.5, 3.5, 17.0},
    {20000, -9.3, -11.2, 4.0, inf},
};

// The analogue weighting of the standard, 0 dB at 1 kHz.
double formulaDb (int type, double f)
{
    // A has four zeros at DC (ff squared) over poles at f1 twice, f2, f3 and f4 twice. C has two
    // zeros over poles at f1 twice and f4 twice.
    auto raw = [type] (double hz)
    {
        const double f1 = 20.598997, f2 = 107.65265, f3 = 737.86223, f4 = 12194.217;
        const double ff = hz * hz;
        if (type == WeightingFilter::a)
            return 20.0 *
                   std::log10 (f4 * f4 * ff * ff /
                               ((ff + f1 * f1) * std::sqrt (ff + f2 * f2) * std::sqrt (ff + f3 * f3) * (ff + f4 * f4)));
        return 20.0 * std::log10 (f4 * f4 * ff / ((ff + f1 * f1) * (ff + f4 * f4)));
    };
    // Subtracting the raw value at 1 kHz sets the 0 dB reference there for both curves.
    return raw (f) - raw (1000.0);
}

// RMS in dB of a sine after the filter, over whole periods once the filter has settled.
double sineGainDb (WeightingFilter f, double hz, double rate, double amplitude = 1.0)
{
    // One second is run first and discarded so the filter settles; the second second is measured.
    const int settle = (int) rate, length = (int) rate;
    auto x = testsig::sine (settle + length, rate, hz, amplitude);
    for (auto& v : x)
        v = f.processSample (v);
    std::vector<float> tail (x.begin () + settle, x.end ());
    // Subtracting the sine's own RMS, amplitude times sqrt 0.5, leaves only the filter's gain.
    return testsig::rmsDb (tail) - 20.0 * std::log10 (amplitude * std::sqrt (0.5));
}
} // namespace

class WeightingFilterTable : public ::testing::TestWithParam<double>
{
};

TEST_P (WeightingFilterTable, MeetsClassOneAndTheFormula)
{
    const double rate = GetParam ();
    WeightingFilter a, c;
    designWeightingFilter (a, WeightingFilter::a, rate);
    designWeightingFilter (c, WeightingFilter::c, rate);
    // A is built from three biquad sections and C from two.
    ASSERT_EQ (a.numSections, 3);
    ASSERT_EQ (c.numSections, 2);

    int n = -20;
    for (const auto& row : iecTable)
    {
        // The exact frequency is used, not the nominal one; at n = -9 it is 125.89 Hz against a
        // nominal 125, within 3 %.
        const double hz = 1000.0 * std::pow (10.0, n++ / 10.0);
        ASSERT_NEAR (hz, row.nominalHz, 0.03 * row.nominalHz);
        const double gotA = a.magnitudeDb (hz, rate), gotC = c.magnitudeDb (hz, rate);
        // The measured curve must stay within +upper and -lower of the table value.
        EXPECT_LE (gotA - row.aDb, row.upper) << "A at " << row.nominalHz << " Hz, " << rate;
        EXPECT_GE (gotA - row.aDb, -row.lower) << "A at " << row.nominalHz << " Hz, " << rate;
        EXPECT_LE (gotC - row.cDb, row.upper) << "C at " << row.nominalHz << " Hz, " << rate;
        EXPECT_GE (gotC - row.cDb, -row.lower) << "C at " << row.nominalHz << " Hz, " << rate;
        // The table rounds the formula to 0.1 dB.
        EXPECT_NEAR (formulaDb (WeightingFilter::a, hz), row.aDb, 0.051) << row.nominalHz;
        EXPECT_NEAR (formulaDb (WeightingFilter::c, hz), row.cDb, 0.051) << row.nominalHz;
        // Up to 2 kHz the digital response must also match the analogue formula within 0.1 dB at
        // these three rates.
        if (hz <= 2000.0)
        {
            EXPECT_NEAR (gotA, formulaDb (WeightingFilter::a, hz), 0.1) << "A at " << hz << " Hz, " << rate;
            EXPECT_NEAR (gotC, formulaDb (WeightingFilter::c, hz), 0.1) << "C at " << hz << " Hz, " << rate;
        }
    }
    // At 1 kHz both filters are normalized to 0 dB within 1e-5.
    EXPECT_NEAR (a.magnitudeDb (1000.0, rate), 0.0, 1e-5);
    EXPECT_NEAR (c.magnitudeDb (1000.0, rate), 0.0, 1e-5);
}

INSTANTIATE_TEST_SUITE_P (Rates, WeightingFilterTable, ::testing::Values (44100.0, 48000.0, 96000.0));

// Every rate an interface may run at: A and C follow the standard's curve from 10 Hz up to
// the lower of 2 kHz and fs/5, and a -20 dBFS 1 kHz sine comes out finite and unchanged. The rates
// just above twice the 12194 Hz pole's frequency include the last unwarped and the first prewarped
// rate (24627 and 24628 Hz) and the prewarped rates whose 1 kHz gain is far below 1e-12.
class WeightingFilterRates : public ::testing::TestWithParam<double>
{
};

TEST_P (WeightingFilterRates, FollowTheFormulaAndPassOneKilohertz)
{
    // At 8000 Hz the top is 1600 Hz; from 10 kHz upward it is 2000 Hz.
    const double rate = GetParam (), top = std::min (2000.0, rate / 5.0);
    for (int type : {WeightingFilter::a, WeightingFilter::c})
    {
        WeightingFilter f;
        designWeightingFilter (f, type, rate);
        // Twelve points an octave from 10 Hz, and the top itself.
        for (int k = 0;; ++k)
        {
            // The frequency steps by a twelfth of an octave; the last step is clamped to the top,
            // and the loop breaks once it reaches it.
            const double hz = std::min (10.0 * std::pow (2.0, k / 12.0), top);
            ASSERT_NEAR (f.magnitudeDb (hz, rate), formulaDb (type, hz), 0.3)
                << type << " at " << hz << " Hz, " << rate;
            if (hz >= top)
                break;
        }

        // Amplitude 0.1 is -20 dBFS peak; the gain must stay finite and within 0.01 dB of zero.
        const double got = sineGainDb (f, 1000.0, rate, 0.1);
        ASSERT_TRUE (std::isfinite (got)) << type << " at " << rate;
        EXPECT_NEAR (got, 0.0, 0.01) << type << " at " << rate;
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, WeightingFilterRates,
                          ::testing::Values (8000.0, 11025.0, 16000.0, 22050.0, 24000.0, 24389.0, 24400.0, 24627.0,
                                             24628.0, 25000.0, 25298.0, 32000.0, 44100.0, 48000.0, 96000.0));

TEST (WeightingFilter, SinesThroughTheFilterReadTheirWeighting)
{
    struct Case
    {
        int type;
        double hz, rate, expectedDb, tolerance;
    };
    // At 100 Hz, A reads -19.15 dB and C reads -0.30 dB; at 31.5 Hz, A reads -39.5 dB and C reads
    // -3.0 dB.
    const Case cases[] = {
        {WeightingFilter::a, 1000.0, 48000.0, 0.0, 0.01},   {WeightingFilter::c, 1000.0, 48000.0, 0.0, 0.01},
        {WeightingFilter::a, 1000.0, 44100.0, 0.0, 0.01},   {WeightingFilter::c, 1000.0, 96000.0, 0.0, 0.01},
        {WeightingFilter::a, 100.0, 48000.0, -19.15, 0.05}, {WeightingFilter::c, 100.0, 48000.0, -0.30, 0.05},
        {WeightingFilter::a, 31.5, 44100.0, -39.5, 0.1},    {WeightingFilter::c, 31.5, 96000.0, -3.0, 0.1},
    };
    for (const auto& k : cases)
    {
        WeightingFilter f;
        designWeightingFilter (f, k.type, k.rate);
        EXPECT_NEAR (sineGainDb (f, k.hz, k.rate), k.expectedDb, k.tolerance) << k.type << " " << k.hz << " " << k.rate;
    }
}

TEST (WeightingFilter, ZAndNoRatePassTheSignalBitForBit)
{
    const auto input = testsig::whiteNoise (4096, 7);
    WeightingFilter f;
    for (int type : {0, 1, 2})
    {
        // Type 0 at 48 kHz, and types 1 and 2 at rate 0, must all give zero sections while keeping
        // the requested type.
        designWeightingFilter (f, type, type == 0 ? 48000.0 : 0.0);
        EXPECT_EQ (f.numSections, 0);
        EXPECT_EQ (f.type, type);
        for (size_t i = 0; i < input.size (); ++i)
            ASSERT_EQ (f.processSample (input[i]), input[i]);
    }
}

TEST (WeightingFilter, DesignTwiceGivesTheSameCoefficientsAndClearsState)
{
    WeightingFilter f, g;
    designWeightingFilter (f, WeightingFilter::a, 48000.0);
    for (float v : testsig::whiteNoise (1000, 3))
        f.processSample (v);
    // Redesigning the filter after it has processed noise must leave its coefficients equal to
    // those of a fresh design.
    designWeightingFilter (f, WeightingFilter::a, 48000.0);
    designWeightingFilter (g, WeightingFilter::a, 48000.0);
    ASSERT_EQ (f.numSections, 3);
    // All four section slots are compared, including the fourth one that A does not use.
    for (int k = 0; k < 4; ++k)
    {
        const auto &s = f.sections[(size_t) k], &t = g.sections[(size_t) k];
        EXPECT_EQ (s.b0, t.b0);
        EXPECT_EQ (s.b1, t.b1);
        EXPECT_EQ (s.a1, t.a1);
        EXPECT_EQ (s.a2, t.a2);
        EXPECT_EQ (s.x1, 0.0f);
        EXPECT_EQ (s.y1, 0.0f);
        EXPECT_EQ (s.y2, 0.0f);
    }
}

TEST (WeightingFilter, FallsTowardsDcAndIgnoresAFifthSection)
{
    WeightingFilter a, c;
    designWeightingFilter (a, WeightingFilter::a, 48000.0);
    designWeightingFilter (c, WeightingFilter::c, 48000.0);
    // Four zeros at DC for A, two for C: 24 and 12 dB per octave well below f1.
    EXPECT_NEAR (a.magnitudeDb (2.0, 48000.0) - a.magnitudeDb (4.0, 48000.0), -24.0, 1.0);
    EXPECT_NEAR (c.magnitudeDb (2.0, 48000.0) - c.magnitudeDb (4.0, 48000.0), -12.0, 0.6);

    // C starts with two sections; two more bring it to the limit of four.
    c.addSection (1, 0, 0, 1, 0, 0);
    c.addSection (1, 0, 0, 1, 0, 0);
    EXPECT_EQ (c.numSections, 4);
    // A further section is dropped, and the count stays at 4.
    c.addSection (2, 0, 0, 1, 0, 0);
    EXPECT_EQ (c.numSections, 4);
    WeightingFilter e;
    // A section whose fourth coefficient is 1e-31 is not added at all.
    e.addSection (1, 0, 0, 1e-31, 0, 0);
    EXPECT_EQ (e.numSections, 0);
}
