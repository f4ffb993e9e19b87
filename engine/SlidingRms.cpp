#include "engine/SlidingRms.h"

#include <algorithm>
#include <cmath>

void SlidingRms::reset (int windowSamples)
{
    ring.assign ((size_t) std::max (1, windowSamples), 0.0f);
    writeIndex = 0;
    count = 0;
    sumSquares = 0.0;
}

void SlidingRms::push (const float* samples, int numSamples)
{
    const int n = (int) ring.size ();
    if (n == 0 || samples == nullptr || numSamples <= 0)
        return;

    float* const slots = ring.data ();
    double sum = sumSquares;
    int index = writeIndex;
    for (int i = 0; i < numSamples; ++i)
    {
        // A NaN or infinite sample would spoil the sum for good (inf - inf is NaN): it enters as 0.
        const float in = std::isfinite (samples[i]) ? samples[i] : 0.0f;
        const double x = in;
        const double old = slots[index];
        // float squares are exact in double, so only the running add rounds
        sum += x * x - old * old;
        slots[index] = in;
        if (++index == n)
            index = 0;
    }
    sumSquares = sum;
    writeIndex = index;
    count = (int) std::min ((long long) count + numSamples, (long long) n);

    const double meanSquare = std::max (sumSquares, 0.0) / std::max (count, 1);
    levelDb.exchange ((float) (20.0 * std::log10 (std::sqrt (meanSquare) + 1e-10)));
}
