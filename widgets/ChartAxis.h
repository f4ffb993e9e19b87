#pragma once
// One axis of a chart: a value range laid along a pixel span, on a linear or a
// logarithmic scale (frequency, dB, percent on a log scale, time ...).
//
// Usage for chart authors:
// - A chart keeps its own range members (minHz, maxHz, yMin ...) and builds an
//   axis from them and its plot rectangle whenever it maps or moves:
//       const auto x = ChartAxis::logarithmic (minHz, maxHz, plot.getX (), plot.getRight ());
//       const auto y = ChartAxis::linear (minDb, maxDb, plot.getBottom (), plot.getY ()); // grows upwards
//   x.toPixel (1000.0f) is the pixel of 1 kHz, x.toValue (px) the frequency under a pointer.
// - Pan: at the press keep the axis (or its range); on a drag, axisAtPress.pannedBy (dx) is the range
//   that makes the content follow the pointer (log steps on a log axis). pannedWithin keeps the span
//   and stops at the limits instead.
// - Zoom: zoomedAbout (value, factor) scales the span about a value (the pointer's for the wheel),
//   zoomedAboutCentre (factor) about the arithmetic or geometric centre (the zoom buttons).
// - Limits stay with each chart: apply clampEachEnd, limitLowerFirst or limitSpanFirst, whichever rule
//   the chart follows, to the range a pan or zoom returns, then store it.
// - Grid: contains (v) for fixed grid values, ticks (step) for evenly stepped ones, niceStep for a
//   1-2-5 step, decadeValues for log grids such as 1, 2, 3, 5 x 10^k.
// Mapping is done in double precision; results are floats as the charts keep them.

#include <initializer_list>
#include <limits>
#include <vector>

class ChartAxis
{
public:
    enum class Scale
    {
        linear,
        logarithmic
    };

    struct Range
    {
        float lo = 0.0f, hi = 1.0f;
        bool operator== (const Range& o) const { return lo == o.lo && hi == o.hi; }
    };

    // Where a chart lets its range go. minSpan is a difference on a linear axis and a ratio on a
    // logarithmic one (1.05: the upper end at least 5 % above the lower).
    struct Limits
    {
        float loMin = -std::numeric_limits<float>::infinity ();
        float loMax = std::numeric_limits<float>::infinity ();
        float hiMax = std::numeric_limits<float>::infinity ();
        float minSpan = 0.0f;
    };

    ChartAxis () = default;
    // lo lies at pixelStart and hi at pixelEnd; pixelEnd may be the smaller (a y axis growing upwards).
    ChartAxis (Scale scale, float lo, float hi, float pixelStart, float pixelEnd);
    static ChartAxis linear (float lo, float hi, float pixelStart, float pixelEnd);
    static ChartAxis logarithmic (float lo, float hi, float pixelStart, float pixelEnd);

    Scale getScale () const { return scale; }
    bool isLogarithmic () const { return scale == Scale::logarithmic; }
    float getLo () const { return lo; }
    float getHi () const { return hi; }
    Range getRange () const { return {lo, hi}; }
    float getPixelStart () const { return pixelStart; }
    float getPixelEnd () const { return pixelEnd; }
    float getPixelLength () const { return pixelEnd - pixelStart; }
    // The same scale and pixels with another range.
    ChartAxis withRange (Range r) const { return {scale, r.lo, r.hi, pixelStart, pixelEnd}; }

    // 0 at lo, 1 at hi, beyond them outside the range. On a log axis a value <= 0 lies at 0.
    double fractionOf (double value) const;
    double valueAtFraction (double fraction) const;
    float toPixel (float value) const;
    // The value pinned to the range first, so it never leaves the pixel span.
    float toPixelClamped (float value) const;
    float toValue (float pixel) const;
    bool contains (float value) const { return value >= lo && value <= hi; }

    // The range after a drag of `pixels` along the axis: what lay under the pointer at the press
    // stays under it (a linear shift, or a constant ratio on a log axis).
    Range pannedBy (float pixels) const;
    // The same drag, but the shift stops where an end meets [lowest, highest]; the span is kept.
    Range pannedWithin (float pixels, float lowest, float highest) const;
    // The span scaled by factor about a value that stays where it is (factor < 1 zooms in).
    Range zoomedAbout (double anchor, float factor) const;
    // About the arithmetic centre (linear) or the geometric centre (logarithmic).
    Range zoomedAboutCentre (float factor) const;

    // Each end on its own: at an edge the span shrinks.
    static Range clampEachEnd (Range r, float lowest, float highest);
    // The lower end into [loMin, loMax] first, then the upper end at least minSpan above it and
    // otherwise at most hiMax.
    Range limitLowerFirst (Range r, const Limits& limits) const;
    // The minimum span against the old lower end first, then the lower end into [loMin, loMax], then
    // the upper end lifted to the minimum span or cut to hiMax.
    Range limitSpanFirst (Range r, const Limits& limits) const;

    // Multiples of step from the first at or above lo up to hi (at most 10000).
    std::vector<float> ticks (float step) const;
    // A 1-2-5 step that cuts span into about `divisions` parts (1 for an empty span).
    static float niceStep (float span, int divisions);
    // m x 10^k for every mantissa m and k in [fromExponent, toExponent] that lies in the range,
    // in increasing k, mantissas in the given order.
    std::vector<float> decadeValues (std::initializer_list<float> mantissas, int fromExponent, int toExponent) const;

    bool operator== (const ChartAxis& o) const
    {
        return scale == o.scale && lo == o.lo && hi == o.hi && pixelStart == o.pixelStart && pixelEnd == o.pixelEnd;
    }
    bool operator!= (const ChartAxis& o) const { return !(*this == o); }

private:
    Scale scale = Scale::linear;
    float lo = 0.0f, hi = 1.0f;
    float pixelStart = 0.0f, pixelEnd = 1.0f;
};
