/*
 * Builds per-channel target curves and scores measured spectra against them. Band edges come from
 * the channel id's suffix, or are detected from a measurement by looking for steep slopes on each
 * side of its loudest point. buildChannelTarget shapes a supplied curve, or a default one, with
 * those crossover filters, a tilt and a level on a fixed 240-point log grid, and
 * buildMultiChannelTarget power-sums several such targets. scoreAgainstTarget compares the shapes
 * of the measured and target curves, with their levels removed, inside the band and gives a score
 * and up to five corrections. Non-finite input gives empty or default results.
 */
#include "engine/ChannelTarget.h"

#include "engine/OutputChain.h"

#include <algorithm>
#include <cmath>

namespace
{
// buildMultiChannelTarget checks each channel target against this count before summing.
constexpr int gridPoints = 240;

bool allFinite (const std::vector<float>& v)
{
    return std::all_of (v.begin (), v.end (), [] (float x) { return std::isfinite (x); });
}

bool finiteBand (const ChannelTarget::Band& b)
{
    return std::isfinite (b.hpHz) && std::isfinite (b.lpHz);
}

double spectrumBinHz (double sampleRate, size_t n)
{
    // The n - 1 spacings cover 0 to fs/2, and max guards n == 1; for example, fs 48000 and n 1025
    // give 24000 / 1024 = 23.4375 Hz.
    return sampleRate * 0.5 / (double) std::max<size_t> (1, n - 1);
}

int clampedBin (double position, size_t n)
{
    // Clamping to 0..n-1 and then casting truncates a fractional position down to a valid bin
    // index.
    return (int) std::clamp (position, 0.0, (double) (n - 1));
}
} // namespace

ChannelTarget::Band defaultBandForChannel (const juce::String& channelId)
{
    ChannelTarget::Band b;
    // The tests run in this order, so an id that matches several patterns gets the first match,
    // and an id that matches none gets no filters.
    if (channelId.endsWith ("_tw"))
        b.hpHz = 2500.0f;
    else if (channelId.endsWith ("_mr"))
        b.hpHz = 300.0f, b.lpHz = 5000.0f;
    else if (channelId.endsWith ("_mw"))
        b.hpHz = 70.0f, b.lpHz = 3000.0f;
    else if (channelId.startsWith ("sub"))
        b.lpHz = 80.0f;
    else if (channelId.endsWith ("_wf"))
        b.hpHz = 50.0f, b.lpHz = 2000.0f;
    return b;
}

double filterMagnitudeDb (double hz, double sampleRate, float cutoffHz, int slope, int type, bool highPass)
{
    // Non-finite input gives 0 dB, the same as no filter, so one bad value cannot spoil the summed
    // target.
    if (!std::isfinite (hz) || !std::isfinite (sampleRate) || sampleRate <= 0.0 || !std::isfinite (cutoffHz))
        return 0.0;
    // The very design the engine's preview runs, so the plot and the sound agree.
    return crossoverMagnitudeDb (hz, sampleRate, cutoffHz, slope, type, highPass);
}

float interpolateCurve (const std::vector<float>& xs, const std::vector<float>& ys, float x)
{
    if (xs.empty () || xs.size () != ys.size () || !std::isfinite (x))
        return 0.0f;
    if (x <= xs.front ())
        return ys.front ();
    if (x >= xs.back ())
        return ys.back ();
    // For an x strictly inside the range, i falls between 1 and size - 1; for example, xs {100,
    // 200}, ys {0, 6} and x 150 give i 1, fraction 0.5 and y 3.
    const size_t i = (size_t) (std::lower_bound (xs.begin (), xs.end (), x) - xs.begin ());
    if (i == 0 || i >= xs.size ())
        return i == 0 ? ys.front () : ys.back ();
    const float span = xs[i] - xs[i - 1];
    // Repeated x values give a span of 0, so the left value is used.
    const float fraction = span > 0.0f ? (x - xs[i - 1]) / span : 0.0f;
    const float y = ys[i - 1] + (ys[i] - ys[i - 1]) * fraction;
    return std::isfinite (y) ? y : 0.0f;
}

float bandPowerMeanDb (const std::vector<float>& spectrumDb, double binHz, float centreHz, float widthOctaves)
{
    const size_t n = spectrumDb.size ();
    if (n == 0 || !std::isfinite (binHz) || binHz <= 0.0 || !std::isfinite (centreHz) || !std::isfinite (widthOctaves))
        return 0.0f;
    // The edges sit half the width away on each side; for 1/6 octave the factors are about 0.944
    // and 1.059.
    const float down = std::pow (2.0f, -widthOctaves / 2.0f);
    const float up = std::pow (2.0f, widthOctaves / 2.0f);
    int lo = clampedBin ((double) down * centreHz / binHz, n);
    int hi = clampedBin ((double) up * centreHz / binHz, n);
    if (lo > hi)
        std::swap (lo, hi);
    double sum = 0.0;
    for (int k = lo; k <= hi; ++k)
        sum += std::pow (10.0, 0.1 * spectrumDb[(size_t) k]);
    // lo <= hi after the swap, so at least one bin is counted.
    const double db = 10.0 * std::log10 (sum / (hi - lo + 1) + 1e-20);
    return std::isfinite (db) ? (float) db : 0.0f;
}

