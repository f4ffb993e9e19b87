/*
 * Computes impedance per FFT bin by dividing the spectrum of the speaker voltage by that of the
 * reference-resistor voltage, scaling the ratio by refOhms and keeping its phase.
 */
#include "measure/ImpedanceAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

ImpedanceCurve computeImpedanceCurve (const std::vector<float>& speaker, const std::vector<float>& reference,
                                      int maxSamples, double sampleRate, float refOhms)
{
    ImpedanceCurve curve;
    const int n = std::min ({(int) speaker.size (), (int) reference.size (), std::max (maxSamples, 0)});
    if (n <= 0 || !(sampleRate > 0.0))
        return curve;

    // m is the smallest power of two at or above 2n, and at least 2: n = 1000 gives order 11 and m
    // = 2048.
    int order = 1;
    while ((1 << order) < 2 * n)
        ++order;
    const int m = 1 << order;

    // The buffers hold 2m floats because the real-only forward transform writes m complex bins as
    // interleaved real and imaginary pairs.
    std::vector<float> a ((size_t) m * 2, 0.0f), b ((size_t) m * 2, 0.0f);
    std::copy (speaker.begin (), speaker.begin () + n, a.begin ());
    std::copy (reference.begin (), reference.begin () + n, b.begin ());
    juce::dsp::FFT fft (order);
    fft.performRealOnlyForwardTransform (a.data ());
    fft.performRealOnlyForwardTransform (b.data ());

    const double binHz = sampleRate / m;
    // Bin 0 (DC) is always skipped and the last bin is capped at Nyquist; at 48 kHz and m = 2048,
    // binHz is about 23.4, so the curve starts at bin 1.
    const int first = std::max (1, (int) std::ceil (20.0 / binHz));
    const int last = std::min (m / 2, (int) std::floor (20000.0 / binHz));
    if (last >= first)
    {
        curve.freqs.reserve ((size_t) (last - first + 1));
        curve.zOhms.reserve ((size_t) (last - first + 1));
        curve.phaseDeg.reserve ((size_t) (last - first + 1));
    }

    double referencePeak = 0.0;
    for (int j = first; j <= last; ++j)
    {
        const auto f = (float) (j * binHz);
        if (f < 20.0f || f > 20000.0f)
            continue;
        const double re1 = a[(size_t) j * 2], im1 = a[(size_t) j * 2 + 1];
        const double re2 = b[(size_t) j * 2], im2 = b[(size_t) j * 2 + 1];
        const double mag1 = std::hypot (re1, im1), mag2 = std::hypot (re2, im2);
        referencePeak = std::max (referencePeak, mag2);
        // The phase of H1 / H2 is that of H1 x conj (H2).
        const double cross = re1 * re2 + im1 * im2;
        const double crossIm = im1 * re2 - re1 * im2;
        curve.freqs.push_back (f);
        // The 1e-12 terms keep a silent reference bin from dividing by zero; two silent bins give
        // refOhms.
        curve.zOhms.push_back ((float) ((mag1 + 1e-12) / (mag2 + 1e-12) * refOhms));
        curve.phaseDeg.push_back ((float) (std::atan2 (crossIm, cross) * 180.0 / juce::MathConstants<double>::pi));
    }

    curve.samplesAnalysed = n;
    // The peak bin magnitude becomes an amplitude by x 2 / n, and the result is floored at -240
    // dBFS.
    curve.referencePeakDbfs = (float) std::max (-240.0, 20.0 * std::log10 (referencePeak * 2.0 / n + 1e-12));
    return curve;
}
