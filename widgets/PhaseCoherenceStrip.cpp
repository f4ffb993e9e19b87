/*
 * Draws phase from -180 to 180 degrees in the upper lane and, when showCoherence is set, coherence
 * from 0 to 1 in a lower lane. Both lanes share a log frequency axis running from minHz to maxHz.
 * setData copies the two vectors, and value i is placed at bin i of a spectrum running from 0 Hz
 * to Nyquist. Wheel, drag and the x-only ChartZoom controls all go through setRange; double-click
 * restores 20 Hz to 20 kHz directly. paint reduces each curve through collectPoints into the
 * shared points member, then strokes or fills its runs. Lane rectangles are recomputed from the
 * size on every call.
 */
#include "widgets/PhaseCoherenceStrip.h"

#include "widgets/VYRFonts.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour mutedText (0xff6e6e76);

// -180 sits at the lane's bottom and +180 at its top.
ChartAxis phaseAxis (juce::Rectangle<int> lane)
{
    return ChartAxis::linear (-180.0f, 180.0f, (float) lane.getBottom (), (float) lane.getY ());
}

ChartAxis coherenceAxis (juce::Rectangle<int> lane)
{
    return ChartAxis::linear (0.0f, 1.0f, (float) lane.getBottom (), (float) lane.getY ());
}
} // namespace

PhaseCoherenceStrip::PhaseCoherenceStrip ()
{
    // The zoom controls only change the frequency axis, through zoomAboutCentre.
    zoom.attachTo (*this, ChartZoom::XOnly);
    zoom.onZoomX = [this] (float factor) { zoomAboutCentre (factor); };
}

void PhaseCoherenceStrip::setData (const std::vector<float>& newPhaseDeg, const std::vector<float>& newCoherence,
                                   double newSampleRate)
{
    phaseDeg = newPhaseDeg;
    coherence = newCoherence;
    // A non-positive rate falls back to 48 kHz, so bin frequencies stay positive.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    repaint ();
}

void PhaseCoherenceStrip::clear ()
{
    phaseDeg.clear ();
    coherence.clear ();
    repaint ();
}

juce::Rectangle<int> PhaseCoherenceStrip::getPhaseLane () const
{
    const int w = getWidth (), h = getHeight ();
    const int hMinus4 = std::max (0, h - 4);
    // At a height of 200 with coherence, the phase lane spans y 2..98 and the coherence lane
    // 112..198, leaving a 14-pixel label band. Without coherence the phase lane is 182 pixels
    // high, with labels below it. The left 42 pixels hold the level labels.
    const int height = showCoherence ? std::max (0, std::min (hMinus4, h / 2 - 4)) : std::max (h - 18, 0);
    return {42, 2, std::max (w - 46, 0), height};
}

juce::Rectangle<int> PhaseCoherenceStrip::getCoherenceLane () const
{
    const int w = getWidth (), h = getHeight ();
    const int h2 = std::max (0, std::min (std::max (0, h - 4), h / 2 - 14));
    return {42, h - 2 - h2, std::max (w - 46, 0), h2};
}

ChartAxis PhaseCoherenceStrip::frequencyAxis (juce::Rectangle<int> lane) const
{
    return ChartAxis::logarithmic (minHz, maxHz, (float) lane.getX (), (float) lane.getRight ());
}

// Frequencies outside the view sit on the lane's edges.
float PhaseCoherenceStrip::xForFrequency (float hz, juce::Rectangle<int> lane) const
{
    return frequencyAxis (lane).toPixelClamped (hz);
}

float PhaseCoherenceStrip::binFrequency (int bin, int numBins) const
{
    // The first bin maps to 0 Hz and the last to Nyquist. With 1025 values at 48 kHz, bin 512 is
    // 12000 Hz. The max keeps a single value from dividing by zero.
    return (float) (bin * sampleRate * 0.5 / std::max (1, numBins - 1));
}

void PhaseCoherenceStrip::setRange (ChartAxis::Range r)
{
    // Every view change except double-click passes through here, so the range limits are applied
    // in one place, measured on the phase lane's axis.
    r = frequencyAxis (getPhaseLane ()).limitLowerFirst (r, {10.0f, 19000.0f, 24000.0f, 1.05f});
    minHz = r.lo;
    maxHz = r.hi;
    repaint ();
}

