/*
 * Stores curve, target and peak-hold data and paints them over a log-frequency, linear-dB grid,
 * with mouse pan, wheel zoom and a hover readout. Setters only copy data, bump a per-slot version
 * and set contentChanged; a 16 ms timer compares currentState with the state recorded at the last
 * paint and repaints only when either has changed. Painting maps values through frequencyAxis and
 * levelAxis, both rebuilt from the current ranges and getPlotArea, and keeps each curve's outline
 * in a cache keyed on its version and those axes. Mouse handlers change the visible ranges within
 * the class limits, restore the ranges last given to the setters, or move the hover point.
 */
#include "widgets/SpectrumDisplay.h"

#include "widgets/VYRFonts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float binCurveLowHz = 20.0f;
constexpr float binCurveHighHz = 24000.0f;
const juce::Colour mutedText (0xff6e6e76);

juce::String frequencyLabel (int hz)
{
    // Whole kilohertz by integer division: 2000 gives "2k" and 20000 gives "20k"; only the round
    // grid frequencies are passed in.
    return hz >= 1000 ? juce::String (hz / 1000) + "k" : juce::String (hz);
}

// Inclusive at both ends, so a grid line at exactly minHz or maxHz is still drawn.
bool inRange (float v, float lo, float hi)
{
    return v >= lo && v <= hi;
}

// Space kept between the ink of two axis texts, pixels.
constexpr float labelGap = 2.0f;
} // namespace

SpectrumDisplay::SpectrumDisplay ()
{
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    zoom.attachTo (*this, ChartZoom::Both);
    // Horizontal and vertical requests from the zoom control end in zoomFrequency and zoomLevel,
    // which apply the same limits as the public calls.
    zoom.onZoomX = [this] (float k) { zoomFrequency (k); };
    zoom.onZoomY = [this] (float k) { zoomLevel (k); };
    // Polls at 16 ms instead of repainting in each setter; timerCallback decides whether anything
    // needs drawing.
    startTimer (16);
}

SpectrumDisplay::~SpectrumDisplay ()
{
    // Stopped first so no further tick calls timerCallback once destruction has begun.
    stopTimer ();
}

void SpectrumDisplay::setFreqRange (float newMinHz, float newMaxHz)
{
    // The new range also becomes the one a double-click restores.
    resetMinHz = minHz = newMinHz;
    resetMaxHz = maxHz = newMaxHz;
    repaint ();
}

void SpectrumDisplay::setDbRange (float newMinDb, float newMaxDb)
{
    resetMinDb = minDb = newMinDb;
    resetMaxDb = maxDb = newMaxDb;
    // The upper level limit for zoom and pan is 30 dB or the given top, whichever is higher, so
    // the given top never lies above it.
    dbUpperLimit = std::max (newMaxDb, 30.0f);
    repaint ();
}

void SpectrumDisplay::setCurve (int index, const std::vector<float>& dB, juce::Colour colour, const std::string& name,
                                bool fill, bool drawAsLine)
{
    // Marked as changed before the index check, so even a rejected index triggers one repaint.
    contentChanged = true;
    if (index < 0 || index >= numCurves)
        return;

    // The bumped version makes drawCurve rebuild this slot's cached outline.
    ++curveVersions[(size_t) index];
    auto& c = curves[(size_t) index];
    c.values = dB;
    // Emptying freqs makes this a bin-spaced curve: value k is drawn at k times sampleRate / (2 ×
    // size).
    c.freqs.clear ();
    c.colour = colour;
    c.name = name;
    c.fill = fill;
    c.drawAsLine = drawAsLine;
    c.visible = true;

    // Only slot 0 feeds the peak trace, and only while peakHold is on; a change in bin count
    // restarts it from -200 dB, otherwise each bin keeps the highest level seen since the last
    // reset.
    if (peakHold && index == 0)
    {
        ++peakVersion;
        if (peakTrace.size () != dB.size ())
            peakTrace.assign (dB.size (), -200.0f);
        for (size_t i = 0; i < dB.size (); ++i)
            if (dB[i] > peakTrace[i])
                peakTrace[i] = dB[i];
    }
}

