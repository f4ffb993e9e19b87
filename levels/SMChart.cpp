/*
 * Draws one measurement chart. Its type selects the axis form, default ranges, limits and grid
 * step. The live trace and named stored traces each draw through a CurveCache. Its version,
 * together with axes, plot bounds, pixel scale, thickness and rate, decides when the reduced path
 * is rebuilt. Every range change from wheel, drag or zoom control goes through setRanges, which
 * clamps via clampRanges and repaints. Type changes and double clicks go through resetRanges. The
 * spectrogram type bypasses curves and paints a bitmap from the row deque that pushSpectrogramRow
 * fills.
 */
#include "levels/SMChart.h"

#include "levels/SoundMeterProcessing.h"
#include "widgets/VYRFonts.h"

#include <algorithm>
#include <cmath>

namespace
{
// These are the outer bounds of a frequency x range.
constexpr float lowestHz = 10.0f, highestHz = 25000.0f;
const juce::Colour labelColour (0xff3d5978);

// The fields are passed to limitSpanFirst in the order loMin, loMax, hiMax, minSpan, not in
// declaration order.
struct YLimits
{
    float loMin, loMax, minSpan, hiMax;
};

YLimits yLimitsOf (SMChartType t)
{
    switch (t)
    {
    case smImpulse:
        return {-2.0f, 1.8f, 0.2f, 2.0f};
    case smPhase:
        return {-220.0f, 180.0f, 20.0f, 220.0f};
    case smCoherence:
        return {-0.05f, 0.9f, 0.1f, 1.05f};
    case smGroupDelay:
        return {-100.0f, 98.0f, 2.0f, 100.0f};
    // Magnitude, spectrum and spectrogram share these dB limits.
    default:
        return {-100.0f, 35.0f, 5.0f, 40.0f};
    }
}

float yStepOf (SMChartType t)
{
    switch (t)
    {
    case smImpulse:
        return 0.5f;
    case smPhase:
        return 45.0f;
    case smCoherence:
        return 0.2f;
    case smGroupDelay:
        return 5.0f;
    default:
        return 10.0f;
    }
}

juce::String hzText (float hz, const char* kiloSuffix)
{
    // The value is truncated, not rounded. 31.5 reads "31" and 1500 reads "1K".
    return hz >= 1000.0f ? juce::String ((int) (hz / 1000.0f)) + kiloSuffix : juce::String ((int) hz);
}
} // namespace

juce::Colour spectrogramColour (float v)
{
    // The top stop is also white, so a NaN looks like a full-scale value.
    if (std::isnan (v))
        return juce::Colours::white;
    struct Stop
    {
        float at, r, g, b;
    };
    static const Stop stops[] = {{0.0f, 0, 0, 40},   {0.1f, 0, 0, 180},    {0.28f, 0, 200, 220},
                                 {0.48f, 0, 200, 0}, {0.65f, 220, 220, 0}, {0.8f, 255, 100, 0},
                                 {0.92f, 255, 0, 0}, {1.0f, 255, 255, 255}};
    v = std::clamp (v, 0.0f, 1.0f);
    size_t k = 0;
    // This finds the pair of stops around v. Example: v = 0.5 lies between 0.48 and 0.65, t ≈
    // 0.118, giving RGB (25, 202, 0).
    while (k + 2 < std::size (stops) && v > stops[k + 1].at)
        ++k;
    const auto &a = stops[k], &b = stops[k + 1];
    const float t = (v - a.at) / (b.at - a.at);
    // Channels are truncated, not rounded.
    auto mix = [t] (float x, float y) { return (juce::uint8) (int) (x + (y - x) * t); };
    return juce::Colour (mix (a.r, b.r), mix (a.g, b.g), mix (a.b, b.b));
}

SMChart::SMChart (SMChartType t) : type (t)
{
    // Combo ids are the enum value plus one, because id 0 means no selection. The names must stay
    // in SMChartType order.
    const char* names[] = {"Impulse", "Magnitude", "Phase", "Coherence", "Group Delay", "Spectrum", "Spectrogram"};
    for (int i = 0; i < 7; ++i)
        typeBox.addItem (names[i], i + 1);
    typeBox.setSelectedId ((int) type + 1, juce::dontSendNotification);
    // setType sets the box again without notification, so this does not loop.
    typeBox.onChange = [this] { setType (typeBox.getSelectedId ()); };
    addAndMakeVisible (typeBox);

    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    zoom.attachTo (*this, ChartZoom::Both);
    zoom.onZoomX = [this] (float f) { zoomX (f); };
    zoom.onZoomY = [this] (float f) { zoomY (f); };
    resetRanges ();
}

