#pragma once

#include <juce_core/juce_core.h>

// JUCE 7's JSON parser recurses once per nested bracket without a limit and
// accumulates integer and exponent digits in fixed-width integers that overflow.
// One pass over the text, outside strings, refuses what it cannot survive:
// nesting deeper than 64, an integer part of 19 or more digits, an exponent of
// 10 or more digits, and a minus sign not followed by a digit.
bool isJsonSafeToParse (const juce::String& text);
