/*
 * Draws the report as page images. Page 0 carries the title, reference, channel, distortion, room
 * and notes sections, and each later page holds up to two snapshots. The drawing helpers share a
 * ReportPageLayout whose cursor each reads as its top and moves past what it drew, so the calls
 * must run in the order the sections appear. renderReportPages renders every page through
 * renderReportPage, which adds the footer.
 */
#include "session/ReportPages.h"

#include "session/ReportNumbers.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour mainText (0xff1d1d1f);
const juce::Colour metaText (0xff515154);
const juce::Colour headerFill (0xfff5f5f7);
const juce::Colour ruleColour (0xffd2d2d7);
const juce::Colour headingRule (0xff007aff);
const juce::Colour quietText (0xff86868b);
const juce::Colour polarityNormal (0xff1e7b37);
const juce::Colour polarityInverted (0xffb23a2f);
const juce::Colour polarityUnknown (0xff8a6100);

juce::String u8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::String fixed (double value, int decimals)
{
    return juce::String (value, decimals);
}

juce::Font fontPt (const ReportPageLayout& layout, float sizePt, bool bold)
{
    // The font height is layout.pt applied to the size given in points.
    return juce::Font (layout.pt (sizePt), bold ? juce::Font::bold : juce::Font::plain);
}

void drawFirstPage (juce::Graphics& g, ReportPageLayout& l, const Session::Data& d)
{
    g.setColour (mainText);
    g.setFont (fontPt (l, 19.0f, true));
    g.drawText (d.title.isNotEmpty () ? d.title : u8 ("차량 오디오 측정 리포트"),
                juce::Rectangle<float> (l.contentX, l.contentY, l.contentWidth, l.pt (26.0f)),
                juce::Justification::centredLeft, true);

    juce::StringArray meta;
    if (d.vehicle.isNotEmpty ())
        meta.add (d.vehicle);
    if (d.engineer.isNotEmpty ())
        meta.add (u8 ("측정자 ") + d.engineer);
    // The date is always present, passed through reportDateText; vehicle and engineer appear only
    // when set.
    meta.add (reportDateText (d.createdAt));
    meta.add ("VYR " + d.version);
    g.setColour (metaText);
    g.setFont (fontPt (l, 9.0f, false));
    g.drawText (meta.joinIntoString (u8 ("   ·   ")),
                juce::Rectangle<float> (l.contentX, l.contentY + l.pt (28.0f), l.contentWidth, l.pt (14.0f)),
                juce::Justification::centredLeft, true);
    // The cursor starts 42 points below the content top, under the title and meta line, and every
    // later section draws from it.
    l.cursor = l.contentY + l.pt (42.0f);

    drawReportHeading (g, l, u8 ("측정 기준"));
    // Four columns as fractions of the content width: label, value, label, value.
    const std::vector<float> refFractions{0.22f, 0.28f, 0.22f, 0.28f};
    drawReportTable (
        g, l,
        {u8 ("출력 기준"), fixed (d.outputRefDBFS, 1) + " dBFS", u8 ("목표 음압"), fixed (d.targetSPL, 1) + " dB SPL"},
        refFractions, false);
    drawReportTable (g, l,
                     {u8 ("입력 목표"), fixed (d.inputTargetDBFS, 1) + " dBFS", u8 ("마이크 보정"),
                      d.micCalibrated ? fixed (d.micCalOffset, 1) + u8 (" dB 오프셋") : u8 ("없음")},
                     refFractions, false);
    if (d.micCalFile.isNotEmpty ())
        drawReportTable (g, l, {u8 ("보정 파일"), d.micCalFile, "", ""}, refFractions, false);

    if (!d.channels.empty ())
    {
        drawReportHeading (g, l, u8 ("채널별 측정 결과"));
        const std::vector<float> fr{0.30f, 0.18f, 0.20f, 0.16f, 0.16f};
        drawReportTable (g, l, {u8 ("채널"), u8 ("도달 시간"), u8 ("추가할 지연"), "SNR", u8 ("극성")}, fr, true);

        float latest = -1e9f;
        for (const auto& c : d.channels)
            latest = std::max (latest, c.delayMs);

        for (const auto& c : d.channels)
        {
            // The added delay is what this channel needs to match the latest arrival.
            const float added = latest - c.delayMs;
            juce::String polarity;
            juce::Colour polarityColour;
            if (!c.polarityCertain)
                polarity = u8 ("판정 불가"), polarityColour = polarityUnknown;
            else if (c.polarityPositive)
                polarity = u8 ("정상"), polarityColour = polarityNormal;
            else
                polarity = u8 ("역상"), polarityColour = polarityInverted;

            drawReportTable (g, l,
                             {c.name, fixed (c.delayMs, 2) + " ms",
                              added > 0.005f ? "+" + fixed (added, 2) + " ms" : u8 ("기준 (0)"),
                              fixed (c.snrDb, 1) + " dB", polarity},
                             fr, false, {mainText, mainText, mainText, mainText, polarityColour});
            // Rows stop once the cursor passes 120 points above the page bottom; any channels
            // after that are not drawn, but the paragraph below still is.
            if (l.cursor > l.pageHeight - l.pt (120.0f))
                break;
        }
        drawReportParagraph (g, l,
                             u8 ("‘추가할 지연’은 가장 늦게 도착하는 채널에 맞추기 위해 각 채널에 넣어야 할 DSP "
                                 "지연값입니다. 극성이 ‘역상’인 채널은 스피커 배선(+/-)을 확인하세요."),
                             8.2f);
    }

    if (d.hasDistortion)
    {
        drawReportHeading (g, l, u8 ("왜율"));
        const std::vector<float> fr{0.24f, 0.26f, 0.24f, 0.26f};
        // Casting to int drops any fraction of the frequencies.
        drawReportTable (g, l,
                         {u8 ("최대 THD"),
                          fixed (d.worstThdPct, 2) + "% @ " + juce::String ((int) d.worstThdHz) + " Hz", "Rub & Buzz",
                          fixed (d.worstRubPct, 2) + "% @ " + juce::String ((int) d.worstRubHz) + " Hz"},
                         fr, false);
        drawReportTable (
            g, l,
            {u8 ("측정 한계"), fixed (d.noiseFloorPct, 3) + u8 ("% (노이즈 플로어)"), u8 ("측정 채널"), d.channelName},
            fr, false);
    }

    if (d.hasAcoustics)
    {
        drawReportHeading (g, l, u8 ("실내 음향"));
        const std::vector<float> fr{0.14f, 0.19f, 0.14f, 0.19f, 0.14f, 0.20f};
        drawReportTable (g, l,
                         {"EDT", reportNumbers::decaySeconds (d.edtMs, " s"), "T20",
                          reportNumbers::decaySeconds (d.t20Ms, " s"), "T30",
                          reportNumbers::decaySeconds (d.t30Ms, " s")},
                         fr, false);
        drawReportTable (g, l,
                         {"C50", fixed (d.c50Db, 1) + " dB", "C80", fixed (d.c80Db, 1) + " dB", "STI",
                          reportNumbers::stiIndex (d.sti)},
                         fr, false);

        if (!d.bandCentres.empty ())
        {
            // At most eight bands are shown. The label column takes 0.16 and the bands share 0.84
            // equally, 0.105 each for eight.
            const int n = std::min ((int) d.bandCentres.size (), 8);
            std::vector<float> bandFractions{0.16f};
            juce::StringArray header{u8 ("밴드")}, values{"T20 (s)"};
            for (int k = 0; k < n; ++k)
            {
                bandFractions.push_back (0.84f / (float) n);
                const float f = d.bandCentres[(size_t) k];
                header.add (f >= 1000.0f ? juce::String ((int) (f / 1000.0f)) + "k" : juce::String ((int) f));
                // A band without a T20 value shows a dash.
                values.add (k < (int) d.bandT20Ms.size () ? reportNumbers::decaySeconds (d.bandT20Ms[(size_t) k])
                                                          : juce::String ("-"));
            }
            drawReportTable (g, l, header, bandFractions, true);
            drawReportTable (g, l, values, bandFractions, false);
        }
    }

    // Notes are drawn only when the cursor is more than 110 points above the page bottom;
    // otherwise they do not appear on the page.
    if (d.notes.isNotEmpty () && l.cursor < l.pageHeight - l.pt (110.0f))
    {
        drawReportHeading (g, l, u8 ("메모"));
        // y0 keeps the paragraph's top, so the frame drawn afterwards encloses exactly the height
        // the paragraph used.
        const float y0 = l.cursor;
        drawReportParagraph (g, l, d.notes, 8.6f);
        g.setColour (ruleColour);
        g.drawRect (juce::Rectangle<float> (l.contentX - l.pt (6.0f), y0 - l.pt (3.0f), l.contentWidth + l.pt (12.0f),
                                            l.cursor - y0 + l.pt (4.0f)),
                    l.pt (0.6f));
    }
}

