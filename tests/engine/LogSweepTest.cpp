#include "engine/LogSweep.h"

#include "engine/FftWorkspace.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/Signals.h"

namespace
{
std::vector<float> sweepThenSilence (const LogSweep& s, int silence)
{
    auto rec = s.sweep;
    rec.resize (rec.size () + (size_t) silence, 0.0f);
    return rec;
}
} // namespace

TEST (LogSweepTest, OneSecondSweepHasItsLengthAndTimeConstant)
{
    const auto s = makeLogSweep (48000, 1000, 20, 20000);
    ASSERT_EQ (s.sweep.size (), 48000u);
    ASSERT_EQ (s.inverse.size (), 48000u);
    EXPECT_DOUBLE_EQ (s.durationSeconds, 1.0);
    EXPECT_DOUBLE_EQ (s.sampleRate, 48000.0);
    EXPECT_DOUBLE_EQ (s.f1, 20.0);
    EXPECT_DOUBLE_EQ (s.f2, 20000.0);
    EXPECT_EQ (s.sweep[0], 0.0f);

    // Peak amplitude 1; the last samples run at about 20 kHz: their zero crossings
    // are 48000 / (2 * 20000) = 1.2 samples apart.
    float peak = 0.0f;
    for (auto v : s.sweep)
        peak = std::max (peak, std::abs (v));
    EXPECT_NEAR (peak, 1.0f, 1e-3f);

    // The last 1/20 octave (L ln2 / 20 = 241 samples) fades out with a half cosine to zero.
    const double L = 1.0 / std::log (1000.0);
    const int fade = (int) std::lround (L * std::log (2.0) / 20.0 * 48000.0);
    ASSERT_EQ (fade, 241);
    EXPECT_EQ (logSweepFadeOutSamples (48000, 1.0, 20, 20000, 48000), fade);
    auto unfaded = [L] (int i) { return std::sin (2.0 * testsig::pi * 20.0 * L * (std::exp (i / 48000.0 / L) - 1.0)); };
    for (int i : {0, 1000, 47999 - fade})
        EXPECT_NEAR (s.sweep[(size_t) i], (float) unfaded (i), 1e-4f) << i;
    for (int j : {0, fade / 2, fade - 2})
    {
        const double w = 0.5 * (1.0 + std::cos (testsig::pi * (j + 1) / fade));
        EXPECT_NEAR (s.sweep[(size_t) (48000 - fade + j)], (float) (unfaded (48000 - fade + j) * w), 1e-4f) << j;
    }
    EXPECT_EQ (s.sweep[47999], 0.0f);

    // Inverse filter: the reversed sweep (fade included), weighted +6 dB/oct, divided by N.
    EXPECT_EQ (s.inverse[47999], 0.0f);
    EXPECT_EQ (s.inverse[0], 0.0f);
    for (int k : {1, fade / 2, fade, 24000})
    {
        const double w = std::exp ((47999.0 - k) / (48000.0 * L)) / 48000.0;
        EXPECT_NEAR (s.inverse[(size_t) k], (float) (s.sweep[(size_t) (47999 - k)] * w), 1e-6f) << k;
    }
}

TEST (LogSweepTest, FadeLengthFollowsTheSweepRate)
{
    // L ln2 / 20 seconds: 2.5 ms at 0.5 s, 20 ms at 4 s (48 kHz); none for a sweep without length.
    EXPECT_EQ (logSweepFadeOutSamples (48000, 0.5, 20, 20000, 24000), 120);
    EXPECT_EQ (logSweepFadeOutSamples (48000, 4.0, 20, 20000, 192000), 963);
    EXPECT_EQ (logSweepFadeOutSamples (48000, 0.0, 20, 20000, 16), 0);
    EXPECT_EQ (logSweepFadeOutSamples (48000, 1.0, 20, 20000, 100), 100);
}

