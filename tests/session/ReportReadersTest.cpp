// The files as other programs read them: Debian's python3 with its standard
// library only parses the session file, the CSV export and the HTML report.
#include "session/ReportCsv.h"
#include "session/ReportHtml.h"
#include "session/SessionFile.h"
#include "session/SessionTestData.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Turns each float into its 32-bit pattern held as an integer, so the expected values carry the
// exact bits rather than a decimal rendering that may round.
juce::var words (const std::vector<float>& values)
{
    juce::Array<juce::var> array;
    for (auto f : values)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &f, 4);
        array.add ((juce::int64) bits);
    }
    return array;
}

// Texts as code points: JUCE's JSON writer mangles control characters such as BEL.
juce::var codePoints (const juce::String& text)
{
    juce::Array<juce::var> array;
    for (auto p = text.getCharPointer (); !p.isEmpty ();)
        array.add ((int) p.getAndAdvance ());
    return array;
}

// Draws a diagonal line on a filled w x h image. Its size is what the expected images list pairs
// with the matching heading.
juce::Image chart (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff1c1c1e));
    g.setColour (juce::Colour (0xff64d2ff));
    g.drawLine (0.0f, (float) h, (float) w, 0.0f, 3.0f);
    return image;
}
} // namespace

TEST (ReportReaders, PythonsStandardLibraryReadsEveryFile)
{
    const juce::File python ("/usr/bin/python3");
    ASSERT_TRUE (python.existsAsFile ()) << "Debian's python3 is missing";

    juce::TemporaryFile dirHolder;
    const auto dir = dirHolder.getFile ();
    ASSERT_TRUE (dir.createDirectory ().wasOk ());

    auto d = testsession::richRecord ();
    // A quote and a comma in a channel name exercise the quoting in the session file and the CSV.
    d.channels[0].name = "FL \"Tw\", L";
    const ReportSnapshots snapshots = {
        {"Time Alignment", chart (1230, 700)}, {"Missing", juce::Image ()}, {"Room <Acoustics>", chart (320, 200)}};

    juce::String error;
    ASSERT_TRUE (saveSessionFile (d, dir.getChildFile ("job.vyr"), error)) << error;
    ASSERT_TRUE (writeCsvReport (d, dir.getChildFile ("job.csv"), error)) << error;
    ASSERT_TRUE (writeHtmlReport (d, dir.getChildFile ("job.html"), snapshots, error)) << error;

    // From here on the DynamicObject is owned by expectedVar's reference count, so it is not
    // deleted by hand.
    auto* expected = new juce::DynamicObject ();
    juce::var expectedVar (expected);
    // These are the top-level keys the session file is expected to hold.
    expected->setProperty ("keys", juce::Array<juce::var>{"format", "app", "createdAt", "title", "vehicle", "engineer",
                                                          "notes", "reference", "channels", "distortion", "acoustics"});
    expected->setProperty ("title", codePoints (d.title));
    expected->setProperty ("vehicle", codePoints (d.vehicle));
    expected->setProperty ("engineer", codePoints (d.engineer));
    expected->setProperty ("notes", codePoints (d.notes));
    juce::Array<juce::var> channels, names;
    for (const auto& c : d.channels)
    {
        auto* o = new juce::DynamicObject ();
        o->setProperty ("id", c.id);
        // Cast to int64 so that colours at or above 0x80000000 stay positive numbers in the JSON.
        o->setProperty ("colour", (juce::int64) c.colour);
        o->setProperty ("ir", words (c.ir));
        o->setProperty ("magDb", words (c.magDb));
        o->setProperty ("phaseDeg", words (c.phaseDeg));
        channels.add (juce::var (o));
        names.add (codePoints (c.name));
    }
    expected->setProperty ("channels", channels);
    expected->setProperty ("names", names);
    expected->setProperty ("freqs", words (d.freqs));
    expected->setProperty ("thdPct", words (d.thdPct));
    expected->setProperty ("rubBuzzPct", words (d.rubBuzzPct));
    const auto k = [] (const char* utf8) { return juce::var (juce::String::fromUTF8 (utf8)); };
    expected->setProperty ("headings",
                           juce::Array<juce::var>{k ("측정 기준"), k ("채널별 측정 결과"), k ("왜율"), k ("실내 음향"),
                                                  "Time Alignment", "Room <Acoustics>", k ("메모")});
    expected->setProperty ("images", juce::Array<juce::var>{juce::Array<juce::var>{"Time Alignment", 1230, 700},
                                                            juce::Array<juce::var>{"Room <Acoustics>", 320, 200}});
    ASSERT_TRUE (dir.getChildFile ("expected.json").replaceWithText (juce::JSON::toString (expectedVar)));

    juce::ChildProcess process;
    // -I runs Python in isolated mode, which ignores environment variables and the user's site
    // directory, so only the standard library and the given script are in play.
    ASSERT_TRUE (process.start (juce::StringArray{python.getFullPathName (), "-I",
                                                  testsession::fixtureFile ("readers.py").getFullPathName (),
                                                  dir.getFullPathName ()}));
    const auto output = process.readAllProcessOutput ();
    // The script's output is shown on failure, so whatever it printed explains a non-zero exit.
    EXPECT_EQ (process.getExitCode (), 0u) << output;
    EXPECT_EQ (output.trim (), "OK");
    dir.deleteRecursively ();
}
