/*
 * Draws distortion percentages against frequency, both axes logarithmic. The view is four values:
 * minHz, maxHz, minPct and maxPct. The zoom buttons, drag, wheel and double-click each build a
 * range from axes made for the current plot area. The two set*Range methods limit that range with
 * limitLowerFirst, store it and repaint. paint draws the grid and labels, then either a valid
 * result's six curves clipped to the plot with a dashed noise-floor line and a legend, or centred
 * text when no valid result is held.
 */
#include "measure/DistortionChart.h"

#include <cmath>
#include <cstring>

namespace
{
// Bounds that limitLowerFirst applies to each axis's range.
const ChartAxis::Limits frequencyLimits{5.0f, 19000.0f, 24000.0f, 1.05f};
const ChartAxis::Limits percentLimits{0.0001f, 50.0f, 200.0f, 1.2f};

const juce::Colour background (0xff121214);
const juce::Colour labelColour (0xff6e6e76);
const juce::Colour frameColour (0x9938383a);
} // namespace

DistortionChart::DistortionChart ()
{
    // The zoom controls scale both axes about their centres.
    zoom.attachTo (*this, ChartZoom::Both);
    zoom.onZoomX = [this] (float f) { zoomFrequency (f); };
    zoom.onZoomY = [this] (float f) { zoomPercent (f); };
}

void DistortionChart::setResult (const DistortionResult& r)
{
    result = r;
    repaint ();
}

void DistortionChart::clear ()
{
    result = DistortionResult{};
    repaint ();
}

void DistortionChart::resetView ()
{
    // Does not repaint; mouseDoubleClick repaints after calling it.
    minHz = 20.0f;
    maxHz = 5000.0f;
    minPct = 0.01f;
    maxPct = 100.0f;
}

juce::Rectangle<float> DistortionChart::plotArea () const
{
    // Leaves 46 px on each side, 14 px above and 34 px below for labels. A 400 x 300 component
    // gives a 308 x 252 plot at (46, 14).
    const int w = std::max (0, getWidth () - 92);
    const int h = std::max (0, std::max (0, getHeight () - 28) - 20);
    return {46.0f, 14.0f, (float) w, (float) h};
}

ChartAxis DistortionChart::frequencyAxis () const
{
    const auto p = plotArea ();
    return ChartAxis::logarithmic (minHz, maxHz, p.getX (), p.getRight ());
}

ChartAxis DistortionChart::percentAxis () const
{
    const auto p = plotArea ();
    // Maps the bottom edge to minPct, so larger percentages sit higher.
    return ChartAxis::logarithmic (minPct, maxPct, p.getBottom (), p.getY ());
}

void DistortionChart::setFrequencyRange (ChartAxis::Range r)
{
    r = frequencyAxis ().limitLowerFirst (r, frequencyLimits);
    minHz = r.lo;
    maxHz = r.hi;
    repaint ();
}

void DistortionChart::setPercentRange (ChartAxis::Range r)
{
    r = percentAxis ().limitLowerFirst (r, percentLimits);
    minPct = r.lo;
    maxPct = r.hi;
    repaint ();
}

void DistortionChart::zoomFrequency (float factor)
{
    setFrequencyRange (frequencyAxis ().zoomedAboutCentre (factor));
}

void DistortionChart::zoomPercent (float factor)
{
    setPercentRange (percentAxis ().zoomedAboutCentre (factor));
}

void DistortionChart::mouseDown (const juce::MouseEvent& e)
{
    // The drag pans from the axes captured here. Each drag event therefore measures from the press
    // point, and steps do not accumulate.
    dragStart = e.position;
    dragX = frequencyAxis ();
    dragY = percentAxis ();
}

void DistortionChart::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = plotArea ();
    if (p.getWidth () < 2.0f || p.getHeight () < 2.0f)
        return;
    // The curves follow the pointer: right shows lower frequencies, down higher percentages.
    const auto d = e.position - dragStart;
    setFrequencyRange (dragX.pannedBy (d.x));
    setPercentRange (dragY.pannedBy (d.y));
}

void DistortionChart::mouseDoubleClick (const juce::MouseEvent&)
{
    resetView ();
    repaint ();
}

void DistortionChart::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto p = plotArea ();
    const auto pos = e.position;
    // The wheel acts only inside the plot.
    if (!(pos.x >= p.getX () && pos.x < p.getRight () && pos.y >= p.getY () && pos.y < p.getBottom ()))
        return;
    // The two factors are reciprocals (0.8 x 1.25 = 1).
    const float factor = wheel.deltaY > 0.0f ? 0.8f : 1.25f;
    if (e.mods.isCtrlDown ())
    {
        const auto y = percentAxis ();
        // Ctrl picks the percent axis, anchored at the value under the pointer. For a 0.01 .. 100
        // % range with the pointer at mid-height, the anchor is 0.01 x 10000^0.5 = 1 %.
        const double anchor =
            minPct * std::pow ((double) maxPct / minPct, (p.getBottom () - pos.y) / std::max (p.getHeight (), 1.0f));
        setPercentRange (y.zoomedAbout (anchor, factor));
    }
    else
    {
        const auto x = frequencyAxis ();
        // The anchor is the frequency under the pointer. For 20 .. 5000 Hz with the pointer a
        // quarter of the way across, it is 20 x 250^0.25, about 79.5 Hz.
        const double anchor =
            minHz * std::pow ((double) maxHz / minHz, (pos.x - p.getX ()) / std::max (p.getWidth (), 1.0f));
        setFrequencyRange (x.zoomedAbout (anchor, factor));
    }
}

void DistortionChart::resized ()
{
    zoom.layout (plotArea ().toNearestInt ());
}

