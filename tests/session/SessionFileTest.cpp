/*
 * Checks the session file writer and loader. It covers the packed base64 and plain array codecs
 * for float lists, a save and load that must return every float bit for bit, and a byte-exact
 * match against the stored fixture. It also covers empty records, non-finite numbers, missing
 * paths and failed writes. The SessionFileTest fixture gives each test a fresh folder, made from a
 * TemporaryFile path in SetUp and removed in TearDown. maskCreatedAt blanks the save time, the one
 * part of a saved file that changes between runs, so two saves can be compared byte for byte.
 */
#include "session/SessionFile.h"
#include "session/FileSizeLimit.h"
#include "session/SessionTestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

namespace
{
juce::String text (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}

std::string readBytes (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return std::string ((const char*) block.getData (), block.getSize ());
}

// The file's "createdAt" value replaced by MASKED; the value itself returned.
std::string maskCreatedAt (std::string& bytes)
{
    // Relies on the writer's exact spacing after the colon, and returns empty without changing
    // anything when the key is absent.
    const std::string key = "\"createdAt\": \"";
    const auto start = bytes.find (key);
    if (start == std::string::npos)
        return {};
    const auto from = start + key.size ();
    const auto to = bytes.find ('"', from);
    const auto value = bytes.substr (from, to - from);
    bytes.replace (from, to - from, "MASKED");
    return value;
}

struct SessionFileTest : ::testing::Test
{
    juce::TemporaryFile dirHolder;
    juce::File dir;
    void SetUp () override { ASSERT_TRUE ((dir = dirHolder.getFile ()).createDirectory ().wasOk ()); }
    void TearDown () override { dir.deleteRecursively (); }

    // Writes raw bytes into the test folder and returns the file, for loading text that was not
    // saved through saveSessionFile.
    juce::File write (const juce::String& name, const std::string& bytes)
    {
        const auto f = dir.getChildFile (name);
        f.replaceWithData (bytes.data (), bytes.size ());
        return f;
    }
};
} // namespace

TEST (SessionCodecs, PackedFloatsAreLittleEndianBase64)
{
    EXPECT_EQ (floatsToBase64 ({}), "");
    // 1.0f is 0x3F800000, stored little-endian as 00 00 80 3F, which base64 writes as AACAPw==.
    EXPECT_EQ (floatsToBase64 ({1.0f}), "AACAPw==");
    EXPECT_EQ (floatsToBase64 ({1.0f, -0.5f}), "AACAPwAAAL8=");
    EXPECT_EQ (floatsToBase64 ({-3.0f, 0.0f, 6.5f}), "AABAwAAAAAAAANBA");

    const struct
    {
        const char* text;
        std::vector<float> values;
    } decodes[] = {
        {"", {}},
        {"AACAPw==", {1.0f}},
        {"AACAPwA=", {1.0f}},                // one spare byte
        {"AACAPwAAAL8AAA==", {1.0f, -0.5f}}, // two spare bytes
        {"AAA=", {}},                        // three bytes: no whole float
        {"AACA Pw==", {}},                   // white space
        {"AACAPw", {}},                      // unpadded
        {"=AAA", {}},                        // padding in the first place
        {"A=AA", {}},                        // padding in the second place
        {"AACAP*==", {}},                    // outside the alphabet
    };
    // Trailing bytes short of a whole float are dropped. Any malformed text, such as spaces,
    // missing padding, a misplaced = or a character outside the alphabet, yields an empty list.
    for (const auto& d : decodes)
        EXPECT_EQ (base64ToFloats (d.text), d.values) << d.text;
}

