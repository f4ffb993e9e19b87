/*
 * Plots overlaid frequency-response curves on a log-frequency, dB chart, with an optional tinted
 * overlap band and a legend. create sets the view, reset and drag-start ranges to 20 Hz … 20 kHz
 * and -50 … 10 dB and wires ChartZoom; setCurves and setOverlapBand only store their data and
 * repaint. Wheel zoom, drag pan, double-click reset and the zoom controls change the view ranges,
 * which paint turns into axes on each call.
 */
#include "measure/XoverAlignChart.h"

#include <algorithm>
#include <cmath>

std::unique_ptr<XoverAlignChart> XoverAlignChart::create ()
{
    std::unique_ptr<XoverAlignChart> chart (new XoverAlignChart ());
    // Chained assignments give the view, its reset target and the drag-start snapshot the same
    // starting ranges.
    chart->minHz = chart->resetMinHz = chart->dragStartRange.minHz = 20.0f;
    chart->maxHz = chart->resetMaxHz = chart->dragStartRange.maxHz = 20000.0f;
    chart->minDb = chart->resetMinDb = chart->dragStartRange.minDb = -50.0f;
    chart->maxDb = chart->resetMaxDb = chart->dragStartRange.maxDb = 10.0f;
    auto* c = chart.get ();
    chart->zoom.attachTo (*chart, ChartZoom::Both);
    // ChartZoom's X controls zoom frequency and its Y controls zoom level, both about the view's
    // centre.
    chart->zoom.onZoomX = [c] (float k) { c->zoomFrequency (k); };
    chart->zoom.onZoomY = [c] (float k) { c->zoomLevel (k); };
    return chart;
}

juce::String XoverAlignChart::emptyText ()
{
    return juce::String::fromUTF8 ("Time Alignment에서 두 채널 이상 측정한 뒤 여기서 합산을 확인하세요.");
}

void XoverAlignChart::setCurves (std::vector<Curve>&& newCurves)
{
    curves = std::move (newCurves);
    repaint ();
}

void XoverAlignChart::setOverlapBand (float loHz, float hiHz)
{
    overlapLoHz = loHz;
    overlapHiHz = hiHz;
    repaint ();
}

void XoverAlignChart::setFrequencyRange (ChartAxis::Range r)
{
    r = frequencyAxis (plotArea ()).limitLowerFirst (r, {10.0f, 19000.0f, 25000.0f, 1.05f});
    minHz = r.lo;
    maxHz = r.hi;
}

// Each end within its own limits, then at least 6 dB shown.
void XoverAlignChart::setLevelRange (ChartAxis::Range r)
{
    const float lower = juce::jlimit (-140.0f, 0.0f, r.lo);
    float upper = juce::jlimit (-40.0f, 40.0f, r.hi);
    // The floor comes after clamping: a zoom giving -3 … 1 dB ends as -3 … 3 dB.
    if (upper - lower < 6.0f)
        upper = lower + 6.0f;
    minDb = lower;
    maxDb = upper;
}

void XoverAlignChart::zoomFrequency (float factor)
{
    setFrequencyRange (frequencyAxis (plotArea ()).zoomedAboutCentre (factor));
    repaint ();
}

void XoverAlignChart::zoomLevel (float factor)
{
    setLevelRange (levelAxis (plotArea ()).zoomedAboutCentre (factor));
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
    // 44 px margins left and right and 14 px at the top; the height loses 48 px, leaving 34 px
    // under the plot for frequency labels.
    return {44, 14, std::max (0, getWidth () - 88), std::max (0, std::max (0, getHeight () - 28) - 20)};
}

ChartAxis XoverAlignChart::frequencyAxis (juce::Rectangle<int> plot) const
{
    return ChartAxis::logarithmic (minHz, maxHz, (float) plot.getX (), (float) plot.getRight ());
}

ChartAxis XoverAlignChart::levelAxis (juce::Rectangle<int> plot) const
{
    // The pixel range runs from bottom to top, so higher levels sit higher.
    return ChartAxis::linear (minDb, maxDb, (float) plot.getBottom (), (float) plot.getY ());
}

void XoverAlignChart::mouseDown (const juce::MouseEvent& e)
{
    dragStart = e.position;
    // Snapshot of the view at the press; drags pan from it rather than from the previous drag
    // step.
    dragStartRange = {minHz, maxHz, maxDb, minDb};
}

void XoverAlignChart::mouseDrag (const juce::MouseEvent& e)
{
    const auto plot = plotArea ();
    if (plot.getWidth () < 2 || plot.getHeight () < 2)
        return;
    const auto& s = dragStartRange;
    // What lay under the pointer at the press follows it: right and down move the curves right and down.
    const auto x = ChartAxis::logarithmic (s.minHz, s.maxHz, (float) plot.getX (), (float) plot.getRight ());
    setFrequencyRange (x.pannedBy (e.position.x - dragStart.x));
    // A 300 px plot showing 60 dB and a 30 px drag down give a 6 dB shift, so both ends rise by 6
    // dB and the curves move down.
    const float shift = (e.position.y - dragStart.y) / (float) plot.getHeight () * (s.maxDb - s.minDb);
    // Written directly rather than through setLevelRange, so its clamps and 6 dB floor do not
    // apply to a drag.
    maxDb = s.maxDb + shift;
    minDb = s.minDb + shift;
    repaint ();
}

void XoverAlignChart::mouseDoubleClick (const juce::MouseEvent&)
{
    resetView ();
}

