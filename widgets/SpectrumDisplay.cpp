#include "widgets/SpectrumDisplay.h"

#include "widgets/VYRFonts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float binCurveLowHz = 20.0f;
constexpr float binCurveHighHz = 24000.0f;
const juce::Colour mutedText (0xff6e6e76);

juce::String frequencyLabel (int hz)
{
    return hz >= 1000 ? juce::String (hz / 1000) + "k" : juce::String (hz);
}

bool inRange (float v, float lo, float hi)
{
    return v >= lo && v <= hi;
}
} // namespace

SpectrumDisplay::SpectrumDisplay ()
{
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    zoom.attachTo (*this, ChartZoom::Both);
    zoom.onZoomX = [this] (float k) { zoomFrequency (k); };
    zoom.onZoomY = [this] (float k) { zoomLevel (k); };
    startTimer (16);
}

SpectrumDisplay::~SpectrumDisplay ()
{
    stopTimer ();
}

void SpectrumDisplay::setFreqRange (float newMinHz, float newMaxHz)
{
    resetMinHz = minHz = newMinHz;
    resetMaxHz = maxHz = newMaxHz;
    repaint ();
}

void SpectrumDisplay::setDbRange (float newMinDb, float newMaxDb)
{
    resetMinDb = minDb = newMinDb;
    resetMaxDb = maxDb = newMaxDb;
    dbUpperLimit = std::max (newMaxDb, 30.0f);
    repaint ();
}

void SpectrumDisplay::setCurve (int index, const std::vector<float>& dB, juce::Colour colour, const std::string& name,
                                bool fill, bool drawAsLine)
{
    contentChanged = true;
    if (index < 0 || index >= numCurves)
        return;

    geometry[(size_t) index].valid = false;
    auto& c = curves[(size_t) index];
    c.values = dB;
    c.freqs.clear ();
    c.freqsAscending = true;
    c.colour = colour;
    c.name = name;
    c.fill = fill;
    c.drawAsLine = drawAsLine;
    c.visible = true;

    if (peakHold && index == 0)
    {
        peakOutlineValid = false;
        if (peakTrace.size () != dB.size ())
            peakTrace.assign (dB.size (), -200.0f);
        for (size_t i = 0; i < dB.size (); ++i)
            if (dB[i] > peakTrace[i])
                peakTrace[i] = dB[i];
    }
}

void SpectrumDisplay::setCurveXY (int index, const std::vector<float>& freqsHz, const std::vector<float>& values,
                                  juce::Colour colour, const std::string& name, bool fill, bool drawAsLine)
{
    contentChanged = true;
    if (index < 0 || index >= numCurves)
        return;

    geometry[(size_t) index].valid = false;
    auto& c = curves[(size_t) index];
    c.freqs = freqsHz;
    c.values = values;
    c.freqsAscending = std::is_sorted (freqsHz.begin (), freqsHz.end ());
    c.colour = colour;
    c.name = name;
    c.fill = fill;
    c.drawAsLine = drawAsLine;
    c.visible = true;
}

void SpectrumDisplay::clearCurve (int index)
{
    contentChanged = true;
    if (index < 0 || index >= numCurves)
        return;
    geometry[(size_t) index].valid = false;
    auto& c = curves[(size_t) index];
    c.values.clear ();
    c.freqs.clear ();
    c.freqsAscending = true;
    c.visible = false;
}

void SpectrumDisplay::clearCurves ()
{
    for (int i = 0; i < numCurves; ++i)
        clearCurve (i);
}

void SpectrumDisplay::setTarget (const std::vector<float>& freqsHz, const std::vector<float>& dB)
{
    contentChanged = true;
    targetFreqs = freqsHz;
    targetDb = dB;
    targetShown = true;
}

void SpectrumDisplay::clearTarget ()
{
    contentChanged = true;
    targetFreqs.clear ();
    targetDb.clear ();
    targetShown = false;
}

void SpectrumDisplay::resetPeakHold ()
{
    contentChanged = true;
    std::fill (peakTrace.begin (), peakTrace.end (), -200.0f);
    peakOutlineValid = false;
}

void SpectrumDisplay::zoomFrequency (float factor)
{
    const float c = std::sqrt (minHz * maxHz);
    const float lo = c * std::pow (minHz / c, factor);
    const float hi = c * std::pow (maxHz / c, factor);
    minHz = std::max (lo, lowestHz);
    maxHz = std::min (hi, highestHz);
    repaint ();
}

