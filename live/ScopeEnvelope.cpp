#include "live/ScopeEnvelope.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace scope
{
std::vector<ColumnSpan> columnSpans (const float* samples, size_t n, int columns, double start, double extent,
                                     float reach)
{
    std::vector<ColumnSpan> spans;
    if (n == 0 || columns <= 0 || !(extent > 0.0))
        return spans;
    spans.resize ((size_t) columns);

    const double perColumn = (double) n / extent; // samples per column
    const double lastPosition = (double) (n - 1);
    const float gap = std::numeric_limits<float>::quiet_NaN ();
    // The line's value at sample position t (0 .. n - 1); not a number where it has a gap.
    const auto valueAt = [&] (double t)
    {
        const auto i = (size_t) t;
        if (i + 1 >= n)
            return samples[n - 1];
        const auto f = (float) (t - (double) i);
        if (f == 0.0f)
            return samples[i];
        const float a = samples[i], b = samples[i + 1];
        if (!std::isfinite (a) || !std::isfinite (b))
            return gap;
        return a + f * (b - a);
    };

    for (int c = 0; c < columns; ++c)
    {
        // The column and its reach in sample positions, limited to where the line runs.
        const double from = std::max (0.0, ((double) c - (double) reach - start) * perColumn);
        const double to = std::min (lastPosition, ((double) c + 1.0 + (double) reach - start) * perColumn);
        if (from > lastPosition || to < 0.0)
            continue;
        float lo = std::numeric_limits<float>::infinity (), hi = -lo;
        const auto take = [&] (float v)
        {
            if (std::isfinite (v))
            {
                lo = std::min (lo, v);
                hi = std::max (hi, v);
            }
        };
        take (valueAt (from));
        if (to > from)
        {
            take (valueAt (to));
            for (auto i = (size_t) std::ceil (from), last = (size_t) std::floor (to); i <= last; ++i)
                take (samples[i]);
        }
        if (lo <= hi)
            spans[(size_t) c] = {lo, hi};
    }
    return spans;
}
} // namespace scope
