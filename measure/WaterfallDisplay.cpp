/*
 * Draws the waterfall as a heat map, with time running downwards and log frequency across, and
 * lets the user zoom and pan both axes. setData stores the slices and resets the view to the
 * data's extent. paint rebuilds both axes from the current view ranges on every call and fills one
 * rectangle per slice and frequency pair. Wheel, drag, double-click and the ChartZoom controls
 * change only minHz/maxHz and startMs/endMs, mostly through the range setters that apply the
 * limits.
 */
#include "measure/WaterfallDisplay.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour muted (0xff6e6e76);
const juce::Colour frameColour (0x9938383a);
const ChartAxis::Limits frequencyLimits{10.0f, 19000.0f, 24000.0f, 1.05f};
} // namespace

WaterfallDisplay::WaterfallDisplay ()
{
    // ChartZoom's X controls zoom frequency and its Y controls zoom time, each about the view's
    // centre.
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
    // Fewer than two frequencies leave the previous data extent in place.
    if (freqs.size () >= 2)
    {
        dataMinHz = freqs.front ();
        dataMaxHz = freqs.back ();
    }
    // 50 slices of 10 ms give 500 ms; the 1 ms floor keeps an empty set from producing a
    // zero-length time axis.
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
    // 50 px margins left and right and 8 px at the top, leaving 28 px below the plot for frequency
    // labels; below 101 px of width the plot has no width.
    return {50, 8, w < 101 ? 0 : w - 100, std::max (getHeight () - 36, 0)};
}

ChartAxis WaterfallDisplay::frequencyAxis (juce::Rectangle<int> plot) const
{
    return ChartAxis::logarithmic (minHz, maxHz, 50.0f, 50.0f + (float) plot.getWidth ());
}

// Time grows downwards from the plot's top.
ChartAxis WaterfallDisplay::timeAxis (juce::Rectangle<int> plot) const
{
    // The 0.001 ms minimum keeps the span non-zero even if endMs is not above startMs.
    return ChartAxis::linear (startMs, std::max (endMs, startMs + 0.001f), 8.0f, 8.0f + (float) plot.getHeight ());
}

void WaterfallDisplay::setFrequencyRange (ChartAxis::Range r)
{
    r = frequencyAxis (plotArea ()).limitLowerFirst (r, frequencyLimits);
    minHz = r.lo;
    maxHz = r.hi;
}

// At least 1 ms shown; the ends themselves are free.
void WaterfallDisplay::setTimeRange (ChartAxis::Range r)
{
    r = timeAxis (plotArea ())
            .limitLowerFirst (r, {-std::numeric_limits<float>::infinity (), std::numeric_limits<float>::infinity (),
                                  std::numeric_limits<float>::infinity (), 1.0f});
    startMs = r.lo;
    endMs = r.hi;
}

void WaterfallDisplay::zoomFrequency (float factor)
{
    setFrequencyRange (frequencyAxis (plotArea ()).zoomedAboutCentre (factor));
    repaint ();
}

void WaterfallDisplay::zoomTime (float factor)
{
    const auto axis = timeAxis (plotArea ());
    // Unlike setTimeRange, zooming from the controls also bounds the ends by totalMs: a quarter of
    // it before 0 and one and a half times it at the far end, with 1 ms still the least span.
    const auto r =
        axis.limitLowerFirst (axis.zoomedAboutCentre (factor),
                              {-0.25f * totalMs, std::numeric_limits<float>::infinity (), 1.5f * totalMs, 1.0f});
    startMs = r.lo;
    endMs = r.hi;
    repaint ();
}

float WaterfallDisplay::yForTime (float ms, juce::Rectangle<int> plot) const
{
    return timeAxis (plot).toPixel (ms);
}

float WaterfallDisplay::xForFrequency (float hz, juce::Rectangle<int> plot) const
{
    // Clamped to 1 Hz so the log axis never sees zero or a negative frequency.
    return frequencyAxis (plot).toPixel (std::max (hz, 1.0f));
}

