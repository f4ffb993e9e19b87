/*
 * Draws measured curves on a pannable, zoomable plot: impulse amplitude over linear milliseconds,
 * or magnitude or phase over logarithmic hertz. Traces are kept by id in a map ordered by raw
 * UTF-8 bytes, so every repaint draws them in the same order. setTrace cleans each point and gives
 * the trace a new outline version; it also bumps the chart-wide tracesVersion. Together these key
 * the per-trace outline caches and the offscreen layer. Every user change of the view passes
 * through clampRanges and then viewMoved, which marks the view as moving and restarts a 150 ms
 * settle timer. paint draws the grid and labels, then copies the cached layer that drawLayer
 * rebuilds, or strokes every point when point reduction is off.
 */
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

// Where the lower end may lie, the highest upper end and the smallest span of each view's y range.
ChartAxis::Limits yLimitsFor (int mode)
{
    // Impulse mode, and any mode value not listed, falls to the default limits.
    switch (mode)
    {
    case SweepChart::Frequency:
        return {-100.0f, 35.0f, 40.0f, 5.0f};
    case SweepChart::Phase:
        return {-220.0f, 180.0f, 220.0f, 20.0f};
    default:
        return {-2.0f, 1.8f, 2.0f, 0.2f};
    }
}
} // namespace

// strcmp compares the bytes as unsigned values, so two ids always sort the same way on every
// machine, and ids with identical text are one key.
bool SweepChart::Utf8Less::operator() (const juce::String& a, const juce::String& b) const
{
    return std::strcmp (a.toRawUTF8 (), b.toRawUTF8 ()) < 0;
}

SweepChart::SweepChart ()
{
    // The ranges are set before the zoom controls are attached. mode is still Impulse here, so the
    // chart starts at -5..80 ms and -1.2..1.2.
    resetView ();
    zoom.attachTo (*this, ChartZoom::Both);
    // The zoom controls go through zoomX and zoomY, so their steps are clamped and count as a
    // moving view like a drag.
    zoom.onZoomX = [this] (float f) { zoomX (f); };
    zoom.onZoomY = [this] (float f) { zoomY (f); };
}

SweepChart::~SweepChart () = default;

// While the user moves the view, the traces are drawn piece by piece, which is several times quicker;
// once the view has rested for a moment they are drawn again with exact edge shading.
void SweepChart::viewMoved ()
{
    // Each call restarts the countdown, so a burst of wheel steps or drag events keeps movingView
    // true until 150 ms after the last one.
    movingView = true;
    settleTimer.startTimer (150);
    repaint ();
}

void SweepChart::SettleTimer::timerCallback ()
{
    // Stopping first makes the timer fire once per rest. Clearing movingView changes both the
    // layer key's exact flag and each outline key's extra value, so the next paint rebuilds
    // everything with exact shading.
    stopTimer ();
    chart.movingView = false;
    chart.repaint ();
}

void SweepChart::setMode (int newMode)
{
    mode = newMode;
    // Switching mode always starts from that mode's default ranges, because the old numbers belong
    // to another axis (ms against Hz).
    resetView ();
    repaint ();
}

