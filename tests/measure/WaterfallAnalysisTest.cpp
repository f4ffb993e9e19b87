#include "measure/WaterfallAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// A decaying 300 Hz resonance with the given T60, after `preDelay` silent samples.
std::vector<float> resonance (int length, double fs, double t60, int preDelay)
{
    std::vector<float> ir ((size_t) length, 0.0f);
    for (int i = preDelay; i < length; ++i)
    {
        const double t = (i - preDelay) / fs;
        ir[(size_t) i] = (float) (std::sin (2.0 * M_PI * 300.0 * t) * std::pow (10.0, -3.0 * t / t60));
    }
    return ir;
}

size_t nearestIndex (const std::vector<float>& freqs, float f)
{
    size_t best = 0;
    for (size_t j = 1; j < freqs.size(); ++j)
        if (std::abs (std::log (freqs[j] / f)) < std::abs (std::log (freqs[best] / f)))
            best = j;
    return best;
}
} // namespace

TEST (WaterfallAnalysis, SizesTable)
{
    struct Case
    {
        float sliceMs;
        double fs;
        int hop, n;
        float minHz;
    };
    for (auto c : {Case {10.0f, 48000.0, 480, 2048, 46.875f}, Case {50.0f, 48000.0, 2400, 8192, 20.0f},
                   Case {5.0f, 48000.0, 240, 1024, 93.75f}, Case {20.0f, 48000.0, 960, 4096, 23.4375f},
                   Case {10.0f, 44100.0, 441, 2048, 43.066406f}, Case {0.01f, 48000.0, 0, 1024, 93.75f}})
    {
        const auto s = waterfallSizes (c.sliceMs, c.fs);
        EXPECT_EQ (s.hop, c.hop) << c.sliceMs;
        EXPECT_EQ (s.fftSize, c.n) << c.sliceMs;
        EXPECT_FLOAT_EQ (s.minHz, c.minHz) << c.sliceMs;
    }
}

TEST (WaterfallAnalysis, SliceCountFollowsLength)
{
    const double fs = 48000.0;
    // 49 × 480 + 1 samples is just enough for all 50 slices of 10 ms over 500 ms.
    const auto full = computeWaterfall (resonance (49 * 480 + 1, fs, 0.3, 0), fs, 10.0f, 500.0f);
    EXPECT_EQ (full.slices.size(), 50u);
    const auto shortBy1 = computeWaterfall (resonance (49 * 480, fs, 0.3, 0), fs, 10.0f, 500.0f);
    EXPECT_EQ (shortBy1.slices.size(), 49u);
    const auto longer = computeWaterfall (resonance (48000, fs, 0.3, 0), fs, 10.0f, 500.0f);
    EXPECT_EQ (longer.slices.size(), 50u);

    ASSERT_EQ (full.freqs.size(), 61u);
    EXPECT_FLOAT_EQ (full.freqs.front(), 46.875f);
    EXPECT_NEAR (full.freqs.back(), 20000.0f, 0.05f);
    for (const auto& row : full.slices)
        EXPECT_EQ (row.size(), 61u);

    // Shorter than one hop: one slice.
    const auto tiny = computeWaterfall (resonance (100, fs, 0.3, 0), fs, 10.0f, 500.0f);
    EXPECT_EQ (tiny.slices.size(), 1u);
    EXPECT_EQ (waterfallStatusText (full), "50 slices  |  10 ms/slice  |  2048-pt window (47 Hz min)");
}

TEST (WaterfallAnalysis, StrongestCellIsExactlyZeroDb)
{
    const double fs = 48000.0;
    const auto d = computeWaterfall (resonance (24000, fs, 0.3, 200), fs, 10.0f, 200.0f);
    float top = -1.0e9f;
    for (const auto& row : d.slices)
        for (float v : row)
            top = std::max (top, v);
    EXPECT_EQ (top, 0.0f);
}

TEST (WaterfallAnalysis, ResonanceDecaysAtItsT60)
{
    // T60 300 ms: 60 dB per 300 ms = 2 dB per 10 ms slice while the window is full.
    const double fs = 48000.0;
    const auto d = computeWaterfall (resonance (48000, fs, 0.3, 240), fs, 10.0f, 500.0f);
    ASSERT_EQ (d.slices.size(), 50u);
    const size_t j = nearestIndex (d.freqs, 300.0f);
    for (size_t s = 1; s < 20; ++s)
        EXPECT_NEAR (d.slices[s][j] - d.slices[s + 1][j], 2.0f, 0.5f) << "slice " << s;
    // The same holds in the overall decay: 19 slices fall 38 dB.
    EXPECT_NEAR (d.slices[1][j] - d.slices[20][j], 38.0f, 2.0f);
}

TEST (WaterfallAnalysis, EmptyImpulseGivesNoSlices)
{
    const auto d = computeWaterfall ({}, 48000.0, 10.0f, 500.0f);
    EXPECT_TRUE (d.slices.empty());
}
