/*
 * Builds an exponential sweep with its inverse filter, and turns a recording of that sweep into an
 * impulse response by convolving it with the inverse through one FFT. makeLogSweep fills both
 * vectors and gives the sweep's tail and the inverse's head the same fade. deconvolveSweep
 * zero-pads both signals to a power of two at least as long as their linear convolution,
 * multiplies their spectra and transforms back, then finds the largest magnitude and refines its
 * position with a parabola. The workspace overload reuses buffer slots 0 and 1 and the cached
 * transform of that order.
 */
#include "engine/LogSweep.h"

#include "engine/FftWorkspace.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace
{
// Longest sweep we build: a few minutes even at high rates, and a deconvolution
// buffer that still fits in memory.
constexpr double maxSweepSamples = 16777216.0;

float finiteOrZero (double v)
{
    // Converting to float first means a double too large for float becomes infinite and is zeroed
    // as well.
    const auto f = (float) v;
    return std::isfinite (f) ? f : 0.0f;
}

bool allFinite (const std::vector<float>& v)
{
    for (auto x : v)
        if (!std::isfinite (x))
            return false;
    return true;
}
} // namespace

int logSweepFadeOutSamples (double sampleRate, double durationSeconds, double f1, double f2, int n)
{
    if (!(sampleRate > 0.0) || !(durationSeconds > 0.0) || !(f1 > 0.0) || !(f2 > f1) || n <= 0)
        return 0;
    const double L = durationSeconds / std::log (f2 / f1);
    // Example: T = 1 s, f1 = 20 Hz, f2 = 20 kHz gives L = 1 / ln 1000 = 0.1448 s, so the fade
    // lasts 0.1448 * 0.6931 / 20 = 0.00502 s, which is 241 samples at 48 kHz.
    const double samples = L * std::log (2.0) / 20.0 * sampleRate;
    if (!std::isfinite (samples))
        return 0;
    return (int) std::min ((double) n, std::round (samples));
}

LogSweep makeLogSweep (double sampleRate, int durationMs, double f1, double f2)
{
    LogSweep s;
    if (!std::isfinite (sampleRate) || sampleRate <= 0.0 || durationMs < 0 || !std::isfinite (f1) ||
        !std::isfinite (f2) || f1 <= 0.0 || f2 <= f1)
        return s;

    const double T = durationMs / 1000.0;
    // A zero duration passes this check; n is then raised to 16 samples while L stays 0.
    if (T * sampleRate > maxSweepSamples)
        return s;

    s.sampleRate = sampleRate;
    s.durationSeconds = T;
    s.f1 = f1;
    s.f2 = f2;

    const int n = std::max (16, (int) (T * sampleRate));
    const double L = T / std::log (f2 / f1);
    const double twoPi = 2.0 * juce::MathConstants<double>::pi;

    s.sweep.resize ((size_t) n);
    s.inverse.resize ((size_t) n);
    // A sweep too short for its minimum length has L = 0 (or nearly): the formula
    // then gives NaN or overflows, and such samples are silence rather than NaN.
    for (int i = 0; i < n; ++i)
    {
        const double t = i / sampleRate;
        s.sweep[(size_t) i] = finiteOrZero (std::sin (twoPi * f1 * L * (std::exp (t / L) - 1.0)));

        // The inverse is the sweep reversed in time, weighted by exp(tr / L) and divided by n, so
        // its first (highest-frequency) sample carries f2 / f1 times the weight of its last.
        const double tr = (n - 1 - i) / sampleRate;
        const double env = std::exp (tr / L);
        s.inverse[(size_t) i] = finiteOrZero (std::sin (twoPi * f1 * L * (env - 1.0)) * env / n);
    }

    // Half-cosine fade reaching zero at the last sample; the inverse filter is the faded sweep reversed.
    const int fade = logSweepFadeOutSamples (sampleRate, T, f1, f2, n);
    for (int j = 0; j < fade; ++j)
    {
        // At j = fade - 1 the cosine reaches pi and w is 0, so the last sweep sample is silent;
        // inverse index fade - 1 - j mirrors sweep index n - fade + j.
        const auto w = (float) (0.5 * (1.0 + std::cos (juce::MathConstants<double>::pi * (j + 1) / fade)));
        s.sweep[(size_t) (n - fade + j)] *= w;
        s.inverse[(size_t) (fade - 1 - j)] *= w;
    }
    return s;
}

