/*
 * Computes the target curves on a fixed 301-point grid. targetBaseLevelDb gives the shape of each
 * fixed id, customCurveLevelDb reads the editor's band gains, and targetTiltDb adds the tilt.
 * buildTargetCurve picks among these by id, with Bass Boost built on the Harman In-Car curve, and
 * fills a local vector that replaces the output only on success.
 */
#include "tuning/TargetCurves.h"

#include <algorithm>
#include <cmath>
#include <utility>

const std::vector<float>& targetCurveGrid ()
{
    // Built once on first use and kept for the program's life, so the returned reference stays
    // valid. Exponents 0, 100, 200 and 300 give 20 Hz, 200 Hz, 2 kHz and 20 kHz: 100 points per
    // decade.
    static const std::vector<float> grid = []
    {
        std::vector<float> f ((size_t) targetGridSize);
        for (int i = 0; i < targetGridSize; ++i)
            f[(size_t) i] = 20.0f * std::pow (1000.0f, (float) i / 300.0f);
        return f;
    }();
    return grid;
}

float targetBaseLevelDb (int curveId, float f)
{
    // Each lower bound is strict as written, so a breakpoint takes the segment above it.
    switch (curveId)
    {
    case 1:
        // Harman In-Car: 1.4 dB at 20 Hz, 0 dB from 200 Hz to 2 kHz, -1.5 dB at 6 kHz and -9 dB at
        // 20 kHz.
        if (f < 60.0f)
            return 3.0f * std::log10 (60.0f / f);
        if (f < 200.0f)
            return 2.0f * (1.0f - (f - 60.0f) / 140.0f);
        if (f < 2000.0f)
            return 0.0f;
        if (f < 10000.0f)
            return -3.0f * (f - 2000.0f) / 8000.0f;
        return -3.0f - 6.0f * (f - 10000.0f) / 10000.0f;
    case 8:
        if (f < 80.0f)
            return 2.0f * std::log10 (80.0f / f);
        if (f < 250.0f)
            return 2.0f * (1.0f - (f - 80.0f) / 170.0f);
        if (f < 2000.0f)
            return 0.0f;
        // Above 2 kHz the curve falls 2 dB per octave: -4 dB at 8 kHz.
        return -2.0f * std::log2 (f / 2000.0f);
    case 2:
        if (f < 100.0f)
            return 2.5f * std::log10 (100.0f / f);
        if (f < 300.0f)
            return 2.5f * (1.0f - (f - 100.0f) / 200.0f);
        if (f < 2000.0f)
            return 0.0f;
        if (f < 12000.0f)
            return -4.0f * (f - 2000.0f) / 10000.0f;
        return -4.0f - 8.0f * (f - 12000.0f) / 8000.0f;
    case 9:
        // House Curve: -1 dB per octave above 500 Hz, so -3 dB at 4 kHz.
        return f > 500.0f ? -std::log2 (f / 500.0f) : 0.0f;
    case 10:
        // V-Shape: 4.4 dB at 20 Hz, -2 dB at 3 kHz, 3 dB at 8 kHz and 5 dB at 16 kHz.
        if (f < 150.0f)
            return 5.0f * std::log10 (150.0f / f);
        if (f < 800.0f)
            return 5.0f * (1.0f - (f - 150.0f) / 650.0f);
        if (f < 3000.0f)
            return -2.0f * (f - 800.0f) / 2200.0f;
        if (f < 8000.0f)
            return 5.0f * (f - 3000.0f) / 5000.0f - 2.0f;
        return 2.0f * std::log2 (f / 8000.0f) + 3.0f;
    case 5:
        if (f < 100.0f)
            return 3.0f;
        if (f < 1000.0f)
            return 3.0f * (1.0f - (f - 100.0f) / 900.0f);
        if (f < 3000.0f)
            return 0.0f;
        return -10.0f * (f - 3000.0f) / 17000.0f;
    case 6:
        // Diffuse Field rises to 7 dB at 3 kHz and is back at 0 dB at 8 kHz.
        if (f < 1000.0f)
            return 0.0f;
        if (f < 3000.0f)
            return 7.0f * (f - 1000.0f) / 2000.0f;
        if (f < 8000.0f)
            return 7.0f - 7.0f * (f - 3000.0f) / 5000.0f;
        return -3.0f * std::log2 (f / 8000.0f);
    case 7:
        return f > 2000.0f ? -3.0f * std::log2 (f / 2000.0f) : 0.0f;
    // Flat (3), Bass Boost (4) and any unknown id land here at 0 dB; buildTargetCurve builds id 4
    // on its own.
    default:
        return 0.0f;
    }
}

float targetTiltDb (float tiltDbPerOct, float hz)
{
    // The pivot is 1 kHz: a tilt of +1 dB/oct gives +2 dB at 4 kHz and -2 dB at 250 Hz.
    return tiltDbPerOct * std::log2 (hz / 1000.0f);
}

float customCurveLevelDb (const std::vector<float>& c, const std::vector<float>& g, float f)
{
    const size_t n = std::min (c.size (), g.size ());
    if (n == 0)
        return 0.0f;
    if (f <= c[0])
        return g[0];
    if (f >= c[n - 1])
        return g[n - 1];
    size_t j = 1;
    // Linear search for the first centre at or above f; it assumes the centres ascend.
    while (j < n - 1 && f > c[j])
        ++j;
    const float span = std::log (c[j]) - std::log (c[j - 1]);
    // Example: centres at 100 and 200 Hz with gains 0 and 6 dB give 3 dB at 141 Hz, the
    // log-frequency midpoint. Coinciding centres take the lower one's gain.
    const float w = span > 1.0e-6f ? (std::log (f) - std::log (c[j - 1])) / span : 0.0f;
    return g[j - 1] + w * (g[j] - g[j - 1]);
}

void harmanInCarCurve (std::vector<float>& out, float tilt)
{
    const auto& grid = targetCurveGrid ();
    out.resize (grid.size ());
    for (size_t i = 0; i < grid.size (); ++i)
        out[i] = targetBaseLevelDb (1, grid[i]) + targetTiltDb (tilt, grid[i]);
}

bool buildTargetCurve (int curveId, float tilt, const std::vector<float>& customCentresHz,
                       const std::vector<float>& customGainsDb, std::vector<float>& out)
{
    if (curveId < 1 || curveId > customTargetCurveId)
        return false;

    const auto& grid = targetCurveGrid ();
    std::vector<float> curve;
    if (curveId == 1 || curveId == 4)
    {
        harmanInCarCurve (curve, tilt);
        // Bass Boost: 3 dB per octave more below 200 Hz.
        if (curveId == 4)
            for (size_t i = 0; i < grid.size (); ++i)
                if (grid[i] < 200.0f)
                    curve[i] += 3.0f * std::log2 (200.0f / grid[i]);
    }
    else
    {
        curve.resize (grid.size ());
        for (size_t i = 0; i < grid.size (); ++i)
        {
            const float base = curveId == customTargetCurveId
                                   ? customCurveLevelDb (customCentresHz, customGainsDb, grid[i])
                                   : targetBaseLevelDb (curveId, grid[i]);
            curve[i] = base + targetTiltDb (tilt, grid[i]);
        }
    }
    // Assigned only after the whole curve is built, so the caller's out never holds a partial
    // curve.
    out = std::move (curve);
    return true;
}