juce::Rectangle<int> SMChart::plotArea () const
{
    // These are fixed margins: 44 px left for y labels, 26 px top for the type box and hint, 4 px
    // right and 18 px bottom for x labels. Both sizes clamp to 0 on a tiny component.
    return {44, 26, std::max (0, getWidth () - 48), std::max (0, getHeight () - 44)};
}

ChartAxis SMChart::xAxis () const
{
    const auto p = plotArea ().toFloat ();
    // Frequency views use a log axis, so every octave gets equal width.
    return isFrequencyView () ? ChartAxis::logarithmic (xMin, xMax, p.getX (), p.getRight ())
                              : ChartAxis::linear (xMin, xMax, p.getX (), p.getRight ());
}

ChartAxis SMChart::yAxis () const
{
    const auto p = plotArea ().toFloat ();
    // The bottom edge maps to yMin, so values rise upward.
    return ChartAxis::linear (yMin, yMax, p.getBottom (), p.getY ());
}

void SMChart::resetRanges ()
{
    // Every type starts with an x range of 20 Hz to 20 kHz. Only the impulse view replaces it,
    // with milliseconds.
    xMin = 20.0f;
    xMax = 20000.0f;
    switch (type)
    {
    case smImpulse:
        xMin = -5.0f;
        xMax = 80.0f;
        yMin = -1.2f;
        yMax = 1.2f;
        break;
    case smPhase:
        yMin = -180.0f;
        yMax = 180.0f;
        break;
    case smCoherence:
        yMin = 0.0f;
        yMax = 1.0f;
        break;
    case smGroupDelay:
        yMin = -20.0f;
        yMax = 20.0f;
        break;
    case smSpectrogram:
        yMin = -90.0f;
        yMax = 0.0f;
        break;
    default:
        yMin = -80.0f;
        yMax = 15.0f;
        break;
    }
}

void SMChart::clampRanges ()
{
    const auto x = xAxis ();
    const auto xr = isFrequencyView () ? x.limitSpanFirst ({xMin, xMax}, {lowestHz, 24000.0f, highestHz, 1.05f})
                                       : x.limitSpanFirst ({xMin, xMax}, {-2000.0f, 9000.0f, 10000.0f, 2.0f});
    const auto l = yLimitsOf (type);
    const auto yr = yAxis ().limitSpanFirst ({yMin, yMax}, {l.loMin, l.loMax, l.hiMax, l.minSpan});
    xMin = xr.lo;
    xMax = xr.hi;
    yMin = yr.lo;
    yMax = yr.hi;
}

void SMChart::setRanges (ChartAxis::Range x, ChartAxis::Range y)
{
    // For frequency views, each x end is held within 10 Hz to 25 kHz before the span limits are
    // applied.
    if (isFrequencyView ())
        x = ChartAxis::clampEachEnd (x, lowestHz, highestHz);
    xMin = x.lo;
    xMax = x.hi;
    yMin = y.lo;
    yMax = y.hi;
    clampRanges ();
    repaint ();
}

void SMChart::zoomX (float factor)
{
    // The zoom control zooms about the centre; the wheel zooms about the cursor.
    setRanges (xAxis ().zoomedAboutCentre (factor), {yMin, yMax});
}

void SMChart::zoomY (float factor)
{
    setRanges ({xMin, xMax}, yAxis ().zoomedAboutCentre (factor));
}

void SMChart::setType (int id)
{
    // An id out of range, such as 0 from a cleared box, is ignored.
    if (id < 1 || id > 7)
        return;
    type = (SMChartType) (id - 1);
    resetRanges ();
    typeBox.setSelectedId (id, juce::dontSendNotification);
    // The cache key can stay the same across types with equal ranges, such as magnitude and
    // spectrum. The x mapping and phase-wrap rule still change, so every path must be invalidated.
    liveCache.path.invalidate ();
    for (auto& c : storedCaches)
        c.second.path.invalidate ();
    repaint ();
}

