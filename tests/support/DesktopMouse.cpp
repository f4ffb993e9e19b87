/*
 * Sends synthetic mouse events to a window's peer at screen positions, so the framework does its
 * own hit-testing, enter/exit and drag routing. Every public action funnels through send, and
 * click is moveTo, press and release at one point. findModeWindow scans the desktop's components
 * for a nameless document window whose content is 900 by 620.
 */
#include "support/DesktopMouse.h"

namespace testgui
{
void DesktopMouse::send (juce::Point<int> screen, juce::ModifierKeys mods)
{
    auto* peer = window.getPeer ();
    jassert (peer != nullptr);
    if (peer == nullptr)
        return;
    // Set before dispatch so code that reads the current modifiers while handling the event sees
    // the button state of this event.
    juce::ModifierKeys::currentModifiers = mods;
    // Each event is stamped 20 ms after the previous one, so successive events keep strictly
    // increasing times.
    time += 20;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screen.toFloat ()),
                            mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            time);
}

void DesktopMouse::moveTo (juce::Point<int> screen)
{
    send (screen, {});
}

void DesktopMouse::press (juce::Point<int> screen)
{
    send (screen, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
}

void DesktopMouse::dragTo (juce::Point<int> screen)
{
    send (screen, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
}

void DesktopMouse::release (juce::Point<int> screen)
{
    send (screen, {});
}

void DesktopMouse::click (juce::Point<int> screen)
{
    moveTo (screen);
    press (screen);
    release (screen);
}

juce::DocumentWindow* findModeWindow ()
{
    auto& desktop = juce::Desktop::getInstance ();
    // Scans from the highest index down and returns the first match found.
    for (int i = desktop.getNumComponents (); --i >= 0;)
        if (auto* w = dynamic_cast<juce::DocumentWindow*> (desktop.getComponent (i)))
            if (auto* content = w->getContentComponent ())
                if (w->getName ().isEmpty () && content->getWidth () == 900 && content->getHeight () == 620)
                    return w;
    return nullptr;
}
} // namespace testgui
