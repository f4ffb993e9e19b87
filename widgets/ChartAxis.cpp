/*
 * Maps a value range onto a pixel span through a 0-to-1 fraction, either linear or by log ratio.
 * Pan and zoom return new Ranges and leave the axis unchanged; the caller limits such a range with
 * one of the three limit functions and builds the next axis from it. A log axis needs lo and hi
 * above 0.
 */
#include "widgets/ChartAxis.h"

#include <algorithm>
#include <cmath>

ChartAxis::ChartAxis (Scale s, float newLo, float newHi, float newPixelStart, float newPixelEnd)
    : scale (s), lo (newLo), hi (newHi), pixelStart (newPixelStart), pixelEnd (newPixelEnd)
{
}

ChartAxis ChartAxis::linear (float lo, float hi, float pixelStart, float pixelEnd)
{
    return {Scale::linear, lo, hi, pixelStart, pixelEnd};
}

ChartAxis ChartAxis::logarithmic (float lo, float hi, float pixelStart, float pixelEnd)
{
    return {Scale::logarithmic, lo, hi, pixelStart, pixelEnd};
}

double ChartAxis::fractionOf (double value) const
{
    if (scale == Scale::logarithmic)
    {
        if (value <= 0.0)
            return 0.0;
        // For example, with lo 20 and hi 20000, 1000 Hz gives log 50 / log 1000 ≈ 0.566, so on
        // pixels 0 to 600 toPixel returns about 340.
        return std::log (value / lo) / std::log ((double) hi / lo);
    }
    return (value - lo) / ((double) hi - lo);
}

double ChartAxis::valueAtFraction (double fraction) const
{
    if (scale == Scale::logarithmic)
        return lo * std::pow ((double) hi / lo, fraction);
    return lo + fraction * ((double) hi - lo);
}

float ChartAxis::toPixel (float value) const
{
    return (float) (pixelStart + fractionOf (value) * ((double) pixelEnd - pixelStart));
}

float ChartAxis::toPixelClamped (float value) const
{
    return toPixel (std::clamp (value, std::min (lo, hi), std::max (lo, hi)));
}

float ChartAxis::toValue (float pixel) const
{
    return (float) valueAtFraction (((double) pixel - pixelStart) / ((double) pixelEnd - pixelStart));
}

ChartAxis::Range ChartAxis::pannedBy (float pixels) const
{
    const double t = (double) pixels / ((double) pixelEnd - pixelStart);
    if (scale == Scale::logarithmic)
    {
        // The minus sign moves the range against the drag so the content follows the pointer; e.g.
        // 20 to 20000 over 600 px dragged right by 300 px gives k ≈ 0.0316 and a range of 0.63 to
        // 632.
        const double k = std::pow ((double) hi / lo, -t);
        return {(float) (lo * k), (float) (hi * k)};
    }
    const double shift = ((double) hi - lo) * t;
    return {(float) (lo - shift), (float) (hi - shift)};
}

ChartAxis::Range ChartAxis::pannedWithin (float pixels, float lowest, float highest) const
{
    const double t = (double) pixels / ((double) pixelEnd - pixelStart);
    if (scale == Scale::logarithmic)
    {
        // kLow and kHigh are the factors that put lo on lowest and hi on highest, and clamping k
        // between them keeps the ratio hi/lo.
        const double kLow = lowest / (double) lo, kHigh = highest / (double) hi;
        if (kLow > kHigh)
            return {lo, hi}; // the span is wider than the limits allow: it stays
        const double k = std::clamp (std::pow ((double) hi / lo, -t), kLow, kHigh);
        return {(float) std::max (lo * k, (double) lowest), (float) std::min (hi * k, (double) highest)};
    }
    // These are the same bounds expressed as shifts: sLow and sHigh are the shifts that bring each
    // end onto its limit.
    const double sLow = (double) lowest - lo, sHigh = (double) highest - hi;
    if (sLow > sHigh)
        return {lo, hi};
    const double s = std::clamp (-((double) hi - lo) * t, sLow, sHigh);
    return {(float) std::max (lo + s, (double) lowest), (float) std::min (hi + s, (double) highest)};
}

