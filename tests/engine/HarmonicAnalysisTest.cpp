#include "engine/HarmonicAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <type_traits>

static_assert (std::is_copy_constructible_v<DistortionResult> && std::is_copy_assignable_v<DistortionResult> &&
               std::is_nothrow_move_constructible_v<DistortionResult>);

namespace
{
constexpr double pi = 3.14159265358979323846;

// The recording of a system that maps the sweep's phase phi to y(phi), with room
// after the sweep for the linear impulse and its tail.
std::vector<float> recordThrough (const LogSweep& s, const std::function<double (double)>& system)
{
    const double L = s.durationSeconds / std::log (s.f2 / s.f1);
    std::vector<float> rec (s.sweep.size () + (size_t) (0.25 * s.sampleRate), 0.0f);
    for (size_t i = 0; i < s.sweep.size (); ++i)
    {
        const double t = (double) i / s.sampleRate;
        rec[i] = (float) system (2.0 * pi * s.f1 * L * (std::exp (t / L) - 1.0));
    }
    return rec;
}

DistortionResult measure (const LogSweep& s, const std::function<double (double)>& system)
{
    return analyzeHarmonics (deconvolveSweep (recordThrough (s, system), s), s);
}

// The kept analysis frequency nearest to hz (the grid runs about 12 per octave).
size_t nearest (const DistortionResult& r, double hz)
{
    size_t best = 0;
    for (size_t i = 1; i < r.freqs.size (); ++i)
        if (std::abs (std::log (r.freqs[i] / hz)) < std::abs (std::log (r.freqs[best] / hz)))
            best = i;
    return best;
}

const double readFreqs[] = {100.0, 300.0, 1000.0, 3000.0};
} // namespace

TEST (HarmonicAnalysisTest, OneSecondSweepAnalysisGrid)
{
    const auto s = makeLogSweep (48000, 1000, 20, 20000);
    const auto r = measure (s, [] (double phi) { return std::sin (phi); });
    ASSERT_TRUE (r.valid);
    EXPECT_FALSE (r.insufficient);
    // The grid starts above the sweep's onset (47.1 Hz for this sweep), U = 4000 Hz, n = 76:
    // 77 frequencies, all kept for a clean loopback.
    ASSERT_EQ (r.freqs.size (), 77u);
    EXPECT_NEAR (r.freqs.front (), 47.1f, 0.1f);
    EXPECT_NEAR (r.freqs.back (), 4000.0f, 0.05f);
    EXPECT_FLOAT_EQ (r.firstHz, r.freqs.front ());
    EXPECT_FLOAT_EQ (r.lastHz, r.freqs.back ());
    EXPECT_FLOAT_EQ (r.bandStartHz, r.freqs.front ());
    for (const auto* v : {&r.thdPct, &r.h2Pct, &r.h3Pct, &r.h4Pct, &r.h5Pct, &r.rubBuzzPct})
        EXPECT_EQ (v->size (), r.freqs.size ());
    for (size_t i = 1; i < r.freqs.size (); ++i)
        EXPECT_GT (r.freqs[i], r.freqs[i - 1]);
}

TEST (HarmonicAnalysisTest, KnownHarmonicsComeBackAtTheirLevels)
{
    struct Case
    {
        const char* name;
        std::function<double (double)> system;
        double h2, h3;
    };
    const Case cases[] = {
        {"x + 0.1 x^2",
         [] (double p)
         {
             const double x = std::sin (p);
             return x + 0.1 * x * x;
         },
         5.0, 0.0},
        {"x + 0.1 x^3",
         [] (double p)
         {
             const double x = std::sin (p);
             return x + 0.1 * x * x * x;
         },
         0.0, 100.0 * 0.025 / 1.075},
        {"3 % H2 + 1 % H3", [] (double p) { return std::sin (p) + 0.03 * std::sin (2 * p) + 0.01 * std::sin (3 * p); },
         3.0, 1.0},
    };
    const auto s = makeLogSweep (48000, 1000, 20, 20000);
    for (const auto& c : cases)
    {
        const auto r = measure (s, c.system);
        ASSERT_TRUE (r.valid) << c.name;
        for (double hz : readFreqs)
        {
            SCOPED_TRACE (testing::Message () << c.name << " at " << hz << " Hz");
            const size_t i = nearest (r, hz);
            EXPECT_NEAR (r.h2Pct[i], c.h2, 0.05);
            EXPECT_NEAR (r.h3Pct[i], c.h3, 0.05);
            EXPECT_NEAR (r.thdPct[i], std::sqrt (c.h2 * c.h2 + c.h3 * c.h3), 0.05);
        }
    }
}