// The sweep played into a perfect path and then silence: after the peak, the response above
// 1 kHz must be silence too. An unfaded stop leaves a copy of the inverse filter there
// (about -71 to -75 dB in every window).
TEST (LogSweepTest, FadedEndLeavesNoTailAfterThePeak)
{
    for (int ms : {500, 1000, 2000, 4000})
    {
        SCOPED_TRACE (ms);
        const auto s = makeLogSweep (48000, ms, 20, 20000);
        const auto imp = deconvolveSweep (sweepThenSilence (s, 14400), s);
        ASSERT_TRUE (imp.valid);
        const int p = imp.peakIndex;
        ASSERT_EQ (p, (int) s.sweep.size () - 1);
        const double peak = std::abs (imp.ir[(size_t) p]);
        const auto hp = testsig::rbjHighPass (48000, 1000, std::sqrt (0.5));
        const auto filtered = testsig::applyBiquad (testsig::applyBiquad (imp.ir, hp), hp);
        double worstDb = -400.0;
        for (int start = p + 960; start + 480 <= p + 12000; start += 480)
        {
            double sum = 0;
            for (int i = start; i < start + 480; ++i)
                sum += (double) filtered[(size_t) i] * filtered[(size_t) i];
            worstDb = std::max (worstDb, 10.0 * std::log10 (sum / 480.0 + 1e-300) - 20.0 * std::log10 (peak));
        }
        EXPECT_LT (worstDb, -110.0);
    }
}

TEST (LogSweepTest, ShortDurationsKeepTheMinimumLengthAndNoNaN)
{
    for (int ms : {0, 1})
    {
        SCOPED_TRACE (ms);
        const auto s = makeLogSweep (48000, ms, 20, 20000);
        ASSERT_EQ (s.sweep.size (), ms == 0 ? 16u : 48u);
        EXPECT_DOUBLE_EQ (s.durationSeconds, ms / 1000.0);
        for (size_t i = 0; i < s.sweep.size (); ++i)
        {
            EXPECT_TRUE (std::isfinite (s.sweep[i])) << i;
            EXPECT_TRUE (std::isfinite (s.inverse[i])) << i;
        }
    }
    // 0 ms: L = 0, every sample would be NaN, so the sweep is silent.
    const auto zero = makeLogSweep (48000, 0, 20, 20000);
    for (auto v : zero.sweep)
        EXPECT_EQ (v, 0.0f);
}

TEST (LogSweepTest, SweepFollowedBySilencePeaksAtLastSweepSample)
{
    const auto s = makeLogSweep (48000, 1000, 20, 20000);
    const auto imp = deconvolveSweep (sweepThenSilence (s, 12000), s);
    ASSERT_TRUE (imp.valid);
    EXPECT_EQ (imp.ir.size (), 131072u); // 60000 + 48000 - 1 -> 2^17
    EXPECT_EQ (imp.peakIndex, 47999);
    EXPECT_NEAR (imp.refinedPeak, 47999.0f, 0.01f);
    EXPECT_DOUBLE_EQ (imp.sampleRate, 48000.0);
    // The inverse filter is scaled by 1/N only, so the impulse height is the mean of sin^2 times
    // the envelope, (L / T) (f2 / f1 - 1) / 2 = 72.30, less what the fade-out takes: 70.75.
    EXPECT_NEAR (imp.ir[47999], 70.75, 0.05);
}

TEST (LogSweepTest, DelaysAreFoundToAFractionOfASample)
{
    const auto s = makeLogSweep (48000, 1000, 20, 20000);
    const auto rec = sweepThenSilence (s, 4000);
    for (double delay : {7.0, 120.5, 333.25})
    {
        SCOPED_TRACE (delay);
        const auto imp = deconvolveSweep (testsig::delayedFractional (rec, delay), s);
        ASSERT_TRUE (imp.valid);
        EXPECT_EQ (imp.peakIndex, 47999 + (int) std::floor (delay + 0.5 - 1e-9));
        const double tol = delay == std::floor (delay) || delay - std::floor (delay) == 0.5 ? 0.05 : 0.2;
        EXPECT_NEAR (imp.refinedPeak, 47999.0 + delay, tol);
    }
}

TEST (LogSweepTest, InvertedPolarityPeaksNegativeAtTheSameIndex)
{
    const auto s = makeLogSweep (48000, 500, 20, 20000);
    auto rec = sweepThenSilence (s, 3000);
    auto recDelayed = testsig::delayed (rec, 50);
    for (auto& v : recDelayed)
        v = -v;
    const auto imp = deconvolveSweep (recDelayed, s);
    ASSERT_TRUE (imp.valid);
    EXPECT_EQ (imp.peakIndex, 23999 + 50);
    EXPECT_LT (imp.ir[(size_t) imp.peakIndex], -0.9f);
}

