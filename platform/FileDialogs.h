#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The file dialogs of the save and report commands. A page holds the chooser;
// tests install an answerer so that no native dialog opens.
namespace FileDialogs
{
// Given the dialog's title, proposed file and filter, returns what the user
// would pick (an empty File for a cancel).
using Answerer =
    std::function<juce::File (const juce::String& title, const juce::File& proposed, const juce::String& filter)>;

// Replaces the native dialogs with the answerer; an empty one restores them.
void setAnswerer (Answerer answerer);

// Asks for a file to write. The chosen file gets the extension (without dot)
// unless it already has it; when that changes the name to one that exists, the
// dialog opens again for the changed name so the overwrite question concerns the
// file that will really be written. done gets an empty File on cancel. A new
// dialog replaces the one in holder.
void chooseFileToSave (std::unique_ptr<juce::FileChooser>& holder, const juce::String& title,
                       const juce::File& proposed, const juce::String& extension,
                       std::function<void (const juce::File&)> done);

// Asks for an existing file to read; done gets an empty File on cancel.
void chooseFileToOpen (std::unique_ptr<juce::FileChooser>& holder, const juce::String& title, const juce::File& start,
                       const juce::String& filter, std::function<void (const juce::File&)> done);
} // namespace FileDialogs
