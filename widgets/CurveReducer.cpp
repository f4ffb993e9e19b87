#include "widgets/CurveReducer.h"

#include <algorithm>
#include <cmath>

namespace
{
// Points further than this outside the plot share one column per side: only the segment that
// enters the plot can be seen, and the stroke reaches at most this far.
constexpr float outsideMargin = 2.0f;

struct Reducer
{
    const float* xs;
    const float* ys;
    const ChartAxis& xAxis;
    const ChartAxis& yAxis;
    const CurveReduction& how;
    ReducedCurve& out;

    float scale = 1.0f;
    long colLow = 0, colHigh = 0; // first and last column inside the plot (with the margin)
    bool edgesUsable = false;     // x grows with the pixel: columns have value edges

    // The group of consecutive points in one column.
    long column = 0;
    float edgeLo = 0.0f, edgeHi = 0.0f;
    size_t first = 0, last = 0, minIndex = 0, maxIndex = 0;
    size_t count = 0;

    int runStart = 0;
    bool runOpen = false;
    float previousY = 0.0f;

    Reducer (const float* x, const float* y, const ChartAxis& xa, const ChartAxis& ya, const CurveReduction& h,
             ReducedCurve& o)
        : xs (x), ys (y), xAxis (xa), yAxis (ya), how (h), out (o)
    {
        scale = how.pixelScale > 0.0f ? how.pixelScale : 1.0f;
        const float a = std::min (xAxis.getPixelStart (), xAxis.getPixelEnd ());
        const float b = std::max (xAxis.getPixelStart (), xAxis.getPixelEnd ());
        colLow = (long) std::floor ((a - outsideMargin) * scale);
        colHigh = (long) std::floor ((b + outsideMargin) * scale);
        edgesUsable = xAxis.getPixelEnd () > xAxis.getPixelStart () && xAxis.getHi () > xAxis.getLo ();
    }

    long columnOfPixel (float px) const
    {
        const float c = std::floor (px * scale);
        if (!(c >= (float) colLow))
            return colLow - 1; // left of the plot (also -infinity)
        if (c > (float) colHigh)
            return colHigh + 1;
        return (long) c;
    }

    void setEdges ()
    {
        const float inf = std::numeric_limits<float>::infinity ();
        if (!edgesUsable)
        {
            edgeLo = inf; // never matches: every point is mapped
            edgeHi = -inf;
            return;
        }
        edgeLo = column < colLow ? -inf : xAxis.toValue ((float) column / scale);
        edgeHi = column > colHigh ? inf : xAxis.toValue ((float) (column + 1) / scale);
        if (column == colLow - 1)
            edgeHi = xAxis.toValue ((float) colLow / scale);
        // The edges also keep out what add() would refuse: x <= 0 on a log axis, x out of range.
        if (xAxis.isLogarithmic ())
            edgeLo = std::max (edgeLo, std::numeric_limits<float>::min ());
        if (how.onlyInRange)
        {
            edgeLo = std::max (edgeLo, xAxis.getLo ());
            edgeHi = std::min (edgeHi, std::nextafter (xAxis.getHi (), inf));
        }
    }

    // Takes the points from i on that stay in the current column, as add() would, without its
    // per-point checks; returns the first index it did not take.
    size_t scanColumn (size_t i, size_t n)
    {
        float lowest = ys[minIndex], highest = ys[maxIndex], previous = previousY;
        size_t lowIndex = minIndex, highIndex = maxIndex;
        const float jump = how.wrapJump > 0.0f ? how.wrapJump : std::numeric_limits<float>::infinity ();
        size_t j = i;
        for (; j < n; ++j)
        {
            const float x = xs[j], y = ys[j];
            if (!(x >= edgeLo && x < edgeHi) || std::isnan (y) || std::abs (y - previous) > jump)
                break;
            if (y < lowest)
            {
                lowest = y;
                lowIndex = j;
            }
            if (y > highest)
            {
                highest = y;
                highIndex = j;
            }
            previous = y;
        }
        if (j > i)
        {
            count += j - i;
            last = j - 1;
            minIndex = lowIndex;
            maxIndex = highIndex;
            previousY = previous;
        }
        return j;
    }

