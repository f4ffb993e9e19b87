#include "live/ScopeDisplay.h"

#include "live/ScopeCapture.h"
#include "widgets/ChartAxis.h"

#include <cmath>

namespace
{
constexpr int left = 40, top = 8;

void appendLimited (std::deque<std::vector<float>>& history, const std::vector<float>& frame)
{
    history.push_back (frame);
    while (history.size () > ScopeDisplay::maxFrames)
        history.pop_front ();
}

juce::uint8 alphaByte (float a)
{
    if (a <= 0.0f)
        return 0;
    if (a >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt (a * 255.0f);
}
} // namespace

ScopeDisplay::ScopeDisplay ()
{
    zoom.attachTo (*this, ChartZoom::Both);
    zoom.onZoomX = [this] (float factor)
    {
        if (onTimeZoom)
            onTimeZoom (factor);
    };
    zoom.onZoomY = [this] (float factor)
    {
        if (onVoltZoom)
            onVoltZoom (factor);
    };
}

ScopeDisplay::~ScopeDisplay () = default;

void ScopeDisplay::pushFrames (const std::vector<float>& ch1, const std::vector<float>& ch2)
{
    if (!ch1.empty ())
        appendLimited (ch1History, ch1);
    if (!ch2.empty ())
        appendLimited (ch2History, ch2);
    if (mathVisible)
    {
        auto m = scope::mathFrame (ch1, ch2, mathOp);
        if (!m.empty ())
            appendLimited (mathHistory, m);
    }
    repaint ();
}

void ScopeDisplay::setSnapshots (const std::vector<ScopeSnapshot>& list)
{
    snapshots = list;
    repaint ();
}

void ScopeDisplay::clearHistory ()
{
    ch1History.clear ();
    ch2History.clear ();
    mathHistory.clear ();
    repaint ();
}

juce::Rectangle<int> ScopeDisplay::plotArea () const
{
    return {left, top, juce::jmax (0, getWidth () - 80), juce::jmax (0, getHeight () - 36)};
}

namespace
{
// Eight divisions over the plot height about the (whole-pixel) centre row; values grow upwards.
ChartAxis levelAxis (int plotHeight, float voltsPerDiv)
{
    const float centre = (float) (top + plotHeight / 2);
    const float half = (float) plotHeight * 0.5f;
    return ChartAxis::linear (-4.0f * voltsPerDiv, 4.0f * voltsPerDiv, centre + half, centre - half);
}

// The plot width as a fraction 0..1: frames and time cursors are placed along it.
ChartAxis widthAxis (int plotWidth)
{
    return ChartAxis::linear (0.0f, 1.0f, (float) left, (float) (left + plotWidth));
}
} // namespace

float ScopeDisplay::levelToY (float value, float voltsPerDiv, float offset) const
{
    return levelAxis (plotArea ().getHeight (), voltsPerDiv).toPixel (value + offset);
}

juce::Path ScopeDisplay::makeTracePath (const std::vector<float>& frame, juce::Rectangle<int> plot, float voltsPerDiv,
                                        float offset) const
{
    juce::Path path;
    const size_t n = frame.size ();
    if (n == 0)
        return path;

    const size_t thinned = n / 1200;
    const size_t step = thinned >= 2 ? thinned : 1;
    const auto xAxis = widthAxis (plot.getWidth ());
    const auto yAxis = levelAxis (plot.getHeight (), voltsPerDiv);
    const float yMin = (float) top - 2.0f, yMax = (float) (top + plot.getHeight () + 2);
    for (size_t i = 0; i < n; i += step)
    {
        const float x = xAxis.toPixel ((float) i / (float) n);
        const float y = juce::jlimit (yMin, yMax, yAxis.toPixel (frame[i] + offset));
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    return path;
}

void ScopeDisplay::drawTraces (juce::Graphics& g, const std::deque<std::vector<float>>& history, juce::uint32 colour,
                               float voltsPerDiv, float offset) const
{
    const auto plot = plotArea ();
    const size_t n = history.size ();
    for (size_t i = 0; i < n; ++i)
    {
        const bool newest = i == n - 1;
        const float a = (persistence && !newest) ? (float) (i + 1) / (float) n * 0.5f : 1.0f;
        g.setColour (juce::Colour (colour).withAlpha (alphaByte (a)));
        g.strokePath (
            makeTracePath (history[i], plot, voltsPerDiv, offset),
            juce::PathStrokeType (newest ? 2.0f : 1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void ScopeDisplay::paint (juce::Graphics& g)
{
    const auto plot = plotArea ();
    const int W = plot.getWidth (), H = plot.getHeight ();
    const int R = left + W;
    const int B = top + H / 2;

    g.fillAll (juce::Colour (0xff000000));
    g.setColour (juce::Colour (0xff121214));
    g.fillRect (plot);

    // Fine grid: five steps per division.
    g.setColour (juce::Colour (0x10ffffff));
    for (int k = 1; k <= 49; ++k)
        g.fillRect ((int) ((float) k * (float) W / 50.0f + left), top, 1, H);
    for (int k = 1; k <= 39; ++k)
        g.fillRect (left, (int) ((float) k * (float) H / 40.0f + top), W, 1);

    g.setColour (juce::Colour (0x20ffffff));
    for (int k = 1; k <= 9; ++k)
        g.fillRect ((int) ((float) k * (float) W / 10.0f + left), top, 1, H);
    for (int k = 1; k <= 7; ++k)
        g.fillRect (left, (int) ((float) k * (float) H / 8.0f + top), W, 1);

    g.setColour (juce::Colour (0x40ffffff));
    g.fillRect (left, B, W, 1);
    g.fillRect (left + W / 2, top, 1, H);

    g.setColour (juce::Colour (0x9938383a));
    g.drawRect (plot, 1);

    if (ch1Visible)
        drawTraces (g, ch1History, ch1Colour, ch1VoltsPerDiv, ch1Offset);
    if (ch2Visible)
        drawTraces (g, ch2History, ch2Colour, ch2VoltsPerDiv, ch2Offset);
    if (mathVisible)
        drawTraces (g, mathHistory, mathColour, mathVoltsPerDiv, 0.0f);

    for (const auto& s : snapshots)
    {
        if (s.ch1.empty ())
            continue;
        g.setColour (juce::Colour (s.colour).withAlpha ((juce::uint8) 0xbf));
        g.strokePath (makeTracePath (s.ch1, plot, ch1VoltsPerDiv, ch1Offset),
                      juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    const float plotTop = (float) top, plotBottom = (float) (top + H);

    // Trigger marker: a line across the plot and an arrow on its left edge.
    const float yT = juce::jlimit (plotTop, plotBottom, levelToY (triggerLevel, ch1VoltsPerDiv, ch1Offset));
    g.setColour (juce::Colour (0xaaf59e0b));
    g.fillRect (left, (int) yT, W, 1);
    juce::Path arrow;
    arrow.addTriangle (38.0f, yT - 5.0f, 38.0f, yT + 5.0f, 48.0f, yT);
    g.setColour (juce::Colour (0xffff9f0a));
    g.fillPath (arrow);

    // Zero markers on the right edge, pointing into the plot.
    const auto zeroMarker = [&] (juce::uint32 colour, float voltsPerDiv, float offset)
    {
        const float yZ = juce::jlimit (plotTop, plotBottom, levelToY (0.0f, voltsPerDiv, offset));
        juce::Path p;
        p.addTriangle ((float) R + 2.0f, yZ - 5.0f, (float) R + 2.0f, yZ + 5.0f, (float) R - 8.0f, yZ);
        g.setColour (juce::Colour (colour));
        g.fillPath (p);
    };
    if (ch1Visible)
        zeroMarker (ch1Colour, ch1VoltsPerDiv, ch1Offset);
    if (ch2Visible)
        zeroMarker (ch2Colour, ch2VoltsPerDiv, ch2Offset);

    if (cursorsVisible)
    {
        g.setColour (juce::Colour (0x80ffffff));
        const auto xAxis = widthAxis (W);
        for (float c : {timeCursor1, timeCursor2})
            g.fillRect ((int) xAxis.toPixel (c), top, 1, H);
        for (float c : {levelCursor1, levelCursor2})
            g.fillRect (left, (int) levelToY (c, ch1VoltsPerDiv, ch1Offset), W, 1);
    }

    g.setColour (juce::Colour (0xff6e6e76));
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName (), 8.5f, juce::Font::plain));
    for (int i = -4; i <= 4; ++i)
    {
        const float v = (float) i * ch1VoltsPerDiv;
        const float y = levelToY (v, ch1VoltsPerDiv, ch1Offset);
        if (y >= plotTop && y <= plotBottom)
            g.drawText (juce::String (v, 2), juce::Rectangle<int> (0, (int) y - 7, 38, 14),
                        juce::Justification::centredRight, true);
    }
}

void ScopeDisplay::resized ()
{
    zoom.layout (plotArea ());
}

void ScopeDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (!cursorsVisible)
        return;
    const auto xAxis = widthAxis (plotArea ().getWidth ());
    const float x = (float) e.getPosition ().x;
    dragCursor = std::abs (x - xAxis.toPixel (timeCursor2)) <= std::abs (x - xAxis.toPixel (timeCursor1)) ? 1 : 0;
}

void ScopeDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (!cursorsVisible || dragCursor < 0)
        return;
    const int W = plotArea ().getWidth ();
    const float c = W > 0 ? juce::jlimit (0.0f, 1.0f, widthAxis (W).toValue ((float) e.getPosition ().x)) : 0.0f;
    (dragCursor == 0 ? timeCursor1 : timeCursor2) = c;
    repaint ();
}

void ScopeDisplay::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    triggerLevel = juce::jlimit (-1.0f, 1.0f, triggerLevel + 0.05f * wheel.deltaY);
    repaint ();
    if (onTriggerLevelChanged)
        onTriggerLevelChanged (triggerLevel);
}
