/*
 * Feeds synthetic recordings of a logarithmic sweep to analyseDistortionRecording and checks the
 * harmonic percentages it reports, its rejection of short or empty input, and the text that
 * distortionTable, distortionHeadline and distortionGuidance build from a result. recordThrough
 * plays the sweep through a square-law driver with a fixed delay, so every expected percentage
 * follows from a·A/2 for the second harmonic. One test runs each recording through both a fresh
 * analysis and a single kept SweepAnalysisWorkspace and requires bit-identical results. resultAt
 * builds hand-made results with known values for the text tests.
 */
#include "measure/DistortionSweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// The recording of a sweep played at `level` through a driver y = x + a2 x^2, arriving `delay`
// samples late (path and device round trip), with the half second of tail the page records.
std::vector<float> recordThrough (const LogSweep& s, float level, float a2, int delay)
{
    // The buffer is the sweep length plus half a second of sample rate, 24000 samples at 48 kHz,
    // and is zero wherever the delayed sweep does not reach.
    std::vector<float> rec (s.sweep.size () + (size_t) (s.sampleRate / 2), 0.0f);
    // The loop stops at the buffer's end, so a delay longer than the tail would cut off the end of
    // the sweep instead of writing past the buffer.
    for (size_t i = 0; i + (size_t) delay < rec.size () && i < s.sweep.size (); ++i)
    {
        const float x = level * s.sweep[i];
        rec[i + (size_t) delay] = x + a2 * x * x;
    }
    return rec;
}

} // namespace

TEST (DistortionSweep, SquareLawDriverReadsItsSecondHarmonic)
{
    // y = x + a x^2 with x = A sin: the second harmonic is a A / 2 of the fundamental.
    const auto s = makeLogSweep (48000, 2000, 20, 20000);
    struct Case
    {
        const char* level;
        float amplitude, percent;
    };
    // With a2 = 0.08, H2 = 0.08 × A / 2: an amplitude of 0.25 gives 0.01, or 1 %, and 0.5 gives 2
    // %.
    for (const Case c : {Case{"-12 dBFS", 0.25f, 1.0f}, Case{"-6 dBFS", 0.5f, 2.0f}})
    {
        const auto outcome = analyseDistortionRecording (recordThrough (s, c.amplitude, 0.08f, 672), s);
        ASSERT_TRUE (outcome.recorded);
        const auto& r = outcome.result;
        ASSERT_TRUE (r.valid) << c.level;
        int checked = 0;
        for (size_t i = 0; i < r.freqs.size (); ++i)
        {
            const float hz = r.freqs[i];
            if (hz < 100.0f || hz > 4001.0f)
                continue;
            SCOPED_TRACE (testing::Message () << c.level << " at " << hz << " Hz");
            EXPECT_NEAR (r.h2Pct[i], c.percent, 0.05f);
            EXPECT_NEAR (r.thdPct[i], c.percent, 0.05f);
            // A pure square law has no higher harmonics, so Rub & Buzz stays near zero at every
            // level.
            EXPECT_LT (r.rubBuzzPct[i], 0.01f);
            ++checked;
        }
        // 100 Hz to 4 kHz is log2 40 ≈ 5.32 octaves, which at 12 points per octave makes 64
        // points.
        EXPECT_EQ (checked, 64); // 100 Hz .. 4 kHz at 12 points per octave
    }
}