void SpectrumDisplay::setCurveXY (int index, const std::vector<float>& freqsHz, const std::vector<float>& values,
                                  juce::Colour colour, const std::string& name, bool fill, bool drawAsLine)
{
    contentChanged = true;
    if (index < 0 || index >= numCurves)
        return;

    // XY curves never touch the peak trace, even in slot 0.
    ++curveVersions[(size_t) index];
    auto& c = curves[(size_t) index];
    c.freqs = freqsHz;
    c.values = values;
    c.colour = colour;
    c.name = name;
    c.fill = fill;
    c.drawAsLine = drawAsLine;
    c.visible = true;
}

void SpectrumDisplay::clearCurve (int index)
{
    contentChanged = true;
    if (index < 0 || index >= numCurves)
        return;
    // The version bump keeps the cached outline from being reused when the slot is filled again.
    ++curveVersions[(size_t) index];
    auto& c = curves[(size_t) index];
    c.values.clear ();
    c.freqs.clear ();
    c.visible = false;
}

void SpectrumDisplay::clearCurves ()
{
    for (int i = 0; i < numCurves; ++i)
        clearCurve (i);
}

void SpectrumDisplay::setTarget (const std::vector<float>& freqsHz, const std::vector<float>& dB)
{
    contentChanged = true;
    // Frequencies and levels are paired by index; drawTarget uses only as many pairs as the
    // shorter vector holds.
    targetFreqs = freqsHz;
    targetDb = dB;
    targetShown = true;
}

void SpectrumDisplay::clearTarget ()
{
    contentChanged = true;
    targetFreqs.clear ();
    targetDb.clear ();
    targetShown = false;
}

void SpectrumDisplay::resetPeakHold ()
{
    contentChanged = true;
    // Keeps the trace length, so the next slot 0 update resumes holding; the version bump forces
    // the outline to be rebuilt.
    std::fill (peakTrace.begin (), peakTrace.end (), -200.0f);
    ++peakVersion;
}

void SpectrumDisplay::zoomFrequency (float factor)
{
    // The zoomed range passes through ChartAxis::clampEachEnd with lowestHz and highestHz before
    // it is stored.
    const auto r = ChartAxis::clampEachEnd (frequencyAxis ().zoomedAboutCentre (factor), lowestHz, highestHz);
    minHz = r.lo;
    maxHz = r.hi;
    repaint ();
}

void SpectrumDisplay::zoomLevel (float factor)
{
    const auto r = ChartAxis::clampEachEnd (levelAxis ().zoomedAboutCentre (factor), lowestDb, dbUpperLimit);
    minDb = r.lo;
    maxDb = r.hi;
    repaint ();
}

juce::Rectangle<int> SpectrumDisplay::getPlotArea () const
{
    // Fixed margins: 52 px each side for labels, 10 px above, 38 px below; an 800 x 400 component
    // gives a plot from x 52 to 748 and y 10 to 362, and a tiny one a zero-size plot.
    return {52, 10, std::max (0, getWidth () - 104), std::max (0, getHeight () - 48)};
}

ChartAxis SpectrumDisplay::frequencyAxis () const
{
    const auto plot = getPlotArea ();
    // Log mapping of minHz..maxHz onto the plot's left and right edges.
    return ChartAxis::logarithmic (minHz, maxHz, (float) plot.getX (), (float) plot.getRight ());
}

ChartAxis SpectrumDisplay::levelAxis () const
{
    const auto plot = getPlotArea ();
    // Pixel ends are given bottom first, so a higher level maps to a smaller y, higher on screen.
    return ChartAxis::linear (minDb, maxDb, (float) plot.getBottom (), (float) plot.getY ());
}

float SpectrumDisplay::xForFrequency (float hz) const
{
    return frequencyAxis ().toPixel (hz);
}

float SpectrumDisplay::frequencyForX (float x) const
{
    return frequencyAxis ().toValue (x);
}

float SpectrumDisplay::yForLevel (float db) const
{
    return levelAxis ().toPixel (db);
}

float SpectrumDisplay::levelForY (float y) const
{
    return levelAxis ().toValue (y);
}

float SpectrumDisplay::clampY (float y, juce::Rectangle<int> plot) const
{
    // Levels far outside the view are pinned to y 8 above or 2 px below the plot, so lines still
    // run off the visible edge without huge coordinates.
    return juce::jlimit (8.0f, (float) plot.getBottom () + 2.0f, y);
}

