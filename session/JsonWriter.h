#pragma once

#include <juce_core/juce_core.h>

#include <string>

// The session file's JSON text. JUCE's own writer escapes every non-ASCII
// character, writes BEL as the invalid escape \a and prints doubles its own way,
// so the program writes its files with this one.

// A double as the session file stores it: null when not finite; scientific
// notation shortened (1.5e-6, 1.0e6, 0.0) for magnitudes of at least 1e6 or at
// most 1e-5; one decimal for whole numbers (48000.0); otherwise up to 15
// decimals without trailing zeros (0.100000001490116).
std::string formatJsonNumber (double x);

// A quoted JSON string: quotation mark and backslash escaped, \b \t \n \f \r,
// any other character below U+0020 as \u00xx, everything else as UTF-8.
std::string quoteJsonString (const juce::String& text);

// The whole tree as multi-line JSON: two-space indentation, CR LF line ends,
// object keys in insertion order, no line end after the closing brace.
std::string writeJsonText (const juce::var& root);