void SpectrumDisplay::zoomLevel (float factor)
{
    const float m = (minDb + maxDb) / 2.0f;
    const float h = (maxDb - minDb) / 2.0f * factor;
    minDb = std::max (m - h, lowestDb);
    maxDb = std::min (m + h, dbUpperLimit);
    repaint ();
}

juce::Rectangle<int> SpectrumDisplay::getPlotArea () const
{
    return {52, 10, std::max (0, getWidth () - 104), std::max (0, getHeight () - 48)};
}

float SpectrumDisplay::xForFrequency (float hz) const
{
    const auto plot = getPlotArea ();
    if (hz <= 0.0f)
        return (float) plot.getX ();
    const float lo = std::log10 (minHz);
    return (float) plot.getX () + (float) plot.getWidth () * (std::log10 (hz) - lo) / (std::log10 (maxHz) - lo);
}

float SpectrumDisplay::frequencyForX (float x) const
{
    const auto plot = getPlotArea ();
    return minHz * std::pow (maxHz / minHz, (x - (float) plot.getX ()) / (float) plot.getWidth ());
}

float SpectrumDisplay::yForLevel (float db) const
{
    const auto plot = getPlotArea ();
    return (float) plot.getBottom () - (float) plot.getHeight () * (db - minDb) / (maxDb - minDb);
}

float SpectrumDisplay::levelForY (float y) const
{
    const auto plot = getPlotArea ();
    return ((float) plot.getBottom () - y) / (float) plot.getHeight () * (maxDb - minDb) + minDb;
}

float SpectrumDisplay::clampY (float y, juce::Rectangle<int> plot) const
{
    return juce::jlimit (8.0f, (float) plot.getBottom () + 2.0f, y);
}

//==============================================================================
void SpectrumDisplay::paint (juce::Graphics& g)
{
    const auto plot = getPlotArea ();
    contentChanged = false;
    lastShown = currentState ();

    g.fillAll (juce::Colour (0xff000000));
    g.setColour (juce::Colour (0xff121214));
    g.fillRect (plot);

    drawGrid (g, plot);
    drawTarget (g, plot);
    drawPeakTrace (g, plot);

    for (int i = numCurves - 1; i >= 0; --i)
    {
        const auto& c = curves[(size_t) i];
        if (!c.visible || c.values.empty ())
            continue;
        if (barMode && !c.drawAsLine)
            drawBars (g, c, plot);
        else
            drawCurve (g, i, plot);
    }

    if (hoverShown)
        drawHover (g, plot);

    g.setColour (juce::Colour (0x9938383a));
    g.drawRect (plot, 1);

    g.setColour (mutedText);
    g.setFont (vyrfonts::chartFont (9.5f));
    g.drawText ("dB", juce::Rectangle<int> (0, 10, 48, 14), juce::Justification::centredRight, false);
    const int hzX = getWidth () <= 104 ? 34 : getWidth () - 70;
    g.drawText ("Hz", juce::Rectangle<int> (hzX, plot.getBottom () + 4, 24, 14), juce::Justification::centred, false);
}

