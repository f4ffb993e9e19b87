/*
 * Finds a loudspeaker's resonance as the highest qualifying local maximum of an impedance
 * magnitude curve. findResonancePeak searches an evenly spaced curve with a window proportional to
 * its length. findResonanceOnLogGrid first resamples a linearly spaced curve onto a 1/48-octave
 * grid. It runs the same search there and maps the grid peak back to the largest original point
 * within one grid step of it.
 */
#include "measure/ResonancePeak.h"

#include <algorithm>
#include <cmath>

int findResonancePeak (const std::vector<float>& magnitude)
{
    const int n = (int) magnitude.size ();
    if (n < 16)
        return -1;
    const float minimum = *std::min_element (magnitude.begin (), magnitude.end ());
    if (!(minimum > 0.0f))
        return -1;

    const auto& v = magnitude;
    // The window scales with the curve: 1000 points give w = 10, and 200 points give w = 3.
    const int w = std::max (3, n / 100);
    int best = -1;
    // The upper bound keeps i + w at or below n - 2.
    for (int i = w; i <= n - w - 2; ++i)
    {
        if (!(v[(size_t) i] > v[(size_t) (i - w)] && v[(size_t) i] > v[(size_t) (i + w)]))
            continue;
        // The peak must stand 15 % above the minimum: with a 6 Ohm minimum, it must reach at least
        // 6.9 Ohm.
        if (v[(size_t) i] < 1.15f * minimum)
            continue;
        const auto first = v.begin () + (i - w);
        const auto last = v.begin () + (i + w + 1);
        // The candidate must be the largest point within plus or minus w. An equal neighbour
        // passes, because the comparison is strict.
        if (*std::max_element (first, last) > v[(size_t) i])
            continue;
        // Of all the qualifying points, the highest wins; on a tie the lower index stays.
        if (best < 0 || v[(size_t) i] > v[(size_t) best])
            best = i;
    }
    return best;
}

int findResonanceOnLogGrid (const std::vector<float>& freqs, const std::vector<float>& magnitude)
{
    const size_t n = freqs.size ();
    if (n < 2 || magnitude.size () != n || !(freqs.front () > 0.0f) || !(freqs.back () > freqs.front ()))
        return -1;

    constexpr double step = 1.0 / 48.0; // octaves
    const double lo = freqs.front (), hi = freqs.back ();
    // For 20 Hz to 20 kHz: log2(1000) is about 9.97 octaves, times 48 is 478.3, which gives 478 +
    // 1 = 479 points.
    const int points = (int) std::floor (std::log2 (hi / lo) / step) + 1;

    // Mean of the points within half a step of each grid frequency; where the grid is finer
    // than the curve, linear interpolation between the two neighbours.
    std::vector<float> grid ((size_t) points);
    std::vector<double> gridHz ((size_t) points);
    // Grid centres only rise, so from only moves forward and the whole averaging pass scans freqs
    // once.
    size_t from = 0;
    for (int k = 0; k < points; ++k)
    {
        const double centre = lo * std::exp2 (k * step);
        const double bandLo = centre * std::exp2 (-0.5 * step), bandHi = centre * std::exp2 (0.5 * step);
        gridHz[(size_t) k] = centre;
        while (from < n && freqs[from] < bandLo)
            ++from;
        double sum = 0.0;
        int count = 0;
        // Each band is half-open, [bandLo, bandHi), so a point on a shared edge counts in one band
        // only.
        for (size_t i = from; i < n && freqs[i] < bandHi; ++i)
        {
            sum += magnitude[i];
            ++count;
        }
        if (count > 0)
        {
            grid[(size_t) k] = (float) (sum / count);
            continue;
        }
        const auto above = std::lower_bound (freqs.begin (), freqs.end (), (float) centre);
        // lower_bound gives the first frequency at or above the centre. At either end there is
        // only one neighbour, so its value is used.
        if (above == freqs.begin () || above == freqs.end ())
        {
            grid[(size_t) k] = magnitude[above == freqs.end () ? n - 1 : 0];
            continue;
        }
        const size_t j = (size_t) (above - freqs.begin ());
        const double t = (centre - freqs[j - 1]) / (double) (freqs[j] - freqs[j - 1]);
        grid[(size_t) k] = (float) (magnitude[j - 1] + t * (magnitude[j] - magnitude[j - 1]));
    }

    const int peak = findResonancePeak (grid);
    if (peak < 0)
        return -1;

    // The search band is one full step on each side, twice the half-step used for averaging.
    const double bandLo = gridHz[(size_t) peak] * std::exp2 (-step);
    const double bandHi = gridHz[(size_t) peak] * std::exp2 (step);
    int best = -1;
    for (size_t i = 0; i < n; ++i)
        if (freqs[i] >= bandLo && freqs[i] <= bandHi && (best < 0 || magnitude[i] > magnitude[(size_t) best]))
            best = (int) i;
    // lower_bound's index is clamped to n - 1 for a centre above the last frequency.
    if (best < 0) // a curve coarser than the band: its nearest point
    {
        const auto above = std::lower_bound (freqs.begin (), freqs.end (), (float) gridHz[(size_t) peak]);
        best = (int) std::min ((size_t) (above - freqs.begin ()), n - 1);
    }
    return best;
}