void SweepChart::resetView ()
{
    // The defaults are applied as they are, without clampRanges and without viewMoved. Frequency
    // gets 20..20000 Hz by -40..20 dB, Phase gets 20..20000 Hz by -180..180 degrees.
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

void SweepChart::setTrace (const juce::String& id, Trace trace)
{
    // Values from a file can be anything: a point far beyond any view is kept far, but within what
    // the renderer's integer bounds can hold; a value that is not a number at all (NaN, infinite)
    // is a missing point, which the drawing leaves as a gap.
    for (auto* v : {&trace.x, &trace.y})
        for (auto& value : *v)
            value = std::isfinite (value) ? juce::jlimit (-1.0e6f, 1.0e6f, value)
                                          : std::numeric_limits<float>::quiet_NaN ();
    // Setting an id that already exists replaces its trace. The outline entry is created on first
    // use, and nextVersion hands out a number never used before, so even the same data set again
    // invalidates the kept outline.
    traces[id] = std::move (trace);
    outlines[id].version = nextVersion++;
    // tracesVersion feeds the layer key, so the whole layer is redrawn on the next paint.
    ++tracesVersion;
    repaint ();
}

void SweepChart::setTraceVisible (const juce::String& id, bool visible)
{
    // An id with no trace is ignored.
    auto it = traces.find (id);
    if (it == traces.end ())
        return;
    // The outline version is left alone: visibility is checked in drawTrace before the outline
    // cache is touched, so a shown-again trace can reuse its old outline. Only the layer needs
    // redrawing.
    it->second.visible = visible;
    ++tracesVersion;
    repaint ();
}

void SweepChart::clearTraces ()
{
    traces.clear ();
    // Outlines go with their traces. nextVersion is not reset, so a trace set later never reuses a
    // version an old cache might still match.
    outlines.clear ();
    ++tracesVersion;
    repaint ();
}

void SweepChart::showTimeSpan (float firstMs, float lastMs)
{
    // Only the impulse view moves to show a span, and only when part of the span lies outside the
    // current x range.
    if (mode != Impulse)
        return;
    if (!(firstMs < xMin || lastMs > xMax))
        return;
    const float c = (firstMs + lastMs) / 2.0f;
    // The half width is the span's half plus 42.5 ms, which is half the default 85 ms window, and
    // never less than 42.5. Example: 100..120 ms gives a centre of 110 and a half width of 52.5,
    // so the view becomes 57.5..162.5. A reversed span (last < first) also gets 42.5.
    const float h = std::max ((lastMs - firstMs) / 2.0f + 42.5f, 42.5f);
    xMin = c - h;
    xMax = c + h;
    clampRanges ();
    // This is a plain repaint with no viewMoved, so the exact drawing is used at once.
    repaint ();
}

void SweepChart::zoomX (float factor)
{
    auto r = xAxis ().zoomedAboutCentre (factor);
    // In the log views each end is held to 10..25000 Hz on its own before clampRanges applies the
    // span rules.
    if (isLogView ())
        r = ChartAxis::clampEachEnd (r, 10.0f, 25000.0f);
    xMin = r.lo;
    xMax = r.hi;
    clampRanges ();
    viewMoved ();
}

void SweepChart::zoomY (float factor)
{
    // The y zoom has no per-end clamp. clampRanges alone bounds it, with the mode's y limits.
    const auto r = yAxis ().zoomedAboutCentre (factor);
    yMin = r.lo;
    yMax = r.hi;
    clampRanges ();
    viewMoved ();
}

void SweepChart::setRanges (float newXMin, float newXMax, float newYMin, float newYMax)
{
    xMin = newXMin;
    xMax = newXMax;
    yMin = newYMin;
    yMax = newYMax;
    // Values from callers pass through the same limits as user input and are drawn piece by piece
    // until the view rests.
    clampRanges ();
    viewMoved ();
}

void SweepChart::setPointReduction (bool shouldReduce)
{
    reducePoints = shouldReduce;
    // The layer key holds tracesVersion but not this flag, so the bump keeps a layer drawn under
    // the other setting from being reused.
    ++tracesVersion;
    repaint ();
}

void SweepChart::clampRanges ()
{
    // The impulse view may span -2000..9000 ms, the log views 10..24000 Hz. Each set has its own
    // span bounds.
    const auto x = mode == Impulse ? ChartAxis::Limits{-2000.0f, 9000.0f, 10000.0f, 2.0f}
                                   : ChartAxis::Limits{10.0f, 24000.0f, 25000.0f, 1.05f};
    const auto xr = xAxis ().limitSpanFirst ({xMin, xMax}, x);
    xMin = xr.lo;
    xMax = xr.hi;

    const auto yr = yAxis ().limitSpanFirst ({yMin, yMax}, yLimitsFor (mode));
    yMin = yr.lo;
    yMax = yr.hi;

    // Afterwards the y range always contains zero. A range wholly above zero slides down to start
    // at 0, and one wholly below slides up to end at 0, keeping its span. Example: 0.3..1.5
    // becomes 0..1.2, and -60..-20 becomes -40..0.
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
    // The 44 px on the left hold the y labels, which are drawn in 0..42. The 18 px below the plot
    // hold the x labels, drawn from bottom + 2 with a height of 14. Width and height never go
    // negative on a tiny component.
    return {44, 4, std::max (0, getWidth () - 48), std::max (0, getHeight () - 22)};
}

ChartAxis SweepChart::xAxis () const
{
    const auto p = plotArea ();
    // xMin maps to the plot's left edge and xMax to its right edge, on a log scale in the
    // Frequency and Phase views.
    return {isLogView () ? ChartAxis::Scale::logarithmic : ChartAxis::Scale::linear, xMin, xMax, (float) p.getX (),
            (float) p.getRight ()};
}

ChartAxis SweepChart::yAxis () const
{
    const auto p = plotArea ();
    // The pixel range is given bottom first, so yMin lands on the plot's bottom and larger values
    // draw higher.
    return ChartAxis::linear (yMin, yMax, (float) p.getBottom (), (float) p.getY ());
}

float SweepChart::xToScreen (float v) const
{
    return xAxis ().toPixel (v);
}

float SweepChart::yToScreen (float v) const
{
    return yAxis ().toPixel (v);
}

void SweepChart::mouseDown (const juce::MouseEvent& e)
{
    // The ranges at the press are kept. Every drag event pans from them by the total pointer
    // offset, so clamping or rounding in one event never builds up over the next.
    dragging = true;
    dragStart = e.position;
    dragXMin = xMin;
    dragXMax = xMax;
    dragYMin = yMin;
    dragYMax = yMax;
}

void SweepChart::mouseDrag (const juce::MouseEvent& e)
{
    // A drag whose press this component never saw is ignored.
    if (!dragging)
        return;
    const auto p = plotArea ();
    // A collapsed plot has no scale to drag along.
    if (p.getWidth () < 2 || p.getHeight () < 2)
        return;
    // The content follows the pointer on both axes; the log views clamp each end on its own.
    auto x = xAxis ().withRange ({dragXMin, dragXMax}).pannedBy (e.position.x - dragStart.x);
    if (isLogView ())
        x = ChartAxis::clampEachEnd (x, 10.0f, 25000.0f);
    xMin = x.lo;
    xMax = x.hi;
    // The y pan uses the vertical pointer offset against the y axis, whose pixels run upward, so
    // the curves follow the pointer.
    const auto y = yAxis ().withRange ({dragYMin, dragYMax}).pannedBy (e.position.y - dragStart.y);
    yMin = y.lo;
    yMax = y.hi;
    clampRanges ();
    viewMoved ();
}

void SweepChart::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void SweepChart::mouseDoubleClick (const juce::MouseEvent&)
{
    // The reset is shown at once with the exact drawing. The settle timer is not restarted.
    resetView ();
    repaint ();
}

void SweepChart::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto p = plotArea ();
    if (p.getWidth () < 2 || p.getHeight () < 2)
        return;
    // Only a positive deltaY takes 0.82. A purely horizontal scroll, with deltaY of zero, takes
    // the 1.22 step like a scroll down.
    const float f = wheel.deltaY > 0.0f ? 0.82f : 1.22f;
    // The x axis only, about the value under the pointer's whole pixel.
    const auto axis = xAxis ();
    // The pointer's integer position is used, so the value that stays fixed is the one under that
    // whole pixel.
    auto r = axis.zoomedAbout (axis.toValue ((float) e.getPosition ().x), f);
    if (isLogView ())
        r = ChartAxis::clampEachEnd (r, 10.0f, 25000.0f);
    xMin = r.lo;
    xMax = r.hi;
    clampRanges ();
    viewMoved ();
}

