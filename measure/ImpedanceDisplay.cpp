/*
 * Draws an impedance magnitude curve on a log frequency axis and a linear ohm axis, with phase
 * overlaid on a fixed +-90 degree scale, and supports drag panning, wheel zooming and a
 * double-click reset. Every view change goes through setFrequencyRange or setOhmRange, which
 * constrain the requested range with limitLowerFirst against fixed limits and then repaint. The
 * plot area is inset 50 px on the left and right, 10 px at the top and 34 px at the bottom. The
 * wheel hit test and label positions repeat those numbers, so they must change together. setData
 * copies the arrays, derives an automatic ohm ceiling and resets the view.
 */
#include "measure/ImpedanceDisplay.h"

#include <algorithm>
#include <cmath>

namespace
{
const ChartAxis::Limits frequencyLimits{10.0f, 19000.0f, 24000.0f, 1.05f};
const ChartAxis::Limits ohmLimits{0.0f, std::numeric_limits<float>::infinity (), 4000.0f, 1.0f};

const juce::Colour background (0xff121214);
const juce::Colour labelColour (0xff6e6e76);
const juce::Colour gridColour (0x15ffffff);
const juce::Colour frameColour (0x9938383a);

// The shortest text of a value: "4", "12.5".
juce::String shortest (float v)
{
    // Whole values below 1e9 print without decimals: 4.0 gives "4", while 12.5 keeps its fraction.
    if (v == std::floor (v) && std::abs (v) < 1e9f)
        return juce::String ((long long) v);
    return juce::String (v);
}
} // namespace

ImpedanceDisplay::ImpedanceDisplay ()
{
    // The overlay zooms both axes and routes its zoom factors to the same methods used elsewhere.
    zoom.attachTo (*this, ChartZoom::Both);
    zoom.onZoomX = [this] (float f) { zoomFrequency (f); };
    zoom.onZoomY = [this] (float f) { zoomOhms (f); };
}

void ImpedanceDisplay::setData (const std::vector<float>& f, const std::vector<float>& z, const std::vector<float>& p)
{
    freqs = f;
    zOhms = z;
    phaseDeg = p;
    const float largest = zOhms.empty () ? 0.0f : *std::max_element (zOhms.begin (), zOhms.end ());
    // The ceiling is 10 % above the largest impedance and never below 32 Ω: a 40 Ω peak gives 44,
    // and no data gives 32.
    autoMaxOhms = std::max (32.0f, 1.1f * largest);
    resetView ();
    repaint ();
}

void ImpedanceDisplay::resetView ()
{
    minHz = 20.0f;
    maxHz = 20000.0f;
    minOhms = 0.0f;
    maxOhms = autoMaxOhms;
}

juce::Rectangle<float> ImpedanceDisplay::plotArea () const
{
    // Widths and heights are clamped at 0, so a small component yields an empty plot rather than a
    // negative one.
    return {50.0f, 10.0f, (float) std::max (0, getWidth () - 100), (float) std::max (0, getHeight () - 44)};
}

ChartAxis ImpedanceDisplay::frequencyAxis () const
{
    const auto p = plotArea ();
    return ChartAxis::logarithmic (minHz, maxHz, p.getX (), p.getRight ());
}

ChartAxis ImpedanceDisplay::ohmAxis () const
{
    const auto p = plotArea ();
    // Pixel ranges run from bottom to top, so larger impedances sit higher.
    return ChartAxis::linear (minOhms, maxOhms, p.getBottom (), p.getY ());
}

float ImpedanceDisplay::yForPhase (float degrees) const
{
    // +-90 degrees span +-0.45 of the plot height about its middle, positive upwards.
    const float h = plotArea ().getHeight ();
    // With h = 200 the middle is at 110, and +90 degrees lands at 110 - 90 = 20.
    const float y = std::floor (h / 2.0f) + 10.0f - degrees / 90.0f * 0.45f * h;
    // The clamp keeps phase within 2 px beyond the plot's top (10) and bottom (10 + h).
    return std::clamp (y, 8.0f, h + 12.0f);
}

