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
    return {52, 8, std::max (0, getWidth () - 60), std::max (0, getHeight () - 36)};
}

void DecayChart::setDecayCurve (const std::vector<float>& curveDb, double rate)
{
    decayDb = curveDb;
    sampleRate = rate > 0.0 ? rate : 48000.0;
    if (!decayDb.empty ())
        lengthMs = (float) std::max (50.0, (double) decayDb.size () * 1000.0 / sampleRate);
    resetView ();
    repaint ();
}

void DecayChart::setFitLine (int index, const FitLine& line)
{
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

void DecayChart::zoomTime (float factor)
{
    const float centre = (xStartMs + xEndMs) / 2.0f, half = (xEndMs - xStartMs) / 2.0f * factor;
    xStartMs = centre - half;
    xEndMs = centre + half;
    clampView ();
    repaint ();
}

void DecayChart::zoomLevel (float factor)
{
    const float centre = (yBottomDb + yTopDb) / 2.0f, half = (yTopDb - yBottomDb) / 2.0f * factor;
    yBottomDb = centre - half;
    yTopDb = centre + half;
    clampView ();
    repaint ();
}

void DecayChart::clampView ()
{
    const float L = lengthMs;
    if (xEndMs - xStartMs < 2.0f)
        xEndMs = xStartMs + 2.0f;
    xStartMs = xStartMs < -0.25f * L ? -0.25f * L : std::min (xStartMs, L);
    xEndMs = xEndMs < xStartMs + 2.0f ? xStartMs + 2.0f : std::min (xEndMs, 1.25f * L + 10.0f);
    if (yTopDb - yBottomDb < 5.0f)
        yTopDb = yBottomDb + 5.0f;
    yBottomDb = std::clamp (yBottomDb, -160.0f, 0.0f);
    yTopDb = yTopDb < yBottomDb + 5.0f ? yBottomDb + 5.0f : std::min (yTopDb, 40.0f);
}

double DecayChart::niceGridStep (double range, int divisions)
{
    if (!(range > 0.0) || divisions <= 0)
        return 1.0;
    const double raw = range / divisions;
    const double p = std::pow (10.0, std::floor (std::log10 (raw)));
    const double q = raw / p;
    return p * (q < 1.5 ? 1.0 : q < 3.5 ? 2.0 : q < 7.5 ? 5.0 : 10.0);
}

float DecayChart::timeToX (float ms, juce::Rectangle<int> plot) const
{
    return (float) plot.getX () + (ms - xStartMs) / std::max (xEndMs - xStartMs, 0.001f) * (float) plot.getWidth ();
}

float DecayChart::levelToY (float db, juce::Rectangle<int> plot) const
{
    return (float) (plot.getY () + plot.getHeight ()) -
           (db - yBottomDb) / std::max (yTopDb - yBottomDb, 0.001f) * (float) plot.getHeight ();
}

namespace
{
juce::String tickText (double value, double step)
{
    return step < 1.0 ? juce::String (value, 1) : juce::String (value);
}
} // namespace

void DecayChart::paint (juce::Graphics& g)
{
    const auto plot = plotArea ();
    g.fillAll (juce::Colour (0xff000000));
    g.setColour (juce::Colour (0xff121214));
    g.fillRect (plot);
    g.setFont (vyrfonts::chartFont (9.5f));

    // Level grid and labels.
    {
        const double step = niceGridStep (yTopDb - yBottomDb, 7);
        for (double v = std::ceil (yBottomDb / step) * step; v <= yTopDb; v += step)
        {
            const float y = levelToY ((float) v, plot);
            if (plot.getWidth () > 0)
            {
                g.setColour (juce::Colour (std::abs (v) < 0.001 ? 0x30ffffffu : 0x18ffffffu));
                g.fillRect ((float) plot.getX (), y, (float) plot.getWidth (), 1.0f);
            }
            g.setColour (juce::Colour (0xff6e6e76));
            g.drawText (tickText (v, step) + " dB", juce::Rectangle<float> (0.0f, y - 7.0f, 48.0f, 14.0f),
                        juce::Justification::centredRight, false);
        }
    }
    // Time grid and labels.
    {
        const double step = niceGridStep (xEndMs - xStartMs, 8);
        for (double t = std::ceil (xStartMs / step) * step; t <= xEndMs; t += step)
        {
            const float x = timeToX ((float) t, plot);
            if (plot.getHeight () > 0)
            {
                g.setColour (juce::Colour (0x18ffffff));
                g.fillRect (x, (float) plot.getY (), 1.0f, (float) plot.getHeight ());
            }
            g.setColour (juce::Colour (0xff6e6e76));
            g.drawText (tickText (t, step),
                        juce::Rectangle<float> (x - 18.0f, (float) plot.getBottom () + 2.0f, 36.0f, 14.0f),
                        juce::Justification::centred, false);
        }
    }

    g.saveState ();
    g.reduceClipRegion (plot);

    // The curve: at most about four points per pixel column, only around the visible range.
    if (decayDb.size () >= 2)
    {
        const int count = (int) decayDb.size ();
        const int stride = std::max (1, count / std::max (1, 4 * plot.getWidth ()));
        const double dt = 1000.0 / sampleRate;
        juce::Path path;
        bool started = false;
        for (int i = 0; i < count; i += stride)
        {
            const double t = i * dt;
            if (t < xStartMs - stride * dt)
                continue;
            if (t > xEndMs + stride * dt)
                break;
            const juce::Point<float> p (timeToX ((float) t, plot), levelToY (decayDb[(size_t) i], plot));
            if (!started)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
            started = true;
        }
        g.setColour (juce::Colour (0xff64d2ff));
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    // Fit lines, dashed, with their labels at the end point.
    for (const auto& line : fitLines)
    {
        if (!line.visible)
            continue;
        const float x0 = timeToX (line.x0Ms, plot), y0 = levelToY (line.y0Db, plot);
        const float x1 = timeToX (line.x1Ms, plot), y1 = levelToY (line.y1Db, plot);
        juce::Path straight, dashed;
        straight.startNewSubPath (x0, y0);
        straight.lineTo (x1, y1);
        const float dashes[] = {5.0f, 4.0f};
        juce::PathStrokeType (2.0f).createDashedStroke (dashed, straight, dashes, 2);
        g.setColour (juce::Colour (line.colour));
        g.fillPath (dashed);
        g.setFont (juce::Font (10.5f, juce::Font::bold));
        g.drawText (line.label, juce::Rectangle<int> ((int) x1 + 4, (int) y1 - 7, 60, 14),
                    juce::Justification::centredLeft, false);
    }

    g.restoreState ();
    g.setColour (juce::Colour (0xff38383a));
    g.drawRect (plot, 1);
}

void DecayChart::mouseDown (const juce::MouseEvent& e)
{
    dragStart = e.position;
    dragXStart = xStartMs;
    dragXEnd = xEndMs;
    dragYBottom = yBottomDb;
    dragYTop = yTopDb;
}

void DecayChart::mouseDrag (const juce::MouseEvent& e)
{
    const auto plot = plotArea ();
    if (plot.getWidth () < 2 || plot.getHeight () < 2)
        return;
    const float dx = e.position.x - dragStart.x, dy = e.position.y - dragStart.y;
    const float msPerPixel = (dragXEnd - dragXStart) / (float) plot.getWidth ();
    const float dbPerPixel = (dragYTop - dragYBottom) / (float) plot.getHeight ();
    xStartMs = dragXStart - dx * msPerPixel;
    xEndMs = dragXEnd - dx * msPerPixel;
    yBottomDb = dragYBottom + dy * dbPerPixel;
    yTopDb = dragYTop + dy * dbPerPixel;
    clampView ();
    repaint ();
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
    const float f = wheel.deltaY > 0.0f ? 0.82f : 1.22f;
    if (e.mods.isCtrlDown ())
    {
        const float a =
            yBottomDb + (float) (plot.getBottom () - at.y) / (float) plot.getHeight () * (yTopDb - yBottomDb);
        yTopDb = a + (yTopDb - a) * f;
        yBottomDb = a - (a - yBottomDb) * f;
    }
    else
    {
        const float a = xStartMs + (float) (at.x - 52) / (float) plot.getWidth () * (xEndMs - xStartMs);
        xStartMs = a - (a - xStartMs) * f;
        xEndMs = a + (xEndMs - a) * f;
    }
    clampView ();
    repaint ();
}

void DecayChart::resized ()
{
    zoom.layout (plotArea ());
}
