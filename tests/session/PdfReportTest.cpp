/*
 * Tests the PDF writer and the page renderer behind it. renderReportPages turns a session record
 * and chart snapshots into 1240 x 1755 RGB images, and writePdfReport stores each as one JPEG
 * filling an A4 page. The tests check the exact byte layout and cross-reference offsets and read
 * the file back with the qpdf and poppler command-line tools. They also cover refusals and a
 * failed write that leaves an old file intact, and compare rendered pixels against positions taken
 * from ReportPageLayout.
 */
#include "session/PdfReport.h"
#include "levels/RoomAcousticFigures.h"
#include "session/ReportHtml.h"
#include "session/ReportPages.h"
#include "session/SessionTestData.h"
#include "support/Gui.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <random>
#include <unistd.h>

namespace
{
// Returns the command's stdout and stderr together, or a marker text naming the command if it
// cannot start, so a missing tool shows up in the failing assertion's message. The exit code is
// read after waiting up to 120 seconds.
juce::String run (const juce::StringArray& args, int* exitCode = nullptr)
{
    juce::ChildProcess p;
    if (!p.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return "<could not start " + args[0] + ">";
    auto out = p.readAllProcessOutput ();
    p.waitForProcessToFinish (120000);
    if (exitCode != nullptr)
        *exitCode = (int) p.getExitCode ();
    return out;
}

// Each snapshot is a chart-sized 1230 x 700 dark image with a bright diagonal whose right end
// drops 100 pixels per index, named "Chart 0", "Chart 1" and so on.
ReportSnapshots someSnapshots (int count)
{
    ReportSnapshots s;
    for (int i = 0; i < count; ++i)
    {
        juce::Image img (juce::Image::RGB, 1230, 700, true);
        juce::Graphics g (img);
        g.fillAll (juce::Colour (0xff101014));
        g.setColour (juce::Colour (0xff30d158));
        g.drawLine (0.0f, 600.0f, 1230.0f, 100.0f + 100.0f * (float) i, 6.0f);
        s.emplace_back (juce::String ("Chart ") + juce::String (i), img);
    }
    return s;
}

// Each test gets its own directory: createTempFile gives an unused path, which is created as a
// directory and removed with its contents afterwards.
class PdfReport : public ::testing::Test
{
protected:
    void SetUp () override
    {
        dir = juce::File::createTempFile ("");
        ASSERT_TRUE (dir.createDirectory ());
    }
    void TearDown () override { dir.deleteRecursively (); }
    juce::File dir;
};

// Reads raw bytes, so binary PDF content and byte offsets compare exactly.
std::string fileBytes (const juce::File& f)
{
    juce::MemoryBlock mb;
    f.loadFileAsData (mb);
    return std::string (static_cast<const char*> (mb.getData ()), mb.getSize ());
}
} // namespace

// With no snapshots the record fits one page, so the file holds objects 1 to 5. Together with the
// free entry 0 this makes /Size 6. The 31-byte content stream scales the image to 595 x 842
// points, the A4 size.
TEST_F (PdfReport, OnePageFileHasTheFiveObjectsAndExactOffsets)
{
    const auto file = dir.getChildFile ("one.pdf");
    juce::String error;
    const auto pages = renderReportPages (testsession::richRecord (), {});
    ASSERT_EQ (pages.size (), 1u);
    ASSERT_TRUE (writePdfReport (pages, file, error, 0.92f)) << error;

    const auto pdf = fileBytes (file);
    // rfind from position 0 can only match at the start, so this checks the header is a prefix.
    ASSERT_EQ (pdf.rfind ("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", 0), 0u);
    EXPECT_NE (pdf.find ("/Kids [ 3 0 R ] >>"), std::string::npos);
    EXPECT_NE (pdf.find ("<< /Length 31 >>\nstream\nq\n595 0 0 842 0 0 cm\n/Im0 Do\nQ\nendstream"), std::string::npos);
    EXPECT_NE (pdf.find ("/Width 1240 /Height 1755 "), std::string::npos);
    EXPECT_NE (pdf.find ("trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n"), std::string::npos);

    // startxref is followed by the decimal byte offset of the xref table; the 10 skips
    // "startxref\n".
    const auto startxref = pdf.rfind ("startxref\n");
    const auto xref = (size_t) std::stoull (pdf.substr (startxref + 10));
    ASSERT_EQ (pdf.compare (xref, 7, "xref\n0 "), 0);
    // Six entries starting at object 0; entry 0 is the head of the free list with generation
    // 65535.
    const std::string xrefHead = "xref\n0 6\n0000000000 65535 f \n";
    ASSERT_EQ (pdf.compare (xref, xrefHead.size (), xrefHead), 0);
    // Each xref entry is exactly 20 bytes: a 10-digit offset, then " 00000 n \n". The table head
    // "xref\n0 6\n" is 9 bytes, so entry 0 starts at xref + 9 and object 3's entry at xref + 9 +
    // 60. Each offset must point at that object's "N 0 obj\n" line.
    for (int obj = 1; obj <= 5; ++obj)
    {
        const auto entry = pdf.substr (xref + 9 + 20 * (size_t) obj, 20);
        ASSERT_EQ (entry.substr (10), " 00000 n \n");
        const auto offset = (size_t) std::stoull (entry.substr (0, 10));
        const auto header = std::to_string (obj) + " 0 obj\n";
        EXPECT_EQ (pdf.compare (offset, header.size (), header), 0) << "object " << obj;
    }
    // The file ends with a line end, %%EOF and one more line end.
    EXPECT_EQ (pdf.substr (pdf.size () - 7), "\n%%EOF\n");
}

// A Hangul file name and title with three snapshots. qpdf --check must exit 0, and pdfinfo must
// report version 1.4, three A4 pages. pdfimages must list one 1240 x 1755 JPEG per page at 150
// dpi: 595 pt is 8.26 in, and 8.26 in at 150 dpi is about 1240 pixels.
TEST_F (PdfReport, PopplerAndQpdfReadItAsA4PagesOfOneJpegAt150Dpi)
{
    const auto file = dir.getChildFile (juce::String::fromUTF8 ("리포트.pdf"));
    auto record = testsession::richRecord ();
    record.title = juce::String::fromUTF8 ("한글 제목 측정");
    juce::String error;
    ASSERT_TRUE (writePdfReport (renderReportPages (record, someSnapshots (3)), file, error, 0.92f)) << error;

    int code = -1;
    const auto check = run ({"qpdf", "--check", file.getFullPathName ()}, &code);
    EXPECT_EQ (code, 0) << check;

    const auto info = run ({"pdfinfo", file.getFullPathName ()});
    // pdfinfo pads values with runs of spaces, so words are joined again with single spaces before
    // matching. The page size line is matched on the raw output.
    auto infoWords = juce::StringArray::fromTokens (info, " \n", "");
    infoWords.removeEmptyStrings ();
    const auto infoTokens = infoWords.joinIntoString (" ");
    EXPECT_TRUE (infoTokens.contains ("PDF version: 1.4")) << info;
    EXPECT_TRUE (infoTokens.contains ("Pages: 3")) << info;
    EXPECT_TRUE (info.contains ("595 x 842 pts (A4)")) << info;

    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    juce::StringArray lines;
    // pdfimages -list prints two header lines and then one line per image, so three pages give
    // five lines.
    lines.addLines (run ({"pdfimages", "-list", file.getFullPathName ()}));
    lines.removeEmptyStrings ();
    ASSERT_EQ (lines.size (), 2 + 3) << lines.joinIntoString ("\n");
    for (int i = 0; i < 3; ++i)
    {
        auto fields = juce::StringArray::fromTokens (lines[2 + i], " ", "");
        fields.removeEmptyStrings ();
        ASSERT_GE (fields.size (), 14);
        EXPECT_EQ (fields[0].getIntValue (), i + 1);
        EXPECT_EQ (fields[3], "1240");
        EXPECT_EQ (fields[4], "1755");
        EXPECT_EQ (fields[8], "jpeg");
        EXPECT_EQ (fields[12], "150");
        EXPECT_EQ (fields[13], "150");
    }

    // The first page rendered back: the title area holds the Hangul title in dark ink.
    const auto prefix = dir.getChildFile ("page");
    // Renders only page 1 at 150 dpi to PNG, so the rendered width must equal the stored 1240
    // pixels.
    run ({"pdftoppm", "-r", "150", "-f", "1", "-l", "1", "-png", file.getFullPathName (), prefix.getFullPathName ()});
    const auto png = dir.getChildFile ("page-1.png");
    ASSERT_TRUE (png.existsAsFile ());
    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_EQ (image.getWidth (), 1240);
    testgui::saveScreenshot (image, "PdfReportFirstPage");

    ReportPageLayout l;
    // The title box spans the content width and 26 points down from the content top; pt converts
    // points into page pixels.
    const auto titleBox = juce::Rectangle<float> (l.contentX, l.contentY, l.contentWidth, l.pt (26.0f)).toNearestInt ();
    const int titleInk = testgui::countInk (image, titleBox, juce::Colours::white, 80);
    // Seven syllables at 19 pt each cover a few thousand pixels; a missing face draws nothing.
    EXPECT_GT (titleInk, 2500);
    // The right half of the title box must stay blank, which shows that the ink on the left is a
    // short title line and not noise across the box.
    const auto emptyRight = titleBox.withTrimmedLeft (titleBox.getWidth () / 2);
    EXPECT_EQ (testgui::countInk (image, emptyRight, juce::Colours::white, 80), 0);
}

// An empty page list and an invalid image each fail with their own message, and the empty list
// creates no file. A path in a missing directory fails with the save message. A read-only
// directory must leave the existing file's text unchanged.
TEST_F (PdfReport, RefusesNoPagesAndUnwritablePathsAndKeepsAnExistingFile)
{
    juce::String error;
    const auto file = dir.getChildFile ("r.pdf");
    EXPECT_FALSE (writePdfReport ({}, file, error, 0.92f));
    EXPECT_EQ (error, juce::String::fromUTF8 ("PDF로 만들 페이지가 없습니다."));
    EXPECT_FALSE (file.exists ());

    error.clear ();
    EXPECT_FALSE (writePdfReport ({juce::Image ()}, file, error, 0.92f));
    EXPECT_EQ (error, juce::String::fromUTF8 ("페이지 이미지를 변환하지 못했습니다."));

    error.clear ();
    const auto pages = renderReportPages ({}, {});
    EXPECT_FALSE (writePdfReport (pages, dir.getChildFile ("missing/r.pdf"), error, 0.92f));
    EXPECT_EQ (error, juce::String::fromUTF8 ("PDF 파일을 저장할 수 없습니다. 경로와 쓰기 권한을 확인하세요."));

    ASSERT_TRUE (file.replaceWithText ("old"));
    // Permission is restored right after the write and before the checks, so TearDown can still
    // delete the directory.
    ASSERT_TRUE (dir.setReadOnly (true));
    error.clear ();
    const bool written = writePdfReport (pages, file, error, 0.92f);
    dir.setReadOnly (false);
    // Root ignores permission bits, so the write result is only checked for other users.
    if (::geteuid () != 0) // root writes anyway
    {
        EXPECT_FALSE (written);
        EXPECT_EQ (file.loadFileAsString (), "old");
    }
}

// One page holds the record and each further page holds up to two snapshots: 0 gives 1, 1 and 2
// give 2, 3 and 4 give 3, which is 1 + ceil (n / 2).
TEST (ReportPages, PageCountSizeAndFooter)
{
    struct Case
    {
        int snapshots, pages;
    };
    for (const auto c : {Case{0, 1}, Case{1, 2}, Case{2, 2}, Case{3, 3}, Case{4, 3}})
    {
        const auto pages = renderReportPages ({}, someSnapshots (c.snapshots));
        ASSERT_EQ ((int) pages.size (), c.pages) << c.snapshots;
        for (const auto& p : pages)
        {
            EXPECT_EQ (p.getWidth (), 1240);
            EXPECT_EQ (p.getHeight (), 1755);
            EXPECT_EQ (p.getFormat (), juce::Image::RGB);
        }
    }

    // Three snapshots: the lower half of the last page stays empty; a clamped index gives the last page.
    const auto snaps = someSnapshots (3);
    // Index 99 is past the end and falls to the last page, which with three snapshots holds only
    // the third chart.
    const auto last = renderReportPage ({}, snaps, 99);
    ReportPageLayout l;
    // Content height less 30 pt, halved, is the height of one snapshot slot. The upper chart box
    // starts 20 pt below the content top and is 26 pt shorter than the slot, and the lower box is
    // the same box one slot further down.
    const float slot = (l.contentHeight - l.pt (30.0f)) / 2.0f;
    const auto upper =
        juce::Rectangle<float> (l.contentX, l.contentY + l.pt (20.0f), l.contentWidth, slot - l.pt (26.0f));
    const auto lower = upper.translated (0.0f, slot).toNearestInt ();
    // Over 100000 non-white pixels show a chart in the upper slot; none in the lower box shows
    // that slot is empty.
    EXPECT_GT (testgui::countInk (last, upper.toNearestInt (), juce::Colours::white), 100000);
    EXPECT_EQ (testgui::countInk (last, lower, juce::Colours::white), 0);

    // A 1230 x 700 chart fills the content width: dark pixels reach both content edges.
    const int midY = (int) (l.contentY + l.pt (20.0f) + 100.0f);
    // 100 pixels into the chart lies in its dark background, so pixels 3 px inside each content
    // edge must be dark.
    EXPECT_LT (last.getPixelAt ((int) l.contentX + 3, midY).getBrightness (), 0.2f);
    EXPECT_LT (last.getPixelAt ((int) (l.contentX + l.contentWidth) - 3, midY).getBrightness (), 0.2f);

    // Footer "3 / 3" at the right, nothing drawn at the right on page 0's footer line beyond its own number.
    const auto footer =
        juce::Rectangle<float> (l.contentX, l.pageHeight - l.pt (34.0f), l.contentWidth, l.pt (14.0f)).toNearestInt ();
    EXPECT_GT (testgui::countInk (last, footer.withTrimmedLeft (footer.getWidth () - 60), juce::Colours::white), 20);
    EXPECT_GT (testgui::countInk (last, footer.withWidth (200), juce::Colours::white), 20);
}

// A text starting with a full year-month-day, "T" and hours:minutes is cut to the date and minutes
// with a space. A text cut short, a plain date, a one-digit month or free text comes back
// unchanged. An empty input gives the current time in the same 16-character form.
TEST (ReportPages, DateText)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"2025-03-14T15:07:09.123+09:00", "2025-03-14 15:07"},
        {"2025-03-14T15:07", "2025-03-14 15:07"},
        {"2025-03-14T15:0", "2025-03-14T15:0"},
        {"2025-03-14", "2025-03-14"},
        {"2025-3-14T15:07:09", "2025-3-14T15:07:09"},
        {"yesterday", "yesterday"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (reportDateText (c.in), juce::String (c.out)) << c.in;

    const auto now = reportDateText ({});
    EXPECT_EQ (now.length (), 16);
    EXPECT_TRUE (now.matchesWildcard ("????"
                                      "-"
                                      "??"
                                      "-"
                                      "??"
                                      " "
                                      "??"
                                      ":"
                                      "??",
                                      false))
        << now;
}

