/*
 * Tests room-acoustic figures taken from impulse responses: the Schroeder decay curve, decay-time
 * fits, clarity, octave-band decay times and the speech transmission index. Most inputs are exact
 * exponential decays, for which each figure has a closed form, or decaying noise from the test
 * signal support code. Curves from schroederDecayDb feed fitDecayLine, and the tests cover the
 * fit's dB window, its sample limit and its minimum span. The final test fixes the rule that null,
 * empty, non-finite or overflowing input gives empty vectors, zero figures or an "N/A" rating,
 * never NaN.
 */
#include "engine/DecayAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "support/Signals.h"

namespace
{
constexpr double fs = 48000.0;

// Noise-free energy decay of 60 dB per T60: ir[t] = 10^(-3 t / (T60 fs)).
std::vector<float> exponential (double t60, double seconds, double rate = fs)
{
    // The length truncates seconds times rate, e.g. 2 s at 48 kHz gives 96000 samples.
    std::vector<float> ir ((size_t) (seconds * rate));
    for (size_t i = 0; i < ir.size (); ++i)
        ir[i] = (float) std::pow (10.0, -3.0 * (double) i / (t60 * rate));
    return ir;
}

// Narrows a vector size to the int counts the analysis functions take.
int size (const std::vector<float>& v)
{
    return (int) v.size ();
}
} // namespace

TEST (DecayAnalysisTest, SchroederCurveStartsAtZeroAndFalls)
{
    // Half a second of noise at 48 kHz decaying with a T60 of 0.4 s.
    const auto ir = testsig::decayingNoise (24000, fs, 0.4, 3);
    const auto curve = schroederDecayDb (ir.data (), size (ir));
    ASSERT_EQ (curve.size (), ir.size ());
    // The curve is normalised so that it starts at exactly 0 dB. A backward energy sum can only
    // lose energy as time goes on, so no value may exceed the one before it.
    EXPECT_EQ (curve[0], 0.0f);
    for (size_t i = 1; i < curve.size (); ++i)
        ASSERT_LE (curve[i], curve[i - 1]) << i;

    // Silence: all zeros, so no fit succeeds.
    const std::vector<float> silence (1000, 0.0f);
    const auto flat = schroederDecayDb (silence.data (), 1000);
    ASSERT_EQ (flat.size (), 1000u);
    for (auto v : flat)
        EXPECT_EQ (v, 0.0f);
    EXPECT_FALSE (fitDecayLine (flat, fs, -5, -25, 1000).valid);
}

TEST (DecayAnalysisTest, ExponentialDecayGivesItsDecayTime)
{
    const auto ir = exponential (1.0, 2.0);
    const auto curve = schroederDecayDb (ir.data (), size (ir));
    struct Case
    {
        const char* name;
        float startDb, endDb;
    };
    // An exact exponential is a straight line in dB, so every window gives the same 1000 ms with
    // r2 of 1.
    for (const auto& c : {Case{"EDT", 0, -10}, Case{"T20", -5, -25}, Case{"T30", -5, -35}})
    {
        SCOPED_TRACE (c.name);
        const auto fit = fitDecayLine (curve, fs, c.startDb, c.endDb, size (ir));
        ASSERT_TRUE (fit.valid);
        EXPECT_NEAR (fit.decayMs, 1000.0f, 0.5f);
        EXPECT_NEAR (fit.r2, 1.0f, 1e-6f);
    }
}

TEST (DecayAnalysisTest, FitLimits)
{
    const auto ir = exponential (1.0, 2.0);
    const auto curve = schroederDecayDb (ir.data (), size (ir));
    // -35 dB is reached at 583 ms: a maxCount of 500 ms cuts the fit off.
    EXPECT_FALSE (fitDecayLine (curve, fs, -5, -35, 24000).valid);
    EXPECT_TRUE (fitDecayLine (curve, fs, -5, -35, 30000).valid);

    // end - start = 3 is too short, 4 is enough.
    std::vector<float> line (20);
    for (size_t i = 0; i < line.size (); ++i)
        line[i] = -1.0f * (float) i;
    EXPECT_FALSE (fitDecayLine (line, 1000, -5, -8, 20).valid);
    const auto four = fitDecayLine (line, 1000, -5, -9, 20);
    ASSERT_TRUE (four.valid);
    EXPECT_NEAR (four.decayMs, 60.0f, 1e-4f);                    // 1 dB per ms
    EXPECT_FALSE (fitDecayLine (line, 1000, -5, -9, 7).valid);   // fewer than 8 values
    EXPECT_FALSE (fitDecayLine (line, 1000, -5, -30, 20).valid); // never reaches -30

    // A rising stretch is no decay.
    std::vector<float> rising = {0, -6, -5, -4, -3, -2, -1, -7, -20, -20};
    EXPECT_FALSE (fitDecayLine (rising, 1000, -6, -6.5f, 10).valid);
}

