/*
 * Checks the signal helpers against closed forms: a half-sample fractional delay of a 1 kHz sine
 * against the shifted sine, a peaking biquad's gain at its centre and its steady-state output
 * level, and the exact decay tail's amplitudes and sign count.
 */
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (TestSignals, FractionalDelayMatchesShiftedSine)
{
    const double fs = 48000.0, f = 1000.0;
    const auto x = testsig::sine (4096, fs, f);
    const auto y = testsig::delayedFractional (x, 10.5);
    // Samples 200 to 3800 stay clear of the 64-tap edges of delayedFractional.
    for (int i = 200; i < 3800; i += 37)
        EXPECT_NEAR (y[(size_t) i], std::sin (2.0 * testsig::pi * f * (i - 10.5) / fs), 2e-3);
}

TEST (TestSignals, BiquadRunMatchesClosedForm)
{
    const auto c = testsig::rbjPeaking (48000.0, 1000.0, 1.0, 6.0);
    EXPECT_NEAR (c.magnitudeDb (1000.0, 48000.0), 6.0, 1e-9);
    const auto y = testsig::applyBiquad (testsig::sine (48000, 48000.0, 1000.0), c);
    const std::vector<float> tail (y.begin () + 24000, y.end ());
    // A unit sine's RMS is -3.0103 dB, so 6 dB of gain gives about 2.99 dB; the first half second
    // is skipped to leave out the transient.
    EXPECT_NEAR (testsig::rmsDb (tail), 6.0 - 3.0103, 0.01);
}

TEST (TestSignals, ExactDecayTailHasExactEnergies)
{
    const auto x = testsig::exactDecayTail (4800, 48000.0, 0.5, 1);
    ASSERT_EQ (x.size (), 4800u);
    EXPECT_EQ (x[0], 1.0f);
    int negative = 0;
    for (size_t i = 0; i < x.size (); ++i)
    {
        // The amplitude is exactly 10^(-3 t / 0.5 s) at every sample; only the sign is random.
        ASSERT_FLOAT_EQ (std::abs (x[i]), (float) std::pow (10.0, -3.0 * (double) i / 24000.0)) << i;
        negative += x[i] < 0.0f;
    }
    // Each of the 4799 random signs is negative with even odds, so about 2400 negatives are
    // expected.
    EXPECT_NEAR (negative, 2400, 200);
}
