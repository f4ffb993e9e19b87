/*
 * Tests the target-curve and scoring code used for per-channel correction, feeding it synthetic
 * spectra built from closed-form dB functions. spectrumOf samples such a function on 8193 bins
 * from 0 Hz to Nyquist at 48 kHz, so each spectrum looks like a measured response. The tests cover
 * crossover bands: defaults from channel ids, detection from a response, and filter magnitude.
 * They then score a measurement against a target curve with an RMS score, an analysed band and at
 * most five rounded corrections. Last come the curve builders for one or several channels and the
 * rule that non-finite input yields invalid results or empty curves.
 */
#include "engine/ChannelTarget.h"

#include "engine/OutputChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
constexpr double fs = 48000.0;
// 8193 bins give 8192 equal steps from 0 Hz to Nyquist, as from an FFT of 16384 points.
constexpr int bins = 8193;

double binHz (int k)
{
    // Bin k lies k/8192 of the way to Nyquist: bin 1 is about 2.93 Hz and bin 8192 is 24000 Hz.
    return k * fs * 0.5 / (bins - 1);
}

// Builds a float spectrum by calling dbAt at each bin's frequency, so bin 0 gets the value at 0
// Hz.
std::vector<float> spectrumOf (const std::function<double (double)>& dbAt)
{
    std::vector<float> s (bins);
    for (int k = 0; k < bins; ++k)
        s[(size_t) k] = (float) dbAt (binHz (k));
    return s;
}

// Sets only the two corner frequencies; slopes and filter types keep the Band defaults.
ChannelTarget::Band band (float hp, float lp)
{
    ChannelTarget::Band b;
    b.hpHz = hp;
    b.lpHz = lp;
    return b;
}

const std::vector<float> flatFreqs = {20.0f, 20000.0f};
// Two points at 0 dB are enough for a flat target across 20 Hz to 20 kHz.
const std::vector<float> flatDb = {0.0f, 0.0f};

// A target with slopes and a shelf, like the fixed curves the target page offers.
const std::vector<float> shapedFreqs = {20, 60, 200, 1000, 3000, 10000, 20000};
const std::vector<float> shapedDb = {6, 5, 1.5f, 0, -1, -4, -7};

// The distance in octaves in either order, e.g. octaves (80, 160) and octaves (160, 80) are both
// 1.
double octaves (double a, double b)
{
    return std::abs (std::log2 (a / b));
}
} // namespace