TEST (DecayAnalysisTest, ClarityOfExponentialDecays)
{
    struct Case
    {
        double t60, c50, c80, d50, ts;
    };
    // For T60 0.3 s, the first 50 ms fall 10 dB, so 90 percent of the energy is early. That gives
    // D50 of 90 and C50 of 10 log10 (0.9 / 0.1) = 9.542. The centre time is T60 / (6 ln 10) =
    // 21.71 ms.
    const Case cases[] = {
        {0.5, 4.744, 9.096, 74.88, 36.19},
        {0.3, 9.542, 15.890, 90.00, 21.71},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.t60);
        const auto ir = exponential (c.t60, 2.0);
        const auto f = computeClarity (ir.data (), size (ir), fs);
        EXPECT_NEAR (f.c50Db, c.c50, 0.02);
        EXPECT_NEAR (f.c80Db, c.c80, 0.02);
        EXPECT_NEAR (f.d50Pct, c.d50, 0.05);
        EXPECT_NEAR (f.tsMs, c.ts, 0.05);
    }
}

TEST (DecayAnalysisTest, BandDecaysOfDecayingNoise)
{
    // 1.2 s of noise with a T60 of 0.6 s, so every band should read about 600 ms.
    const auto ir = testsig::decayingNoise ((int) (1.2 * fs), fs, 0.6, 11);
    const auto bands = computeBandDecays (ir.data (), size (ir), fs, size (ir));
    ASSERT_EQ (bands.size (), 8u);
    const float centres[] = {63, 125, 250, 500, 1000, 2000, 4000, 8000};
    for (size_t i = 0; i < bands.size (); ++i)
    {
        const auto& b = bands[i];
        SCOPED_TRACE (b.centreHz);
        EXPECT_EQ (b.centreHz, centres[i]);
        ASSERT_TRUE (b.t20Valid);
        ASSERT_TRUE (b.t30Valid);
        // Low bands hold few cycles of noise, so their decay curves scatter more.
        const double t30Tol = b.centreHz >= 500 ? 0.10 : 0.20;
        const double t20Tol = b.centreHz >= 2000 ? 0.10 : 0.30;
        EXPECT_NEAR (b.t30Ms, 600.0, 600.0 * t30Tol);
        EXPECT_NEAR (b.t20Ms, 600.0, 600.0 * t20Tol);
    }

    // 16 kHz: stops after 4000 Hz (0.45 * 16000 = 7200).
    const auto low = computeBandDecays (ir.data (), size (ir), 16000.0, size (ir));
    ASSERT_EQ (low.size (), 7u);
    EXPECT_EQ (low.back ().centreHz, 4000.0f);

    // 31 samples are too few for any band, and 32 give all eight at 48 kHz.
    EXPECT_TRUE (computeBandDecays (ir.data (), 31, fs, 31).empty ());
    EXPECT_EQ (computeBandDecays (ir.data (), 32, fs, 32).size (), 8u);
}

TEST (DecayAnalysisTest, StiOfDecayingNoiseFollowsTheClosedForm)
{
    // m(F) = 1 / sqrt(1 + (2 pi F T60 / 13.8155)^2) averaged into 0.828, 0.736, 0.639.
    struct Case
    {
        double t60, sti;
    };
    for (const auto& c : {Case{0.3, 0.828}, Case{0.5, 0.736}, Case{0.8, 0.639}})
    {
        // At least 0.8 s, and 1.5 times T60 for longer decays, so the tail is long enough for the
        // slowest modulation.
        const int count = (int) (std::max (0.8, 1.5 * c.t60) * fs);
        for (uint32_t seed : {1u, 2u, 3u})
        {
            SCOPED_TRACE (testing::Message () << "T60 " << c.t60 << " seed " << seed);
            const auto ir = testsig::decayingNoise (count, fs, c.t60, seed);
            // Three noise seeds show that the index tracks the decay time rather than a particular
            // noise draw.
            const auto r = computeSti (ir.data (), count, fs);
            EXPECT_NEAR (r.sti, c.sti, 0.03);
        }
    }
}

