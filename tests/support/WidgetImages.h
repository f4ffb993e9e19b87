#pragma once
// Rendering components to images for pixel probes, and saving screenshots.

#include <juce_gui_basics/juce_gui_basics.h>

namespace widgetimg
{
// The component as a display of the given pixel scale shows it.
juce::Image render (juce::Component& c, float scale = 1.0f);

// Writes the image as PNG into the build's test-output folder; returns the file.
juce::File saveScreenshot (const juce::Image& image, const juce::String& name);

// Largest per-channel difference between two opaque colours.
int colourDistance (juce::Colour a, juce::Colour b);
bool isNear (juce::Colour actual, juce::Colour expected, int tolerance = 24);

// First y in [y0, y1] of column x whose colour is near `expected`, or -1.
int findInColumn (const juce::Image& image, int x, int y0, int y1, juce::Colour expected, int tolerance = 24);
// Number of pixels of two same-sized images whose colours differ by more than `threshold`.
int countDifferent (const juce::Image& a, const juce::Image& b, int threshold);
// Number of pixels in the rectangle near `expected`.
int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour expected, int tolerance = 24);

// Mouse events as a user's pointer produces them.
juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::Point<float> downPosition,
                             juce::ModifierKeys mods = {}, int clicks = 1);
void press (juce::Component& c, juce::Point<float> at);
void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to);
void wheel (juce::Component& c, juce::Point<float> at, float deltaY, juce::ModifierKeys mods = {});
void doubleClick (juce::Component& c, juce::Point<float> at);

void pump (int milliseconds = 20);
} // namespace widgetimg
