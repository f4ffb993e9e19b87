#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Opens the content in a modal dialog that deletes itself, with the content, once it is
// dismissed: native title bar, black background, Escape closes it, resizable without a corner
// resizer, centred over the active window. Returns at once with the window, or null.
juce::DialogWindow* launchContentDialog (const juce::String& title, juce::Component* ownedContent);