void PhaseCoherenceStrip::zoomAboutCentre (float factor)
{
    setRange (frequencyAxis (getPhaseLane ()).zoomedAboutCentre (factor));
}

void PhaseCoherenceStrip::resized ()
{
    // The zoom controls are laid over the phase lane, the same lane that every view change
    // measures from.
    zoom.layout (getPhaseLane ());
}

void PhaseCoherenceStrip::mouseDown (const juce::MouseEvent& e)
{
    dragStartX = e.x;
    // The axis is captured at the press, so each drag event pans by the total offset since the
    // press and no drift builds up.
    dragAxis = frequencyAxis (getPhaseLane ());
}

// Log steps: dragging right moves the view to lower frequencies.
void PhaseCoherenceStrip::mouseDrag (const juce::MouseEvent& e)
{
    if (getPhaseLane ().getWidth () < 2)
        return;
    setRange (dragAxis.pannedBy ((float) (e.x - dragStartX)));
}

void PhaseCoherenceStrip::mouseDoubleClick (const juce::MouseEvent&)
{
    // Double-click bypasses setRange and sets the default view directly.
    minHz = 20.0f;
    maxHz = 20000.0f;
    repaint ();
}

void PhaseCoherenceStrip::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto lane = getPhaseLane ();
    if (lane.getWidth () < 2)
        return;
    // The two factors are reciprocals (0.8 × 1.25 = 1), so one step up and one step down return to
    // the same span.
    const float factor = wheel.deltaY > 0.0f ? 0.8f : 1.25f;
    const auto axis = frequencyAxis (lane);
    // Clamping into the lane makes a pointer over the labels zoom about the nearest lane edge.
    const float x = juce::jlimit ((float) lane.getX (), (float) lane.getRight (), e.position.x);
    setRange (axis.zoomedAbout (axis.toValue (x), factor));
}

//==============================================================================
void PhaseCoherenceStrip::drawFrequencyGrid (juce::Graphics& g, juce::Rectangle<int> lane, bool withLabels)
{
    static const int freqs[] = {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000};
    g.setFont (vyrfonts::chartFont (8.5f));
    const auto axis = frequencyAxis (lane);
    for (int f : freqs)
    {
        // Only fixed decade marks inside the current view get a line.
        if (!axis.contains ((float) f))
            continue;
        const float x = xForFrequency ((float) f, lane);
        g.setColour (juce::Colour (0x14ffffff));
        g.fillRect ((int) x, lane.getY (), 1, lane.getHeight ());
        if (withLabels)
        {
            g.setColour (mutedText);
            // Integer division gives labels such as "2k" and "20k".
            const juce::String text = f >= 1000 ? juce::String (f / 1000) + "k" : juce::String (f);
            float left = x - 16.0f;
            // Between the two lanes the label at the right end stays whole.
            if (showCoherence)
                left = std::min (left, (float) getWidth () - 32.0f);
            g.drawText (text, juce::Rectangle<float> (left, (float) lane.getBottom () + 2.0f, 32.0f, 12.0f),
                        juce::Justification::centred, false);
        }
    }
    g.setColour (juce::Colour (0x9938383a));
    // The border is drawn after the grid lines, so it stays on top of them.
    g.drawRect (lane, 1);
}

void PhaseCoherenceStrip::collectPoints (const std::vector<float>& values, juce::Rectangle<int> lane,
                                         const ChartAxis& y, float yLow, float yHigh)
{
    const int n = (int) values.size ();
    // binFreqs and points are members reused between calls. Each collectPoints overwrites points,
    // so paint finishes the phase path before collecting coherence.
    binFreqs.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
        binFreqs[(size_t) i] = binFrequency (i, n);
    CurveReduction how;
    how.onlyInRange = true;
    how.yLow = yLow;
    how.yHigh = yHigh;
    reduceCurve (binFreqs.data (), values.data (), (size_t) n, frequencyAxis (lane), y, how, points);
}