void XoverAlignChart::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto plot = plotArea ();
    const auto p = e.position;
    if (p.x < (float) plot.getX () || p.y < (float) plot.getY () || p.x >= (float) plot.getRight () ||
        p.y >= (float) plot.getBottom ())
        return;
    if (e.mods.isCtrlDown ())
    {
        // dB under the pointer, interpolated linearly from the top edge; Ctrl with wheel up
        // narrows the level range to 0.85, otherwise it widens by 1.18.
        const float c =
            maxDb - (p.y - (float) plot.getY ()) / (float) std::max (plot.getHeight (), 1) * (maxDb - minDb);
        const float k = wheel.deltaY > 0.0f ? 0.85f : 1.18f;
        setLevelRange (levelAxis (plot).zoomedAbout (c, k));
    }
    else
    {
        // Frequency under the pointer, interpolated logarithmically: halfway across 20 Hz … 20 kHz
        // gives 20 × 1000^0.5 ≈ 632 Hz.
        const float c =
            minHz * std::pow (maxHz / minHz, (p.x - (float) plot.getX ()) / (float) std::max (plot.getWidth (), 1));
        const float k = wheel.deltaY > 0.0f ? 0.8f : 1.25f;
        setFrequencyRange (frequencyAxis (plot).zoomedAbout (c, k));
    }
    repaint ();
}

void XoverAlignChart::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff121214));
    const auto plot = plotArea ();
    const auto plotF = plot.toFloat ();
    const auto x = frequencyAxis (plot);
    const auto y = levelAxis (plot);
    const juce::Colour muted (0xff6e6e76);

    // Drawn only for a positive band with hi above lo, clamped to the plot's edges.
    if (overlapHiHz > overlapLoHz && overlapLoHz > 0.0f)
    {
        const float x0 = x.toPixelClamped (overlapLoHz), x1 = x.toPixelClamped (overlapHiHz);
        g.setColour (juce::Colour (0x1a0a84ff));
        g.fillRect (juce::Rectangle<float> (x0, plotF.getY (), x1 - x0, plotF.getHeight ()));
    }

    // Frequencies outside the view are pinned to its edges, as the curves are.
    g.setFont (juce::Font (9.5f));
    const int bottom = plot.getBottom ();
    static const std::pair<int, const char*> frequencyGrid[] = {
        {20, "20"},   {50, "50"},   {100, "100"}, {200, "200"},   {500, "500"},
        {1000, "1k"}, {2000, "2k"}, {5000, "5k"}, {10000, "10k"}, {20000, "20k"}};
    for (const auto& [hz, label] : frequencyGrid)
    {
        const int px = (int) x.toPixelClamped ((float) hz);
        if (plot.getHeight () > 0)
        {
            g.setColour (juce::Colour (0x5938383a));
            g.fillRect (px, plot.getY (), 1, plot.getHeight ());
        }
        g.setColour (muted);
        g.drawText (label, px - 18, bottom + 3, 36, 14, juce::Justification::centred, false);
    }

    // Lines from the top edge down in 10 dB steps, so after a zoom or pan they need not fall on tens.
    if (maxDb >= minDb)
        for (int i = 0;; ++i)
        {
            const float t = maxDb - 10.0f * (float) i;
            if (t < minDb)
                break;
            const int py = (int) y.toPixelClamped (t);
            if (plot.getWidth () > 0)
            {
                // The 0 dB line is brighter only when a 10 dB step lands exactly on 0, which needs
                // maxDb to be a whole multiple of 10.
                g.setColour (juce::Colour (t == 0.0f ? 0xb238383a : 0x4d38383a));
                g.fillRect (plot.getX (), py, plot.getWidth (), 1);
            }
            g.setColour (muted);
            // The cast truncates toward zero, so -5.5 dB shows as -5.
            g.drawText (juce::String ((int) t), 0, py - 7, 39, 14, juce::Justification::centredRight, false);
        }

    if (curves.empty ())
    {
        g.setColour (muted);
        g.setFont (juce::Font (13.0f));
        g.drawText (emptyText (), getLocalBounds (), juce::Justification::centred, false);
    }
    else
    {
        CurveReduction how;
        how.yLow = plotF.getY ();
        how.yHigh = plotF.getBottom ();
        for (const auto& curve : curves)
        {
            const size_t n = curve.freqs.size ();
            // Curves with mismatched arrays or fewer than two points are skipped but still get a
            // legend entry.
            if (n != curve.values.size () || n < 2)
                continue;
            // pinnedFreq and reduced are members reused across curves and paints, so their storage
            // is not rebuilt each time.
            pinnedFreq.resize (n);
            for (size_t i = 0; i < n; ++i)
                pinnedFreq[i] = juce::jlimit (minHz, maxHz, curve.freqs[i]);
            reduceCurve (pinnedFreq.data (), curve.values.data (), n, x, y, how, reduced);
            juce::Path path;
            for (const auto& run : reduced.runs)
            {
                path.startNewSubPath (reduced.points[(size_t) run.begin]);
                for (int i = run.begin + 1; i < run.end; ++i)
                    path.lineTo (reduced.points[(size_t) i]);
            }
            g.setColour (juce::Colour (curve.colour));
            g.strokePath (
                path, juce::PathStrokeType (curve.thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        }

        // Every curve has its entry, drawn or not; the step counts characters, not bytes.
        g.setFont (juce::Font (10.5f, juce::Font::bold));
        float lx = 52.0f;
        for (const auto& curve : curves)
        {
            g.setColour (juce::Colour (curve.colour));
            g.fillRect (juce::Rectangle<float> (lx, 20.0f, 14.0f, 3.0f));
            g.drawText (curve.name, (int) lx + 18, 14, 130, 14, juce::Justification::centredLeft, false);
            // A 3-character name moves the next entry 58 px to the right.
            lx += 8.0f * (float) curve.name.length () + 34.0f;
        }
    }

    g.setColour (juce::Colour (0x9938383a));
    g.drawRect (plot, 1);
}

void XoverAlignChart::resized ()
{
    zoom.layout (plotArea ());
}