TEST (DistortionSweep, EveryAnalysedPointReadsTheTruthDownToTheBandStart)
{
    // The sweep starts abruptly at 20 Hz; the analysis must begin where that onset no longer reads
    // as distortion, and still low enough to show the bottom octave of a woofer.
    struct Case
    {
        int ms;
        float a2, truth, highestStartHz;
    };
    // The 1 s sweep may start its analysis as high as 50 Hz, while the 2 s and 4 s sweeps must
    // reach 40 Hz.
    const Case cases[] = {
        {1000, 0.0f, 0.0f, 50.0f}, {1000, 0.08f, 1.0f, 50.0f}, // -12 dBFS through y = x + 0.08 x^2: 1 % H2
        {2000, 0.0f, 0.0f, 40.0f}, {2000, 0.08f, 1.0f, 40.0f}, {4000, 0.0f, 0.0f, 40.0f}, {4000, 0.08f, 1.0f, 40.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message () << c.ms << " ms, " << c.truth << " % H2");
        const auto s = makeLogSweep (48000, c.ms, 20, 20000);
        const auto r = analyseDistortionRecording (recordThrough (s, 0.25f, c.a2, 672), s).result;
        ASSERT_TRUE (r.valid);
        // Both the first analysed point and the band start must lie at or below the case's limit.
        EXPECT_LE (r.firstHz, c.highestStartHz);
        EXPECT_LE (r.bandStartHz, c.highestStartHz);
        for (size_t i = 0; i < r.freqs.size (); ++i)
        {
            // Every analysed point is held to the truth, including the lowest ones next to the
            // abrupt start.
            EXPECT_NEAR (r.thdPct[i], c.truth, 0.1f) << r.freqs[i] << " Hz";
            EXPECT_LT (r.rubBuzzPct[i], 0.01f) << r.freqs[i] << " Hz";
        }
        EXPECT_NEAR (r.worstThdPct, c.truth, 0.1f);
        EXPECT_FALSE (distortionGuidance (r).contains (juce::String::fromUTF8 ("※")));
    }
}

TEST (DistortionSweep, RecordingShorterThanTheSweepIsNotAnalysed)
{
    const auto s = makeLogSweep (48000, 1000, 20, 20000);
    // A recording one sample shorter than the sweep, an empty recording, and an empty sweep are
    // all refused before any analysis.
    EXPECT_FALSE (analyseDistortionRecording (std::vector<float> (s.sweep.size () - 1, 0.1f), s).recorded);
    EXPECT_FALSE (analyseDistortionRecording ({}, s).recorded);
    EXPECT_FALSE (analyseDistortionRecording (std::vector<float> (1000, 0.0f), LogSweep{}).recorded);

    // Silence of the full length is recorded but gives nothing to show.
    const auto silent = analyseDistortionRecording (std::vector<float> (s.sweep.size () + 24000, 0.0f), s);
    EXPECT_TRUE (silent.recorded);
    EXPECT_FALSE (silent.result.valid);
    EXPECT_TRUE (distortionGuidance (silent.result)
                     .startsWith (juce::String::fromUTF8 ("왜율을 계산할 수 없습니다 — 마이크에 들어온 신호가")));
}

TEST (DistortionSweep, AnalysesThroughOneKeptWorkspaceEqualFreshOnesBitForBit)
{
    // The page analyses every sweep through one workspace: a longer recording leaves its samples in the
    // kept buffers, a silent one leaves no impulse, and neither may reach the next result.
    struct Step
    {
        int ms;
        float a2;
        bool silent;
    };
    // The order matters: a 2 s recording before a 1 s one leaves longer data in the kept buffers,
    // and the silent step follows two good ones.
    const Step steps[] = {{2000, 0.08f, false}, {1000, 0.0f, false}, {1000, 0.0f, true},
                          {2000, 0.0f, false},  {500, 0.08f, false}, {2000, 0.08f, false}};
    const auto sameBits = [] (const std::vector<float>& a, const std::vector<float>& b)
    {
        return a.size () == b.size () &&
               (a.empty () || std::memcmp (a.data (), b.data (), a.size () * sizeof (float)) == 0);
    };
    // Comparing bit patterns makes NaN equal to itself and tells -0 from 0, which == would not.
    const auto sameFloat = [] (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; };

    SweepAnalysisWorkspace workspace;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (testing::Message () << step.ms << " ms, a2 " << step.a2 << (step.silent ? ", silent" : ""));
        const auto s = makeLogSweep (48000, step.ms, 20, 20000);
        auto rec = recordThrough (s, 0.25f, step.a2, 672);
        if (step.silent)
            std::fill (rec.begin (), rec.end (), 0.0f);
        const auto fresh = analyseDistortionRecording (rec, s);
        const auto kept = analyseDistortionRecording (rec, s, workspace);
        ASSERT_EQ (kept.recorded, fresh.recorded);
        EXPECT_EQ (kept.result.valid, fresh.result.valid);
        EXPECT_EQ (fresh.result.valid, !step.silent);
        EXPECT_EQ (kept.result.insufficient, fresh.result.insufficient);
        // Pointers to members let one loop check each scalar field, and the next loop each vector
        // field.
        for (const auto member :
             {&DistortionResult::worstThdPct, &DistortionResult::worstThdHz, &DistortionResult::worstRubPct,
              &DistortionResult::worstRubHz, &DistortionResult::noiseFloorPct, &DistortionResult::firstHz,
              &DistortionResult::lastHz, &DistortionResult::bandStartHz})
            EXPECT_TRUE (sameFloat (kept.result.*member, fresh.result.*member));
        for (const auto member :
             {&DistortionResult::freqs, &DistortionResult::thdPct, &DistortionResult::h2Pct, &DistortionResult::h3Pct,
              &DistortionResult::h4Pct, &DistortionResult::h5Pct, &DistortionResult::rubBuzzPct})
            EXPECT_TRUE (sameBits (kept.result.*member, fresh.result.*member));
    }
}

