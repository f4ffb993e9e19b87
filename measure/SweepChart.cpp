#include "measure/SweepChart.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const juce::Colour backgroundColour (0xff080e18);
const juce::Colour plotColour (0xff06101e);
const juce::Colour gridMajor (0x38ffffff);
const juce::Colour gridMinor (0x14ffffff);
const juce::Colour labelColour (0xff4a6a90);
const juce::Colour borderColour (0xff1e3050);
const juce::Colour titleColour (0xb2c0d0e8);
const juce::Colour hintColour (0x4c4a6a90);

juce::Font monoFont (float height)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName (), height, juce::Font::plain);
}

struct ViewLimits
{
    float minSpan, lowMin, lowMax, highMax;
};

ViewLimits yLimitsFor (int mode)
{
    switch (mode)
    {
    case SweepChart::Frequency:
        return {5.0f, -100.0f, 35.0f, 40.0f};
    case SweepChart::Phase:
        return {20.0f, -220.0f, 180.0f, 220.0f};
    default:
        return {0.2f, -2.0f, 1.8f, 2.0f};
    }
}
} // namespace

bool SweepChart::Utf8Less::operator() (const juce::String& a, const juce::String& b) const
{
    return std::strcmp (a.toRawUTF8 (), b.toRawUTF8 ()) < 0;
}

SweepChart::SweepChart ()
{
    resetView ();
    zoom.attachTo (*this, ChartZoom::Both);
    zoom.onZoomX = [this] (float f) { zoomX (f); };
    zoom.onZoomY = [this] (float f) { zoomY (f); };
}

SweepChart::~SweepChart () = default;

void SweepChart::setMode (int newMode)
{
    mode = newMode;
    resetView ();
    repaint ();
}

void SweepChart::resetView ()
{
    if (isLogView ())
    {
        xMin = 20.0f;
        xMax = 20000.0f;
        yMin = mode == Frequency ? -40.0f : -180.0f;
        yMax = mode == Frequency ? 20.0f : 180.0f;
    }
    else
    {
        xMin = -5.0f;
        xMax = 80.0f;
        yMin = -1.2f;
        yMax = 1.2f;
    }
}

void SweepChart::setTrace (const juce::String& id, const Trace& trace)
{
    traces[id] = trace;
    repaint ();
}

void SweepChart::setTraceVisible (const juce::String& id, bool visible)
{
    auto it = traces.find (id);
    if (it == traces.end ())
        return;
    it->second.visible = visible;
    repaint ();
}

void SweepChart::clearTraces ()
{
    traces.clear ();
    repaint ();
}

void SweepChart::showTimeSpan (float firstMs, float lastMs)
{
    if (mode != Impulse)
        return;
    if (!(firstMs < xMin || lastMs > xMax))
        return;
    const float c = (firstMs + lastMs) / 2.0f;
    const float h = std::max ((lastMs - firstMs) / 2.0f + 42.5f, 42.5f);
    xMin = c - h;
    xMax = c + h;
    clampRanges ();
    repaint ();
}

void SweepChart::zoomX (float factor)
{
    if (mode == Impulse)
    {
        const float c = (xMin + xMax) / 2.0f;
        const float h = (xMax - xMin) * factor / 2.0f;
        xMin = c - h;
        xMax = c + h;
    }
    else
    {
        const double c = std::sqrt ((double) xMin * (double) xMax);
        const double lo = std::max (c / std::pow (c / xMin, (double) factor), 10.0);
        const double hi = std::min (c * std::pow (xMax / c, (double) factor), 25000.0);
        xMin = (float) lo;
        xMax = (float) hi;
    }
    clampRanges ();
    repaint ();
}

void SweepChart::zoomY (float factor)
{
    const float c = (yMin + yMax) / 2.0f;
    const float h = (yMax - yMin) * factor / 2.0f;
    yMin = c - h;
    yMax = c + h;
    clampRanges ();
    repaint ();
}

void SweepChart::setRanges (float newXMin, float newXMax, float newYMin, float newYMax)
{
    xMin = newXMin;
    xMax = newXMax;
    yMin = newYMin;
    yMax = newYMax;
    clampRanges ();
    repaint ();
}

void SweepChart::setPointReduction (bool shouldReduce)
{
    reducePoints = shouldReduce;
    repaint ();
}

