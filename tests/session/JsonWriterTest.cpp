/*
 * Tests the three writer functions: formatJsonNumber turns doubles into text, quoteJsonString
 * escapes a string into quoted UTF-8, and writeJsonText lays out a whole var tree. The last test
 * feeds the writer's output back through juce::JSON::parse, so the written text must read back to
 * the same values.
 */
#include "session/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Whole numbers keep a ".0", non-finite values become null, and very small or large magnitudes use
// an exponent with no plus sign and no leading zeros, while 1.0e-4 is still written as plain
// 0.0001. Floats widened to double keep their extra digits rather than the short float text.
TEST (JsonWriter, NumbersFollowTheFileRules)
{
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.0"},
        {1.5e-6, "1.5e-6"},
        {(double) 1.5e-6f, "1.500000053056283e-6"},
        {1.0e6, "1.0e6"},
        {-2.5e7, "-2.5e7"},
        {1.0e-5, "1.0e-5"},
        {1.0e21, "1.0e21"},
        {-1.0e-300, "-1.0e-300"},
        {48000.0, "48000.0"},
        {-18.0, "-18.0"},
        {999999.0, "999999.0"},
        {(double) 0.1f, "0.100000001490116"},
        {(double) -18.3f, "-18.299999237060547"},
        {(double) 0.01f, "0.009999999776483"},
        {42.25, "42.25"},
        {1.0e-4, "0.0001"},
        {std::numeric_limits<double>::infinity (), "null"},
        {-std::numeric_limits<double>::infinity (), "null"},
        {std::nan (""), "null"},
    };
    // The expected text is streamed as the failure message, since it names the case.
    for (const auto& c : cases)
        EXPECT_EQ (formatJsonNumber (c.value), c.text) << c.text;
}

TEST (JsonWriter, StringsEscapeOnlyWhatJsonNeedsAndKeepKoreanAsUtf8)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain / text", "\"plain / text\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
        {"bell\x07", "\"bell\\u0007\""},
        {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\""},
        {"\xec\xb8\xa1\xec\xa0\x95 'x'", "\"\xec\xb8\xa1\xec\xa0\x95 'x'\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ (quoteJsonString (juce::String::fromUTF8 (c.in)), std::string (c.out)) << c.in;
}

// The expected layout: two spaces per level, CRLF between lines, no line end after the last brace,
// a space after each colon, empty arrays and objects as [] and {} on one line, and a void var as
// null. Properties appear in the order they were set.
TEST (JsonWriter, MultiLineLayoutWithTwoSpaceIndentAndCrLf)
{
    auto* inner = new juce::DynamicObject ();
    inner->setProperty ("b", true);
    inner->setProperty ("list", juce::Array<juce::var>{juce::var (1.5), juce::var ("x")});
    inner->setProperty ("empty", juce::Array<juce::var>{});
    auto* root = new juce::DynamicObject ();
    // Wrapping the root in a var gives it an owner for the whole test; the other objects are owned
    // by the vars that hold them.
    juce::var rootVar (root);
    root->setProperty ("format", 1);
    root->setProperty ("inner", juce::var (inner));
    root->setProperty ("objects", juce::Array<juce::var>{juce::var (new juce::DynamicObject ()), juce::var ()});
    root->setProperty ("last", false);

    EXPECT_EQ (writeJsonText (rootVar), "{\r\n"
                                        "  \"format\": 1,\r\n"
                                        "  \"inner\": {\r\n"
                                        "    \"b\": true,\r\n"
                                        "    \"list\": [\r\n"
                                        "      1.5,\r\n"
                                        "      \"x\"\r\n"
                                        "    ],\r\n"
                                        "    \"empty\": []\r\n"
                                        "  },\r\n"
                                        "  \"objects\": [\r\n"
                                        "    {},\r\n"
                                        "    null\r\n"
                                        "  ],\r\n"
                                        "  \"last\": false\r\n"
                                        "}");
}

// Round trip through JUCE's parser: control characters, quotes, backslashes and non-ASCII text
// must come back identical, and the widened floats must narrow back to exactly the original float
// values.
TEST (JsonWriter, WhatItWritesJuceReadsBack)
{
    auto* root = new juce::DynamicObject ();
    juce::var rootVar (root);
    const auto text = juce::String::fromUTF8 ("\xea\xb9\x80 \"q\" \\ \x07\x1f\n\t end");
    root->setProperty ("text", text);
    root->setProperty ("n", (double) -18.3f);
    root->setProperty ("tiny", (double) 1.5e-6f);

    const auto json = writeJsonText (rootVar);
    // The writer returns a std::string of UTF-8 bytes, so it is decoded with its explicit size
    // before parsing.
    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (json.data (), (int) json.size ()));
    EXPECT_EQ (parsed["text"].toString (), text);
    EXPECT_EQ ((float) (double) parsed["n"], -18.3f);
    EXPECT_EQ ((float) (double) parsed["tiny"], 1.5e-6f);
}