void SweepChart::resized ()
{
    // The zoom controls are laid out over the plot, not the label margins.
    zoom.layout (plotArea ());
}

juce::Rectangle<float> SweepChart::xLabelBox (float x, float plotBottom, float textWidth) const
{
    // Centred under its grid line, but a label at the plot's right edge (20K, the last tick) would run
    // past the 4 px margin and lose its last glyph: it moves left just enough to stay whole.
    const juce::Rectangle<float> box (x - 14.0f, plotBottom + 2.0f, 28.0f, 14.0f);
    // Example: in a 600 px wide chart, a 20 px wide label at x = 596 gives an overhang of 596 + 10
    // + 1 - 600 = 7. Its box moves 7 px left. Labels that already fit give a zero or negative
    // overhang and stay centred.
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
        // Only the listed frequencies that fall inside xMin..xMax get a line and a label. 1000 Hz
        // gets the major line colour.
        static const float freqs[] = {20, 31.5f, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000, 20000};
        for (float f : freqs)
        {
            if (f < xMin || f > xMax)
                continue;
            const float x = xToScreen (f);
            g.setColour (f == 1000.0f ? gridMajor : gridMinor);
            g.fillRect (juce::Rectangle<float> (x, 4.0f, 1.0f, (float) bottom - 4.0f));
            // Below 1000 the value is cut to an integer, so 31.5 reads "31". From 1000 up it is
            // shown in thousands, so 16000 reads "16K".
            const juce::String text = f < 1000.0f ? juce::String ((int) f) : juce::String ((int) f / 1000) + "K";
            g.setColour (labelColour);
            g.drawText (text, xLabelBox (x, (float) bottom, g.getCurrentFont ().getStringWidthFloat (text)),
                        juce::Justification::centred, false);
        }
    }
    else
    {
        const float span = xMax - xMin;
        // The tick step follows the visible span: 85 ms gives 20 ms ticks, 40 ms gives 10, and 20
        // ms gives 5. The line at 0 ms is the major one.
        const float step = span > 60.0f ? 20.0f : (span > 30.0f ? 10.0f : 5.0f);
        for (float t : xAxis ().ticks (step))
        {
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
        // The cap of 10000 lines bounds the loop whatever the range and step. Lines whose pixel
        // lies outside 3..bottom+1 are skipped but still counted.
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
            // dB labels are whole numbers, and impulse and phase labels carry one decimal.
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
        // The saved state restores the clip after this block, so nothing drawn later is cut to the
        // plot. The hint text inside the block is clipped to it.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (plot);
        // The scale is never below 1, so the layer has at least one image pixel per component
        // pixel.
        const float pixelScale = std::max (g.getInternalContext ().getPhysicalPixelScaleFactor (), 1.0f);
        if (reducePoints && !plot.isEmpty ())
        {
            drawLayer (plot, pixelScale);
            g.setOpacity (1.0f);
            // The layer is drawn at 1/pixelScale and moved to the plot's origin, which is the
            // inverse of the transform drawLayer draws it with.
            g.drawImageTransformed (layer, juce::AffineTransform::scale (1.0f / pixelScale)
                                               .translated ((float) plot.getX (), (float) plot.getY ()));
        }
        else
        {
            for (const auto& entry : traces)
                drawTrace (g, entry.first, entry.second, plot, pixelScale);
        }

        g.setColour (hintColour);
        g.setFont (juce::Font (7.5f));
        g.drawText ("Wheel:zoom  Drag:pan  DblClick:reset", juce::Rectangle<int> (92, 7, 240, 11),
                    juce::Justification::centredLeft, false);
    }
}

