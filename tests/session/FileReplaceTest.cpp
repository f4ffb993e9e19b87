/*
 * Tests replaceFileContents, which writes a file's whole contents and must leave the previous file
 * intact when a write fails, and toCrLfUtf8. A fixture gives each test an empty temporary folder
 * whose full listing catches any leftover temporary file. A failure part way through is forced by
 * running the write in a child process under a file size limit with runWithFileSizeLimit.
 */
#include "session/FileReplace.h"
#include "session/FileSizeLimit.h"

#include <gtest/gtest.h>

namespace
{
struct FileReplaceTest : ::testing::Test
{
    // TemporaryFile only supplies a unique path, which SetUp turns into the folder; TearDown
    // removes it with its contents.
    juce::TemporaryFile dirHolder;
    juce::File dir;

    void SetUp () override
    {
        dir = dirHolder.getFile ();
        ASSERT_TRUE (dir.createDirectory ().wasOk ());
    }
    void TearDown () override { dir.deleteRecursively (); }

    // Every file in the folder, hidden ones included.
    juce::StringArray namesInDir () const
    {
        juce::StringArray names;
        for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName ());
        names.sort (false);
        return names;
    }

    static juce::MemoryBlock readBytes (const juce::File& f)
    {
        juce::MemoryBlock block;
        f.loadFileAsData (block);
        return block;
    }
};

std::string pattern (size_t n)
{
    std::string s (n, '\0');
    // Stride 7 is coprime to 26, so the bytes cycle through every letter and a truncated or
    // shifted copy differs from the original.
    for (size_t i = 0; i < n; ++i)
        s[i] = (char) ('a' + (i * 7) % 26);
    return s;
}
} // namespace

TEST_F (FileReplaceTest, WritesANewFileAndReplacesAnOldOneLeavingNoTemporaryFile)
{
    const auto target = dir.getChildFile ("job.vyr");
    ASSERT_TRUE (replaceFileContents (target, std::string ("first")));
    EXPECT_EQ (target.loadFileAsString (), "first");

    const auto big = pattern (100000);
    ASSERT_TRUE (replaceFileContents (target, big));
    const auto bytes = readBytes (target);
    EXPECT_EQ (std::string ((const char*) bytes.getData (), bytes.getSize ()), big);
    EXPECT_EQ (namesInDir (), juce::StringArray ("job.vyr"));

    // An empty string still replaces the file, leaving it zero bytes long.
    ASSERT_TRUE (replaceFileContents (target, std::string ()));
    EXPECT_EQ (target.getSize (), 0);
}

TEST_F (FileReplaceTest, RefusesTargetsItCannotWrite)
{
    // A missing parent folder is not created.
    EXPECT_FALSE (replaceFileContents (dir.getChildFile ("missing folder").getChildFile ("a.csv"), std::string ("x")));
    EXPECT_FALSE (dir.getChildFile ("missing folder").exists ());

    const auto folder = dir.getChildFile ("a folder");
    ASSERT_TRUE (folder.createDirectory ().wasOk ());
    EXPECT_FALSE (replaceFileContents (folder, std::string ("x")));
    EXPECT_TRUE (folder.isDirectory ());
    EXPECT_FALSE (replaceFileContents (juce::File (), std::string ("x")));
}

TEST_F (FileReplaceTest, AWriteThatFailsPartWayLeavesThePreviousFileAndReportsFailure)
{
    const auto target = dir.getChildFile ("report.html");
    const auto previous = pattern (5000);
    ASSERT_TRUE (replaceFileContents (target, previous));

    // Under the limit the child writes as usual: the limit itself breaks nothing else.
    const auto small = pattern (3000);
    // A 4096-byte limit fits the 3000-byte write, so success here shows the limit alone causes no
    // failure.
    EXPECT_EQ (testsession::runWithFileSizeLimit (4096, [&] { return replaceFileContents (target, small); }),
               testsession::ChildOutcome::reportedSuccess);
    EXPECT_EQ (target.loadFileAsString ().toStdString (), small);

    // Restores the 5000-byte previous contents that the small write replaced.
    ASSERT_TRUE (replaceFileContents (target, previous));
    const auto large = pattern (200000);
    // 200000 bytes exceed the limit: the call must return false rather than crash, keeping the
    // previous bytes and leaving no temporary file.
    EXPECT_EQ (testsession::runWithFileSizeLimit (4096, [&] { return replaceFileContents (target, large); }),
               testsession::ChildOutcome::reportedFailure);
    const auto bytes = readBytes (target);
    EXPECT_EQ (std::string ((const char*) bytes.getData (), bytes.getSize ()), previous);
    EXPECT_EQ (namesInDir (), juce::StringArray ("report.html"));
}

TEST (CrLfText, LineFeedsBecomeCrLfAndExistingPairsStay)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb"},
        {"\n\n", "\r\n\r\n"},
        {"x\ry", "x\ry"},
        {"\xec\xb8\xa1\xec\xa0\x95\n", "\xec\xb8\xa1\xec\xa0\x95\r\n"},
    };
    // A lone LF becomes CRLF, an existing CRLF and a lone CR stay as they are, and multi-byte
    // UTF-8 passes through untouched.
    for (const auto& c : cases)
        EXPECT_EQ (toCrLfUtf8 (juce::String::fromUTF8 (c.in)), std::string (c.out)) << c.in;
}
