/*
 * Tests for smoothFractionalOctave, which replaces each bin of a decibel curve with the power
 * average over a window running from about i·2^(−f/2) to i·2^(f/2) bins, and for
 * octaveFractionForId. The window depends only on the bin index, is cut off at the first and last
 * bins, and a zero or negative fraction leaves the curve untouched. The two-argument form gives
 * the same result and also copies bin 1 into bin 0.
 */
#include "engine/FractionalOctaveSmoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// A −200 dB floor holds too little power to matter, so after smoothing any bin whose window holds
// the 0 dB bin reads 10·log10(1 / window length).
std::vector<float> impulseCurve (int n, int at)
{
    std::vector<float> v ((size_t) n, -200.0f);
    v[(size_t) at] = 0.0f;
    return v;
}
} // namespace

TEST (FractionalOctaveSmoothing, FlatCurveIsUnchangedForEveryFraction)
{
    for (float fraction : {1.0f / 48.0f, 1.0f / 12.0f, 1.0f / 6.0f, 1.0f / 3.0f, 1.0f})
    {
        std::vector<float> v (8193, -37.5f);
        smoothFractionalOctave (v, 48000.0, fraction);
        for (float x : v)
            ASSERT_NEAR (x, -37.5f, 1e-4f) << fraction;
    }
}

TEST (FractionalOctaveSmoothing, ZeroFractionAndShortCurvesAreBitForBitUnchanged)
{
    std::vector<float> v{3.0f, -1.0f, 7.5f, -20.0f, 0.25f, 9.0f};
    const auto before = v;
    smoothFractionalOctave (v, 48000.0, 0.0f);
    smoothFractionalOctave (v, 48000.0, -1.0f);
    // The two-argument form with a zero fraction must also leave every bit unchanged.
    smoothFractionalOctave (v, 0.0f);
    ASSERT_EQ (0, std::memcmp (v.data (), before.data (), v.size () * sizeof (float)));

    // Three bins stay unchanged even at a full octave, in both forms.
    std::vector<float> three{0.0f, -100.0f, 0.0f};
    smoothFractionalOctave (three, 48000.0, 1.0f);
    smoothFractionalOctave (three, 1.0f);
    EXPECT_EQ (three, (std::vector<float>{0.0f, -100.0f, 0.0f}));
}

TEST (FractionalOctaveSmoothing, SinglePeakSpreadsOverItsThirdOctaveWindow)
{
    auto v = impulseCurve (8193, 1000);
    smoothFractionalOctave (v, 48000.0, 1.0f / 3.0f);
    // Window of bin 1000 at 1/3 octave spans bins 890..1122: 233 bins.
    EXPECT_NEAR (v[1000], -23.67f, 0.005f);
    EXPECT_NEAR (v[1000], 10.0f * std::log10 (1.0f / 233.0f), 1e-3f);

    // Every bin whose window holds bin 1000 reads 1 / window length; the others stay at the floor.
    const double lf = std::pow (2.0, -1.0 / 6.0), hf = std::pow (2.0, 1.0 / 6.0);
    for (int i = 700; i < 1300; ++i)
    {
        // For bin 1000 at 1/3 octave, 0.8909·1000 truncates to 890 and 1.1225·1000 truncates to
        // 1122, which gives the 233 bins of the window.
        const int lo = (int) (lf * i), hi = (int) (hf * i);
        if (lo <= 1000 && 1000 <= hi)
            ASSERT_NEAR (v[(size_t) i], 10.0 * std::log10 (1.0 / (hi - lo + 1)), 2e-3) << i;
        else
            ASSERT_LE (v[(size_t) i], -196.9f) << i; // the floor, whatever the prefix sums resolve
    }
}