void SpectrumDisplay::drawGrid (juce::Graphics& g, juce::Rectangle<int> plot)
{
    g.setFont (vyrfonts::chartFont (9.5f));

    for (float level = std::ceil (minDb / 10.0f) * 10.0f; level <= maxDb; level += 10.0f)
    {
        const float y = yForLevel (level);
        if (plot.getWidth () > 0)
        {
            g.setColour (juce::Colour (std::abs (level) < 0.5f ? 0x30ffffff : 0x18ffffff));
            g.fillRect (52, (int) y, plot.getRight () - 52, 1);
        }
        g.setColour (mutedText);
        g.drawText (juce::String ((int) std::lround (level)) + " dB",
                    juce::Rectangle<float> (0.0f, y - 7.0f, 48.0f, 14.0f), juce::Justification::centredRight, false);
    }

    static const int minorLines[] = {30, 40, 60, 70, 80, 150, 300, 400, 700, 800, 1500, 3000, 4000, 7000, 8000, 15000};
    g.setColour (juce::Colour (0x0dffffff));
    for (int f : minorLines)
        if (inRange ((float) f, minHz, maxHz))
            g.fillRect ((int) xForFrequency ((float) f), 10, 1, plot.getHeight ());

    static const int majorLines[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
    for (int f : majorLines)
    {
        if (!inRange ((float) f, minHz, maxHz))
            continue;
        const float x = xForFrequency ((float) f);
        g.setColour (juce::Colour (0x20ffffff));
        g.fillRect ((int) x, 10, 1, plot.getHeight ());
        g.setColour (mutedText);
        g.drawText (frequencyLabel (f),
                    juce::Rectangle<float> (x - 18.0f, (float) plot.getBottom () + 4.0f, 36.0f, 16.0f),
                    juce::Justification::centred, false);
    }
}

void SpectrumDisplay::drawTarget (juce::Graphics& g, juce::Rectangle<int> plot)
{
    if (!targetShown || targetFreqs.empty () || targetDb.empty ())
        return;

    juce::Path path;
    bool started = false;
    const size_t n = std::min (targetFreqs.size (), targetDb.size ());
    for (size_t i = 0; i < n; ++i)
    {
        if (!inRange (targetFreqs[i], minHz, maxHz) || !std::isfinite (targetDb[i]))
            continue;
        const juce::Point<float> p (xForFrequency (targetFreqs[i]), clampY (yForLevel (targetDb[i]), plot));
        if (!started)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
        started = true;
    }
    if (!started)
        return;

    const float dashes[] = {6.0f, 4.0f};
    juce::Path dashed;
    juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    stroke.createDashedStroke (dashed, path, dashes, 2);
    g.setColour (juce::Colour (0xe6ff9f0a));
    g.fillPath (dashed);
}

void SpectrumDisplay::drawPeakTrace (juce::Graphics& g, juce::Rectangle<int> plot)
{
    const int n = (int) peakTrace.size ();
    if (!peakHold || n < 2)
        return;

    // The outline is kept until the trace or the view changes.
    const ViewKey key{minHz, maxHz, minDb, maxDb, dbUpperLimit, sampleRate, plot};
    if (!peakOutlineValid || !(peakOutlineKey == key))
    {
        const double spacing = sampleRate / (2.0 * n);
        juce::Path path;
        bool started = false;
        for (int i = 0; i < 400; ++i)
        {
            const float f = minHz * std::pow (maxHz / minHz, (float) i / 399.0f);
            if (f < binCurveLowHz || f > binCurveHighHz)
                continue;
            const int k = juce::jlimit (0, n - 2, (int) (f / spacing));
            const juce::Point<float> p (xForFrequency (f), clampY (yForLevel (peakTrace[(size_t) k]), plot));
            if (!started)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
            started = true;
        }
        peakOutline.clear ();
        if (started)
            juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                .createStrokedPath (peakOutline, path);
        peakOutlineKey = key;
        peakOutlineValid = true;
    }

    if (!peakOutline.isEmpty ())
    {
        g.setColour (juce::Colour (0xccff453a));
        g.fillPath (peakOutline);
    }
}

void SpectrumDisplay::collectBinSpacedPoints (const Curve& c, juce::Rectangle<int> plot)
{
    const int n = (int) c.values.size ();
    if (n < 2)
        return;

    const double spacing = sampleRate / (2.0 * n);
    for (int i = 0; i < 600; ++i)
    {
        const float f = minHz * std::pow (maxHz / minHz, (float) i / 599.0f);
        if (f < binCurveLowHz || f > binCurveHighHz)
            continue;
        const double p = f / spacing;
        const int k = juce::jlimit (0, n - 2, (int) p);
        const float t = (float) (p - (int) p);
        float v = (1.0f - t) * c.values[(size_t) k] + t * c.values[(size_t) k + 1];
        if (!std::isfinite (v))
            continue;
        v = juce::jlimit (lowestDb, dbUpperLimit, v);
        points.emplace_back (xForFrequency (f), clampY (yForLevel (v), plot));
    }
}

// Curves at explicit frequencies can hold 65537 points or more. Points that
// share a pixel column are reduced to their minimum and maximum (in their own
// order), so peaks survive and the cost follows the chart's width.
void SpectrumDisplay::collectExplicitPoints (const Curve& c, juce::Rectangle<int> plot)
{
    const size_t n = std::min (c.freqs.size (), c.values.size ());
    const int width = plot.getWidth ();

    struct Column
    {
        int column = 0;
        size_t minIndex = 0, maxIndex = 0;
        float minValue = 0.0f, maxValue = 0.0f;
        bool open = false;
    } col;

    auto emit = [&]
    {
        if (!col.open)
            return;
        auto add = [&] (size_t i, float v)
        { points.emplace_back (xForFrequency (c.freqs[i]), clampY (yForLevel (v), plot)); };
        if (col.minIndex == col.maxIndex)
            add (col.minIndex, col.minValue);
        else if (col.minIndex < col.maxIndex)
        {
            add (col.minIndex, col.minValue);
            add (col.maxIndex, col.maxValue);
        }
        else
        {
            add (col.maxIndex, col.maxValue);
            add (col.minIndex, col.minValue);
        }
        col.open = false;
    };

    auto take = [&] (size_t i, int column)
    {
        const float raw = c.values[i];
        if (std::isnan (raw))
            return;
        const float v = juce::jlimit (lowestDb, dbUpperLimit, raw);
        if (col.open && column != col.column)
            emit ();
        if (!col.open)
        {
            col = {column, i, i, v, v, true};
            return;
        }
        if (v < col.minValue)
        {
            col.minValue = v;
            col.minIndex = i;
        }
        if (v > col.maxValue)
        {
            col.maxValue = v;
            col.maxIndex = i;
        }
    };

    if (c.freqsAscending)
    {
        // Walk the sorted frequencies against the columns' frequency edges:
        // no logarithm per point, and a plain min/max scan per column.
        const auto first = std::lower_bound (c.freqs.begin (), c.freqs.begin () + (long) n, minHz);
        const auto last = std::upper_bound (first, c.freqs.begin () + (long) n, maxHz);
        size_t i = (size_t) (first - c.freqs.begin ());
        const size_t end = (size_t) (last - c.freqs.begin ());
        const float* freqs = c.freqs.data ();
        const float* values = c.values.data ();
        const float ratio = maxHz / minHz;
        for (int column = 0; column <= width && i < end; ++column)
        {
            const float edge = column >= width - 1 ? std::numeric_limits<float>::infinity ()
                                                   : minHz * std::pow (ratio, (float) (column + 1) / (float) width);
            size_t j = i;
            while (j < end && freqs[j] < edge)
                ++j;
            if (j == i)
                continue;
            if (j - i <= 2)
            {
                for (; i < j; ++i)
                    take (i, column);
                continue;
            }
            // Extremes first (a branch-free scan), then where they lie. NaN never
            // wins a comparison, so it is skipped as in take().
            float loValue = std::numeric_limits<float>::infinity (), hiValue = -loValue;
            for (size_t k = i; k < j; ++k)
            {
                const float v = values[k];
                loValue = v < loValue ? v : loValue;
                hiValue = v > hiValue ? v : hiValue;
            }
            size_t lo = end, hi = end;
            for (size_t k = i; k < j && (lo == end || hi == end); ++k)
            {
                if (lo == end && values[k] == loValue)
                    lo = k;
                if (hi == end && values[k] == hiValue)
                    hi = k;
            }
            i = j;
            if (lo == end && hi == end)
                continue; // nothing finite here (infinities are clamped like any value)
            if (lo == end)
                lo = hi;
            if (hi == end)
                hi = lo;
            take (std::min (lo, hi), column);
            take (std::max (lo, hi), column);
        }
    }
    else
    {
        for (size_t i = 0; i < n; ++i)
            if (inRange (c.freqs[i], minHz, maxHz))
                take (i, (int) std::floor (xForFrequency (c.freqs[i])));
    }
    emit ();
}

// Segments whose ends share a pixel column (dense curves), and steep ones
// barely wider than that, are drawn as rectangles instead of stroked cubics:
// at that spacing the cubic is a vertical band (or a step rising at its
// midpoint) and the picture is the same, while the renderer strokes a long
// zigzag path slowly. Wider segments keep the stroked cubic.
static bool isStep (juce::Point<float> a, juce::Point<float> b)
{
    const float dx = std::abs (b.x - a.x);
    return dx < 1.0f || (dx <= 1.5f && std::abs (b.y - a.y) > 2.0f * dx);
}

void SpectrumDisplay::ColumnSpans::begin (int numColumns)
{
    top.assign ((size_t) std::max (0, numColumns), std::numeric_limits<float>::infinity ());
}

void SpectrumDisplay::ColumnSpans::add (float left, float right, float y)
{
    const int n = (int) top.size ();
    const int c0 = std::max (0, (int) std::floor (left));
    const int c1 = std::min (n - 1, (int) std::ceil (right) - 1);
    for (int col = c0; col <= c1; ++col)
        top[(size_t) col] = std::min (top[(size_t) col], y);
}

// The area under the columns' tops as a polygon: one fill for the whole area
// instead of a call per column.
void SpectrumDisplay::ColumnSpans::addAreaDownTo (float bottomY, juce::Path& path) const
{
    const int n = (int) top.size ();
    bool open = false;
    for (int col = 0; col <= n; ++col)
    {
        const bool covered = col < n && top[(size_t) col] < bottomY;
        if (covered)
        {
            if (!open)
                path.startNewSubPath ((float) col, bottomY);
            path.lineTo ((float) col, top[(size_t) col]);
            path.lineTo ((float) col + 1.0f, top[(size_t) col]);
            open = true;
        }
        else if (open)
        {
            path.lineTo ((float) col, bottomY);
            path.closeSubPath ();
            open = false;
        }
    }
}

// Turns a curve's points into what is filled on screen: the area under it,
// the stroke's outline and the rectangles of its stepped parts. Kept with the
// points, so a repaint of an unchanged curve only fills.
void SpectrumDisplay::buildGeometry (const Curve& c, juce::Rectangle<int> plot, CurveGeometry& geo)
{
    geo.fillArea.clear ();
    geo.strokeOutlines.clear ();
    geo.stepRects.clear ();

    const auto& pts = geo.points;
    const size_t n = pts.size ();
    if (n == 0)
        return;

    const float bottom = (float) plot.getBottom ();
    const float h = c.thickness / 2.0f;
    // Overlapping rectangles would darken a translucent colour.
    const bool opaque = c.colour.isOpaque ();
    auto stepAt = [&] (size_t i) { return opaque && isStep (pts[i], pts[i + 1]); }; // segment i -> i+1
    auto mid = [&] (size_t i) { return (pts[i].x + pts[i + 1].x) / 2.0f; };

    if (c.fill)
    {
        // Stepped parts as pixel columns up to the highest point in each (the
        // stroke covers the rest), the others as a polygon through the points.
        spans.begin (getWidth ());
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
                    spans.add (left, right, pts[i].y);
            }
            const bool pathAfter = i + 1 < n && !stepAt (i);
            if (pathAfter && !open)
            {
                geo.fillArea.startNewSubPath (pts[i].x, bottom);
                geo.fillArea.lineTo (pts[i]);
                open = true;
            }
            else if (open)
            {
                geo.fillArea.lineTo (pts[i]);
                if (!pathAfter)
                {
                    geo.fillArea.lineTo (pts[i].x, bottom);
                    geo.fillArea.closeSubPath ();
                    open = false;
                }
            }
        }
        spans.addAreaDownTo (bottom, geo.fillArea);
    }

    if (n == 1)
        return; // a lone point strokes nothing

    // The cubics meet with level tangents, so mitred joints only meet the
    // flattening's shallow corners: the picture of curved joints at a fraction
    // of their cost.
    const juce::PathStrokeType stroke (c.thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded);
    juce::Path line;
    bool inPath = false;
    auto flushLine = [&]
    {
        if (!line.isEmpty ())
        {
            geo.strokeOutlines.emplace_back ();
            stroke.createStrokedPath (geo.strokeOutlines.back (), line);
        }
        line.clear ();
        inPath = false;
    };
    auto addRect = [&] (float l, float t, float r, float b)
    { geo.stepRects.push_back (juce::Rectangle<float>::leftTopRightBottom (l, t, r, b)); };
    for (size_t i = 0; i + 1 < n; ++i)
    {
        const auto a = pts[i], b = pts[i + 1];
        if (stepAt (i))
        {
            inPath = false;
            if (std::abs (b.x - a.x) < 1.0f)
            {
                // Within one column: the stroke is the vertical band between the two.
                addRect (std::min (a.x, b.x) - h, std::min (a.y, b.y) - h, std::max (a.x, b.x) + h,
                         std::max (a.y, b.y) + h);
                continue;
            }
            // A step: flat from each end to the midpoint, the rise at the midpoint.
            const float mx = mid (i);
            addRect (a.x - h, a.y - h, mx + h, a.y + h);
            addRect (mx - h, std::min (a.y, b.y) - h, mx + h, std::max (a.y, b.y) + h);
            addRect (mx - h, b.y - h, b.x + h, b.y + h);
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
    flushLine ();
}

// A curve's points and geometry depend only on its data, the view and the
// size, which change far less often than the 16 ms repaint; they are kept per
// slot until one of them changes.
void SpectrumDisplay::drawCurve (juce::Graphics& g, int index, juce::Rectangle<int> plot)
{
    const auto& c = curves[(size_t) index];
    auto& geo = geometry[(size_t) index];
    const ViewKey key{minHz, maxHz, minDb, maxDb, dbUpperLimit, sampleRate, plot};

    if (!geo.valid || !(geo.key == key))
    {
        points.clear ();
        if (c.freqs.empty ())
            collectBinSpacedPoints (c, plot);
        else
            collectExplicitPoints (c, plot);
        geo.points.swap (points);
        buildGeometry (c, plot, geo);
        geo.key = key;
        geo.valid = true;
    }

    if (c.fill && !geo.fillArea.isEmpty ())
    {
        g.setColour (c.colour.withAlpha ((juce::uint8) 0x2e));
        g.fillPath (geo.fillArea);
    }
    g.setColour (c.colour);
    for (const auto& r : geo.stepRects)
        g.fillRect (r);
    for (const auto& outline : geo.strokeOutlines)
        g.fillPath (outline);
}

void SpectrumDisplay::drawBars (juce::Graphics& g, const Curve& c, juce::Rectangle<int> plot)
{
    const float bottom = (float) plot.getBottom ();
    const float left = (float) plot.getX (), right = (float) plot.getRight ();

    auto bar = [&] (float x0, float x1, float value)
    {
        if (!std::isfinite (value))
            return;
        const float v = juce::jlimit (lowestDb, dbUpperLimit, value);
        const float top = juce::jlimit (10.0f, bottom, yForLevel (v));
        const float height = bottom - top;
        if (height <= 0.0f)
            return;
        const float width = std::max (x1 - x0 - 1.0f, 1.0f);
        g.setColour (c.colour.withAlpha ((juce::uint8) 0x8c));
        g.fillRect (x0, top, width, height);
        g.setColour (c.colour);
        g.drawRect (x0, top, width, height, 1.0f);
    };

    const int n = (int) c.values.size ();
    if (c.freqs.empty ())
    {
        const double spacing = sampleRate / (2.0 * n);
        const float r = maxHz / minHz;
        for (int i = 0; i < 60; ++i)
        {
            const float f0 = minHz * std::pow (r, (float) i / 60.0f);
            const float f1 = minHz * std::pow (r, (float) (i + 1) / 60.0f);
            const float fc = std::sqrt (f0 * f1);
            if (fc < binCurveLowHz || fc > binCurveHighHz)
                continue;
            const int k = juce::jlimit (0, n - 1, (int) (fc / spacing));
            bar (xForFrequency (f0), xForFrequency (f1), c.values[(size_t) k]);
        }
        return;
    }

    const int count = (int) std::min (c.freqs.size (), c.values.size ());
    const auto& f = c.freqs;
    for (int i = 0; i < count; ++i)
    {
        if (!inRange (f[(size_t) i], minHz, maxHz))
            continue;
        const float fi = f[(size_t) i];
        float lo = fi, hi = fi;
        if (count > 1)
        {
            lo = i > 0 ? std::exp ((std::log (f[(size_t) i - 1]) + std::log (fi)) / 2.0f)
                       : std::exp (2.0f * std::log (fi) - std::log (f[1]));
            hi = i < count - 1 ? std::exp ((std::log (fi) + std::log (f[(size_t) i + 1])) / 2.0f)
                               : std::exp (2.0f * std::log (fi) - std::log (f[(size_t) count - 2]));
        }
        const float x0 = juce::jlimit (left, right, xForFrequency (lo));
        const float x1 = juce::jlimit (left, right, xForFrequency (hi));
        bar (x0, x1, c.values[(size_t) i]);
    }
}

void SpectrumDisplay::drawHover (juce::Graphics& g, juce::Rectangle<int> plot)
{
    if (!plot.toFloat ().contains (hoverX, hoverY))
        return;

    g.setColour (juce::Colour (0x50ffffff));
    g.fillRect ((float) plot.getX (), hoverY, (float) plot.getWidth (), 1.0f);
    g.fillRect (hoverX, (float) plot.getY (), 1.0f, (float) plot.getHeight ());

    const float f = frequencyForX (hoverX);
    const float level = levelForY (hoverY);
    const juce::String freqText =
        f >= 1000.0f ? juce::String (f / 1000.0f, 2) + " kHz" : juce::String ((int) f) + " Hz";
    const juce::String text = freqText + "  /  " + juce::String (level, 1) + " dB";

    float boxX = hoverX + 8.0f;
    if (boxX + 160.0f > (float) plot.getRight ())
        boxX = hoverX - 168.0f;
    const juce::Rectangle<float> box (boxX, hoverY - 22.0f, 160.0f, 18.0f);
    g.setColour (juce::Colour (0xe61c1c1e));
    g.fillRoundedRectangle (box, 8.0f);
    g.setColour (juce::Colours::white);
    g.setFont (vyrfonts::chartFont (10.0f));
    g.drawText (text, box, juce::Justification::centred, false);
}

void SpectrumDisplay::resized ()
{
    zoom.layout (getPlotArea ());
}

//==============================================================================
void SpectrumDisplay::mouseDown (const juce::MouseEvent& e)
{
    hoverShown = false;
    dragStart = e.position;
    dragMinHz = minHz;
    dragMaxHz = maxHz;
    dragMinDb = minDb;
    dragMaxDb = maxDb;
}

// Both ends move together so the span survives any drag length; the shift is
// limited so that the range stops at its limits instead of collapsing.
void SpectrumDisplay::mouseDrag (const juce::MouseEvent& e)
{
    hoverShown = false;
    const auto plot = getPlotArea ();
    if (plot.getWidth () <= 0 || plot.getHeight () <= 0)
        return;

    const float dx = e.position.x - dragStart.x;
    const float dy = e.position.y - dragStart.y;

    float g = std::pow (dragMaxHz / dragMinHz, -dx / (float) plot.getWidth ());
    const float gLow = lowestHz / dragMinHz, gHigh = highestHz / dragMaxHz;
    if (gLow <= gHigh)
    {
        g = juce::jlimit (gLow, gHigh, g);
        minHz = std::max (dragMinHz * g, lowestHz);
        maxHz = std::min (dragMaxHz * g, highestHz);
    }

    float s = (dragMaxDb - dragMinDb) / (float) plot.getHeight () * dy;
    const float sLow = lowestDb - dragMinDb, sHigh = dbUpperLimit - dragMaxDb;
    if (sLow <= sHigh)
    {
        s = juce::jlimit (sLow, sHigh, s);
        minDb = std::max (dragMinDb + s, lowestDb);
        maxDb = std::min (dragMaxDb + s, dbUpperLimit);
    }
    repaint ();
}

void SpectrumDisplay::mouseMove (const juce::MouseEvent& e)
{
    hoverX = e.position.x;
    hoverY = e.position.y;
    hoverShown = getPlotArea ().contains (e.getPosition ());
}

void SpectrumDisplay::mouseExit (const juce::MouseEvent&)
{
    hoverShown = false;
}

void SpectrumDisplay::mouseDoubleClick (const juce::MouseEvent&)
{
    minHz = resetMinHz;
    maxHz = resetMaxHz;
    minDb = resetMinDb;
    maxDb = resetMaxDb;
    repaint ();
}

void SpectrumDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto plot = getPlotArea ();
    const int x = (int) e.position.x, y = (int) e.position.y;
    if (x < 52 || x >= plot.getRight () || y < 10 || y >= plot.getBottom ())
        return;

    if (e.mods.isCtrlDown ())
    {
        const float level = levelForY (e.position.y);
        const float k = wheel.deltaY > 0.0f ? 0.85f : 1.18f;
        maxDb = std::min (level + (maxDb - level) * k, dbUpperLimit);
        minDb = std::max (level - (level - minDb) * k, lowestDb);
    }
    else
    {
        const float f = frequencyForX (e.position.x);
        const float k = wheel.deltaY > 0.0f ? 0.8f : 1.25f;
        minHz = std::max (f * std::pow (minHz / f, k), lowestHz);
        maxHz = std::min (f * std::pow (maxHz / f, k), highestHz);
    }
    repaint ();
}

// An unchanged chart is not drawn again: new data, a new view or a hover
// change repaint at the next tick, anything else would paint the same pixels.
SpectrumDisplay::ShownState SpectrumDisplay::currentState () const
{
    return {minHz, maxHz, minDb, maxDb, dbUpperLimit, sampleRate, peakHold, barMode, hoverShown, hoverX, hoverY};
}

void SpectrumDisplay::timerCallback ()
{
    if (contentChanged || !(currentState () == lastShown))
        repaint ();
}