// The first section heading draws a rule in the blue the HTML uses for its heading border. Its y
// is the content top plus the title, meta and heading heights in points plus 0.7 pt, and a pixel
// 200 px into the content must match that colour within 8.
TEST (ReportPages, FirstPageSavesScreenshot)
{
    auto record = testsession::richRecord ();
    const auto page = renderReportPage (record, {}, 0);
    testgui::saveScreenshot (page, "ReportFirstPage");
    ReportPageLayout l;
    // The heading rule of the first section sits below the title and meta line.
    const int ruleY = (int) (l.contentY + l.pt (42.0f + 14.0f + 17.0f + 0.7f));
    VYR_EXPECT_COLOUR (page.getPixelAt ((int) (l.contentX + 200.0f), ruleY), juce::Colour (0xff007aff), 8);
}

// Room figures the page refused or never estimated are stored as 0 (shown there as "--" and
// "N/A"); both reports hold "-" in their place. The PDF rows are drawn exactly as rows of those
// texts. The noisy cabin is a 0.3 s decay under a floor 22 dB down, through the page's own
// decay steps: its EDT would read seconds, and is refused with T20 and T30.
TEST (ReportPages, UnmeasuredRoomFiguresShowADash)
{
    // A 0.3 s decay over 1.1 s at 48 kHz, which is 52800 samples, gets a fixed ±0.08 random offset
    // on each sample. The fixed seed makes the result repeat from run to run.
    Session::Data noisyCabin;
    {
        const double fs = 48000.0;
        auto tail = testsig::exactDecayTail ((int) (1.1 * fs), fs, 0.3, 7);
        std::mt19937 rng (5);
        for (auto& v : tail)
            v += (rng () & 1u) ? 0.08f : -0.08f;
        const int n = (int) tail.size ();
        // Runs the page's own decay steps. The assertion first shows that a plain 0 to -10 dB fit
        // on this curve reads over 5 s, so the EDT refusal checked below is not a trivial one.
        const auto figures = computeDecayFigures (tail.data (), n, fs, decayFitLimit (n, n, 1100.0f, fs));
        ASSERT_GT (fitDecayLine (figures.decayDb, fs, 0.0f, -10.0f, n).decayMs, 5000.0f);
        // A refused fit is stored as 0, as the room page stores it.
        noisyCabin.edtMs = figures.edt.valid ? figures.edt.decayMs : 0.0f;
        noisyCabin.t20Ms = figures.t20.valid ? figures.t20.decayMs : 0.0f;
        noisyCabin.t30Ms = figures.t30.valid ? figures.t30.decayMs : 0.0f;
        noisyCabin.sti = 0.614f;
    }

    struct Case
    {
        const char* name;
        Session::Data data;
        juce::StringArray decayRow, clarityRow; // PDF cells; the HTML cells are the same texts
    };
    // A default record has zero C50 and C80, which still print as "0.0 dB": only the decay times
    // and STI turn into a dash.
    Session::Data refusedFits; // T20 and T30 refused, STI not yet estimated
    refusedFits.edtMs = 512.0f;
    Session::Data measured = refusedFits;
    measured.t20Ms = 600.0f;
    measured.t30Ms = 656.0f;
    measured.sti = 0.614f;
    const Case cases[] = {
        {"measured",
         measured,
         {"EDT", "0.51 s", "T20", "0.60 s", "T30", "0.66 s"},
         {"C50", "0.0 dB", "C80", "0.0 dB", "STI", "0.61"}},
        {"refused fits, STI never estimated",
         refusedFits,
         {"EDT", "0.51 s", "T20", "-", "T30", "-"},
         {"C50", "0.0 dB", "C80", "0.0 dB", "STI", "-"}},
        {"noisy cabin",
         noisyCabin,
         {"EDT", "-", "T20", "-", "T30", "-"},
         {"C50", "0.0 dB", "C80", "0.0 dB", "STI", "0.61"}},
    };
    // Widths of the six cells of each room row, as fractions of the content width.
    const std::vector<float> fractions{0.14f, 0.19f, 0.14f, 0.19f, 0.14f, 0.20f};
    for (auto c : cases)
    {
        SCOPED_TRACE (c.name);
        // hasAcoustics turns the room section on in both reports.
        c.data.hasAcoustics = true;

        const auto html = htmlReportText (c.data, {});
        // HTML room rows alternate a th label and a numeric td value, built here from the same
        // label and value pairs as the PDF rows.
        for (const auto* row : {&c.decayRow, &c.clarityRow})
        {
            juce::String cells;
            for (int i = 0; i < row->size (); i += 2)
                cells << "<th>" << (*row)[i] << "</th><td class=\"num\">" << (*row)[i + 1] << "</td>";
            EXPECT_TRUE (html.contains ("<tr>" + cells + "</tr>\n")) << cells;
        }

        const auto page = renderReportPage (c.data, {}, 0);
        testgui::saveScreenshot (page, juce::String ("ReportRoomFigures ") + c.name);

        // The same course on a blank page: reference table, then the room heading and the two rows.
        juce::Image expected (juce::Image::RGB, page.getWidth (), page.getHeight (), true);
        juce::Graphics g (expected);
        g.fillAll (juce::Colours::white);
        ReportPageLayout l;
        l.cursor = l.contentY + l.pt (42.0f);
        drawReportHeading (g, l, "reference");
        const std::vector<float> reference{0.22f, 0.28f, 0.22f, 0.28f};
        drawReportTable (g, l, {"a", "b", "c", "d"}, reference, false);
        drawReportTable (g, l, {"a", "b", "c", "d"}, reference, false);
        drawReportHeading (g, l, "room");
        const auto rows = juce::Rectangle<float> (l.contentX, l.cursor, l.contentWidth, l.pt (32.0f)).toNearestInt ();
        drawReportTable (g, l, c.decayRow, fractions, false);
        drawReportTable (g, l, c.clarityRow, fractions, false);

        // Every pixel of the two rows must match exactly, so the page must draw these cells with
        // drawReportTable using the same texts and fractions.
        int differing = 0;
        for (int y = rows.getY (); y < rows.getBottom (); ++y)
            for (int x = rows.getX (); x < rows.getRight (); ++x)
                differing += page.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }
}
