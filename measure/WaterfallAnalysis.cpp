/*
 * Turns an impulse response into short-time spectra for the waterfall and picks the phase curve
 * for the phase strip. waterfallSizes derives the hop, the window size and the lowest frequency
 * from the slice length. computeWaterfall windows each slice, transforms it and reads 61
 * log-spaced frequencies, then shifts all values so the strongest cell is 0 dB. computePhaseView
 * works on magnitude and phase alone and chooses, per mode, the curve and the delay text.
 */
#include "measure/WaterfallAnalysis.h"

#include "engine/PhaseDecomposition.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

WaterfallSizes waterfallSizes (float sliceMs, double sampleRate)
{
    WaterfallSizes s;
    // Truncated: 10 ms at 48 kHz gives 480 samples; a hop of 0 keeps the 1024-point window.
    s.hop = (int) (sliceMs * 0.001 * sampleRate);
    if (4 * s.hop <= 1)
    {
        s.fftSize = 1024;
    }
    else
    {
        int n = 1;
        // 4 × 480 = 1920 gives 2048; 50 ms at 48 kHz gives 9600, so 16384, which is then clamped
        // to 8192.
        while (n < 4 * s.hop)
            n *= 2;
        s.fftSize = juce::jlimit (1024, 8192, n);
    }
    // 2 × 48000 / 2048 ≈ 46.9 Hz; 8192 points would give 11.7 Hz, which is raised to 20 Hz.
    s.minHz = std::max ((float) (2.0 * sampleRate / s.fftSize), 20.0f);
    return s;
}

WaterfallData computeWaterfall (const std::vector<float>& ir, double sampleRate, float sliceMs, float spanMs)
{
    WaterfallData d;
    d.sliceMs = sliceMs;
    d.sizes = waterfallSizes (sliceMs, sampleRate);
    if (ir.empty ())
        return d;

    const int hop = d.sizes.hop;
    const int n = d.sizes.fftSize;
    const float lowest = d.sizes.minHz;
    const int sliceCount = (int) (spanMs / sliceMs);

    d.freqs.resize (61);
    for (int j = 0; j <= 60; ++j)
        d.freqs[(size_t) j] = lowest * std::pow (20000.0f / lowest, (float) j / 60.0f);

    int order = 0;
    while ((1 << order) < n)
        ++order;
    juce::dsp::FFT fft (order);
    // The real-only transform needs 2n floats and leaves re/im pairs for bins 0 … n/2.
    std::vector<float> buffer ((size_t) (2 * n));

    const auto length = (long long) ir.size ();
    const double binSpacing = sampleRate / n;
    float largest = -1.0e30f;

    // A zero hop would repeat slice 0; the loop still ends at the slice count.
    for (int s = 0; s < sliceCount && (long long) s * hop < length; ++s)
    {
        const long long start = (long long) s * hop;
        // The last slices may hold fewer than n samples; the Hann window then spans only those,
        // and the rest stays zero.
        const int count = (int) std::min<long long> (length - start, n);
        std::fill (buffer.begin (), buffer.end (), 0.0f);
        for (int k = 0; k < count; ++k)
            buffer[(size_t) k] = ir[(size_t) (start + k)] * 0.5f *
                                 (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) k / (float) count));
        fft.performRealOnlyForwardTransform (buffer.data (), true);

        std::vector<float> row (d.freqs.size ());
        for (size_t j = 0; j < d.freqs.size (); ++j)
        {
            int bin = (int) (d.freqs[j] / binSpacing);
            // Bin 0 is skipped, and n/2 keeps 2 × bin + 1 inside the buffer.
            bin = juce::jlimit (1, n / 2, bin);
            const float re = buffer[(size_t) (2 * bin)];
            const float im = buffer[(size_t) (2 * bin + 1)];
            row[j] = 20.0f * std::log10 (std::max (std::sqrt (re * re + im * im), 1.0e-10f));
            largest = std::max (largest, row[j]);
        }
        d.slices.push_back (std::move (row));
    }

    // True only once at least one slice was computed.
    if (largest > -1.0e29f)
        for (auto& row : d.slices)
            for (auto& v : row)
                v -= largest;
    return d;
}

juce::String waterfallStatusText (const WaterfallData& data)
{
    return juce::String ((int) data.slices.size ()) + " slices  |  " + juce::String (juce::roundToInt (data.sliceMs)) +
           " ms/slice  |  " + juce::String (data.sizes.fftSize) + "-pt window (" +
           juce::String (juce::roundToInt (data.sizes.minHz)) + " Hz min)";
}

PhaseView computePhaseView (const std::vector<float>& magDb, const std::vector<float>& phaseDeg, double sampleRate,
                            int phaseMode)
{
    PhaseView v;
    // With no phase, the strip is cleared and the label is set to the empty info.
    if (phaseDeg.empty ())
    {
        v.clearStrip = true;
        v.updateInfo = true;
        return v;
    }
    // Missing or mismatched magnitudes show the measured phase and leave the label untouched.
    if (magDb.empty () || magDb.size () != phaseDeg.size ())
    {
        v.phaseDeg = phaseDeg;
        return v;
    }

    v.updateInfo = true;
    // The decomposition of a long response takes tens of milliseconds: only the modes that show it pay.
    if (phaseMode != 2 && phaseMode != 3)
    {
        v.phaseDeg = phaseDeg;
        return v;
    }
    // An invalid decomposition falls back to the measured phase with an empty label.
    auto d = computePhaseDecomposition (magDb, phaseDeg, sampleRate);
    if (d.valid)
    {
        v.phaseDeg = phaseMode == 2 ? std::move (d.minPhaseDeg) : std::move (d.excessPhaseDeg);
        v.info = juce::String::fromUTF8 ("지연 보정 ") + (d.delayMs >= 0.0f ? "+" : "") + juce::String (d.delayMs, 3) +
                 " ms";
    }
    else
    {
        v.phaseDeg = phaseDeg;
    }
    return v;
}
