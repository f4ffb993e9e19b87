/*
 * Computes room-acoustic figures from an impulse response. The Schroeder curve feeds fitDecayLine,
 * which fits a least-squares line to one stretch of it and extrapolates to -60 dB.
 * computeBandDecays filters the response into octave bands with a pair of band-pass sections and
 * fits each band's curve twice, for T20 and T30. computeClarity splits the energy at 50 and 80 ms,
 * and computeSti band-limits the response in the frequency domain and measures the modulation of
 * its squared envelope with Goertzel filters. Each entry point rejects null, empty or non-finite
 * input and returns default results.
 */
#include "engine/DecayAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
bool usableResponse (const float* ir, int count)
{
    if (ir == nullptr || count <= 0)
        return false;
    // A single NaN or infinite sample rejects the whole response.
    for (int i = 0; i < count; ++i)
        if (!std::isfinite (ir[i]))
            return false;
    return true;
}

bool usableRate (double sampleRate)
{
    return std::isfinite (sampleRate) && sampleRate > 0.0;
}

// Largest response the STI transform takes: 2^24 samples (about 6 minutes at 48 kHz).
constexpr int maxStiCount = 1 << 24;
} // namespace

std::vector<float> schroederDecayDb (const float* ir, int count)
{
    if (!usableResponse (ir, count))
        return {};

    std::vector<float> result ((size_t) count, 0.0f);
    std::vector<double> tail ((size_t) count);
    // The total is the same backward sum that the curve uses, so the first value
    // is exactly 0 dB.
    double acc = 0.0;
    // tail[t] holds the energy from t to the end; for example, ir {1, 1} gives tail {2, 1}, which
    // is 0 and -3.01 dB.
    for (int t = count - 1; t >= 0; --t)
    {
        acc += (double) ir[t] * (double) ir[t];
        tail[(size_t) t] = acc;
    }
    const double total = acc;
    // Silence returns all zeros rather than dividing by zero.
    if (total < 1e-30)
        return result;
    for (size_t t = 0; t < result.size (); ++t)
        result[t] = (float) (10.0 * std::log10 (tail[t] / total + 1e-30));
    return result;
}

DecayFit fitDecayLine (const std::vector<float>& decayDb, double sampleRate, float startDb, float endDb, int maxCount)
{
    DecayFit fit;
    if (maxCount < 0 || !usableRate (sampleRate) || !std::isfinite (startDb) || !std::isfinite (endDb))
        return fit;
    const int n = (int) std::min ((size_t) maxCount, decayDb.size ());
    if (n < 8)
        return fit;

    int start = -1, end = -1;
    for (int k = 0; k < n; ++k)
    {
        if (!std::isfinite (decayDb[(size_t) k]))
            return fit;
        // start is the first value at or below startDb and end is the first at or below endDb; the
        // scan stops at end, so values after it are not checked.
        if (start < 0 && decayDb[(size_t) k] <= startDb)
            start = k;
        if (decayDb[(size_t) k] <= endDb)
        {
            end = k;
            break;
        }
    }
    // The fit needs at least five points.
    if (start < 0 || end < 0 || end - start < 4)
        return fit;

    const double m = end - start + 1;
    double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    for (int k = start; k <= end; ++k)
    {
        // x is in milliseconds, so the slope is in dB per ms.
        const double x = k * 1000.0 / sampleRate;
        const double y = decayDb[(size_t) k];
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        syy += y * y;
    }
    const double denom = m * sxx - sx * sx;
    if (!(std::abs (denom) >= 1e-9))
        return fit;
    const double slope = (m * sxy - sx * sy) / denom;
    // Also refuses a slope that is no number (a rate so low that the times overflow).
    if (!(slope < -1e-6) || !std::isfinite (60.0 / -slope))
        return fit;
    const double intercept = (sy - slope * sx) / m;

    double ssRes = 0.0;
    for (int k = start; k <= end; ++k)
    {
        const double x = k * 1000.0 / sampleRate;
        const double e = decayDb[(size_t) k] - (slope * x + intercept);
        ssRes += e * e;
    }
    // This is the total sum of squares about the mean of y.
    const double ssTot = syy - sy * sy / m;

    fit.decayMs = (float) (60.0 / -slope);
    // A curve with no spread in y gets r2 of 0.
    fit.r2 = ssTot > 1e-9 ? (float) std::clamp (1.0 - ssRes / ssTot, 0.0, 1.0) : 0.0f;
    fit.valid = true;
    return fit;
}

