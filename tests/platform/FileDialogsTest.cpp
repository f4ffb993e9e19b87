/*
 * Tests the save and open helpers in FileDialogs through an injected answerer in place of the
 * native chooser. ScopedAnswerer installs a function for its lifetime and clears it on
 * destruction, so each case gets its own answers and none outlives its scope. The save test checks
 * that the typed name is forced to the given extension and that, when the forced name already
 * exists, the dialog is asked again with that file proposed. The cancel test checks that an empty
 * File reaches the callbacks of both helpers.
 */
#include "platform/FileDialogs.h"

#include <gtest/gtest.h>

namespace
{
struct ScopedAnswerer
{
    explicit ScopedAnswerer (FileDialogs::Answerer a) { FileDialogs::setAnswerer (std::move (a)); }
    ~ScopedAnswerer () { FileDialogs::setAnswerer ({}); }
};
} // namespace

TEST (FileDialogs, SaveForcesTheExtensionAndAsksAgainWhenThatNameExists)
{
    const auto dir = juce::File::createTempFile ("");
    ASSERT_TRUE (dir.createDirectory ());
    struct Cleanup
    {
        juce::File d;
        ~Cleanup () { d.deleteRecursively (); }
    } cleanup{dir};
    // job.vyr exists, so typing job.txt forces a name that collides with it.
    const auto existing = dir.getChildFile ("job.vyr");
    ASSERT_TRUE (existing.replaceWithText ("old"));

    struct Case
    {
        juce::String typed;
        juce::String written;
        int questions;
    };
    const Case cases[] = {
        {"plain", "plain.vyr", 1},     // no extension: added
        {"other.txt", "other.vyr", 1}, // another extension: replaced
        {"kept.vyr", "kept.vyr", 1},   // already right
        {"job.txt", "job.vyr", 2},     // forced name exists: the dialog opens again for it
    };

    for (const auto& c : cases)
    {
        std::vector<juce::File> proposals;
        ScopedAnswerer answer (
            [&] (const juce::String& title, const juce::File& proposed, const juce::String& filter)
            {
                EXPECT_EQ (title, "Save");
                EXPECT_EQ (filter, "*.vyr");
                proposals.push_back (proposed);
                // The first question returns what was typed; any later one accepts the proposal,
                // which for job.txt is the existing job.vyr.
                return proposals.size () == 1 ? dir.getChildFile (c.typed) : proposed;
            });

        std::unique_ptr<juce::FileChooser> holder;
        juce::File result;
        // result is read right after this call, so the callback must have run before
        // chooseFileToSave returns.
        FileDialogs::chooseFileToSave (holder, "Save", dir.getChildFile ("proposal.vyr"), "vyr",
                                       [&] (const juce::File& f) { result = f; });

        EXPECT_EQ (result, dir.getChildFile (c.written)) << c.typed;
        EXPECT_EQ ((int) proposals.size (), c.questions) << c.typed;
        if (c.questions == 2)
        {
            // The second question proposed the forced name, the existing job.vyr.
            EXPECT_EQ (proposals[1], existing);
        }
    }
}

TEST (FileDialogs, CancelGivesAnEmptyFile)
{
    // Returning an empty File answers as a cancel.
    ScopedAnswerer answer ([] (const juce::String&, const juce::File&, const juce::String&) { return juce::File (); });
    std::unique_ptr<juce::FileChooser> holder;
    int calls = 0;
    // Starts non-empty so the last check proves the callback overwrote it with an empty File.
    juce::File result ("/tmp/not-touched");
    FileDialogs::chooseFileToSave (holder, "Save", juce::File ("/tmp/a.pdf"), "pdf",
                                   [&] (const juce::File& f)
                                   {
                                       ++calls;
                                       result = f;
                                   });
    FileDialogs::chooseFileToOpen (holder, "Open", juce::File ("/tmp"), "*.vyr",
                                   [&] (const juce::File& f)
                                   {
                                       ++calls;
                                       EXPECT_EQ (f, juce::File ());
                                   });
    // Each helper called its callback exactly once.
    EXPECT_EQ (calls, 2);
    EXPECT_EQ (result, juce::File ());
}
