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
    const auto axis = frequencyAxis (plotArea ());
    const auto r = axis.limitLowerFirst (axis.zoomedAboutCentre (factor), {10.0f, 19000.0f, 25000.0f, 1.05f});
    minHz = r.lo;
    maxHz = r.hi;
    repaint ();
}

// Each end within its own limits, then at least 6 dB shown.
void XoverAlignChart::zoomLevel (float factor)
{
    const auto r = levelAxis (plotArea ()).zoomedAboutCentre (factor);
    const float lower = juce::jlimit (-140.0f, 0.0f, r.lo);
    float upper = juce::jlimit (-40.0f, 40.0f, r.hi);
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

ChartAxis XoverAlignChart::frequencyAxis (juce::Rectangle<int> plot) const
{
    return ChartAxis::logarithmic (minHz, maxHz, (float) plot.getX (), (float) plot.getRight ());
}

ChartAxis XoverAlignChart::levelAxis (juce::Rectangle<int> plot) const
{
    return ChartAxis::linear (minDb, std::max (maxDb, minDb + 0.001f), (float) plot.getBottom (), (float) plot.getY ());
}

float XoverAlignChart::xForFrequency (float hz, juce::Rectangle<int> plot) const
{
    return frequencyAxis (plot).toPixel (std::max (hz, 1.0f));
}

float XoverAlignChart::yForLevel (float db, juce::Rectangle<int> plot) const
{
    return levelAxis (plot).toPixel (db);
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
        if (!frequencyAxis (plot).contains ((float) f))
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
        // Measured curves hold up to 65537 points: each pixel column keeps its extremes. Values far
        // outside are held a little beyond the plot, which the clip hides.
        const auto x = frequencyAxis (plot);
        const auto y = levelAxis (plot);
        CurveReduction how;
        how.yLow = (float) plot.getY () - 1000.0f;
        how.yHigh = (float) plot.getBottom () + 1000.0f;
        for (const auto& curve : curves)
        {
            if (curve.freqs.size () != curve.values.size () || curve.freqs.size () < 2)
                continue;
            reduceCurve (curve.freqs.data (), curve.values.data (), curve.freqs.size (), x, y, how, reduced);
            juce::Path path;
            for (const auto& run : reduced.runs)
            {
                path.startNewSubPath (reduced.points[(size_t) run.begin]);
                for (int i = run.begin + 1; i < run.end; ++i)
                    path.lineTo (reduced.points[(size_t) i]);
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
