/*
 * Tests ReferenceLevels against a settings file in a fresh temporary folder per test, stored in
 * the XML layout of PROPERTIES and VALUE elements. writeValues plants raw key and value pairs
 * before a ReferenceLevels is built, onDisk reads back what save and setMicCalPath wrote, and
 * expectValues compares every field with an Expected. The cases pin down the defaults, the limits
 * applied on read, writes that reach the disk on each save, the separate handling of the
 * calibration path, what resetToDefaults keeps, and where the process-wide instance keeps its
 * file.
 */
#include "engine/ReferenceLevels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace
{
class ReferenceLevelsFile : public ::testing::Test
{
protected:
    // createTempFile gives a unique name in the temp folder and createDirectory makes it a folder,
    // so each test starts empty and TearDown removes everything written there.
    void SetUp () override
    {
        dir = juce::File::createTempFile ("reflevels");
        dir.createDirectory ();
        file = dir.getChildFile ("VYR Reference Levels.settings");
    }
    void TearDown () override { dir.deleteRecursively (); }

    // Replaces the whole file with exactly the listed keys, values inserted verbatim, so each case
    // starts from nothing left by the previous one.
    void writeValues (const std::map<juce::String, juce::String>& values)
    {
        juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";
        for (const auto& [k, v] : values)
            xml << "  <VALUE name=\"" << k << "\" val=\"" << v << "\"/>\n";
        xml << "</PROPERTIES>\n";
        file.replaceWithText (xml);
    }

    // The keys and values the file holds now, read straight from the disk.
    std::map<juce::String, juce::String> onDisk () const
    {
        std::map<juce::String, juce::String> result;
        // An absent or unparsable file gives an empty map rather than failing.
        if (auto xml = juce::parseXML (file))
            for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
                result[e->getStringAttribute ("name")] = e->getStringAttribute ("val");
        return result;
    }

    juce::File dir, file;
};

// The values a ReferenceLevels holds when its file supplies nothing usable; a case changes only
// the fields its file overrides.
struct Expected
{
    float outputRef = -20, target = 85, micRef = 94, offset = 0;
    bool calibrated = false;
    float inputTarget = -18;
    int channel = 0;
    juce::String path;
};

void expectValues (const ReferenceLevels& r, const Expected& e)
{
    EXPECT_FLOAT_EQ (r.outputRefDBFS.load (), e.outputRef);
    EXPECT_FLOAT_EQ (r.targetSPL.load (), e.target);
    EXPECT_FLOAT_EQ (r.micRefSPL.load (), e.micRef);
    EXPECT_FLOAT_EQ (r.micCalOffset.load (), e.offset);
    EXPECT_EQ (r.micCalibrated.load (), e.calibrated);
    EXPECT_FLOAT_EQ (r.inputTargetDBFS.load (), e.inputTarget);
    EXPECT_EQ (r.micInputChannel.load (), e.channel);
    EXPECT_EQ (r.getMicCalPath (), e.path);
}
} // namespace

TEST_F (ReferenceLevelsFile, MissingFileGivesTheDefaults)
{
    ReferenceLevels r (file);
    expectValues (r, {});
    EXPECT_FALSE (file.exists ());
}

