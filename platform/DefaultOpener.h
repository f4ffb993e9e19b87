#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Opens a file with the desktop's default program. The path goes to xdg-open as
// an argument of its own, never through a shell, so a file name such as
// "$(touch x).pdf" (job titles end up in file names) runs nothing.
namespace DefaultOpener
{
// Starts the opener for an existing file; false when launching is switched off,
// the file does not exist or the opener could not be started.
bool open (const juce::File& file);

// Starts the opener and hands back its process (null when nothing was started),
// so a caller can wait for it. Ignores the switch below.
std::unique_ptr<juce::ChildProcess> start (const juce::File& file);

// The test program switches launching off so that no test opens a viewer.
void setEnabled (bool enabled);
bool isEnabled ();
} // namespace DefaultOpener