ClarityFigures computeClarity (const float* ir, int count, double sampleRate)
{
    ClarityFigures c;
    if (!usableResponse (ir, count) || !usableRate (sampleRate))
        return c;

    // The boundaries are in samples and clamped to the length; at 48 kHz they are 2400 and 3840.
    const int d50 = (int) std::clamp (0.05 * sampleRate, 0.0, (double) count);
    const int d80 = (int) std::clamp (0.08 * sampleRate, 0.0, (double) count);
    double early50 = 0, late50 = 0, early80 = 0, late80 = 0, total = 0, moment = 0;
    for (int i = 0; i < count; ++i)
    {
        const double e = (double) ir[i] * (double) ir[i];
        (i < d50 ? early50 : late50) += e;
        (i < d80 ? early80 : late80) += e;
        total += e;
        // The energy-weighted mean time in ms gives the centre time.
        moment += i * 1000.0 / sampleRate * e;
    }
    // The floors make an all-zero side finite; if both sides are zero the result is 0 dB.
    c.c50Db = (float) (10.0 * std::log10 ((early50 + 1e-30) / (late50 + 1e-30)));
    c.c80Db = (float) (10.0 * std::log10 ((early80 + 1e-30) / (late80 + 1e-30)));
    c.d50Pct = (float) (early50 * 100.0 / (total + 1e-30));
    c.tsMs = (float) (moment / (total + 1e-30));
    // A rate so low that the times overflow: no figures.
    if (!std::isfinite (c.c50Db) || !std::isfinite (c.c80Db) || !std::isfinite (c.d50Pct) || !std::isfinite (c.tsMs))
        return ClarityFigures{};
    return c;
}

std::vector<BandDecayResult> computeBandDecays (const float* ir, int count, double sampleRate, int maxCount)
{
    std::vector<BandDecayResult> bands;
    if (count < 32 || maxCount <= 0 || !usableResponse (ir, count) || !usableRate (sampleRate))
        return bands;

    std::vector<float> filtered ((size_t) count);
    for (double fc : {63.0, 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0})
    {
        // The centres ascend, so the loop stops at the first one above 0.45 fs; at 16 kHz this
        // drops 8 kHz, since the limit is 7200 Hz.
        if (fc > 0.45 * sampleRate)
            break;

        // Two identical band-pass sections (Q = 1.4142, 0 dB at fc) from rest.
        const double w0 = 2.0 * juce::MathConstants<double>::pi * fc / sampleRate;
        // alpha = sin(w0) / (2Q) with Q = 1.4142; b1 is zero for this band-pass, so it is left out
        // of the recursion.
        const double alpha = std::sin (w0) / 2.8284;
        const double a0 = 1.0 + alpha;
        const double b0 = alpha / a0, b2 = -alpha / a0;
        const double a1 = -2.0 * std::cos (w0) / a0, a2 = (1.0 - alpha) / a0;

        struct State
        {
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        } sections[2];
        for (int i = 0; i < count; ++i)
        {
            // The sections are declared inside the band loop, so each band starts from rest; the
            // first section's output feeds the second.
            double x = ir[i];
            for (auto& st : sections)
            {
                const double y = b0 * x + b2 * st.x2 - a1 * st.y1 - a2 * st.y2;
                st.x2 = st.x1;
                st.x1 = x;
                st.y2 = st.y1;
                st.y1 = y;
                x = y;
            }
            filtered[(size_t) i] = (float) x;
        }

        const auto curve = schroederDecayDb (filtered.data (), count);
        // T20 fits -5 to -25 dB and T30 fits -5 to -35 dB on the same curve.
        const auto t20 = fitDecayLine (curve, sampleRate, -5.0f, -25.0f, maxCount);
        const auto t30 = fitDecayLine (curve, sampleRate, -5.0f, -35.0f, maxCount);
        bands.push_back ({(float) fc, t20.decayMs, t30.decayMs, t20.valid, t30.valid});
    }
    return bands;
}

