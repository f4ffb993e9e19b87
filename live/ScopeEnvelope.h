#pragma once
// A trace with more samples than the screen has pixel columns, reduced to what a line through
// every sample lights in each column: the least and greatest value the line takes there.

#include <cstddef>
#include <vector>

namespace scope
{
struct ColumnSpan
{
    float lo = 0.0f, hi = 0.0f;
};

// The n samples spread over `columns` pixel columns (sample i at column position i x columns / n,
// column c covering [c, c + 1)). Per column, the range of the straight line joining consecutive
// samples over [c - reach, c + 1 + reach]: a line stroked w px wide lights a column through about
// (w - 1) / 2 columns beside it. Empty when n or columns is 0.
std::vector<ColumnSpan> columnSpans (const float* samples, size_t n, int columns, float reach);
} // namespace scope
