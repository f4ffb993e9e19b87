/*
 * Checks computePhaseDecomposition and computeMinimumPhase against filters whose exact responses
 * are computed here. responseOf multiplies biquad section responses on a grid from 0 Hz to Nyquist
 * and turns them into dB magnitude and degree phase curves, which serve as the measurement.
 * worstPhaseError gives the magnitude alone to computeMinimumPhase and compares the result with
 * the exact phase modulo 360. The later tests add a known delay, flat or non-finite magnitudes and
 * malformed inputs, and check the returned fields, their wrapping and the empty invalid result.
 */
#include "engine/PhaseDecomposition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "support/Signals.h"

namespace
{
// 8193 bins span 0 Hz to Nyquist inclusive, the half spectrum of a 16384-point transform; the
// median-band bin numbers in the delay test depend on this count.
constexpr int bins = 8193;
constexpr double fs = 48000.0;

// Bin k sits at k * 48000 / 16384 Hz, about 2.93 Hz per bin: bin 69 is 202.1 Hz, bin 1706 is
// 4998.0 Hz and bin 8192 is exactly 24 kHz.
double binHz (int k)
{
    return k * fs / (2.0 * (bins - 1));
}

struct Curves
{
    std::vector<float> magDb, phaseDeg;
};

// Cascaded sections multiply, so h starts at 1 and takes each section's response in turn; std::arg
// yields wrapped phase in (-180, 180] degrees, hence comparisons through angleDiffDeg.
Curves responseOf (const std::vector<testsig::BiquadCoeffs>& sections)
{
    Curves c;
    c.magDb.resize (bins);
    c.phaseDeg.resize (bins);
    for (int k = 0; k < bins; ++k)
    {
        std::complex<double> h = 1.0;
        for (const auto& s : sections)
            h *= s.response (binHz (k), fs);
        // Finite everywhere: a low-pass has its zero exactly at Nyquist, a high-pass
        // at 0 Hz; those bins read -320 dB, the floor the cepstrum uses anyway.
        c.magDb[(size_t) k] = (float) std::max (-320.0, 20.0 * std::log10 (std::abs (h)));
        c.phaseDeg[(size_t) k] = (float) (std::arg (h) * 180.0 / testsig::pi);
    }
    return c;
}

double angleDiffDeg (double a, double b)
{
    // std::fmod keeps the sign of a - b, so d lies in (-360, 360) before folding; a = 179, b =
    // -179 gives 358, folded to -2, returned as 2.
    double d = std::fmod (a - b, 360.0);
    if (d > 180.0)
        d -= 360.0;
    if (d < -180.0)
        d += 360.0;
    return std::abs (d);
}

double worstPhaseError (const Curves& c, double f0, double f1)
{
    // The result is in radians, hence the conversion below; the loop stops at the shorter length
    // so a size mismatch, reported by the non-fatal EXPECT_EQ, cannot index past the result.
    const auto minPhase = computeMinimumPhase (c.magDb);
    EXPECT_EQ (minPhase.size (), c.magDb.size ());
    double worst = 0.0;
    for (int k = 0; k < bins && k < (int) minPhase.size (); ++k)
        if (binHz (k) >= f0 && binHz (k) <= f1)
            worst = std::max (worst, angleDiffDeg (minPhase[(size_t) k] * 180.0 / testsig::pi, c.phaseDeg[(size_t) k]));
    return worst;
}
} // namespace

TEST (PhaseDecompositionTest, MinimumPhaseOfMinimumPhaseFiltersIsTheirPhase)
{
    const auto peaking = responseOf ({testsig::rbjPeaking (fs, 1000, 1.0, 6.0)});
    EXPECT_LT (worstPhaseError (peaking, 0, fs / 2), 0.5);

    // 4th-order Butterworth low-pass at 2 kHz: two sections, Q = 1 / (2 cos((2k + 1) pi / 8)).
    // Its zero at Nyquist sits on the -320 dB floor; that single-bin notch costs
    // about 0.4 degrees at 20 kHz and less further down.
    const auto butterworth =
        responseOf ({testsig::rbjLowPass (fs, 2000, 0.54119610), testsig::rbjLowPass (fs, 2000, 1.30656296)});
    EXPECT_LT (worstPhaseError (butterworth, 20, 20000), 0.5);
}

TEST (PhaseDecompositionTest, PureDelayIsFoundInTheExcessPhase)
{
    auto c = responseOf ({testsig::rbjPeaking (fs, 1000, 1.0, 6.0), testsig::rbjPeaking (fs, 150, 2.0, -9.0)});
    // A pure delay adds -360 * f * tau degrees, left unwrapped here: 2.5 ms reaches -21600 degrees
    // at 24 kHz, so the decomposition must accept phase far past 180.
    const double tau = 0.0025;
    for (int k = 0; k < bins; ++k)
        c.phaseDeg[(size_t) k] = (float) (c.phaseDeg[(size_t) k] - 360.0 * binHz (k) * tau);

    const auto r = computePhaseDecomposition (c.magDb, c.phaseDeg, fs);
    ASSERT_TRUE (r.valid);
    ASSERT_EQ (r.minPhaseDeg.size (), (size_t) bins);
    ASSERT_EQ (r.excessPhaseDeg.size (), (size_t) bins);
    ASSERT_EQ (r.excessGroupDelayMs.size (), (size_t) bins);
    EXPECT_NEAR (r.delayMs, 2.5f, 0.005f);
    // The outer 100 bins at each end, below about 293 Hz and above about 23.7 kHz, are skipped.
    for (int k = 100; k < bins - 100; k += 37)
        EXPECT_NEAR (r.excessGroupDelayMs[(size_t) k], 2.5f, 0.02f) << k << " " << binHz (k);

    // The median is taken over bins 69 .. 1706 (200 Hz to 5 kHz), the upper one for an even count.
    std::vector<float> band (r.excessGroupDelayMs.begin () + 69, r.excessGroupDelayMs.begin () + 1707);
    std::sort (band.begin (), band.end ());
    EXPECT_EQ (r.delayMs, band[band.size () / 2]);
    for (size_t i = 0; i < r.minPhaseDeg.size (); ++i)
    {
        EXPECT_GE (r.minPhaseDeg[i], -180.0f);
        EXPECT_LT (r.minPhaseDeg[i], 180.0f);
        EXPECT_GE (r.excessPhaseDeg[i], -180.0f);
        EXPECT_LT (r.excessPhaseDeg[i], 180.0f);
    }
}

