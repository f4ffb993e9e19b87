#pragma once

#include <juce_core/juce_core.h>

// Number texts shared by the HTML and CSV reports.
namespace reportNumbers
{
// The value with a fixed number of decimals.
juce::String fixed (float value, int decimals);

// Truncated toward zero; a value no integer holds is shown at the nearest end, NaN as 0.
juce::String truncated (double value);
} // namespace reportNumbers