TEST (DecayAnalysisTest, StiOfAUnitImpulseDoesNotDependOnTheTailLength)
{
    // Includes lengths just under and at a power of two (65536).
    for (int count : {38400, 50000, 65000, 65535, 65536, 65537, 80000, 96000})
    {
        SCOPED_TRACE (count);
        std::vector<float> ir ((size_t) count, 0.0f);
        ir[0] = 1.0f;
        const auto r = computeSti (ir.data (), count, fs);
        // Even a perfect impulse reads about 0.99, not 1.
        EXPECT_NEAR (r.sti, 0.99f, 0.01f);
        // The rating must not change with the length, including at a power of two.
        EXPECT_STREQ (r.rating, "Excellent");
    }
}

TEST (DecayAnalysisTest, StiBandsFollowTheSampleRate)
{
    // An impulse plus a slowly decaying tone: the band holding the tone reads a low
    // index, every other band about 0.99. At 16 kHz the 4000 Hz band counts
    // (4000 * sqrt 2 < 8000) and the 8000 Hz band does not.
    const auto withTone = [] (double rate, double hz)
    {
        std::vector<float> ir ((size_t) rate);
        for (size_t i = 0; i < ir.size (); ++i)
            ir[i] = (float) (0.5 * std::sin (2.0 * testsig::pi * hz * (double) i / rate) *
                             std::pow (10.0, -3.0 * (double) i / (2.0 * rate)));
        ir[0] += 1.0f;
        return ir;
    };
    const auto tone4k = withTone (16000.0, 4000.0);
    // The tone's band reads about 0.43, so counting it pulls the mean from 0.99 to
    // about 0.90 with six bands (16 kHz) and 0.91 with seven (48 kHz).
    EXPECT_LT (computeSti (tone4k.data (), size (tone4k), 16000.0).sti, 0.93f);
    const auto tone7k = withTone (16000.0, 7000.0);
    // At 16 kHz the 7 kHz tone lies in the 8000 Hz band, which is not counted, so the index stays
    // near 0.99. At 48 kHz that band counts and pulls the index down.
    EXPECT_GT (computeSti (tone7k.data (), size (tone7k), 16000.0).sti, 0.98f);
    const auto tone7kAt48 = withTone (fs, 7000.0);
    EXPECT_LT (computeSti (tone7kAt48.data (), size (tone7kAt48), fs).sti, 0.93f);
}

TEST (DecayAnalysisTest, StiRatingThresholds)
{
    struct Case
    {
        double sti;
        const char* rating;
    };
    // Each rating starts at its threshold: 0.75 and above is Excellent, then 0.6, 0.45 and 0.3,
    // and below 0.3 is Bad.
    const Case cases[] = {{1.0, "Excellent"}, {0.75, "Excellent"}, {0.7499, "Good"}, {0.6, "Good"},   {0.5999, "Fair"},
                          {0.45, "Fair"},     {0.4499, "Poor"},    {0.3, "Poor"},    {0.2999, "Bad"}, {0.0, "Bad"}};
    for (const auto& c : cases)
        EXPECT_STREQ (stiRating (c.sti), c.rating) << c.sti;
}

TEST (DecayAnalysisTest, SilenceAndShortResponses)
{
    const std::vector<float> zeros (48000, 0.0f);
    // Silence has no modulation to measure, so it gets 0 and "N/A" rather than a low rating.
    const auto sti = computeSti (zeros.data (), 48000, fs);
    EXPECT_EQ (sti.sti, 0.0f);
    EXPECT_STREQ (sti.rating, "N/A");

    const auto clarity = computeClarity (zeros.data (), 48000, fs);
    // Clarity of silence is 0 dB, which is only checked to within 1e-6.
    EXPECT_NEAR (clarity.c50Db, 0.0f, 1e-6f);
    EXPECT_NEAR (clarity.c80Db, 0.0f, 1e-6f);
    EXPECT_EQ (clarity.d50Pct, 0.0f);
    EXPECT_EQ (clarity.tsMs, 0.0f);

    std::vector<float> impulse (64, 0.0f);
    impulse[0] = 1.0f;
    // With a 63-sample response the index is not rated, and 64 samples is enough.
    EXPECT_STREQ (computeSti (impulse.data (), 63, fs).rating, "N/A");
    EXPECT_STRNE (computeSti (impulse.data (), 64, fs).rating, "N/A");
}