    bool outside () const { return column < colLow || column > colHigh; }

    void emit (size_t i)
    {
        float py = yAxis.toPixel (ys[i]);
        if (std::isnan (py))
            py = yAxis.getPixelStart ();
        py = std::min (std::max (py, how.yLow), how.yHigh);
        out.points.emplace_back (xAxis.toPixel (xs[i]), py);
    }

    void flushGroup ()
    {
        if (count == 0)
            return;
        if (count <= 2 || outside ())
        {
            // Few points are kept as they are; outside the plot only the ends can matter.
            emit (first);
            if (last != first)
                emit (last);
        }
        else
        {
            // The lowest and highest point span everything the column holds.
            const size_t a = std::min (minIndex, maxIndex), b = std::max (minIndex, maxIndex);
            emit (a);
            if (b != a)
                emit (b);
        }
        count = 0;
    }

    void endRun (bool atWrap)
    {
        flushGroup ();
        const int end = (int) out.points.size ();
        if (end > runStart)
            out.runs.push_back ({runStart, end, atWrap});
        runStart = end;
        runOpen = false;
    }

    void add (size_t i)
    {
        const float x = xs[i], y = ys[i];
        if (std::isnan (y) || std::isnan (x) || (xAxis.isLogarithmic () && !(x > 0.0f)))
        {
            endRun (false); // a missing value leaves a gap
            return;
        }
        if (how.onlyInRange && !xAxis.contains (x))
            return;
        if (how.wrapJump > 0.0f && runOpen && std::abs (y - previousY) > how.wrapJump)
            endRun (true);

        if (count == 0 || !(x >= edgeLo && x < edgeHi))
        {
            const long c = columnOfPixel (xAxis.toPixel (x));
            if (count > 0 && c != column)
                flushGroup ();
            if (count == 0)
            {
                column = c;
                setEdges ();
            }
        }

        if (count == 0)
        {
            first = last = minIndex = maxIndex = i;
        }
        else
        {
            last = i;
            if (y < ys[minIndex])
                minIndex = i;
            if (y > ys[maxIndex])
                maxIndex = i;
        }
        ++count;
        previousY = y;
        runOpen = true;
    }
};

// Segments whose ends share a pixel column (dense curves), and steep ones barely wider than that,
// are drawn as rectangles instead of stroked cubics: at that spacing the cubic is a vertical band
// (or a step rising at its midpoint) and the picture is the same, while the renderer strokes a long
// zigzag path slowly. Wider segments keep the stroked cubic. Drawn united, only the steep ones are
// rectangles: level stretches stay in the stroke, where their slant is shaded exactly.
bool isStep (juce::Point<float> a, juce::Point<float> b, float thickness, bool united)
{
    const float dx = std::abs (b.x - a.x), dy = std::abs (b.y - a.y);
    if (united)
        return (dx < 1.0f && dy > 2.0f * thickness) || (dx <= 1.5f && dy > 2.0f * dx && dy > 2.0f * thickness);
    return dx < 1.0f || (dx <= 1.5f && dy > 2.0f * dx);
}

// A straight stroke from p to q (at most a pixel and a half apart in x) as rectangles: one per slab
// of its height, each as wide as the pen plus the slab's share of the slant, so the slant is followed
// to a third of a pixel. A shallow stroke keeps the pen's thickness at its ends; a steep one ends a
// little short of that, about where a round pen's cap stops covering most of a pixel.
void addStraightStroke (std::vector<juce::Rectangle<float>>& rects, juce::Point<float> p, juce::Point<float> q, float h)
{
    if (q.y < p.y)
        std::swap (p, q);
    const float dx = q.x - p.x;
    // A shallow stroke is as thick as the pen; a steep one ends in about a round pen's cap.
    const float cap = q.y - p.y < 2.0f * h ? h : 0.6f * h;
    const int slabs = q.y - p.y > 2.0f * h ? std::clamp ((int) std::ceil (std::abs (dx) / 0.34f), 1, 5) : 1;
    for (int k = 0; k < slabs; ++k)
    {
        const float t0 = (float) k / (float) slabs, t1 = (float) (k + 1) / (float) slabs;
        const float x0 = p.x + dx * t0, x1 = p.x + dx * t1;
        const float y0 = k == 0 ? p.y - cap : p.y + (q.y - p.y) * t0;
        const float y1 = k == slabs - 1 ? q.y + cap : p.y + (q.y - p.y) * t1;
        rects.push_back (
            juce::Rectangle<float>::leftTopRightBottom (std::min (x0, x1) - h, y0, std::max (x0, x1) + h, y1));
    }
}

} // namespace

