#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Every file the program writes goes through here: the bytes go to a hidden
// temporary file in the target's folder, every write, the sync and the close are
// checked, and only then does a rename replace the target. On any failure the
// target is left exactly as it was and the temporary file is removed.
bool replaceFileContents (const juce::File& target, const void* data, size_t numBytes);
bool replaceFileContents (const juce::File& target, const std::string& bytes);

// The text as UTF-8 with every line feed written as CR LF; a CR LF pair already
// in the text stays one pair.
std::string toCrLfUtf8 (const juce::String& text);
