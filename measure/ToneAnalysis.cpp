/*
 * Turns a block of samples into a Hann-windowed magnitude spectrum and measures tones in it.
 * toneAmplitude sums the power of the bins around a frequency. analyseTHD compares harmonics and
 * analyseIMD compares sidebands with a reference tone, each producing bars and a root-sum-square
 * total in percent.
 */
#include "measure/ToneAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.2831855f;

ToneBar makeBar (int order, float frequencyHz, float amplitude, float reference)
{
    ToneBar b;
    b.order = order;
    b.frequencyHz = frequencyHz;
    b.amplitude = amplitude;
    // The 1e-12 floor keeps a zero amplitude finite, about -240 dB, instead of minus infinity.
    b.levelDb = 20.0f * std::log10 (1.0e-12f + amplitude / reference);
    b.percent = 100.0f * amplitude / reference;
    return b;
}

float totalPercent (const std::vector<ToneBar>& bars, float reference)
{
    double sum = 0.0;
    for (const auto& b : bars)
        sum += (double) b.amplitude * (double) b.amplitude;
    // For example, bars of 0.003 and 0.004 against a reference of 1.0 give sqrt(0.000025), which
    // is 0.5%.
    return 100.0f * (float) std::sqrt (sum) / reference;
}
} // namespace

ToneSpectrum computeToneSpectrum (const float* samples, int numSamples, double sampleRate)
{
    ToneSpectrum s;
    s.sampleRate = (float) sampleRate;
    if (samples == nullptr || numSamples <= 0)
        return s;

    int order = 0;
    // The FFT size is the smallest power of two at or above the length; 24000 samples give order
    // 15 and m 32768, zero-padded past the data.
    while ((1 << order) < numSamples)
        ++order;
    const int m = 1 << order;

    // The buffer holds twice m floats because the real-only transform works in place and returns
    // interleaved real/imaginary pairs.
    std::vector<float> data ((size_t) (2 * m), 0.0f);
    const float n = (float) numSamples;
    for (int i = 0; i < numSamples; ++i)
        data[(size_t) i] = samples[i] * 0.5f * (1.0f - std::cos (twoPi * (float) i / n));

    juce::dsp::FFT fft (order);
    fft.performRealOnlyForwardTransform (data.data (), false);

    s.fftSize = m;
    s.binWidth = (float) sampleRate / (float) m;
    s.magnitude.resize ((size_t) (m / 2 + 1));
    for (int j = 0; j <= m / 2; ++j)
    {
        const float re = data[(size_t) (2 * j)];
        const float im = data[(size_t) (2 * j + 1)];
        // Magnitudes are scaled by the sample count, not by m; the analyses divide by a reference
        // tone, so this common scale cancels.
        s.magnitude[(size_t) j] = std::sqrt (re * re + im * im) * 2.0f / n;
    }
    return s;
}

float toneAmplitude (const ToneSpectrum& spectrum, float frequencyHz)
{
    if (spectrum.magnitude.empty () || spectrum.binWidth <= 0.0f)
        return 0.0f;

    const int half = spectrum.fftSize / 2;
    const int centre = (int) std::lround (frequencyHz / spectrum.binWidth);
    // The window is ±0.5% of the frequency, with at least ±2 bins. For 1000 Hz with a 1.465 Hz bin
    // this gives centre 683 and width 4, so bins 679..687. Bin 0 is skipped.
    const int width = std::max (2, (int) std::ceil (0.005f * frequencyHz / spectrum.binWidth));
    const int lo = std::max (1, centre - width);
    const int hi = std::min (centre + width, half);

    double sum = 0.0;
    for (int j = lo; j <= hi; ++j)
    {
        const double v = spectrum.magnitude[(size_t) j];
        sum += v * v;
    }
    return (float) std::sqrt (sum);
}

ToneAnalysisResult analyseTHD (const ToneSpectrum& spectrum, float frequencyHz)
{
    ToneAnalysisResult r;
    const float reference = toneAmplitude (spectrum, frequencyHz);
    // A reference too weak to measure returns the result as constructed, with no bars.
    if (reference < 1.0e-9f)
        return r;

    const float nyquist = spectrum.sampleRate / 2.0f;
    for (int k = 2; k <= 10; ++k)
    {
        const float f = (float) k * frequencyHz;
        // A 5 kHz tone at 48 kHz gets harmonics 2 to 4, because 25 kHz ends the loop.
        if (f > nyquist)
            break;
        r.bars.push_back (makeBar (k, f, toneAmplitude (spectrum, f), reference));
    }
    r.percent = totalPercent (r.bars, reference);
    return r;
}

ToneAnalysisResult analyseIMD (const ToneSpectrum& spectrum, float highHz, float lowHz)
{
    ToneAnalysisResult r;
    const float reference = toneAmplitude (spectrum, highHz);
    if (reference < 1.0e-9f)
        return r;

    const float nyquist = spectrum.sampleRate / 2.0f;
    for (int k = 1; k <= 4; ++k)
    {
        const float upperHz = highHz + (float) k * lowHz;
        const float lowerHz = highHz - (float) k * lowHz;
        const float upper = upperHz < nyquist ? toneAmplitude (spectrum, upperHz) : 0.0f;
        const float lower = lowerHz > 20.0f ? toneAmplitude (spectrum, lowerHz) : 0.0f;
        // Both sidebands combine by root-sum-square into one bar labelled with the upper
        // frequency. A sideband at or above Nyquist, or at or below 20 Hz, counts as zero. With
        // 1000 and 60 Hz, order 1 pairs 1060 and 940 Hz.
        r.bars.push_back (makeBar (k, upperHz, std::sqrt (upper * upper + lower * lower), reference));
    }
    r.percent = totalPercent (r.bars, reference);
    return r;
}

juce::String toneResultText (bool imd, float totalPercent)
{
    // For example, a 1% total shows as -40.0 dB.
    const float db = 20.0f * std::log10 (1.0e-12f + totalPercent / 100.0f);
    return juce::String (imd ? "IMD(SMPTE) = " : "THD = ") + juce::String (totalPercent, 3) + "%  |  " +
           juce::String (db, 1) + " dB";
}

float toneLevelAmplitude (int levelId)
{
    static constexpr float levels[] = {0.5f, 0.25f, 0.125f, 0.063f};
    // Ids are clamped to 1..4; id 2, the level box default, gives 0.25.
    return levels[juce::jlimit (1, 4, levelId) - 1];
}