void SMChart::setLiveTrace (const SMTrace& trace)
{
    liveTrace = trace;
    hasLive = true;
    // A fresh version from the shared counter makes only this cache stale. Stored paths keep their
    // cache.
    liveCache.version = nextVersion++;
    repaint ();
}

void SMChart::setLiveVisible (bool visible)
{
    liveVisible = visible;
    repaint ();
}

void SMChart::setStoredTrace (const juce::String& name, const SMTrace& trace)
{
    // operator[] creates the cache entry on the first store.
    storedTraces[name] = trace;
    storedCaches[name].version = nextVersion++;
    repaint ();
}

void SMChart::removeStoredTrace (const juce::String& name)
{
    storedTraces.erase (name);
    storedCaches.erase (name);
    repaint ();
}

void SMChart::setStoredTraceColour (const juce::String& name, juce::Colour colour)
{
    auto it = storedTraces.find (name);
    if (it != storedTraces.end ())
        it->second.colour = colour.getARGB ();
    repaint ();
}

void SMChart::setStoredTraceVisible (const juce::String& name, bool visible)
{
    auto it = storedTraces.find (name);
    if (it != storedTraces.end ())
        it->second.visible = visible;
    repaint ();
}

void SMChart::renameStoredTrace (const juce::String& oldName, const juce::String& newName)
{
    auto it = storedTraces.find (oldName);
    // The rename does nothing if the old name is missing or the new one is taken.
    if (it != storedTraces.end () && storedTraces.count (newName) == 0)
    {
        SMTrace moved = std::move (it->second);
        moved.name = newName;
        storedTraces.erase (it);
        storedTraces[newName] = std::move (moved);
        // The cache moves with the trace, so the renamed curve needs no rebuild.
        storedCaches[newName] = std::move (storedCaches[oldName]);
        storedCaches.erase (oldName);
    }
    repaint ();
}

void SMChart::setReferenceDelay (float ms)
{
    referenceDelayMs = ms;
    liveCache.path.invalidate ();
    // Impulse x positions depend on the reference delay, but the cache key does not include it, so
    // every path is invalidated.
    for (auto& c : storedCaches)
        c.second.path.invalidate ();
    repaint ();
}

void SMChart::pushSpectrogramRow (const std::vector<float>& spectrum, double sampleRate)
{
    // Each spectrum is reduced to bands per octave before it is stored. At most 512 rows are kept,
    // and the oldest goes first.
    spectrogramRows.push_back (spectrogramRow (spectrum, bandsPerOctave, sampleRate));
    while (spectrogramRows.size () > 512)
        spectrogramRows.pop_front ();
    repaint ();
}

//==============================================================================
void SMChart::drawCurve (juce::Graphics& g, const SMTrace& trace, CurveCache& cache, juce::Colour colour,
                         float thickness)
{
    const size_t n = trace.data.size ();
    if (n < 2)
        return;
    const auto plot = plotArea ().toFloat ();
    const auto x = xAxis (), y = yAxis ();
    const bool timeForm = type == smImpulse && trace.isImpulse;
    // A trace with no rate is treated as 48 kHz.
    const double rate = trace.sampleRate > 0.0 ? trace.sampleRate : 48000.0;
    const float scale = g.getInternalContext ().getPhysicalPixelScaleFactor ();
    const CurvePathCache::Key key{cache.version, x,         y,   plot.getY () - 2.0f, plot.getBottom () + 2.0f,
                                  scale,         thickness, rate};
    if (!cache.path.isCurrentFor (key))
    {
        cache.xs.resize (n);
        if (timeForm)
        {
            // Times are in ms relative to the reference. Example: delayMs 3, peakSample 144, 48
            // kHz, no reference: sample 144 sits at 0 ms and sample 192 at +1 ms. With a 2.5 ms
            // reference, sample 144 moves to +0.5 ms.
            const float r = referenceDelayMs >= 0.0f ? referenceDelayMs : trace.delayMs;
            for (size_t k = 0; k < n; ++k)
                cache.xs[k] = (float) (trace.delayMs + ((double) k - trace.peakSample) * 1000.0 / rate - (double) r);
        }
        else
        {
            // Bins are spread evenly from 0 Hz to half the rate. 8193 points at 48 kHz give
            // 24000/8192 ≈ 2.93 Hz per bin.
            const double binHz = rate * 0.5 / (double) std::max<size_t> (n - 1, 1);
            for (size_t k = 0; k < n; ++k)
                cache.xs[k] = (float) ((double) k * binHz);
        }
        CurveReduction how;
        how.yLow = key.yLow;
        how.yHigh = key.yHigh;
        how.pixelScale = scale;
        how.wrapJump = type == smPhase ? 160.0f : 0.0f; // a wrapped phase is not joined
        reduceCurve (cache.xs.data (), trace.data.data (), n, x, y, how, cache.reduced);
        CurveStyle style;
        style.thickness = thickness;
        style.opaque = colour.isOpaque ();
        cache.path.build (key, cache.reduced, style);
    }
    cache.path.draw (g, colour, {});
    if (timeForm)
        drawImpulseMarker (g, trace);
}

