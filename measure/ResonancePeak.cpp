#include "measure/ResonancePeak.h"

#include <algorithm>

int findResonancePeak (const std::vector<float>& magnitude)
{
    const int n = (int) magnitude.size ();
    if (n < 16)
        return -1;
    const float minimum = *std::min_element (magnitude.begin (), magnitude.end ());
    if (!(minimum > 0.0f))
        return -1;

    const auto& v = magnitude;
    const int w = std::max (3, n / 100);
    int best = -1;
    for (int i = w; i <= n - w - 2; ++i)
    {
        if (!(v[(size_t) i] > v[(size_t) (i - w)] && v[(size_t) i] > v[(size_t) (i + w)]))
            continue;
        if (v[(size_t) i] < 1.15f * minimum)
            continue;
        const auto first = v.begin () + (i - w);
        const auto last = v.begin () + (i + w + 1);
        if (*std::max_element (first, last) > v[(size_t) i])
            continue;
        if (best < 0 || v[(size_t) i] > v[(size_t) best])
            best = i;
    }
    return best;
}