TEST_F (ReferenceLevelsFile, FixturesReadAsLimitedValues)
{
    struct Case
    {
        const char* name;
        std::map<juce::String, juce::String> file;
        Expected expected;
    };
    // Starts from the defaults and applies one lambda's changes, so each case lists only what
    // differs.
    auto with = [] (auto change)
    {
        Expected e;
        change (e);
        return e;
    };
    const Case cases[] = {
        {"in range",
         {{"outputRefDBFS", "-12.5"},
          {"targetSPL", "90"},
          {"micRefSPL", "114"},
          {"micCalOffset", "123.25"},
          {"micCalibrated", "1"},
          {"inputTargetDBFS", "-24"},
          {"micInputChannel", "1"},
          {"micCalPath", "/tmp/mic.cal"}},
         with (
             [] (Expected& e)
             {
                 e.outputRef = -12.5f;
                 e.target = 90;
                 e.micRef = 114;
                 e.offset = 123.25f;
                 e.calibrated = true;
                 e.inputTarget = -24;
                 e.channel = 1;
                 e.path = "/tmp/mic.cal";
             })},
        {"above the limits",
         {{"outputRefDBFS", "3"},
          {"targetSPL", "111"},
          {"micRefSPL", "140"},
          {"micCalOffset", "250"},
          {"inputTargetDBFS", "-1"},
          {"micInputChannel", "4"}},
         with (
             [] (Expected& e)
             {
                 // Read values are clamped, not rejected: output reference to [-60, 0], target to
                 // [50, 110], mic reference to [50, 130], offset to [-60, 200], input target to
                 // [-60, -3], channel to [0, 1].
                 e.outputRef = 0;
                 e.target = 110;
                 e.micRef = 130;
                 e.offset = 200;
                 e.inputTarget = -3;
                 e.channel = 1;
             })},
        {"below the limits",
         {{"outputRefDBFS", "-75"},
          {"targetSPL", "20"},
          {"micRefSPL", "49.9"},
          {"micCalOffset", "-61"},
          {"inputTargetDBFS", "-99"},
          {"micInputChannel", "-1"}},
         with (
             [] (Expected& e)
             {
                 e.outputRef = -60;
                 e.target = 50;
                 e.micRef = 50;
                 e.offset = -60;
                 e.inputTarget = -60;
                 e.channel = 0;
             })},
        {"not numbers",
         {{"outputRefDBFS", "loud"},
          {"targetSPL", "abc"},
          {"micCalOffset", "x"},
          {"inputTargetDBFS", ""},
          {"micCalibrated", "maybe"},
          {"micInputChannel", "left"}},
         with (
             [] (Expected& e)
             {
                 // Text that is not a number reads as 0 and is then clamped: target becomes 50 and
                 // input target -3, while output reference and offset stay 0; micRefSPL, absent
                 // here, keeps 94.
                 e.outputRef = 0;
                 e.target = 50;
                 e.offset = 0;
                 e.inputTarget = -3;
                 e.calibrated = false;
                 e.channel = 0;
             })},
        {"nan reads as 0",
         {{"targetSPL", "nan"}, {"outputRefDBFS", "NaN"}},
         with (
             [] (Expected& e)
             {
                 e.target = 50;
                 e.outputRef = 0;
             })},
        {"missing keys",
         {{"targetSPL", "95"}, {"micCalibrated", "1"}},
         with (
             [] (Expected& e)
             {
                 e.target = 95;
                 e.calibrated = true;
             })},
        {"wrong case of a key is another key", {{"TargetSPL", "95"}}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case rewrites the same file and builds a fresh ReferenceLevels, so no value carries
        // over between cases.
        writeValues (c.file);
        ReferenceLevels r (file);
        expectValues (r, c.expected);
    }
}

TEST_F (ReferenceLevelsFile, NotXmlGivesDefaultsAndTheNextSaveWritesAGoodFile)
{
    // Not XML at all: reading falls back to the defaults, and the save must replace the garbage
    // with a full file of seven keys.
    file.replaceWithText ("this is not a settings file\n\x01\x02");
    {
        ReferenceLevels r (file);
        expectValues (r, {});
        r.targetSPL = 88.0f;
        r.save ();
    }
    ReferenceLevels again (file);
    EXPECT_FLOAT_EQ (again.targetSPL.load (), 88.0f);
    EXPECT_EQ (onDisk ().size (), 7u);
}

TEST_F (ReferenceLevelsFile, EverySaveReachesTheDiskAtOnce)
{
    ReferenceLevels r (file);
    r.save ();
    auto keys = onDisk ();
    EXPECT_EQ (keys.size (), 7u); // the first save writes the seven keys and no path
    EXPECT_EQ (keys.count ("micCalPath"), 0u);
    for (const char* k : {"outputRefDBFS", "targetSPL", "micRefSPL", "micCalOffset", "micCalibrated", "inputTargetDBFS",
                          "micInputChannel"})
        EXPECT_EQ (keys.count (k), 1u) << k;

    // Several distinct offsets, so a reader that saw a stale write fails on the next round.
    for (float offset : {101.5f, 102.25f, 0.1f})
    {
        r.micCalOffset = offset;
        r.micCalibrated = true;
        r.save ();
        ReferenceLevels reader (file); // while r is alive: nothing waits for a timer or a destructor
        EXPECT_FLOAT_EQ (reader.micCalOffset.load (), offset);
        EXPECT_TRUE (reader.micCalibrated.load ());
    }
}

TEST_F (ReferenceLevelsFile, ValuesAreSavedAsWrittenAndLimitedWhenRead)
{
    {
        ReferenceLevels r (file);
        r.micInputChannel = 2;
        r.micCalOffset = 210.0f;
        r.save ();
        // save writes values as set, out of range included: 2 and 210 reach the disk unchanged,
        // and only the next read clamps them to 1 and 200.
        EXPECT_EQ (onDisk ()["micInputChannel"], "2");
        EXPECT_DOUBLE_EQ (onDisk ()["micCalOffset"].getDoubleValue (), 210.0);
    }
    ReferenceLevels next (file);
    EXPECT_EQ (next.micInputChannel.load (), 1);
    EXPECT_FLOAT_EQ (next.micCalOffset.load (), 200.0f);
}

TEST_F (ReferenceLevelsFile, CalibrationPathIsStoredAndRemoved)
{
    ReferenceLevels r (file);
    // setMicCalPath writes the file by itself, with no save; an empty path removes the key instead
    // of storing an empty value.
    r.setMicCalPath ({}); // absent stays absent
    EXPECT_EQ (onDisk ().count ("micCalPath"), 0u);
    // A non-ASCII path checks that the text comes back from the file unchanged.
    const auto path = juce::String::fromUTF8 ("/home/installer/마이크 보정.txt");
    r.setMicCalPath (path);
    EXPECT_EQ (onDisk ()["micCalPath"], path);
    EXPECT_EQ (ReferenceLevels (file).getMicCalPath (), path);
    r.setMicCalPath ({});
    EXPECT_EQ (onDisk ().count ("micCalPath"), 0u);
    EXPECT_EQ (r.getMicCalPath (), "");
}

TEST_F (ReferenceLevelsFile, ResetKeepsTheChannelAndThePath)
{
    ReferenceLevels r (file);
    r.outputRefDBFS = -10.0f;
    r.targetSPL = 100.0f;
    r.micRefSPL = 114.0f;
    r.micCalOffset = 120.0f;
    r.micCalibrated = true;
    r.inputTargetDBFS = -6.0f;
    r.micInputChannel = 1;
    r.save ();
    r.setMicCalPath ("/tmp/cal.frd");
    // resetToDefaults restores every value except micInputChannel and micCalPath and touches
    // memory only; the file keeps 120 until the next save.
    r.resetToDefaults ();
    Expected e;
    e.channel = 1;
    e.path = "/tmp/cal.frd";
    expectValues (r, e);
    EXPECT_FLOAT_EQ (ReferenceLevels (file).micCalOffset.load (), 120.0f); // reset does not save
    r.save ();
    expectValues (ReferenceLevels (file), e);
}

TEST (ReferenceLevels, ProcessWideInstanceLivesInTheUsersConfigFolder)
{
    // Needs XDG_CONFIG_HOME set in the test environment; getReferenceLevels must hand out one
    // shared object whose properties file is the default path below that folder.
    const char* xdg = std::getenv ("XDG_CONFIG_HOME");
    ASSERT_NE (xdg, nullptr);
    const auto expected = juce::File (xdg).getChildFile ("VYR").getChildFile ("VYR Reference Levels.settings");
    EXPECT_EQ (ReferenceLevels::defaultSettingsFile (), expected);
    auto& r = getReferenceLevels ();
    EXPECT_EQ (&r, &getReferenceLevels ());
    ASSERT_NE (r.properties, nullptr);
    EXPECT_EQ (r.properties->getFile (), expected);
}
