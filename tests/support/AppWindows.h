#pragma once
// The program's own windows as a test finds them: modal windows by name, and the mode choice
// reached through the splash.

#include <juce_gui_basics/juce_gui_basics.h>

class VYRApplication;

namespace testgui
{
// The open modal window of type T (a dialog, an alert) with this name, or null.
template <typename Window> Window* findModal (const juce::String& name)
{
    auto* mcm = juce::ModalComponentManager::getInstance ();
    for (int i = 0; i < mcm->getNumModalComponents (); ++i)
        if (auto* w = dynamic_cast<Window*> (mcm->getModalComponent (i)))
            if (w->getName () == name)
                return w;
    return nullptr;
}

// Starts the program and runs its splash to the end: the mode choice's window, or null (a
// missing splash is reported as a failure).
juce::DocumentWindow* modeWindowAfterSplash (VYRApplication& app);
} // namespace testgui
