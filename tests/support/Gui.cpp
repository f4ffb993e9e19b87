#include "support/Gui.h"

#include <atomic>
#include <cstdlib>

namespace testgui
{
void pump (int ms)
{
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (ms);
}

juce::Image render (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds (), true, 1.0f).convertedToFormat (juce::Image::ARGB);
}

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
    file.deleteFile ();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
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
    area = area.getIntersection (image.getBounds ());
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
            if (!near (image.getPixelAt (x, y), background, tolerance))
                ++n;
    return n;
}

void settle ()
{
    for (int round = 0; round < 2; ++round)
    {
        std::atomic<bool> done{false};
        juce::MessageManager::callAsync ([&done] { done = true; });
        while (!done)
            pump (2);
    }
}
} // namespace testgui