juce::Colour WaterfallDisplay::waterfallColour (float level)
{
    const float a = juce::jlimit (0.0f, 1.0f, level);
    auto channel = [] (float v) { return (juce::uint8) juce::jlimit (0, 255, (int) (v * 255.0f)); };
    // One cubic per channel of a in 0 … 1: a = 0 gives (68, 1, 83) and a = 1 gives (69, 243, 127)
    // after scaling to 0 … 255.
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
        // Cells are clipped to the plot; the saved state is restored before the labels are drawn
        // outside it.
        g.reduceClipRegion (plot);
        for (size_t i = 0; i < slices.size (); ++i)
        {
            const float y0 = yForTime ((float) i * sliceMs, plot);
            const float y1 = yForTime ((float) (i + 1) * sliceMs, plot);
            // Row i covers i × sliceMs to (i + 1) × sliceMs; rows wholly above or below the plot
            // are skipped.
            if (y1 < 8.0f || y0 > (float) plot.getHeight () + 8.0f)
                continue;
            const auto& row = slices[i];
            for (size_t j = 0; j + 1 < freqs.size (); ++j)
            {
                const float x0 = xForFrequency (freqs[j], plot);
                const float x1 = xForFrequency (freqs[j + 1], plot);
                if (x1 < 50.0f || x0 > (float) (width - 50))
                    continue;
                // A row shorter than freqs is padded with -60 dB, the bottom of the colour scale;
                // -30 dB maps to level 0.5.
                const float value = j < row.size () ? row[j] : -60.0f;
                g.setColour (waterfallColour ((value + 60.0f) / 60.0f));
                // One pixel of overlap hides gaps between cells whose edges fall between pixels.
                g.fillRect (x0, y0, std::max (x1 - x0 + 1.0f, 1.0f), std::max (y1 - y0 + 1.0f, 1.0f));
            }
        }
    }

    g.setColour (muted);
    g.setFont (juce::Font (8.5f));
    const auto xAxis = frequencyAxis (plot);
    for (int f : {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000})
    {
        if (!xAxis.contains ((float) f))
            continue;
        const int x = (int) xForFrequency ((float) f, plot);
        const auto text = f >= 1000 ? juce::String (f / 1000) + "k" : juce::String (f);
        g.drawText (text, x - 14, plot.getHeight () + 10, 28, 14, juce::Justification::centred);
    }

    // About eight ticks over the visible span; a step below 1 ms labels with one decimal.
    const float step = ChartAxis::niceStep (endMs - startMs, 8);
    for (float t : timeAxis (plot).ticks (step))
    {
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
    const auto plot = plotArea ();
    // The axes are taken at the press, so each drag pans from them rather than from the previous
    // drag step.
    dragStart = e.getPosition ();
    dragFrequencyAxis = frequencyAxis (plot);
    dragTimeAxis = timeAxis (plot);
}

// Frequencies pan in log steps, time linearly; the content follows the pointer.
void WaterfallDisplay::mouseDrag (const juce::MouseEvent& e)
{
    const auto plot = plotArea ();
    if (plot.getWidth () < 2 || plot.getHeight () < 2)
        return;
    const auto pos = e.getPosition ();
    setFrequencyRange (dragFrequencyAxis.pannedBy ((float) (pos.x - dragStart.x)));
    setTimeRange (dragTimeAxis.pannedBy ((float) (pos.y - dragStart.y)));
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
    // Only the plot region reacts to the wheel.
    if (pos.x < 50 || pos.x >= getWidth () - 50 || pos.y < 8 || pos.y >= h + 8 || w <= 0 || h <= 0)
        return;

    // Wheel up narrows the range to 0.8 and anything else widens it by 1.25, about the value under
    // the pointer; Ctrl picks the time axis.
    const float factor = wheel.deltaY > 0.0f ? 0.8f : 1.25f;
    if (e.mods.isCtrlDown ())
    {
        const auto axis = timeAxis (plot);
        setTimeRange (axis.zoomedAbout (axis.toValue ((float) pos.y), factor));
    }
    else
    {
        const auto axis = frequencyAxis (plot);
        setFrequencyRange (axis.zoomedAbout (axis.toValue ((float) pos.x), factor));
    }
    repaint ();
}
