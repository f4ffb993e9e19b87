/*
 * Derives the minimum phase implied by a magnitude curve through the real cepstrum, then splits a
 * measured phase into that minimum part and the excess left over. computeMinimumPhase mirrors the
 * log magnitude into a full even spectrum, transforms it to the cepstrum, folds that onto positive
 * quefrencies and transforms back; the imaginary part is the phase. computePhaseDecomposition
 * subtracts this phase from the measurement, unwraps the excess, differentiates it into group
 * delay and takes the median from 200 Hz to 5 kHz as the delay.
 */
#include "engine/PhaseDecomposition.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

std::vector<float> computeMinimumPhase (const std::vector<float>& magnitudeDb)
{
    const size_t n = magnitudeDb.size ();
    if (n < 4 || n > ((size_t) 1 << 24))
        return {};

    size_t c = 2;
    int order = 1;
    // c becomes the smallest power of two, at least 2, that is not below 2n−2, the length of a
    // full spectrum with n bins up to Nyquist; e.g. n = 513 gives c = 1024 and order 10.
    while (c < 2 * n - 2)
    {
        c <<= 1;
        ++order;
    }

    bool anyFinite = false;
    float top = 0.0f;
    for (auto v : magnitudeDb)
    {
        if (std::isfinite (v) && (!anyFinite || v > top))
        {
            top = v;
            anyFinite = true;
        }
    }
    if (!anyFinite)
        return {};
    // The floor keeps −infinity and very deep notches at a finite log value.
    const float floorDb = top - 320.0f;
    // ln(10)/20 turns dB into natural-log magnitude; e.g. 20 dB becomes 2.303.
    const double dbToNeper = std::log (10.0) / 20.0;

    using Complex = juce::dsp::Complex<float>;
    std::vector<Complex> spectrum (c), cepstrum (c);
    const auto logMagnitude = [&] (size_t bin)
    {
        const float v = magnitudeDb[bin];
        const float level = std::isfinite (v) ? std::max (v, floorDb) : floorDb;
        return (float) (level * dbToNeper);
    };
    for (size_t j = 0; j < c; ++j)
    {
        // Mirroring around c/2 makes the spectrum real and even; when c/2 exceeds n−1 the extra
        // bins repeat the last one, e.g. n = 6 gives c = 16 and bins 6 to 8 copy bin 5.
        const size_t bin = j <= c / 2 ? std::min (j, n - 1) : std::min (c - j, n - 1);
        spectrum[j] = Complex (logMagnitude (bin), 0.0f);
    }

    juce::dsp::FFT fft (order);
    fft.perform (spectrum.data (), cepstrum.data (), true); // divides by c

    // Fold the real cepstrum onto positive quefrencies: a causal, minimum-phase log spectrum.
    for (size_t j = 1; j < c / 2; ++j)
        cepstrum[j] *= 2.0f;
    for (size_t j = c / 2 + 1; j < c; ++j)
        cepstrum[j] = Complex (0.0f, 0.0f);

    // Transforming the folded cepstrum back gives the log of the minimum-phase spectrum; only the
    // first n bins, 0 Hz to Nyquist, are kept.
    fft.perform (cepstrum.data (), spectrum.data (), false);

    std::vector<float> phase (n);
    for (size_t j = 0; j < n; ++j)
        phase[j] = spectrum[j].imag ();
    return phase;
}

namespace
{
float wrapDeg (float x)
{
    // Example: 190 becomes −170 and −190 becomes 170.
    float w = std::fmod (x + 180.0f, 360.0f);
    if (w < 0.0f)
        w += 360.0f;
    if (w >= 360.0f) // a tiny negative remainder rounds up to 360
        w = 0.0f;
    return w - 180.0f;
}
} // namespace

PhaseDecomposition computePhaseDecomposition (const std::vector<float>& magnitudeDb, const std::vector<float>& phaseDeg,
                                              double sampleRate)
{
    PhaseDecomposition r;
    const size_t n = magnitudeDb.size ();
    if (n < 8 || phaseDeg.size () != n || !std::isfinite (sampleRate) || sampleRate <= 0.0)
        return r;
    // A measured phase with holes has no excess phase or delay to speak of.
    for (auto p : phaseDeg)
        if (!std::isfinite (p))
            return r;

    const auto minPhase = computeMinimumPhase (magnitudeDb);
    if (minPhase.empty ())
        return r;

    const float pi = juce::MathConstants<float>::pi;
    r.minPhaseDeg.resize (n);
    r.excessPhaseDeg.resize (n);
    for (size_t i = 0; i < n; ++i)
    {
        const float m = minPhase[i] * 180.0f / pi;
        r.minPhaseDeg[i] = wrapDeg (m);
        r.excessPhaseDeg[i] = wrapDeg (phaseDeg[i] - m);
    }

    std::vector<double> unwrapped (n);
    unwrapped[0] = r.excessPhaseDeg[0];
    for (size_t j = 1; j < n; ++j)
    {
        // Each step between neighbouring bins is taken the shortest way round, so a jump beyond
        // ±180° counts as a wrap.
        double d = (double) r.excessPhaseDeg[j] - (double) r.excessPhaseDeg[j - 1];
        while (d > 180.0)
            d -= 360.0;
        while (d < -180.0)
            d += 360.0;
        unwrapped[j] = unwrapped[j - 1] + d;
    }

    // B is the bin spacing in Hz, e.g. 46.875 Hz at 48 kHz with 513 bins.
    const double B = sampleRate * 0.5 / (double) (n - 1);
    // The slope spans h bins on each side, widening on finer grids: 513 bins give h = 1 and 4097
    // give h = 8. At the ends the span is one-sided.
    const size_t h = std::max<size_t> (1, n / 512);
    r.excessGroupDelayMs.resize (n);
    std::vector<float> inBand;
    for (size_t k = 0; k < n; ++k)
    {
        const size_t hi = std::min (k + h, n - 1);
        const size_t lo = k >= h ? k - h : 0;
        const double span = (double) (hi - lo) * B;
        // Group delay is minus the phase slope: degrees over 360 per Hz is seconds, times 1000 is
        // ms. Example: excess phase falling 360° over 1000 Hz gives 1 ms.
        r.excessGroupDelayMs[k] =
            span > 0.0 ? (float) (-(unwrapped[hi] - unwrapped[lo]) / 360.0 / span * 1000.0) : 0.0f;
        // A rate so low that a phase step means an endless delay: no figure to give.
        if (!std::isfinite (r.excessGroupDelayMs[k]))
            return PhaseDecomposition{};
        const double f = (double) k * B;
        if (f >= 200.0 && f <= 5000.0)
            inBand.push_back (r.excessGroupDelayMs[k]);
    }

    if (!inBand.empty ())
    {
        const auto mid = inBand.begin () + (std::ptrdiff_t) (inBand.size () / 2);
        std::nth_element (inBand.begin (), mid, inBand.end ());
        // nth_element finds the median without a full sort; with an even count it takes the upper
        // of the two middle values.
        r.delayMs = *mid;
    }
    // The result is valid even with no bins between 200 Hz and 5 kHz; delayMs then stays 0.
    r.valid = true;
    return r;
}
