#include "live/ScopeEnvelope.h"

#include <algorithm>
#include <cmath>

namespace scope
{
std::vector<ColumnSpan> columnSpans (const float* samples, size_t n, int columns, float reach)
{
    std::vector<ColumnSpan> spans;
    if (n == 0 || columns <= 0)
        return spans;
    spans.resize ((size_t) columns);

    const double perColumn = (double) n / (double) columns; // samples per column
    const double lastPosition = (double) (n - 1);
    // The line's value at sample position t (0 .. n - 1).
    const auto valueAt = [&] (double t)
    {
        const auto i = (size_t) t;
        if (i + 1 >= n)
            return samples[n - 1];
        const auto f = (float) (t - (double) i);
        return samples[i] + f * (samples[i + 1] - samples[i]);
    };

    for (int c = 0; c < columns; ++c)
    {
        // The column and its reach in sample positions, limited to where the line runs.
        const double from = std::max (0.0, ((double) c - (double) reach) * perColumn);
        const double to = std::min (lastPosition, ((double) c + 1.0 + (double) reach) * perColumn);
        float lo = valueAt (std::min (from, lastPosition));
        float hi = lo;
        if (to > from)
        {
            const float end = valueAt (to);
            lo = std::min (lo, end);
            hi = std::max (hi, end);
            for (auto i = (size_t) std::ceil (from), last = (size_t) std::floor (to); i <= last; ++i)
            {
                lo = std::min (lo, samples[i]);
                hi = std::max (hi, samples[i]);
            }
        }
        spans[(size_t) c] = {lo, hi};
    }
    return spans;
}
} // namespace scope
