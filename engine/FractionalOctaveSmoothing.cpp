#include "engine/FractionalOctaveSmoothing.h"

#include <algorithm>
#include <cmath>

const std::array<float, 5> octaveFractionChoices{1.0f / 3.0f, 1.0f / 6.0f, 1.0f / 12.0f, 1.0f / 24.0f, 0.0f};

float octaveFractionForId (int id)
{
    return octaveFractionChoices[(size_t) (std::clamp (id, 1, 5) - 1)];
}

void smoothFractionalOctave (std::vector<float>& dB, double sampleRate, float octaveFraction)
{
    if (!(octaveFraction > 0.0f) || dB.size () < 4)
        return;

    const int n = (int) dB.size ();
    const int last = n - 1;
    const double b = octaveFraction;
    // Any positive spacing gives the same windows; a bad rate must not turn them into NaN.
    const double rate = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 48000.0;
    const double df = rate * 0.5 / std::max (last, 1);

    // Double prefix sums keep the small powers of quiet high bins resolvable.
    std::vector<double> prefix ((size_t) n + 1, 0.0);
    for (int k = 0; k < n; ++k)
        prefix[(size_t) k + 1] = prefix[(size_t) k] + std::pow (10.0, 0.1 * (double) dB[(size_t) k]);

    const double lowFactor = std::pow (2.0, -b / 2.0);
    const double highFactor = std::pow (2.0, b / 2.0);

    std::vector<float> out (dB);
    for (int i = 1; i <= last; ++i)
    {
        const double f = i * df;
        auto toIndex = [last] (double v)
        {
            // Truncate toward zero, then clamp into [1, last]; huge values must not overflow an int.
            if (!(v >= 1.0))
                return 1;
            if (v >= (double) last)
                return last;
            return (int) v;
        };
        const int lo = toIndex (lowFactor * f / df);
        const int hi = toIndex (highFactor * f / df);
        if (hi > lo)
        {
            const double meanPower = (prefix[(size_t) hi + 1] - prefix[(size_t) lo]) / (double) (hi - lo + 1);
            out[(size_t) i] = (float) (10.0 * std::log10 (meanPower + 1e-20));
        }
    }
    dB.swap (out);
}

void smoothFractionalOctave (std::vector<float>& dB, float octaveFraction)
{
    if (!(octaveFraction > 0.0f) || dB.size () < 4)
        return;
    smoothFractionalOctave (dB, 48000.0, octaveFraction);
    dB[0] = dB[1];
}
