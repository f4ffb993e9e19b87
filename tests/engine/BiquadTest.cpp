/*
 * Tests one biquad section and its helpers against double-precision references from the test
 * signal support code. Coefficients come from peaking, low-pass and high-pass designs and are
 * narrowed to float by fromCoeffs. They then drive process, magnitudeDb and the cascade and
 * section helpers. The tests also fix which fields hold the filter state and what setPassThrough
 * and resetState clear. They check that null or empty blocks leave both the data and the state
 * untouched.
 */
#include "engine/Biquad.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Only the five coefficients are copied, each narrowed from double to float; the state fields keep
// their default-constructed values.
Biquad fromCoeffs (const testsig::BiquadCoeffs& c)
{
    Biquad s;
    s.b0 = (float) c.b0;
    s.b1 = (float) c.b1;
    s.b2 = (float) c.b2;
    s.a1 = (float) c.a1;
    s.a2 = (float) c.a2;
    return s;
}
} // namespace

TEST (Biquad, DefaultIsPassThrough)
{
    Biquad s;
    EXPECT_TRUE (s.isPassThrough ());
    EXPECT_NEAR (s.magnitudeDb (1000.0, 48000.0), 0.0, 1e-12);

    auto input = testsig::whiteNoise (512, 1);
    auto data = input;
    s.process (data.data (), (int) data.size ());
    // Exact equality, not a tolerance: a pass-through section must hand back every sample bit for
    // bit.
    EXPECT_EQ (data, input);

    s.b1 = 0.1f;
    EXPECT_FALSE (s.isPassThrough ());
    s.setPassThrough ();
    EXPECT_TRUE (s.isPassThrough ());
    EXPECT_EQ (s.b2, 0.0f);
    EXPECT_EQ (s.a1, 0.0f);
    EXPECT_EQ (s.a2, 0.0f);
}

TEST (Biquad, DirectFormOneMatchesDoubleReference)
{
    const auto coeffs = testsig::rbjPeaking (48000.0, 500.0, 2.0, -8.0);
    auto s = fromCoeffs (coeffs);
    const auto input = testsig::whiteNoise (8192, 11, 0.5);
    const auto expected = testsig::applyBiquad (input, coeffs);
    auto data = input;
    s.process (data.data (), (int) data.size ());
    double worst = 0.0;
    for (size_t i = 0; i < data.size (); ++i)
        worst = std::max (worst, (double) std::abs (data[i] - expected[i]));
    // The float filter is compared with a double run of the same coefficients, so the bound only
    // has to absorb float rounding over 8192 samples.
    EXPECT_LT (worst, 1e-4);

    // The state carries the last two inputs and outputs.
    EXPECT_EQ (s.x1, input.back ());
    EXPECT_EQ (s.x2, input[input.size () - 2]);
    EXPECT_EQ (s.y1, data.back ());
    EXPECT_EQ (s.y2, data[data.size () - 2]);

    // resetState clears the history but leaves the coefficients, so the same section can start a
    // new signal.
    s.resetState ();
    EXPECT_EQ (s.x1, 0.0f);
    EXPECT_EQ (s.y2, 0.0f);
}

TEST (Biquad, ResponseMatchesClosedForm)
{
    const auto coeffs = testsig::rbjLowPass (44100.0, 2000.0, 0.9);
    const auto s = fromCoeffs (coeffs);
    EXPECT_LT (testsig::maxDeviation ([&] (double f) { return s.magnitudeDb (f, 44100.0); },
                                      [&] (double f) { return coeffs.magnitudeDb (f, 44100.0); }, 20.0, 20000.0),
               0.001);
    const Biquad two[] = {s, s};
    // Two identical sections add in dB, so the cascade is twice one section's magnitude at the
    // same frequency.
    EXPECT_NEAR (cascadeMagnitudeDb (two, 2, 5000.0, 44100.0), 2.0 * coeffs.magnitudeDb (5000.0, 44100.0), 0.002);
    // A null section array with a nonzero count reads as 0 dB.
    EXPECT_EQ (cascadeMagnitudeDb (nullptr, 2, 5000.0, 44100.0), 0.0);
}

TEST (Biquad, EmptyOrNullBlocksChangeNothing)
{
    auto s = fromCoeffs (testsig::rbjHighPass (48000.0, 100.0, 0.7));
    s.x1 = 0.5f;
    s.y1 = 0.25f;
    // A null pointer with a positive count and a real pointer with a zero count must both be
    // no-ops; the preset state shows that no sample ran.
    s.process (nullptr, 64);
    float one = 1.0f;
    s.process (&one, 0);
    EXPECT_EQ (one, 1.0f);
    EXPECT_EQ (s.x1, 0.5f);
    EXPECT_EQ (s.y1, 0.25f);
    // Null sections with real data, and real sections with null data, must also leave the state as
    // it was.
    processSections (nullptr, 3, &one, 1);
    processActiveSections (&s, 1, nullptr, 1);
    EXPECT_EQ (s.x1, 0.5f);
}
