/*
 * Turns user settings into float Biquad coefficients: peaking sections for the graphic EQ and
 * parametric bands, and RBJ high-pass or low-pass sections for crossover cascades. Each design
 * first maps its inputs into range before the trigonometry: the sample rate through designRate,
 * the frequency through clampDesignFrequency and Q through validQ. crossoverMagnitudeDb rebuilds
 * the cascade with designCrossover, so a chart evaluates exactly the sections the engine runs.
 */
#include "engine/OutputChain.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.2831855f;

float designRate (double sampleRate) noexcept
{
    // Designs run in float: a rate that float cannot hold as a positive number counts as 48 kHz too.
    const auto rate = (float) sampleRate;
    // Example: a rate of 0, −1, NaN or infinity designs at 48000 Hz, and so does a double too
    // large for float, which becomes infinity in the cast.
    return (rate > 0.0f && std::isfinite (rate)) ? rate : 48000.0f;
}

float angularFrequency (float hz, double sampleRate) noexcept
{
    const float fs = designRate (sampleRate);
    // Clamping first keeps w0 between 2π/fs and 0.98π, away from 0 and π, where sin(w0) and with
    // it alpha vanish.
    return clampDesignFrequency (hz, fs) * twoPi / fs;
}

bool isFiniteSection (const Biquad& s) noexcept
{
    return std::isfinite (s.b0) && std::isfinite (s.b1) && std::isfinite (s.b2) && std::isfinite (s.a1) &&
           std::isfinite (s.a2);
}

float validQ (float q) noexcept
{
    // Also catches NaN, which std::max would pass through.
    return q >= minimumPeqQ && std::isfinite (q) ? q : (std::isinf (q) ? 1.0e6f : minimumPeqQ);
}
Biquad passSection (bool highPass, double sampleRate, float hz, float q) noexcept
{
    // The returned array is {b0, b1, b2, a1, a2}, already divided by a0, and it is copied field by
    // field.
    const auto c = passSectionCoefficients (highPass, angularFrequency (hz, sampleRate), validQ (q));
    Biquad s;
    s.b0 = c[0];
    s.b1 = c[1];
    s.b2 = c[2];
    s.a1 = c[3];
    s.a2 = c[4];
    return s;
}
} // namespace

const std::vector<float>& isoBandCentres ()
{
    static const std::vector<float> centres{20.0f,   25.0f,   31.5f,   40.0f,    50.0f,    63.0f,    80.0f,   100.0f,
                                            125.0f,  160.0f,  200.0f,  250.0f,   315.0f,   400.0f,   500.0f,  630.0f,
                                            800.0f,  1000.0f, 1250.0f, 1600.0f,  2000.0f,  2500.0f,  3150.0f, 4000.0f,
                                            5000.0f, 6300.0f, 8000.0f, 10000.0f, 12500.0f, 16000.0f, 20000.0f};
    return centres;
}

std::vector<float> makeBandFrequencies (int count)
{
    // A count of 31 returns the ISO list rather than the log grid below, whose points would not
    // land on the nominal centres.
    if (count == graphicEqBandCount)
        return isoBandCentres ();
    if (count <= 0)
        return {};
    if (count == 1)
        return {20.0f};

    std::vector<float> freqs ((size_t) count);
    // Point i is 20 × 1000^(i/(count−1)), three decades in all. Example: count 4 gives 20, 200,
    // 2000 and 20000 Hz.
    for (int i = 0; i < count; ++i)
        freqs[(size_t) i] = (float) (20.0 * std::pow (1000.0, (double) i / (double) (count - 1)));
    return freqs;
}

float clampDesignFrequency (float hz, double sampleRate) noexcept
{
    const float fs = designRate (sampleRate);
    // Example: at 48 kHz the ceiling is 0.98 × 24000 = 23520 Hz; the max with 1 keeps the ceiling
    // at least 1 Hz for tiny rates.
    const float fmax = std::max (1.0f, 0.98f * (fs * 0.5f));
    // The comparison is negated so that NaN also lands on 1 Hz.
    if (!(hz >= 1.0f))
        return 1.0f;
    return std::min (hz, fmax);
}

