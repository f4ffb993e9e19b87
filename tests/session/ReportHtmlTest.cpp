/*
 * Tests the HTML report: escapeHtml, PNG embedding through imageToPngBase64, and the exact text
 * htmlReportText gives for a minimal job. It also checks the conditional channel, distortion,
 * room, snapshot and notes sections and their order. writeHtmlReport must produce CRLF files and
 * keep an old file when a write fails.
 */
#include "session/ReportHtml.h"
#include "session/FileSizeLimit.h"
#include "session/SessionTestData.h"

#include <gtest/gtest.h>

namespace
{
juce::String k (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}

bool contains (const juce::String& text, const juce::String& piece)
{
    return text.contains (piece);
}

// id and name both take the label. SNR is fixed at 41.26, so each row prints 41.3 dB.
SweepChannelResult channel (const char* name, float delayMs, bool positive, bool certain)
{
    SweepChannelResult c;
    c.id = name;
    c.name = name;
    c.delayMs = delayMs;
    c.snrDb = 41.26f;
    c.polarityPositive = positive;
    c.polarityCertain = certain;
    return c;
}

// Fills the whole image with one colour, so any pixel can be checked against it.
juce::Image picture (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, w, h, false);
    image.clear (image.getBounds (), colour);
    return image;
}
} // namespace

// Only &, <, > and the double quote are replaced; the apostrophe and Korean pass through, and an
// existing entity is escaped again.
TEST (HtmlReport, EscapeHtmlReplacesTheFourCharactersOnly)
{
    EXPECT_EQ (escapeHtml ("a & b < c > d \"e\" 'f'"), "a &amp; b &lt; c &gt; d &quot;e&quot; 'f'");
    EXPECT_EQ (escapeHtml ("&amp;"), "&amp;amp;");
    EXPECT_EQ (escapeHtml (k ("측정")), k ("측정"));
}

// An invalid image gives an empty string. A valid one decodes to a PNG of the same size and
// colour, and the text has no spaces or line breaks, so it fits inside a data URL.
TEST (HtmlReport, PngBase64DecodesToThePicture)
{
    EXPECT_TRUE (imageToPngBase64 (juce::Image ()).isEmpty ());
    const auto text = imageToPngBase64 (picture (123, 45, juce::Colours::red));
    juce::MemoryOutputStream bytes;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (bytes, text));
    const auto decoded = juce::ImageFileFormat::loadFrom (bytes.getData (), bytes.getDataSize ());
    ASSERT_TRUE (decoded.isValid ());
    EXPECT_EQ (decoded.getWidth (), 123);
    EXPECT_EQ (decoded.getHeight (), 45);
    EXPECT_EQ (decoded.getPixelAt (60, 20).getARGB (), 0xffff0000u);
    EXPECT_FALSE (text.containsAnyOf ("\r\n "));
}

