/*
 * Builds the plotted magnitude response of a crossover record from analog prototypes.
 * xoverResponseDb walks the FFT-bin frequencies and adds the dB levels of the high-pass, the
 * low-pass and each peaking band, because adding dB multiplies magnitudes.
 */
#include "tuning/XoverResponse.h"

#include <algorithm>
#include <cmath>

float analogCrossoverDb (float hz, float cutoffHz, int slopeDbPerOct, int type, bool highPass) noexcept
{
    if (!(cutoffHz > 0.0f))
        return 0.0f;

    const float ratio = hz / cutoffHz;
    // x is the squared normalised frequency, and each section's squared magnitude is numerator /
    // ((1-x)^2 + x/q^2), so at the corner (x = 1) a section gives 20 log10 q, e.g. -3.01 dB for q
    // = 0.7071.
    const float x = ratio * ratio;
    const float numerator = highPass ? x * x : 1.0f;
    const int n = crossoverSectionCount (slopeDbPerOct);
    float db = 0.0f;
    for (int k = 0; k < n; ++k)
    {
        const float q = sectionQ (type, k, n);
        const float denominator = (1.0f - x) * (1.0f - x) + x / (q * q);
        db += 10.0f * std::log10 (numerator / std::max (1.0e-20f, denominator));
    }
    return db;
}

float analogPeakingDb (float hz, const PeqBand& band) noexcept
{
    const float o = hz / band.frequencyHz;
    // a squared is the linear gain, so at the centre (o = 1, u = 0) the ratio is a^4 and the
    // result is exactly gainDb.
    const float a = std::pow (10.0f, band.gainDb / 40.0f);
    const float u = o * o - 1.0f;
    const float aq = a * band.q;
    const float d = u * u + o * o / (aq * aq);
    if (d < 1.0e-12f)
        return band.gainDb;
    return 10.0f * std::log10 ((u * u + a * a * o * o / (band.q * band.q)) / d);
}

double xoverResponseRate (double sampleRate) noexcept
{
    return sampleRate > 0.0 ? sampleRate : 48000.0;
}

std::vector<float> xoverResponseFrequencies (double sampleRate)
{
    const float binHz = (float) (xoverResponseRate (sampleRate) / xoverResponseFftSize);
    std::vector<float> freqs ((size_t) xoverResponsePoints);
    for (int k = 0; k < xoverResponsePoints; ++k)
        freqs[(size_t) k] = (float) k * binHz;
    return freqs;
}

std::vector<float> xoverResponseDb (const XoverSettings& s, double sampleRate)
{
    const auto freqs = xoverResponseFrequencies (sampleRate);
    std::vector<float> db (freqs.size (), 0.0f);
    // Bin 0 is skipped and stays 0 dB, because at 0 Hz a high-pass numerator is 0 and its log
    // would be minus infinity.
    for (size_t k = 1; k < freqs.size (); ++k)
    {
        const float f = freqs[k];
        float level = 0.0f;
        if (s.hpHz > 0.0f)
            level += analogCrossoverDb (f, s.hpHz, s.hpSlope, s.hpType, true);
        if (s.lpHz > 0.0f)
            level += analogCrossoverDb (f, s.lpHz, s.lpSlope, s.lpType, false);
        for (const auto& band : s.peq)
            level += analogPeakingDb (f, band);
        db[k] = level;
    }
    return db;
}