Biquad designPeakingSection (double sampleRate, float hz, float gainDb, float q) noexcept
{
    Biquad s;
    // A non-finite gain returns the section as constructed.
    if (!std::isfinite (gainDb))
        return s;

    const float w0 = angularFrequency (hz, sampleRate);
    // A is the amplitude of half the dB gain (gain / 40); e.g. +6 dB gives A ≈ 1.41.
    const float a = std::pow (10.0f, gainDb / 40.0f);
    const float alpha = std::sin (w0) / (2.0f * validQ (q));
    const float c = std::cos (w0);
    const float a0 = 1.0f + alpha / a;

    s.b0 = (1.0f + alpha * a) / a0;
    s.b1 = -2.0f * c / a0;
    s.b2 = (1.0f - alpha * a) / a0;
    s.a1 = -2.0f * c / a0;
    s.a2 = (1.0f - alpha / a) / a0;

    // Extreme gains can overflow A or a0, and a non-finite coefficient then turns the section into
    // pass-through instead of handing NaN to the engine.
    if (!isFiniteSection (s))
        s.setPassThrough ();
    return s;
}

Biquad designHighPassSection (double sampleRate, float hz, float q) noexcept
{
    return passSection (true, sampleRate, hz, q);
}

Biquad designLowPassSection (double sampleRate, float hz, float q) noexcept
{
    return passSection (false, sampleRate, hz, q);
}

int crossoverSectionCount (int slopeDbPerOct) noexcept
{
    // Example: 24 dB/oct gives 2 sections, 6 gives 0 and is raised to 1, and 60 gives 5 and is cut
    // to 4.
    return std::clamp (slopeDbPerOct / 12, 1, maxCrossoverSections);
}

float sectionQ (int type, int k, int n) noexcept
{
    // n and k are clamped so the Bessel tables below are never indexed past their end.
    n = std::clamp (n, 1, maxCrossoverSections);
    k = std::clamp (k, 0, n - 1);

    if (type == crossoverLinkwitzRiley)
        return 0.70710677f;

    if (type == crossoverButterworth)
        return 1.0f / (2.0f * std::cos ((float) (2 * k + 1) * 3.14159265f / (float) (4 * n)));

    static const float bessel1[] = {0.5774f};
    static const float bessel2[] = {0.5219f, 0.8055f};
    // Three and four sections share this table; n = 3 reads only its first three entries.
    static const float bessel34[] = {0.506f, 0.5596f, 0.7109f, 1.2258f};
    const int index = std::min (k, n - 1);
    if (n == 1)
        return bessel1[0];
    if (n == 2)
        return bessel2[index];
    return bessel34[index];
}

Biquad designGraphicEqBand (double sampleRate, int band, float gainDb) noexcept
{
    if (band < 0 || band >= graphicEqBandCount || !(std::abs (gainDb) >= passThroughGainDb))
        return {};
    return designPeakingSection (sampleRate, isoBandCentres ()[(size_t) band], gainDb, graphicEqQ);
}

void designGraphicEq (double sampleRate, const float* gainsDb, Biquad* sections) noexcept
{
    if (gainsDb == nullptr || sections == nullptr)
        return;

    for (int i = 0; i < graphicEqBandCount; ++i)
        sections[i].setCoefficients (designGraphicEqBand (sampleRate, i, gainsDb[i]));
}

int designCrossover (double sampleRate, float hz, int slopeDbPerOct, int type, bool highPass, Biquad* sections) noexcept
{
    // The test is negated so that a NaN cutoff also designs nothing and returns 0.
    if (!(hz > 0.0f) || sections == nullptr)
        return 0;

    const int n = crossoverSectionCount (slopeDbPerOct);
    for (int k = 0; k < n; ++k)
    {
        // Every section of the cascade shares the one corner frequency, whatever the type.
        sections[k] = passSection (highPass, sampleRate, hz, sectionQ (type, k, n));
    }
    return n;
}

std::vector<Biquad> designPeq (double sampleRate, const std::vector<PeqBand>& bands)
{
    std::vector<Biquad> sections (bands.size ());
    for (size_t i = 0; i < bands.size (); ++i)
    {
        const auto& band = bands[i];
        // A NaN gain fails this test too, so its section stays as constructed, like a small gain.
        if (std::abs (band.gainDb) >= passThroughGainDb)
            sections[i] = designPeakingSection (sampleRate, band.frequencyHz, band.gainDb, band.q);
    }
    return sections;
}

double crossoverMagnitudeDb (double hz, double sampleRate, float cutoffHz, int slopeDbPerOct, int type,
                             bool highPass) noexcept
{
    Biquad sections[maxCrossoverSections];
    const int n = designCrossover (sampleRate, cutoffHz, slopeDbPerOct, type, highPass, sections);
    // The evaluation gets the same float rate that the design used, so each frequency maps to the
    // same w0.
    return cascadeMagnitudeDb (sections, n, hz, designRate (sampleRate));
}