// With no channels, distortion, room figures, snapshots or notes, the page holds only head, style,
// heading, meta line, reference table and footer. Reference levels round to one decimal, -12.04 to
// -12.0, and an uncalibrated mic shows its file name after the fixed text.
TEST (HtmlReport, JobTextsOnlyGiveHeadStyleHeadingMetaReferenceAndFooter)
{
    Session::Data d;
    d.title = "Job 1";
    d.vehicle = "Sonata";
    d.version = "0.4.2";
    d.outputRefDBFS = -18.3f;
    d.targetSPL = 85.0f;
    d.inputTargetDBFS = -12.04f;
    d.micCalFile = "mic.txt";
    const auto html = htmlReportText (d, {});

    const auto expected =
        juce::String ("<!DOCTYPE html>\n<html lang=\"ko\"><head><meta charset=\"utf-8\">\n<title>Job 1</title>\n"
                      "<style>\n"
                      "body{font-family:-apple-system,'Malgun Gothic',sans-serif;color:#1d1d1f;margin:0;padding:32px;"
                      "max-width:1000px;margin:0 auto;line-height:1.6}\n"
                      "h1{font-size:24px;margin:0 0 4px}h2{font-size:17px;margin:28px 0 10px;border-bottom:2px solid "
                      "#007AFF;padding-bottom:6px}\n"
                      ".meta{color:#6e6e73;font-size:14px;margin-bottom:24px}\n"
                      "table{border-collapse:collapse;width:100%;margin:10px 0;font-size:14px}\n"
                      "th,td{border:1px solid #d2d2d7;padding:7px 10px;text-align:left}\n"
                      "th{background:#f5f5f7;font-weight:600}\n"
                      "td.num{text-align:right;font-variant-numeric:tabular-nums}\n"
                      ".ok{color:#1e7b37;font-weight:600}.bad{color:#b23a2f;font-weight:600}.warn{color:#8a6100;"
                      "font-weight:600}\n"
                      "img{max-width:100%;border:1px solid #d2d2d7;border-radius:8px;margin:8px 0}\n"
                      ".notes{background:#f5f5f7;border-radius:8px;padding:12px 16px;white-space:pre-wrap}\n"
                      "@media print{body{padding:0}h2{break-after:avoid}img{break-inside:avoid}}\n"
                      "</style></head><body>\n"
                      "<h1>Job 1</h1>\n"
                      "<div class=\"meta\">Sonata &middot;  &middot; VYR 0.4.2</div>\n") +
        k ("<h2>측정 기준</h2>\n<table>\n"
           "<tr><th>출력 기준</th><td>-18.3 dBFS</td><th>목표 음압</th><td>85.0 dB SPL</td></tr>\n"
           "<tr><th>입력 목표</th><td>-12.0 dBFS</td><th>마이크 보정</th><td>없음 / mic.txt</td></tr>\n"
           "</table>\n") +
        "<p style=\"margin-top:36px;color:#86868b;font-size:12px\">VYR - Quorvane</p>\n</body></html>\n";
    EXPECT_EQ (html, expected);
}

// An empty record falls back to default title and heading texts. A given title is escaped in both
// title and h1, the creation time is shown unchanged in the meta line, and a calibrated mic shows
// its offset, 12.26 as 12.3 dB.
TEST (HtmlReport, TitlesMetaAndCalibrationVariants)
{
    Session::Data d;
    auto html = htmlReportText (d, {});
    EXPECT_TRUE (contains (html, k ("<title>VYR 측정 리포트</title>")));
    EXPECT_TRUE (contains (html, k ("<h1>차량 오디오 측정 리포트</h1>")));
    EXPECT_TRUE (contains (html, "<div class=\"meta\"> &middot; VYR </div>"));

    d.title = "A & B <x> \"q\" 'y'";
    d.engineer = k ("김민수");
    d.createdAt = "2025-03-14T15:07:09.123+09:00";
    d.micCalibrated = true;
    d.micCalOffset = 12.26f;
    html = htmlReportText (d, {});
    EXPECT_TRUE (contains (html, "<title>A &amp; B &lt;x&gt; &quot;q&quot; 'y'</title>"));
    EXPECT_TRUE (contains (html, "<h1>A &amp; B &lt;x&gt; &quot;q&quot; 'y'</h1>"));
    EXPECT_TRUE (contains (
        html, k ("<div class=\"meta\">측정자 김민수 &middot; 2025-03-14T15:07:09.123+09:00 &middot; VYR </div>")));
    EXPECT_TRUE (contains (html, k ("<td>12.3 dB 오프셋</td></tr>")));
}