TEST (PhaseDecompositionTest, FlatMagnitudeHasZeroMinimumPhase)
{
    const std::vector<float> flat (bins, -12.0f);
    const auto minPhase = computeMinimumPhase (flat);
    ASSERT_EQ (minPhase.size (), (size_t) bins);
    for (auto v : minPhase)
        EXPECT_NEAR (v, 0.0f, 1e-6f);

    // Excess phase = measured phase, wrapped: 180 comes out as -180, 190 as -170.
    std::vector<float> phase (bins, 180.0f);
    phase[10] = 190.0f;
    phase[11] = -540.0f;
    const auto r = computePhaseDecomposition (flat, phase, fs);
    ASSERT_TRUE (r.valid);
    EXPECT_EQ (r.excessPhaseDeg[0], -180.0f);
    EXPECT_NEAR (r.excessPhaseDeg[10], -170.0f, 1e-3f);
    EXPECT_NEAR (r.excessPhaseDeg[11], -180.0f, 1e-3f);
    // Bins 10 and 11 lie near 30 Hz, outside the median band, and the phase is constant elsewhere,
    // so the delay is zero.
    EXPECT_NEAR (r.delayMs, 0.0f, 1e-4f);
}

TEST (PhaseDecompositionTest, NonFiniteBinsCountAsTheFloor)
{
    auto c = responseOf ({testsig::rbjPeaking (fs, 1000, 1.0, 6.0)});
    c.magDb[0] = -std::numeric_limits<float>::infinity ();
    c.magDb[5] = std::numeric_limits<float>::quiet_NaN ();
    const auto r = computePhaseDecomposition (c.magDb, c.phaseDeg, fs);
    ASSERT_TRUE (r.valid);
    for (size_t i = 0; i < r.minPhaseDeg.size (); ++i)
    {
        ASSERT_TRUE (std::isfinite (r.minPhaseDeg[i])) << i;
        ASSERT_TRUE (std::isfinite (r.excessPhaseDeg[i])) << i;
        ASSERT_TRUE (std::isfinite (r.excessGroupDelayMs[i])) << i;
    }
    EXPECT_TRUE (std::isfinite (r.delayMs));
}

TEST (PhaseDecompositionTest, BadInputIsInvalid)
{
    const float nan = std::numeric_limits<float>::quiet_NaN ();
    const float inf = std::numeric_limits<float>::infinity ();
    const std::vector<float> eight (8, 0.0f);
    struct Case
    {
        const char* name;
        std::vector<float> mag, phase;
        double rate;
    };
    // Each case breaks one rule against an otherwise accepted input of eight zero bins at 48 kHz.
    const Case cases[] = {
        {"empty", {}, {}, fs},
        {"7 bins", std::vector<float> (7, 0.0f), std::vector<float> (7, 0.0f), fs},
        {"lengths differ", eight, std::vector<float> (9, 0.0f), fs},
        {"zero rate", eight, eight, 0.0},
        {"negative rate", eight, eight, -48000.0},
        {"NaN rate", eight, eight, std::numeric_limits<double>::quiet_NaN ()},
        {"infinite rate", eight, eight, std::numeric_limits<double>::infinity ()},
        {"no finite magnitude", std::vector<float> (8, nan), eight, fs},
        {"all -inf magnitude", std::vector<float> (8, -inf), eight, fs},
        {"NaN phase", eight, {0, 0, 0, nan, 0, 0, 0, 0}, fs},
        // Positive, but so low that a 90 degree step is an endless delay.
        {"vanishing rate", eight, {0, 90, 180, 270, 0, 90, 180, 270}, 1e-300},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = computePhaseDecomposition (c.mag, c.phase, c.rate);
        EXPECT_FALSE (r.valid);
        EXPECT_TRUE (r.minPhaseDeg.empty ());
        EXPECT_TRUE (r.excessPhaseDeg.empty ());
        EXPECT_TRUE (r.excessGroupDelayMs.empty ());
        EXPECT_EQ (r.delayMs, 0.0f);
    }
    // computeMinimumPhase alone needs 4 bins rather than 8: 3 give an empty result, 4 give 4
    // values.
    EXPECT_TRUE (computeMinimumPhase ({}).empty ());
    EXPECT_TRUE (computeMinimumPhase ({0, 0, 0}).empty ());
    EXPECT_EQ (computeMinimumPhase ({0, 0, 0, 0}).size (), 4u);
    EXPECT_TRUE (computeMinimumPhase ({nan, inf, -inf, nan}).empty ());
    // The unaltered eight-bin input is valid, so each case above fails through its own change
    // alone.
    EXPECT_EQ (computePhaseDecomposition (eight, eight, fs).valid, true);
}
