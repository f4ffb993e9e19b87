#include "measure/WaterfallDisplay.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour muted (0xff6e6e76);
const juce::Colour frameColour (0x9938383a);
} // namespace

WaterfallDisplay::WaterfallDisplay ()
{
    zoom.attachTo (*this, ChartZoom::Both);
    zoom.onZoomX = [this] (float k) { zoomFrequency (k); };
    zoom.onZoomY = [this] (float k) { zoomTime (k); };
}

void WaterfallDisplay::setData (const std::vector<std::vector<float>>& newSlices, const std::vector<float>& newFreqs,
                                float newSliceMs)
{
    slices = newSlices;
    freqs = newFreqs;
    sliceMs = newSliceMs;
    if (freqs.size () >= 2)
    {
        dataMinHz = freqs.front ();
        dataMaxHz = freqs.back ();
    }
    totalMs = std::max ((float) slices.size () * sliceMs, 1.0f);
    resetView ();
    repaint ();
}

void WaterfallDisplay::resetView ()
{
    minHz = dataMinHz;
    maxHz = dataMaxHz;
    startMs = 0.0f;
    endMs = totalMs;
    repaint ();
}

juce::Rectangle<int> WaterfallDisplay::plotArea () const
{
    const int w = getWidth ();
    return {50, 8, w < 101 ? 0 : w - 100, std::max (getHeight () - 36, 0)};
}

void WaterfallDisplay::setFrequencyRange (float lower, float upper)
{
    lower = juce::jlimit (10.0f, 19000.0f, lower);
    upper = std::max (1.05f * lower, std::min (upper, 24000.0f));
    minHz = lower;
    maxHz = upper;
}

void WaterfallDisplay::zoomFrequency (float factor)
{
    const float c = std::sqrt (minHz * maxHz);
    setFrequencyRange (c / std::pow (c / minHz, factor), c * std::pow (maxHz / c, factor));
    repaint ();
}

void WaterfallDisplay::zoomTime (float factor)
{
    const float m = (startMs + endMs) / 2.0f;
    const float half = (endMs - startMs) / 2.0f * factor;
    startMs = std::max (m - half, -0.25f * totalMs);
    endMs = std::max (startMs + 1.0f, std::min (m + half, 1.5f * totalMs));
    repaint ();
}

float WaterfallDisplay::yForTime (float ms, juce::Rectangle<int> plot) const
{
    return (ms - startMs) / std::max (endMs - startMs, 0.001f) * (float) plot.getHeight () + 8.0f;
}

float WaterfallDisplay::xForFrequency (float hz, juce::Rectangle<int> plot) const
{
    return (float) plot.getWidth () * std::log10 (std::max (hz, 1.0f) / minHz) / std::log10 (maxHz / minHz) + 50.0f;
}

juce::Colour WaterfallDisplay::waterfallColour (float level)
{
    const float a = juce::jlimit (0.0f, 1.0f, level);
    auto channel = [] (float v) { return (juce::uint8) juce::jlimit (0, 255, (int) (v * 255.0f)); };
    const float r = 0.267f + 0.004f * a + 1.22f * a * a - 1.22f * a * a * a;
    const float g = 0.005f + 1.398f * a - 0.725f * a * a + 0.277f * a * a * a;
    const float b = 0.329f + 1.747f * a - 3.534f * a * a + 1.958f * a * a * a;
    return juce::Colour (channel (r), channel (g), channel (b));
}

