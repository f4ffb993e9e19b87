#pragma once

#include <juce_core/juce_core.h>

// Number texts shared by the reports.
namespace reportNumbers
{
// The value with a fixed number of decimals.
juce::String fixed (float value, int decimals);

// A decay time given in ms, as seconds with two decimals followed by the unit; "-" alone for
// a fit the room measurement refused, which it stores as 0.
juce::String decaySeconds (float ms, const juce::String& unit = {});

// A speech transmission index with two decimals; "-" alone for one the room measurement never
// estimated, which it stores as 0.
juce::String stiIndex (float sti);

// Truncated toward zero; a value no integer holds is shown at the nearest end, NaN as 0.
juce::String truncated (double value);
} // namespace reportNumbers