namespace
{
DistortionResult resultAt (std::vector<float> freqs, float bandStart)
{
    DistortionResult r;
    r.valid = true;
    r.freqs = std::move (freqs);
    for (size_t i = 0; i < r.freqs.size (); ++i)
    {
        // THD is 0.5 + i and Rub & Buzz is 0.01 × (i + 1), so each table cell shows which point
        // filled it.
        r.thdPct.push_back (0.5f + (float) i);
        r.rubBuzzPct.push_back (0.01f * (float) (i + 1));
    }
    // All four harmonic curves copy THD, since only the THD and Rub & Buzz rows are printed.
    r.h2Pct = r.h3Pct = r.h4Pct = r.h5Pct = r.thdPct;
    r.bandStartHz = bandStart;
    r.firstHz = r.freqs.empty () ? 0.0f : r.freqs.front ();
    r.lastHz = r.freqs.empty () ? 0.0f : r.freqs.back ();
    return r;
}
} // namespace

TEST (DistortionSweep, TableRows)
{
    struct Case
    {
        const char* name;
        DistortionResult r;
        const char* thdRow;
        const char* rubRow;
    };
    // The third case shows the distance rule: 76 Hz is 13 Hz from 63, inside a quarter of 63
    // (15.75), so it fills that column. The nearest point to 125 Hz is also 76 Hz, 49 Hz away, so
    // that column shows a dash.
    const Case cases[] = {
        {"a point near every frequency, band from 24 Hz",
         resultAt ({32.0f, 60.0f, 130.0f, 250.0f, 520.0f, 990.0f, 2100.0f, 3900.0f}, 24.0f),
         "THD%       0.50    1.50    2.50    3.50    4.50    5.50    6.50    7.50",
         "Rub%       0.01    0.02    0.03    0.04    0.05    0.06    0.07    0.08"},
        {"band from 40 Hz: 31.5 Hz is not usable although a point lies on it",
         resultAt ({31.5f, 63.0f, 125.0f, 250.0f, 500.0f, 1000.0f, 2000.0f, 4000.0f}, 40.0f),
         "THD%          -    1.50    2.50    3.50    4.50    5.50    6.50    7.50",
         "Rub%          -    0.02    0.03    0.04    0.05    0.06    0.07    0.08"},
        {"no band limit; the nearest point must lie within a quarter of the frequency",
         resultAt ({38.0f, 76.0f, 1000.0f}, 0.0f),
         "THD%       0.50    1.50       -       -       -    2.50       -       -",
         "Rub%       0.01    0.02       -       -       -    0.03       -       -"},
        {"equal distances: the first point wins", resultAt ({900.0f, 1100.0f}, 0.0f),
         "THD%          -       -       -       -       -    0.50       -       -",
         "Rub%          -       -       -       -       -    0.01       -       -"},
        {"no points", resultAt ({}, 0.0f), "THD%          -       -       -       -       -       -       -       -",
         "Rub%          -       -       -       -       -       -       -       -"},
    };
    for (const auto& c : cases)
    {
        const auto rows = juce::StringArray::fromLines (distortionTable (c.r));
        ASSERT_EQ (rows.size (), 3) << c.name;
        // The header row stays the same whatever points the result holds.
        EXPECT_EQ (rows[0], "Hz           31      63     125     250     500      1k      2k      4k") << c.name;
        EXPECT_EQ (rows[1], c.thdRow) << c.name;
        EXPECT_EQ (rows[2], c.rubRow) << c.name;
    }
}

