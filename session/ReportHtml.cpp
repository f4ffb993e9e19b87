/*
 * Assembles the HTML report as one juce::String: the head and inline style, the title and meta
 * line, and the reference table. Then come the channel, distortion and room sections, each
 * included only when the data calls for it, every snapshot as an embedded PNG, and the notes. Text
 * from the data goes through escapeHtml before insertion, apart from the channel name used for the
 * distortion sweep, which is not printed here. writeHtmlReport converts line feeds to CR LF and
 * replaces the file only when every write succeeds.
 */
#include "session/ReportHtml.h"

#include "session/FileReplace.h"
#include "session/ReportNumbers.h"

#include <algorithm>

namespace
{
using reportNumbers::decaySeconds;
using reportNumbers::fixed;
using reportNumbers::stiIndex;
using reportNumbers::truncated;

juce::String k (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}

// Each entry is written with a line feed after it. The last entry also closes the head and opens
// the body, so the h1 follows directly.
const char* const styleLines[] = {
    "<style>",
    "body{font-family:-apple-system,'Malgun Gothic',sans-serif;color:#1d1d1f;margin:0;padding:32px;max-width:1000px;"
    "margin:0 auto;line-height:1.6}",
    "h1{font-size:24px;margin:0 0 4px}h2{font-size:17px;margin:28px 0 10px;border-bottom:2px solid "
    "#007AFF;padding-bottom:6px}",
    ".meta{color:#6e6e73;font-size:14px;margin-bottom:24px}",
    "table{border-collapse:collapse;width:100%;margin:10px 0;font-size:14px}",
    "th,td{border:1px solid #d2d2d7;padding:7px 10px;text-align:left}",
    "th{background:#f5f5f7;font-weight:600}",
    "td.num{text-align:right;font-variant-numeric:tabular-nums}",
    ".ok{color:#1e7b37;font-weight:600}.bad{color:#b23a2f;font-weight:600}.warn{color:#8a6100;font-weight:600}",
    "img{max-width:100%;border:1px solid #d2d2d7;border-radius:8px;margin:8px 0}",
    ".notes{background:#f5f5f7;border-radius:8px;padding:12px 16px;white-space:pre-wrap}",
    "@media print{body{padding:0}h2{break-after:avoid}img{break-inside:avoid}}",
    "</style></head><body>",
};

void channelTable (juce::String& h, const Session::Data& data)
{
    // The latest arrival is the reference; each channel's added delay is that value minus its own.
    float latest = -1.0e9f;
    for (const auto& c : data.channels)
        latest = std::max (latest, c.delayMs);

    h << "<h2>" << k ("채널별 측정 결과") << "</h2>\n<table>\n<tr><th>" << k ("채널") << "</th><th>" << k ("도달 시간")
      << "</th><th>" << k ("추가할 지연") << "</th><th>SNR</th><th>" << k ("극성") << "</th></tr>\n";
    for (const auto& c : data.channels)
    {
        const float added = latest - c.delayMs;
        // A difference of up to 0.005 ms shows the reference label, so 3.500 against 3.497 reads
        // as the reference instead of +0.00 ms.
        const auto addedText = added > 0.005f ? "+" + fixed (added, 2) + " ms" : k ("기준 (0)");
        // The class selects a colour from styleLines: warn when polarity is uncertain, ok for
        // normal and bad for inverted.
        const char* polarityClass = !c.polarityCertain ? "warn" : (c.polarityPositive ? "ok" : "bad");
        const auto polarityText = !c.polarityCertain ? k ("판정 불가") : (c.polarityPositive ? k ("정상") : k ("역상"));

        h << "<tr><td>" << escapeHtml (c.name) << "</td>"
          << "<td class=\"num\">" << fixed (c.delayMs, 2) << " ms</td>"
          << "<td class=\"num\">" << addedText << "</td>"
          << "<td class=\"num\">" << fixed (c.snrDb, 1) << " dB</td>"
          << "<td class=\"" << polarityClass << "\">" << polarityText << "</td></tr>\n";
    }
    h << "</table>\n<p style=\"font-size:13px;color:#6e6e73\">"
      << k ("‘추가할 지연’은 가장 늦게 도착하는 채널에 맞추기 위해 각 채널에 넣어야 할 DSP 지연값입니다.") << "</p>\n";
}

void acousticsTable (juce::String& h, const Session::Data& data)
{
    h << "<h2>" << k ("실내 음향") << "</h2>\n<table>\n"
      << "<tr><th>EDT</th><td class=\"num\">" << decaySeconds (data.edtMs, " s") << "</td>"
      << "<th>T20</th><td class=\"num\">" << decaySeconds (data.t20Ms, " s") << "</td>"
      << "<th>T30</th><td class=\"num\">" << decaySeconds (data.t30Ms, " s") << "</td></tr>\n"
      << "<tr><th>C50</th><td class=\"num\">" << fixed (data.c50Db, 1) << " dB</td>"
      << "<th>C80</th><td class=\"num\">" << fixed (data.c80Db, 1) << " dB</td>"
      << "<th>STI</th><td class=\"num\">" << stiIndex (data.sti) << "</td></tr>\n</table>\n";

    // Without band centres the per-band table is left out entirely.
    if (data.bandCentres.empty ())
        return;
    h << "<table>\n<tr><th>" << k ("밴드 (Hz)") << "</th>";
    for (auto f : data.bandCentres)
        h << "<th>" << (f >= 1000.0f ? truncated (f / 1000.0f) + "k" : truncated (f)) << "</th>";
    h << "</tr>\n<tr><td>T20 (s)</td>";
    // This row loops over bandT20Ms on its own, so its cell count follows the number of values,
    // not the number of centres.
    for (auto v : data.bandT20Ms)
        h << "<td class=\"num\">" << decaySeconds (v) << "</td>";
    h << "</tr>\n</table>\n";
}
} // namespace

