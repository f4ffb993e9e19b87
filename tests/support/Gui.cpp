/*
 * Message-loop pumping, component snapshots and pixel counting for GUI tests. pump posts a marker
 * through callAsync and runs the dispatch loop in 1 ms slices until the marker has fired and the
 * time has passed, stopping early only once a quit message has been sent. settle does two marker
 * rounds, and pumpUntil polls its condition between 10 ms pumps with no upper limit.
 */
#include "support/Gui.h"

#include <atomic>
#include <cstdlib>
#include <memory>

namespace testgui
{
void pump (int ms)
{
    // A marker posted now is delivered after every message already queued, so those are
    // always dispatched, however long this thread waits for the processor on a busy machine.
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    // The flag is shared rather than local because pump can return on a quit message before the
    // lambda runs, and the lambda still writes to it later.
    juce::MessageManager::callAsync ([delivered] { delivered->store (true); });
    // Negative ms is clamped to 0, so pump (0) still waits for the marker.
    const auto end = juce::Time::getMillisecondCounter () + (juce::uint32) std::max (ms, 0);
    auto* mm = juce::MessageManager::getInstance ();
    do
        mm->runDispatchLoopUntil (1);
    while ((!delivered->load () || juce::Time::getMillisecondCounter () < end) && !mm->hasStopMessageBeenSent ());
}

juce::Image render (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds (), true, 1.0f).convertedToFormat (juce::Image::ARGB);
}

// Alpha counts too; for example (10, 20, 30, 255) and (12, 20, 30, 255) are near at tolerance 2
// but not at 1.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getRed () - (int) b.getRed ()) <= tolerance &&
           std::abs ((int) a.getGreen () - (int) b.getGreen ()) <= tolerance &&
           std::abs ((int) a.getBlue () - (int) b.getBlue ()) <= tolerance &&
           std::abs ((int) a.getAlpha () - (int) b.getAlpha ()) <= tolerance;
}

juce::Colour over (juce::Colour background, juce::Colour c)
{
    return background.overlaidWith (c);
}

juce::File saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const juce::File dir (VYR_TEST_OUTPUT_DIR);
    dir.createDirectory ();
    auto file = dir.getChildFile (name);
    // FileOutputStream writes at the end of an existing file, so the old file is removed first.
    file.deleteFile ();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    // If the file can't be opened, nothing is written but the file is still returned.
    if (out.openedOk ())
        png.writeImageToStream (image, out);
    return file;
}

juce::Button* findButton (juce::Component& root, const juce::String& text)
{
    for (auto* child : root.getChildren ())
    {
        if (auto* b = dynamic_cast<juce::Button*> (child))
            if (b->getButtonText () == text)
                return b;
        if (auto* found = findButton (*child, text))
            return found;
    }
    return nullptr;
}

int countInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background, int tolerance)
{
    int n = 0;
    // Clipped to the image, so an area reaching past its edges counts only pixels that exist.
    area = area.getIntersection (image.getBounds ());
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
            if (!near (image.getPixelAt (x, y), background, tolerance))
                ++n;
    return n;
}

int countColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int n = 0;
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
            if (near (image.getPixelAt (x, y), colour, tolerance))
                ++n;
    return n;
}

void pumpUntil (const std::function<bool ()>& done)
{
    while (!done ())
        pump (10);
}

void settle ()
{
    // The second marker is queued after anything the first round's messages posted, so those run
    // as well.
    for (int round = 0; round < 2; ++round)
    {
        std::atomic<bool> done{false};
        juce::MessageManager::callAsync ([&done] { done = true; });
        while (!done)
            pump (2);
    }
}
} // namespace testgui