// A perfect loopback (the recording is the sweep itself) reads clean over the whole analysed band:
// the band starts above the reach of the sweep's abrupt onset, and the faded end leaves no spots
// elsewhere (an unfaded stop put 0.66 / 1.03 / 0.68 % THD near 785-2237 Hz and up to 1.43 % Rub &
// Buzz between 184 and 587 Hz for 1 / 2 / 4 s).
TEST (HarmonicAnalysisTest, CleanLoopbackDistortionFloor)
{
    struct Case
    {
        int ms;
        float maxThd;
    };
    for (const auto& c : {Case{1000, 0.15f}, Case{2000, 0.08f}, Case{4000, 0.04f}})
    {
        SCOPED_TRACE (c.ms);
        const auto s = makeLogSweep (48000, c.ms, 20, 20000);
        auto rec = s.sweep;
        rec.resize (rec.size () + 12000, 0.0f);
        const auto r = analyzeHarmonics (deconvolveSweep (rec, s), s);
        ASSERT_TRUE (r.valid);

        for (double hz : readFreqs)
            EXPECT_LT (r.thdPct[nearest (r, hz)], 0.02f) << hz;
        for (size_t i = 0; i < r.freqs.size (); ++i)
        {
            EXPECT_LT (r.thdPct[i], c.maxThd) << r.freqs[i];
            EXPECT_LT (r.rubBuzzPct[i], 0.01f) << r.freqs[i];
        }
        EXPECT_LT (r.worstThdPct, c.maxThd);
        EXPECT_LT (r.noiseFloorPct, 0.03f);
    }
}

// A sweep from a few hertz starts so low that its onset still reaches past four times f1: the band
// must start only where a perfect loopback reads clean (a 1 s sweep from 5 Hz read 1.73 % THD at
// 20.1 Hz when the band started there).
TEST (HarmonicAnalysisTest, SweepFromFewHertzStartsWhereAPerfectPathReadsClean)
{
    struct Case
    {
        int ms;
        double f1;
    };
    for (const auto& c : {Case{500, 5.0}, Case{1000, 5.0}, Case{2000, 5.0}, Case{1000, 2.0}})
    {
        SCOPED_TRACE (testing::Message () << c.ms << " ms from " << c.f1 << " Hz");
        const auto s = makeLogSweep (48000, c.ms, c.f1, 20000);
        auto rec = s.sweep;
        rec.resize (rec.size () + 12000, 0.0f);
        const auto r = analyzeHarmonics (deconvolveSweep (rec, s), s);
        ASSERT_TRUE (r.valid);
        ASSERT_GT (r.bandStartHz, 0.0f);
        int checked = 0;
        for (size_t i = 0; i < r.freqs.size () && r.freqs[i] <= 2.0f * r.bandStartHz; ++i, ++checked)
            EXPECT_LT (r.thdPct[i], 0.06f) << r.freqs[i] << " Hz";
        EXPECT_GE (checked, 12); // the band's first octave
    }
}

