#include "measure/CrossoverAlignment.h"

#include "engine/OutputChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
constexpr double rate = 48000.0;
constexpr int bins = 8193;

struct Channel
{
    std::vector<float> magDb, phaseDeg;
};

// A Linkwitz-Riley 24 dB/oct low-pass or high-pass at the crossover, on the linear FFT bins 0..fs/2,
// delayed by delayMs and inverted when asked.
Channel linkwitzRiley (float crossoverHz, bool highPass, double delayMs = 0.0, bool inverted = false)
{
    Biquad sections[maxCrossoverSections];
    const int count = designCrossover (rate, crossoverHz, 24, crossoverLinkwitzRiley, highPass, sections);
    Channel c;
    for (int k = 0; k < bins; ++k)
    {
        const double f = k * rate * 0.5 / (bins - 1);
        std::complex<double> h = inverted ? -1.0 : 1.0;
        for (int s = 0; s < count; ++s)
            h *= sections[s].response (f, rate);
        h *= std::polar (1.0, -2.0 * M_PI * f * delayMs * 0.001);
        c.magDb.push_back ((float) (20.0 * std::log10 (std::abs (h) + 1e-12)));
        c.phaseDeg.push_back ((float) (std::arg (h) * 180.0 / M_PI));
    }
    return c;
}

AlignResponse resampled (const Channel& c)
{
    return buildAlignResponse (c.magDb, c.phaseDeg, rate);
}

float gridHz (int i)
{
    return 20.0f * std::pow (1000.0f, (float) i / 319.0f);
}
} // namespace