void SMChart::drawImpulseMarker (juce::Graphics& g, const SMTrace& trace)
{
    const auto plot = plotArea ().toFloat ();
    const bool hasReference = referenceDelayMs >= 0.0f;
    const float r = hasReference ? referenceDelayMs : trace.delayMs;
    // Without a reference, the marker sits at 0 ms.
    const float at = trace.delayMs - r;
    if (at >= xMin && at <= xMax)
    {
        const float cx = xToPixel (at), cy = yToPixel (1.0f);
        g.setColour (juce::Colour (0xfffbbf24));
        g.fillEllipse (cx - 4.0f, cy - 4.0f, 8.0f, 8.0f);
        juce::String text;
        juce::uint32 colour = 0xfffbbf24;
        if (hasReference)
        {
            text = (at >= 0.0f ? "+" : "") + juce::String (at, 2) + " ms";
            // The offset text is green within ±0.1 ms, amber when later and red when earlier.
            colour = std::abs (at) < 0.1f ? 0xff34d399 : at > 0.0f ? 0xfffbbf24 : 0xfff87171;
        }
        else
        {
            text = juce::String (trace.delayMs, 2) + " ms";
        }
        g.setColour (juce::Colour (colour));
        g.setFont (vyrfonts::chartFont (9.0f));
        g.drawText (text, juce::Rectangle<float> (cx + 6.0f, cy - 10.0f, 80.0f, 14.0f),
                    juce::Justification::centredLeft, false);
    }
    // A dashed line marks time 0, which is the reference or, without one, the peak.
    if (0.0f >= xMin && 0.0f <= xMax)
    {
        const float x0 = xToPixel (0.0f);
        juce::Path line, dashed;
        line.startNewSubPath (x0, plot.getY ());
        line.lineTo (x0, plot.getBottom ());
        const float dashes[] = {4.0f, 3.0f};
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, line, dashes, 2);
        g.setColour (juce::Colour (0x665eead4));
        g.fillPath (dashed);
    }
}