//==============================================================================
void SpectrumDisplay::paint (juce::Graphics& g)
{
    const auto plot = getPlotArea ();
    // Recorded before drawing so timerCallback treats this frame as current and skips repaints
    // until data, view or hover change.
    contentChanged = false;
    lastShown = currentState ();

    g.fillAll (juce::Colour (0xff000000));
    g.setColour (juce::Colour (0xff121214));
    g.fillRect (plot);

    const auto labels = axisLabels ();
    drawGrid (g, plot, labels);
    drawTarget (g, plot);
    drawPeakTrace (g, plot);

    // Reverse order draws slot 0 last, on top of the others.
    for (int i = numCurves - 1; i >= 0; --i)
    {
        const auto& c = curves[(size_t) i];
        if (!c.visible || c.values.empty ())
            continue;
        // Bar mode applies only to slots not flagged drawAsLine.
        if (barMode && !c.drawAsLine)
            drawBars (g, c, plot);
        else
            drawCurve (g, i, plot);
    }

    if (hoverShown)
        drawHover (g, plot);

    // The frame goes over the curves, then the unit texts over it; value labels were drawn with
    // the grid beneath the curves.
    g.setColour (juce::Colour (0x9938383a));
    g.drawRect (plot, 1);

    g.setColour (mutedText);
    g.setFont (vyrfonts::chartFont (9.5f));
    for (const auto& l : labels)
        if (l.unit)
            g.drawText (l.text, l.box, l.justification, false);
}

