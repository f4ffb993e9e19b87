#include "widgets/PhaseCoherenceStrip.h"

#include "widgets/VYRFonts.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour mutedText (0xff6e6e76);

float phaseY (float phase, juce::Rectangle<int> lane)
{
    return (float) lane.getBottom () - (phase + 180.0f) / 360.0f * (float) lane.getHeight ();
}

float coherenceY (float value, juce::Rectangle<int> lane)
{
    return (float) lane.getBottom () - juce::jlimit (0.0f, 1.0f, value) * (float) lane.getHeight ();
}
} // namespace

PhaseCoherenceStrip::PhaseCoherenceStrip ()
{
    zoom.attachTo (*this, ChartZoom::XOnly);
    zoom.onZoomX = [this] (float factor) { zoomAboutCentre (factor); };
}

void PhaseCoherenceStrip::setData (const std::vector<float>& newPhaseDeg, const std::vector<float>& newCoherence,
                                   double newSampleRate)
{
    phaseDeg = newPhaseDeg;
    coherence = newCoherence;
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
    const int height = showCoherence ? std::max (0, std::min (hMinus4, h / 2 - 4)) : std::max (h - 18, 0);
    return {42, 2, std::max (w - 46, 0), height};
}

juce::Rectangle<int> PhaseCoherenceStrip::getCoherenceLane () const
{
    const int w = getWidth (), h = getHeight ();
    const int h2 = std::max (0, std::min (std::max (0, h - 4), h / 2 - 14));
    return {42, h - 2 - h2, std::max (w - 46, 0), h2};
}

float PhaseCoherenceStrip::xForFrequency (float hz, juce::Rectangle<int> lane) const
{
    if (hz <= 0.0f)
        return (float) lane.getX ();
    const float lo = std::log10 (minHz);
    const float t = (std::log10 (hz) - lo) / (std::log10 (maxHz) - lo);
    return (float) lane.getX () + (float) lane.getWidth () * juce::jlimit (0.0f, 1.0f, t);
}

float PhaseCoherenceStrip::binFrequency (int bin, int numBins) const
{
    return (float) (bin * sampleRate * 0.5 / std::max (1, numBins - 1));
}

void PhaseCoherenceStrip::setRange (float lower, float upper)
{
    lower = juce::jlimit (10.0f, 19000.0f, lower);
    upper = std::max (1.05f * lower, std::min (upper, 24000.0f));
    minHz = lower;
    maxHz = upper;
    repaint ();
}

void PhaseCoherenceStrip::zoomAboutCentre (float factor)
{
    const float c = std::sqrt (minHz * maxHz);
    setRange (c / std::pow (c / minHz, factor), c * std::pow (maxHz / c, factor));
}

void PhaseCoherenceStrip::resized ()
{
    zoom.layout (getPhaseLane ());
}

void PhaseCoherenceStrip::mouseDown (const juce::MouseEvent& e)
{
    dragStartX = e.x;
    dragMinHz = minHz;
    dragMaxHz = maxHz;
}

void PhaseCoherenceStrip::mouseDrag (const juce::MouseEvent& e)
{
    const int w = getPhaseLane ().getWidth ();
    if (w < 2)
        return;
    const float k = std::pow (10.0f, -std::log10 (dragMaxHz / dragMinHz) * (float) (e.x - dragStartX) / (float) w);
    setRange (dragMinHz * k, dragMaxHz * k);
}

void PhaseCoherenceStrip::mouseDoubleClick (const juce::MouseEvent&)
{
    minHz = 20.0f;
    maxHz = 20000.0f;
    repaint ();
}

void PhaseCoherenceStrip::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int w = getPhaseLane ().getWidth ();
    if (w < 2)
        return;
    const float factor = wheel.deltaY > 0.0f ? 0.8f : 1.25f;
    const float t = juce::jlimit (0.0f, 1.0f, (e.position.x - 42.0f) / (float) w);
    const float p = minHz * std::pow (maxHz / minHz, t);
    setRange (p / std::pow (p / minHz, factor), p * std::pow (maxHz / p, factor));
}