ChartAxis::Range ChartAxis::zoomedAbout (double anchor, float factor) const
{
    // For example, factor 0.5 about 632 on 20 to 20000 takes the square root of each end's ratio
    // to the anchor, giving about 112 to 3557.
    if (scale == Scale::logarithmic)
        return {(float) (anchor * std::pow (lo / anchor, (double) factor)),
                (float) (anchor * std::pow (hi / anchor, (double) factor))};
    return {(float) (anchor - (anchor - lo) * factor), (float) (anchor + (hi - anchor) * factor)};
}

ChartAxis::Range ChartAxis::zoomedAboutCentre (float factor) const
{
    const double centre = scale == Scale::logarithmic ? std::sqrt ((double) lo * hi) : ((double) lo + hi) / 2.0;
    return zoomedAbout (centre, factor);
}

ChartAxis::Range ChartAxis::clampEachEnd (Range r, float lowest, float highest)
{
    return {std::max (r.lo, lowest), std::min (r.hi, highest)};
}

ChartAxis::Range ChartAxis::limitLowerFirst (Range r, const Limits& l) const
{
    const float newLo = std::clamp (r.lo, l.loMin, l.loMax);
    const float least = scale == Scale::logarithmic ? l.minSpan * newLo : newLo + l.minSpan;
    // The minimum span wins over hiMax: on a log axis with minSpan 1.05 and lo clamped to 100, hi
    // is at least 105 even when hiMax is 104.
    return {newLo, std::max (least, std::min (r.hi, l.hiMax))};
}

ChartAxis::Range ChartAxis::limitSpanFirst (Range r, const Limits& l) const
{
    const bool logScale = scale == Scale::logarithmic;
    const float oldLeast = logScale ? l.minSpan * r.lo : r.lo + l.minSpan;
    const float hiOld = std::max (r.hi, oldLeast);
    const float newLo = std::clamp (r.lo, l.loMin, l.loMax);
    const float least = logScale ? l.minSpan * newLo : newLo + l.minSpan;
    // hiOld is the upper end lifted to the minimum span against the unclamped lower end; e.g.
    // linear with minSpan 10 and r 5 to 8 gives hiOld 15, which is then cut only by hiMax.
    return {newLo, least > hiOld ? least : std::min (hiOld, l.hiMax)};
}

std::vector<float> ChartAxis::ticks (float step) const
{
    std::vector<float> out;
    if (!(step > 0.0f))
        return out;
    // For example, lo -7 with step 5 starts at -5, then 0, 5 and so on up to hi; the 10000 cap
    // bounds the loop when the step is tiny.
    const double first = std::ceil ((double) lo / step) * step;
    for (int i = 0; i < 10000; ++i)
    {
        const double t = first + (double) i * step;
        if (t > hi)
            break;
        out.push_back ((float) t);
    }
    return out;
}

float ChartAxis::niceStep (float span, int divisions)
{
    if (!(span > 0.0f) || divisions < 1)
        return 1.0f;
    const float raw = span / (float) divisions;
    const float p = std::pow (10.0f, std::floor (std::log10 (raw)));
    const float q = raw / p;
    // For example, a span of 100 in 6 parts gives raw 16.7, p 10 and q 1.67, so the step is 20.
    return p * (q < 1.5f ? 1.0f : q < 3.5f ? 2.0f : q < 7.5f ? 5.0f : 10.0f);
}

std::vector<float> ChartAxis::decadeValues (std::initializer_list<float> mantissas, int fromExponent,
                                            int toExponent) const
{
    std::vector<float> out;
    for (int k = fromExponent; k <= toExponent; ++k)
        for (float m : mantissas)
        {
            const float v = (float) (m * std::pow (10.0, k));
            if (contains (v))
                out.push_back (v);
        }
    return out;
}