bool detectBandFromResponse (const std::vector<float>& spectrumDb, double sampleRate, ChannelTarget::Band& out)
{
    // Resetting first means every early false return leaves out with no filters.
    out = ChannelTarget::Band{};
    const size_t n = spectrumDb.size ();
    if (n < 16 || !std::isfinite (sampleRate) || sampleRate <= 0.0 || !allFinite (spectrumDb))
        return false;

    const double binHz = spectrumBinHz (sampleRate, n);
    constexpr int points = 160;
    float freq[points];
    double level[points];
    for (int i = 0; i < points; ++i)
    {
        // The grid has 160 log-spaced points from 20 Hz to 20 kHz (20 × 1000).
        freq[i] = 20.0f * std::pow (1000.0f, (float) i / (float) (points - 1));
        level[i] = bandPowerMeanDb (spectrumDb, binHz, freq[i], 1.0f / 6.0f);
    }

    // q is octaves per grid step: log2(1000) / 159 ≈ 0.0627.
    const double q = std::log2 (1000.0) / (points - 1);
    // h is the number of steps on each side, chosen so the slope is taken over about a third of an
    // octave: 0.333 / 0.0627 × 0.5 ≈ 2.66, which rounds to 3.
    const int h = std::max (1, (int) std::lround (0.333 / q * 0.5));
    const auto slopeAt = [&] (int j)
    {
        const int a = std::max (j - h, 0), b = std::min (j + h, points - 1);
        // The result is in dB per octave; near the ends the window is clipped and so shorter.
        return b > a ? (level[b] - level[a]) / ((b - a) * q) : 0.0;
    };

    // The search walks outward from the loudest point. The high-pass edge is the first point below
    // it that rises at 12 dB/oct or more, and the low-pass edge is the first point above it that
    // falls that steeply.
    const int peak = (int) (std::max_element (level, level + points) - level);
    for (int j = peak; j >= 1; --j)
    {
        if (slopeAt (j) >= 12.0)
        {
            out.hpHz = freq[j];
            break;
        }
    }
    for (int j = peak; j <= points - 2; ++j)
    {
        if (slopeAt (j) <= -12.0)
        {
            out.lpHz = freq[j];
            break;
        }
    }
    // Edges found at the very ends of the grid count as no filter.
    if (out.hpHz < 22.0f)
        out.hpHz = 0.0f;
    if (out.lpHz > 19000.0f)
        out.lpHz = 0.0f;
    // Returns false when both edges exist but are less than an octave apart, for example hp 1000
    // and lp 1800; out still holds those edges.
    return !(out.hpHz > 0.0f && out.lpHz > 0.0f && out.lpHz < 2.0f * out.hpHz);
}

void buildChannelTarget (const std::vector<float>& targetFreqs, const std::vector<float>& targetDb,
                         const ChannelTarget::Band& band, const TargetPreference& preference, double sampleRate,
                         std::vector<float>& outFreqs, std::vector<float>& outDb)
{
    outFreqs.clear ();
    outDb.clear ();
    // An empty or mismatched curve is not an error: the default curve is used instead.
    const bool usable = !targetFreqs.empty () && targetFreqs.size () == targetDb.size ();
    // A curve with holes in it, or settings that are no numbers, give no target at all.
    if ((usable && (!allFinite (targetFreqs) || !allFinite (targetDb))) || !finiteBand (band) ||
        !std::isfinite (preference.tiltDbPerOct) || !std::isfinite (preference.levelDb))
        return;

    // A missing or invalid rate falls back to 48 kHz for the filter shapes.
    const double fs = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 48000.0;
    outFreqs.resize (gridPoints);
    outDb.resize (gridPoints);
    for (int i = 0; i < gridPoints; ++i)
    {
        const float f = 20.0f * std::pow (1000.0f, (float) i / (float) (gridPoints - 1));
        const float base =
            usable ? interpolateCurve (targetFreqs, targetDb, f) : -3.0f * std::log2 (std::max (f, 2000.0f) / 2000.0f);
        outFreqs[(size_t) i] = f;
        // The tilt pivots at 1 kHz; for example, +1 dB/oct adds about -3.3 dB at 100 Hz.
        outDb[(size_t) i] =
            (float) (preference.tiltDbPerOct * std::log2 (f / 1000.0f) + base +
                     filterMagnitudeDb (f, fs, band.hpHz, band.hpSlope, band.hpType, true) +
                     filterMagnitudeDb (f, fs, band.lpHz, band.lpSlope, band.lpType, false) + preference.levelDb);
    }
    // Settings so extreme that a point overflows give no target rather than a broken one.
    if (!allFinite (outDb))
    {
        outFreqs.clear ();
        outDb.clear ();
    }
}

