/*
 * Pins the built-in menu help texts so that any change to them fails a test. Each of the 25 ids in
 * the table must resolve through findMenuInfo to an entry whose id, title, line count, byte length
 * and FNV-1a hash match the table. The other tests check that lookup takes only exact,
 * case-sensitive ids, and that certain punctuation survives byte for byte once the UTF-8 bodies
 * are read into juce::String.
 */
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "guide/MenuInfo.h"

namespace
{
// 64-bit FNV-1a over the UTF-8 bytes: pins every text byte for byte.
std::uint64_t fnv1a (const char* s)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (; *s != 0; ++s)
    {
        // The cast to unsigned char makes a byte above 0x7F enter as 128..255. Every byte of a
        // multi-byte UTF-8 character is such a byte, and this keeps it from being sign-extended to
        // 64 bits.
        h ^= (unsigned char) *s;
        // The unsigned multiply wraps modulo 2^64, which is what the hash relies on.
        h *= 0x100000001b3ull;
    }
    return h;
}
} // namespace

TEST (MenuInfo, EveryPageHasItsTitleAndText)
{
    struct Row
    {
        const char* id;
        const char* title;
        int lines;
        std::uint64_t hash;
        // The length in UTF-8 bytes as strlen counts them, not characters, so Korean text counts
        // three bytes for each syllable.
        size_t bytes;
    };
    const Row table[] = {
        {"device", "Device", 11, 0x12f1415913b24c09ull, 1495},
        {"channels", "Channels", 9, 0x4391f833f2f7998eull, 774},
        {"xover", "Crossover / EQ", 10, 0xff5cf6664805dd27ull, 1202},
        {"reflevel", "Reference Level", 15, 0x9b8aae9c79dab5a4ull, 1959},
        {"levelmatch", "Channel Level Match", 11, 0x473554ba1a9644c6ull, 1330},
        {"lr_level", "L/R Level", 14, 0x0943bcda59e961fdull, 1760},
        {"pinknoise", "Pink Noise", 10, 0xab9e4da77f8fd137ull, 914},
        {"sweep", "Time Alignment", 15, 0xf889980a138380ceull, 2581},
        {"scope", "Oscilloscope", 9, 0xf24e5954d7ab0770ull, 743},
        {"soundmeter", "Sound Meter", 10, 0x057386f5c8401d0aull, 998},
        {"rta", "RTA Spectrum", 9, 0x5c7bbf2691fdd957ull, 833},
        {"acoustics", "Room Acoustics", 11, 0xe8dae943a5a37bb8ull, 1838},
        {"waterfall", "Waterfall / Phase", 15, 0x5d4e107b7ac61d10ull, 2006},
        {"channel_target", "Channel Target", 29, 0xe1912c77f7f13316ull, 5236},
        {"target", "Target Curve", 11, 0xd3878a664c1e4db6ull, 1509},
        {"spl", "SPL / Harman", 14, 0x88d41f0956e2a8aaull, 2597},
        {"thd", "THD / IMD", 10, 0x34dbf26759c60a09ull, 764},
        {"impedance", "Impedance", 10, 0x266b8cce2a8b37ccull, 1264},
        {"delay_calc", "Delay Calculator", 9, 0x475eedb93eece280ull, 782},
        {"eq_recommend", "EQ Recommend", 10, 0xa24f236ee374dd47ull, 793},
        {"liveeq", "Live EQ", 15, 0x40f87381de72fc10ull, 2959},
        {"distortion", "Distortion Sweep", 17, 0x8efafb9524926a80ull, 1973},
        {"xoveralign", "Crossover Align", 16, 0xb3e96c6632b18660ull, 2076},
        {"session", "Save & Report", 13, 0x3d91f845b685ff70ull, 1967},
        {"manual", "User Manual", 10, 0xaac991585bedd107ull, 924},
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE (row.id);
        const auto* e = findMenuInfo (row.id);
        // ASSERT, not EXPECT: the checks below dereference e, so a missing id must end this test
        // here.
        ASSERT_NE (e, nullptr);
        EXPECT_STREQ (e->id, row.id);
        EXPECT_STREQ (e->title, row.title);
        const auto body = juce::String::fromUTF8 (e->body);
        EXPECT_EQ (juce::StringArray::fromLines (body).size (), row.lines);
        EXPECT_TRUE (body.startsWith (juce::String::fromUTF8 ("[개요]\n")));
        EXPECT_FALSE (body.endsWithChar ('\n'));
        EXPECT_FALSE (body.containsChar ('\r'));
        // The length and the hash together catch truncation as well as any changed byte, and both
        // are checked before the body is decoded.
        EXPECT_EQ (std::strlen (e->body), row.bytes);
        EXPECT_EQ (fnv1a (e->body), row.hash);
    }
}

TEST (MenuInfo, LookupIsExactAndCaseSensitive)
{
    ASSERT_NE (findMenuInfo ("sweep"), nullptr);
    EXPECT_STREQ (findMenuInfo ("sweep")->title, "Time Alignment");
    // These are near misses: an unknown id, the empty string, a different case, a trailing space
    // and a one-letter-short prefix. Each must give nullptr rather than a partial or case-folded
    // match.
    for (const char* id : {"auto", "", "Sweep", "sweep ", "manua"})
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (findMenuInfo (id), nullptr);
    }
}

TEST (MenuInfo, TextsKeepTheirPunctuation)
{
    const auto body = [] (const char* id) { return juce::String::fromUTF8 (findMenuInfo (id)->body); };
    EXPECT_TRUE (body ("channel_target").contains (juce::String::fromUTF8 ("밴드를 올리거나 내립니다 — 고치는")));
    EXPECT_TRUE (body ("device").contains ("-- "));
    EXPECT_TRUE (body ("distortion").contains (juce::String::fromUTF8 ("\n· Rub&Buzz가")));
    EXPECT_TRUE (body ("xoveralign").contains (juce::String::fromUTF8 ("지연 ±3ms")));
    EXPECT_TRUE (body ("spl").contains (juce::String::fromUTF8 ("1/3~1/24 Oct")));
    EXPECT_TRUE (body ("device").contains ("'Active input channels'"));
}