juce::String escapeHtml (const juce::String& text)
{
    // The ampersand is replaced first, so the entities added by the later replacements are not
    // escaped a second time.
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;");
}

juce::String imageToPngBase64 (const juce::Image& image)
{
    if (!image.isValid ())
        return {};
    juce::PNGImageFormat png;
    juce::MemoryOutputStream stream;
    // An empty stream also counts as failure, so the caller never embeds an empty data URI.
    if (!png.writeImageToStream (image, stream) || stream.getDataSize () == 0)
        return {};
    return juce::Base64::toBase64 (stream.getData (), stream.getDataSize ());
}

juce::String htmlReportText (const Session::Data& data, const ReportSnapshots& snapshots)
{
    const auto title = escapeHtml (data.title);
    juce::String h;
    // 64 KiB is reserved so most appends need no reallocation; embedded images can still push the
    // text past it.
    h.preallocateBytes (64 * 1024);

    h << "<!DOCTYPE html>\n<html lang=\"ko\"><head><meta charset=\"utf-8\">\n"
      << "<title>" << (data.title.isNotEmpty () ? title : k ("VYR 측정 리포트")) << "</title>\n";
    for (auto* line : styleLines)
        h << line << "\n";
    h << "<h1>" << (data.title.isNotEmpty () ? title : k ("차량 오디오 측정 리포트")) << "</h1>\n";

    h << "<div class=\"meta\">";
    if (data.vehicle.isNotEmpty ())
        h << escapeHtml (data.vehicle) << " &middot; ";
    if (data.engineer.isNotEmpty ())
        h << k ("측정자 ") << escapeHtml (data.engineer) << " &middot; ";
    // The creation time and version are always written, even when empty; vehicle and engineer each
    // bring their own separator.
    h << escapeHtml (data.createdAt) << " &middot; VYR " << escapeHtml (data.version) << "</div>\n";

    const auto calibration = data.micCalibrated ? fixed (data.micCalOffset, 1) + k (" dB 오프셋") : k ("없음");
    // The calibration file name is added after a slash only when one is set.
    const auto calFile = data.micCalFile.isNotEmpty () ? " / " + escapeHtml (data.micCalFile) : juce::String ();
    h << "<h2>" << k ("측정 기준") << "</h2>\n<table>\n"
      << "<tr><th>" << k ("출력 기준") << "</th><td>" << fixed (data.outputRefDBFS, 1) << " dBFS</td>"
      << "<th>" << k ("목표 음압") << "</th><td>" << fixed (data.targetSPL, 1) << " dB SPL</td></tr>\n"
      << "<tr><th>" << k ("입력 목표") << "</th><td>" << fixed (data.inputTargetDBFS, 1) << " dBFS</td>"
      << "<th>" << k ("마이크 보정") << "</th><td>" << calibration << calFile << "</td></tr>\n</table>\n";

    if (!data.channels.empty ())
        channelTable (h, data);

    if (data.hasDistortion)
        h << "<h2>" << k ("왜율") << "</h2>\n<table>\n"
          << "<tr><th>" << k ("최대 THD") << "</th><td>" << fixed (data.worstThdPct, 2) << "% @ "
          << truncated (data.worstThdHz) << " Hz</td>"
          << "<th>Rub &amp; Buzz</th><td>" << fixed (data.worstRubPct, 2) << "% @ " << truncated (data.worstRubHz)
          << " Hz</td></tr>\n"
          << "<tr><th>" << k ("측정 한계") << "</th><td colspan=\"3\">" << fixed (data.noiseFloorPct, 3)
          << k ("% (노이즈 플로어)") << "</td></tr>\n"
          << "</table>\n";

    if (data.hasAcoustics)
        acousticsTable (h, data);

    // A snapshot whose image cannot be encoded is skipped together with its heading.
    for (const auto& [snapshotTitle, image] : snapshots)
    {
        const auto png = imageToPngBase64 (image);
        if (png.isEmpty ())
            continue;
        h << "<h2>" << escapeHtml (snapshotTitle) << "</h2>\n"
          << "<img alt=\"" << escapeHtml (snapshotTitle) << "\" src=\"data:image/png;base64," << png << "\">\n";
    }

    if (data.notes.isNotEmpty ())
        h << "<h2>" << k ("메모") << "</h2>\n<div class=\"notes\">" << escapeHtml (data.notes) << "</div>\n";

    h << "<p style=\"margin-top:36px;color:#86868b;font-size:12px\">VYR - Quorvane</p>\n"
      << "</body></html>\n";
    return h;
}

bool writeHtmlReport (const Session::Data& data, const juce::File& file, const ReportSnapshots& snapshots,
                      juce::String& error)
{
    if (replaceFileContents (file, toCrLfUtf8 (htmlReportText (data, snapshots))))
        return true;
    error = k ("리포트를 저장할 수 없습니다. 경로와 쓰기 권한을 확인하세요.");
    return false;
}
