/*
 * Checks the microphone calibration reader from raw text through to its use. The static parse
 * turns each line into a frequency and a correction, which is the file's deviation with its sign
 * flipped, and picks up an optional sensitivity header; makeSummary formats the frequency range
 * and the point count. A fixture binds a MicCalibration to a ReferenceLevels store in a fresh
 * temporary folder, so loadFile, clear and reloadFromSettings can be checked against the stored
 * path. An accepted file replaces the points and the path; a refused one leaves both as they were
 * and fills the message instead.
 */
#include "engine/MicCalibration.h"
#include "engine/ReferenceLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <sys/stat.h>

namespace
{
// Expected refusal messages, compared byte for byte with what loadFile writes into its message
// argument: notFound for paths that are not a readable regular file, tooLarge for files over the
// size limit, and unreadable for files with too few usable points, empty and binary files
// included.
const juce::String notFound = juce::String::fromUTF8 ("파일을 찾을 수 없습니다.");
const juce::String tooLarge = juce::String::fromUTF8 ("보정 파일이 너무 큽니다. 마이크 보정 파일이 맞는지 확인하세요.");
const juce::String unreadable =
    juce::String::fromUTF8 ("보정 데이터를 읽지 못했습니다. '주파수  dB' 두 열로 된 마이크 보정 파일인지 확인하세요.");

// Each test gets its own folder, settings file and calibration, so a path stored by one test never
// reaches another.
class MicCalibrationFile : public ::testing::Test
{
protected:
    void SetUp () override
    {
        // createTempFile gives a unique name that does not exist yet; it is then made into the
        // folder that holds every file the test writes.
        dir = juce::File::createTempFile ("miccal");
        dir.createDirectory ();
        settings = std::make_unique<ReferenceLevels> (dir.getChildFile ("settings.xml"));
        // The calibration is built on a reference to the settings object, so the settings must
        // exist first.
        cal = std::make_unique<MicCalibration> (*settings);
    }
    void TearDown () override
    {
        // Torn down in reverse order of creation: the calibration goes before the settings it
        // refers to, and the folder goes last.
        cal.reset ();
        settings.reset ();
        dir.deleteRecursively ();
    }
    juce::File write (const juce::String& name, const juce::String& text)
    {
        auto f = dir.getChildFile (name);
        // Written as plain 8-bit text with no byte order mark and bare line feeds; other encodings
        // and line endings are built by hand where a test needs them.
        f.replaceWithText (text, false, false, "\n");
        return f;
    }
    juce::File writeBytes (const juce::String& name, const void* data, size_t size)
    {
        auto f = dir.getChildFile (name);
        // Raw bytes, for binary noise and hand-encoded text.
        f.replaceWithData (data, size);
        return f;
    }
    // 100, 200, 500, 1000 Hz with deviations -1, -1.5, -2.5, -3 dB: corrections 1, 1.5, 2.5, 3.
    juce::File standard () { return write ("standard.txt", "100 -1\n200 -1.5\n500 -2.5\n1000 -3\n"); }

    juce::File dir;
    std::unique_ptr<ReferenceLevels> settings;
    std::unique_ptr<MicCalibration> cal;
};

// One expected point: the frequency and the correction, which is the file's deviation with its
// sign flipped.
struct Point
{
    float hz, corr;
};
} // namespace

