/*
 * Plots a curve of dB values, one per sample, against time in milliseconds, with up to three
 * dashed, labelled straight lines over it. The visible time and level ranges live in four fields.
 * The zoom buttons, the wheel and dragging all change them through setView, which clamps them, and
 * a double-click resets them. paint reduces the curve to a pixel column's extremes and caches the
 * stroked outline in curveCache until the curve, the axes or the pixel scale change.
 */
#include "widgets/DecayChart.h"

#include "widgets/VYRFonts.h"

#include <algorithm>
#include <cmath>

DecayChart::DecayChart ()
{
    zoom.attachTo (*this, ChartZoom::Both);
    zoom.onZoomX = [this] (float f) { zoomTime (f); };
    zoom.onZoomY = [this] (float f) { zoomLevel (f); };
}

juce::Rectangle<int> DecayChart::plotArea () const
{
    // Leaves 52 px on the left for the dB labels, 8 px above, 8 px on the right and 28 px below
    // for the time labels; a tiny widget gets an empty plot rather than a negative one.
    return {52, 8, std::max (0, getWidth () - 60), std::max (0, getHeight () - 36)};
}

ChartAxis DecayChart::timeAxis () const
{
    const auto plot = plotArea ().toFloat ();
    // The max keeps the span above zero: a start and end of 10 ms become 10 to 10.001.
    return ChartAxis::linear (xStartMs, std::max (xEndMs, xStartMs + 0.001f), plot.getX (), plot.getRight ());
}

ChartAxis DecayChart::levelAxis () const
{
    const auto plot = plotArea ().toFloat ();
    return ChartAxis::linear (yBottomDb, std::max (yTopDb, yBottomDb + 0.001f), plot.getBottom (), plot.getY ());
}

void DecayChart::setDecayCurve (const std::vector<float>& curveDb, double rate)
{
    decayDb = curveDb;
    // A rate that is zero or negative falls back to 48000.
    sampleRate = rate > 0.0 ? rate : 48000.0;
    timesMs.resize (decayDb.size ());
    for (size_t i = 0; i < timesMs.size (); ++i)
        timesMs[i] = (float) ((double) i * 1000.0 / sampleRate);
    // The version is part of the cache key, so the outline is rebuilt for the new values.
    ++curveVersion;
    if (!decayDb.empty ())
        lengthMs = (float) std::max (50.0, (double) decayDb.size () * 1000.0 / sampleRate);
    // A new curve discards any zoom or pan.
    resetView ();
    repaint ();
}

void DecayChart::setFitLine (int index, const FitLine& line)
{
    // There are three slots; any other index is ignored.
    if (index < 0 || index > 2)
        return;
    fitLines[index] = line;
    repaint ();
}

void DecayChart::resetView ()
{
    xStartMs = 0.0f;
    xEndMs = lengthMs;
    yBottomDb = -80.0f;
    yTopDb = 5.0f;
}

void DecayChart::setView (ChartAxis::Range time, ChartAxis::Range level)
{
    xStartMs = time.lo;
    xEndMs = time.hi;
    yBottomDb = level.lo;
    yTopDb = level.hi;
    // Every view change passes through here, so the ranges stay within clampView's limits.
    clampView ();
    repaint ();
}

void DecayChart::zoomTime (float factor)
{
    setView (timeAxis ().zoomedAboutCentre (factor), {yBottomDb, yTopDb});
}

void DecayChart::zoomLevel (float factor)
{
    setView ({xStartMs, xEndMs}, levelAxis ().zoomedAboutCentre (factor));
}

void DecayChart::clampView ()
{
    const float L = lengthMs;
    // The time limits scale with lengthMs, so a longer curve allows a wider range. The 0 to 1
    // pixel span only carries the call.
    const auto time = ChartAxis::linear (xStartMs, xEndMs, 0.0f, 1.0f)
                          .limitSpanFirst ({xStartMs, xEndMs}, {-0.25f * L, L, 1.25f * L + 10.0f, 2.0f});
    const auto level = ChartAxis::linear (yBottomDb, yTopDb, 0.0f, 1.0f)
                           .limitSpanFirst ({yBottomDb, yTopDb}, {-160.0f, 0.0f, 40.0f, 5.0f});
    xStartMs = time.lo;
    xEndMs = time.hi;
    yBottomDb = level.lo;
    yTopDb = level.hi;
}

namespace
{
juce::String tickText (float value, float step)
{
    // Steps below 1 show one decimal place; larger ones show the value as it stands.
    return step < 1.0f ? juce::String (value, 1) : juce::String ((double) value);
}
} // namespace

