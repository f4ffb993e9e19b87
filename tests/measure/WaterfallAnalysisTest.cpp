#include "measure/WaterfallAnalysis.h"

#include "support/AllocationCounter.h"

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
    for (size_t j = 1; j < freqs.size (); ++j)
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
    for (auto c : {Case{10.0f, 48000.0, 480, 2048, 46.875f}, Case{50.0f, 48000.0, 2400, 8192, 20.0f},
                   Case{5.0f, 48000.0, 240, 1024, 93.75f}, Case{20.0f, 48000.0, 960, 4096, 23.4375f},
                   Case{10.0f, 44100.0, 441, 2048, 43.066406f}, Case{0.01f, 48000.0, 0, 1024, 93.75f}})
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
    EXPECT_EQ (full.slices.size (), 50u);
    const auto shortBy1 = computeWaterfall (resonance (49 * 480, fs, 0.3, 0), fs, 10.0f, 500.0f);
    EXPECT_EQ (shortBy1.slices.size (), 49u);
    const auto longer = computeWaterfall (resonance (48000, fs, 0.3, 0), fs, 10.0f, 500.0f);
    EXPECT_EQ (longer.slices.size (), 50u);

    ASSERT_EQ (full.freqs.size (), 61u);
    EXPECT_FLOAT_EQ (full.freqs.front (), 46.875f);
    EXPECT_NEAR (full.freqs.back (), 20000.0f, 0.05f);
    for (const auto& row : full.slices)
        EXPECT_EQ (row.size (), 61u);

    // Shorter than one hop: one slice.
    const auto tiny = computeWaterfall (resonance (100, fs, 0.3, 0), fs, 10.0f, 500.0f);
    EXPECT_EQ (tiny.slices.size (), 1u);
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
    ASSERT_EQ (d.slices.size (), 50u);
    const size_t j = nearestIndex (d.freqs, 300.0f);
    for (size_t s = 1; s < 20; ++s)
        EXPECT_NEAR (d.slices[s][j] - d.slices[s + 1][j], 2.0f, 0.5f) << "slice " << s;
    // The same holds in the overall decay: 19 slices fall 38 dB.
    EXPECT_NEAR (d.slices[1][j] - d.slices[20][j], 38.0f, 2.0f);
}

TEST (WaterfallAnalysis, EmptyImpulseGivesNoSlices)
{
    const auto d = computeWaterfall ({}, 48000.0, 10.0f, 500.0f);
    EXPECT_TRUE (d.slices.empty ());
}

namespace
{
// Flat magnitude and the phase of a pure delay, per bin from 0 to fs/2.
void pureDelay (int bins, double fs, double delayMs, std::vector<float>& mag, std::vector<float>& phase)
{
    mag.assign ((size_t) bins, 0.0f);
    phase.resize ((size_t) bins);
    for (int k = 0; k < bins; ++k)
    {
        const double f = k * fs * 0.5 / (bins - 1);
        const double deg = std::fmod (-360.0 * f * delayMs * 0.001 + 180.0, 360.0);
        phase[(size_t) k] = (float) ((deg < 0 ? deg + 360.0 : deg) - 180.0);
    }
}
} // namespace

TEST (WaterfallAnalysis, PhaseViewOfPureDelayByMode)
{
    std::vector<float> mag, phase;
    pureDelay (8193, 48000.0, 1.25, mag, phase);

    // Measured: the phase as given, no delay text.
    const auto measured = computePhaseView (mag, phase, 48000.0, 1);
    EXPECT_FALSE (measured.clearStrip);
    EXPECT_EQ (measured.phaseDeg, phase);
    EXPECT_TRUE (measured.updateInfo);
    EXPECT_TRUE (measured.info.isEmpty ());

    // Minimum phase of a flat magnitude is 0; the delay is reported, not removed.
    const auto minimum = computePhaseView (mag, phase, 48000.0, 2);
    ASSERT_EQ (minimum.phaseDeg.size (), phase.size ());
    for (float v : minimum.phaseDeg)
        ASSERT_NEAR (v, 0.0f, 1e-3f);
    EXPECT_EQ (minimum.info, juce::String::fromUTF8 ("지연 보정 +1.250 ms"));

    // Excess phase equals the measured phase here.
    const auto excess = computePhaseView (mag, phase, 48000.0, 3);
    ASSERT_EQ (excess.phaseDeg.size (), phase.size ());
    for (size_t k = 1; k + 1 < phase.size (); ++k)
    {
        const float d = std::remainder (excess.phaseDeg[k] - phase[k], 360.0f);
        ASSERT_NEAR (d, 0.0f, 1e-2f) << k;
    }
    EXPECT_EQ (excess.info, minimum.info);
}

// The measured-phase mode shows the phase as given: it must not pay for a decomposition it throws away.
// The memory asked for tells: the decomposition's transforms take several times the curve's size, the
// measured mode only its one copy of the curve.
TEST (WaterfallAnalysis, MeasuredModeSkipsTheDecomposition)
{
    std::vector<float> mag, phase;
    pureDelay (65537, 48000.0, 1.25, mag, phase);
    const size_t curveBytes = phase.size () * sizeof (float);

    struct Case
    {
        int mode;
        bool decomposes;
    };
    for (const auto& c : {Case{1, false}, Case{2, true}, Case{3, true}})
    {
        size_t bytes = 0;
        {
            testalloc::CountAllocations counter;
            const auto view = computePhaseView (mag, phase, 48000.0, c.mode);
            bytes = counter.bytes ();
            ASSERT_EQ (view.phaseDeg.size (), phase.size ());
        }
        if (c.decomposes)
            EXPECT_GT (bytes, 4 * curveBytes) << "mode " << c.mode;
        else
            EXPECT_LT (bytes, 2 * curveBytes) << "mode " << c.mode;
    }
}

TEST (WaterfallAnalysis, PhaseViewWithoutUsableMagnitude)
{
    std::vector<float> mag, phase;
    pureDelay (513, 48000.0, 0.5, mag, phase);

    const auto none = computePhaseView (mag, {}, 48000.0, 2);
    EXPECT_TRUE (none.clearStrip);
    EXPECT_TRUE (none.updateInfo);
    EXPECT_TRUE (none.info.isEmpty ());

    // Magnitude missing or of another length: the measured phase, the info label left as it is.
    for (const auto& m : {std::vector<float>{}, std::vector<float> (512, 0.0f)})
    {
        const auto v = computePhaseView (m, phase, 48000.0, 3);
        EXPECT_FALSE (v.clearStrip);
        EXPECT_EQ (v.phaseDeg, phase);
        EXPECT_FALSE (v.updateInfo);
    }

    // Too few bins for the decomposition: measured phase, info emptied.
    std::vector<float> shortMag (7, 0.0f), shortPhase (7, 10.0f);
    const auto invalid = computePhaseView (shortMag, shortPhase, 48000.0, 2);
    EXPECT_EQ (invalid.phaseDeg, shortPhase);
    EXPECT_TRUE (invalid.updateInfo);
    EXPECT_TRUE (invalid.info.isEmpty ());
}