void SweepChart::clampRanges ()
{
    if (mode == Impulse)
    {
        if (xMax - xMin < 2.0f)
            xMax = xMin + 2.0f;
        xMin = juce::jlimit (-2000.0f, 9000.0f, xMin);
        xMax = (xMin + 2.0f > xMax) ? xMin + 2.0f : std::min (xMax, 10000.0f);
    }
    else
    {
        const float m = std::max (xMax, 1.05f * xMin);
        xMin = juce::jlimit (10.0f, 24000.0f, xMin);
        xMax = (1.05f * xMin > m) ? 1.05f * xMin : std::min (m, 25000.0f);
    }

    const auto lim = yLimitsFor (mode);
    if (yMax - yMin < lim.minSpan)
        yMax = yMin + lim.minSpan;
    yMin = juce::jlimit (lim.lowMin, lim.lowMax, yMin);
    yMax = (yMin + lim.minSpan > yMax) ? yMin + lim.minSpan : std::min (yMax, lim.highMax);

    if (yMin > 0.0f)
    {
        yMax -= yMin;
        yMin = 0.0f;
    }
    else if (yMax < 0.0f)
    {
        yMin -= yMax;
        yMax = 0.0f;
    }
}

juce::Rectangle<int> SweepChart::plotArea () const
{
    return {44, 4, std::max (0, getWidth () - 48), std::max (0, getHeight () - 22)};
}

float SweepChart::xToScreen (float v) const
{
    const auto p = plotArea ();
    if (isLogView ())
        return (float) p.getX () + (float) p.getWidth () * std::log10 (v / xMin) / std::log10 (xMax / xMin);
    return (float) p.getX () + (float) p.getWidth () * (v - xMin) / (xMax - xMin);
}

float SweepChart::yToScreen (float v) const
{
    const auto p = plotArea ();
    return (float) p.getY () + (float) p.getHeight () - (float) p.getHeight () * (v - yMin) / (yMax - yMin);
}

void SweepChart::mouseDown (const juce::MouseEvent& e)
{
    dragging = true;
    dragStart = e.position;
    dragXMin = xMin;
    dragXMax = xMax;
    dragYMin = yMin;
    dragYMax = yMax;
}

void SweepChart::mouseDrag (const juce::MouseEvent& e)
{
    if (!dragging)
        return;
    const auto p = plotArea ();
    // A collapsed plot has no scale to drag along.
    if (p.getWidth () < 2 || p.getHeight () < 2)
        return;
    const float pw = (float) p.getWidth (), ph = (float) p.getHeight ();
    const float dx = e.position.x - dragStart.x;
    const float dy = e.position.y - dragStart.y;

    if (mode == Impulse)
    {
        const float shift = (dragXMax - dragXMin) * dx / pw;
        xMin = dragXMin - shift;
        xMax = dragXMax - shift;
    }
    else
    {
        const double k = std::pow ((double) dragXMax / dragXMin, -(double) dx / pw);
        xMax = (float) std::min (dragXMax * k, 25000.0);
        xMin = (float) std::max (dragXMin * k, 10.0);
    }
    const float shift = (dragYMax - dragYMin) * dy / ph;
    yMin = dragYMin + shift;
    yMax = dragYMax + shift;
    clampRanges ();
    repaint ();
}

void SweepChart::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void SweepChart::mouseDoubleClick (const juce::MouseEvent&)
{
    resetView ();
    repaint ();
}

void SweepChart::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto p = plotArea ();
    if (p.getWidth () < 2 || p.getHeight () < 2)
        return;
    const float f = wheel.deltaY > 0.0f ? 0.82f : 1.22f;
    const float t = (float) (e.getPosition ().x - 44) / (float) p.getWidth ();

    if (mode == Impulse)
    {
        const float span = xMax - xMin;
        const float newSpan = span * f;
        xMin = xMin + span * t - newSpan * t;
        xMax = xMin + newSpan;
    }
    else
    {
        const double a = xMin * std::pow ((double) xMax / xMin, (double) t);
        const double lo = std::max (a / std::pow (a / xMin, (double) f), 10.0);
        const double hi = std::min (a * std::pow (xMax / a, (double) f), 25000.0);
        xMin = (float) lo;
        xMax = (float) hi;
    }
    clampRanges ();
    repaint ();
}

void SweepChart::resized ()
{
    zoom.layout (plotArea ());
}

juce::Rectangle<float> SweepChart::xLabelBox (float x, float plotBottom, float textWidth) const
{
    // Centred under its grid line, but a label at the plot's right edge (20K, the last tick) would run
    // past the 4 px margin and lose its last glyph: it moves left just enough to stay whole.
    const juce::Rectangle<float> box (x - 14.0f, plotBottom + 2.0f, 28.0f, 14.0f);
    const float overhang = x + textWidth / 2.0f + 1.0f - (float) getWidth ();
    return overhang > 0.0f ? box.translated (-overhang, 0.0f) : box;
}

