#pragma once

#include "session/ReportSnapshots.h"
#include "session/Session.h"

#include <juce_graphics/juce_graphics.h>

// The self-contained HTML report: inline style sheet, result tables and the
// chart pictures as PNG data URIs. False with a message in error when the file
// could not be written; an existing file is then left as it was.
bool writeHtmlReport (const Session::Data& data, const juce::File& file, const ReportSnapshots& snapshots,
                      juce::String& error);

// The report's text with plain line feeds (the file has CR LF).
juce::String htmlReportText (const Session::Data& data, const ReportSnapshots& snapshots);

// & < > and the double quotation mark as entities; nothing else.
juce::String escapeHtml (const juce::String& text);

// The image as PNG in standard Base64; empty for a null image or a failed encoding.
juce::String imageToPngBase64 (const juce::Image& image);