void PhaseCoherenceStrip::paint (juce::Graphics& g)
{
    const auto phaseLane = getPhaseLane ();
    const auto cohLane = getCoherenceLane ();

    g.fillAll (juce::Colour (0xff000000));
    g.setColour (juce::Colour (0xff121214));
    g.fillRect (phaseLane);
    if (showCoherence)
        g.fillRect (cohLane);

    g.setFont (vyrfonts::chartFont (8.5f));
    // Level labels are right-aligned in the 42-pixel left margin, 4 pixels from the lane.
    for (int level : {-180, -90, 0, 90, 180})
    {
        const float y = phaseAxis (phaseLane).toPixel ((float) level);
        g.setColour (juce::Colour (level == 0 ? 0x28ffffff : 0x14ffffff));
        g.fillRect (phaseLane.getX (), (int) y, phaseLane.getWidth (), 1);
        g.setColour (mutedText);
        g.drawText (juce::String (level),
                    juce::Rectangle<float> (0.0f, y - 6.0f, (float) phaseLane.getX () - 4.0f, 12.0f),
                    juce::Justification::centredRight, false);
    }

    // The frequency labels sit under the phase lane in both layouts: with two
    // lanes that is the 14-pixel band between them.
    drawFrequencyGrid (g, phaseLane, true);

    // At least two values are needed to draw a line.
    if (phaseDeg.size () >= 2)
    {
        // Phase values are not clamped; a missing one leaves a gap.
        const float inf = std::numeric_limits<float>::infinity ();
        collectPoints (phaseDeg, phaseLane, phaseAxis (phaseLane), -inf, inf);
        juce::Path path;
        for (const auto& run : points.runs)
        {
            // Each run becomes its own subpath, so gaps between runs stay open.
            path.startNewSubPath (points.points[(size_t) run.begin]);
            for (int i = run.begin + 1; i < run.end; ++i)
                path.lineTo (points.points[(size_t) i]);
        }
        g.setColour (juce::Colour (0xffffd60a));
        g.strokePath (path, juce::PathStrokeType (1.5f));
    }

    if (showCoherence)
    {
        g.setFont (vyrfonts::chartFont (8.5f));
        const std::pair<float, const char*> marks[] = {{0.0f, "0.0"}, {0.5f, "0.5"}, {1.0f, "1.0"}};
        for (const auto& [value, text] : marks)
        {
            const float y = coherenceAxis (cohLane).toPixel (value);
            g.setColour (juce::Colour (0x14ffffff));
            g.fillRect (cohLane.getX (), (int) y, cohLane.getWidth (), 1);
            g.setColour (mutedText);
            g.drawText (text, juce::Rectangle<float> (0.0f, y - 6.0f, (float) cohLane.getX () - 4.0f, 12.0f),
                        juce::Justification::centredRight, false);
        }
        // The dashed reference line marks a coherence of 0.7.
        const float y07 = coherenceAxis (cohLane).toPixel (0.7f);
        const float dashes[] = {4.0f, 3.0f};
        g.setColour (juce::Colour (0x80f87171));
        g.drawDashedLine (juce::Line<float> ((float) cohLane.getX (), y07, (float) cohLane.getRight (), y07), dashes, 2,
                          1.0f);

        drawFrequencyGrid (g, cohLane, false);

        if (coherence.size () >= 2)
        {
            // Values clamped to 0 ... 1: the lane's rows.
            collectPoints (coherence, cohLane, coherenceAxis (cohLane), (float) cohLane.getY (),
                           (float) cohLane.getBottom ());
            const float bottom = (float) cohLane.getBottom ();
            juce::Path area;
            for (const auto& run : points.runs)
            {
                // Each run is closed as its own polygon from the lane bottom up to the curve and
                // back down, so gaps between runs stay unfilled.
                area.startNewSubPath (points.points[(size_t) run.begin].x, bottom);
                for (int i = run.begin; i < run.end; ++i)
                    area.lineTo (points.points[(size_t) i]);
                area.lineTo (points.points[(size_t) run.end - 1].x, bottom);
                area.closeSubPath ();
            }
            g.setColour (juce::Colour (0x5934d399));
            g.fillPath (area);
        }
    }

    g.setColour (juce::Colour (0xff9a9aa2));
    g.setFont (juce::Font (9.5f, juce::Font::bold));
    // Each lane's title sits in its top-right corner.
    g.drawText ("Phase", juce::Rectangle<int> (phaseLane.getRight () - 44, phaseLane.getY () + 2, 40, 12),
                juce::Justification::centredRight, false);
    if (showCoherence)
        g.drawText ("Coherence", juce::Rectangle<int> (cohLane.getRight () - 64, cohLane.getY () + 2, 60, 12),
                    juce::Justification::centredRight, false);
}
