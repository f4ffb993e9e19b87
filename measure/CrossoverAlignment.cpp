/*
 * Resamples each measurement onto a 320-point log grid. findOverlapBand picks where the two
 * drivers are comparable. searchAlignment then scores every delay and polarity with
 * overlapSumLevel and keeps the loudest sum. overlapSumLevel needs vectors of equal length, which
 * buildAlignResponse produces.
 */
#include "measure/CrossoverAlignment.h"

#include <algorithm>
#include <cmath>
#include <complex>

AlignResponse buildAlignResponse (const std::vector<float>& magDb, const std::vector<float>& phaseDeg,
                                  double sampleRate)
{
    AlignResponse r;
    const size_t n = std::min (magDb.size (), phaseDeg.size ());
    if (n < 4)
        return r;

    const long last = (long) n - 1;
    // n bins span 0 .. Nyquist, so the spacing is Nyquist / (n - 1). For example, 48 kHz with 1025
    // bins gives 23.4375 Hz per bin.
    const double binHz = (sampleRate * 0.5) / (double) std::max (last, 1L);
    r.freqsHz.reserve (alignGridPoints);
    r.magnitude.reserve (alignGridPoints);
    r.phaseRad.reserve (alignGridPoints);
    constexpr float degToRad = 3.14159265358979323846f / 180.0f;
    for (int i = 0; i < alignGridPoints; ++i)
    {
        // 20 x 1000^(i / 319): i = 0 gives 20 Hz, and i = 319 gives 20 kHz.
        const float f = 20.0f * std::pow (1000.0f, (float) i / (float) (alignGridPoints - 1));
        // Bin 0 holds no phase worth aligning.
        const long k = std::clamp (std::lround ((double) f / binHz), 1L, last);
        r.freqsHz.push_back (f);
        r.magnitude.push_back (std::pow (10.0f, magDb[(size_t) k] / 20.0f));
        r.phaseRad.push_back (phaseDeg[(size_t) k] * degToRad);
    }
    return r;
}

OverlapBand findOverlapBand (const AlignResponse& a, const AlignResponse& b)
{
    OverlapBand band;
    const size_t n = std::min ({a.freqsHz.size (), a.magnitude.size (), b.magnitude.size ()});
    float maxA = 0.0f, maxB = 0.0f;
    for (const float m : a.magnitude)
        maxA = std::max (maxA, m);
    for (const float m : b.magnitude)
        maxB = std::max (maxB, m);
    // The tiny offset keeps an all-zero response from dividing by zero.
    maxA += 1e-20f;
    maxB += 1e-20f;

    bool found = false;
    for (size_t i = 0; i < n; ++i)
    {
        // Each driver against its own maximum, so a quieter driver still has its band.
        const float relA = 20.0f * std::log10 (a.magnitude[i] / maxA + 1e-20f);
        const float relB = 20.0f * std::log10 (b.magnitude[i] / maxB + 1e-20f);
        // Qualifying points need not be contiguous: the band runs from the first to the last one,
        // gaps included.
        if (relA > -15.0f && relB > -15.0f && std::abs (relA - relB) < 10.0f)
        {
            if (!found)
                band.loHz = a.freqsHz[i];
            band.hiHz = a.freqsHz[i];
            found = true;
        }
    }
    return band;
}

float overlapSumLevel (const AlignResponse& a, const AlignResponse& b, float delayMs, bool invert, float loHz,
                       float hiHz)
{
    const size_t n = a.freqsHz.size ();
    if (n == 0 || b.freqsHz.size () != n || a.magnitude.size () != n || a.phaseRad.size () != n ||
        b.magnitude.size () != n || b.phaseRad.size () != n)
        return -1e9f;

    constexpr float twoPi = 2.0f * 3.14159265358979323846f;
    const float s = invert ? -1.0f : 1.0f;
    double sum = 0.0;
    int count = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const float f = a.freqsHz[i];
        if (f < loHz || f > hiHz)
            continue;
        const auto pa = std::polar (a.magnitude[i], a.phaseRad[i]);
        // Delaying b by delayMs turns its phase by -2 pi f delay. At 1 kHz, 0.25 ms turns it by
        // -pi / 2.
        const auto pb = std::polar (b.magnitude[i], b.phaseRad[i] - f * twoPi * delayMs * 0.001f);
        // Inverting multiplies b by -1.
        const auto sum2 = pa + s * pb;
        sum += std::hypot (sum2.real (), sum2.imag ());
        ++count;
    }
    // A mean rather than a sum, so results over bands of different widths stay comparable.
    return count > 0 ? (float) (sum / count) : -1e9f;
}

float sumGainDb (float level, float reference)
{
    // Example: a level of 2 over a reference of 1 is about 6.02 dB.
    return 20.0f * std::log10 ((level + 1e-9f) / (reference + 1e-9f));
}

AlignSearchResult searchAlignment (const AlignResponse& a, const AlignResponse& b, float loHz, float hiHz)
{
    AlignSearchResult best;
    // 2 x 601 candidates. The strict > below keeps the earlier candidate on a tie.
    for (const bool inverted : {false, true})
        for (int l = -300; l <= 300; ++l)
        {
            // l counts hundredths of a millisecond: -300 is -3 ms.
            const float d = (float) l * 0.01f;
            const float score = overlapSumLevel (a, b, d, inverted, loHz, hiHz);
            if (score > best.level)
                best = {d, inverted, score};
        }
    return best;
}
