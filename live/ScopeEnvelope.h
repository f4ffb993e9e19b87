#pragma once
// A trace with more samples than the screen has pixel columns, reduced to what a line through
// every sample lights in each column: the least and greatest value the line takes there.

#include <cstddef>
#include <vector>

namespace scope
{
// lo > hi: the line does not pass through the column (no finite sample reaches it).
struct ColumnSpan
{
    float lo = 1.0f, hi = -1.0f;
    bool empty () const { return lo > hi; }
};

// The n samples spread over `extent` pixel columns from column position `start` (sample i at
// start + i x extent / n, column c covering [c, c + 1)), for columns 0 .. columns - 1. Per column,
// the range of the straight line joining consecutive samples over [c - reach, c + 1 + reach]: a line
// stroked w px wide lights a column through about (w - 1) / 2 columns beside it. A sample that is
// not finite is a gap: the line does not run to or from it. Empty when n or columns is 0.
std::vector<ColumnSpan> columnSpans (const float* samples, size_t n, int columns, double start, double extent,
                                     float reach);
} // namespace scope