TEST (MicCalibrationParse, LinesGiveTheirPoints)
{
    struct Case
    {
        const char* line;
        std::vector<Point> points;
    };
    // Each line reads as frequency then deviation, separated by commas, semicolons, tabs or
    // spaces. Extra columns and unit suffixes are ignored, an exponent mark with no digits is
    // dropped ('20 1e' reads 1), and a second column that is not a number gives 0. A point is
    // dropped when the frequency is not above 0 or reaches 200000, when the deviation lies past
    // the ±60 range (-60 is kept, -60.5 and 61 are not), or when the first non-blank text is not a
    // number.
    const Case cases[] = {
        {"1000,0.5", {{1000, -0.5f}}},
        {"1000;-0.5;90", {{1000, 0.5f}}},
        {"1000\t-0.5", {{1000, 0.5f}}},
        {"   1000    0.5   ", {{1000, -0.5f}}},
        {"1000 , ; 0.5", {{1000, -0.5f}}},
        {"1000Hz 0.5dB", {{1000, -0.5f}}},
        {"1000 x", {{1000, 0.0f}}},
        {"2.000000e+01 -1.5e-01", {{20, 0.15f}}},
        {"1E3 2E0", {{1000, -2.0f}}},
        {"1.25e+3,-6.0E-1", {{1250, 0.6f}}},
        {"20 1e", {{20, -1.0f}}},
        {".5 .25", {{0.5f, -0.25f}}},
        {"20 -60", {{20, 60.0f}}},
        {"199999 1", {{199999, -1.0f}}},
        {"20 61", {}},
        {"20 -60.5", {}},
        {"0 1", {}},
        {"-5 1", {}},
        {"200000 1", {}},
        {"2e5 1", {}},
        {"1000", {}},
        {"Freq dB Phase", {}},
        {"abc 1", {}},
        {"* 1000 1", {}},
        {"# 1000 1", {}},
        {"\"1000\" \"1\"", {}},
        {"SENS 1000 1", {}},
        {"sensitivity 1000 1", {}},
        // Decimal commas, told apart by the line's other separators.
        {"20,5\t-1,2", {{20.5f, 1.2f}}},
        {"20,5 -1,2", {{20.5f, 1.2f}}},
        {"20,5;-1,2;45,0", {{20.5f, 1.2f}}},
        {"1000,75\t0,5\t-12,25", {{1000.75f, -0.5f}}},
        {"1000,0.5 90", {{1000, -0.5f}}}, // a number with a point keeps its comma as a separator
        {"1000, 0.5", {{1000, -0.5f}}},
        {"1000,5,90", {{1000, -5.0f}}},
        {"20,5,-1,2", {}}, // reads both ways: skipped
        {"20,5,-1,2,45,0", {}},
        {"1000,0.5,90,1", {{1000, -0.5f}}},
    };
    // The ASSERT on the point count ends the whole test at the first mismatching line, so later
    // cases are not reported until it passes.
    for (const auto& c : cases)
    {
        const auto p = MicCalibration::parse (c.line);
        ASSERT_EQ (p.freqsHz.size (), c.points.size ()) << c.line;
        for (size_t i = 0; i < c.points.size (); ++i)
        {
            EXPECT_FLOAT_EQ (p.freqsHz[i], c.points[i].hz) << c.line;
            EXPECT_FLOAT_EQ (p.corrDb[i], c.points[i].corr) << c.line;
        }
    }
}

TEST (MicCalibrationParse, SensFactorHeader)
{
    struct Case
    {
        const char* text;
        bool has;
        float db;
    };
    // The header is found after an asterisk, a hash or a quote, but not in upper case and not
    // after a number. A header whose value cannot be read still sets hasSens, with 0 dB, and a
    // later header replaces an earlier one.
    const Case cases[] = {
        {"*Sens Factor =-1.5dB", true, -1.5f},
        {"*Sens Factor=-1.5dB, SERNO: 8000123", true, -1.5f},
        {"\"Sens Factor = 2.5e-1 dB\"", true, 0.25f},
        {"SENS FACTOR = 2", false, 0.0f},
        {"* Sens Factor", true, 0.0f},
        {"# Sens Factor = abc", true, 0.0f},
        {"*Sens Factor = -1\n*Sens Factor = -2.75dB", true, -2.75f},
        {"1000 Sens Factor = 3", false, 0.0f}, // a data line, not a header
    };
    for (const auto& c : cases)
    {
        const auto p = MicCalibration::parse (c.text);
        EXPECT_EQ (p.hasSens, c.has) << c.text;
        EXPECT_FLOAT_EQ (p.sensDb, c.db) << c.text;
    }
}