TEST (SessionCodecs, NumberArraysConvertEachElement)
{
    const auto array = floatsToJsonArray ({0.1f, -2.0f});
    ASSERT_TRUE (array.isArray ());
    EXPECT_EQ ((double) array[0], (double) 0.1f);
    EXPECT_EQ (jsonArrayToFloats (array), (std::vector<float>{0.1f, -2.0f}));
    EXPECT_TRUE (jsonArrayToFloats (juce::var ("1,2")).empty ());
    EXPECT_TRUE (jsonArrayToFloats (juce::var (3.0)).empty ());
    // Each element is converted on its own: text is parsed, true becomes 1, null becomes 0 and
    // 1e999 becomes infinity. A value that is not an array gives nothing.
    EXPECT_EQ (jsonArrayToFloats (juce::JSON::parse ("[1, \"2.5\", true, null, 1e999]")),
               (std::vector<float>{1.0f, 2.5f, 1.0f, 0.0f, INFINITY}));
}

TEST_F (SessionFileTest, RoundTripGivesEveryFloatBackBitForBit)
{
    const auto record = testsession::richRecord ();
    const auto file = dir.getChildFile ("job.vyr");
    juce::String error;
    ASSERT_TRUE (saveSessionFile (record, file, error)) << error;
    EXPECT_TRUE (error.isEmpty ());

    Session::Data loaded;
    ASSERT_TRUE (loaded.loadSessionFile (file, error)) << error;
    // createdAt is set at save time as an ISO 8601 stamp with milliseconds and either Z or a UTC
    // offset.
    EXPECT_TRUE (std::regex_match (loaded.createdAt.toStdString (),
                                   std::regex (R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d))")))
        << loaded.createdAt;
    auto expected = record;
    expected.createdAt = loaded.createdAt;
    testsession::expectSameRecord (loaded, expected);

    // Saved again: the two files differ only in "createdAt".
    const auto again = dir.getChildFile ("again.vyr");
    ASSERT_TRUE (saveSessionFile (loaded, again, error));
    auto first = readBytes (file);
    auto second = readBytes (again);
    maskCreatedAt (first);
    maskCreatedAt (second);
    // Writing is deterministic apart from the save time, so loading and saving again reproduces
    // the file.
    EXPECT_TRUE (first == second);
}

TEST_F (SessionFileTest, FixtureFileMatchesByteForByteAndReadsBack)
{
    const auto record = testsession::fixtureRecord ();
    const auto file = dir.getChildFile ("fixture.vyr");
    juce::String error;
    ASSERT_TRUE (saveSessionFile (record, file, error)) << error;

    auto bytes = readBytes (file);
    const auto createdAt = maskCreatedAt (bytes);
    EXPECT_TRUE (std::regex_match (createdAt, std::regex (R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d))")))
        << createdAt;
    const auto fixture = readBytes (testsession::fixtureFile ("session.vyr"));
    ASSERT_FALSE (fixture.empty ());
    // Any change to key order, spacing, line ends or number format breaks this match.
    EXPECT_EQ (bytes, fixture);

    Session::Data loaded;
    ASSERT_TRUE (loaded.loadSessionFile (testsession::fixtureFile ("session.vyr"), error)) << error;
    auto expected = record;
    expected.createdAt = "MASKED";
    testsession::expectSameRecord (loaded, expected);
    EXPECT_EQ (loaded.channels[1].colour, 0x0000ff00u);
}

TEST_F (SessionFileTest, EmptyRecordWritesEmptyChannelsAndNoOptionalGroups)
{
    Session::Data empty;
    empty.version = "0.4.2";
    const auto text = sessionFileText (empty, "T");
    // The channels array is written even when empty, and the optional groups are left out while
    // their flags are off. Lines end in CRLF, and the file ends in } with no line end after it.
    EXPECT_NE (text.find ("\"channels\": []\r\n}"), std::string::npos);
    EXPECT_EQ (text.find ("distortion"), std::string::npos);
    EXPECT_EQ (text.find ("acoustics"), std::string::npos);
    EXPECT_EQ (text.rfind ("}"), text.size () - 1);
}

TEST_F (SessionFileTest, NonFiniteMembersAreWrittenAsNullAndReadAsZero)
{
    Session::Data d;
    d.targetSPL = INFINITY;
    d.micCalOffset = NAN;
    d.hasDistortion = true;
    d.thdPct = {1.0f, NAN, -INFINITY};
    SweepChannelResult c;
    c.delayMs = NAN;
    d.channels = {c};
    const auto text = sessionFileText (d, "T");
    // NaN and infinity are written as null, which loads as 0, whereas 1e999 in a file loads as
    // infinity.
    EXPECT_NE (text.find ("\"targetSPL\": null"), std::string::npos);
    EXPECT_NE (text.find ("\"delayMs\": null"), std::string::npos);

    const auto file = write ("nan.vyr", text);
    Session::Data loaded;
    juce::String error;
    ASSERT_TRUE (loaded.loadSessionFile (file, error)) << error;
    EXPECT_EQ (loaded.targetSPL, 0.0f);
    EXPECT_EQ (loaded.micCalOffset, 0.0f);
    EXPECT_EQ (loaded.channels[0].delayMs, 0.0f);
    EXPECT_EQ (loaded.thdPct, (std::vector<float>{1.0f, 0.0f, 0.0f}));
}

TEST_F (SessionFileTest, MissingFilesAndFoldersAreNotFound)
{
    auto record = testsession::fixtureRecord ();
    const auto before = record;
    juce::String error;
    // An empty path, a missing file and a folder all give the same not-found message and leave the
    // record untouched.
    for (const auto& f : {juce::File (), dir.getChildFile ("nothing.vyr"), dir})
    {
        error.clear ();
        EXPECT_FALSE (record.loadSessionFile (f, error));
        EXPECT_EQ (error, text ("\xed\x8c\x8c\xec\x9d\xbc\xec\x9d\x84 \xec\xb0\xbe\xec\x9d\x84 \xec\x88\x98 "
                                "\xec\x97\x86\xec\x8a\xb5\xeb\x8b\x88\xeb\x8b\xa4."));
    }
    testsession::expectSameRecord (record, before);
}

TEST_F (SessionFileTest, AFailedWriteLeavesThePreviousFileAndSaysSo)
{
    const auto file = dir.getChildFile ("job.vyr");
    juce::String error;
    ASSERT_TRUE (saveSessionFile (testsession::fixtureRecord (), file, error));
    const auto previous = readBytes (file);

    // The rich record is over 100 kB; the child may write 8 kB.
    const auto outcome = testsession::runWithFileSizeLimit (8192,
                                                            [&]
                                                            {
                                                                juce::String childError;
                                                                const bool ok = saveSessionFile (
                                                                    testsession::richRecord (), file, childError);
                                                                // Returns true when the save succeeds or fails
                                                                // silently, so a false return means the save failed
                                                                // and came with a message.
                                                                return ok || childError.isEmpty ();
                                                            });
    EXPECT_EQ (outcome, testsession::ChildOutcome::reportedFailure);
    // The old file keeps its bytes, and the folder still holds one entry, so no temporary file is
    // left beside it.
    EXPECT_TRUE (readBytes (file) == previous);
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // No folder to write into: the message says so.
    EXPECT_FALSE (saveSessionFile ({}, dir.getChildFile ("gone").getChildFile ("x.vyr"), error));
    EXPECT_EQ (error, text ("\xed\x8c\x8c\xec\x9d\xbc\xec\x9d\x84 \xec\xa0\x80\xec\x9e\xa5\xed\x95\xa0 \xec\x88\x98 "
                            "\xec\x97\x86\xec\x8a\xb5\xeb\x8b\x88\xeb\x8b\xa4. \xea\xb2\xbd\xeb\xa1\x9c\xec\x99\x80 "
                            "\xec\x93\xb0\xea\xb8\xb0 \xea\xb6\x8c\xed\x95\x9c\xec\x9d\x84 \xed\x99\x95\xec\x9d\xb8"
                            "\xed\x95\x98\xec\x84\xb8\xec\x9a\x94."));
}