void SweepChart::paint (juce::Graphics& g)
{
    const auto plot = plotArea ();
    const int px = plot.getX (), py = plot.getY (), pw = plot.getWidth (), ph = plot.getHeight ();
    const int bottom = py + ph;

    g.fillAll (backgroundColour);
    g.setColour (plotColour);
    g.fillRect (plot);
    g.setFont (monoFont (8.0f));

    // Vertical grid and x labels.
    if (isLogView ())
    {
        static const float freqs[] = {20, 31.5f, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000, 20000};
        for (float f : freqs)
        {
            if (f < xMin || f > xMax)
                continue;
            const float x = xToScreen (f);
            g.setColour (f == 1000.0f ? gridMajor : gridMinor);
            g.fillRect (juce::Rectangle<float> (x, 4.0f, 1.0f, (float) bottom - 4.0f));
            const juce::String text = f < 1000.0f ? juce::String ((int) f) : juce::String ((int) f / 1000) + "K";
            g.setColour (labelColour);
            g.drawText (text, xLabelBox (x, (float) bottom, g.getCurrentFont ().getStringWidthFloat (text)),
                        juce::Justification::centred, false);
        }
    }
    else
    {
        const float span = xMax - xMin;
        const float step = span > 60.0f ? 20.0f : (span > 30.0f ? 10.0f : 5.0f);
        const double first = std::ceil ((double) xMin / step);
        for (int k = 0;; ++k)
        {
            const float t = (float) ((first + k) * step);
            if (t > xMax || k > 10000)
                break;
            const float x = xToScreen (t);
            g.setColour (std::abs (t) < 0.01f ? gridMajor : gridMinor);
            g.fillRect (juce::Rectangle<float> (x, (float) py, 1.0f, (float) ph));
            g.setColour (labelColour);
            const juce::String text ((int) t);
            g.drawText (text, xLabelBox (x, (float) bottom, g.getCurrentFont ().getStringWidthFloat (text)),
                        juce::Justification::centred, false);
        }
    }

    // Horizontal grid from yMin itself, so the lines keep their screen heights while panning.
    {
        const float step = mode == Impulse ? 0.5f : (mode == Frequency ? 10.0f : 45.0f);
        for (int k = 0; k < 10000; ++k)
        {
            const float v = yMin + (float) k * step;
            if (v > yMax + 0.001f)
                break;
            const float y = yToScreen (v);
            if (y < 3.0f || y > (float) bottom + 1.0f)
                continue;
            g.setColour (std::abs (v) < 0.001f ? gridMajor : gridMinor);
            g.fillRect (juce::Rectangle<float> ((float) px, y, (float) pw, 1.0f));
            const juce::String text = mode == Frequency ? juce::String ((int) v) : juce::String (v, 1);
            g.setColour (labelColour);
            g.drawText (text, juce::Rectangle<float> (0.0f, y - 7.0f, 42.0f, 14.0f), juce::Justification::centredRight,
                        false);
        }
    }

    g.setColour (borderColour);
    g.drawRect (plot, 1);

    g.setColour (titleColour);
    g.setFont (juce::Font (10.0f));
    const char* title =
        mode == Impulse ? "Impulse" : (mode == Frequency ? "Frequency" : (mode == Phase ? "Phase" : ""));
    g.drawText (title, juce::Rectangle<int> (pw - 36, 7, 78, 12), juce::Justification::centredRight, false);

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (plot);
        const float pixelScale = std::max (g.getInternalContext ().getPhysicalPixelScaleFactor (), 1.0f);
        for (const auto& entry : traces)
            drawTrace (g, entry.second, plot, pixelScale);

        g.setColour (hintColour);
        g.setFont (juce::Font (7.5f));
        g.drawText ("Wheel:zoom  Drag:pan  DblClick:reset", juce::Rectangle<int> (92, 7, 240, 11),
                    juce::Justification::centredLeft, false);
    }
}