void reduceCurve (const float* xs, const float* ys, size_t n, const ChartAxis& xAxis, const ChartAxis& yAxis,
                  const CurveReduction& how, ReducedCurve& out)
{
    out.clear ();
    if (n == 0 || xs == nullptr || ys == nullptr)
        return;
    Reducer r (xs, ys, xAxis, yAxis, how, out);
    for (size_t i = 0; i < n;)
    {
        r.add (i++);
        if (r.count > 0)
            i = r.scanColumn (i, n);
    }
    r.endRun (false);
}

//==============================================================================
void CurvePathCache::build (const Key& k, const ReducedCurve& curve, const CurveStyle& style)
{
    key = k;
    valid = true;
    fillArea.clear ();
    strokeOutlines.clear ();
    stepRects.clear ();

    const auto& all = curve.points;
    const float h = style.thickness / 2.0f;
    const float bottom = style.fillBottom;

    if (style.fill)
    {
        float right = 0.0f;
        for (const auto& p : all)
            right = std::max (right, p.x);
        columnTops.assign ((size_t) std::max (0.0f, std::ceil (std::min (right, 1.0e6f))) + 2,
                           std::numeric_limits<float>::infinity ());
    }
    auto addColumnTop = [&] (float left, float right, float y)
    {
        const int n = (int) columnTops.size ();
        const int c0 = std::max (0, (int) std::floor (left));
        const int c1 = std::min (n - 1, (int) std::ceil (right) - 1);
        for (int col = c0; col <= c1; ++col)
            columnTops[(size_t) col] = std::min (columnTops[(size_t) col], y);
    };

    juce::Path roundLine, buttLine;
    for (const auto& run : curve.runs)
    {
        const auto* pts = all.data () + run.begin;
        const size_t n = (size_t) (run.end - run.begin);
        if (n == 0)
            continue;
        auto stepAt = [&] (size_t i)
        { return style.opaque && isStep (pts[i], pts[i + 1], style.thickness, style.united); }; // segment i -> i+1
        auto mid = [&] (size_t i) { return (pts[i].x + pts[i + 1].x) / 2.0f; };

        if (style.fill)
        {
            // Stepped stretches as pixel columns up to the highest point in each (the stroke covers
            // the rest), the others as a polygon through the points.
            bool open = false;
            for (size_t i = 0; i < n; ++i)
            {
                const bool stepBefore = i > 0 && stepAt (i - 1);
                const bool stepAfter = i + 1 < n && stepAt (i);
                if (stepBefore || stepAfter)
                {
                    const float left = stepBefore ? mid (i - 1) : pts[i].x;
                    const float right = stepAfter ? mid (i) : pts[i].x;
                    if (right > left && pts[i].y < bottom)
                        addColumnTop (left, right, pts[i].y);
                }
                const bool pathAfter = i + 1 < n && !stepAt (i);
                if (pathAfter && !open)
                {
                    fillArea.startNewSubPath (pts[i].x, bottom);
                    fillArea.lineTo (pts[i]);
                    open = true;
                }
                else if (open)
                {
                    fillArea.lineTo (pts[i]);
                    if (!pathAfter)
                    {
                        fillArea.lineTo (pts[i].x, bottom);
                        fillArea.closeSubPath ();
                        open = false;
                    }
                }
            }
        }

        if (n == 1)
            continue; // a lone point strokes nothing

        auto& line = run.endsAtWrap ? buttLine : roundLine;
        bool inPath = false;
        for (size_t i = 0; i + 1 < n; ++i)
        {
            const auto a = pts[i], b = pts[i + 1];
            if (stepAt (i))
            {
                inPath = false;
                if (style.united)
                {
                    // A straight stroke between the two, as level slabs thin enough to follow its slant
                    // (the cubic between two points this close is a slanted rise).
                    addStraightStroke (stepRects, a, b, h);
                    continue;
                }
                if (std::abs (b.x - a.x) < 1.0f)
                {
                    // Within one column: the vertical band between the two.
                    stepRects.push_back (
                        juce::Rectangle<float>::leftTopRightBottom (std::min (a.x, b.x) - h, std::min (a.y, b.y) - h,
                                                                    std::max (a.x, b.x) + h, std::max (a.y, b.y) + h));
                    continue;
                }
                // A step: level from each end to the midpoint, the rise at the midpoint.
                const float mx = mid (i);
                stepRects.push_back (juce::Rectangle<float>::leftTopRightBottom (a.x - h, a.y - h, mx + h, a.y + h));
                stepRects.push_back (juce::Rectangle<float>::leftTopRightBottom (mx - h, std::min (a.y, b.y) - h,
                                                                                 mx + h, std::max (a.y, b.y) + h));
                stepRects.push_back (juce::Rectangle<float>::leftTopRightBottom (mx - h, b.y - h, b.x + h, b.y + h));
                continue;
            }
            if (!inPath)
            {
                line.startNewSubPath (a);
                inPath = true;
            }
            const float mx = (a.x + b.x) / 2.0f;
            line.cubicTo (mx, a.y, mx, b.y, b.x, b.y);
        }
    }

    if (style.fill)
    {
        // The area under the columns' tops as one polygon instead of a fill per column.
        const int n = (int) columnTops.size ();
        bool open = false;
        for (int col = 0; col <= n; ++col)
        {
            const bool covered = col < n && columnTops[(size_t) col] < bottom;
            if (covered)
            {
                if (!open)
                    fillArea.startNewSubPath ((float) col, bottom);
                fillArea.lineTo ((float) col, columnTops[(size_t) col]);
                fillArea.lineTo ((float) col + 1.0f, columnTops[(size_t) col]);
                open = true;
            }
            else if (open)
            {
                fillArea.lineTo ((float) col, bottom);
                fillArea.closeSubPath ();
                open = false;
            }
        }
    }

    // The cubics meet with level tangents, so mitred joints only meet the flattening's shallow
    // corners: nearly the picture of curved joints at a fraction of their cost. A united drawing is
    // filled once and cached by its chart, so it takes the exact joints.
    const auto joints = style.united ? juce::PathStrokeType::curved : juce::PathStrokeType::mitered;
    auto outline = [&] (const juce::Path& line, juce::PathStrokeType::EndCapStyle cap)
    {
        if (line.isEmpty ())
            return;
        strokeOutlines.emplace_back ();
        juce::PathStrokeType (style.thickness, joints, cap).createStrokedPath (strokeOutlines.back (), line);
    };
    outline (roundLine, juce::PathStrokeType::rounded);
    outline (buttLine, juce::PathStrokeType::butt);
    combined.clear ();
    if (style.united)
    {
        for (const auto& r : stepRects)
            combined.addRectangle (r);
        for (const auto& o : strokeOutlines)
            combined.addPath (o);
        stepRects.clear ();
        strokeOutlines.clear ();
    }
}

void CurvePathCache::draw (juce::Graphics& g, juce::Colour lineColour, juce::Colour fillColour) const
{
    if (!fillArea.isEmpty ())
    {
        g.setColour (fillColour);
        g.fillPath (fillArea);
    }
    g.setColour (lineColour);
    if (!combined.isEmpty ())
        g.fillPath (combined);
    for (const auto& r : stepRects)
        g.fillRect (r);
    for (const auto& o : strokeOutlines)
        g.fillPath (o);
}
