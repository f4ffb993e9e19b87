/*
 * Band arithmetic for the live EQ. It averages a curve given in dB per linear bin around each ISO
 * band centre and measures each band against the band nearest 1 kHz, relative to a target curve.
 * It turns those deviations into bounded gain steps, sums recommended gains into bands, and
 * resamples curves onto a 100-point display grid. No function keeps state, apart from the grid
 * that is built once.
 */
#include "live/LiveEQMath.h"

#include "engine/OutputChain.h"

#include <algorithm>
#include <cmath>

float defaultLiveEqTarget (float hz)
{
    // Zero, negative and NaN frequencies give 0 dB.
    if (!(hz > 0.0f))
        return 0.0f;
    // The target is flat up to 2 kHz and falls 3 dB per octave above it, so 8 kHz gives -6 dB.
    return -3.0f * std::log2 (std::max (hz, 2000.0f) / 2000.0f);
}

std::pair<int, int> liveEqBandWindow (float centreHz, double binHz, int n)
{
    int c = (int) ((double) centreHz / binHz);
    c = std::clamp (c, 1, std::max (1, n - 1));
    // The half-width is 8% of the centre bin, at least 1. For example, c = 100 gives bins 92..108,
    // and c = 20 gives 19..21.
    int h = (int) (0.08 * c);
    if (h < 2)
        h = 1;
    return {std::max (c - h, 0), std::min (c + h, n - 1)};
}

namespace
{
// The band closest to 1 kHz in octaves; on a tie the first band wins.
int referenceBand (const std::vector<float>& centres)
{
    int best = 0;
    double bestDistance = 1.0e30;
    for (size_t i = 0; i < centres.size (); ++i)
    {
        const double d = std::abs (std::log2 ((double) centres[i] / 1000.0));
        if (d < bestDistance)
        {
            bestDistance = d;
            best = (int) i;
        }
    }
    return best;
}

float windowMean (const std::vector<float>& values, std::pair<int, int> window)
{
    // An empty window reads as 0 dB.
    if (window.second < window.first)
        return 0.0f;
    double sum = 0.0;
    for (int k = window.first; k <= window.second; ++k)
        sum += values[(size_t) k];
    return (float) (sum / (double) (window.second - window.first + 1));
}
} // namespace

LiveEqGains bandWindowMeans (const std::vector<float>& values, double binHz)
{
    LiveEqGains out{};
    // Empty input or a bin width that is not positive yields all-zero gains.
    if (values.empty () || !(binHz > 0.0))
        return out;
    const auto& centres = isoBandCentres ();
    for (int i = 0; i < liveEqBands; ++i)
        out[(size_t) i] = windowMean (values, liveEqBandWindow (centres[(size_t) i], binHz, (int) values.size ()));
    return out;
}

LiveEqGains computeBandDeviations (const std::vector<float>& curveDb, double binHz,
                                   const std::function<float (float)>& targetDb)
{
    LiveEqGains out{};
    if (curveDb.size () < 4 || !(binHz > 0.0))
        return out;
    const auto& centres = isoBandCentres ();
    const auto levels = bandWindowMeans (curveDb, binHz);
    const int ref = referenceBand (centres);
    const float refTarget = targetDb (centres[(size_t) ref]);
    for (int i = 0; i < liveEqBands; ++i)
        out[(size_t) i] = (levels[(size_t) i] - levels[(size_t) ref]) - (targetDb (centres[(size_t) i]) - refTarget);
    return out;
}

float autoEqCorrectedGain (float gainDb, float deviationDb, float weight)
{
    // Deviations under 0.8 dB (and NaN) leave the gain unchanged, so small errors cause no
    // correction.
    if (!(std::abs (deviationDb) >= 0.8f))
        return gainDb;
    // For example, a +3 dB deviation gives -2.1, clamped to -1.5, then scaled by the weight; the
    // new gain stays within ±12 dB.
    const float step = std::clamp (-0.7f * deviationDb, -1.5f, 1.5f) * weight;
    return std::clamp (gainDb + step, -12.0f, 12.0f);
}

float coherenceWeight (float meanCoherence)
{
    // A mean coherence of 0.3 or less gives weight 0, 0.5 gives 0.5, and 0.7 or more gives 1.
    return std::clamp ((meanCoherence - 0.3f) / 0.4f, 0.0f, 1.0f);
}

int nearestIsoBand (float hz)
{
    if (!(hz > 0.0f) || !std::isfinite (hz))
        return -1;
    const auto& centres = isoBandCentres ();
    int best = 0;
    double bestDistance = 1.0e30;
    for (size_t i = 0; i < centres.size (); ++i)
    {
        const double d = std::abs (std::log2 ((double) centres[i] / (double) hz));
        if (d < bestDistance)
        {
            bestDistance = d;
            best = (int) i;
        }
    }
    return best;
}

LiveEqGains recommendedBandGains (const std::vector<std::pair<float, float>>& frequencyAndGain)
{
    LiveEqGains gains{};
    for (const auto& [hz, db] : frequencyAndGain)
    {
        const int k = nearestIsoBand (hz);
        if (k < 0 || !std::isfinite (db))
            continue;
        // Frequencies nearest the same band add together; the clamp applies after each addition.
        gains[(size_t) k] = std::clamp (gains[(size_t) k] + db, -12.0f, 12.0f);
    }
    return gains;
}

const std::vector<float>& liveEqDisplayGrid ()
{
    static const std::vector<float> grid = makeBandFrequencies (100);
    return grid;
}

std::vector<float> resampleToDisplayGrid (const std::vector<float>& dB, double sampleRate)
{
    const auto& f = liveEqDisplayGrid ();
    const size_t points = f.size ();
    std::vector<float> out (points, -200.0f);
    if (dB.empty () || points < 2)
        return out;

    const int d = (int) dB.size () - 1;
    const double b = sampleRate * 0.5 / (double) std::max (d, 1);
    for (size_t i = 0; i < points; ++i)
    {
        const double fi = f[i];
        // Each point's edges are the geometric means with its neighbours; the two end points
        // mirror the inner neighbour's distance.
        const double lower = i == 0 ? fi * fi / (double) f[1] : std::sqrt ((double) f[i - 1] * fi);
        const double upper = i + 1 == points ? fi * fi / (double) f[points - 2] : std::sqrt (fi * (double) f[i + 1]);
        int lo = std::clamp ((int) (lower / b), 0, d);
        int hi = std::clamp ((int) (upper / b), 0, d);
        if (lo > hi)
            std::swap (lo, hi);
        double sum = 0.0;
        for (int k = lo; k <= hi; ++k)
            sum += std::pow (10.0, 0.1 * (double) dB[(size_t) k]);
        out[i] = (float) (10.0 * std::log10 (sum / (double) (hi - lo + 1) + 1e-20));
    }
    return out;
}