void SweepChart::drawTrace (juce::Graphics& g, const Trace& trace, juce::Rectangle<int> plot, float pixelScale) const
{
    if (!trace.visible || trace.x.empty ())
        return;
    const int n = (int) std::min (trace.x.size (), trace.y.size ());
    if (n < 2)
        return;

    g.setColour (trace.colour);
    juce::Path path;
    int runStart = 0;
    if (mode == Phase)
    {
        // Wraps are found on every point, so a reduced drawing breaks exactly where the full one would.
        for (int i = 1; i < n; ++i)
        {
            if (std::abs (trace.y[(size_t) i] - trace.y[(size_t) i - 1]) > 160.0f)
            {
                addRun (path, trace, runStart, i, plot, pixelScale);
                g.strokePath (path,
                              juce::PathStrokeType (1.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
                path.clear ();
                runStart = i;
            }
        }
    }
    addRun (path, trace, runStart, n, plot, pixelScale);
    g.strokePath (path, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    if (trace.name.isNotEmpty ())
    {
        const float midY = yToScreen (trace.y[(size_t) (n / 2)]);
        const int labelY = std::isfinite (midY) ? (int) juce::jlimit (-1.0e6f, 1.0e6f, midY) : 0;
        g.setColour (trace.colour.withAlpha ((juce::uint8) 0xe6));
        g.setFont (juce::Font (9.0f));
        g.drawText (trace.name, juce::Rectangle<int> (plot.getWidth () - 38, labelY - 6, 80, 12),
                    juce::Justification::centredLeft, false);
    }
}

void SweepChart::addRun (juce::Path& path, const Trace& trace, int begin, int end, juce::Rectangle<int> plot,
                         float pixelScale) const
{
    const float yLow = 2.0f, yHigh = (float) plot.getBottom () + 2.0f;
    bool first = true;
    float prevX = 0, prevY = 0;
    auto emit = [&] (int i, bool straight)
    {
        const float sx = xToScreen (trace.x[(size_t) i]);
        float sy = yToScreen (trace.y[(size_t) i]);
        sy = std::isnan (sy) ? yHigh : juce::jlimit (yLow, yHigh, sy);
        if (first)
        {
            path.startNewSubPath (sx, sy);
            first = false;
        }
        else if (straight)
        {
            path.lineTo (sx, sy);
        }
        else
        {
            const float m = (prevX + sx) / 2.0f;
            path.cubicTo (m, prevY, m, sy, sx, sy);
        }
        prevX = sx;
        prevY = sy;
    };

    const float pw = (float) plot.getWidth ();
    if (!reducePoints || pw < 1.0f || end - begin <= 4)
    {
        for (int i = begin; i < end; ++i)
            emit (i, false);
        return;
    }

    // Points are grouped by the device pixel column they fall in; everything left or right of the plot
    // (plus a margin for the stroke) shares one column per side. Each group keeps its first, lowest,
    // highest and last point, so the outline and every peak survive while the cost follows the width.
    const float px = (float) plot.getX ();
    const int lowCol = (int) std::floor ((px - 2.0f) * pixelScale);
    const int highCol = (int) std::floor ((px + pw + 2.0f) * pixelScale);
    const bool logView = isLogView ();
    const double lx = std::log ((double) xMax / xMin);
    auto screenToX = [&] (double s)
    {
        const double t = (s - px) / pw;
        return logView ? (double) xMin * std::exp (lx * t) : (double) xMin + t * ((double) xMax - xMin);
    };
    auto columnOf = [&] (float sx)
    {
        const float c = std::floor (sx * pixelScale);
        if (!(c > (float) lowCol))
            return lowCol;
        if (c >= (float) highCol)
            return highCol;
        return (int) c;
    };
    const float inf = std::numeric_limits<float>::infinity ();

    int g = begin;
    while (g < end)
    {
        const int col = columnOf (xToScreen (trace.x[(size_t) g]));
        const float lo = col == lowCol ? -inf : (float) screenToX ((double) col / pixelScale);
        const float hi = col == highCol ? inf : (float) screenToX ((double) (col + 1) / pixelScale);
        const float* xs = trace.x.data ();
        const float* ys = trace.y.data ();
        int j = g + 1;
        int iMin = g, iMax = g;
        float yMinV = ys[g], yMaxV = ys[g];
        while (j < end)
        {
            const float v = xs[j];
            if (!(v >= lo && v < hi))
                break;
            const float yy = ys[j];
            if (yy < yMinV)
            {
                yMinV = yy;
                iMin = j;
            }
            if (yy > yMaxV)
            {
                yMaxV = yy;
                iMax = j;
            }
            ++j;
        }
        // Inside one pixel column a curve with horizontal tangents and a straight line cover the same
        // pixels, and the column's lowest and highest points span everything it holds. The run's own
        // ends are kept exactly.
        if (j - g <= 2)
        {
            for (int i = g; i < j; ++i)
                emit (i, i > g);
        }
        else
        {
            int keep[4] = {g == begin ? g : -1, std::min (iMin, iMax), std::max (iMin, iMax), j == end ? j - 1 : -1};
            int last = -1;
            bool firstInColumn = true;
            for (int i : keep)
            {
                if (i >= 0 && i != last)
                {
                    emit (i, !firstInColumn);
                    firstInColumn = false;
                    last = i;
                }
            }
        }
        g = j;
    }
}