// The band start is worked out once per sweep and kept: analyses of the same sweeps, first and
// again, from several threads at once and in different orders, agree bit for bit, and sweeps that
// differ only in one parameter keep their own band starts.
TEST (HarmonicAnalysisTest, RepeatedAnalysesOfASweepAgreeBitForBit)
{
    struct Case
    {
        double rate;
        int ms;
        double f1, f2;
    };
    // Sweeps no other test analyses, so the first round below is each one's first analysis.
    const Case cases[] = {{44100, 1500, 20, 20000}, {44100, 1500, 9, 20000},  {44100, 1500, 20, 16000},
                          {44100, 1700, 20, 20000}, {32000, 1500, 20, 20000}, {44100, 1500, 7, 20000}};
    constexpr size_t count = std::size (cases);
    std::vector<LogSweep> sweeps;
    std::vector<SweepImpulse> impulses;
    for (const auto& c : cases)
    {
        sweeps.push_back (makeLogSweep (c.rate, c.ms, c.f1, c.f2));
        impulses.push_back (deconvolveSweep (recordThrough (sweeps.back (),
                                                            [] (double p)
                                                            {
                                                                const double x = std::sin (p);
                                                                return x + 0.04 * x * x;
                                                            }),
                                             sweeps.back ()));
    }

    // Each thread analyses every sweep twice, starting at a different one.
    constexpr size_t threads = 4;
    std::vector<std::vector<DistortionResult>> results (threads, std::vector<DistortionResult> (2 * count));
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t)
        pool.emplace_back (
            [&, t]
            {
                for (size_t j = 0; j < 2 * count; ++j)
                {
                    const size_t i = (t + j) % count;
                    results[t][j] = analyzeHarmonics (impulses[i], sweeps[i]);
                }
            });
    for (auto& th : pool)
        th.join ();

    const auto sameBits = [] (const std::vector<float>& a, const std::vector<float>& b)
    { return a.size () == b.size () && std::memcmp (a.data (), b.data (), a.size () * sizeof (float)) == 0; };
    const auto sameFloat = [] (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; };
    for (size_t i = 0; i < count; ++i)
    {
        const auto reference = analyzeHarmonics (impulses[i], sweeps[i]);
        ASSERT_TRUE (reference.valid) << i;
        EXPECT_GT (reference.bandStartHz, 1.2 * cases[i].f1) << i;
        for (size_t t = 0; t < threads; ++t)
            for (size_t j = 0; j < 2 * count; ++j)
            {
                if ((t + j) % count != i)
                    continue;
                SCOPED_TRACE (testing::Message () << "sweep " << i << ", thread " << t << ", analysis " << j);
                const auto& r = results[t][j];
                EXPECT_EQ (r.valid, reference.valid);
                EXPECT_TRUE (sameFloat (r.bandStartHz, reference.bandStartHz));
                EXPECT_TRUE (sameFloat (r.firstHz, reference.firstHz));
                EXPECT_TRUE (sameFloat (r.worstThdPct, reference.worstThdPct));
                EXPECT_TRUE (sameFloat (r.noiseFloorPct, reference.noiseFloorPct));
                for (const auto member : {&DistortionResult::freqs, &DistortionResult::thdPct, &DistortionResult::h2Pct,
                                          &DistortionResult::h3Pct, &DistortionResult::h4Pct, &DistortionResult::h5Pct,
                                          &DistortionResult::rubBuzzPct})
                    EXPECT_TRUE (sameBits (r.*member, reference.*member));
            }
    }
}

TEST (HarmonicAnalysisTest, PercentagesAboveHundredNeverBecomeTheWorst)
{
    // Harmonics 2 to 5 at 60 % each: THD 120 % while the fundamental stays the
    // largest impulse. Only the spots where the floor pulls THD to 100 % or less
    // may become the worst value.
    const auto s = makeLogSweep (48000, 1000, 20, 20000);
    const auto r = measure (
        s, [] (double p)
        { return std::sin (p) + 0.6 * (std::sin (2 * p) + std::sin (3 * p) + std::sin (4 * p) + std::sin (5 * p)); });
    ASSERT_TRUE (r.valid);
    EXPECT_NEAR (r.thdPct[nearest (r, 1000.0)], 120.0f, 0.5f);
    float maxThd = 0.0f, maxAtMost100 = 0.0f;
    for (auto v : r.thdPct)
    {
        maxThd = std::max (maxThd, v);
        if (v <= 100.0f)
            maxAtMost100 = std::max (maxAtMost100, v);
    }
    EXPECT_GT (maxThd, 100.0f);
    EXPECT_LE (r.worstThdPct, 100.0f);
    EXPECT_EQ (r.worstThdPct, maxAtMost100);
}