// The traces drawn over a transparent picture of the plot at the device's pixel scale, kept until a
// trace, the view, the size or the scale change: a repaint of a still chart only copies it.
void SweepChart::drawLayer (juce::Rectangle<int> plot, float pixelScale)
{
    // exact is false while the view moves, so the layer drawn piece by piece is never reused once
    // the view rests.
    const LayerKey key{tracesVersion, xAxis (), yAxis (), pixelScale, plot, !movingView};
    if (layerValid && layerKey == key)
        return;
    // Each side of the image has at least 1 pixel, even for a plot rounded down to nothing.
    const int w = std::max (1, juce::roundToInt ((float) plot.getWidth () * pixelScale));
    const int h = std::max (1, juce::roundToInt ((float) plot.getHeight () * pixelScale));
    // An image of the right size is cleared and reused instead of being made again.
    if (layer.isNull () || layer.getWidth () != w || layer.getHeight () != h)
        layer = juce::Image (juce::Image::ARGB, w, h, true);
    else
        layer.clear (layer.getBounds ());
    juce::Graphics lg (layer);
    // The transform maps component coordinates onto the layer's pixels, so drawTrace uses the same
    // coordinates here as when it paints straight onto the component.
    lg.addTransform (
        juce::AffineTransform::translation ((float) -plot.getX (), (float) -plot.getY ()).scaled (pixelScale));
    for (const auto& entry : traces)
        drawTrace (lg, entry.first, entry.second, plot, pixelScale);
    layerKey = key;
    layerValid = true;
}

