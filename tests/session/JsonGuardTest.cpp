/*
 * Checks isJsonSafeToParse against a table of texts, each marked with the verdict it must get. The
 * cases set the limits the guard keeps: bracket nesting of 64 passes and 65 fails, integer parts
 * of up to 18 digits pass and 19 fail, and exponents of up to 9 digits pass and 10 fail. Brackets
 * and digits inside quoted strings or keys are not counted, and neither a long fraction nor 1e999
 * is refused.
 */
#include "session/JsonGuard.h"

#include <gtest/gtest.h>

namespace
{
// Gives depth opening brackets followed by depth closing ones, so nested (2) is "[[]]" and the
// nesting depth equals the argument.
juce::String nested (int depth)
{
    return juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth);
}
} // namespace

TEST (JsonGuard, RefusesWhatJucesParserCannotSurviveAndPassesTheRest)
{
    // The single-quoted cases show that a double quote inside single quotes does not open a
    // string, so the deep brackets after it still count.
    const struct
    {
        const char* name;
        juce::String text;
        bool safe;
    } cases[] = {
        {"session-like", "{\"format\": 1, \"a\": [{\"b\": -18.299999237060547}], \"c\": 1.5e-6}", true},
        {"64 deep", nested (64), true},
        {"65 deep", nested (65), false},
        {"100000 deep", nested (100000), false},
        {"mixed 65 deep", juce::String::repeatedString ("{\"a\":[", 33) + "1", false},
        {"brackets in a string", "{\"a\": \"" + juce::String::repeatedString ("[", 1000) + "\"}", true},
        {"brackets after an escaped quote", "{\"a\": \"\\\"" + juce::String::repeatedString ("[", 100) + "\"}", true},
        {"brackets in a single-quoted string", "['" + juce::String::repeatedString ("[", 100) + "']", true},
        {"quote in a single-quoted string hides nothing", "['\"', " + nested (65) + "]", false},
        {"18 integer digits", "[123456789012345678]", true},
        {"19 integer digits", "[1234567890123456789]", false},
        {"30 integer digits", "[123456789012345678901234567890]", false},
        {"30 digits before a fraction", "[123456789012345678901234567890.5]", false},
        {"long fraction", "[0.123456789012345678901234567890]", true},
        {"9 exponent digits", "[1e123456789]", true},
        {"10 exponent digits", "[1e1234567890]", false},
        {"10 exponent digits with sign", "[1.5E-0000000001]", false},
        {"1e999", "[1e999]", true},
        {"digits in a key", "{\"1234567890123456789012345\": 1}", true},
        {"minus before a digit after space", "[- 5]", true},
        {"minus before a letter", "[-x9999999999999]", false},
        {"minus at the end", "[-", false},
    };
    // The case name is streamed into each failure, so a broken row is named in the log.
    for (const auto& c : cases)
        EXPECT_EQ (isJsonSafeToParse (c.text), c.safe) << c.name;
}