TEST (ChannelTargetTest, DefaultBandsFromChannelIds)
{
    struct Case
    {
        const char* id;
        float hp, lp;
    };
    // Ids are matched by their lower-case suffix or prefix: tw, mr, mw and wf give fixed corners,
    // and any sub_ id gets an 80 Hz low-pass even when it ends in _wf. Upper-case, special and
    // empty ids get 0 for both corners. Every case must also carry slope 24 and type 0.
    const Case cases[] = {{"fl_tw", 2500, 0},  {"ce_tw", 2500, 0}, {"fl_mr", 300, 5000}, {"rr_mr", 300, 5000},
                          {"fr_mw", 70, 3000}, {"sub_l", 0, 80},   {"sub_c", 0, 80},     {"ce_wf", 50, 2000},
                          {"rl_wf", 50, 2000}, {"sub_wf", 0, 80},  {"FL_TW", 0, 0},      {"__loopback_cal__", 0, 0},
                          {"", 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto b = defaultBandForChannel (c.id);
        EXPECT_EQ (b.hpHz, c.hp);
        EXPECT_EQ (b.lpHz, c.lp);
        EXPECT_EQ (b.hpSlope, 24);
        EXPECT_EQ (b.lpSlope, 24);
        EXPECT_EQ (b.hpType, 0);
        EXPECT_EQ (b.lpType, 0);
    }
}

TEST (ChannelTargetTest, FilterMagnitudeAtTheCornerIsTheProductOfTheSectionQs)
{
    // Each second-order section's magnitude at the corner equals its Q. Butterworth Qs are 1 / (2
    // cos((2k-1) pi / 2n)), so butter2 is the four-pole product and butter4 the eight-pole
    // product.
    const double butter2 = 1.0 / (2.0 * std::cos (M_PI / 8)) / (2.0 * std::cos (3 * M_PI / 8));
    const double butter4 = 1.0 / (2.0 * std::cos (M_PI / 16)) / (2.0 * std::cos (3 * M_PI / 16)) /
                           (2.0 * std::cos (5 * M_PI / 16)) / (2.0 * std::cos (7 * M_PI / 16));
    struct Case
    {
        int slope, type;
        double qProduct;
    };
    // Slope 0 behaves like 12 and 96 like 48, so slopes are limited to that range. Type 7 matches
    // type 2 at 24 dB/oct. The type 2 rows multiply fixed per-section Qs.
    const Case cases[] = {
        {12, 0, 0.70710677},
        {24, 0, 0.5},
        {48, 0, 0.25},
        {0, 0, 0.70710677},
        {96, 0, 0.25},
        {12, 1, 0.70710677},
        {24, 1, butter2},
        {48, 1, butter4},
        {12, 2, 0.5774},
        {24, 2, 0.5219 * 0.8055},
        {36, 2, 0.506 * 0.5596 * 0.7109},
        {48, 2, 0.506 * 0.5596 * 0.7109 * 1.2258},
        {24, 7, 0.5219 * 0.8055},
    };
    for (const auto& c : cases)
        for (bool highPass : {true, false})
            for (float corner : {80.0f, 1000.0f, 3000.0f})
            {
                SCOPED_TRACE (testing::Message ()
                              << c.slope << " dB/oct type " << c.type << (highPass ? " HP " : " LP ") << corner);
                // The magnitude is taken at the corner itself, where it depends only on the
                // section Qs and so must not change with the corner or with HP or LP.
                const double db = filterMagnitudeDb (corner, fs, corner, c.slope, c.type, highPass);
                EXPECT_NEAR (db, 20.0 * std::log10 (c.qProduct), 0.01);
                // The same design as the engine's crossover preview.
                EXPECT_EQ (db, crossoverMagnitudeDb (corner, fs, corner, c.slope, c.type, highPass));
            }

    // A corner of zero or below means no filter, so the response is exactly 0 dB.
    EXPECT_EQ (filterMagnitudeDb (100, fs, 0.0f, 24, 0, true), 0.0);
    EXPECT_EQ (filterMagnitudeDb (100, fs, -5.0f, 24, 0, false), 0.0);
    // 24 dB/oct: two octaves into the stop band of a high-pass is about -48 dB.
    EXPECT_NEAR (filterMagnitudeDb (250, fs, 1000, 24, 0, true), -48.0, 1.0);
    // A decade into the pass band the filter is flat to within 0.01 dB.
    EXPECT_NEAR (filterMagnitudeDb (10000, fs, 1000, 24, 0, true), 0.0, 0.01);
}

TEST (ChannelTargetTest, DetectsTheBandOfAMeasuredResponse)
{
    // A known band of 80 Hz high-pass and 3000 Hz low-pass at 24 dB/oct, lifted by 3 dB, so
    // detection has to ignore the overall level.
    const auto response = spectrumOf (
        [] (double hz)
        { return 3.0 + filterMagnitudeDb (hz, fs, 80, 24, 0, true) + filterMagnitudeDb (hz, fs, 3000, 24, 0, false); });
    // Nonzero starting corners show that detection overwrites the band instead of leaving old
    // values.
    ChannelTarget::Band b = band (1, 1);
    ASSERT_TRUE (detectBandFromResponse (response, fs, b));
    EXPECT_LT (octaves (b.hpHz, 80.0), 1.0 / 12.0) << b.hpHz;
    // The detected low-pass edge is expected near 3088 Hz rather than 3000 Hz, within a twelfth of
    // an octave.
    EXPECT_LT (octaves (b.lpHz, 3088.0), 1.0 / 12.0) << b.lpHz;
    EXPECT_EQ (b.hpSlope, 24);
    EXPECT_EQ (b.lpType, 0);

    const auto flat = spectrumOf ([] (double) { return -20.0; });
    // A flat response has no edges, so detection still succeeds but reports 0 for both corners.
    ASSERT_TRUE (detectBandFromResponse (flat, fs, b));
    EXPECT_EQ (b.hpHz, 0.0f);
    EXPECT_EQ (b.lpHz, 0.0f);

    // Less than an octave between the edges: found, but not to be used.
    const auto narrow = spectrumOf (
        [] (double hz)
        { return filterMagnitudeDb (hz, fs, 1000, 48, 0, true) + filterMagnitudeDb (hz, fs, 1300, 48, 0, false); });
    // With corners 1000 and 1300 Hz the edges lie less than an octave apart, so the call returns
    // false but still writes both edges.
    EXPECT_FALSE (detectBandFromResponse (narrow, fs, b));
    EXPECT_GT (b.hpHz, 0.0f);
    EXPECT_LT (b.lpHz, 2.0f * b.hpHz);

    b = band (5, 5);
    // Fewer than 16 bins is too short to analyse; the corner is still reset to 0.
    EXPECT_FALSE (detectBandFromResponse (std::vector<float> (15, 0.0f), fs, b));
    EXPECT_EQ (b.hpHz, 0.0f);
    EXPECT_TRUE (detectBandFromResponse (std::vector<float> (16, 0.0f), fs, b));
}

TEST (ChannelTargetTest, TargetPlusAnOffsetScoresFull)
{
    struct Case
    {
        const char* name;
        const std::vector<float>& freqs;
        const std::vector<float>& db;
        ChannelTarget::Band b;
        float minScore;
    };
    // Shaped targets stop short of 100 because the target is linear between its few points while
    // scoring works on band averages.
    const Case cases[] = {
        {"flat, full band", flatFreqs, flatDb, band (0, 0), 100.0f},
        {"flat, tweeter", flatFreqs, flatDb, band (2500, 0), 100.0f},
        {"shaped, full band", shapedFreqs, shapedDb, band (0, 0), 99.7f},
        {"shaped, midrange", shapedFreqs, shapedDb, band (300, 5000), 99.7f},
        {"shaped, sub", shapedFreqs, shapedDb, band (0, 80), 99.7f},
    };
    for (const auto& c : cases)
        for (float offset : {-37.5f, 0.0f, 12.0f})
        {
            SCOPED_TRACE (testing::Message () << c.name << " offset " << offset);
            const auto measured =
                spectrumOf ([&] (double hz) { return interpolateCurve (c.freqs, c.db, (float) hz) + offset; });
            const auto s = scoreAgainstTarget (measured, fs, c.freqs, c.db, c.b);
            ASSERT_TRUE (s.valid);
            EXPECT_GE (s.score, c.minScore);
            EXPECT_LE (s.score, 100.0f);
            // A measurement that matches the target up to a constant needs no correction.
            EXPECT_TRUE (s.corrections.empty ());
        }
}

TEST (ChannelTargetTest, TiltedResponseScoresByTheRmsOfItsDeviation)
{
    // 1 dB/oct about 1 kHz against a flat target: the RMS of log2 over the 49 points.
    const auto tilted = spectrumOf ([] (double hz) { return hz > 0 ? std::log2 (hz / 1000.0) : -20.0; });
    // Mirrors the score: 49 log-spaced points between lo and hi, the standard deviation of log2 at
    // those points, and 100 minus 8.333333 per dB, so 12 dB RMS scores 0.
    const auto expectedScore = [] (double lo, double hi)
    {
        double sum = 0, sq = 0;
        for (int i = 0; i < 49; ++i)
        {
            const double v = std::log2 (lo * std::pow (hi / lo, i / 48.0));
            sum += v;
            sq += v * v;
        }
        const double rms = std::sqrt (sq / 49 - (sum / 49) * (sum / 49));
        return 100.0 - rms * 8.333333;
    };

    const auto full = scoreAgainstTarget (tilted, fs, flatFreqs, flatDb, band (0, 0));
    ASSERT_TRUE (full.valid);
    // Over 20 Hz to 20 kHz the tilt spans about 9.97 octaves. The 49-point deviation is about 2.94
    // dB, which gives a score of about 75.5.
    EXPECT_NEAR (full.score, expectedScore (20, 20000), 0.5);
    EXPECT_NEAR (full.score, 75.4f, 0.5f);

    const auto mid = scoreAgainstTarget (tilted, fs, flatFreqs, flatDb, band (300, 5000));
    ASSERT_TRUE (mid.valid);
    // 377.98 is 300 times 1.259921, or 2 to the one-third, so the analysed band starts a third of
    // an octave inside each corner. The top is 5000 / 1.259921 = 3968.5.
    EXPECT_NEAR (mid.loHz, 377.98f, 0.01f);
    EXPECT_NEAR (mid.hiHz, 3968.5f, 0.1f);
    EXPECT_NEAR (mid.score, expectedScore (300 * 1.259921, 5000 / 1.259921), 0.5);
    // The mid band spans log2 (3968.5 / 377.98), about 3.39 octaves, giving an RMS near 1.0 dB and
    // a score near 91.67.
    EXPECT_NEAR (mid.score, 91.67f, 0.5f);
    // rmsDb and score are tied by the same 8.333333 dB scale.
    EXPECT_NEAR (mid.rmsDb, (100.0f - mid.score) / 8.333333f, 1e-4f);
}

TEST (ChannelTargetTest, BumpGivesOneCorrection)
{
    // A +3 dB plateau exactly one third of an octave wide, centred on 1 kHz.
    const double lo = 1000.0 * std::pow (2.0, -1.0 / 6.0), hi = 1000.0 * std::pow (2.0, 1.0 / 6.0);
    const auto bump = spectrumOf ([&] (double hz) { return hz >= lo && hz <= hi ? 3.0 : 0.0; });
    const auto s = scoreAgainstTarget (bump, fs, flatFreqs, flatDb, band (0, 0));
    ASSERT_TRUE (s.valid);
    ASSERT_EQ (s.corrections.size (), 1u);
    // The correction sits on the 1 kHz centre and its gain is the opposite of the deviation.
    EXPECT_EQ (s.corrections[0].freqHz, 1000.0f);
    EXPECT_EQ (s.corrections[0].gainDb, -3.0f);
    EXPECT_NEAR (s.corrections[0].deviationDb, 3.0f, 0.2f);
}

TEST (ChannelTargetTest, CorrectionThresholdRoundingAndLimit)
{
    // A flat measurement against a flat target with narrow notches at ISO centres that
    // fall between the 49 scoring points: each centre then deviates by exactly minus
    // its notch depth, and the means stay 0.
    const auto targetWithNotches = [] (std::vector<std::pair<float, float>> notches)
    {
        // The notch points sit half a hertz either side of the centre, so only the band at the
        // centre sees the depth.
        std::vector<float> xs = {20.0f}, ys = {0.0f};
        for (auto [hz, depth] : notches)
        {
            xs.insert (xs.end (), {hz - 0.5f, hz, hz + 0.5f});
            ys.insert (ys.end (), {0.0f, depth, 0.0f});
        }
        xs.push_back (20000.0f);
        ys.push_back (0.0f);
        return std::make_pair (xs, ys);
    };
    const auto flat = spectrumOf ([] (double) { return 0.0; });

    struct Case
    {
        float depth;
        bool corrected;
        float gain;
    };
    // Rules from these cases: a correction needs a deviation of at least 1 dB, its gain is the
    // target depth rounded to 0.5 dB with ties away from zero, and deviationDb is measured minus
    // target.
    const Case cases[] = {{-1.0f, true, -1.0f}, {-0.99f, false, 0.0f}, {-1.25f, true, -1.5f},
                          {1.25f, true, 1.5f},  {1.0f, true, 1.0f},    {-2.74f, true, -2.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.depth);
        const auto [xs, ys] = targetWithNotches ({{1000.0f, c.depth}});
        const auto s = scoreAgainstTarget (flat, fs, xs, ys, band (0, 0));
        ASSERT_TRUE (s.valid);
        ASSERT_EQ (s.corrections.size (), c.corrected ? 1u : 0u);
        if (c.corrected)
        {
            EXPECT_EQ (s.corrections[0].freqHz, 1000.0f);
            EXPECT_EQ (s.corrections[0].gainDb, c.gain);
            EXPECT_EQ (s.corrections[0].deviationDb, -c.depth);
        }
    }

    // Eight deviating bands: the five largest |deviation| remain, largest first.
    const auto [xs, ys] = targetWithNotches ({{100, -1.5f},
                                              {200, 4.0f},
                                              {400, -2.0f},
                                              {800, 6.0f},
                                              {1600, -1.2f},
                                              {3150, 3.0f},
                                              {6300, -5.0f},
                                              {12500, 2.5f}});
    const auto s = scoreAgainstTarget (flat, fs, xs, ys, band (0, 0));
    ASSERT_TRUE (s.valid);
    ASSERT_EQ (s.corrections.size (), 5u);
    const float expectedFreqs[] = {800, 6300, 200, 3150, 12500};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (s.corrections[i].freqHz, expectedFreqs[i]) << i;
}

TEST (ChannelTargetTest, ScoringBandFollowsTheCrossover)
{
    const auto flat = spectrumOf ([] (double) { return 0.0; });
    const auto tw = scoreAgainstTarget (flat, fs, flatFreqs, flatDb, band (2500, 0));
    ASSERT_TRUE (tw.valid);
    // A 2500 Hz high-pass moves the bottom of the analysed band to 2500 times 2 to the one-third,
    // about 3149.8 Hz. With no low-pass the top stays at 20 kHz.
    EXPECT_NEAR (tw.loHz, 3149.8f, 0.05f);
    EXPECT_EQ (tw.hiHz, 20000.0f);

    const auto tooNarrow = scoreAgainstTarget (flat, fs, flatFreqs, flatDb, band (300, 500));
    // Corners 300 and 500 Hz leave only 378 to 396.9 Hz after the third-octave margins. That is
    // too narrow to score, but the edges are still reported and no corrections are given.
    EXPECT_FALSE (tooNarrow.valid);
    EXPECT_NEAR (tooNarrow.loHz, 378.0f, 0.05f);
    EXPECT_NEAR (tooNarrow.hiHz, 396.9f, 0.05f);
    EXPECT_TRUE (tooNarrow.corrections.empty ());

    // Corners beyond the audio band are held to 20 Hz .. 20 kHz.
    const auto wide = scoreAgainstTarget (flat, fs, flatFreqs, flatDb, band (10, 30000));
    EXPECT_EQ (wide.loHz, 20.0f);
    EXPECT_EQ (wide.hiHz, 20000.0f);
}

TEST (ChannelTargetTest, CurveReaders)
{
    struct Case
    {
        std::vector<float> xs, ys;
        float x, expected;
    };
    // Interpolation is linear in frequency (550 Hz is halfway, 5 dB) and clamps to the end values
    // outside the curve. Empty or unequal vectors and a NaN frequency give 0. With a repeated x,
    // the first matching point's value is used.
    const Case cases[] = {
        {{100, 1000}, {0, 10}, 550, 5}, {{100, 1000}, {0, 10}, 50, 0},      {{100, 1000}, {0, 10}, 5000, 10},
        {{100, 1000}, {0, 10}, 100, 0}, {{100, 1000}, {0, 10}, 1000, 10},   {{}, {}, 5, 0},
        {{1, 2}, {1}, 1.5f, 0},         {{1, 2, 2, 3}, {0, 5, 7, 9}, 2, 5}, {{100, 1000}, {0, 10}, NAN, 0},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (interpolateCurve (c.xs, c.ys, c.x), c.expected) << c.x;

    // Power mean: 1/3 octave around 10 Hz at 1 Hz per bin is bins (int) 8.9 .. (int) 11.2,
    // holding -100, 0, 10 and 0 dB.
    std::vector<float> s (32, -100.0f);
    s[9] = 0.0f;
    s[10] = 10.0f;
    s[11] = 0.0f;
    // -100 dB contributes 1e-10 of power, so the mean is taken over the four linear powers, not
    // over the dB values.
    const float expected = (float) (10.0 * std::log10 ((1e-10 + 1.0 + 10.0 + 1.0) / 4.0));
    EXPECT_NEAR (bandPowerMeanDb (s, 1.0, 10.0f, 1.0f / 3.0f), expected, 1e-4f);
    EXPECT_NEAR (bandPowerMeanDb (s, 1.0, 10.0f, -1.0f / 3.0f), expected, 1e-4f); // edges swapped
    EXPECT_NEAR (bandPowerMeanDb (s, 1.0, 10000.0f, 1.0f), -100.0f, 1e-4f);       // clamped to the last bin
    EXPECT_EQ (bandPowerMeanDb ({}, 1.0, 10.0f, 1.0f), 0.0f);
}

TEST (ChannelTargetTest, ChannelTargetCurves)
{
    std::vector<float> freqs, db;
    // With an empty target and default preference, the default curve is 240 log-spaced points from
    // 20 Hz to 20 kHz. It is flat up to 2 kHz and falls 3 dB per octave above.
    buildChannelTarget ({}, {}, band (0, 0), {}, fs, freqs, db);
    ASSERT_EQ (freqs.size (), 240u);
    ASSERT_EQ (db.size (), 240u);
    EXPECT_FLOAT_EQ (freqs.front (), 20.0f);
    EXPECT_NEAR (freqs.back (), 20000.0f, 0.01f);
    for (size_t i = 0; i < freqs.size (); ++i)
        EXPECT_NEAR (db[i], -3.0 * std::log2 (std::max (freqs[i], 2000.0f) / 2000.0), 1e-4) << freqs[i];
    const auto at = [&] (float hz) { return interpolateCurve (freqs, db, hz); };
    EXPECT_NEAR (at (4000), -3.0f, 0.02f);
    EXPECT_NEAR (at (8000), -6.0f, 0.02f);

    // Tilt, level and the band's filters add up.
    TargetPreference pref;
    // The tilt pivots on 1 kHz: -1 dB/oct adds -log2 (f / 1000), so +1 dB at 500 Hz and -1 dB at 2
    // kHz.
    pref.tiltDbPerOct = -1.0f;
    pref.levelDb = 4.0f;
    std::vector<float> shapedF, shaped;
    buildChannelTarget (shapedFreqs, shapedDb, band (80, 0), pref, fs, shapedF, shaped);
    ASSERT_EQ (shaped.size (), 240u);
    // Every 17th point is checked against the sum of tilt, interpolated target, high-pass
    // magnitude and level.
    for (size_t i = 0; i < shaped.size (); i += 17)
    {
        const float f = shapedF[i];
        const double expected = -std::log2 (f / 1000.0) + interpolateCurve (shapedFreqs, shapedDb, f) +
                                filterMagnitudeDb (f, fs, 80, 24, 0, true) + 4.0;
        EXPECT_NEAR (shaped[i], expected, 1e-3) << f;
    }

    // A sample rate of 0 counts as 48 kHz; a mismatched target falls back to the default curve.
    std::vector<float> f0, d0;
    buildChannelTarget (shapedFreqs, shapedDb, band (80, 0), pref, 0.0, f0, d0);
    EXPECT_EQ (d0, shaped);
    std::vector<float> fm, dm;
    // Two frequencies with one level is mismatched, so the result is the same as passing no target
    // at all.
    buildChannelTarget ({20, 20000}, {0}, band (0, 0), {}, fs, fm, dm);
    EXPECT_EQ (dm, db);
}

TEST (ChannelTargetTest, MultiChannelTargetIsThePowerSum)
{
    std::vector<float> freqs, db;
    // With no bands there is nothing to sum, so both outputs are empty.
    buildMultiChannelTarget (flatFreqs, flatDb, {}, {}, fs, freqs, db);
    EXPECT_TRUE (freqs.empty ());
    EXPECT_TRUE (db.empty ());

    std::vector<float> oneF, one, refF, ref;
    buildMultiChannelTarget (shapedFreqs, shapedDb, {band (80, 3000)}, {}, fs, oneF, one);
    buildChannelTarget (shapedFreqs, shapedDb, band (80, 3000), {}, fs, refF, ref);
    // A single band reduces to the single-channel curve exactly.
    EXPECT_EQ (one, ref);

    // Linkwitz-Riley halves at 1 kHz are each -6 dB there: -3 dB in power sum.
    TargetPreference pref;
    pref.levelDb = 2.0f;
    buildMultiChannelTarget (flatFreqs, flatDb, {band (1000, 0), band (0, 1000)}, pref, fs, freqs, db);
    ASSERT_EQ (db.size (), 240u);
    std::vector<float> hpF, hp, lpF, lp;
    buildChannelTarget (flatFreqs, flatDb, band (1000, 0), pref, fs, hpF, hp);
    buildChannelTarget (flatFreqs, flatDb, band (0, 1000), pref, fs, lpF, lp);
    for (size_t i = 0; i < db.size (); ++i)
        EXPECT_NEAR (db[i], 10.0 * std::log10 (std::pow (10.0, hp[i] / 10.0) + std::pow (10.0, lp[i] / 10.0)), 1e-4);
    // At the 1 kHz crossover both halves are -6.02 dB, and their power sum is -3.01 dB plus the 2
    // dB level.
    EXPECT_NEAR (interpolateCurve (freqs, db, 1000.0f), 2.0f - 3.01f, 0.05f);
    EXPECT_NEAR (interpolateCurve (freqs, db, 100.0f), 2.0f, 0.01f);
}

TEST (ChannelTargetTest, BadInputGivesInvalidResults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN ();
    const float inf = std::numeric_limits<float>::infinity ();
    const auto good = spectrumOf ([] (double) { return 0.0; });
    auto nanSpectrum = good;
    nanSpectrum[500] = nan;
    auto infSpectrum = good;
    infSpectrum[600] = inf;

    struct Case
    {
        const char* name;
        std::vector<float> measured;
        double rate;
        std::vector<float> tf, td;
        ChannelTarget::Band b;
    };
    const double dnan = std::numeric_limits<double>::quiet_NaN ();
    const Case cases[] = {
        {"empty measurement", {}, fs, flatFreqs, flatDb, band (0, 0)},
        {"empty target", good, fs, {}, {}, band (0, 0)},
        {"target lengths differ", good, fs, {20, 200, 20000}, {0, 0}, band (0, 0)},
        {"zero rate", good, 0.0, flatFreqs, flatDb, band (0, 0)},
        {"negative rate", good, -fs, flatFreqs, flatDb, band (0, 0)},
        {"NaN rate", good, dnan, flatFreqs, flatDb, band (0, 0)},
        {"infinite rate", good, (double) inf, flatFreqs, flatDb, band (0, 0)},
        {"NaN in measurement", nanSpectrum, fs, flatFreqs, flatDb, band (0, 0)},
        {"infinite in measurement", infSpectrum, fs, flatFreqs, flatDb, band (0, 0)},
        {"NaN in target", good, fs, flatFreqs, {0, nan}, band (0, 0)},
        {"NaN corner", good, fs, flatFreqs, flatDb, band (nan, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto s = scoreAgainstTarget (c.measured, c.rate, c.tf, c.td, c.b);
        EXPECT_FALSE (s.valid);
        EXPECT_EQ (s.score, 0.0f);
        EXPECT_TRUE (s.corrections.empty ());
        EXPECT_TRUE (std::isfinite (s.loHz) && std::isfinite (s.hiHz));

        ChannelTarget::Band detected = band (7, 7);
        // Detection only sees the measurement and rate, so it is checked just for cases that spoil
        // one of those. Each such case must return false and zero the preset corners.
        if (c.measured.empty () || !(c.rate > 0.0) || !std::isfinite (c.rate) || c.measured != good)
        {
            EXPECT_FALSE (detectBandFromResponse (c.measured, c.rate, detected));
            EXPECT_EQ (detected.hpHz, 0.0f);
            EXPECT_EQ (detected.lpHz, 0.0f);
        }
    }

    // Targets: holes in the curve or non-numeric settings give no curve.
    TargetPreference nanTilt;
    nanTilt.tiltDbPerOct = nan;
    struct TargetCase
    {
        const char* name;
        std::vector<float> tf, td;
        ChannelTarget::Band b;
        TargetPreference pref;
    };
    const TargetCase targetCases[] = {
        {"NaN target level", flatFreqs, {0, nan}, band (0, 0), {}},
        {"infinite target frequency", {20, inf}, flatDb, band (0, 0), {}},
        {"NaN high-pass", flatFreqs, flatDb, band (nan, 0), {}},
        {"infinite low-pass", flatFreqs, flatDb, band (0, inf), {}},
        {"NaN tilt", flatFreqs, flatDb, band (0, 0), nanTilt},
        // Finite settings whose sum overflows.
        {"overflowing target", flatFreqs, {3e38f, 3e38f}, band (0, 0), {0.0f, 3e38f}},
    };
    for (const auto& c : targetCases)
    {
        SCOPED_TRACE (c.name);
        // The outputs are preset to a value so that the checks show they are cleared rather than
        // left as they were.
        std::vector<float> f = {1}, d = {1};
        buildChannelTarget (c.tf, c.td, c.b, c.pref, fs, f, d);
        EXPECT_TRUE (f.empty ());
        EXPECT_TRUE (d.empty ());
        f = {1}, d = {1};
        buildMultiChannelTarget (c.tf, c.td, {band (0, 0), c.b}, c.pref, fs, f, d);
        EXPECT_TRUE (f.empty ());
        EXPECT_TRUE (d.empty ());
    }
    {
        // One channel at a huge but finite level is a curve; two overflow their power sum and give none.
        std::vector<float> f, d;
        // A level of 1e6 dB is still finite in dB for one channel, but the power sum of two
        // channels overflows.
        buildMultiChannelTarget (flatFreqs, flatDb, {band (0, 0)}, {0.0f, 1e6f}, fs, f, d);
        EXPECT_EQ (d.size (), 240u);
        buildMultiChannelTarget (flatFreqs, flatDb, {band (0, 0), band (0, 0)}, {0.0f, 1e6f}, fs, f, d);
        EXPECT_TRUE (f.empty ());
        EXPECT_TRUE (d.empty ());
    }

    // A zero or NaN rate, NaN frequency or NaN corner turn the filter into 0 dB rather than NaN.
    EXPECT_EQ (filterMagnitudeDb (1000, 0.0, 1000, 24, 0, true), 0.0);
    EXPECT_EQ (filterMagnitudeDb (1000, dnan, 1000, 24, 0, true), 0.0);
    EXPECT_EQ (filterMagnitudeDb (dnan, fs, 1000, 24, 0, true), 0.0);
    EXPECT_EQ (filterMagnitudeDb (1000, fs, nan, 24, 0, true), 0.0);
    // bandPowerMeanDb returns 0 for a rate that is not positive and for a NaN centre or width.
    EXPECT_EQ (bandPowerMeanDb (good, 0.0, 1000, 1), 0.0f);
    EXPECT_EQ (bandPowerMeanDb (good, -1.0, 1000, 1), 0.0f);
    EXPECT_EQ (bandPowerMeanDb (good, 3.0, nan, 1), 0.0f);
    EXPECT_EQ (bandPowerMeanDb (good, 3.0, 1000, nan), 0.0f);
    // A 0.01-octave band around bin 500 holds the NaN bin, so the mean gives 0 rather than NaN.
    EXPECT_EQ (bandPowerMeanDb (nanSpectrum, binHz (1), (float) binHz (500), 0.01f), 0.0f);
}
