// Damaged and odd session files: each is refused with the right message and the
// record left as it was, or read the way the file says; nothing crashes, also
// not when the main component hands the record to the time-alignment page.
#include "session/FileReplace.h"
#include "session/SessionFile.h"
#include "session/SessionTestData.h"
#include "shell/MainComponent.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>

namespace
{
juce::String text (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}

// This is the message the loader gives for bytes that do not parse as a JSON object or that go
// past its limits, as the cases below expect it.
const juce::String notSession = text ("\xec\xb8\xa1\xec\xa0\x95 \xed\x8c\x8c\xec\x9d\xbc \xed\x98\x95\xec\x8b\x9d"
                                      "\xec\x9d\xb4 \xec\x95\x84\xeb\x8b\x99\xeb\x8b\x88\xeb\x8b\xa4.");

// Builds the refusal message for a format number the loader cannot open, with n inserted before
// the closing parenthesis. A missing format is reported as 0 and a huge one as 2147483647, the
// largest int.
juce::String wrongFormat (const juce::String& n)
{
    return text ("\xec\x9d\xb4 \xeb\xb2\x84\xec\xa0\x84\xec\x97\x90\xec\x84\x9c \xec\x97\xb4 \xec\x88\x98 "
                 "\xec\x97\x86\xeb\x8a\x94 \xec\xb8\xa1\xec\xa0\x95 \xed\x8c\x8c\xec\x9d\xbc\xec\x9e\x85\xeb\x8b\x88"
                 "\xeb\x8b\xa4 (\xed\x98\x95\xec\x8b\x9d ") +
           n + ").";
}

// Returns the whole fixture session file as raw bytes, held as a string so it can be cut in half
// for the truncated case.
std::string fixtureText ()
{
    juce::MemoryBlock block;
    testsession::fixtureFile ("session.vyr").loadFileAsData (block);
    return std::string ((const char*) block.getData (), block.getSize ());
}

// Returns depth opening brackets followed by as many closing ones, so nested (2) gives [[]].
// Inside the top-level object the total depth is depth + 1, which is why 64 deep uses nested (63).
std::string nested (int depth)
{
    return std::string ((size_t) depth, '[') + std::string ((size_t) depth, ']');
}

// Builds a format-1 document whose only channel object holds the given members.
std::string withChannel (const std::string& members)
{
    return "{\"format\": 1, \"channels\": [{" + members + "}]}";
}

using Check = std::function<void (const Session::Data&)>;

// One damaged or odd file: its bytes, the message expected when it is refused, and, for a file
// that loads, an optional check on the loaded record.
struct Case
{
    const char* name;
    std::string bytes;
    juce::String error; // empty: the file loads
    Check check;
};

// The fixture is read on each call because the truncated and Korean cases are built from its
// bytes.
std::vector<Case> cases ()
{
    const auto fixture = fixtureText ();
    return {
        {"empty", "", notSession, {}},
        {"binary", std::string ("\x00\xff\xfe\x80\x01{[", 7) + std::string (300, '\x9c'), notSession, {}},
        {"binary without a nul", "\xff\xfe\x80\x01\xc3\x28{\"format\":1}", notSession, {}},
        {"truncated", fixture.substr (0, fixture.size () / 2), notSession, {}},
        {"top-level array", "[{\"format\": 1}]", notSession, {}},
        {"top-level number", "1", notSession, {}},
        {"format 2", "{\"format\": 2, \"title\": \"x\"}", wrongFormat ("2"), {}},
        {"format missing", "{\"title\": \"x\"}", wrongFormat ("0"), {}},
        {"format -1", "{\"format\": -1}", wrongFormat ("-1"), {}},
        {"format 1e999", "{\"format\": 1e999}", wrongFormat ("2147483647"), {}},
        {"format 1e10", "{\"format\": 1e10}", wrongFormat ("2147483647"), {}},
        {"format as text", "{\"format\": \"1\"}", {}, {}},
        {"deep nesting", "{\"format\": 1, \"x\": " + nested (100000) + "}", notSession, {}},
        {"65 deep", "{\"format\": 1, \"x\": " + nested (64) + "}", notSession, {}},
        {"64 deep", "{\"format\": 1, \"x\": " + nested (63) + "}", {}, {}},
        {"30-digit integer", "{\"format\": 1, \"title\": 123456789012345678901234567890}", notSession, {}},
        {"18-digit integer",
         "{\"format\": 1, \"title\": 123456789012345678}",
         {},
         [] (const Session::Data& d) { EXPECT_EQ (d.title, "123456789012345678"); }},
        {"10-digit exponent", "{\"format\": 1, \"reference\": {\"targetSPL\": 1e1234567890}}", notSession, {}},
        {"1e999",
         "{\"format\": 1, \"reference\": {\"targetSPL\": 1e999, \"micCalOffset\": -1e999}}",
         {},
         [] (const Session::Data& d)
         {
             // A number beyond double's range loads as infinity, while a 10-digit exponent or a
             // 30-digit integer refuses the whole file.
             EXPECT_EQ (d.targetSPL, INFINITY);
             EXPECT_EQ (d.micCalOffset, -INFINITY);
         }},
        {"beyond float's range",
         "{\"format\": 1, \"reference\": {\"targetSPL\": 1e300, \"micCalOffset\": -3.4028235e38, "
         "\"outputRefDBFS\": 3.40282357e38}}",
         {},
         [] (const Session::Data& d)
         {
             // Values past float's range become infinity once converted to float, as with 1e300
             // and 3.40282357e38, while -3.4028235e38 lands on -FLT_MAX itself.
             EXPECT_EQ (d.targetSPL, INFINITY);
             EXPECT_EQ (d.micCalOffset, -FLT_MAX);
             EXPECT_EQ (d.outputRefDBFS, INFINITY);
         }},
        {"wrong types per key",
         "{\"format\": 1, \"title\": 5, \"notes\": true, \"reference\": [1], \"channels\": {\"a\": 1},"
         " \"distortion\": \"x\", \"acoustics\": 7}",
         {},
         [] (const Session::Data& d)
         {
             // A key of the wrong type is converted where it can be, as when a number or true
             // becomes text, and is otherwise left at its default. A group that is not an object
             // therefore counts as absent.
             EXPECT_EQ (d.title, "5");
             EXPECT_EQ (d.notes, "1");
             EXPECT_EQ (d.targetSPL, 0.0f);
             EXPECT_TRUE (d.channels.empty ());
             EXPECT_FALSE (d.hasDistortion);
             EXPECT_FALSE (d.hasAcoustics);
         }},
        {"wrong types inside groups",
         "{\"format\": 1, \"reference\": {\"targetSPL\": \"85.5\", \"micCalibrated\": 1, \"micCalFile\": 3},"
         " \"distortion\": {\"freqs\": \"100\", \"thdPct\": [1, \"2\", null], \"worstThdHz\": [5]},"
         " \"acoustics\": {\"sti\": {}, \"bandCentres\": {\"a\": 1}}}",
         {},
         [] (const Session::Data& d)
         {
             // Inside groups, text numbers are parsed, 1 counts as true and null in a number array
             // becomes 0. A freqs value or worstThdHz that is not a number leaves the field empty
             // or zero, yet the group's flag is still set.
             EXPECT_EQ (d.targetSPL, 85.5f);
             EXPECT_TRUE (d.micCalibrated);
             EXPECT_EQ (d.micCalFile, "3");
             EXPECT_TRUE (d.hasDistortion);
             EXPECT_TRUE (d.freqs.empty ());
             EXPECT_EQ (d.thdPct, (std::vector<float>{1.0f, 2.0f, 0.0f}));
             EXPECT_EQ (d.worstThdHz, 0.0f);
             EXPECT_TRUE (d.hasAcoustics);
             EXPECT_EQ (d.sti, 0.0f);
             EXPECT_TRUE (d.bandCentres.empty ());
         }},
        {"channel that is not an object",
         "{\"format\": 1, \"channels\": [5, null]}",
         {},
         [] (const Session::Data& d)
         {
             // A channel entry that is not an object still adds a channel, filled with defaults.
             ASSERT_EQ (d.channels.size (), 2u);
             EXPECT_EQ (d.channels[0].colour, 0xffffffffu);
             EXPECT_EQ (d.channels[0].sampleRate, 48000.0);
             EXPECT_TRUE (d.channels[0].polarityPositive);
             EXPECT_TRUE (d.channels[0].polarityCertain);
         }},
        {"channel members of other types",
         withChannel ("\"id\": 7, \"colour\": 255, \"sampleRate\": \"44100\", \"polarityPositive\": 0,"
                      " \"ir\": 12, \"magDb\": [1, 2], \"phaseDeg\": null"),
         {},
         [] (const Session::Data& d)
         {
             const auto& c = d.channels.at (0);
             EXPECT_EQ (c.id, "7");
             // The colour's digits are read as hexadecimal, so the number 255 becomes 0x255.
             // Channel arrays given as anything but packed text stay empty.
             EXPECT_EQ (c.colour, 0x255u);
             EXPECT_EQ (c.sampleRate, 44100.0);
             EXPECT_FALSE (c.polarityPositive);
             EXPECT_TRUE (c.polarityCertain);
             EXPECT_TRUE (c.ir.empty () && c.magDb.empty () && c.phaseDeg.empty ());
         }},
        {"packed arrays with spare bytes",
         withChannel ("\"ir\": \"AACAPwA=\", \"magDb\": \"AACAPwAAAL8AAA==\", \"phaseDeg\": \"AAA=\""),
         {},
         [] (const Session::Data& d)
         {
             // Bytes after the last whole float are dropped: one spare byte after 1.0f, two after
             // -0.5f, and three bytes on their own give no float.
             const auto& c = d.channels.at (0);
             EXPECT_EQ (c.ir, (std::vector<float>{1.0f}));
             EXPECT_EQ (c.magDb, (std::vector<float>{1.0f, -0.5f}));
             EXPECT_TRUE (c.phaseDeg.empty ());
         }},
        {"undecodable packed array",
         withChannel ("\"id\": \"a\", \"magDb\": \"AAC APw==\", \"phaseDeg\": \"AACAPw==\""),
         {},
         [] (const Session::Data& d) { EXPECT_TRUE (d.channels.at (0).magDb.empty ()); }},
        {"magnitude and phase of different lengths",
         withChannel ("\"id\": \"fl_tw\", \"ir\": \"AACAPw==\", \"magDb\": \"AABAwAAAAAAAANBA\", \"phaseDeg\": "
                      "\"AACAPw==\""),
         {},
         [] (const Session::Data& d)
         {
             // Magnitude and phase of unequal length are kept as stored, and the second test then
             // hands them to the time-alignment page.
             EXPECT_EQ (d.channels.at (0).magDb.size (), 3u);
             EXPECT_EQ (d.channels.at (0).phaseDeg.size (), 1u);
         }},
        {"sample rate 0",
         withChannel ("\"id\": \"fl_wf\", \"sampleRate\": 0, \"magDb\": \"AACAPw==\", \"phaseDeg\": \"AACAPw==\""),
         {},
         [] (const Session::Data& d) { EXPECT_EQ (d.channels.at (0).sampleRate, 0.0); }},
        {"sample rate negative, infinite and null",
         "{\"format\": 1, \"channels\": [{\"id\": \"a\", \"sampleRate\": -1, \"magDb\": \"AACAPw==\", \"phaseDeg\": "
         "\"AACAPw==\"}, {\"id\": \"b\", \"sampleRate\": 1e999, \"delayMs\": 1e999, \"magDb\": \"AACAPw==\", "
         "\"phaseDeg\": \"AACAPw==\"}, {\"id\": \"c\", \"sampleRate\": null, \"magDb\": \"AACAPw==\", \"phaseDeg\": "
         "\"AACAPw==\"}]}",
         {},
         [] (const Session::Data& d)
         {
             // The loader keeps 0, negative and infinite sample rates and reads null as 0. The
             // second test still expects the sweep panel's results to be finite and positive.
             EXPECT_EQ (d.channels.at (0).sampleRate, -1.0);
             EXPECT_TRUE (std::isinf (d.channels.at (1).sampleRate));
             EXPECT_EQ (d.channels.at (2).sampleRate, 0.0);
         }},
        {"Korean texts",
         fixture,
         {},
         [] (const Session::Data& d)
         {
             // The fixture stores createdAt as the text MASKED, so it reads back unchanged.
             EXPECT_EQ (d.engineer, text ("\xea\xb9\x80\xeb\xaf\xbc\xec\x88\x98"));
             EXPECT_EQ (d.createdAt, "MASKED");
         }},
    };
}

struct SessionFileCorruptTest : ::testing::Test
{
    // Fonts are installed once for the whole suite, before the main component is painted.
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }

    // The .vyr suffix matches session files, and each test gets a fresh temporary path.
    juce::TemporaryFile fileHolder{".vyr"};
    juce::File file = fileHolder.getFile ();
};
} // namespace

TEST_F (SessionFileCorruptTest, EachFileIsRefusedWithItsMessageOrReadAsItSays)
{
    for (const auto& c : cases ())
    {
        SCOPED_TRACE (c.name);
        // Each case overwrites the same file and loads into a full record, so whatever a load
        // leaves behind shows up.
        ASSERT_TRUE (replaceFileContents (file, c.bytes));

        auto record = testsession::richRecord ();
        juce::String error;
        const bool ok = record.loadSessionFile (file, error);
        if (c.error.isNotEmpty ())
        {
            EXPECT_FALSE (ok);
            EXPECT_EQ (error, c.error);
            // A refused file must leave every field of the record as it was.
            testsession::expectSameRecord (record, testsession::richRecord ());
        }
        else
        {
            EXPECT_TRUE (ok) << error;
            if (c.check)
                c.check (record);
            // Nothing of the previous contents is left.
            if (c.bytes.find ("\"app\"") == std::string::npos)
            {
                EXPECT_TRUE (record.version.isEmpty ());
            }
            // Each check is a plain text search of the bytes, so a case that names a key anywhere
            // skips the matching check.
            if (c.bytes.find ("\"channels\"") == std::string::npos)
            {
                EXPECT_TRUE (record.channels.empty ());
            }
            if (c.bytes.find ("\"acoustics\"") == std::string::npos)
            {
                EXPECT_FALSE (record.hasAcoustics);
            }
        }
    }
}

TEST_F (SessionFileCorruptTest, LoadedRecordsReachTheTimeAlignmentPageWithoutHarm)
{
    // One main component takes every loadable case in turn.
    auto mc = std::make_unique<MainComponent> ();
    for (const auto& c : cases ())
    {
        if (c.error.isNotEmpty ())
            continue;
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (replaceFileContents (file, c.bytes));
        Session::Data record;
        juce::String error;
        ASSERT_TRUE (record.loadSessionFile (file, error)) << error;
        // onLoaded hands the record on, after which every sweep result must have a finite,
        // positive sample rate and a finite delay, whatever the file held.
        mc->sessionPanel->onLoaded (record);
        for (const auto& r : mc->sweepPanel->getSweepResults ())
        {
            EXPECT_TRUE (std::isfinite (r.sampleRate) && r.sampleRate > 0.0) << r.id;
            EXPECT_TRUE (std::isfinite (r.delayMs)) << r.id;
        }
        // Painting the sweep panel at full size must not crash on any of these records.
        mc->showPanel ("sweep");
        mc->setSize (1440, 900);
        juce::Image image (juce::Image::ARGB, 1440, 900, true);
        juce::Graphics g (image);
        mc->paintEntireComponent (g, true);
    }
}
