#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The four small zoom buttons every chart shares. It knows nothing about axes:
// a click hands a factor to the chart (0.8 zooms in, 1.25 zooms out) and the
// chart applies it to its own range with its own limits.
class ChartZoom
{
public:
    enum Axes
    {
        Both = 0,
        XOnly = 1
    };

    ChartZoom ();

    // Adds the buttons to the chart as children and wires the click handlers.
    void attachTo (juce::Component& chart, Axes axesToShow);

    // Places the buttons in the corners of the chart's plot rectangle.
    void layout (juce::Rectangle<int> plotArea);

    std::function<void (float)> onZoomX;
    std::function<void (float)> onZoomY;
    Axes axes = Both;

    juce::TextButton xPlus{"X+"};
    juce::TextButton xMinus{"X-"};
    juce::TextButton yPlus{"Y+"};
    juce::TextButton yMinus{"Y-"};

    static constexpr float zoomInFactor = 0.8f;
    static constexpr float zoomOutFactor = 1.25f;
};