SweepImpulse deconvolveSweep (const std::vector<float>& recording, const LogSweep& sweep)
{
    // A fresh workspace makes the transform and its buffers again on every call.
    FftWorkspace workspace;
    SweepImpulse result;
    deconvolveSweep (recording, sweep, workspace, result);
    return result;
}

void deconvolveSweep (const std::vector<float>& recording, const LogSweep& sweep, FftWorkspace& workspace,
                      SweepImpulse& result)
{
    // The result is reset before any check, so every early return leaves it invalid with an empty
    // impulse; clear keeps the vector's capacity.
    result.ir.clear ();
    result.peakIndex = 0;
    result.refinedPeak = 0.0f;
    result.valid = false;
    result.sampleRate = sweep.sampleRate;

    if (recording.size () < sweep.sweep.size () || sweep.inverse.empty () || recording.empty () ||
        sweep.inverse.size () != sweep.sweep.size () || !std::isfinite (sweep.sampleRate) || sweep.sampleRate <= 0.0 ||
        !allFinite (recording) || !allFinite (sweep.inverse))
        return;

    // Example: a 48000-sample recording and inverse give m = 95999, so b = 131072 and order = 17.
    const size_t m = recording.size () + sweep.inverse.size () - 1;
    size_t b = 1;
    int order = 0;
    while (b < m)
    {
        b <<= 1;
        ++order;
    }
    if (order > 30)
        return;

    // b stays 1 only when m is 1, that is, a one-sample recording and inverse; the impulse is then
    // a single zero.
    if (b < 2)
    {
        result.ir.assign (b, 0.0f);
    }
    else
    {
        // The transforms read b samples and write b/2 + 1 bins in place; the framework asks for 2b floats.
        float* x = workspace.buffer (0, 2 * b);
        float* y = workspace.buffer (1, 2 * b);
        std::copy (recording.begin (), recording.end (), x);
        std::fill (x + recording.size (), x + b, 0.0f);
        std::copy (sweep.inverse.begin (), sweep.inverse.end (), y);
        std::fill (y + sweep.inverse.size (), y + b, 0.0f);

        auto& fft = workspace.transform (order);
        // With the second argument true, only bins 0 to b/2 are computed, stored as interleaved
        // real and imaginary pairs.
        fft.performRealOnlyForwardTransform (x, true);
        fft.performRealOnlyForwardTransform (y, true);

        // Bins 0 .. b/2-1; the Nyquist bin stays zero.
        for (size_t k = 0; k < b / 2; ++k)
        {
            const float xr = x[2 * k], xi = x[2 * k + 1];
            const float yr = y[2 * k], yi = y[2 * k + 1];
            // The complex product of the two spectra is the spectrum of their linear convolution,
            // since b is at least m and nothing wraps around.
            x[2 * k] = xr * yr - xi * yi;
            x[2 * k + 1] = xr * yi + xi * yr;
        }
        x[b] = 0.0f;
        x[b + 1] = 0.0f;
        fft.performRealOnlyInverseTransform (x);
        result.ir.assign (x, x + b);
    }

    std::vector<float>& h = result.ir;
    // A recording loud enough to overflow the float transform has no usable impulse response.
    if (!allFinite (h))
    {
        h.clear ();
        return;
    }

    // The strict comparison keeps the first sample on ties.
    int peak = 0;
    float best = std::abs (h[0]);
    for (size_t k = 1; k < b; ++k)
    {
        if (std::abs (h[k]) > best)
        {
            best = std::abs (h[k]);
            peak = (int) k;
        }
    }

    float refined = (float) peak;
    if (peak > 0 && (size_t) peak < b - 1)
    {
        const float a = std::abs (h[(size_t) peak - 1]);
        const float mid = std::abs (h[(size_t) peak]);
        const float c = std::abs (h[(size_t) peak + 1]);
        // The vertex of the parabola through the three magnitudes; a flat top (d near 0) keeps the
        // whole sample. Example: a = 0.5, mid = 1, c = 0.7 gives d = -0.8 and refined = peak +
        // 0.125.
        const float d = a - 2.0f * mid + c;
        if (std::abs (d) > 1e-12f)
            refined = (float) peak + 0.5f * (a - c) / d;
    }

    result.peakIndex = peak;
    result.refinedPeak = refined;
    result.valid = true;
}
