#include "measure/XoverAlignChart.h"

#include <algorithm>
#include <cmath>

std::unique_ptr<XoverAlignChart> XoverAlignChart::create ()
{
    std::unique_ptr<XoverAlignChart> chart (new XoverAlignChart ());
    chart->minHz = chart->resetMinHz = 20.0f;
    chart->maxHz = chart->resetMaxHz = 20000.0f;
    chart->minDb = chart->resetMinDb = -50.0f;
    chart->maxDb = chart->resetMaxDb = 10.0f;
    auto* c = chart.get ();
    chart->zoom.attachTo (*chart, ChartZoom::Both);
    chart->zoom.onZoomX = [c] (float k) { c->zoomFrequency (k); };
    chart->zoom.onZoomY = [c] (float k) { c->zoomLevel (k); };
    return chart;
}

void XoverAlignChart::setCurves (std::vector<Curve>&& newCurves)
{
    curves = std::move (newCurves);
    repaint ();
}

void XoverAlignChart::zoomFrequency (float factor)
{
    const float c = std::sqrt (minHz * maxHz);
    const float lower = juce::jlimit (10.0f, 19000.0f, c * std::pow (minHz / c, factor));
    const float upper = std::max (1.05f * lower, std::min (c * std::pow (maxHz / c, factor), 25000.0f));
    minHz = lower;
    maxHz = upper;
    repaint ();
}

void XoverAlignChart::zoomLevel (float factor)
{
    const float m = (minDb + maxDb) / 2.0f;
    const float half = (maxDb - minDb) / 2.0f * factor;
    const float lower = juce::jlimit (-140.0f, 0.0f, m - half);
    float upper = juce::jlimit (-40.0f, 40.0f, m + half);
    if (upper - lower < 6.0f)
        upper = lower + 6.0f;
    minDb = lower;
    maxDb = upper;
    repaint ();
}

void XoverAlignChart::resetView ()
{
    minHz = resetMinHz;
    maxHz = resetMaxHz;
    minDb = resetMinDb;
    maxDb = resetMaxDb;
    repaint ();
}

juce::Rectangle<int> XoverAlignChart::plotArea () const
{
    return {44, 8, std::max (0, getWidth () - 52), std::max (0, getHeight () - 28)};
}

float XoverAlignChart::xForFrequency (float hz, juce::Rectangle<int> plot) const
{
    return (float) plot.getX () +
           (float) plot.getWidth () * std::log10 (std::max (hz, 1.0f) / minHz) / std::log10 (maxHz / minHz);
}

float XoverAlignChart::yForLevel (float db, juce::Rectangle<int> plot) const
{
    return (float) plot.getBottom () - (db - minDb) / std::max (maxDb - minDb, 0.001f) * (float) plot.getHeight ();
}

void XoverAlignChart::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff121214));
    const auto plot = plotArea ();
    if (plot.isEmpty ())
        return;

    const juce::Colour muted (0xff6e6e76);
    g.setFont (juce::Font (8.5f));
    for (int f : {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000})
    {
        if ((float) f < minHz || (float) f > maxHz)
            continue;
        const float x = xForFrequency ((float) f, plot);
        g.setColour (juce::Colour (0x14ffffff));
        g.fillRect (x, (float) plot.getY (), 1.0f, (float) plot.getHeight ());
        g.setColour (muted);
        // Kept inside the chart so the last label is not cut at its right edge.
        const int labelX = juce::jlimit (0, std::max (0, getWidth () - 32), (int) x - 16);
        g.drawText (f >= 1000 ? juce::String (f / 1000) + "k" : juce::String (f), labelX, plot.getBottom () + 2, 32, 12,
                    juce::Justification::centred);
    }
    const float span = maxDb - minDb;
    const float step = span > 60.0f ? 20.0f : span > 24.0f ? 10.0f : span > 12.0f ? 5.0f : 2.0f;
    for (float db = std::ceil (minDb / step) * step; db <= maxDb; db += step)
    {
        const float y = yForLevel (db, plot);
        g.setColour (juce::Colour (db == 0.0f ? 0x28ffffff : 0x14ffffff));
        g.fillRect ((float) plot.getX (), y, (float) plot.getWidth (), 1.0f);
        g.setColour (muted);
        g.drawText (juce::String (juce::roundToInt (db)), 0, (int) y - 6, plot.getX () - 4, 12,
                    juce::Justification::centredRight);
    }

    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (plot);
        for (const auto& curve : curves)
        {
            if (curve.freqs.size () != curve.values.size () || curve.freqs.size () < 2)
                continue;
            juce::Path path;
            bool started = false;
            for (size_t i = 0; i < curve.freqs.size (); ++i)
            {
                if (curve.freqs[i] <= 0.0f || !std::isfinite (curve.values[i]))
                    continue;
                const juce::Point<float> p (xForFrequency (curve.freqs[i], plot), yForLevel (curve.values[i], plot));
                if (started)
                    path.lineTo (p);
                else
                    path.startNewSubPath (p);
                started = true;
            }
            g.setColour (juce::Colour (curve.colour));
            g.strokePath (path, juce::PathStrokeType (std::max (curve.thickness, 0.5f)));
        }
    }

    // Legend, top right.
    int y = plot.getY () + 4;
    g.setFont (juce::Font (10.0f));
    for (const auto& curve : curves)
    {
        if (curve.name.isEmpty ())
            continue;
        g.setColour (juce::Colour (curve.colour));
        g.fillRect (plot.getRight () - 130, y + 5, 12, 2);
        g.drawText (curve.name, plot.getRight () - 114, y, 110, 12, juce::Justification::centredLeft);
        y += 14;
    }

    g.setColour (juce::Colour (0x9938383a));
    g.drawRect (plot, 1);
}

void XoverAlignChart::resized ()
{
    zoom.layout (plotArea ());
}

void XoverAlignChart::mouseDoubleClick (const juce::MouseEvent&)
{
    resetView ();
}