TEST (LogSweepTest, RecordingLengthLimits)
{
    const auto s = makeLogSweep (48000, 500, 20, 20000);
    auto exact = s.sweep;
    EXPECT_TRUE (deconvolveSweep (exact, s).valid);
    auto shortRec = s.sweep;
    shortRec.pop_back ();
    const auto bad = deconvolveSweep (shortRec, s);
    EXPECT_FALSE (bad.valid);
    EXPECT_TRUE (bad.ir.empty ());
    EXPECT_EQ (bad.peakIndex, 0);
    EXPECT_EQ (bad.refinedPeak, 0.0f);
}

TEST (LogSweepTest, EqualLargestMagnitudesPickTheEarlierAndSkipRefinement)
{
    // A hand-made one-tap "sweep": the impulse response is the recording itself,
    // less its Nyquist component (which the deconvolution drops).
    LogSweep s;
    s.sweep = {1.0f};
    s.inverse = {1.0f};
    s.sampleRate = 44100;
    auto rec = [] (std::initializer_list<std::pair<int, float>> taps)
    {
        std::vector<float> r (16, 0.0f);
        for (auto [i, v] : taps)
            r[(size_t) i] = v;
        return r;
    };
    // Two samples: only the DC bin survives, so both come back exactly equal.
    const auto tie = deconvolveSweep ({0.2f, 0.6f}, s);
    ASSERT_TRUE (tie.valid);
    ASSERT_EQ (tie.ir.size (), 2u);
    EXPECT_EQ (tie.ir[0], tie.ir[1]);
    EXPECT_EQ (tie.peakIndex, 0);
    EXPECT_DOUBLE_EQ (tie.sampleRate, 44100.0);

    const auto imp = deconvolveSweep (rec ({{5, 0.5f}, {9, -0.3f}}), s);
    ASSERT_TRUE (imp.valid);
    ASSERT_EQ (imp.ir.size (), 16u);
    EXPECT_EQ (imp.peakIndex, 5);

    // Equal neighbours on both sides: d = 0, no refinement.
    const auto flat = deconvolveSweep (rec ({{4, 0.25f}, {5, 0.5f}, {6, 0.25f}}), s);
    EXPECT_EQ (flat.peakIndex, 5);
    EXPECT_FLOAT_EQ (flat.refinedPeak, 5.0f);

    // Peak at index 0: no refinement either.
    const auto first = deconvolveSweep (rec ({{0, 1.0f}, {1, 0.5f}}), s);
    EXPECT_EQ (first.peakIndex, 0);
    EXPECT_EQ (first.refinedPeak, 0.0f);
}

TEST (LogSweepTest, SilenceGivesAValidImpulse)
{
    const auto s = makeLogSweep (48000, 500, 20, 20000);
    const auto imp = deconvolveSweep (std::vector<float> (s.sweep.size (), 0.0f), s);
    EXPECT_TRUE (imp.valid);
    EXPECT_EQ (imp.peakIndex, 0);
}

TEST (LogSweepTest, BadArgumentsGiveAnEmptySweep)
{
    const double nan = std::numeric_limits<double>::quiet_NaN ();
    const double inf = std::numeric_limits<double>::infinity ();
    struct Case
    {
        double fs;
        int ms;
        double f1, f2;
    };
    const Case cases[] = {
        {0, 1000, 20, 20000},   {-48000, 1000, 20, 20000}, {nan, 1000, 20, 20000},    {inf, 1000, 20, 20000},
        {48000, -1, 20, 20000}, {48000, 1000, 0, 20000},   {48000, 1000, -20, 20000}, {48000, 1000, 20, 20},
        {48000, 1000, 20, 10},  {48000, 1000, nan, 20000}, {48000, 1000, 20, inf},    {48000, 2000000000, 20, 20000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message () << c.fs << " " << c.ms << " " << c.f1 << " " << c.f2);
        const auto s = makeLogSweep (c.fs, c.ms, c.f1, c.f2);
        EXPECT_TRUE (s.sweep.empty ());
        EXPECT_TRUE (s.inverse.empty ());
        EXPECT_FALSE (deconvolveSweep (std::vector<float> (100, 0.0f), s).valid);
    }
}

