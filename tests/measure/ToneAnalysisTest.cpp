#include "measure/ToneAnalysis.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double fs = 48000.0;
constexpr int blockLength = 24000; // half a second, as the page analyses

std::vector<float> tones (std::initializer_list<std::pair<double, double>> freqAmp, int n = blockLength)
{
    std::vector<float> x ((size_t) n, 0.0f);
    for (auto [f, a] : freqAmp)
    {
        const auto s = testsig::sine (n, fs, f, a);
        for (size_t i = 0; i < x.size (); ++i)
            x[i] += s[i];
    }
    return x;
}

ToneSpectrum spectrumOf (const std::vector<float>& x)
{
    return computeToneSpectrum (x.data (), (int) x.size (), fs);
}
} // namespace

TEST (ToneAnalysis, SpectrumSizesForHalfSecond)
{
    const auto s = spectrumOf (tones ({{1000.0, 0.25}}));
    EXPECT_EQ (s.fftSize, 32768);
    EXPECT_EQ (s.magnitude.size (), 16385u);
    EXPECT_FLOAT_EQ (s.binWidth, 48000.0f / 32768.0f);
}

TEST (ToneAnalysis, ToneAmplitudeIsWindowScaledPeak)
{
    // The summed bins hold the whole main lobe, so by Parseval a tone of peak a reads
    // a × sqrt(3 M / (8 N)) (Hann power 3/8, zero padding N → M), wherever it falls between bins.
    const double expected = 0.4 * std::sqrt (3.0 * 32768.0 / (8.0 * blockLength));
    for (double f : {1000.0, 1234.5, 3000.0, 17000.0})
    {
        const auto s = spectrumOf (tones ({{f, 0.4}}));
        EXPECT_NEAR (toneAmplitude (s, (float) f), expected, expected * 0.005) << f;
    }
}

TEST (ToneAnalysis, OnePercentSecondHarmonic)
{
    const auto s = spectrumOf (tones ({{1000.0, 0.25}, {2000.0, 0.0025}}));
    const auto r = analyseTHD (s, 1000.0f);
    EXPECT_NEAR (r.percent, 1.0f, 0.02f);
    ASSERT_EQ (r.bars.size (), 9u);
    for (size_t i = 0; i < r.bars.size (); ++i)
    {
        EXPECT_EQ (r.bars[i].order, (int) i + 2);
        EXPECT_FLOAT_EQ (r.bars[i].frequencyHz, 1000.0f * (float) (i + 2));
    }
    EXPECT_NEAR (r.bars[0].levelDb, -40.0f, 0.1f);
    EXPECT_NEAR (r.bars[0].percent, 1.0f, 0.02f);
    EXPECT_LT (r.bars[1].levelDb, -100.0f);
    EXPECT_EQ (toneResultText (false, r.percent), "THD = 1.000%  |  -40.0 dB");
}

TEST (ToneAnalysis, HarmonicCountFollowsNyquist)
{
    struct Case
    {
        double f;
        size_t bars;
    };
    for (auto c : {Case{1000.0, 9}, Case{5000.0, 3}, Case{12500.0, 0}, Case{2400.0, 9}, Case{2401.0, 8}})
    {
        const auto s = spectrumOf (tones ({{c.f, 0.25}, {2.0 * c.f, 0.0025}}));
        const auto r = analyseTHD (s, (float) c.f);
        EXPECT_EQ (r.bars.size (), c.bars) << c.f;
        if (c.bars == 0)
        {
            EXPECT_EQ (r.percent, 0.0f);
        }
    }
}

TEST (ToneAnalysis, SilenceGivesZeroAndNoBars)
{
    const std::vector<float> silence ((size_t) blockLength, 0.0f);
    const auto s = spectrumOf (silence);
    const auto thd = analyseTHD (s, 1000.0f);
    EXPECT_EQ (thd.percent, 0.0f);
    EXPECT_TRUE (thd.bars.empty ());
    const auto imd = analyseIMD (s, 1000.0f, 60.0f);
    EXPECT_EQ (imd.percent, 0.0f);
    EXPECT_TRUE (imd.bars.empty ());
    EXPECT_EQ (toneResultText (false, 0.0f), "THD = 0.000%  |  -240.0 dB");
    EXPECT_EQ (toneResultText (true, 0.0f), "IMD(SMPTE) = 0.000%  |  -240.0 dB");
}

TEST (ToneAnalysis, SmpteSidebandsOfSquareLaw)
{
    // y = x + 0.08 x² with x = 0.2 sin(60 Hz) + 0.05 sin(1 kHz): each first-order sideband is
    // 0.08 × 0.2 × 0.05 = 0.0008, 1.6 % of the high tone; both together 2.263 %.
    const auto x = tones ({{60.0, 0.2}, {1000.0, 0.05}});
    std::vector<float> y (x.size ());
    for (size_t i = 0; i < x.size (); ++i)
        y[i] = x[i] + 0.08f * x[i] * x[i];
    const auto r = analyseIMD (spectrumOf (y), 1000.0f, 60.0f);
    ASSERT_EQ (r.bars.size (), 4u);
    EXPECT_NEAR (r.percent, 100.0f * 0.016f * std::sqrt (2.0f), 0.03f);
    EXPECT_EQ (r.bars[0].order, 1);
    EXPECT_FLOAT_EQ (r.bars[0].frequencyHz, 1060.0f);
    EXPECT_FLOAT_EQ (r.bars[3].frequencyHz, 1240.0f);
    EXPECT_LT (r.bars[1].percent, 0.05f);
}

TEST (ToneAnalysis, LowerSidebandsBelowTwentyHertzCountAsZero)
{
    // High tone 1000 Hz, low 300 Hz: k = 4 lower sideband is -200 Hz; put energy only at the
    // upper sideband so the bar equals the upper alone.
    const auto s = spectrumOf (tones ({{1000.0, 0.1}, {2200.0, 0.01}, {100.0, 0.5}}));
    const auto r = analyseIMD (s, 1000.0f, 300.0f);
    ASSERT_EQ (r.bars.size (), 4u);
    EXPECT_NEAR (r.bars[3].percent, 10.0f, 0.2f);

    // A lower sideband of exactly 20 Hz (1000 - 2 × 490) is not measured, even with a tone there.
    const auto s2 = spectrumOf (tones ({{1000.0, 0.1}, {20.0, 0.05}}));
    const auto r2 = analyseIMD (s2, 1000.0f, 490.0f);
    EXPECT_LT (r2.bars[1].percent, 0.05f);
}

TEST (ToneAnalysis, LevelTable)
{
    EXPECT_EQ (toneLevelAmplitude (1), 0.5f);
    EXPECT_EQ (toneLevelAmplitude (2), 0.25f);
    EXPECT_EQ (toneLevelAmplitude (3), 0.125f);
    EXPECT_EQ (toneLevelAmplitude (4), 0.063f);
    EXPECT_EQ (toneLevelAmplitude (0), 0.5f);
    EXPECT_EQ (toneLevelAmplitude (9), 0.063f);
}