void drawSnapshotPage (juce::Graphics& g, const ReportPageLayout& l, const ReportSnapshots& snapshots, int page)
{
    // The two slots split the content height less 30 points.
    const float slotHeight = (l.contentHeight - l.pt (30.0f)) / 2.0f;
    for (int slot = 0; slot < 2; ++slot)
    {
        // Page p shows snapshots 2p-2 and 2p-1, so page 2 shows indices 2 and 3; an empty second
        // slot on the last page is skipped.
        const int index = 2 * page - 2 + slot;
        if (index < 0 || index >= (int) snapshots.size ())
            continue;
        const auto& [title, image] = snapshots[(size_t) index];
        const float top = l.contentY + (float) slot * slotHeight;

        g.setColour (mainText);
        g.setFont (fontPt (l, 11.0f, true));
        g.drawText (title, juce::Rectangle<float> (l.contentX, top, l.contentWidth, l.pt (16.0f)),
                    juce::Justification::centredLeft, true);
        // A null image keeps its title and draws nothing else.
        if (image.isNull ())
            continue;

        // The max avoids dividing by a zero height.
        const float aspect = (float) image.getWidth () / (float) std::max (image.getHeight (), 1);
        float w = l.contentWidth, h = l.contentWidth / aspect;
        // The image is first sized to the content width; if that is taller than the slot less 26
        // points, it is shrunk to that height with its aspect kept and then centred horizontally.
        if (h > slotHeight - l.pt (26.0f))
        {
            h = slotHeight - l.pt (26.0f);
            w = h * aspect;
        }
        const juce::Rectangle<float> area (l.contentX + (l.contentWidth - w) / 2.0f, top + l.pt (20.0f), w, h);
        g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
        g.setColour (ruleColour);
        g.drawRect (area, l.pt (0.6f));
    }
}
} // namespace

