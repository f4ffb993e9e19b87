/*
 * Pixel probes and synthetic mouse input for widget tests that call component handlers directly
 * rather than going through a window peer. colourDistance takes the largest RGB channel
 * difference, ignoring alpha, and isNear, countNear, findInColumn and countDifferent all build on
 * it. mouseEvent builds an event whose event and original component are both c and whose event and
 * down times are both now; press, drag, wheel and doubleClick pass it straight to the matching
 * handler.
 */
#include "support/WidgetImages.h"

#include <cstdlib>

namespace widgetimg
{
juce::Image render (juce::Component& c, float scale)
{
    return c.createComponentSnapshot (c.getLocalBounds (), true, scale).convertedToFormat (juce::Image::ARGB);
}

juce::File saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const juce::File dir (VYR_TEST_OUTPUT_DIR);
    dir.createDirectory ();
    // The .png extension is added here, and any old file is removed first because FileOutputStream
    // writes at the end of an existing file.
    auto file = dir.getChildFile (name + ".png");
    file.deleteFile ();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (out.openedOk ())
        png.writeImageToStream (image, out);
    return file;
}

int colourDistance (juce::Colour a, juce::Colour b)
{
    // For example (255, 0, 0) against (250, 10, 0) gives 10; alpha plays no part.
    return std::max ({std::abs ((int) a.getRed () - (int) b.getRed ()),
                      std::abs ((int) a.getGreen () - (int) b.getGreen ()),
                      std::abs ((int) a.getBlue () - (int) b.getBlue ())});
}

bool isNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    return colourDistance (actual, expected) <= tolerance;
}

int countDifferent (const juce::Image& a, const juce::Image& b, int threshold)
{
    int diff = 0;
    // Walks a's size and reads b at the same coordinates, so b must be at least as large as a.
    for (int y = 0; y < a.getHeight (); ++y)
        for (int x = 0; x < a.getWidth (); ++x)
            diff += colourDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > threshold ? 1 : 0;
    return diff;
}

int findInColumn (const juce::Image& image, int x, int y0, int y1, juce::Colour expected, int tolerance)
{
    // The y range is clipped to the image; y0 = -5 and y1 = 1000 on a 100-pixel-high image scan
    // rows 0 to 99, and the topmost match wins.
    for (int y = std::max (0, y0); y <= std::min (y1, image.getHeight () - 1); ++y)
        if (isNear (image.getPixelAt (x, y), expected, tolerance))
            return y;
    return -1;
}

int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour expected, int tolerance)
{
    // Clipped to the image, so only pixels that exist are counted.
    area = area.getIntersection (image.getBounds ());
    int n = 0;
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
            if (isNear (image.getPixelAt (x, y), expected, tolerance))
                ++n;
    return n;
}

juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::Point<float> downPosition,
                             juce::ModifierKeys mods, int clicks)
{
    const auto now = juce::Time::getCurrentTime ();
    return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, downPosition, now, clicks,
                             position != downPosition);
}

void press (juce::Component& c, juce::Point<float> at)
{
    c.mouseDown (mouseEvent (c, at, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
}

void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to)
{
    const juce::ModifierKeys mods (juce::ModifierKeys::leftButtonModifier);
    // Down, one drag and up, in that order; each carries from as the down position, so the drag
    // start is from and the distance is to - from.
    c.mouseDown (mouseEvent (c, from, from, mods));
    c.mouseDrag (mouseEvent (c, to, from, mods));
    // The up event has no modifiers, as the button has been let go.
    c.mouseUp (mouseEvent (c, to, from, {}));
}

void wheel (juce::Component& c, juce::Point<float> at, float deltaY, juce::ModifierKeys mods)
{
    juce::MouseWheelDetails details;
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    // A vertical, non-smooth, non-inertial step with no horizontal part.
    c.mouseWheelMove (mouseEvent (c, at, at, mods), details);
}

void doubleClick (juce::Component& c, juce::Point<float> at)
{
    c.mouseDoubleClick (mouseEvent (c, at, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 2));
}

void pump (int milliseconds)
{
    // Runs the loop for the given time only; messages still queued when it ends may not have run.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (milliseconds);
}
} // namespace widgetimg
