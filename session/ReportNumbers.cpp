/*
 * Formats the numbers that the report writers print.
 */
#include "session/ReportNumbers.h"

#include <cmath>

namespace reportNumbers
{
juce::String fixed (float value, int decimals)
{
    return juce::String ((double) value, decimals);
}

juce::String decaySeconds (float ms, const juce::String& unit)
{
    // The negated comparison sends NaN to the dash as well as zero and negatives.
    if (!(ms > 0.0f))
        return "-";
    return fixed (ms / 1000.0f, 2) + unit;
}

juce::String stiIndex (float sti)
{
    if (!(sti > 0.0f))
        return "-";
    return fixed (sti, 2);
}

juce::String truncated (double value)
{
    if (std::isnan (value))
        return "0";
    // Clamping to ±9e18 keeps the cast within the int64 range.
    return juce::String ((juce::int64) std::trunc (juce::jlimit (-9.0e18, 9.0e18, value)));
}
} // namespace reportNumbers
