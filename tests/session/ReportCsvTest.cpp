/*
 * Tests the CSV report. writeCsvReport writes a fixed three-byte prefix, CRLF line ends, a channel
 * table and, when distortion data has frequencies, a frequency table after a blank line;
 * csvReportText gives the same text with LF. A write cut short by a file size limit in a child
 * process must fail with a message and leave the old file's bytes unchanged.
 */
#include "session/ReportCsv.h"
#include "session/FileSizeLimit.h"

#include <gtest/gtest.h>

namespace
{
// Decodes a UTF-8 literal, so Korean expected texts compare as juce::String.
juce::String k (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}

SweepChannelResult channel (const char* name, float delayMs, float snrDb, bool positive, bool certain)
{
    SweepChannelResult c;
    c.name = juce::String::fromUTF8 (name);
    c.delayMs = delayMs;
    c.snrDb = snrDb;
    c.polarityPositive = positive;
    c.polarityCertain = certain;
    return c;
}

std::string readBytes (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return std::string ((const char*) block.getData (), block.getSize ());
}

// The TemporaryFile supplies an unused path, which SetUp creates as a directory.
struct ReportCsvTest : ::testing::Test
{
    juce::TemporaryFile dirHolder;
    juce::File dir;
    void SetUp () override { ASSERT_TRUE ((dir = dirHolder.getFile ()).createDirectory ().wasOk ()); }
    void TearDown () override { dir.deleteRecursively (); }
};
} // namespace

// Names are always quoted, with inner quotes doubled. The added delay is the latest arrival minus
// the channel's own, 3.50 - 1.20 = 2.30. SNR rounds to one decimal, 41.26 to 41.3. Polarity prints
// one of three words, the third whenever it is not certain.
TEST_F (ReportCsvTest, ChannelAndDistortionTablesByteForByte)
{
    Session::Data d;
    d.channels = {channel ("FL \"Tw\", L", 1.2f, 41.26f, true, true), channel ("FR", 3.5f, -3.04f, false, true),
                  channel ("서브", 3.5f, 41.26f, true, false)};
    // Names a spreadsheet would take for a formula keep an apostrophe in front.
    for (const char* name : {"=HYPERLINK(\"x\")", "+1", "-2", "@SUM(A1)", "\tTab", "\rCR"})
        d.channels.push_back (channel (name, 3.5f, -3.04f, true, true));
    d.hasDistortion = true;
    // Three frequencies but two THD values and one Rub value: missing values print as 0.000.
    // Frequencies are cut to whole hertz, 1999.9 to 1999, and percentages round to three decimals,
    // 0.1234 to 0.123 and 0.0126 to 0.013.
    d.freqs = {100.0f, 1999.9f, 5000.0f};
    d.thdPct = {0.1234f, 1.5f};
    d.rubBuzzPct = {0.0126f};
    // Neither the worst THD nor channelName appears in the CSV.
    d.worstThdPct = 9.0f;
    d.channelName = "not exported";

    const auto file = dir.getChildFile ("job.csv");
    juce::String error;
    ASSERT_TRUE (writeCsvReport (d, file, error)) << error;
    const std::string expected = "\xef\xbb\xbf"
                                 "채널,도달시간(ms),추가지연(ms),SNR(dB),극성\r\n"
                                 "\"FL \"\"Tw\"\", L\",1.20,2.30,41.3,정상\r\n"
                                 "\"FR\",3.50,0.00,-3.0,역상\r\n"
                                 "\"서브\",3.50,0.00,41.3,판정불가\r\n"
                                 "\"'=HYPERLINK(\"\"x\"\")\",3.50,0.00,-3.0,정상\r\n"
                                 "\"'+1\",3.50,0.00,-3.0,정상\r\n"
                                 "\"'-2\",3.50,0.00,-3.0,정상\r\n"
                                 "\"'@SUM(A1)\",3.50,0.00,-3.0,정상\r\n"
                                 "\"'\tTab\",3.50,0.00,-3.0,정상\r\n"
                                 "\"'\rCR\",3.50,0.00,-3.0,정상\r\n"
                                 "\r\n"
                                 "주파수(Hz),THD(%),RubBuzz(%)\r\n"
                                 "100,0.123,0.013\r\n"
                                 "1999,1.500,0.000\r\n"
                                 "5000,0.000,0.000\r\n";
    EXPECT_EQ (readBytes (file), expected);
}

// The frequency table needs both hasDistortion and at least one frequency; THD values alone, or
// frequencies with hasDistortion off, leave only the channel header.
TEST_F (ReportCsvTest, NoChannelsOrNoDistortionRowsGiveTheHeaderOnly)
{
    const std::string headerOnly = "\xef\xbb\xbf"
                                   "채널,도달시간(ms),추가지연(ms),SNR(dB),극성\r\n";
    Session::Data d;
    EXPECT_EQ (csvReportText (d), k (headerOnly.c_str ()).replace ("\r\n", "\n"));

    d.hasDistortion = true; // present, but no frequencies
    d.thdPct = {1.0f};
    const auto file = dir.getChildFile ("empty.csv");
    juce::String error;
    ASSERT_TRUE (writeCsvReport (d, file, error));
    EXPECT_EQ (readBytes (file), headerOnly);

    d.hasDistortion = false;
    d.freqs = {100.0f};
    EXPECT_EQ (csvReportText (d), k (headerOnly.c_str ()).replace ("\r\n", "\n"));
}

TEST_F (ReportCsvTest, AFailedWriteKeepsTheOldFileAndSaysSo)
{
    const auto file = dir.getChildFile ("job.csv");
    Session::Data small;
    juce::String error;
    ASSERT_TRUE (writeCsvReport (small, file, error));
    const auto previous = readBytes (file);

    Session::Data big;
    for (int i = 0; i < 2000; ++i)
        big.channels.push_back (channel ("Channel with a long name", (float) i, 40.0f, true, true));
    // The child writes 2000 rows under a 4096-byte limit. It returns true, a reported success,
    // when the write succeeded or failed without a message, so reportedFailure means
    // writeCsvReport returned false and set an error.
    const auto outcome = testsession::runWithFileSizeLimit (4096,
                                                            [&]
                                                            {
                                                                juce::String childError;
                                                                const bool ok = writeCsvReport (big, file, childError);
                                                                return ok || childError.isEmpty ();
                                                            });
    EXPECT_EQ (outcome, testsession::ChildOutcome::reportedFailure);
    // The small file written first must still hold exactly its earlier bytes.
    EXPECT_EQ (readBytes (file), previous);

    // A path inside a missing directory fails with the fixed save message.
    EXPECT_FALSE (writeCsvReport (small, dir.getChildFile ("none").getChildFile ("x.csv"), error));
    EXPECT_EQ (error, k ("CSV를 저장할 수 없습니다."));
}