float ImpedanceDisplay::ohmGridStep () const
{
    // A 0..32 Ω view gives a round of 8 and so a 4 Ω step; the 0.5 floor keeps the step above
    // zero, so the grid loop in paint always advances.
    const float r = std::round ((maxOhms - minOhms) / 4.0f); // halves away from zero
    return std::max (0.5f, 0.5f * r);
}

juce::String ImpedanceDisplay::ohmLabel (float ohms, float step)
{
    // Below a 1 Ω step, labels keep one decimal so 0.5 Ω steps stay distinct.
    return (step < 1.0f ? juce::String (ohms, 1) : shortest (ohms)) + juce::String::fromUTF8 ("\xce\xa9"); // Omega
}

juce::String ImpedanceDisplay::frequencyLabel (float hz)
{
    // Labels appear on the 1-2-5 grid, so 1000, 2000, 5000, 10000 and 20000 Hz show as "1k", "2k",
    // "5k", "10k" and "20k".
    return hz >= 1000.0f ? juce::String ((int) hz / 1000) + "k" : juce::String ((int) hz);
}

void ImpedanceDisplay::setFrequencyRange (ChartAxis::Range r)
{
    r = frequencyAxis ().limitLowerFirst (r, frequencyLimits);
    minHz = r.lo;
    maxHz = r.hi;
    repaint ();
}

void ImpedanceDisplay::setOhmRange (ChartAxis::Range r)
{
    r = ohmAxis ().limitLowerFirst (r, ohmLimits);
    minOhms = r.lo;
    maxOhms = r.hi;
    repaint ();
}

void ImpedanceDisplay::zoomFrequency (float factor)
{
    setFrequencyRange (frequencyAxis ().zoomedAboutCentre (factor));
}

void ImpedanceDisplay::zoomOhms (float factor)
{
    setOhmRange (ohmAxis ().zoomedAboutCentre (factor));
}

void ImpedanceDisplay::mouseDown (const juce::MouseEvent& e)
{
    // The axes are captured at press, so each drag pans from the view at that moment rather than
    // adding up per event.
    dragStart = e.position;
    dragX = frequencyAxis ();
    dragY = ohmAxis ();
}

void ImpedanceDisplay::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = plotArea ();
    // A plot under 2 px gives no usable pixel scale to pan by.
    if (p.getWidth () < 2.0f || p.getHeight () < 2.0f)
        return;
    // The curve follows the pointer: dragging down shows higher values.
    const auto d = e.position - dragStart;
    setFrequencyRange (dragX.pannedBy (d.x));
    setOhmRange (dragY.pannedBy (d.y));
}

void ImpedanceDisplay::mouseDoubleClick (const juce::MouseEvent&)
{
    resetView ();
    repaint ();
}

void ImpedanceDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int w = getWidth ();
    // Below 101 px wide the plot has no width, so the wheel does nothing.
    if (w < 101)
        return;
    const auto p = plotArea ();
    const int x = (int) std::floor (e.position.x), y = (int) std::floor (e.position.y);
    if (!(x >= 50 && x < w - 50 && y >= 10 && y < (int) p.getBottom ()))
        return;
    // A positive deltaY picks 0.8, and any other, including zero, picks 1.25.
    const float factor = wheel.deltaY > 0.0f ? 0.8f : 1.25f;
    if (e.mods.isCtrlDown ())
    {
        // With Ctrl the ohm axis zooms about the value under the pointer, mapped linearly from the
        // plot's bottom.
        const double anchor = (p.getBottom () - (float) y) / p.getHeight () * (maxOhms - minOhms) + minOhms;
        setOhmRange (ohmAxis ().zoomedAbout (anchor, factor));
    }
    else
    {
        // Otherwise the frequency is read back on the log scale; a pointer at the middle of 20
        // Hz..20 kHz anchors at about 632 Hz.
        const double anchor = minHz * std::pow ((double) maxHz / minHz, ((float) x - 50.0f) / p.getWidth ());
        setFrequencyRange (frequencyAxis ().zoomedAbout (anchor, factor));
    }
}

void ImpedanceDisplay::resized ()
{
    // The zoom overlay covers exactly the plot area.
    zoom.layout (plotArea ().toNearestInt ());
}

