/*
 * Checks findResonancePeak on magnitude arrays built as a 6 Ohm floor with Gaussian bumps, one
 * table row per rule. Fewer than 16 points, a zero or negative minimum, a monotonic rise and a
 * peak too close to the end all give -1. A peak 20 % above the minimum is found, while one only 10
 * % above is not. A tie returns the lower index, and of two peaks the larger wins.
 */
#include "measure/ResonancePeak.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A flat 6 Ω curve with a Gaussian bump of the given height at `centre`.
std::vector<float> curve (int n, int centre, float peak, float width = 2.0f)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = 6.0f + (peak - 6.0f) * std::exp (-0.5f * std::pow ((float) (i - centre) / width, 2.0f));
    return v;
}
} // namespace

TEST (ResonancePeak, EdgeCases)
{
    // Samples 30 and 31 are set equal so that the tie rule decides the result.
    auto flatTop = curve (64, 30, 20.0f, 4.0f);
    flatTop[30] = flatTop[31] = 25.0f;
    auto twoPeaks = curve (200, 50, 30.0f, 3.0f);
    const auto second = curve (200, 140, 40.0f, 3.0f);
    for (size_t i = 0; i < twoPeaks.size (); ++i)
        twoPeaks[i] = std::max (twoPeaks[i], second[i]);
    auto zeroMin = curve (64, 30, 20.0f);
    zeroMin[0] = 0.0f;
    auto negativeMin = curve (64, 30, 20.0f);
    negativeMin[5] = -1.0f;
    // A 16-point curve minus its last point gives the 15-point case, one point under the minimum
    // length.
    auto fifteen = curve (16, 8, 20.0f);
    fifteen.pop_back ();

    struct Case
    {
        const char* name;
        std::vector<float> v;
        int expected;
    };
    const Case cases[] = {
        {"15 points", fifteen, -1},
        {"16 points, clear peak in the middle (w = 3)", curve (16, 8, 20.0f), 8},
        {"1000 points, peak at 500 (w = 10)", curve (1000, 500, 30.0f, 8.0f), 500},
        {"1000 points, peak at 988, last centre", curve (1000, 988, 30.0f, 8.0f), 988},
        {"1000 points, peak at 995 beyond the last centre", curve (1000, 995, 30.0f, 8.0f), -1},
        {"flat top of two equal samples: lower index", flatTop, 30},
        {"minimum 0", zeroMin, -1},
        {"negative minimum", negativeMin, -1},
        {"peak only 10 % above the minimum", curve (100, 50, 6.6f, 5.0f), -1},
        {"peak 20 % above the minimum", curve (100, 50, 7.2f, 5.0f), 50},
        {"largest of two candidates", twoPeaks, 140},
        {"monotonic rise",
         []
         {
             std::vector<float> v (50);
             for (int i = 0; i < 50; ++i)
                 v[(size_t) i] = 1.0f + (float) i;
             return v;
         }(),
         -1},
        {"empty", {}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ (findResonancePeak (c.v), c.expected) << c.name;
}
