#include "engine/HarmonicAnalysis.h"

#include "engine/FftWorkspace.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace
{
long long excerptLength (const SweepImpulse& impulse, int centre, int halfWidth)
{
    const long long start = std::max (0LL, (long long) centre - halfWidth);
    const long long end = std::min ((long long) centre + halfWidth, (long long) impulse.ir.size ());
    return end - start;
}

// The spectrum of one excerpt through `fft` (fftSize = its size), with `buffer` as scratch: the
// excerpts of one analysis share one transform.
std::vector<float> excerptSpectrum (const SweepImpulse& impulse, int centre, int halfWidth, juce::dsp::FFT& fft,
                                    std::vector<float>& buffer)
{
    const int fftSize = fft.getSize ();
    const long long start = std::max (0LL, (long long) centre - halfWidth);
    const long long n = excerptLength (impulse, centre, halfWidth);
    if (n <= 8)
        return {};

    buffer.assign ((size_t) fftSize * 2, 0.0f);
    const long long count = std::min (n, (long long) fftSize);
    const float twoPi = juce::MathConstants<float>::twoPi;
    for (long long i = 0; i < count; ++i)
    {
        const float w = 0.5f * (1.0f - std::cos (twoPi * (float) i / (float) (n - 1)));
        buffer[(size_t) i] = w * impulse.ir[(size_t) (start + i)];
    }

    fft.performRealOnlyForwardTransform (buffer.data ());

    std::vector<float> mag ((size_t) fftSize / 2 + 1);
    for (size_t k = 0; k < mag.size (); ++k)
        mag[k] = std::sqrt (buffer[2 * k] * buffer[2 * k] + buffer[2 * k + 1] * buffer[2 * k + 1]);
    return mag;
}

int fftOrder (int fftSize)
{
    return (int) std::lround (std::log2 ((double) fftSize));
}
} // namespace

std::vector<float> segmentSpectrum (const SweepImpulse& impulse, int centre, int halfWidth, int fftSize)
{
    // Power-of-two sizes from 2 to 2^24; anything else has no spectrum.
    if (fftSize < 2 || fftSize > (1 << 24) || halfWidth < 0)
        return {};
    const int order = fftOrder (fftSize);
    if ((1 << order) != fftSize)
        return {};
    if (excerptLength (impulse, centre, halfWidth) <= 8)
        return {}; // nothing to transform: no transform made
    juce::dsp::FFT fft (order);
    std::vector<float> buffer;
    return excerptSpectrum (impulse, centre, halfWidth, fft, buffer);
}

float spectrumValueAt (const std::vector<float>& spectrum, double hz, double binHz)
{
    if (spectrum.size () < 2 || !(binHz > 0.0) || !std::isfinite (hz))
        return 0.0f;
    const double pos = hz / binHz;
    if (!(pos >= 1.0) || pos >= (double) spectrum.size () - 1.0)
        return 0.0f;
    const size_t index = (size_t) pos;
    return std::max (spectrum[index], spectrum[index + 1]);
}

namespace
{
bool usableSweep (const LogSweep& s)
{
    return std::isfinite (s.sampleRate) && s.sampleRate > 0.0 && std::isfinite (s.durationSeconds) &&
           s.durationSeconds > 0.0 && std::isfinite (s.f1) && std::isfinite (s.f2) && s.f1 > 0.0 && s.f2 > s.f1;
}

bool usableImpulse (const SweepImpulse& imp)
{
    if (!imp.valid || imp.ir.empty () || imp.peakIndex < 0 || (size_t) imp.peakIndex >= imp.ir.size ())
        return false;
    for (auto v : imp.ir)
        if (!std::isfinite (v))
            return false;
    return true;
}
} // namespace