TEST (FractionalOctaveSmoothing, LowBinsFollowTheTruncatedWindow)
{
    // Bin 1 at 1/3 octave would have a lower bound of trunc(0.89) = 0, but its window is [1, 1],
    // so the lower bound never goes below bin 1.
    std::vector<float> v (1025, 0.0f);
    v[1] = -10.0f;
    v[2] = -100.0f;
    auto a = v;
    smoothFractionalOctave (a, 48000.0, 1.0f / 3.0f);
    EXPECT_EQ (a[1], -10.0f); // window [1, 1]
    EXPECT_EQ (a[0], 0.0f);   // bin 0 is never touched by the three-argument form

    auto b = v;
    smoothFractionalOctave (b, 48000.0, 1.0f / 24.0f);
    // Bin 2 at 1/24 octave: window [1, 2].
    EXPECT_NEAR (b[2], 10.0 * std::log10 ((std::pow (10.0, -1.0) + std::pow (10.0, -10.0)) / 2.0), 1e-4);
}

TEST (FractionalOctaveSmoothing, AveragesPowerNotDecibels)
{
    // A decibel mean of 0 and −100 would read −50. The power mean of 1 and 1e-10 reads about −3.
    std::vector<float> v (64, -300.0f);
    v[40] = 0.0f;
    v[41] = -100.0f;
    smoothFractionalOctave (v, 48000.0, 1.0f / 48.0f);
    // 1/48 octave at bin 41: lo = trunc(40.70) = 40, hi = trunc(41.30) = 41.
    EXPECT_NEAR (v[41], 10.0 * std::log10 ((1.0 + 1e-10) / 2.0), 1e-3); // about -3 dB
}

TEST (FractionalOctaveSmoothing, WindowDependsOnlyOnTheBinIndex)
{
    // A wiggly, falling curve smoothed at 44.1 and 96 kHz must match, so the sample rate does not
    // shift any window.
    std::vector<float> base (4097);
    for (size_t i = 0; i < base.size (); ++i)
        base[i] = (float) (10.0 * std::sin (0.37 * (double) i) - 0.01 * (double) i);
    auto a = base, b = base;
    smoothFractionalOctave (a, 44100.0, 1.0f / 6.0f);
    smoothFractionalOctave (b, 96000.0, 1.0f / 6.0f);
    for (size_t i = 0; i < a.size (); ++i)
        ASSERT_NEAR (a[i], b[i], 1e-4f) << i;
}

TEST (FractionalOctaveSmoothing, TwoArgumentFormCopiesBinOneIntoBinZero)
{
    std::vector<float> base (2049);
    for (size_t i = 0; i < base.size (); ++i)
        base[i] = (float) (-0.02 * (double) i + ((i % 7) == 0 ? 6.0 : 0.0));
    // Bin 0 is set well apart from the rest so that the two-argument form's overwrite shows.
    base[0] = 50.0f;
    auto three = base, two = base;
    smoothFractionalOctave (three, 48000.0, 1.0f / 6.0f);
    smoothFractionalOctave (two, 1.0f / 6.0f);
    EXPECT_EQ (two[0], two[1]);
    for (size_t i = 1; i < base.size (); ++i)
        ASSERT_NEAR (two[i], three[i], 1e-4f) << i;
}

TEST (FractionalOctaveSmoothing, TopWindowsAreOneSided)
{
    // For the last bin, hi = 1122 is clipped to 1000, so the window holds 1000 − 890 + 1 = 111
    // bins.
    std::vector<float> v (1001, -200.0f);
    v[1000] = 0.0f;
    smoothFractionalOctave (v, 48000.0, 1.0f / 3.0f);
    // Bin 1000 is the last: window [890, 1000], 111 bins.
    EXPECT_NEAR (v[1000], 10.0f * std::log10 (1.0f / 111.0f), 1e-3f);
}

TEST (FractionalOctaveSmoothing, ChoiceTableClampsIds)
{
    // Ids below the table clamp to id 1's fraction of 1/3. Id 5 and above give 0, which turns
    // smoothing off.
    EXPECT_FLOAT_EQ (octaveFractionForId (1), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ (octaveFractionForId (4), 1.0f / 24.0f);
    EXPECT_EQ (octaveFractionForId (5), 0.0f);
    EXPECT_FLOAT_EQ (octaveFractionForId (-3), 1.0f / 3.0f);
    EXPECT_EQ (octaveFractionForId (99), 0.0f);
}