std::vector<SpectrumDisplay::AxisLabel> SpectrumDisplay::axisLabels () const
{
    const auto plot = getPlotArea ();
    const auto font = vyrfonts::chartFont (9.5f);
    const float textHeight = font.getHeight ();
    std::vector<AxisLabel> labels;

    auto place = [&] (const juce::String& text, juce::Rectangle<float> box, juce::Justification j, bool unit)
    {
        // Ink width is the text width capped to its box and placed by the justification; a label
        // is dropped if its ink, widened by half labelGap on each side, touches any label placed
        // earlier, so earlier calls win.
        const float w = std::min (font.getStringWidthFloat (text), box.getWidth ());
        const float x = j.testFlags (juce::Justification::right)
                            ? box.getRight () - w
                            : (j.testFlags (juce::Justification::left) ? box.getX () : box.getCentreX () - w * 0.5f);
        const juce::Rectangle<float> ink (x, box.getCentreY () - textHeight * 0.5f, w, textHeight);
        for (const auto& l : labels)
            if (l.ink.expanded (labelGap * 0.5f).intersects (ink.expanded (labelGap * 0.5f)))
                return;
        labels.push_back ({text, box, ink, j, unit});
    };

    // Every level line is 10 dB from the next; a short chart labels every 2nd, 5th, 10th ... line.
    const auto levels = levelAxis ();
    // Pixels per 10 dB. E.g. 105 dB on a 60 px plot gives 5.7 px per line; with 11 px text, the 10
    // and 20 dB steps (5.7, 11.4 px) are too tight and 50 dB (28.6 px) is used. The step also
    // stops growing once it reaches the visible span.
    const float lineSpacing = std::abs (levels.toPixel (10.0f) - levels.toPixel (0.0f));
    float labelStep = 10.0f;
    for (int k = 0; labelStep < maxDb - minDb && labelStep / 10.0f * lineSpacing < textHeight + labelGap; ++k)
        labelStep *= (k % 3 == 1) ? 2.5f : 2.0f; // 20, 50, 100, 200, 500 ...
    // Level labels are placed first, so they win any overlap with the later frequency labels.
    for (float level : levels.ticks (labelStep))
        place (juce::String ((int) std::lround (level)) + " dB",
               juce::Rectangle<float> (0.0f, yForLevel (level) - 7.0f, 48.0f, 14.0f), juce::Justification::centredRight,
               false);

    static const int majorLines[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
    for (int f : majorLines)
        if (inRange ((float) f, minHz, maxHz))
        {
            const float x = xForFrequency ((float) f);
            place (frequencyLabel (f),
                   juce::Rectangle<float> (x - 18.0f, (float) plot.getBottom () + 4.0f, 36.0f, 16.0f),
                   juce::Justification::centred, false);
        }

    // Unit texts come last and are dropped if a value label already holds their place.
    place ("dB", juce::Rectangle<float> (0.0f, 10.0f, 48.0f, 14.0f), juce::Justification::centredRight, true);
    // Normally 70 px from the right edge; on a component 104 px wide or less, where the plot has
    // no width, at x 34.
    const int hzX = getWidth () <= 104 ? 34 : getWidth () - 70;
    place ("Hz", juce::Rectangle<float> ((float) hzX, (float) plot.getBottom () + 4.0f, 24.0f, 14.0f),
           juce::Justification::centred, true);
    return labels;
}

void SpectrumDisplay::drawGrid (juce::Graphics& g, juce::Rectangle<int> plot, const std::vector<AxisLabel>& labels)
{
    // Skipped for a zero-width plot; each 10 dB line spans the plot, and the 0 dB line is drawn
    // brighter.
    if (plot.getWidth () > 0)
        for (float level : levelAxis ().ticks (10.0f))
        {
            g.setColour (juce::Colour (std::abs (level) < 0.5f ? 0x30ffffff : 0x18ffffff));
            g.fillRect (52, (int) yForLevel (level), plot.getRight () - 52, 1);
        }

    // Minor lines first, then the brighter majors over them, each only inside the visible
    // frequency range.
    static const int minorLines[] = {30, 40, 60, 70, 80, 150, 300, 400, 700, 800, 1500, 3000, 4000, 7000, 8000, 15000};
    g.setColour (juce::Colour (0x0dffffff));
    for (int f : minorLines)
        if (inRange ((float) f, minHz, maxHz))
            g.fillRect ((int) xForFrequency ((float) f), 10, 1, plot.getHeight ());

    static const int majorLines[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
    g.setColour (juce::Colour (0x20ffffff));
    for (int f : majorLines)
        if (inRange ((float) f, minHz, maxHz))
            g.fillRect ((int) xForFrequency ((float) f), 10, 1, plot.getHeight ());

    g.setColour (mutedText);
    g.setFont (vyrfonts::chartFont (9.5f));
    // Only value labels here, so the curves drawn next cover them; unit labels follow the frame in
    // paint.
    for (const auto& l : labels)
        if (!l.unit)
            g.drawText (l.text, l.box, l.justification, false);
}

void SpectrumDisplay::drawTarget (juce::Graphics& g, juce::Rectangle<int> plot)
{
    if (!targetShown || targetFreqs.empty () || targetDb.empty ())
        return;

    juce::Path path;
    bool started = false;
    // Points outside the visible frequency range or with a non-finite level are skipped, and the
    // path joins the remaining ones directly.
    const size_t n = std::min (targetFreqs.size (), targetDb.size ());
    for (size_t i = 0; i < n; ++i)
    {
        if (!inRange (targetFreqs[i], minHz, maxHz) || !std::isfinite (targetDb[i]))
            continue;
        const juce::Point<float> p (xForFrequency (targetFreqs[i]), clampY (yForLevel (targetDb[i]), plot));
        if (!started)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
        started = true;
    }
    if (!started)
        return;

    // 6 px dashes with 4 px gaps.
    const float dashes[] = {6.0f, 4.0f};
    juce::Path dashed;
    juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    stroke.createDashedStroke (dashed, path, dashes, 2);
    g.setColour (juce::Colour (0xe6ff9f0a));
    g.fillPath (dashed);
}

void SpectrumDisplay::drawPeakTrace (juce::Graphics& g, juce::Rectangle<int> plot)
{
    const int n = (int) peakTrace.size ();
    if (!peakHold || n < 2)
        return;

    // The outline is kept until the trace or the view changes.
    CurvePathCache::Key key;
    key.dataVersion = peakVersion;
    key.x = frequencyAxis ();
    key.y = levelAxis ();
    key.extra = sampleRate;
    if (!peakOutlineValid || !(peakOutlineKey == key))
    {
        // Bin k lies at k × spacing: at 48 kHz with 8193 values spacing is about 2.93 Hz, and 1
        // kHz reads bin 341 (341.4 truncated). Unlike the curves, the peak trace takes the lower
        // bin without interpolation.
        const double spacing = sampleRate / (2.0 * n);
        juce::Path path;
        bool started = false;
        // 400 log-spaced samples across the view, keeping only those between 20 Hz and 24 kHz; k
        // is capped at n − 2.
        for (int i = 0; i < 400; ++i)
        {
            const float f = minHz * std::pow (maxHz / minHz, (float) i / 399.0f);
            if (f < binCurveLowHz || f > binCurveHighHz)
                continue;
            const int k = juce::jlimit (0, n - 2, (int) (f / spacing));
            const juce::Point<float> p (xForFrequency (f), clampY (yForLevel (peakTrace[(size_t) k]), plot));
            if (!started)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
            started = true;
        }
        peakOutline.clear ();
        // Stroked once into a filled outline and kept, so repaints with an unchanged key only fill
        // it.
        if (started)
            juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                .createStrokedPath (peakOutline, path);
        peakOutlineKey = key;
        peakOutlineValid = true;
    }

    if (!peakOutline.isEmpty ())
    {
        g.setColour (juce::Colour (0xccff453a));
        g.fillPath (peakOutline);
    }
}

// Part of the spectrum's 600 log-spaced samples, interpolated between bins.
void SpectrumDisplay::collectBinSpacedPoints (const Curve& c, juce::Rectangle<int> plot)
{
    reduced.clear ();
    const int n = (int) c.values.size ();
    if (n < 2)
        return;

    const auto x = frequencyAxis ();
    const auto y = levelAxis ();
    const double spacing = sampleRate / (2.0 * n);
    for (int i = 0; i < 600; ++i)
    {
        const float f = minHz * std::pow (maxHz / minHz, (float) i / 599.0f);
        if (f < binCurveLowHz || f > binCurveHighHz)
            continue;
        // Fractional bin position: p = 341.4 gives k = 341 and t = 0.4, so v = 0.6 × bin 341 + 0.4
        // × bin 342. Capping k at n − 2 keeps k + 1 inside the vector.
        const double p = f / spacing;
        const int k = juce::jlimit (0, n - 2, (int) p);
        const float t = (float) (p - (int) p);
        float v = (1.0f - t) * c.values[(size_t) k] + t * c.values[(size_t) k + 1];
        if (!std::isfinite (v))
            continue;
        // Clamped to the same level band that sets the cache key's yLow and yHigh.
        v = juce::jlimit (lowestDb, dbUpperLimit, v);
        reduced.points.emplace_back (x.toPixel (f), clampY (y.toPixel (v), plot));
    }
    // All points form one unbroken run.
    if (!reduced.points.empty ())
        reduced.runs.push_back ({0, (int) reduced.points.size (), false});
}

void SpectrumDisplay::drawCurve (juce::Graphics& g, int index, juce::Rectangle<int> plot)
{
    const auto& c = curves[(size_t) index];
    auto& outline = outlines[(size_t) index];
    CurvePathCache::Key key;
    key.dataVersion = curveVersions[(size_t) index];
    key.x = frequencyAxis ();
    key.y = levelAxis ();
    key.thickness = c.thickness;
    // Values are clamped to [-200, upper limit] and then to the rows of the plot: one band of rows.
    key.yLow = std::max (8.0f, key.y.toPixel (dbUpperLimit));
    key.yHigh = std::min ((float) plot.getBottom () + 2.0f, key.y.toPixel (lowestDb));
    // The sample rate matters only for bin-spaced curves, so XY curves keep their outline when it
    // changes.
    key.extra = c.freqs.empty () ? sampleRate : 0.0;

    // Points are collected and the outline rebuilt only when the key differs from the one the
    // cached outline was built for.
    if (!outline.isCurrentFor (key))
    {
        if (c.freqs.empty ())
            collectBinSpacedPoints (c, plot);
        else
        {
            // Curves at explicit frequencies can hold 65537 points or more: cut to what each pixel
            // column can show.
            CurveReduction how;
            how.onlyInRange = true;
            how.yLow = key.yLow;
            how.yHigh = key.yHigh;
            reduceCurve (c.freqs.data (), c.values.data (), std::min (c.freqs.size (), c.values.size ()), key.x, key.y,
                         how, reduced);
        }
        CurveStyle style;
        style.thickness = c.thickness;
        style.opaque = c.colour.isOpaque ();
        style.fill = c.fill;
        style.fillBottom = (float) plot.getBottom ();
        outline.build (key, reduced, style);
    }
    // Stroke in the curve colour, fill at alpha 0x2e.
    outline.draw (g, c.colour, c.colour.withAlpha ((juce::uint8) 0x2e));
}

void SpectrumDisplay::drawBars (juce::Graphics& g, const Curve& c, juce::Rectangle<int> plot)
{
    const float bottom = (float) plot.getBottom ();
    const float left = (float) plot.getX (), right = (float) plot.getRight ();

    auto bar = [&] (float x0, float x1, float value)
    {
        if (!std::isfinite (value))
            return;
        const float v = juce::jlimit (lowestDb, dbUpperLimit, value);
        // Top held between y 10 and the plot bottom, so a level below the view gives no bar and
        // one above it a full-height bar.
        const float top = juce::jlimit (10.0f, bottom, yForLevel (v));
        const float height = bottom - top;
        if (height <= 0.0f)
            return;
        // One pixel narrower than the band leaves a gap between neighbours, but never under 1 px.
        const float width = std::max (x1 - x0 - 1.0f, 1.0f);
        g.setColour (c.colour.withAlpha ((juce::uint8) 0x8c));
        g.fillRect (x0, top, width, height);
        g.setColour (c.colour);
        g.drawRect (x0, top, width, height, 1.0f);
    };

    const int n = (int) c.values.size ();
    if (c.freqs.empty ())
    {
        // 60 log bands across the visible range, each bar taking the bin under the band's
        // geometric centre without interpolation; for a 20 Hz..20 kHz view the first band is
        // 20..22.4 Hz, centred at 21.2 Hz. Bands centred outside 20 Hz..24 kHz are skipped.
        const double spacing = sampleRate / (2.0 * n);
        const float r = maxHz / minHz;
        for (int i = 0; i < 60; ++i)
        {
            const float f0 = minHz * std::pow (r, (float) i / 60.0f);
            const float f1 = minHz * std::pow (r, (float) (i + 1) / 60.0f);
            const float fc = std::sqrt (f0 * f1);
            if (fc < binCurveLowHz || fc > binCurveHighHz)
                continue;
            const int k = juce::jlimit (0, n - 1, (int) (fc / spacing));
            bar (xForFrequency (f0), xForFrequency (f1), c.values[(size_t) k]);
        }
        return;
    }

    const int count = (int) std::min (c.freqs.size (), c.values.size ());
    const auto& f = c.freqs;
    for (int i = 0; i < count; ++i)
    {
        if (!inRange (f[(size_t) i], minHz, maxHz))
            continue;
        const float fi = f[(size_t) i];
        float lo = fi, hi = fi;
        if (count > 1)
        {
            // Band edges sit at the geometric mean of neighbouring frequencies, and the first and
            // last points mirror their one neighbour: points at 100 and 200 Hz give the first band
            // 50..141 Hz. A single point gets zero width and is drawn 1 px wide.
            lo = i > 0 ? std::exp ((std::log (f[(size_t) i - 1]) + std::log (fi)) / 2.0f)
                       : std::exp (2.0f * std::log (fi) - std::log (f[1]));
            hi = i < count - 1 ? std::exp ((std::log (fi) + std::log (f[(size_t) i + 1])) / 2.0f)
                               : std::exp (2.0f * std::log (fi) - std::log (f[(size_t) count - 2]));
        }
        // Edges are clamped to the plot, so bars at the view's ends are cut off rather than drawn
        // over the margins.
        const float x0 = juce::jlimit (left, right, xForFrequency (lo));
        const float x1 = juce::jlimit (left, right, xForFrequency (hi));
        bar (x0, x1, c.values[(size_t) i]);
    }
}

void SpectrumDisplay::drawHover (juce::Graphics& g, juce::Rectangle<int> plot)
{
    if (!plot.toFloat ().contains (hoverX, hoverY))
        return;

    g.setColour (juce::Colour (0x50ffffff));
    g.fillRect ((float) plot.getX (), hoverY, (float) plot.getWidth (), 1.0f);
    g.fillRect (hoverX, (float) plot.getY (), 1.0f, (float) plot.getHeight ());

    const float f = frequencyForX (hoverX);
    const float level = levelForY (hoverY);
    // Under 1 kHz the frequency is truncated to whole Hz, above it shown in kHz with two decimals,
    // e.g. "1.25 kHz  /  -12.3 dB".
    const juce::String freqText =
        f >= 1000.0f ? juce::String (f / 1000.0f, 2) + " kHz" : juce::String ((int) f) + " Hz";
    const juce::String text = freqText + "  /  " + juce::String (level, 1) + " dB";

    // The box goes right of the cursor unless it would cross the plot's right edge, then to its
    // left.
    float boxX = hoverX + 8.0f;
    if (boxX + 160.0f > (float) plot.getRight ())
        boxX = hoverX - 168.0f;
    const juce::Rectangle<float> box (boxX, hoverY - 22.0f, 160.0f, 18.0f);
    g.setColour (juce::Colour (0xe61c1c1e));
    g.fillRoundedRectangle (box, 8.0f);
    g.setColour (juce::Colours::white);
    g.setFont (vyrfonts::chartFont (10.0f));
    g.drawText (text, box, juce::Justification::centred, false);
}

void SpectrumDisplay::resized ()
{
    // The zoom control is given the plot area again on each resize.
    zoom.layout (getPlotArea ());
}

//==============================================================================
void SpectrumDisplay::mouseDown (const juce::MouseEvent& e)
{
    hoverShown = false;
    // The axes at press time are the base of every drag step, so each drag event applies its total
    // offset from dragStart rather than adding up per-event moves.
    dragStart = e.position;
    dragFrequencyAxis = frequencyAxis ();
    dragLevelAxis = levelAxis ();
}

// Both ends move together so the span survives any drag length; the shift is
// limited so that the range stops at its limits instead of collapsing.
void SpectrumDisplay::mouseDrag (const juce::MouseEvent& e)
{
    hoverShown = false;
    const auto plot = getPlotArea ();
    if (plot.getWidth () <= 0 || plot.getHeight () <= 0)
        return;

    // A horizontal drag pans frequency and a vertical one pans level, both at once.
    const auto f = dragFrequencyAxis.pannedWithin (e.position.x - dragStart.x, lowestHz, highestHz);
    minHz = f.lo;
    maxHz = f.hi;
    const auto l = dragLevelAxis.pannedWithin (e.position.y - dragStart.y, lowestDb, dbUpperLimit);
    minDb = l.lo;
    maxDb = l.hi;
    repaint ();
}

void SpectrumDisplay::mouseMove (const juce::MouseEvent& e)
{
    hoverX = e.position.x;
    hoverY = e.position.y;
    // No repaint here: timerCallback sees the changed hover state through currentState.
    hoverShown = getPlotArea ().contains (e.getPosition ());
}

void SpectrumDisplay::mouseExit (const juce::MouseEvent&)
{
    hoverShown = false;
}

void SpectrumDisplay::mouseDoubleClick (const juce::MouseEvent&)
{
    // Restores the ranges last given to setFreqRange and setDbRange, or the defaults if they were
    // never called.
    minHz = resetMinHz;
    maxHz = resetMaxHz;
    minDb = resetMinDb;
    maxDb = resetMaxDb;
    repaint ();
}

void SpectrumDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto plot = getPlotArea ();
    const int x = (int) e.position.x, y = (int) e.position.y;
    // The wheel outside the plot is ignored.
    if (x < 52 || x >= plot.getRight () || y < 10 || y >= plot.getBottom ())
        return;

    if (e.mods.isCtrlDown ())
    {
        const auto axis = levelAxis ();
        // Ctrl with the wheel zooms the level axis about the dB under the cursor, with factor 0.85
        // for a wheel-up notch and 1.18 for wheel-down.
        const float k = wheel.deltaY > 0.0f ? 0.85f : 1.18f;
        const auto r =
            ChartAxis::clampEachEnd (axis.zoomedAbout (axis.toValue (e.position.y), k), lowestDb, dbUpperLimit);
        minDb = r.lo;
        maxDb = r.hi;
    }
    else
    {
        const auto axis = frequencyAxis ();
        // The plain wheel zooms frequency about the cursor's frequency, with factors 0.8 and 1.25,
        // reciprocals of each other.
        const float k = wheel.deltaY > 0.0f ? 0.8f : 1.25f;
        const auto r = ChartAxis::clampEachEnd (axis.zoomedAbout (axis.toValue (e.position.x), k), lowestHz, highestHz);
        minHz = r.lo;
        maxHz = r.hi;
    }
    repaint ();
}

// An unchanged chart is not drawn again: new data, a new view or a hover
// change repaint at the next tick, anything else would paint the same pixels.
SpectrumDisplay::ShownState SpectrumDisplay::currentState () const
{
    // Curve data are not part of this state; contentChanged tracks them.
    return {minHz, maxHz, minDb, maxDb, dbUpperLimit, sampleRate, peakHold, barMode, hoverShown, hoverX, hoverY};
}

void SpectrumDisplay::timerCallback ()
{
    // Repaints when a setter flagged new content or the view or hover differs from the last
    // painted state.
    if (contentChanged || !(currentState () == lastShown))
        repaint ();
}