TEST (HarmonicAnalysisTest, PeakTooEarlyForHarmonicsGivesZeros)
{
    // A unit impulse at 5000: harmonic 2 would lie ln(2) L fs = 4816 samples
    // earlier, so its window starts before the response. The noise stretch is
    // silent, so no point is rejected and the noise floor reads 0.
    const auto s = makeLogSweep (48000, 1000, 20, 20000);
    SweepImpulse imp;
    imp.ir.assign (16384, 0.0f);
    imp.ir[5000] = 1.0f;
    imp.peakIndex = 5000;
    imp.valid = true;
    const auto r = analyzeHarmonics (imp, s);
    ASSERT_TRUE (r.valid);
    EXPECT_EQ (r.freqs.size (), 77u); // the grid of the 1 s sweep
    for (size_t i = 0; i < r.freqs.size (); ++i)
    {
        EXPECT_EQ (r.thdPct[i], 0.0f);
        EXPECT_EQ (r.rubBuzzPct[i], 0.0f);
    }
    EXPECT_EQ (r.noiseFloorPct, 0.0f);
}

TEST (HarmonicAnalysisTest, PeakBetweenHarmonicsFiveAndSixLeavesRubAndBuzzEmpty)
{
    const auto s = makeLogSweep (48000, 1000, 20, 20000);
    auto full = deconvolveSweep (recordThrough (s,
                                                [] (double p)
                                                {
                                                    const double x = std::sin (p);
                                                    return x + 0.05 * std::pow (x, 7);
                                                }),
                                 s);
    ASSERT_TRUE (full.valid);
    const auto withAll = analyzeHarmonics (full, s);
    ASSERT_TRUE (withAll.valid);
    EXPECT_GT (withAll.rubBuzzPct[nearest (withAll, 1000.0)], 0.05f);

    // Cut the response so the peak sits past harmonic 5's window but before 6's.
    const double L = 1.0 / std::log (1000.0);
    const int keep = (int) std::lround (std::log (5.0) * L * 48000) + 1267 + 100;
    SweepImpulse cut = full;
    cut.ir.erase (cut.ir.begin (), cut.ir.begin () + (full.peakIndex - keep));
    cut.peakIndex = keep;
    const auto r = analyzeHarmonics (cut, s);
    ASSERT_TRUE (r.valid);
    for (auto v : r.rubBuzzPct)
        EXPECT_EQ (v, 0.0f);
    const size_t i = nearest (r, 1000.0);
    EXPECT_NEAR (r.h3Pct[i], withAll.h3Pct[nearest (withAll, 1000.0)], 1e-4f);
    EXPECT_GT (r.h5Pct[i], 0.05f);
}

TEST (HarmonicAnalysisTest, TopLimitFollowsNyquistAndNarrowBandsGiveNothing)
{
    const auto s32 = makeLogSweep (32000, 1000, 20, 20000);
    const auto r = measure (s32, [] (double phi) { return std::sin (phi); });
    ASSERT_TRUE (r.valid);
    EXPECT_NEAR (r.freqs.back (), 3200.0f, 0.05f);

    const auto narrow = makeLogSweep (48000, 1000, 20, 120);
    const auto n = measure (narrow, [] (double phi) { return std::sin (phi); });
    EXPECT_FALSE (n.valid);
    EXPECT_FALSE (n.insufficient);
    EXPECT_TRUE (n.freqs.empty ());
}