void buildMultiChannelTarget (const std::vector<float>& targetFreqs, const std::vector<float>& targetDb,
                              const std::vector<ChannelTarget::Band>& bands, const TargetPreference& preference,
                              double sampleRate, std::vector<float>& outFreqs, std::vector<float>& outDb)
{
    outFreqs.clear ();
    outDb.clear ();
    if (bands.empty ())
        return;
    if (bands.size () == 1)
    {
        buildChannelTarget (targetFreqs, targetDb, bands.front (), preference, sampleRate, outFreqs, outDb);
        return;
    }

    // Each band's target is added here as linear power.
    std::vector<double> acc (gridPoints, 0.0);
    std::vector<float> freqs, db;
    for (const auto& band : bands)
    {
        buildChannelTarget (targetFreqs, targetDb, band, preference, sampleRate, freqs, db);
        // The outputs were cleared above, so this return leaves them empty.
        if (db.size () != (size_t) gridPoints)
            return; // one unusable band spoils the sum
        for (size_t i = 0; i < acc.size (); ++i)
            acc[i] += std::pow (10.0, db[i] / 10.0);
    }
    // The grid does not depend on the band, so the frequencies from the last band serve for all of
    // them.
    outFreqs = freqs;
    outDb.resize (gridPoints);
    for (size_t i = 0; i < acc.size (); ++i)
        outDb[i] = (float) (10.0 * std::log10 (acc[i] + 1e-30));
    if (!allFinite (outDb))
    {
        outFreqs.clear ();
        outDb.clear ();
    }
}

TargetScore scoreAgainstTarget (const std::vector<float>& measuredDb, double sampleRate,
                                const std::vector<float>& targetFreqs, const std::vector<float>& targetDb,
                                const ChannelTarget::Band& band)
{
    TargetScore r;
    if (measuredDb.empty () || targetFreqs.empty () || targetFreqs.size () != targetDb.size () ||
        !std::isfinite (sampleRate) || sampleRate <= 0.0 || !finiteBand (band) || !allFinite (measuredDb) ||
        !allFinite (targetFreqs) || !allFinite (targetDb))
        return r;

    constexpr float thirdOctave = 1.259921f;
    // The scoring band stays a third of an octave inside each crossover edge; for example, hp 100
    // and lp 2000 give about 126 to 1587 Hz.
    const float lo = std::clamp (band.hpHz > 0.0f ? band.hpHz * thirdOctave : 20.0f, 20.0f, 20000.0f);
    const float hi = std::clamp (band.lpHz > 0.0f ? band.lpHz / thirdOctave : 20000.0f, 20.0f, 20000.0f);
    r.loHz = lo;
    r.hiHz = hi;
    // The band must span at least an octave; loHz and hiHz are already set so the band can still
    // be shown.
    if (hi < 2.0f * lo)
        return r;

    const double binHz = spectrumBinHz (sampleRate, measuredDb.size ());
    constexpr int points = 49;
    float measured[points], target[points];
    double meanM = 0.0, meanT = 0.0;
    for (int i = 0; i < points; ++i)
    {
        // The 49 points are log-spaced from lo to hi.
        const float g = lo * std::pow (hi / lo, (float) i / (float) (points - 1));
        measured[i] = bandPowerMeanDb (measuredDb, binHz, g, 1.0f / 6.0f);
        target[i] = interpolateCurve (targetFreqs, targetDb, g);
        meanM += measured[i];
        meanT += target[i];
    }
    meanM /= points;
    meanT /= points;

    double sq = 0.0;
    for (int i = 0; i < points; ++i)
    {
        // Subtracting each curve's mean removes any level offset, so only the difference in shape
        // is scored.
        const double d = (measured[i] - meanM) - (target[i] - meanT);
        sq += d * d;
    }
    const double rms = std::sqrt (sq / points);
    r.rmsDb = (float) rms;
    // Each dB of RMS costs 8.33 points: 3 dB scores 75, and 12 dB or more scores 0.
    r.score = (float) std::clamp (100.0 - rms * 8.333333, 0.0, 100.0);

    const auto meanMf = (float) meanM, meanTf = (float) meanT;
    for (float fc : isoBandCentres ())
    {
        if (fc < lo || fc > hi)
            continue;
        // Each centre inside the band is compared over a third of an octave, against the same
        // means as the score.
        const float dev = (bandPowerMeanDb (measuredDb, binHz, fc, 1.0f / 3.0f) - meanMf) -
                          (interpolateCurve (targetFreqs, targetDb, fc) - meanTf);
        if (std::abs (dev) < 1.0f)
            continue;
        // The gain cancels the deviation, rounded to 0.5 dB; for example, dev 2.3 gives
        // round(-4.6) × 0.5 = -2.5 dB.
        r.corrections.push_back ({fc, std::round (-2.0f * dev) * 0.5f, dev});
    }
    // The sort is stable, so equal deviations keep the order of the band centres.
    std::stable_sort (r.corrections.begin (), r.corrections.end (),
                      [] (const BandCorrection& a, const BandCorrection& b)
                      { return std::abs (a.deviationDb) > std::abs (b.deviationDb); });
    if (r.corrections.size () > 5)
        r.corrections.resize (5);
    // valid is set only when scoring ran to the end.
    r.valid = true;
    return r;
}