TEST (MicCalibrationParse, LineEndingsOfEveryKind)
{
    // Bare CR, CRLF and LF each end a line, and the empty lines between them add no points, so 400
    // lands fourth.
    const auto p = MicCalibration::parse ("100 1\r200 2\r\n300 3\n\n\r\r400 4");
    ASSERT_EQ (p.freqsHz.size (), 4u);
    EXPECT_FLOAT_EQ (p.freqsHz[3], 400.0f);
}

TEST (MicCalibrationParse, SummaryText)
{
    // 200 points evenly spaced in log frequency from 10 Hz to 20 kHz; the last one is set exactly
    // so that float rounding in pow cannot move the upper label.
    std::vector<float> f;
    for (int i = 0; i < 200; ++i)
        f.push_back (10.0f * std::pow (2000.0f, (float) i / 199.0f));
    f.back () = 20000.0f;
    EXPECT_EQ (MicCalibration::makeSummary (f), juce::String::fromUTF8 ("10Hz ~ 20.0kHz  ·  200점"));
    // 5.5 rounds up to 6 Hz. 999.6 shows as 1000Hz while 1000 itself shows as 1.0kHz, so the
    // switch to kHz happens at 1000 before rounding.
    EXPECT_EQ (MicCalibration::makeSummary ({5.5f, 20.0f, 300.0f, 999.6f}),
               juce::String::fromUTF8 ("6Hz ~ 1000Hz  ·  4점"));
    EXPECT_EQ (MicCalibration::makeSummary ({20.0f, 30.0f, 40.0f, 1000.0f}),
               juce::String::fromUTF8 ("20Hz ~ 1.0kHz  ·  4점"));
}

TEST_F (MicCalibrationFile, DecimalCommaFileReadsItsOwnNumbers)
{
    juce::String message;
    // The quoted header line gives no point. Tabs separate the columns here, so every comma is a
    // decimal comma: 20,5 reads as 20.5 Hz and shows as 21Hz in the summary.
    const auto f = write ("comma.txt", "\"Freq\"\t\"dB\"\n20,5\t-1,2\n100\t0,5\n1000\t0\n12500,0\t2,25\n");
    ASSERT_TRUE (cal->loadFile (f, message)) << message;
    EXPECT_EQ (cal->summary (), juce::String::fromUTF8 ("21Hz ~ 12.5kHz  ·  4점"));
    EXPECT_FLOAT_EQ (cal->correctionAt (20.5f), 1.2f);
    EXPECT_FLOAT_EQ (cal->correctionAt (100.0f), -0.5f);
    // Above the last point at 12.5 kHz, the correction holds that point's value, -2.25.
    EXPECT_FLOAT_EQ (cal->correctionAt (20000.0f), -2.25f);
}

