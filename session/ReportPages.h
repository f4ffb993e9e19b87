#pragma once

#include "session/ReportSnapshots.h"
#include "session/Session.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The report as A4 page images at 150 dpi (1240 x 1755 pixels): a first page of
// text and tables, then two chart pictures per page. The preview shows these
// images and the PDF holds them, so both always agree.

// Drawing state of one page; lengths in pixels, drawn from sizes given in points.
struct ReportPageLayout
{
    float scale = 150.0f / 72.0f;
    float pageX = 0.0f, pageY = 0.0f, pageWidth = 595.0f * scale, pageHeight = 842.0f * scale;
    float contentX = 46.0f * scale, contentY = 46.0f * scale;
    float contentWidth = pageWidth - 92.0f * scale, contentHeight = pageHeight - 92.0f * scale;
    float cursor = contentY;

    float pt (float points) const { return points * scale; }
};

std::vector<juce::Image> renderReportPages (const Session::Data& data, const ReportSnapshots& snapshots);
juce::Image renderReportPage (const Session::Data& data, const ReportSnapshots& snapshots, int pageIndex);
int reportPageCount (const ReportSnapshots& snapshots);

// The date on the first page: "yyyy-mm-dd hh:mm" from an ISO-8601 text, the
// current local time for an empty text, anything else unchanged.
juce::String reportDateText (const juce::String& createdAt);

void drawReportHeading (juce::Graphics& g, ReportPageLayout& layout, const juce::String& text);
void drawReportTable (juce::Graphics& g, ReportPageLayout& layout, const juce::StringArray& cells,
                      const std::vector<float>& fractions, bool header,
                      const std::vector<juce::Colour>& cellColours = {});
void drawReportParagraph (juce::Graphics& g, ReportPageLayout& layout, const juce::String& text, float sizePt);
void drawReportFooter (juce::Graphics& g, ReportPageLayout& layout, int pageIndex, int pageCount);