void SMChart::paint (juce::Graphics& g)
{
    if (type == smSpectrogram)
    {
        paintSpectrogram (g);
        return;
    }
    const auto plot = plotArea ();
    g.fillAll (juce::Colour (0xff07101c));
    g.setColour (juce::Colour (0xff050d17));
    g.fillRect (plot);
    g.setFont (vyrfonts::chartFont (8.0f));
    const auto x = xAxis (), y = yAxis ();

    std::vector<float> xGrid;
    if (isFrequencyView ())
    {
        for (float hz :
             {20.0f, 31.5f, 63.0f, 125.0f, 250.0f, 500.0f, 1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f, 20000.0f})
            if (x.contains (hz))
                xGrid.push_back (hz);
    }
    else
    {
        const float span = xMax - xMin;
        // Ticks follow the visible span. The default 85 ms impulse span gets 10 ms ticks, and 300
        // ms gets 50 ms ticks.
        const float step = span > 200.0f ? 50.0f : span > 50.0f ? 10.0f : span > 20.0f ? 5.0f : 2.0f;
        xGrid = x.withRange ({xMin, xMax + 0.001f}).ticks (step);
    }
    for (float v : xGrid)
    {
        const float px = x.toPixel (v);
        if (px < (float) plot.getX () - 0.5f || px > (float) plot.getRight () + 0.5f)
            continue;
        // The brighter line falls at 1 kHz or at 0 ms.
        const bool major = isFrequencyView () ? v == 1000.0f : std::abs (v) < 0.01f;
        g.setColour (juce::Colour (major ? 0x35ffffffu : 0x12ffffffu));
        g.fillRect (px, 26.0f, 1.0f, (float) plot.getBottom () - 26.0f);
        g.setColour (labelColour);
        const auto text = isFrequencyView () ? hzText (v, "K") : juce::String ((int) std::lround (v));
        g.drawText (text, juce::Rectangle<float> (px - 14.0f, (float) plot.getBottom () + 2.0f, 28.0f, 14.0f),
                    juce::Justification::centred, false);
    }

    const float yStep = yStepOf (type);
    // Y ticks count from yMin itself. A range panned to start at -83 dB gets lines at -83, -73 and
    // so on. The 10000 cap bounds the loop.
    for (int i = 0; i < 10000; ++i)
    {
        const float v = yMin + (float) i * yStep;
        if (v > yMax + 0.001f)
            break;
        const float py = y.toPixel (v);
        if (py < 25.0f || py > (float) plot.getBottom () + 1.0f)
            continue;
        g.setColour (juce::Colour (std::abs (v) < 0.001f ? 0x35ffffffu : 0x12ffffffu));
        g.fillRect ((float) plot.getX (), std::floor (py), (float) plot.getWidth (), 1.0f);
        g.setColour (labelColour);
        // Impulse and coherence values show one decimal; other types show whole numbers.
        const bool decimals = type == smImpulse || type == smCoherence;
        const auto text = decimals ? juce::String (v, 1) : juce::String ((int) std::lround (v));
        g.drawText (text, juce::Rectangle<float> (0.0f, py - 7.0f, 42.0f, 14.0f), juce::Justification::centredRight,
                    false);
    }

    g.setColour (juce::Colour (0xff1a2e4a));
    g.drawRect (plot, 1);

    g.saveState ();
    // The clip extends 2 px above and below the plot, matching the key's yLow and yHigh, so lines
    // at the edges are not cut.
    g.reduceClipRegion (plot.expanded (0, 2));
    // Stored traces are drawn first so the live curve stays on top. storedCaches[name] creates a
    // missing cache.
    for (auto& [name, trace] : storedTraces)
        if (trace.visible)
            drawCurve (g, trace, storedCaches[name], juce::Colour (trace.colour).withAlpha ((juce::uint8) 0xd1), 1.6f);
    if (hasLive && liveVisible)
        drawCurve (g, liveTrace, liveCache, juce::Colour (0xff4fc3f7), 2.0f);
    g.restoreState ();

    g.setColour (juce::Colour (0x4c3d5978));
    g.setFont (vyrfonts::chartFont (7.5f));
    g.drawText ("Wheel:zoom  Ctrl+Wheel:Y  Drag:pan  DblClick:reset", juce::Rectangle<int> (92, 29, 280, 11),
                juce::Justification::centredLeft, false);
}