TEST (DistortionSweep, HeadlineAndRubAndBuzzWarning)
{
    struct Case
    {
        float thd, thdHz, rub, rubHz;
        const char* headline;
        bool warning;
    };
    // Frequencies are truncated (812.7 → 812, 45.9 → 45), and a zero Rub & Buzz drops that part of
    // the headline. The same 1.5 % Rub & Buzz warns at 3150 Hz with THD at 2.5 % but not at 200 Hz
    // with THD at 3.5 %, so its level alone does not decide the warning.
    const Case cases[] = {
        {2.5f, 812.7f, 1.5f, 3150.9f, "최대 THD (사용 대역) 2.50% @ 812 Hz      Rub&Buzz 1.50% @ 3150 Hz", true},
        {3.5f, 100.0f, 1.5f, 200.0f, "최대 THD (사용 대역) 3.50% @ 100 Hz      Rub&Buzz 1.50% @ 200 Hz", false},
        {1.0f, 100.0f, 1.0f, 200.0f, "최대 THD (사용 대역) 1.00% @ 100 Hz      Rub&Buzz 1.00% @ 200 Hz", false},
        {0.123f, 45.9f, 0.0f, 0.0f, "최대 THD (사용 대역) 0.12% @ 45 Hz", false},
    };
    for (const auto& c : cases)
    {
        auto r = resultAt ({100.0f, 1000.0f}, 48.6f);
        r.worstThdPct = c.thd;
        r.worstThdHz = c.thdHz;
        r.worstRubPct = c.rub;
        r.worstRubHz = c.rubHz;
        r.noiseFloorPct = 0.01234f;
        EXPECT_EQ (distortionHeadline (r), juce::String::fromUTF8 (c.headline));
        const auto guide = distortionGuidance (r);
        const auto lines = juce::StringArray::fromLines (guide);
        ASSERT_EQ (lines.size (), 3);
        // The band start 48.6 is truncated to 48. The display range on the next line comes from
        // firstHz and lastHz, 100 and 1000.
        EXPECT_EQ (lines[0], juce::String::fromUTF8 ("대표값 기준 대역 48 Hz 이상 (유닛이 제 출력을 내는 구간)"));
        EXPECT_EQ (lines[1],
                   juce::String::fromUTF8 ("표시 구간 100 ~ 1000 Hz   (기본파가 주변 소음보다 12 dB 이상 높은 구간만 "
                                           "표시합니다 — 스피커가 내지 못하는 대역에서는 왜율 비율 자체가 의미를 "
                                           "잃습니다)"));
        // The floor of 0.01234 % is printed with three decimals as 0.012 %.
        const auto floorLine = juce::String::fromUTF8 ("측정 노이즈 플로어 0.012% — 이보다 낮은 값은 측정 한계입니다.");
        const auto warning =
            juce::String::fromUTF8 ("   ※ 고차 왜율이 높습니다 — 트림 떨림·그릴 접촉·보이스코일 마찰을 의심하세요.");
        EXPECT_EQ (lines[2], c.warning ? floorLine + warning : floorLine) << c.headline;
    }
}
