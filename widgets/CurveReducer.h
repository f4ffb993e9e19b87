#pragma once
// From a curve's values to what is stroked on screen, and the stroked outline kept until the data or
// the view change.
//
// Usage for chart authors:
// - reduceCurve maps (x, y) pairs through the chart's two ChartAxis values. Points that share a pixel
//   column are cut to that column's lowest and highest point (in their own order), so peaks and dips
//   survive while the cost follows the chart's width; a column with one or two points keeps them as
//   they are. A NaN value (or an x a log axis cannot show) breaks the line, as does a jump larger than
//   wrapJump between neighbours (a wrapped phase), so no segment joins the two sides.
// - CurvePathCache turns the reduced points into the outline of the stroke (cubic segments with level
//   tangents, as every chart draws its lines), plus the area under the curve when asked, and keeps
//   them: a repaint with an unchanged Key only fills. Bump your data version whenever a curve's values
//   change. Dense stretches become rectangles, which are cheap to fill one by one but shade shared edge
//   pixels twice; CurveStyle::united fills everything as one area instead, exact but slower, for a
//   chart that keeps its drawn picture (SweepChart keeps an image of its traces).
//       CurvePathCache::Key key {dataVersion, xAxis, yAxis, yLow, yHigh, pixelScale, thickness};
//       if (!cache.isCurrentFor (key)) { reduceCurve (xs, ys, n, xAxis, yAxis, how, reduced);
//                                        cache.build (key, reduced, style); }
//       cache.draw (g, colour, fillColour);

#include "widgets/ChartAxis.h"

#include <juce_graphics/juce_graphics.h>

#include <limits>
#include <vector>

struct ReducedCurve
{
    // One unbroken stretch of points: [begin, end) of `points`.
    struct Run
    {
        int begin = 0, end = 0;
        bool endsAtWrap = false; // cut because the next value wrapped round
    };

    std::vector<juce::Point<float>> points; // screen positions
    std::vector<Run> runs;

    void clear ()
    {
        points.clear ();
        runs.clear ();
    }
};

struct CurveReduction
{
    // Screen y is clamped into [yLow, yHigh] (a value clamp maps to a band of rows as well).
    float yLow = -std::numeric_limits<float>::infinity ();
    float yHigh = std::numeric_limits<float>::infinity ();
    // Greater than 0: neighbours whose values differ by more than this are not joined.
    float wrapJump = 0.0f;
    // Only the points whose x lies in the x axis' range; otherwise every point, the chart clipping.
    bool onlyInRange = false;
    // Device pixels per component pixel: columns are device pixel columns.
    float pixelScale = 1.0f;
};

// Points from xs[i], ys[i], i < n; `out` is cleared first and reused.
void reduceCurve (const float* xs, const float* ys, size_t n, const ChartAxis& xAxis, const ChartAxis& yAxis,
                  const CurveReduction& how, ReducedCurve& out);

struct CurveStyle
{
    float thickness = 2.0f;
    // Translucent curves are stroked as paths only: overlapping pieces would darken them.
    bool opaque = true;
    // The area down to fillBottom (a screen y) under each run.
    bool fill = false;
    float fillBottom = 0.0f;
    // The whole stroke as one area with curved joints: where its pieces overlap, the edge pixels are
    // shaded once, exactly as one stroke of every point would shade them. Filling it costs a few times
    // more, so it suits a chart that keeps its drawn picture; otherwise the pieces are filled one by one.
    bool united = false;
};

class CurvePathCache
{
public:
    struct Key
    {
        juce::uint64 dataVersion = 0;
        ChartAxis x, y;
        float yLow = 0.0f, yHigh = 0.0f, pixelScale = 1.0f, thickness = 0.0f;
        double extra = 0.0; // anything else the points depend on (a sample rate, a mode)

        bool operator== (const Key& o) const
        {
            return dataVersion == o.dataVersion && x == o.x && y == o.y && yLow == o.yLow && yHigh == o.yHigh &&
                   pixelScale == o.pixelScale && thickness == o.thickness && extra == o.extra;
        }
    };

    bool isCurrentFor (const Key& k) const { return valid && key == k; }
    void invalidate () { valid = false; }

    // Builds the outline of `curve` drawn in `style` and remembers it under k.
    void build (const Key& k, const ReducedCurve& curve, const CurveStyle& style);

    // The area (when built with fill) in fillColour, then the stroke in lineColour.
    void draw (juce::Graphics& g, juce::Colour lineColour, juce::Colour fillColour) const;

    bool isEmpty () const
    {
        return strokeOutlines.empty () && stepRects.empty () && fillArea.isEmpty () && combined.isEmpty ();
    }

private:
    Key key;
    bool valid = false;
    juce::Path fillArea;
    std::vector<juce::Path> strokeOutlines;
    std::vector<juce::Rectangle<float>> stepRects; // stretches drawn as rectangles rather than stroked
    juce::Path combined;                           // the united stroke
    std::vector<float> columnTops;                 // scratch for the area of stepped stretches
};