void WaterfallDisplay::paint (juce::Graphics& g)
{
    const int width = getWidth ();
    const int height = getHeight ();
    g.fillAll (juce::Colour (0xff121214));

    if (slices.empty ())
    {
        g.setColour (muted);
        g.drawText ("Run Time Alignment sweep first, then Refresh", getLocalBounds (), juce::Justification::centred);
        g.setColour (frameColour);
        g.drawRect (1, 1, width - 2, height - 2, 1);
        return;
    }

    const auto plot = plotArea ();
    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (plot);
        for (size_t i = 0; i < slices.size (); ++i)
        {
            const float y0 = yForTime ((float) i * sliceMs, plot);
            const float y1 = yForTime ((float) (i + 1) * sliceMs, plot);
            if (y1 < 8.0f || y0 > (float) plot.getHeight () + 8.0f)
                continue;
            const auto& row = slices[i];
            for (size_t j = 0; j + 1 < freqs.size (); ++j)
            {
                const float x0 = xForFrequency (freqs[j], plot);
                const float x1 = xForFrequency (freqs[j + 1], plot);
                if (x1 < 50.0f || x0 > (float) (width - 50))
                    continue;
                const float value = j < row.size () ? row[j] : -60.0f;
                g.setColour (waterfallColour ((value + 60.0f) / 60.0f));
                g.fillRect (x0, y0, std::max (x1 - x0 + 1.0f, 1.0f), std::max (y1 - y0 + 1.0f, 1.0f));
            }
        }
    }

    g.setColour (muted);
    g.setFont (juce::Font (8.5f));
    for (int f : {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000})
    {
        if ((float) f < minHz || (float) f > maxHz)
            continue;
        const int x = (int) xForFrequency ((float) f, plot);
        const auto text = f >= 1000 ? juce::String (f / 1000) + "k" : juce::String (f);
        g.drawText (text, x - 14, plot.getHeight () + 10, 28, 14, juce::Justification::centred);
    }

    const float u = (endMs - startMs) * 0.125f;
    const float p = std::pow (10.0f, std::floor (std::log10 (std::max (u, 0.001f))));
    const float v = u / p;
    const float step = p * (v < 1.5f ? 1.0f : v < 3.5f ? 2.0f : v < 7.5f ? 5.0f : 10.0f);
    const float first = std::ceil (startMs / step) * step;
    for (int i = 0; first + (float) i * step <= endMs; ++i)
    {
        const float t = first + (float) i * step;
        const auto text = (step < 1.0f ? juce::String (t, 1) : juce::String (juce::roundToInt (t))) + "ms";
        g.drawText (text, 2, (int) yForTime (t, plot) - 7, 46, 14, juce::Justification::centredRight);
    }

    g.setColour (frameColour);
    g.drawRect (plot, 1);
}

void WaterfallDisplay::resized ()
{
    zoom.layout (plotArea ());
}

void WaterfallDisplay::mouseDown (const juce::MouseEvent& e)
{
    dragStart = e.getPosition ();
    dragMinHz = minHz;
    dragMaxHz = maxHz;
    dragStartMs = startMs;
    dragEndMs = endMs;
}

void WaterfallDisplay::mouseDrag (const juce::MouseEvent& e)
{
    const auto plot = plotArea ();
    const float w = (float) plot.getWidth ();
    const float h = (float) plot.getHeight ();
    if (w < 2.0f || h < 2.0f)
        return;
    const auto pos = e.getPosition ();
    const float k = std::pow (10.0f, -std::log10 (dragMaxHz / dragMinHz) * (float) (pos.x - dragStart.x) / w);
    setFrequencyRange (dragMinHz * k, dragMaxHz * k);
    const float r = (dragEndMs - dragStartMs) / h * (float) (pos.y - dragStart.y);
    startMs = dragStartMs - r;
    endMs = std::max (dragEndMs - r, startMs + 1.0f);
    repaint ();
}

void WaterfallDisplay::mouseDoubleClick (const juce::MouseEvent&)
{
    resetView ();
}

void WaterfallDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto plot = plotArea ();
    const auto pos = e.getPosition ();
    const int w = plot.getWidth ();
    const int h = plot.getHeight ();
    if (pos.x < 50 || pos.x >= getWidth () - 50 || pos.y < 8 || pos.y >= h + 8 || w <= 0 || h <= 0)
        return;

    const float factor = wheel.deltaY > 0.0f ? 0.8f : 1.25f;
    if (e.mods.isCtrlDown ())
    {
        const float l = startMs + (float) (pos.y - 8) / (float) h * (endMs - startMs);
        startMs = l - (l - startMs) * factor;
        endMs = std::max (l + (endMs - l) * factor, startMs + 1.0f);
    }
    else
    {
        const float p = minHz * std::pow (maxHz / minHz, (float) (pos.x - 50) / (float) w);
        setFrequencyRange (p / std::pow (p / minHz, factor), p * std::pow (maxHz / p, factor));
    }
    repaint ();
}