void SweepChart::drawTrace (juce::Graphics& g, const juce::String& id, const Trace& trace, juce::Rectangle<int> plot,
                            float pixelScale)
{
    if (!trace.visible || trace.x.empty ())
        return;
    // Only as many points as both vectors hold are used. With fewer than 2 points nothing is
    // drawn, not even the name.
    const int n = (int) std::min (trace.x.size (), trace.y.size ());
    if (n < 2)
        return;

    if (reducePoints)
    {
        // Every point counts (wraps are found on every point, so the line breaks exactly where a full
        // drawing would), but each pixel column keeps only what it can show, and the outline is kept
        // until the data, the view or the size change.
        auto& outline = outlines[id];
        CurvePathCache::Key key;
        key.dataVersion = outline.version;
        key.x = xAxis ();
        key.y = yAxis ();
        // Pixel heights are kept between 2 px, just above the plot top at 4, and 2 px below its
        // bottom. This is the same band strokeEveryPoint uses.
        key.yLow = 2.0f;
        key.yHigh = (float) plot.getBottom () + 2.0f;
        key.pixelScale = pixelScale;
        key.thickness = 1.8f;
        // The mode goes in the whole part and the moving state in half a unit, so a moving outline
        // and a settled one never match each other's key.
        key.extra = mode + (movingView ? 0.5 : 0.0);
        if (!outline.cache.isCurrentFor (key))
        {
            CurveReduction how;
            how.yLow = key.yLow;
            how.yHigh = key.yHigh;
            // 160 degrees is the same jump at which strokeEveryPoint breaks the phase line. The
            // other views pass 0.
            how.wrapJump = mode == Phase ? 160.0f : 0.0f;
            how.pixelScale = pixelScale;
            reduceCurve (trace.x.data (), trace.y.data (), (size_t) n, key.x, key.y, how, reduced);
            CurveStyle style;
            style.thickness = key.thickness;
            style.opaque = trace.colour.isOpaque ();
            // Shapes are only united when the view rests, matching the exact drawing the settle
            // timer asks for.
            style.united = !movingView;
            outline.cache.build (key, reduced, style);
            ++outlineBuilds;
        }
        // The trace colour is passed for both colour arguments.
        outline.cache.draw (g, trace.colour, trace.colour);
    }
    else
    {
        strokeEveryPoint (g, trace, plot);
    }

    if (trace.name.isNotEmpty ())
    {
        // The name sits at the height of the middle point: with 5 points that is index 2. A NaN
        // point, which setTrace makes from any non-finite value, puts the label at 0.
        const float midY = yToScreen (trace.y[(size_t) (n / 2)]);
        const int labelY = std::isfinite (midY) ? (int) juce::jlimit (-1.0e6f, 1.0e6f, midY) : 0;
        g.setColour (trace.colour.withAlpha ((juce::uint8) 0xe6));
        g.setFont (juce::Font (9.0f));
        g.drawText (trace.name, juce::Rectangle<int> (plot.getWidth () - 38, labelY - 6, 80, 12),
                    juce::Justification::centredLeft, false);
    }
}

// The reference drawing: one cubic segment per pair of points, stroked on every repaint.
void SweepChart::strokeEveryPoint (juce::Graphics& g, const Trace& trace, juce::Rectangle<int> plot)
{
    const int n = (int) std::min (trace.x.size (), trace.y.size ());
    const auto x = xAxis ();
    const auto y = yAxis ();
    const float yLow = 2.0f, yHigh = (float) plot.getBottom () + 2.0f;
    g.setColour (trace.colour);
    juce::Path path;
    bool started = false;
    float prevX = 0, prevY = 0;
    for (int i = 0; i < n; ++i)
    {
        // In the phase view a step of more than 160 degrees between neighbours ends the path drawn
        // so far and starts a new one, so no line crosses the plot at a wrap.
        if (i > 0 && mode == Phase && std::abs (trace.y[(size_t) i] - trace.y[(size_t) i - 1]) > 160.0f)
        {
            g.strokePath (path, juce::PathStrokeType (1.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
            path.clear ();
            started = false;
        }
        const float sx = x.toPixel (trace.x[(size_t) i]);
        float sy = y.toPixel (trace.y[(size_t) i]);
        // Pixels are kept within the same 2..bottom+2 band as the reduced drawing. A NaN pixel is
        // set to yHigh.
        sy = std::isnan (sy) ? yHigh : juce::jlimit (yLow, yHigh, sy);
        if (!started)
            path.startNewSubPath (sx, sy);
        else
        {
            // Both control points sit at the horizontal midpoint, one at each end's height. The
            // segment leaves and arrives level and never overshoots either point's height.
            const float m = (prevX + sx) / 2.0f;
            path.cubicTo (m, prevY, m, sy, sx, sy);
        }
        started = true;
        prevX = sx;
        prevY = sy;
    }
    // The last piece is stroked curved and rounded, while pieces ended at a phase wrap are stroked
    // mitered with butt ends.
    g.strokePath (path, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
