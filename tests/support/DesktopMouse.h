#pragma once
// Mouse input for a window on the desktop, delivered the way the windowing system delivers
// it: through the window's peer, at screen positions, so the framework finds the component
// under the pointer, sends enter and exit, and routes drags as it does for a real mouse.
// The display's shared pointer is never moved (other tests' windows share the display).

#include <juce_gui_basics/juce_gui_basics.h>

namespace testgui
{
class DesktopMouse
{
public:
    explicit DesktopMouse (juce::Component& window) : window (window) {}

    void moveTo (juce::Point<int> screen);
    void press (juce::Point<int> screen);
    void dragTo (juce::Point<int> screen);
    void release (juce::Point<int> screen);
    void click (juce::Point<int> screen);

private:
    void send (juce::Point<int> screen, juce::ModifierKeys mods);

    juce::Component& window;
    juce::int64 time = juce::Time::currentTimeMillis ();
};

// The mode choice's window: the nameless document window on the desktop holding the
// 900 x 620 panel, or null.
juce::DocumentWindow* findModeWindow ();
} // namespace testgui