TEST_F (MicCalibrationFile, LoadsAndInterpolatesInLogFrequency)
{
    // A successful load must leave the message argument as it was.
    juce::String message = "untouched";
    const auto f = standard ();
    ASSERT_TRUE (cal->loadFile (f, message));
    EXPECT_EQ (message, "untouched");
    EXPECT_TRUE (cal->isLoaded ());
    EXPECT_EQ (settings->getMicCalPath (), f.getFullPathName ());
    EXPECT_EQ (cal->fileName (), "standard.txt");
    EXPECT_EQ (cal->summary (), juce::String::fromUTF8 ("100Hz ~ 1.0kHz  ·  4점"));
    EXPECT_FALSE (cal->hasSensitivity ());

    struct Case
    {
        float hz, db, tol;
    };
    // Below 100 Hz and above 1000 Hz, the end values hold. Between points, the correction is
    // linear in log frequency: 316.23 Hz is halfway from 200 to 500 (log(316.23/200) / log(2.5) =
    // 0.5), giving 1.5 + 0.5 * 1 = 2.0, and 141.42 Hz, halfway from 100 to 200, gives 1.25.
    const Case cases[] = {
        {50, 1.0f, 0},      {100, 1.0f, 0},         {5000, 3.0f, 0},         {1000, 3.0f, 0},
        {500, 2.5f, 1e-6f}, {316.23f, 2.0f, 1e-4f}, {141.42f, 1.25f, 1e-4f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (cal->correctionAt (c.hz), c.db, c.tol) << c.hz;
}

TEST_F (MicCalibrationFile, PointsAreSortedAndEqualFrequenciesKept)
{
    juce::String message;
    // Equal frequencies keep their file order after sorting, and correctionAt at exactly 400 Hz
    // reads the first of them.
    ASSERT_TRUE (cal->loadFile (write ("dup.txt", "1000 -4\n100 -1\n400 -2\n400 -3\n"), message));
    // Sorted: 100 (1), 400 (2), 400 (3), 1000 (4).
    EXPECT_FLOAT_EQ (cal->correctionAt (400.0f), 2.0f);
    // 200 Hz lies half the log distance from 100 to 400 (ln 2 / ln 4), and the first 400 Hz point
    // bounds this side, so 1 + 0.5 * (2 - 1) = 1.5.
    const float below = cal->correctionAt (200.0f);
    EXPECT_NEAR (below, 1.0f + std::log (2.0f) / std::log (4.0f) * 1.0f, 1e-5);
    // 632.46 Hz is the log midpoint of 400 and 1000, and the later 400 Hz point (3) bounds this
    // side, giving 3.5.
    const float above = cal->correctionAt (632.46f);
    EXPECT_NEAR (above, 3.0f + 0.5f * 1.0f, 1e-4);
}

TEST_F (MicCalibrationFile, RefusedFilesChangeNothing)
{
    juce::String message;
    const auto good = standard ();
    ASSERT_TRUE (cal->loadFile (good, message));

    // Seeded generator, so the noise file is the same on every run.
    std::vector<uint8_t> binary (5000);
    std::mt19937 rng (5);
    for (auto& b : binary)
        b = (uint8_t) rng ();
    const auto binaryFile = writeBytes ("noise.bin", binary.data (), binary.size ());
    // Opening a pipe for reading waits until something writes to it.
    const auto fifo = dir.getChildFile ("pipe.txt");
    // Opening this pipe for reading would block the test, so loadFile has to refuse it from its
    // file type alone.
    ASSERT_EQ (mkfifo (fifo.getFullPathName ().toRawUTF8 (), 0600), 0);

    struct Case
    {
        const char* name;
        juce::File file;
        juce::String expected;
    };
    // Folders, pipes and devices get the same message as a missing file. The junk file keeps only
    // three points (0 Hz, 20 Hz at 99 dB and 200000 Hz are dropped) and is refused like an empty
    // one, while the four-point standard file loads.
    const Case cases[] = {
        {"empty path", juce::File (), notFound},
        {"missing", dir.getChildFile ("nothing.txt"), notFound},
        {"folder", dir, notFound},
        {"named pipe", fifo, notFound},
        {"device", juce::File ("/dev/null"), notFound},
        {"empty file", write ("empty.txt", ""), unreadable},
        {"binary", binaryFile, unreadable},
        {"three points among junk",
         write ("three.txt", "Freq dB\n* header\n100 1\n0 5\n200 2\n20 99\nabc\n300 3\n200000 1\n"), unreadable},
    };
    for (const auto& c : cases)
    {
        message.clear ();
        EXPECT_FALSE (cal->loadFile (c.file, message)) << c.name;
        EXPECT_EQ (message, c.expected) << c.name;
        // After each refusal, the stored path, the points and the reported name still belong to
        // standard.txt.
        EXPECT_EQ (settings->getMicCalPath (), good.getFullPathName ()) << c.name;
        EXPECT_NEAR (cal->correctionAt (316.23f), 2.0f, 1e-4) << c.name;
        EXPECT_EQ (cal->fileName (), "standard.txt") << c.name;
    }
}

TEST_F (MicCalibrationFile, SizeLimitIsExactlyFourMebibytes)
{
    juce::String data = "100 -1\n200 -1.5\n500 -2.5\n1000 -3\n";
    // 4 MiB (4 * 1024 * 1024 bytes). Spaces pad the data to exactly this size, which must load,
    // and one byte more must be refused.
    const int limit = 4194304;
    juce::String padded = data + juce::String::repeatedString (" ", limit - data.getNumBytesAsUTF8 ());
    ASSERT_EQ ((int) padded.getNumBytesAsUTF8 (), limit);
    juce::String message;
    EXPECT_TRUE (cal->loadFile (write ("exact.txt", padded), message)) << message;

    const auto over = write ("over.txt", padded + " ");
    EXPECT_EQ (over.getSize (), limit + 1);
    EXPECT_FALSE (cal->loadFile (over, message));
    EXPECT_EQ (message, tooLarge);
    // The refused file leaves the exact-size file loaded.
    EXPECT_EQ (cal->fileName (), "exact.txt");
}

TEST_F (MicCalibrationFile, ReadsByteOrderMarksAndUtf16)
{
    // The header carries non-ASCII text before its key words, so each encoding is checked on more
    // than plain digits.
    const juce::String text =
        juce::String::fromUTF8 ("* 마이크 Sens Factor =-1.5dB\n100\t-1\n200\t-1.5\n500\t-2.5\n1000\t-3\n");
    std::vector<std::pair<const char*, juce::MemoryBlock>> files;

    juce::MemoryBlock utf8Bom;
    // UTF-8 byte order mark, followed by the UTF-8 bytes.
    utf8Bom.append ("\xef\xbb\xbf", 3);
    utf8Bom.append (text.toRawUTF8 (), text.getNumBytesAsUTF8 ());
    files.push_back ({"utf8 bom", utf8Bom});

    // Builds UTF-16 in either byte order, with or without a mark. Each character is written as one
    // 16-bit unit, which holds because every character of the text lies below U+10000.
    auto utf16 = [&] (bool littleEndian, bool bom)
    {
        juce::MemoryBlock m;
        if (bom)
        {
            // Mark bytes: FF FE for little endian, FE FF for big endian.
            const uint8_t b[2] = {(uint8_t) (littleEndian ? 0xff : 0xfe), (uint8_t) (littleEndian ? 0xfe : 0xff)};
            m.append (b, 2);
        }
        for (auto p = text.getCharPointer (); !p.isEmpty (); ++p)
        {
            const auto c = (uint16_t) *p;
            const uint8_t b[2] = {(uint8_t) (littleEndian ? c & 0xff : c >> 8),
                                  (uint8_t) (littleEndian ? c >> 8 : c & 0xff)};
            m.append (b, 2);
        }
        return m;
    };
    files.push_back ({"utf16 le bom", utf16 (true, true)});
    files.push_back ({"utf16 be bom", utf16 (false, true)});
    files.push_back ({"utf16 le", utf16 (true, false)});
    files.push_back ({"utf16 be", utf16 (false, false)});

    for (const auto& [name, data] : files)
    {
        // Cleared before each load, so the checks after it can only pass on this file's own points
        // and header.
        cal->clear ();
        juce::String message;
        // The same name every round; writeBytes replaces the earlier content.
        const auto f = writeBytes ("cal.txt", data.getData (), data.getSize ());
        ASSERT_TRUE (cal->loadFile (f, message)) << name << ": " << message;
        EXPECT_NEAR (cal->correctionAt (316.23f), 2.0f, 1e-4) << name;
        EXPECT_TRUE (cal->hasSensitivity ()) << name;
        EXPECT_FLOAT_EQ (cal->sensitivityDb (), -1.5f) << name;
    }
}

TEST_F (MicCalibrationFile, FileNameIsTheLastComponentWhileTheFileExists)
{
    juce::String message;
    // A non-ASCII file name with spaces in it.
    const auto korean = dir.getChildFile (juce::String::fromUTF8 ("측정 마이크 7123.frd"));
    korean.replaceWithText ("100 -1\n200 -1.5\n500 -2.5\n1000 -3\n");
    ASSERT_TRUE (cal->loadFile (korean, message));
    EXPECT_EQ (cal->fileName (), juce::String::fromUTF8 ("측정 마이크 7123.frd"));
    korean.deleteFile ();
    // fileName is empty once the file is gone, yet the points already read stay in use.
    EXPECT_EQ (cal->fileName (), "");
    EXPECT_TRUE (cal->isLoaded ()); // the points stay in memory
    EXPECT_NEAR (cal->correctionAt (316.23f), 2.0f, 1e-4);
}

TEST_F (MicCalibrationFile, ApplyToSpectrumAddsTheCorrectionPerBin)
{
    std::vector<float> one{-50.0f};
    std::vector<float> flat (9, -40.0f);
    // Without a calibration, the spectrum is left as it is.
    cal->applyToSpectrum (flat, 48000); // no calibration: nothing
    EXPECT_EQ (flat, std::vector<float> (9, -40.0f));

    juce::String message;
    ASSERT_TRUE (cal->loadFile (standard (), message));
    cal->applyToSpectrum (one, 48000);
    // A one-bin spectrum and a rate of 0 are both left unchanged, even with a calibration loaded.
    EXPECT_EQ (one, std::vector<float>{-50.0f});
    cal->applyToSpectrum (flat, 0.0);
    EXPECT_EQ (flat, std::vector<float> (9, -40.0f));

    // 2049 bins up to 1000 Hz: bin i is at i * 1000/2048 Hz.
    std::vector<float> spectrum (2049, -40.0f);
    cal->applyToSpectrum (spectrum, 2000.0);
    for (size_t i : {(size_t) 1, (size_t) 205, (size_t) 647, (size_t) 1024, (size_t) 2048})
        EXPECT_FLOAT_EQ (spectrum[i], -40.0f + cal->correctionAt ((float) i * 1000.0f / 2048.0f)) << i;
    // Bin 0 (0 Hz) reads the same as bin 1 (0.49 Hz), where the lowest correction holds; bin 2048
    // sits on the 1000 Hz point, so -40 + 3.
    EXPECT_FLOAT_EQ (spectrum[0], spectrum[1]);
    EXPECT_FLOAT_EQ (spectrum[2048], -37.0f);
}

TEST_F (MicCalibrationFile, ReloadAndClearFollowTheSettings)
{
    juce::String message;
    const auto f = standard ();
    // The path is written straight into the settings and then loaded from there.
    settings->setMicCalPath (f.getFullPathName ());
    cal->reloadFromSettings ();
    EXPECT_TRUE (cal->isLoaded ());
    EXPECT_EQ (cal->fileName (), "standard.txt");

    // clear drops the points and also empties the stored path.
    cal->clear ();
    EXPECT_FALSE (cal->isLoaded ());
    EXPECT_EQ (cal->correctionAt (500.0f), 0.0f);
    EXPECT_EQ (cal->summary (), "");
    EXPECT_EQ (settings->getMicCalPath (), "");

    settings->setMicCalPath (dir.getChildFile ("gone.txt").getFullPathName ());
    cal->reloadFromSettings ();
    EXPECT_FALSE (cal->isLoaded ());
    EXPECT_EQ (settings->getMicCalPath (), ""); // a path that no longer loads is forgotten
}

TEST (MicCalibration, ProcessWideInstanceWritesTheProcessWideSettings)
{
    // One instance per process, tied to the settings that getReferenceLevels returns; the test
    // clears it and deletes its file so nothing it stored outlives the test.
    auto& cal = getMicCalibration ();
    EXPECT_EQ (&cal, &getMicCalibration ());
    const auto f = juce::File::createTempFile (".txt");
    f.replaceWithText ("100 -1\n200 -1.5\n500 -2.5\n1000 -3\n");
    juce::String message;
    ASSERT_TRUE (cal.loadFile (f, message));
    EXPECT_EQ (getReferenceLevels ().getMicCalPath (), f.getFullPathName ());
    cal.clear ();
    EXPECT_EQ (getReferenceLevels ().getMicCalPath (), "");
    f.deleteFile ();
}