void DecayChart::paint (juce::Graphics& g)
{
    const auto plot = plotArea ();
    const auto x = timeAxis (), y = levelAxis ();
    g.fillAll (juce::Colour (0xff000000));
    g.setColour (juce::Colour (0xff121214));
    g.fillRect (plot);
    g.setFont (vyrfonts::chartFont (9.5f));

    // Aims at about 7 level ticks and 8 time ticks.
    const float levelStep = ChartAxis::niceStep (yTopDb - yBottomDb, 7);
    for (float v : y.ticks (levelStep))
    {
        const float py = y.toPixel (v);
        if (plot.getWidth () > 0)
        {
            // The 0 dB line is drawn brighter than the other grid lines.
            g.setColour (juce::Colour (std::abs (v) < 0.001f ? 0x30ffffffu : 0x18ffffffu));
            g.fillRect ((float) plot.getX (), py, (float) plot.getWidth (), 1.0f);
        }
        g.setColour (juce::Colour (0xff6e6e76));
        g.drawText (tickText (v, levelStep) + " dB", juce::Rectangle<float> (0.0f, py - 7.0f, 48.0f, 14.0f),
                    juce::Justification::centredRight, false);
    }
    const float timeStep = ChartAxis::niceStep (xEndMs - xStartMs, 8);
    for (float t : x.ticks (timeStep))
    {
        const float px = x.toPixel (t);
        if (plot.getHeight () > 0)
        {
            g.setColour (juce::Colour (0x18ffffff));
            g.fillRect (px, (float) plot.getY (), 1.0f, (float) plot.getHeight ());
        }
        g.setColour (juce::Colour (0xff6e6e76));
        g.drawText (tickText (t, timeStep),
                    juce::Rectangle<float> (px - 18.0f, (float) plot.getBottom () + 2.0f, 36.0f, 14.0f),
                    juce::Justification::centred, false);
    }

    // Clips the curve and the fit lines to the plot. The border is drawn after the state is
    // restored, so it is not clipped.
    g.saveState ();
    g.reduceClipRegion (plot);

    // The curve may hold over 100 000 points: the reducer keeps a column's extremes, and the
    // stroke is rebuilt only when the curve or the view change.
    if (decayDb.size () >= 2)
    {
        const float scale = g.getInternalContext ().getPhysicalPixelScaleFactor ();
        // The key also holds the sample rate as its extra value. Screen y is clamped only at plus
        // or minus a million pixels.
        const CurvePathCache::Key key{curveVersion, x, y, -1.0e6f, 1.0e6f, scale, 2.0f, sampleRate};
        if (!curveCache.isCurrentFor (key))
        {
            CurveReduction how;
            how.yLow = key.yLow;
            how.yHigh = key.yHigh;
            how.pixelScale = scale;
            reduceCurve (timesMs.data (), decayDb.data (), decayDb.size (), x, y, how, reduced);
            curveCache.build (key, reduced, CurveStyle{});
        }
        // The default style has no fill, so the fill colour is never used.
        curveCache.draw (g, juce::Colour (0xff64d2ff), {});
    }

    for (const auto& line : fitLines)
    {
        if (!line.visible)
            continue;
        const juce::Point<float> from (x.toPixel (line.x0Ms), y.toPixel (line.y0Db));
        const juce::Point<float> to (x.toPixel (line.x1Ms), y.toPixel (line.y1Db));
        juce::Path straight, dashed;
        straight.startNewSubPath (from);
        straight.lineTo (to);
        const float dashes[] = {5.0f, 4.0f};
        // Dashes are 5 px on and 4 px off, on a 2 px pen.
        juce::PathStrokeType (2.0f).createDashedStroke (dashed, straight, dashes, 2);
        g.setColour (juce::Colour (line.colour));
        g.fillPath (dashed);
        g.setFont (juce::Font (10.5f, juce::Font::bold));
        // The label starts 4 px to the right of the line's end point.
        g.drawText (line.label, juce::Rectangle<int> ((int) to.x + 4, (int) to.y - 7, 60, 14),
                    juce::Justification::centredLeft, false);
    }

    g.restoreState ();
    g.setColour (juce::Colour (0xff38383a));
    g.drawRect (plot, 1);
}

void DecayChart::mouseDown (const juce::MouseEvent& e)
{
    // Drags pan from the axes as they were at the press, so offsets do not accumulate across drag
    // events.
    dragStart = e.position;
    timeAtPress = timeAxis ();
    levelAtPress = levelAxis ();
}

void DecayChart::mouseDrag (const juce::MouseEvent& e)
{
    const auto plot = plotArea ();
    // A plot under 2 px in either direction ignores drags.
    if (plot.getWidth () < 2 || plot.getHeight () < 2)
        return;
    // The curve follows the pointer.
    setView (timeAtPress.pannedBy (e.position.x - dragStart.x), levelAtPress.pannedBy (e.position.y - dragStart.y));
}

void DecayChart::mouseDoubleClick (const juce::MouseEvent&)
{
    resetView ();
    repaint ();
}

void DecayChart::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto plot = plotArea ();
    const auto at = e.getPosition ();
    if (!plot.contains (at))
        return;
    // Wheel up zooms in by 0.82; wheel down, and a zero delta, zoom out by 1.22.
    const float f = wheel.deltaY > 0.0f ? 0.82f : 1.22f;
    // With Ctrl held, the level range zooms about the value under the pointer; otherwise the time
    // range does.
    if (e.mods.isCtrlDown ())
        setView ({xStartMs, xEndMs}, levelAxis ().zoomedAbout (levelAxis ().toValue ((float) at.y), f));
    else
        setView (timeAxis ().zoomedAbout (timeAxis ().toValue ((float) at.x), f), {yBottomDb, yTopDb});
}

void DecayChart::resized ()
{
    // Keeps the zoom buttons in the plot's corners as the size changes.
    zoom.layout (plotArea ());
}
