/*
 * Checks DefaultOpener, which hands a report file to the desktop's default opener. The first test
 * puts a stub xdg-open first on PATH, names a file with shell command substitution in it, and
 * checks that the stub got exactly one argument equal to the full path and that no file named x
 * appeared in any of the test's directories. The second checks that opening is off under tests and
 * that start returns null for an empty or missing file.
 */
#include "platform/DefaultOpener.h"
#include "support/ScopedProcessEnv.h"

#include <gtest/gtest.h>

TEST (DefaultOpener, HandsTheFileNameToXdgOpenAsOneArgumentWithoutAShell)
{
    // createTempFile only picks an unused name; the directory is then made at that path.
    const auto dir = juce::File::createTempFile ("");
    ASSERT_TRUE (dir.createDirectory ());
    // Deletes the whole temporary tree when the test leaves, also on an ASSERT failure.
    struct Cleanup
    {
        juce::File d;
        ~Cleanup () { d.deleteRecursively (); }
    } cleanup{dir};
    const auto bin = dir.getChildFile ("bin");
    const auto work = dir.getChildFile ("work");
    ASSERT_TRUE (bin.createDirectory ());
    ASSERT_TRUE (work.createDirectory ());

    // The stub records how many arguments it got and the first one, each on a line.
    const auto record = dir.getChildFile ("args.txt");
    const auto stub = bin.getChildFile ("xdg-open");
    // The stub writes $# and $1, one per line, to args.txt, whose path is single-quoted into the
    // script.
    ASSERT_TRUE (stub.replaceWithText (
        "#!/bin/sh\nprintf '%s\\n%s\\n' \"$#\" \"$1\" > '" + record.getFullPathName () + "'\n", false, false, "\n"));
    ASSERT_TRUE (stub.setExecutePermission (true));

    // createLegalFileName keeps $, parentheses and spaces, as the next assertion confirms, so a
    // shell reading this name would run touch x.
    const auto report = work.getChildFile (juce::File::createLegalFileName ("$(touch x) 20260101") + ".pdf");
    ASSERT_EQ (report.getFileName (), "$(touch x) 20260101.pdf");
    ASSERT_TRUE (report.replaceWithText ("%PDF-1.4\n"));

    // Both scopes restore PATH and the working directory on exit; a relative touch x run from here
    // would land in work.
    testenv::ScopedPathPrefix path (bin);
    testenv::ScopedWorkingDirectory cwd (work);

    auto process = DefaultOpener::start (report);
    ASSERT_NE (process, nullptr);
    // Waits up to 120 s for the stub to exit.
    ASSERT_TRUE (process->waitForProcessToFinish (120000));

    juce::StringArray lines;
    lines.addLines (record.loadFileAsString ());
    ASSERT_GE (lines.size (), 2);
    // One argument, so the spaces did not split the name.
    EXPECT_EQ (lines[0], "1");
    EXPECT_EQ (lines[1], report.getFullPathName ());
    // No x in any directory means the $(touch x) was never run.
    EXPECT_FALSE (work.getChildFile ("x").exists ());
    EXPECT_FALSE (bin.getChildFile ("x").exists ());
    EXPECT_FALSE (dir.getChildFile ("x").exists ());
}

TEST (DefaultOpener, IsSwitchedOffInTestsAndSkipsMissingFiles)
{
    // Opening is off under tests, so open returns false even for an existing file.
    EXPECT_FALSE (DefaultOpener::isEnabled ());
    juce::TemporaryFile file (".pdf");
    ASSERT_TRUE (file.getFile ().replaceWithText ("x"));
    EXPECT_FALSE (DefaultOpener::open (file.getFile ()));

    // An empty File or a path that does not exist gives null.
    EXPECT_EQ (DefaultOpener::start (juce::File ()), nullptr);
    EXPECT_EQ (DefaultOpener::start (file.getFile ().getSiblingFile ("missing-report.pdf")), nullptr);
}
