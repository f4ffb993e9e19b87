#pragma once

#include "session/ReportSnapshots.h"
#include "session/Session.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The report's A4 pages on screen, exactly as the PDF will hold them, with
// paging and saving as PDF or HTML. Keeps its own copy of the record, so
// measurements made meanwhile do not change it.
class ReportPreview : public juce::Component
{
public:
    ReportPreview (Session::Data record, ReportSnapshots snapshots);
    ~ReportPreview () override;

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized () override;

    void showPage (int index);
    void savePdf ();
    void saveHtml ();

    int getCurrentPage () const noexcept { return currentPage; }
    int getNumPages () const noexcept { return (int) pages.size (); }

    juce::TextButton& getPreviousButton () noexcept { return previousButton; }
    juce::TextButton& getNextButton () noexcept { return nextButton; }
    juce::TextButton& getPdfButton () noexcept { return pdfButton; }
    juce::TextButton& getHtmlButton () noexcept { return htmlButton; }
    const juce::Label& getPageLabel () const noexcept { return pageLabel; }
    const juce::Label& getInfoLabel () const noexcept { return infoLabel; }

private:
    void save (const juce::String& extension, const juce::String& title);

    Session::Data record;
    ReportSnapshots snapshots;
    std::vector<juce::Image> pages;
    int currentPage = 0;
    juce::TextButton previousButton, nextButton, pdfButton, htmlButton;
    juce::Label pageLabel, infoLabel;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReportPreview)
};

// Opens the preview as a modal window that deletes itself when closed.
void showReportPreview (Session::Data record, ReportSnapshots snapshots);

// Default base name of report files: the title (or "VYR report") and today's
// date as eight digits, cleaned to a legal file name; no extension.
juce::String reportBaseName (const Session::Data& record);