TEST (LogSweepTest, BadRecordingsOrSweepsGiveAnInvalidImpulse)
{
    const auto good = makeLogSweep (48000, 100, 20, 20000);
    auto rec = good.sweep;
    rec.resize (rec.size () + 100, 0.0f);

    auto withNaN = rec;
    withNaN[10] = std::numeric_limits<float>::quiet_NaN ();
    auto withInf = rec;
    withInf[20] = std::numeric_limits<float>::infinity ();
    // Finite, but loud enough to overflow the float transform.
    const std::vector<float> overflowing (rec.size (), 1e37f);
    auto mismatched = good;
    mismatched.inverse.pop_back ();
    auto noInverse = good;
    noInverse.inverse.clear ();
    auto zeroRate = good;
    zeroRate.sampleRate = 0;
    auto nanRate = good;
    nanRate.sampleRate = std::numeric_limits<double>::quiet_NaN ();

    struct Case
    {
        const char* name;
        std::vector<float> recording;
        LogSweep sweep;
    };
    const Case cases[] = {
        {"empty recording", {}, good},   {"NaN sample", withNaN, good},   {"infinite sample", withInf, good},
        {"mismatched", rec, mismatched}, {"no inverse", rec, noInverse},  {"zero rate", rec, zeroRate},
        {"NaN rate", rec, nanRate},      {"empty sweep", {}, LogSweep{}}, {"overflowing", overflowing, good},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto imp = deconvolveSweep (c.recording, c.sweep);
        EXPECT_FALSE (imp.valid);
        EXPECT_TRUE (imp.ir.empty ());
        EXPECT_EQ (imp.peakIndex, 0);
    }
}

TEST (LogSweepTest, AKeptWorkspaceGivesTheSameImpulseAtEverySizeAndReusesItsMemory)
{
    // One workspace through growing, shrinking and repeated sizes: every impulse equals the one a
    // fresh deconvolution gives, and repeats at a size already seen touch no new memory. The FFT
    // library takes a scratch block per transform from the C heap; after one repeat the heap holds
    // it, so the second repeat is the one measured.
    FftWorkspace workspace;
    SweepImpulse kept;
    struct Case
    {
        int ms;
        int delay;
    };
    for (const auto& c : {Case{500, 10}, Case{2000, 300}, Case{1000, 0}, Case{2000, 37}, Case{500, 5}})
    {
        SCOPED_TRACE (c.ms);
        const auto s = makeLogSweep (48000, c.ms, 20, 20000);
        std::vector<float> rec ((size_t) c.delay, 0.0f);
        rec.insert (rec.end (), s.sweep.begin (), s.sweep.end ());
        rec.resize (rec.size () + 24000, 0.0f);
        const auto fresh = deconvolveSweep (rec, s);
        deconvolveSweep (rec, s, workspace, kept);
        ASSERT_TRUE (kept.valid);
        EXPECT_EQ (kept.ir, fresh.ir);
        EXPECT_EQ (kept.peakIndex, (int) s.sweep.size () - 1 + c.delay);
        EXPECT_EQ (kept.refinedPeak, fresh.refinedPeak);

        deconvolveSweep (rec, s, workspace, kept);
        const long pagesBefore = testalloc::firstTouchedPages ();
        deconvolveSweep (rec, s, workspace, kept);
#if !defined(__SANITIZE_ADDRESS__)
        // The address sanitizer quarantines freed blocks and hands out fresh pages instead, so
        // only the plain build can see the reuse.
        EXPECT_LT (testalloc::firstTouchedPages () - pagesBefore, 16);
#else
        (void) pagesBefore;
#endif
        EXPECT_EQ (kept.peakIndex, fresh.peakIndex);
    }
    // An invalid recording through the same workspace is refused like a fresh one.
    const auto s = makeLogSweep (48000, 500, 20, 20000);
    deconvolveSweep (std::vector<float> (100, 0.0f), s, workspace, kept);
    EXPECT_FALSE (kept.valid);
    EXPECT_TRUE (kept.ir.empty ());
}
