#pragma once

#include "session/Session.h"

#include <juce_core/juce_core.h>

#include <vector>

// Writes the record as a ".vyr" session file (the caller chooses the name);
// false with a message in error when the file could not be written, in which
// case an existing file is left as it was.
bool saveSessionFile (const Session::Data& data, const juce::File& file, juce::String& error);

// The session file's text for the record, stamped with createdAt.
std::string sessionFileText (const Session::Data& data, const juce::String& createdAt);

// Float arrays packed as Base64 of little-endian IEEE singles; an empty array is
// the empty text, undecodable text an empty array, spare trailing bytes dropped.
juce::String floatsToBase64 (const std::vector<float>& values);
std::vector<float> base64ToFloats (const juce::String& text);

// Float arrays as JSON number arrays; anything but an array reads as empty.
juce::var floatsToJsonArray (const std::vector<float>& values);
std::vector<float> jsonArrayToFloats (const juce::var& value);