StiResult computeSti (const float* ir, int count, double sampleRate)
{
    StiResult result;
    if (count < 64 || count > maxStiCount || !usableResponse (ir, count) || !usableRate (sampleRate))
        return result;

    // Twice the next power of two: the band filters below are brick walls whose
    // ringing wraps around the transform; with room after the tail it cannot fold
    // back onto the response and fake late energy.
    int order = 1;
    // order becomes the smallest power of two not below count and is then incremented once; for
    // example, count 1000 gives 1024 and N 2048.
    while ((1 << order) < count)
        ++order;
    ++order;
    const int N = 1 << order;
    // B is the FFT bin spacing in Hz.
    const double B = sampleRate / N;

    juce::dsp::FFT fft (order);
    std::vector<float> spectrum ((size_t) N * 2, 0.0f);
    std::copy (ir, ir + count, spectrum.begin ());
    // With the second argument true, the forward transform fills interleaved real/imaginary pairs
    // for bins 0..N/2, which the band copy below indexes as 2k and 2k+1.
    fft.performRealOnlyForwardTransform (spectrum.data (), true);

    std::vector<float> band ((size_t) N * 2);
    std::vector<double> energy ((size_t) count);
    const double modulation[] = {0.63, 0.8, 1.0, 1.25, 1.6, 2.0, 2.5, 3.15, 4.0, 5.0, 6.25, 8.0, 10.0, 12.5};
    const double twoPi = 2.0 * juce::MathConstants<double>::pi;
    const double root2 = 1.4142135623730951;

    double tiSum = 0.0;
    int bandsCounted = 0;
    for (double fc : {125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0})
    {
        // A band is skipped when its upper edge fc·√2 lies above Nyquist.
        if (fc * root2 > sampleRate / 2.0)
            continue;

        // The octave edges fc/√2 and fc·√2 are converted to bins; at 48 kHz with N 2048, 1 kHz
        // gives lo 30 and hi 61.
        const int lo = std::clamp ((int) std::floor (fc / root2 / B), 0, N / 2);
        const int hi = std::clamp ((int) std::ceil (fc * root2 / B), 0, N / 2);
        std::fill (band.begin (), band.end (), 0.0f);
        // Bins lo..hi inclusive are kept and all others are zero, so the band filter is a brick
        // wall.
        std::copy (spectrum.begin () + 2 * lo, spectrum.begin () + 2 * hi + 2, band.begin () + 2 * lo);
        fft.performRealOnlyInverseTransform (band.data ());

        double total = 0.0;
        for (int t = 0; t < count; ++t)
        {
            // Only the first count samples of the band signal are squared into the energy
            // envelope.
            energy[(size_t) t] = (double) band[(size_t) t] * (double) band[(size_t) t];
            total += energy[(size_t) t];
        }
        // A band with no energy is skipped and does not count towards the average.
        if (total < 1e-20)
            continue;

        // Goertzel at all 14 modulation frequencies in one pass over the envelope.
        constexpr int numF = (int) std::size (modulation);
        double coeff[numF], s1[numF] = {}, s2[numF] = {};
        for (int f = 0; f < numF; ++f)
            coeff[f] = 2.0 * std::cos (twoPi * modulation[f] / sampleRate);
        for (int t = 0; t < count; ++t)
        {
            const double e = energy[(size_t) t];
            for (int f = 0; f < numF; ++f)
            {
                // Goertzel recurrence: s[n] = e[n] + 2cos(w) s[n-1] - s[n-2].
                const double s = e + coeff[f] * s1[f] - s2[f];
                s2[f] = s1[f];
                s1[f] = s;
            }
        }

        double snrSum = 0.0;
        for (int f = 0; f < numF; ++f)
        {
            const double w = twoPi * modulation[f] / sampleRate;
            const double re = s1[f] - std::cos (w) * s2[f];
            const double im = std::sin (w) * s2[f];
            // The DFT magnitude at the modulation frequency divided by the total energy gives the
            // modulation index m, clamped to 1e-6..1.
            const double m = std::clamp (std::sqrt (re * re + im * im) / total, 1e-6, 1.0);
            // The apparent SNR is 10 log10(m / (1 - m)), limited to ±15 dB; m = 0.5 gives 0 dB.
            snrSum += std::clamp (10.0 * std::log10 (m / (1.0 - m + 1e-9)), -15.0, 15.0);
        }
        // The band's transmission index is (mean SNR + 15) / 30, so a mean of 0 dB gives 0.5.
        tiSum += std::clamp ((snrSum / 14.0 + 15.0) / 30.0, 0.0, 1.0);
        ++bandsCounted;
    }

    if (bandsCounted == 0)
        return result;

    // The index is the plain, unweighted mean of the bands that were counted.
    const double sti = tiSum / bandsCounted;
    // A response loud enough to overflow the float transform has no index.
    if (!std::isfinite (sti))
        return result;
    result.sti = (float) sti;
    result.rating = stiRating (sti);
    return result;
}

// The thresholds are inclusive; for example, exactly 0.6 rates Good.
const char* stiRating (double sti)
{
    if (sti >= 0.75)
        return "Excellent";
    if (sti >= 0.6)
        return "Good";
    if (sti >= 0.45)
        return "Fair";
    if (sti >= 0.3)
        return "Poor";
    return "Bad";
}