TEST (DecayAnalysisTest, BadInputGivesInvalidResults)
{
    const auto good = testsig::decayingNoise (9600, fs, 0.3, 5);
    auto withNaN = good;
    withNaN[100] = std::numeric_limits<float>::quiet_NaN ();
    auto withInf = good;
    withInf[200] = -std::numeric_limits<float>::infinity ();
    const double nan = std::numeric_limits<double>::quiet_NaN ();
    const double inf = std::numeric_limits<double>::infinity ();

    struct Case
    {
        const char* name;
        const float* ir;
        int count;
        double rate;
        int maxCount;
    };
    const Case cases[] = {
        {"null", nullptr, 9600, fs, 9600},
        {"zero count", good.data (), 0, fs, 9600},
        {"negative count", good.data (), -5, fs, 9600},
        {"zero rate", good.data (), 9600, 0.0, 9600},
        {"negative rate", good.data (), 9600, -fs, 9600},
        {"NaN rate", good.data (), 9600, nan, 9600},
        {"infinite rate", good.data (), 9600, inf, 9600},
        {"NaN sample", withNaN.data (), 9600, fs, 9600},
        {"infinite sample", withInf.data (), 9600, fs, 9600},
        {"zero maxCount", good.data (), 9600, fs, 0},
        {"negative maxCount", good.data (), 9600, fs, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Any case whose buffer is not good itself holds a NaN or infinite sample, so it counts as
        // a bad response as well.
        const bool badResponse = c.ir == nullptr || c.count <= 0 || c.ir != good.data ();
        const bool badRate = !(std::isfinite (c.rate) && c.rate > 0);

        if (badResponse)
        {
            EXPECT_TRUE (schroederDecayDb (c.ir, c.count).empty ());
        }

        // The fit always gets the good curve, so only the rate and maxCount can make it fail here.
        const auto fit = fitDecayLine (schroederDecayDb (good.data (), 9600), c.rate, -5, -25, c.maxCount);
        if (badRate || c.maxCount <= 0)
        {
            EXPECT_FALSE (fit.valid);
            EXPECT_EQ (fit.decayMs, 0.0f);
            EXPECT_EQ (fit.r2, 0.0f);
        }

        if (badResponse || badRate)
        {
            const auto cl = computeClarity (c.ir, c.count, c.rate);
            EXPECT_EQ (cl.c50Db, 0.0f);
            EXPECT_EQ (cl.c80Db, 0.0f);
            EXPECT_EQ (cl.d50Pct, 0.0f);
            EXPECT_EQ (cl.tsMs, 0.0f);
            const auto st = computeSti (c.ir, c.count, c.rate);
            EXPECT_EQ (st.sti, 0.0f);
            EXPECT_STREQ (st.rating, "N/A");
        }
        // Band decays also depend on maxCount, so a maxCount of zero or below gives no bands even
        // for a good response.
        if (badResponse || badRate || c.maxCount <= 0)
        {
            EXPECT_TRUE (computeBandDecays (c.ir, c.count, c.rate, c.maxCount).empty ());
        }
    }

    // Finite, but loud enough to overflow the float transform: no index rather than NaN.
    std::vector<float> loud (4096, 0.0f);
    loud[0] = 3e38f;
    loud[1] = -3e38f;
    const auto loudSti = computeSti (loud.data (), (int) loud.size (), fs);
    EXPECT_EQ (loudSti.sti, 0.0f);
    EXPECT_STREQ (loudSti.rating, "N/A");

    // Positive rates so low that the times overflow: no figures rather than NaN or infinity.
    const auto tinyFit = fitDecayLine (schroederDecayDb (good.data (), 9600), 1e-300, -5, -25, 9600);
    EXPECT_FALSE (tinyFit.valid);
    EXPECT_EQ (tinyFit.decayMs, 0.0f);
    const auto tinyClarity = computeClarity (good.data (), 9600, 1e-300);
    EXPECT_EQ (tinyClarity.tsMs, 0.0f);
    EXPECT_EQ (tinyClarity.c50Db, 0.0f);

    // Curves and limits for the fit alone.
    auto curve = schroederDecayDb (good.data (), 9600);
    auto nanCurve = curve;
    nanCurve[50] = std::numeric_limits<float>::quiet_NaN ();
    // One NaN anywhere in the curve makes the fit invalid.
    EXPECT_FALSE (fitDecayLine (nanCurve, fs, -5, -25, 9600).valid);
    EXPECT_FALSE (fitDecayLine ({}, fs, -5, -25, 9600).valid);
    // A NaN start or end of the dB window gives no fit.
    EXPECT_FALSE (fitDecayLine (curve, fs, std::numeric_limits<float>::quiet_NaN (), -25, 9600).valid);
    EXPECT_FALSE (fitDecayLine (curve, fs, -5, std::numeric_limits<float>::quiet_NaN (), 9600).valid);
    // The same curve and window with finite settings fit, so each failure above comes from the
    // single bad value.
    EXPECT_TRUE (fitDecayLine (curve, fs, -5, -25, 9600).valid);
}