TEST (HtmlReport, ChannelDistortionAcousticsSnapshotsAndNotes)
{
    Session::Data d;
    // FL arrives 2.30 ms before FR, the latest. Sub, only 0.004 ms early, prints like FR as the
    // reference with zero, and its uncertain polarity gets the warn class.
    d.channels = {channel ("FL <tw>", 1.2f, true, true), channel ("FR", 3.5f, false, true),
                  channel ("Sub", 3.496f, true, false)};
    d.hasDistortion = true;
    // The worst-THD frequency is cut to 1234 Hz, not rounded, and the 0.0123% noise floor prints
    // as 0.012%.
    d.worstThdPct = 1.234f;
    d.worstThdHz = 1234.9f;
    d.worstRubPct = 0.5f;
    d.worstRubHz = 2000.0f;
    d.noiseFloorPct = 0.0123f;
    d.hasAcoustics = true;
    d.edtMs = 512.0f;
    d.t20Ms = 600.0f;
    d.t30Ms = 656.0f;
    d.c50Db = -1.5f;
    d.c80Db = 2.74f;
    d.sti = 0.614f;
    // Three band centres but two T20 values: the header lists all three (125, 1k, 16k) and the T20
    // row has just two cells.
    d.bandCentres = {125.0f, 1250.0f, 16000.0f};
    d.bandT20Ms = {700.0f, 450.0f};
    d.notes = "line 1\nline <2>";

    // The snapshot with an invalid image is left out entirely, its name included. The others are
    // escaped in both the h2 and the alt text.
    const ReportSnapshots shots = {{"Time Alignment", picture (40, 30, juce::Colours::green)},
                                   {"Missing", juce::Image ()},
                                   {"A \"B\"", picture (20, 10, juce::Colours::blue)}};
    const auto html = htmlReportText (d, shots);

    EXPECT_TRUE (contains (html, k ("<h2>채널별 측정 결과</h2>\n<table>\n<tr><th>채널</th><th>도달 시간</th><th>추가할 "
                                    "지연</th><th>SNR</th><th>극성</th></tr>\n")));
    EXPECT_TRUE (contains (html, k ("<tr><td>FL &lt;tw&gt;</td><td class=\"num\">1.20 ms</td><td class=\"num\">+2.30 "
                                    "ms</td><td class=\"num\">41.3 dB</td><td class=\"ok\">정상</td></tr>\n")));
    EXPECT_TRUE (contains (html, k ("<tr><td>FR</td><td class=\"num\">3.50 ms</td><td class=\"num\">기준 (0)</td><td "
                                    "class=\"num\">41.3 dB</td><td class=\"bad\">역상</td></tr>\n")));
    EXPECT_TRUE (contains (html, k ("<tr><td>Sub</td><td class=\"num\">3.50 ms</td><td class=\"num\">기준 (0)</td><td "
                                    "class=\"num\">41.3 dB</td><td class=\"warn\">판정 불가</td></tr>\n")));
    EXPECT_TRUE (contains (html, k ("</table>\n<p style=\"font-size:13px;color:#6e6e73\">‘추가할 지연’은 가장 늦게 "
                                    "도착하는 채널에 맞추기 위해 각 채널에 넣어야 할 DSP 지연값입니다.</p>\n")));

    EXPECT_TRUE (contains (html, k ("<h2>왜율</h2>\n<table>\n<tr><th>최대 THD</th><td>1.23% @ 1234 Hz</td><th>Rub "
                                    "&amp; Buzz</th><td>0.50% @ 2000 Hz</td></tr>\n<tr><th>측정 한계</th><td "
                                    "colspan=\"3\">0.012% (노이즈 플로어)</td></tr>\n</table>\n")));
    EXPECT_TRUE (
        contains (html, k ("<h2>실내 음향</h2>\n<table>\n<tr><th>EDT</th><td class=\"num\">0.51 s</td>"
                           "<th>T20</th><td class=\"num\">0.60 s</td><th>T30</th><td class=\"num\">0.66 s</td>"
                           "</tr>\n<tr><th>C50</th><td class=\"num\">-1.5 dB</td><th>C80</th><td "
                           "class=\"num\">2.7 dB</td><th>STI</th><td class=\"num\">0.61</td></tr>\n</table>\n")));
    EXPECT_TRUE (
        contains (html, k ("<table>\n<tr><th>밴드 (Hz)</th><th>125</th><th>1k</th><th>16k</th></tr>\n<tr><td>T20 "
                           "(s)</td><td class=\"num\">0.70</td><td class=\"num\">0.45</td></tr>\n</table>\n")));

    // Fits the room-acoustics page refused (stored as 0, shown there as "--") print as "-", not 0.00 s.
    auto refused = d;
    // A refused band value prints as "-" too, while its neighbour keeps 0.70.
    refused.t20Ms = refused.t30Ms = 0.0f;
    refused.bandT20Ms = {700.0f, 0.0f};
    const auto refusedHtml = htmlReportText (refused, {});
    EXPECT_TRUE (contains (refusedHtml, "<th>EDT</th><td class=\"num\">0.51 s</td><th>T20</th><td class=\"num\">-</td>"
                                        "<th>T30</th><td class=\"num\">-</td></tr>\n"));
    EXPECT_TRUE (
        contains (refusedHtml, "<tr><td>T20 (s)</td><td class=\"num\">0.70</td><td class=\"num\">-</td></tr>"));

    EXPECT_TRUE (contains (html, "<h2>Time Alignment</h2>\n<img alt=\"Time Alignment\" src=\"data:image/png;base64," +
                                     imageToPngBase64 (shots[0].second) + "\">\n"));
    EXPECT_FALSE (contains (html, "Missing"));
    EXPECT_TRUE (
        contains (html, "<h2>A &quot;B&quot;</h2>\n<img alt=\"A &quot;B&quot;\" src=\"data:image/png;base64,"));
    int images = 0;
    // Counts img tags: two valid snapshots give two.
    for (int at = html.indexOf ("<img"); at >= 0; at = html.indexOf (at + 1, "<img"))
        ++images;
    EXPECT_EQ (images, 2);
    EXPECT_TRUE (contains (html, k ("<h2>메모</h2>\n<div class=\"notes\">line 1\nline &lt;2&gt;</div>\n<p style=")));

    // Sections in order.
    const char* order[] = {"측정 기준",      "채널별 측정 결과", "왜율", "실내 음향",
                           "Time Alignment", "A &quot;B",        "메모", "VYR - Quorvane"};
    // Each section must start after the previous one.
    int last = -1;
    for (auto* piece : order)
    {
        const int at = html.indexOf (k (piece));
        EXPECT_GT (at, last) << piece;
        last = at;
    }
}

