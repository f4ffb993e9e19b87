#include "live/ScopeEnvelope.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace scope
{
namespace
{
// The spans of every column. With testEach, every value is tested and one that is not finite is
// left out, as is a stretch of line that runs to or from it. Without, a NaN still falls out on its
// own (every comparison with it is false), but an infinity is taken in.
template <bool testEach>
void fillSpans (std::vector<ColumnSpan>& spans, const float* samples, size_t n, double start, double perColumn,
                float reach)
{
    const double lastPosition = (double) (n - 1);
    // The line's value at sample position t (0 .. n - 1); not a number where it has a gap.
    const auto valueAt = [&] (double t)
    {
        const auto i = (size_t) t;
        if (i + 1 >= n)
            return samples[n - 1];
        const auto f = (float) (t - (double) i);
        const float a = samples[i], b = samples[i + 1];
        if constexpr (testEach)
        {
            if (f == 0.0f)
                return a;
            if (!std::isfinite (a) || !std::isfinite (b))
                return std::numeric_limits<float>::quiet_NaN ();
        }
        return a + f * (b - a);
    };

    for (size_t c = 0; c < spans.size (); ++c)
    {
        // The column and its reach in sample positions, limited to where the line runs.
        const double from = std::max (0.0, ((double) c - (double) reach - start) * perColumn);
        const double to = std::min (lastPosition, ((double) c + 1.0 + (double) reach - start) * perColumn);
        if (from > lastPosition || to < 0.0)
            continue;
        float lo = std::numeric_limits<float>::infinity (), hi = -lo;
        const auto take = [&] (float v)
        {
            if constexpr (testEach)
                if (!std::isfinite (v))
                    return;
            if (v < lo)
                lo = v;
            if (v > hi)
                hi = v;
        };
        take (valueAt (from));
        if (to > from)
        {
            take (valueAt (to));
            for (auto i = (size_t) std::ceil (from), last = (size_t) std::floor (to); i <= last; ++i)
                take (samples[i]);
        }
        if (lo <= hi)
            spans[c] = {lo, hi};
    }
}
} // namespace

std::vector<ColumnSpan> columnSpans (const float* samples, size_t n, int columns, double start, double extent,
                                     float reach)
{
    std::vector<ColumnSpan> spans;
    if (n == 0 || columns <= 0 || !(extent > 0.0))
        return spans;
    spans.resize ((size_t) columns);
    const double perColumn = (double) n / extent; // samples per column

    // Without testing each sample, the spans are right unless one took in an infinity: a NaN, and
    // every stretch of line beside it, falls out of the comparisons as a gap does. (Where the
    // column's edge falls on a sample beside a NaN, that sample is in the column all the same.)
    fillSpans<false> (spans, samples, n, start, perColumn, reach);
    const bool tookInfinity =
        std::any_of (spans.begin (), spans.end (),
                     [] (const ColumnSpan& s) { return !s.empty () && (std::isinf (s.lo) || std::isinf (s.hi)); });
    if (tookInfinity)
    {
        std::fill (spans.begin (), spans.end (), ColumnSpan{});
        fillSpans<true> (spans, samples, n, start, perColumn, reach);
    }
    return spans;
}
} // namespace scope