TEST (CrossoverAlignment, ResamplesToTheNearestBinOnALogGrid)
{
    // Bin k holds level -k / 100 dB and phase k / 100 degrees, so every grid point names its bin.
    std::vector<float> mag (bins), phase (bins);
    for (int k = 0; k < bins; ++k)
    {
        mag[(size_t) k] = -(float) k / 100.0f;
        phase[(size_t) k] = (float) k / 100.0f;
    }
    const auto r = buildAlignResponse (mag, phase, rate);
    ASSERT_EQ (r.freqsHz.size (), 320u);
    ASSERT_EQ (r.magnitude.size (), 320u);
    ASSERT_EQ (r.phaseRad.size (), 320u);
    EXPECT_FLOAT_EQ (r.freqsHz.front (), 20.0f);
    EXPECT_NEAR (r.freqsHz.back (), 20000.0f, 0.01f);
    const double binHz = 2.9296875; // 24000 / 8192
    for (int i : {0, 1, 100, 200, 319})
    {
        const long k = std::lround (gridHz (i) / binHz);
        EXPECT_NEAR (r.magnitude[(size_t) i], std::pow (10.0, -(double) k / 2000.0), 1e-6) << i;
        EXPECT_NEAR (r.phaseRad[(size_t) i], (double) k / 100.0 * M_PI / 180.0, 1e-6) << i;
    }
    // 20 Hz falls on bin 7 (6.83 bins).
    EXPECT_NEAR (r.phaseRad[0], 0.07 * M_PI / 180.0, 1e-7);

    // A short measurement never reaches bin 0; fewer than four values give nothing.
    const auto shortOne = buildAlignResponse ({-1.0f, -2.0f, -3.0f, -4.0f, -5.0f}, {1.0f, 2.0f, 3.0f, 4.0f}, rate);
    ASSERT_EQ (shortOne.magnitude.size (), 320u);
    EXPECT_NEAR (shortOne.magnitude.front (), std::pow (10.0, -2.0 / 20.0), 1e-6); // bin 1
    EXPECT_NEAR (shortOne.magnitude.back (), std::pow (10.0, -4.0 / 20.0), 1e-6);  // bin 3, the last phase
    EXPECT_TRUE (buildAlignResponse ({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, rate).freqsHz.empty ());
    EXPECT_TRUE (buildAlignResponse ({0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, rate).freqsHz.empty ());
}

TEST (CrossoverAlignment, OverlapBandOfALinkwitzRileyPair)
{
    const auto a = resampled (linkwitzRiley (2000.0f, false));
    const auto b = resampled (linkwitzRiley (2000.0f, true, 0.30));
    const auto band = findOverlapBand (a, b);
    // Analytically the two levels stay within 10 dB of each other for |log10 (f / 2 kHz)| < 0.125,
    // 1500..2667 Hz; the grid points just inside are 1520 and 2612 Hz.
    ASSERT_TRUE (band.usable ());
    EXPECT_EQ ((int) band.loHz, 1520);
    EXPECT_EQ ((int) band.hiHz, 2612);

    // A quieter driver is judged against its own maximum: 20 dB down changes nothing.
    auto quiet = linkwitzRiley (2000.0f, true);
    for (auto& v : quiet.magDb)
        v -= 20.0f;
    const auto quietBand = findOverlapBand (a, resampled (quiet));
    EXPECT_EQ (quietBand.loHz, band.loHz);
    EXPECT_EQ (quietBand.hiHz, band.hiHz);

    // Crossovers a decade and more apart share nothing.
    const auto apart =
        findOverlapBand (resampled (linkwitzRiley (200.0f, false)), resampled (linkwitzRiley (8000.0f, true)));
    EXPECT_FALSE (apart.usable ());
    EXPECT_EQ (apart.loHz, 0.0f);
    EXPECT_EQ (apart.hiHz, 0.0f);
}

TEST (CrossoverAlignment, OverlapSumLevelIsTheMeanMagnitudeOfTheSum)
{
    // Two flat unit drivers in phase: the sum is 2; one inverted cancels; a delay of half a period
    // at a single frequency cancels as well.
    std::vector<float> flat (bins, 0.0f), zero (bins, 0.0f);
    const auto a = buildAlignResponse (flat, zero, rate);
    EXPECT_NEAR (overlapSumLevel (a, a, 0.0f, false, 20.0f, 20000.0f), 2.0f, 1e-5f);
    EXPECT_NEAR (overlapSumLevel (a, a, 0.0f, true, 20.0f, 20000.0f), 0.0f, 1e-5f);
    const float f = a.freqsHz[200];
    EXPECT_NEAR (overlapSumLevel (a, a, 500.0f / f, false, f, f), 0.0f, 1e-3f);
    EXPECT_NEAR (overlapSumLevel (a, a, 1000.0f / f, false, f, f), 2.0f, 1e-3f);

    // Nothing to sum: an empty band, different lengths, an empty A.
    EXPECT_EQ (overlapSumLevel (a, a, 0.0f, false, 30000.0f, 40000.0f), -1e9f);
    auto shorter = a;
    shorter.freqsHz.pop_back ();
    EXPECT_EQ (overlapSumLevel (a, shorter, 0.0f, false, 20.0f, 20000.0f), -1e9f);
    EXPECT_EQ (overlapSumLevel (AlignResponse (), AlignResponse (), 0.0f, false, 20.0f, 20000.0f), -1e9f);
}

TEST (CrossoverAlignment, SearchFindsDelayAndPolarity)
{
    struct Case
    {
        const char* what;
        Channel b;
        float delayMs;
        bool inverted;
        float gainDb, gainTolerance;
    };
    const auto lowPass = linkwitzRiley (2000.0f, false);
    auto invertedCopy = lowPass;
    for (auto& p : invertedCopy.phaseDeg)
        p += 180.0f;
    const Case cases[] = {
        {"high-pass 0.30 ms late", linkwitzRiley (2000.0f, true, 0.30), -0.30f, false, 6.7f, 0.15f},
        {"high-pass 0.30 ms late, inverted", linkwitzRiley (2000.0f, true, 0.30, true), -0.30f, true, 0.0f, 100.0f},
        {"high-pass 1.25 ms early", linkwitzRiley (2000.0f, true, -1.25), 1.25f, false, 0.0f, 100.0f},
        {"B identical to A", lowPass, 0.0f, false, 0.0f, 0.0f},
        {"B an inverted copy of A", invertedCopy, 0.0f, true, 40.0f, 100.0f},
    };
    const auto a = resampled (lowPass);
    for (const auto& c : cases)
    {
        const auto b = resampled (c.b);
        const auto band = findOverlapBand (a, b);
        ASSERT_TRUE (band.usable ()) << c.what;
        const auto best = searchAlignment (a, b, band.loHz, band.hiHz);
        EXPECT_NEAR (best.delayMs, c.delayMs, 0.005f) << c.what;
        EXPECT_EQ (best.inverted, c.inverted) << c.what;
        EXPECT_EQ (best.level, overlapSumLevel (a, b, best.delayMs, best.inverted, band.loHz, band.hiHz)) << c.what;
        const float gain = sumGainDb (best.level, overlapSumLevel (a, b, 0.0f, false, band.loHz, band.hiHz));
        if (c.gainTolerance < 100.0f)
            EXPECT_NEAR (gain, c.gainDb, c.gainTolerance) << c.what;
        else
            EXPECT_GE (gain, c.gainDb) << c.what;
    }
}