void SMChart::paintSpectrogram (juce::Graphics& g)
{
    const auto plot = plotArea ();
    g.fillAll (juce::Colour (0xff07101c));
    g.setColour (juce::Colour (0xff020810));
    g.fillRect (plot);
    const int pw = plot.getWidth (), ph = plot.getHeight ();

    if (!spectrogramRows.empty () && pw > 0 && ph > 0)
    {
        juce::Image image (juce::Image::RGB, pw, ph, false);
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        const int rows = (int) spectrogramRows.size ();
        // The newest row's band count scales every column, and the highest band is at the top.
        // With ph 200 and 60 bands, pixel row 100 shows band 30.
        const int newest = (int) spectrogramRows.back ().size ();
        const float span = yMax - yMin;
        for (int i = 0; i < pw; ++i)
        {
            const auto& row =
                spectrogramRows[(size_t) std::clamp ((int) ((float) i / (float) pw * (float) rows), 0, rows - 1)];
            const int length = (int) row.size ();
            for (int j = 0; j < ph; ++j)
            {
                juce::Colour c (0xff000000);
                if (length > 0)
                {
                    const int band =
                        std::clamp ((int) ((float) newest * (1.0f - (float) j / (float) ph)), 0, length - 1);
                    // Values are normalised to yMin..yMax. With the default -90..0 dB, -45 dB maps
                    // to 0.5.
                    c = spectrogramColour ((row[(size_t) band] - yMin) / span);
                }
                pixels.setPixelColour (i, j, c);
            }
        }
        g.drawImageAt (image, plot.getX (), plot.getY ());
    }
    else
    {
        g.setColour (juce::Colour (0x801a3060));
        g.setFont (juce::Font (12.0f));
        g.drawText ("Spectrogram  --  Start measurement", plot, juce::Justification::centred, false);
    }

    g.setFont (vyrfonts::chartFont (8.5f));
    for (float hz : {31.5f, 63.0f, 125.0f, 250.0f, 500.0f, 1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f})
    {
        if (hz < xMin || hz > xMax)
            continue;
        // Labels use the log scale of xMin..xMax. For 20 Hz to 20 kHz, 1 kHz sits at log 50 / log
        // 1000 ≈ 0.57 of the height.
        const int py = plot.getBottom () - (int) ((float) ph * std::log (hz / xMin) / std::log (xMax / xMin));
        g.setColour (juce::Colour (0x22ffffff));
        g.fillRect (plot.getX (), py, pw, 1);
        g.setColour (juce::Colour (0xff5a8aaa));
        g.drawText (hzText (hz, "k"), juce::Rectangle<int> (0, py - 7, 42, 14), juce::Justification::centredRight,
                    false);
    }

    for (int i = 0; i < ph; ++i)
    {
        // The colour bar runs from full scale at the top to the bottom of the scale.
        g.setColour (spectrogramColour (1.0f - (float) i / (float) ph));
        g.fillRect (plot.getRight () + 2, plot.getY () + i, 6, 1);
    }
    g.setColour (juce::Colour (0xff6090b0));
    g.setFont (vyrfonts::chartFont (7.5f));
    g.drawText (juce::String ((int) yMax) + "dB", juce::Rectangle<int> (plot.getRight () + 2, 26, 24, 10),
                juce::Justification::centredLeft, false);
    g.drawText (juce::String ((int) yMin) + "dB",
                juce::Rectangle<int> (plot.getRight () + 2, plot.getBottom () - 10, 24, 10),
                juce::Justification::centredLeft, false);
}

//==============================================================================
void SMChart::mouseDown (const juce::MouseEvent& e)
{
    // Presses in the top 26 px, where the type box and hint sit, do not start a pan.
    dragging = e.position.y >= 26.0f;
    if (!dragging)
        return;
    dragStart = e.position;
    // The axes are saved at the press, so each drag step pans by the total distance from the start
    // rather than accumulating.
    xAtPress = xAxis ();
    yAtPress = yAxis ();
}

void SMChart::mouseDrag (const juce::MouseEvent& e)
{
    const auto plot = plotArea ();
    if (!dragging || plot.getWidth () < 1 || plot.getHeight () < 1)
        return;
    setRanges (xAtPress.pannedBy (e.position.x - dragStart.x), yAtPress.pannedBy (e.position.y - dragStart.y));
}

void SMChart::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.position.y < 26.0f)
        return;
    resetRanges ();
    repaint ();
}

void SMChart::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.position.y < 26.0f || plotArea ().isEmpty ())
        return;
    // Wheel up zooms in by 0.82 and wheel down zooms out by 1.22. Their product is about 1.0004,
    // so one step each way nearly restores the range.
    const float k = wheel.deltaY > 0.0f ? 0.82f : 1.22f;
    const auto x = xAxis (), y = yAxis ();
    if (e.mods.isCtrlDown ())
    {
        // Ctrl+Wheel zooms Y about the cursor in frequency views and about the centre otherwise.
        const auto yr = isFrequencyView () ? y.zoomedAbout (y.toValue (e.position.y), k) : y.zoomedAboutCentre (k);
        setRanges ({xMin, xMax}, yr);
    }
    else
    {
        setRanges (x.zoomedAbout (x.toValue (e.position.x), k), {yMin, yMax});
    }
}

void SMChart::resized ()
{
    // The type box is pinned to the top-right corner.
    typeBox.setBounds (getWidth () - 118, 3, 116, 20);
    zoom.layout (plotArea ());
}