// The file starts with the doctype, and each LF is preceded by CR: the notes' bare LF and their
// existing CRLF both come out as one CRLF, "a\nb\r\nc" as "a\r\nb\r\nc".
TEST (HtmlReport, FileHasCrLfEverywhereAndAFailedWriteKeepsTheOldFile)
{
    juce::TemporaryFile dirHolder;
    const auto dir = dirHolder.getFile ();
    ASSERT_TRUE (dir.createDirectory ().wasOk ());
    const auto file = dir.getChildFile ("report.html");

    auto d = testsession::fixtureRecord ();
    d.notes = "a\nb\r\nc";
    juce::String error;
    ASSERT_TRUE (writeHtmlReport (d, file, {}, error)) << error;
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const std::string bytes ((const char*) block.getData (), block.getSize ());
    EXPECT_EQ (bytes.substr (0, 15), "<!DOCTYPE html>");
    EXPECT_EQ (bytes.substr (bytes.size () - 16), "</body></html>\r\n");
    for (size_t i = 0; i < bytes.size (); ++i)
    {
        if (bytes[i] == '\n')
        {
            // i - 1 is safe because the first byte is the '<' of the doctype, never a line end.
            ASSERT_EQ (bytes[i - 1], '\r') << "at " << i;
        }
    }
    EXPECT_NE (bytes.find ("a\r\nb\r\nc"), std::string::npos);

    // A write cut short by the size limit: the old report stays, the caller is told.
    const ReportSnapshots big = {{"Big", picture (600, 400, juce::Colours::orange)}};
    // Random opaque pixels barely compress, so the embedded PNG runs well past the 16384-byte
    // limit and the write is cut short.
    auto noisy = picture (600, 400, juce::Colours::black);
    juce::Random random (7);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            noisy.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt () | 0xff000000u));
    const auto outcome = testsession::runWithFileSizeLimit (
        16384,
        [&]
        {
            juce::String childError;
            const bool ok = writeHtmlReport (d, file, {{"Noise", noisy}}, childError);
            return ok || childError.isEmpty ();
        });
    EXPECT_EQ (outcome, testsession::ChildOutcome::reportedFailure);
    juce::MemoryBlock after;
    file.loadFileAsData (after);
    // The report written before must be byte for byte unchanged.
    EXPECT_TRUE (after == block);

    // A path inside a missing directory fails with the fixed report save message.
    EXPECT_FALSE (writeHtmlReport (d, dir.getChildFile ("none").getChildFile ("r.html"), big, error));
    EXPECT_EQ (error, k ("리포트를 저장할 수 없습니다. 경로와 쓰기 권한을 확인하세요."));
    dir.deleteRecursively ();
}