int reportPageCount (const ReportSnapshots& snapshots)
{
    // One page for the results plus one per pair of snapshots, rounded up: three snapshots give 1
    // + 2 = 3 pages.
    return snapshots.empty () ? 1 : 1 + ((int) snapshots.size () + 1) / 2;
}

std::vector<juce::Image> renderReportPages (const Session::Data& data, const ReportSnapshots& snapshots)
{
    std::vector<juce::Image> pages;
    for (int i = 0; i < reportPageCount (snapshots); ++i)
        pages.push_back (renderReportPage (data, snapshots, i));
    return pages;
}

juce::Image renderReportPage (const Session::Data& data, const ReportSnapshots& snapshots, int pageIndex)
{
    ReportPageLayout layout;
    const int count = reportPageCount (snapshots);
    // An out-of-range index is clamped to the first or last page.
    pageIndex = juce::jlimit (0, count - 1, pageIndex);

    // The image is the layout's page size rounded up, RGB with no alpha, and filled white before
    // anything is drawn.
    juce::Image page (juce::Image::RGB, (int) std::ceil (layout.pageWidth), (int) std::ceil (layout.pageHeight), false);
    juce::Graphics g (page);
    g.fillAll (juce::Colours::white);

    if (pageIndex == 0)
        drawFirstPage (g, layout, data);
    else
        drawSnapshotPage (g, layout, snapshots, pageIndex);

    drawReportFooter (g, layout, pageIndex, count);
    return page;
}

juce::String reportDateText (const juce::String& createdAt)
{
    // Without a creation time the current local time is shown, so this text can differ between
    // renders.
    if (createdAt.isEmpty ())
        return juce::Time::getCurrentTime ().formatted ("%Y-%m-%d %H:%M");

    const int t = createdAt.indexOfChar ('T');
    const auto date = t < 0 ? createdAt : createdAt.substring (0, t);
    const auto time = t < 0 ? juce::String () : createdAt.substring (t + 1);
    // A date part of exactly 10 characters with a time part longer than 4 gives the date, a space
    // and the first five time characters; any other text is returned unchanged.
    if (date.length () == 10 && time.length () > 4)
        return date + " " + time.substring (0, 5);
    return createdAt;
}