namespace
{
// The excerpts of one impulse response: the linear part at the peak and harmonics 2 to 10 before it.
struct Excerpts
{
    std::vector<float> fundamental;
    std::array<std::vector<float>, 11> harmonic; // index k = harmonic number; empty where it does not fit
};

Excerpts takeExcerpts (const SweepImpulse& impulse, double L, double fs, int W, juce::dsp::FFT& fft,
                       std::vector<float>& buffer)
{
    Excerpts e;
    const int peak = impulse.peakIndex;
    e.fundamental = excerptSpectrum (impulse, peak, W, fft, buffer);
    for (int k = 2; k <= 10; ++k)
    {
        const long centre = peak - std::lround (std::log ((double) k) * L * fs);
        if (centre - W < 0)
            break;
        e.harmonic[(size_t) k] = excerptSpectrum (impulse, (int) centre, W, fft, buffer);
    }
    return e;
}

// THD in % read at S as the analysis reads it; negative where the fundamental is missing.
float thdAt (const Excerpts& e, double S, double B)
{
    const float G = spectrumValueAt (e.fundamental, S, B);
    if (G <= 1e-9f)
        return -1.0f;
    float sum = 0.0f;
    for (int k = 2; k <= 5; ++k)
    {
        const float h = spectrumValueAt (e.harmonic[(size_t) k], k * S, B) / G * 100.0f;
        sum += h * h;
    }
    return std::sqrt (sum);
}

// The sweep starts abruptly: its onset is spread over a band that the deconvolution places in the
// harmonic excerpts near k * f1, and the excerpts' short windows smear it (and the start of each
// true harmonic) over tens of hertz. How far up that reaches depends on the sweep's length and
// rate, so it is read off the sweep itself: a perfect loopback must read 0 % and a loopback with
// exactly 1 % second harmonic 1 %, both within 0.06 percentage point, from the returned frequency
// up. The onset has died away by four times f1 on most sweeps; where it still reaches there (a
// short sweep from a few hertz), the scan goes on until a whole bin of clean readings follows.
double scanOnsetLimitHz (const LogSweep& sweep, double L, double fs, int W, int F)
{
    const size_t n = sweep.sweep.size ();
    if (n == 0 || sweep.inverse.size () != n)
        return 0.0;

    // The deconvolution convolves linearly, so the sweep alone is the recording of a perfect path.
    FftWorkspace workspace;
    SweepImpulse impulse;
    deconvolveSweep (sweep.sweep, sweep, workspace, impulse);
    if (!impulse.valid)
        return 0.0;
    juce::dsp::FFT fft (fftOrder (F));
    std::vector<float> buffer;
    const auto cleanExcerpts = takeExcerpts (impulse, L, fs, W, fft, buffer);

    std::vector<float> secondHarmonic (n);
    for (size_t i = 0; i < n; ++i)
    {
        const float x = sweep.sweep[i];
        secondHarmonic[i] = x + 0.02f * x * x; // x + a x^2 at amplitude 1: the second harmonic is a / 2
    }
    deconvolveSweep (secondHarmonic, sweep, workspace, impulse);
    if (!impulse.valid)
        return 0.0;
    const auto bentExcerpts = takeExcerpts (impulse, L, fs, W, fft, buffer);

    const double B = fs / F;
    const double step = B / 20.0;                         // finer than the bin spacing seen by the 10th harmonic
    const double U = std::min (fs / 2.0, sweep.f2) / 5.0; // no band starts above the analysis
    constexpr float tolerance = 0.06f;
    double limit = 0.0;
    for (double S = 1.2 * sweep.f1;; S += step)
    {
        // Past 4 f1, only while the onset lasts: a whole bin of clean readings ends it.
        if (S > 4.0 * sweep.f1 && (S - limit >= B || S > U))
            break;
        const float cleanThd = thdAt (cleanExcerpts, S, B);
        const float bentThd = thdAt (bentExcerpts, S, B);
        if (!(cleanThd >= 0.0f && cleanThd < tolerance && bentThd >= 0.0f && std::abs (bentThd - 1.0f) < tolerance))
            limit = S + step;
    }
    return limit;
}

// What the onset limit depends on: the sweep's parameters and its samples (a hash of them).
struct OnsetKey
{
    double sampleRate, durationSeconds, f1, f2;
    size_t length;
    uint64_t samplesHash;

    bool operator== (const OnsetKey& o) const
    {
        return sampleRate == o.sampleRate && durationSeconds == o.durationSeconds && f1 == o.f1 && f2 == o.f2 &&
               length == o.length && samplesHash == o.samplesHash;
    }
};

OnsetKey onsetKey (const LogSweep& sweep)
{
    // Four independent lanes, so the hash runs at the speed of memory rather than of one multiply chain.
    std::array<uint64_t, 4> lanes{0x9e3779b97f4a7c15ull, 0xbf58476d1ce4e5b9ull, 0x94d049bb133111ebull,
                                  0x2545f4914f6cdd1dull};
    const auto mix = [&lanes] (const std::vector<float>& v)
    {
        for (size_t i = 0; i < v.size (); ++i)
        {
            uint32_t bits;
            std::memcpy (&bits, &v[i], sizeof bits);
            auto& h = lanes[i & 3];
            h = (h ^ bits) * 0x100000001b3ull;
            h ^= h >> 29;
        }
    };
    mix (sweep.sweep);
    mix (sweep.inverse);
    uint64_t h = 0;
    for (auto lane : lanes)
        h = (h ^ lane) * 0x100000001b3ull;
    return {sweep.sampleRate, sweep.durationSeconds, sweep.f1, sweep.f2, sweep.sweep.size (), h};
}

// The page plays the same few sweeps again and again: their onset limits are kept, the most recent
// first, a handful at most. Analyses run on worker threads, so the list is guarded.
double onsetLimitHz (const LogSweep& sweep, double L, double fs, int W, int F)
{
    struct Entry
    {
        OnsetKey key;
        double limitHz;
    };
    static std::mutex mutex;
    static std::vector<Entry> entries;
    constexpr size_t maxEntries = 8;

    const auto key = onsetKey (sweep);
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto it =
            std::find_if (entries.begin (), entries.end (), [&key] (const Entry& e) { return e.key == key; });
        if (it != entries.end ())
        {
            std::rotate (entries.begin (), it, it + 1);
            return entries.front ().limitHz;
        }
    }

