/*
 * Turns a per-bin dB spectrum into eight octave-band levels and rates those levels against the NC
 * curve table. computeOctaveBandLevels builds a running power sum once, so each band costs one
 * subtraction and one logarithm. rateNoiseCriterion walks the curves from lowest to highest, and
 * noiseCriterionText turns the result into the label text, refusing to rate levels that are not
 * calibrated.
 */
#include "live/NoiseCriterion.h"

#include <algorithm>
#include <cmath>

const std::array<float, octaveBandCount> octaveBandCentres{63.0f,   125.0f,  250.0f,  500.0f,
                                                           1000.0f, 2000.0f, 4000.0f, 8000.0f};

const std::array<NcCurve, 11> ncCurves{{
    {15, {47, 36, 29, 22, 17, 14, 12, 11}},
    {20, {51, 40, 33, 26, 22, 19, 17, 16}},
    {25, {54, 44, 37, 31, 27, 24, 22, 21}},
    {30, {57, 48, 41, 35, 31, 29, 28, 27}},
    {35, {60, 52, 45, 40, 36, 34, 33, 32}},
    {40, {64, 56, 50, 45, 41, 39, 38, 37}},
    {45, {67, 60, 54, 49, 46, 44, 43, 42}},
    {50, {71, 64, 58, 54, 51, 49, 48, 47}},
    {55, {74, 67, 62, 58, 56, 54, 53, 52}},
    {60, {77, 71, 67, 63, 61, 59, 58, 57}},
    {65, {80, 75, 71, 68, 66, 64, 63, 62}},
}};

OctaveBandLevels computeOctaveBandLevels (const std::vector<float>& spectrumDb, double sampleRate)
{
    OctaveBandLevels levels;
    levels.fill (-120.0f);
    const int n = (int) spectrumDb.size ();
    if (n < 4 || !(sampleRate > 0.0))
        return levels;

    const int last = n - 1;
    // Bins run linearly from 0 Hz at index 0 to fs/2 at index last, so bin k sits at k*df. For n =
    // 8193 and fs = 48000, df = 24000/8192 ≈ 2.93 Hz.
    const double df = sampleRate * 0.5 / std::max (last, 1);
    // Double prefix sums: one power per bin, one logarithm per band.
    std::vector<double> prefix ((size_t) n + 1, 0.0);
    for (int k = 0; k < n; ++k)
        prefix[(size_t) k + 1] = prefix[(size_t) k] + std::pow (10.0, 0.1 * (double) spectrumDb[(size_t) k]);

    // Clamps a fractional bin position to [1, last], so the DC bin is never summed. A NaN fails
    // the first test and maps to 1.
    const auto toIndex = [last] (double v)
    {
        if (!(v >= 1.0))
            return 1;
        return v > (double) last ? last : (int) v;
    };
    for (int b = 0; b < octaveBandCount; ++b)
    {
        const double c = octaveBandCentres[(size_t) b];
        // For the 1000 Hz band at df ≈ 2.93 Hz: lo = 707.1/2.93 → 241 and hi = 1414.2/2.93 → 482.
        const int lo = toIndex (c / std::sqrt (2.0) / df);
        const int hi = toIndex (c * std::sqrt (2.0) / df);
        // When both edges fall into the same bin, as 63 Hz does with 47 Hz bins (lo and hi both
        // 1), the band keeps -120.
        if (hi > lo)
            levels[(size_t) b] = (float) (10.0 * std::log10 (prefix[(size_t) hi + 1] - prefix[(size_t) lo] + 1e-20));
    }
    return levels;
}

int rateNoiseCriterion (const OctaveBandLevels& levelsDbSpl)
{
    // ncCurves is ascending, so the first curve that passes is the lowest rating.
    for (const auto& curve : ncCurves)
    {
        bool passes = true;
        for (int b = 0; b < octaveBandCount; ++b)
            passes = passes && !(levelsDbSpl[(size_t) b] > curve.limitsDb[(size_t) b]);
        if (passes)
            return curve.nc;
    }
    return 0;
}

juce::String noiseCriterionText (bool calibrated, const OctaveBandLevels& levels)
{
    if (!calibrated)
        return "Measured: -- (calibrate first)";
    const int nc = rateNoiseCriterion (levels);
    return nc > 0 ? "Measured: NC-" + juce::String (nc) : juce::String ("Measured: > NC-65");
}