TEST (HarmonicAnalysisTest, SegmentSpectrumAndBinReading)
{
    SweepImpulse imp;
    imp.ir.assign (1000, 0.0f);
    imp.ir[500] = 1.0f;
    imp.valid = true;
    // Odd excerpt length 201 centred on the impulse: the window is 1 there.
    const auto magnitudes = segmentSpectrum (imp, 500, 100, 256);
    ASSERT_EQ (magnitudes.size (), 129u);
    for (auto v : magnitudes)
        EXPECT_NEAR (v, 1.0f, 1e-3f);                          // |e^{-j w 100}| * w(100) where w(100) is about 1
    EXPECT_TRUE (segmentSpectrum (imp, 0, 8, 256).empty ());   // 8 samples
    EXPECT_FALSE (segmentSpectrum (imp, 0, 9, 256).empty ());  // 9 samples
    EXPECT_TRUE (segmentSpectrum (imp, 998, 5, 256).empty ()); // clipped at the end: 7 samples
    EXPECT_TRUE (segmentSpectrum (imp, 500, 100, 0).empty ());
    EXPECT_TRUE (segmentSpectrum (imp, 500, 100, 300).empty ()); // not a power of two
    EXPECT_TRUE (segmentSpectrum (SweepImpulse{}, 500, 100, 256).empty ());

    const std::vector<float> s = {9, 1, 2, 5, 3};
    struct Case
    {
        double hz, binHz;
        float expected;
    };
    const Case cases[] = {
        {10, 10, 2}, {15, 10, 2},   {25, 10, 5},
        {30, 10, 5}, {9.99, 10, 0}, {40, 10, 0},
        {10, 0, 0},  {10, -1, 0},   {std::numeric_limits<double>::quiet_NaN (), 10, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ (spectrumValueAt (s, c.hz, c.binHz), c.expected) << c.hz << " " << c.binHz;
    EXPECT_EQ (spectrumValueAt ({1.0f}, 0.5, 1.0), 0.0f);
}

TEST (HarmonicAnalysisTest, BadInputGivesTheDefaultResult)
{
    const auto s = makeLogSweep (48000, 500, 20, 20000);
    const auto good = deconvolveSweep (recordThrough (s, [] (double p) { return std::sin (p); }), s);
    ASSERT_TRUE (analyzeHarmonics (good, s).valid);

    auto invalid = good;
    invalid.valid = false;
    auto empty = good;
    empty.ir.clear ();
    auto negativePeak = good;
    negativePeak.peakIndex = -1;
    auto pastEnd = good;
    pastEnd.peakIndex = (int) good.ir.size ();
    auto nanIr = good;
    nanIr.ir[100] = std::numeric_limits<float>::quiet_NaN ();
    auto zeroRate = s;
    zeroRate.sampleRate = 0;
    auto nanRate = s;
    nanRate.sampleRate = std::numeric_limits<double>::quiet_NaN ();
    auto zeroDuration = s;
    zeroDuration.durationSeconds = 0;
    auto zeroF1 = s;
    zeroF1.f1 = 0;
    auto equalF = s;
    equalF.f2 = equalF.f1;
    auto infF2 = s;
    infF2.f2 = std::numeric_limits<double>::infinity ();
    // Excerpts wider than any transform: only at absurd rates.
    auto hugeRate = s;
    hugeRate.sampleRate = 1e13;

    struct Case
    {
        const char* name;
        SweepImpulse imp;
        LogSweep sweep;
    };
    const Case cases[] = {
        {"invalid impulse", invalid, s},
        {"empty ir", empty, s},
        {"negative peak", negativePeak, s},
        {"peak past end", pastEnd, s},
        {"NaN in ir", nanIr, s},
        {"zero rate", good, zeroRate},
        {"NaN rate", good, nanRate},
        {"zero duration", good, zeroDuration},
        {"zero f1", good, zeroF1},
        {"f2 = f1", good, equalF},
        {"infinite f2", good, infF2},
        {"huge rate", good, hugeRate},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = analyzeHarmonics (c.imp, c.sweep);
        EXPECT_FALSE (r.valid);
        EXPECT_FALSE (r.insufficient);
        EXPECT_TRUE (r.freqs.empty ());
        EXPECT_TRUE (r.thdPct.empty ());
        EXPECT_EQ (r.worstThdPct, 0.0f);
        EXPECT_EQ (r.noiseFloorPct, 0.0f);
    }
}