//==============================================================================
void PhaseCoherenceStrip::drawFrequencyGrid (juce::Graphics& g, juce::Rectangle<int> lane, bool withLabels)
{
    static const int freqs[] = {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000};
    g.setFont (vyrfonts::chartFont (8.5f));
    for (int f : freqs)
    {
        if ((float) f < minHz || (float) f > maxHz)
            continue;
        const float x = xForFrequency ((float) f, lane);
        g.setColour (juce::Colour (0x14ffffff));
        g.fillRect ((int) x, lane.getY (), 1, lane.getHeight ());
        if (withLabels)
        {
            g.setColour (mutedText);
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
    g.drawRect (lane, 1);
}

void PhaseCoherenceStrip::collectPoints (const std::vector<float>& values, juce::Rectangle<int> lane,
                                         float (*toY) (float, juce::Rectangle<int>))
{
    points.clear ();
    const int n = (int) values.size ();
    int column = std::numeric_limits<int>::min ();
    int minIndex = -1, maxIndex = -1;

    auto flush = [&]
    {
        if (minIndex < 0)
            return;
        auto add = [&] (int i)
        { points.emplace_back (xForFrequency (binFrequency (i, n), lane), toY (values[(size_t) i], lane)); };
        const int a = std::min (minIndex, maxIndex), b = std::max (minIndex, maxIndex);
        add (a);
        if (b != a)
            add (b);
        minIndex = maxIndex = -1;
    };

    for (int i = 0; i < n; ++i)
    {
        const float f = binFrequency (i, n);
        if (f < minHz || f > maxHz || !std::isfinite (values[(size_t) i]))
            continue;
        const int c = (int) std::floor (xForFrequency (f, lane));
        if (c != column)
        {
            flush ();
            column = c;
        }
        if (minIndex < 0 || values[(size_t) i] < values[(size_t) minIndex])
            minIndex = i;
        if (maxIndex < 0 || values[(size_t) i] > values[(size_t) maxIndex])
            maxIndex = i;
    }
    flush ();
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
    for (int level : {-180, -90, 0, 90, 180})
    {
        const float y = phaseY ((float) level, phaseLane);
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

    if (phaseDeg.size () >= 2)
    {
        collectPoints (phaseDeg, phaseLane, phaseY);
        if (!points.empty ())
        {
            juce::Path path;
            path.startNewSubPath (points.front ());
            for (size_t i = 1; i < points.size (); ++i)
                path.lineTo (points[i]);
            g.setColour (juce::Colour (0xffffd60a));
            g.strokePath (path, juce::PathStrokeType (1.5f));
        }
    }

    if (showCoherence)
    {
        g.setFont (vyrfonts::chartFont (8.5f));
        const std::pair<float, const char*> marks[] = {{0.0f, "0.0"}, {0.5f, "0.5"}, {1.0f, "1.0"}};
        for (const auto& [value, text] : marks)
        {
            const float y = coherenceY (value, cohLane);
            g.setColour (juce::Colour (0x14ffffff));
            g.fillRect (cohLane.getX (), (int) y, cohLane.getWidth (), 1);
            g.setColour (mutedText);
            g.drawText (text, juce::Rectangle<float> (0.0f, y - 6.0f, (float) cohLane.getX () - 4.0f, 12.0f),
                        juce::Justification::centredRight, false);
        }
        const float y07 = coherenceY (0.7f, cohLane);
        const float dashes[] = {4.0f, 3.0f};
        g.setColour (juce::Colour (0x80f87171));
        g.drawDashedLine (juce::Line<float> ((float) cohLane.getX (), y07, (float) cohLane.getRight (), y07), dashes, 2,
                          1.0f);

        drawFrequencyGrid (g, cohLane, false);

        if (coherence.size () >= 2)
        {
            collectPoints (coherence, cohLane, coherenceY);
            if (!points.empty ())
            {
                const float bottom = (float) cohLane.getBottom ();
                juce::Path area;
                area.startNewSubPath (points.front ().x, bottom);
                for (const auto& p : points)
                    area.lineTo (p);
                area.lineTo (points.back ().x, bottom);
                area.closeSubPath ();
                g.setColour (juce::Colour (0x5934d399));
                g.fillPath (area);
            }
        }
    }

    g.setColour (juce::Colour (0xff9a9aa2));
    g.setFont (juce::Font (9.5f, juce::Font::bold));
    g.drawText ("Phase", juce::Rectangle<int> (phaseLane.getRight () - 44, phaseLane.getY () + 2, 40, 12),
                juce::Justification::centredRight, false);
    if (showCoherence)
        g.drawText ("Coherence", juce::Rectangle<int> (cohLane.getRight () - 64, cohLane.getY () + 2, 60, 12),
                    juce::Justification::centredRight, false);
}