juce::String DistortionChart::frequencyLabel (float hz)
{
    // Truncates: 1500 Hz shows as "1k".
    return hz >= 1000.0f ? juce::String ((int) (hz / 1000.0f)) + "k" : juce::String ((int) hz);
}

juce::String DistortionChart::percentLabel (float pct)
{
    if (pct >= 1.0f)
        return juce::String ((int) pct) + "%";
    // More decimals as the value shrinks: 0.5 shows "0.5%", 0.02 shows "0.02%", 0.005 shows
    // "0.005%".
    const int decimals = pct >= 0.1f ? 1 : pct >= 0.01f ? 2 : 3;
    return juce::String (pct, decimals) + "%";
}

void DistortionChart::drawCurve (juce::Graphics& g, const std::vector<float>& values, juce::Colour colour,
                                 float thickness) const
{
    const auto& freqs = result.freqs;
    // A curve whose length differs from the frequency list is not drawn.
    if (values.size () != freqs.size ())
        return;
    const auto x = frequencyAxis ();
    const auto y = percentAxis ();
    juce::Path path;
    bool started = false;
    // Points at or below zero are skipped; their neighbours are joined straight across.
    for (size_t i = 0; i < freqs.size (); ++i)
    {
        if (!(values[i] > 0.0f))
            continue;
        // The floors keep values away from zero on the log axes.
        const juce::Point<float> pt (x.toPixel (std::max (freqs[i], 1.0f)), y.toPixel (std::max (values[i], 1e-5f)));
        if (!started)
            path.startNewSubPath (pt);
        else
            path.lineTo (pt);
        started = true;
    }
    if (!started)
        return;
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

void DistortionChart::paint (juce::Graphics& g)
{
    g.fillAll (background);
    const auto p = plotArea ();
    const auto x = frequencyAxis ();
    const auto y = percentAxis ();
    g.setFont (juce::Font (9.5f));

    for (float f : x.decadeValues ({1.0f, 2.0f, 3.0f, 5.0f}, 0, 4))
    {
        const int px = (int) x.toPixel (f);
        g.setColour (juce::Colour (0x5938383a));
        g.fillRect ((float) px, p.getY (), 1.0f, p.getHeight ());
        g.setColour (labelColour);
        g.drawText (frequencyLabel (f), px - 18, (int) p.getBottom () + 3, 36, 14, juce::Justification::centred);
    }

    for (float v : y.decadeValues ({1.0f, 2.0f, 3.0f, 5.0f}, -4, 2))
    {
        const int py = (int) y.toPixel (v);
        // The 1 % line is drawn more opaque than the other grid lines.
        g.setColour (juce::Colour (std::abs (v - 1.0f) < 0.0001f ? 0xb238383a : 0x4c38383a));
        g.fillRect (p.getX (), (float) py, p.getWidth (), 1.0f);
        g.setColour (labelColour);
        g.drawText (percentLabel (v), 0, py - 7, (int) p.getX () - 5, 14, juce::Justification::centredRight);
    }

    if (result.valid)
    {
        {
            // The saved state limits the clip to the curves and the noise floor; the legend below
            // is drawn unclipped.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (p.toNearestInt ());
            // The higher harmonics go first and THD last, so the THD curve lies on top.
            drawCurve (g, result.h5Pct, juce::Colour (0x8cffd60a), 1.2f);
            drawCurve (g, result.h4Pct, juce::Colour (0x8cbf5af2), 1.2f);
            drawCurve (g, result.h3Pct, juce::Colour (0xffff9f0a), 1.6f);
            drawCurve (g, result.h2Pct, juce::Colour (0xff64d2ff), 1.6f);
            drawCurve (g, result.rubBuzzPct, juce::Colour (0xffff453a), 2.0f);
            drawCurve (g, result.thdPct, juce::Colour (0xff30d158), 2.6f);

            if (result.noiseFloorPct > 0.0f)
            {
                const float ny = y.toPixel (result.noiseFloorPct);
                g.setColour (juce::Colour (0x806e6e76));
                // Dashes of 4 px every 8 px.
                for (float dx = p.getX (); dx < p.getRight (); dx += 8.0f)
                    g.drawLine (dx, ny, dx + 4.0f, ny, 1.0f);
            }
        }

        struct Entry
        {
            const char* name;
            juce::uint32 argb;
        };
        const Entry legend[] = {{"THD", 0xff30d158}, {"H2", 0xff64d2ff}, {"H3", 0xffff9f0a},
                                {"H4", 0xffbf5af2},  {"H5", 0xffffd60a}, {"Rub&Buzz", 0xffff453a}};
        g.setFont (juce::Font (10.5f, juce::Font::bold));
        float lx = p.getX () + 50.0f;
        for (const auto& entry : legend)
        {
            g.setColour (juce::Colour (entry.argb));
            g.fillRect (lx, p.getY () + 6.0f, 14.0f, 3.0f);
            g.drawText (entry.name, (int) lx + 18, (int) p.getY (), 70, 14, juce::Justification::centredLeft);
            // Advances by an estimate from the name's length: 9 px per character plus 32, so "THD"
            // moves on by 59 px.
            lx += 9.0f * (float) std::strlen (entry.name) + 32.0f;
        }
    }
    else
    {
        g.setColour (labelColour);
        g.setFont (juce::Font (13.0f));
        // Centred across the whole component, not only the plot.
        g.drawText (
            juce::String::fromUTF8 ("'Start Sweep'을 눌러 측정하세요 — 스윕 한 번으로 전 대역 왜율이 나옵니다."),
            getLocalBounds (), juce::Justification::centred);
    }

    // The frame goes last, over the grid and curves.
    g.setColour (frameColour);
    g.drawRect (p, 1.0f);
}
