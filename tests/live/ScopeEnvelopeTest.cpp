#include "live/ScopeEnvelope.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
// Column c's span straight from its definition: over positions [c - reach, c + 1 + reach] mapped to
// samples, every finite sample there and the ends of every stretch of line between two finite
// neighbours, cut to the range.
scope::ColumnSpan spanByDefinition (const std::vector<float>& v, int c, double start, double extent, float reach)
{
    const double perColumn = (double) v.size () / extent, last = (double) (v.size () - 1);
    const double from = std::max (0.0, ((double) c - reach - start) * perColumn);
    const double to = std::min (last, ((double) c + 1.0 + reach - start) * perColumn);
    scope::ColumnSpan s;
    bool any = false;
    const auto take = [&] (float x)
    {
        s.lo = any ? std::min (s.lo, x) : x;
        s.hi = any ? std::max (s.hi, x) : x;
        any = true;
    };
    const auto at = [&] (size_t i, double t)
    {
        const auto f = (float) (t - (double) i);
        return f == 0.0f ? v[i] : v[i] + f * (v[i + 1] - v[i]);
    };
    if (from > last || to < 0.0)
        return s;
    for (size_t i = 0; i < v.size (); ++i)
    {
        if ((double) i >= from && (double) i <= to && std::isfinite (v[i]))
            take (v[i]);
        if (i + 1 < v.size () && std::isfinite (v[i]) && std::isfinite (v[i + 1]) && (double) i < to &&
            (double) (i + 1) > from)
        {
            take (at (i, std::max (from, (double) i)));
            if (to < (double) (i + 1))
                take (at (i, to));
        }
    }
    return s;
}
} // namespace

// Samples that are no number are gaps in the line: whatever mix of NaNs and infinities a frame
// holds, and wherever a column's edge falls, each column's span is what the line through the
// finite samples covers there, and a column the line never reaches is empty.
TEST (ScopeEnvelope, ColumnSpansOfTheLineThroughTheFiniteSamplesOnly)
{
    const float nan = std::numeric_limits<float>::quiet_NaN (), inf = std::numeric_limits<float>::infinity ();
    struct Case
    {
        const char* name;
        int samples, columns;
        double start, extent;
        float reach;
        std::function<void (std::vector<float>&)> spoil;
    };
    const Case cases[] = {
        {"finite", 4800, 720, 0.0, 720.0, 0.5f, [] (std::vector<float>&) {}},
        // Four samples a column: a column's edge falls on a sample, here beside a NaN.
        {"NaNs at column edges", 2880, 720, 0.0, 720.0, 0.0f,
         [&] (std::vector<float>& v)
         {
             for (size_t i = 3; i < v.size (); i += 41)
                 v[i] = nan;
         }},
        {"runs of NaN", 4800, 720, 0.0, 720.0, 0.5f,
         [&] (std::vector<float>& v)
         {
             std::fill (v.begin () + 1000, v.begin () + 1100, nan);
             std::fill (v.begin (), v.begin () + 5, nan);
             v.back () = nan;
         }},
        {"infinities and NaNs", 4800, 720, 0.0, 720.0, 1.0f,
         [&] (std::vector<float>& v)
         {
             for (size_t i = 17; i < v.size (); i += 113)
                 v[i] = i % 3 == 0 ? inf : (i % 3 == 1 ? -inf : nan);
         }},
        {"a display scaled 1.5 times", 4800, 1081, 0.5, 1080.0, 1.0f,
         [&] (std::vector<float>& v)
         {
             v[2400] = inf;
             v[2401] = nan;
         }},
        {"nothing finite", 4800, 720, 0.0, 720.0, 0.5f,
         [&] (std::vector<float>& v) { std::fill (v.begin (), v.end (), nan); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto v = testsig::noisySine (c.samples, 48000.0, 700.0, 0.8, 0.1, 9u);
        c.spoil (v);
        const auto spans = scope::columnSpans (v.data (), v.size (), c.columns, c.start, c.extent, c.reach);
        ASSERT_EQ (spans.size (), (size_t) c.columns);
        int wrong = 0, empty = 0;
        for (int k = 0; k < c.columns; ++k)
        {
            const auto want = spanByDefinition (v, k, c.start, c.extent, c.reach);
            const auto& got = spans[(size_t) k];
            empty += got.empty () ? 1 : 0;
            const bool same = want.empty () ? got.empty ()
                                            : !got.empty () && std::abs (got.lo - want.lo) <= 1e-6f &&
                                                  std::abs (got.hi - want.hi) <= 1e-6f;
            if (!same && ++wrong <= 3)
                ADD_FAILURE () << "column " << k << ": " << got.lo << ".." << got.hi << " where the line covers "
                               << want.lo << ".." << want.hi;
        }
        EXPECT_EQ (wrong, 0);
        if (juce::String (c.name) == "nothing finite")
            EXPECT_EQ (empty, c.columns);
        else if (juce::String (c.name) != "runs of NaN")
            EXPECT_EQ (empty, 0);
    }
    EXPECT_TRUE (scope::columnSpans (nullptr, 0, 720, 0.0, 720.0, 0.5f).empty ());
}