void drawReportHeading (juce::Graphics& g, ReportPageLayout& l, const juce::String& text)
{
    // A heading moves the cursor 14 points before the text, 17 for the text and 8 below the rule,
    // 39 points in all.
    l.cursor += l.pt (14.0f);
    g.setColour (mainText);
    g.setFont (fontPt (l, 12.5f, true));
    g.drawText (text, juce::Rectangle<float> (l.contentX, l.cursor, l.contentWidth, l.pt (16.0f)),
                juce::Justification::centredLeft, true);
    l.cursor += l.pt (17.0f);
    g.setColour (headingRule);
    g.fillRect (juce::Rectangle<float> (l.contentX, l.cursor, l.contentWidth, l.pt (1.4f)));
    l.cursor += l.pt (8.0f);
}

void drawReportTable (juce::Graphics& g, ReportPageLayout& l, const juce::StringArray& cells,
                      const std::vector<float>& fractions, bool header, const std::vector<juce::Colour>& cellColours)
{
    // Header rows are 17 points high and other rows 16; the cursor advances by exactly one row.
    const float rowHeight = l.pt (header ? 17.0f : 16.0f);
    if (header)
    {
        g.setColour (headerFill);
        g.fillRect (juce::Rectangle<float> (l.contentX, l.cursor, l.contentWidth, rowHeight));
    }
    g.setColour (ruleColour);
    // Every row gets a 0.6-point rule along its bottom edge.
    g.fillRect (juce::Rectangle<float> (l.contentX, l.cursor + rowHeight - l.pt (0.6f), l.contentWidth, l.pt (0.6f)));

    g.setFont (fontPt (l, 8.6f, header));
    float x = l.contentX;
    // Only as many cells are drawn as both the fractions and the cells allow; extra entries on
    // either side are ignored.
    const int n = std::min ((int) fractions.size (), cells.size ());
    for (int i = 0; i < n; ++i)
    {
        const float w = fractions[(size_t) i] * l.contentWidth;
        // Without a given colour, headers use metaText and other rows mainText.
        const auto colour = i < (int) cellColours.size () ? cellColours[(size_t) i] : (header ? metaText : mainText);
        g.setColour (colour);
        const auto box = juce::Rectangle<float> (x + l.pt (4.0f), l.cursor, w - l.pt (8.0f), rowHeight);
        // Text is fitted to a single line inside the cell, less 4 points of padding on each side.
        g.drawFittedText (cells[i], box.toNearestInt (), juce::Justification::centredLeft, 1);
        x += w;
    }
    l.cursor += rowHeight;
}

void drawReportParagraph (juce::Graphics& g, ReportPageLayout& l, const juce::String& text, float sizePt)
{
    l.cursor += l.pt (5.0f);
    juce::AttributedString s;
    s.setJustification (juce::Justification::left);
    s.setWordWrap (juce::AttributedString::byWord);
    s.setLineSpacing (l.pt (2.0f));
    s.append (text, fontPt (l, sizePt, false), quietText);
    juce::TextLayout layout;
    // The very large height lets the layout take as many lines as the text needs, and the cursor
    // then moves past the height actually used.
    layout.createLayout (s, l.contentWidth, 10000000.0f);
    layout.draw (g, juce::Rectangle<float> (l.contentX, l.cursor, l.contentWidth, layout.getHeight ()));
    l.cursor += layout.getHeight () + l.pt (4.0f);
}

void drawReportFooter (juce::Graphics& g, ReportPageLayout& l, int pageIndex, int pageCount)
{
    g.setColour (quietText);
    g.setFont (fontPt (l, 7.6f, false));
    // The footer sits 34 points above the page bottom, whatever the cursor position.
    const juce::Rectangle<float> box (l.contentX, l.pageHeight - l.pt (34.0f), l.contentWidth, l.pt (14.0f));
    g.drawText ("VYR - Quorvane", box, juce::Justification::centredLeft, true);
    // The page number is 1-based, so the first of three pages shows 1 / 3.
    g.drawText (juce::String (pageIndex + 1) + " / " + juce::String (pageCount), box, juce::Justification::centredRight,
                true);
}
