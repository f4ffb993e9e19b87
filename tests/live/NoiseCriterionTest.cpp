/*
 * Checks octave-band levels and the noise-criterion rating. Sines and scaled white noise pass
 * through the engine's 16384-point analyser into computeOctaveBandLevels, and the resulting band
 * levels feed noiseCriterionText. The band tests require the right power in the right band, little
 * leakage elsewhere, and a -120 dB floor for degenerate input. The rating tests require the lowest
 * listed curve that no band exceeds, "--" when uncalibrated, and "> NC-65" above the top curve.
 */
#include "live/NoiseCriterion.h"

#include "engine/SpectrumAnalyzer.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The engine's analyser (16384 points, Hann) on the newest 16384 samples of x.
std::vector<float> spectrumOf (const std::vector<float>& x)
{
    SpectrumAnalyzer analyzer (16384);
    analyzer.pushSamples (x.data (), (int) x.size ());
    std::vector<float> out;
    EXPECT_TRUE (analyzer.readSpectrum (out));
    return out;
}
} // namespace

// A sine at each centre reads its RMS level in its own band and nothing worth
// mentioning in the others, whether or not the tone falls on a bin.
TEST (OctaveBands, SineAtACentreReadsItsRmsInItsBandOnly)
{
    const double amplitude = 0.3;
    // A sine's RMS is amplitude / sqrt 2, so 0.3 gives 0.2121, about -13.47 dB.
    const double expected = 20.0 * std::log10 (amplitude / std::sqrt (2.0));
    for (int b = 0; b < octaveBandCount; ++b)
    {
        const auto x = testsig::sine (16384, 48000.0, octaveBandCentres[(size_t) b], amplitude, 0.4);
        const auto levels = computeOctaveBandLevels (spectrumOf (x), 48000.0);
        EXPECT_NEAR (levels[(size_t) b], expected, 0.05) << octaveBandCentres[(size_t) b];
        for (int o = 0; o < octaveBandCount; ++o)
            if (o != b)
            {
                // Leakage from the tone's own band must stay at least 60 dB below its level in
                // every other band.
                EXPECT_LT (levels[(size_t) o], expected - 60.0)
                    << "tone " << octaveBandCentres[(size_t) b] << " band " << octaveBandCentres[(size_t) o];
            }
    }
}

// White noise of sigma 0.1 spreads 0.01 over 24 kHz: the 707..1414 Hz band holds
// 0.01 * 707 / 24000, -35.3 dB.
TEST (OctaveBands, WhiteNoiseReadsItsShareOfPowerInTheKilohertzBand)
{
    // Band power is summed in linear units over 20 seeds and averaged before converting to dB,
    // which smooths the random spread of one noise frame.
    double power = 0.0;
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        const auto x = testsig::whiteNoise (16384, seed * 7919u, 1.0);
        // Scale to a standard deviation of exactly 0.1 over the frame.
        const double s = 0.1 / testsig::rms (x);
        std::vector<float> scaled (x.size ());
        for (size_t i = 0; i < x.size (); ++i)
            scaled[i] = (float) (x[i] * s);
        // Band index 4 is the 707..1414 Hz band, and 10^(0.1 L) turns its dB level back into
        // power.
        power += std::pow (10.0, 0.1 * computeOctaveBandLevels (spectrumOf (scaled), 48000.0)[4]);
    }
    EXPECT_NEAR (10.0 * std::log10 (power / 20.0), -35.3, 0.4);
}

TEST (OctaveBands, DegenerateInputsAndSilentBins)
{
    // Each case has too few bins, a zero sample rate or no bins, so every band reads the -120 dB
    // floor.
    for (const auto& [bins, rate] : std::vector<std::pair<int, double>>{{3, 48000.0}, {8193, 0.0}, {0, 48000.0}})
        for (float v : computeOctaveBandLevels (std::vector<float> ((size_t) bins, 0.0f), rate))
            EXPECT_EQ (v, -120.0f);

    // A spectrum at -120 dB in every bin sums k bins: 10 log10 (k 1e-12).
    const auto levels = computeOctaveBandLevels (std::vector<float> (8193, -120.0f), 48000.0);
    const double df = 48000.0 / 16384.0;
    // With df of about 2.93 Hz, lo is 241 and hi is 482, so 242 bins give about -96.2 dB.
    const int lo = (int) (1000.0 / std::sqrt (2.0) / df), hi = (int) (1000.0 * std::sqrt (2.0) / df);
    EXPECT_NEAR (levels[4], 10.0 * std::log10 ((hi - lo + 1) * 1e-12), 1e-3);
}

TEST (NoiseCriterion, RatingTable)
{
    // Curves step by five from NC-15, so index 3 is NC-30.
    const auto nc30 = ncCurves[3].limitsDb;
    ASSERT_EQ (ncCurves[3].nc, 30);
    struct Case
    {
        const char* what;
        OctaveBandLevels levels;
        bool calibrated;
        const char* text;
    };
    std::vector<Case> cases{{"at NC-30", nc30, true, "Measured: NC-30"},
                            {"uncalibrated", nc30, false, "Measured: -- (calibrate first)"},
                            {"far below", OctaveBandLevels{0, 0, 0, 0, 0, 0, 0, 0}, true, "Measured: NC-15"}};
    for (int b = 0; b < octaveBandCount; ++b)
    {
        auto over = nc30;
        // A single band 0.1 dB above NC-30 is enough to push the rating up one curve.
        over[(size_t) b] += 0.1f;
        cases.push_back ({"0.1 dB over NC-30", over, true, "Measured: NC-35"});

        OctaveBandLevels quiet;
        quiet.fill (-50.0f);
        // One band just over the top curve, with every other band quiet, still rates above NC-65.
        quiet[(size_t) b] = ncCurves.back ().limitsDb[(size_t) b] + 0.5f;
        cases.push_back ({"one band over NC-65", quiet, true, "Measured: > NC-65"});
    }
    for (const auto& c : cases)
        EXPECT_EQ (noiseCriterionText (c.calibrated, c.levels), c.text) << c.what;
}

TEST (NoiseCriterion, CurvesAscendAndStepByFive)
{
    for (size_t r = 0; r < ncCurves.size (); ++r)
    {
        EXPECT_EQ (ncCurves[r].nc, 15 + 5 * (int) r);
        for (int b = 0; r > 0 && b < octaveBandCount; ++b)
            EXPECT_GT (ncCurves[r].limitsDb[(size_t) b], ncCurves[r - 1].limitsDb[(size_t) b]);
    }
    // Index 10 is NC-65, the last curve, pinned to fixed per-band limits.
    EXPECT_EQ (ncCurves[10].limitsDb, (std::array<float, 8>{80, 75, 71, 68, 66, 64, 63, 62}));
}