juce::Path ImpedanceDisplay::curvePath (const std::vector<float>& values, const ChartAxis& y, float yLow,
                                        float yHigh) const
{
    CurveReduction how;
    how.yLow = yLow;
    how.yHigh = yHigh;
    // reduceCurve fills the reduced member, reused between calls, with pixel points split into
    // runs; each run becomes its own sub-path.
    reduceCurve (freqs.data (), values.data (), std::min (freqs.size (), values.size ()), frequencyAxis (), y, how,
                 reduced);
    juce::Path path;
    for (const auto& run : reduced.runs)
    {
        // Empty runs are skipped, so no sub-path starts without a line.
        if (run.end <= run.begin)
            continue;
        path.startNewSubPath (reduced.points[(size_t) run.begin]);
        for (int i = run.begin + 1; i < run.end; ++i)
            path.lineTo (reduced.points[(size_t) i]);
    }
    return path;
}

void ImpedanceDisplay::paint (juce::Graphics& g)
{
    g.fillAll (background);
    if (freqs.empty ())
    {
        g.setColour (labelColour);
        g.drawText ("Connect R_ref, then press Measure", getLocalBounds (), juce::Justification::centred);
        g.setColour (frameColour);
        g.drawRect (juce::Rectangle<float> (1.0f, 1.0f, (float) getWidth () - 2.0f, (float) getHeight () - 2.0f), 1.0f);
        return;
    }

    const auto p = plotArea ();
    const auto x = frequencyAxis ();
    const auto y = ohmAxis ();
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName (), 8.5f, juce::Font::plain));

    const float step = ohmGridStep ();
    // Gridlines start at the first multiple of step at or above minOhms and stop once a line would
    // rise above the plot's top edge.
    for (float v = std::ceil (minOhms / step) * step; v <= maxOhms; v += step)
    {
        const float py = std::floor (y.toPixel (v));
        if (py < 10.0f)
            break;
        g.setColour (gridColour);
        g.fillRect (50.0f, py, p.getWidth (), 1.0f);
        g.setColour (labelColour);
        g.drawText (ohmLabel (v, step), 0, (int) py - 7, 48, 14, juce::Justification::centredRight);
    }

    for (float f : x.decadeValues ({1.0f, 2.0f, 5.0f}, 0, 4))
    {
        const int px = (int) x.toPixel (f);
        g.setColour (gridColour);
        g.fillRect ((float) px, 10.0f, 1.0f, p.getHeight ());
        g.setColour (labelColour);
        g.drawText (frequencyLabel (f), px - 14, (int) p.getHeight () + 12, 28, 14, juce::Justification::centred);
    }

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (p.toNearestInt ());

    g.setColour (juce::Colour (0x40ffffff));
    // Faint lines mark 4, 8 and 16 Ω when these lie strictly inside the view.
    for (float ref : {4.0f, 8.0f, 16.0f})
        if (minOhms < ref && ref < maxOhms)
            g.fillRect (p.getX (), std::floor (y.toPixel (ref)), p.getWidth (), 1.0f);

    // Points far outside the view would only lengthen the path: they are held just beyond the plot.
    g.setColour (juce::Colour (0xff64d2ff));
    g.strokePath (curvePath (zOhms, y, p.getY () - 20.0f, p.getBottom () + 20.0f),
                  juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    if (!phaseDeg.empty ())
    {
        const float h = p.getHeight ();
        // Degrees on the phase scale, clamped like the phase itself.
        const float mid = std::floor (h / 2.0f) + 10.0f;
        // 0 degrees maps to the middle and 90 degrees to 0.45 h above it, the same mapping as
        // yForPhase, with the same 8..h + 12 clamp passed below.
        const auto phaseAxis = ChartAxis::linear (0.0f, 90.0f, mid, mid - 0.45f * h);
        g.setColour (juce::Colour (0xb2ffd60a));
        g.strokePath (curvePath (phaseDeg, phaseAxis, 8.0f, h + 12.0f),
                      juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (frameColour);
    g.drawRect (p, 1.0f);
}