    // Computed outside the lock: two threads meeting a new sweep at once both compute the same value.
    const double limit = scanOnsetLimitHz (sweep, L, fs, W, F);
    const std::lock_guard<std::mutex> lock (mutex);
    if (std::none_of (entries.begin (), entries.end (), [&key] (const Entry& e) { return e.key == key; }))
    {
        entries.insert (entries.begin (), {key, limit});
        if (entries.size () > maxEntries)
            entries.pop_back ();
    }
    return limit;
}
} // namespace

DistortionResult analyzeHarmonics (const SweepImpulse& impulse, const LogSweep& sweep)
{
    DistortionResult r;
    if (!usableImpulse (impulse) || !usableSweep (sweep))
        return r;

    const double fs = sweep.sampleRate;
    const double L = sweep.durationSeconds / std::log (sweep.f2 / sweep.f1);

    // An excerpt wider than any transform we take (only at absurd sample rates) cannot be analysed.
    const double halfWidth = std::clamp (0.45 * std::log (1.5) * L, 0.002, 0.03) * fs;
    if (!(halfWidth < (double) (1 << 24)))
        return r;
    const int W = (int) halfWidth;
    int F = 2048;
    if (4 * W > 1)
    {
        F = 1;
        while (F < 4 * W)
            F <<= 1;
        F = std::clamp (F, 2048, 32768);
    }

    const int peak = impulse.peakIndex;
    juce::dsp::FFT fft (fftOrder (F));
    std::vector<float> buffer;
    const auto excerpts = takeExcerpts (impulse, L, fs, W, fft, buffer);
    const auto& fundamental = excerpts.fundamental;
    const auto& harmonic = excerpts.harmonic;
    if (fundamental.empty ())
        return r;

    const double B = fs / F;
    const long noiseCentre = std::max ((long) W, peak - std::lround (std::log (12.0) * L * fs));
    const auto noise = excerptSpectrum (impulse, (int) noiseCentre, W, fft, buffer);

    const double K = std::max ({1.2 * sweep.f1, 20.0, onsetLimitHz (sweep, L, fs, W, F)});
    const double top = std::min (fs / 2.0, sweep.f2);

    float P = 0.0f;
    for (int i = 0; i <= 200; ++i)
        P = std::max (P, spectrumValueAt (fundamental, K * std::pow (top / K, i / 200.0), B));

    const double U = std::min (fs / 2.0, sweep.f2) / 5.0;
    if (1.05 * K >= U)
        return r;

    const int n = std::max (8, (int) (12.0 * std::log2 (U / K)));
    const float minLevel = 0.0178f * P;
    const float bandLevel = 0.3162f * P;
    double noiseSum = 0.0;
    int noiseCount = 0;

    for (int l = 0; l <= n; ++l)
    {
        const double S = K * std::pow (U / K, (double) l / n);
        const float G = spectrumValueAt (fundamental, S, B);
        if (G <= 1e-9f || G < minLevel)
            continue;
        if (!noise.empty () && G < 4.0f * spectrumValueAt (noise, S, B))
            continue;

        std::array<float, 11> h{};
        for (int k = 2; k <= 10; ++k)
            if (!harmonic[(size_t) k].empty ())
                h[(size_t) k] = spectrumValueAt (harmonic[(size_t) k], k * S, B) / G * 100.0f;

        const float thd = std::sqrt (h[2] * h[2] + h[3] * h[3] + h[4] * h[4] + h[5] * h[5]);
        const float rub = std::sqrt (h[6] * h[6] + h[7] * h[7] + h[8] * h[8] + h[9] * h[9] + h[10] * h[10]);

        if (!noise.empty ())
        {
            noiseSum += spectrumValueAt (noise, 3.0 * S, B) / G * 100.0;
            ++noiseCount;
        }

        const auto fS = (float) S;
        if (r.firstHz <= 0.0f)
            r.firstHz = fS;
        r.lastHz = fS;
        r.freqs.push_back (fS);
        r.thdPct.push_back (thd);
        r.h2Pct.push_back (h[2]);
        r.h3Pct.push_back (h[3]);
        r.h4Pct.push_back (h[4]);
        r.h5Pct.push_back (h[5]);
        r.rubBuzzPct.push_back (rub);

        if (G >= bandLevel)
        {
            if (r.bandStartHz <= 0.0f)
                r.bandStartHz = fS;
            if (thd > r.worstThdPct && thd <= 100.0f)
            {
                r.worstThdPct = thd;
                r.worstThdHz = fS;
            }
            if (rub > r.worstRubPct && rub <= 100.0f)
            {
                r.worstRubPct = rub;
                r.worstRubHz = fS;
            }
        }
    }

    r.noiseFloorPct = noiseCount > 0 ? (float) (noiseSum / noiseCount) : 0.0f;
    r.valid = r.freqs.size () > 4;
    r.insufficient = !r.valid;
    return r;
}
