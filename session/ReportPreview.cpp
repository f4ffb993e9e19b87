/*
 * Shows prerendered report page images one at a time, scaled to fit and centred on black, and
 * saves the report as PDF or HTML through an asynchronous file chooser. The constructor renders
 * every page once from the component's own copies of the record and snapshots. showPage clamps the
 * index, updates the counter and buttons and repaints, and paint draws the page currentPage names.
 * The paging buttons and the mouse wheel both go through showPage, and both save buttons go
 * through save.
 */
#include "session/ReportPreview.h"

#include "platform/DefaultOpener.h"
#include "platform/FileDialogs.h"
#include "session/PdfReport.h"
#include "session/ReportHtml.h"
#include "session/ReportPages.h"
#include "widgets/ContentDialog.h"
#include "widgets/PanelHelpers.h"

#include <cmath>

namespace
{
// Reads the literal as UTF-8, so the non-ASCII button and label texts here are not taken as plain
// 8-bit characters.
juce::String u8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

void styleDark (juce::TextButton& b)
{
    b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2c2c2e));
    b.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    b.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
}
} // namespace

ReportPreview::ReportPreview (Session::Data r, ReportSnapshots s) : record (std::move (r)), snapshots (std::move (s))
{
    previousButton.setButtonText (u8 ("◀ 이전"));
    nextButton.setButtonText (u8 ("다음 ▶"));
    pdfButton.setButtonText (u8 ("PDF로 저장..."));
    htmlButton.setButtonText (u8 ("HTML로 저장..."));
    styleDark (previousButton);
    styleDark (nextButton);
    styleDark (htmlButton);
    styleActionButton (pdfButton);

    pageLabel.setColour (juce::Label::textColourId, juce::Colour (0xff9a9aa2));
    pageLabel.setFont (juce::Font (12.5f));
    pageLabel.setJustificationType (juce::Justification::centred);
    infoLabel.setColour (juce::Label::textColourId, juce::Colour (0xff6e6e76));
    infoLabel.setFont (juce::Font (11.5f));
    infoLabel.setJustificationType (juce::Justification::centredLeft);
    infoLabel.setText (u8 ("아래 미리보기가 저장될 PDF와 동일한 내용입니다."), juce::dontSendNotification);

    previousButton.onClick = [this] { showPage (currentPage - 1); };
    nextButton.onClick = [this] { showPage (currentPage + 1); };
    pdfButton.onClick = [this] { savePdf (); };
    htmlButton.onClick = [this] { saveHtml (); };

    for (auto* c : std::initializer_list<juce::Component*>{&previousButton, &nextButton, &pdfButton, &htmlButton,
                                                           &pageLabel, &infoLabel})
        addAndMakeVisible (c);

    // Pages must exist before showPage (0), which reads their count to set the label and both
    // buttons; they are never rendered again, so the preview stays fixed while it is open.
    pages = renderReportPages (record, snapshots);
    showPage (0);
    setSize (900, 980);
}

ReportPreview::~ReportPreview ()
{
    // Releases the file chooser first, while the labels and record its callback reads still exist;
    // the callback also checks a SafePointer.
    chooser.reset ();
}

void ReportPreview::showPage (int index)
{
    if (pages.empty ())
        return;
    // With three pages, index -1 becomes 0 and index 5 becomes 2; on the last page the label reads
    // "3 / 3" and next is disabled.
    currentPage = juce::jlimit (0, (int) pages.size () - 1, index);
    pageLabel.setText (juce::String (currentPage + 1) + " / " + juce::String ((int) pages.size ()),
                       juce::dontSendNotification);
    previousButton.setEnabled (currentPage > 0);
    nextButton.setEnabled (currentPage < (int) pages.size () - 1);
    repaint ();
}

void ReportPreview::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A dead zone of 0.05 ignores tiny wheel motion; a negative deltaY, scrolling down, moves
    // forward one page per event.
    if (wheel.deltaY < -0.05f)
        showPage (currentPage + 1);
    else if (wheel.deltaY > 0.05f)
        showPage (currentPage - 1);
}

void ReportPreview::resized ()
{
    // Previous, next and the counter run from the left; PDF sits at the far right with HTML to its
    // left; the info line takes the bottom 24 pixels.
    auto bar = getLocalBounds ().removeFromTop (40).reduced (10, 6);
    previousButton.setBounds (bar.removeFromLeft (80));
    bar.removeFromLeft (6);
    nextButton.setBounds (bar.removeFromLeft (80));
    bar.removeFromLeft (10);
    pageLabel.setBounds (bar.removeFromLeft (90));
    pdfButton.setBounds (bar.removeFromRight (130));
    bar.removeFromRight (8);
    htmlButton.setBounds (bar.removeFromRight (140));
    infoLabel.setBounds (getLocalBounds ().removeFromBottom (24).reduced (12, 2));
}

void ReportPreview::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    auto area = getLocalBounds ().reduced (10);
    area.removeFromTop (46);
    area.removeFromBottom (26);

    if (pages.empty ())
    {
        g.setColour (juce::Colour (0xff6e6e76));
        g.drawText (u8 ("표시할 페이지가 없습니다."), area, juce::Justification::centred);
        return;
    }

    const auto& page = pages[(size_t) currentPage];
    const float aspect = (float) page.getWidth () / (float) std::max (1, page.getHeight ());
    float w, h;
    // Fits the page to whichever side limits it. At the initial 900 x 980 size the area is 880 x
    // 888; a 1240 x 1755 page has aspect about 0.707, and 888 x 0.707 = 627 fits the width, so h =
    // 888 and w is about 627.
    if ((float) area.getHeight () * aspect > (float) area.getWidth ())
    {
        w = (float) area.getWidth ();
        h = w / aspect;
    }
    else
    {
        h = (float) area.getHeight ();
        w = h * aspect;
    }
    // The left edge is the area's centre (10 + 440 in that example) minus half the width, about
    // 136; the top, 56, is the area's top, 10 + 46.
    const juce::Rectangle<float> rect (10.0f + std::floor ((float) area.getWidth () / 2.0f) - w / 2.0f, 56.0f, w, h);

    g.setColour (juce::Colour (0x73000000));
    g.fillRoundedRectangle (rect.expanded (3.0f).translated (0.0f, 3.0f), 4.0f);
    g.setOpacity (1.0f);
    // The shadow colour had partial alpha; opacity is reset to 1 so the page image is drawn fully
    // opaque.
    g.drawImage (page, rect, juce::RectanglePlacement::stretchToFit);
    g.setColour (juce::Colour (0xff38383a));
    g.drawRect (rect, 1.0f);
}

void ReportPreview::savePdf ()
{
    save ("pdf", u8 ("PDF로 저장"));
}

void ReportPreview::saveHtml ()
{
    save ("html", u8 ("HTML로 저장"));
}

void ReportPreview::save (const juce::String& extension, const juce::String& title)
{
    const auto proposed = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                              .getChildFile (reportBaseName (record) + "." + extension);
    // The chooser may call back after the preview has closed; the SafePointer then reads null and
    // the callback does nothing.
    juce::Component::SafePointer<ReportPreview> self (this);
    FileDialogs::chooseFileToSave (chooser, title, proposed, extension,
                                   [self, extension] (const juce::File& file)
                                   {
                                       if (self == nullptr || file == juce::File ())
                                           return;
                                       juce::String error;
                                       bool ok = false;
                                       juce::String done;
                                       if (extension == "pdf")
                                       {
                                           // The PDF is written from the same page images the
                                           // preview shows, not rendered again, so the two agree;
                                           // the HTML is built from the record and snapshots
                                           // instead.
                                           ok = writePdfReport (self->pages, file, error, 0.92f);
                                           done = u8 ("PDF를 저장했습니다: ");
                                       }
                                       else
                                       {
                                           ok = writeHtmlReport (self->record, file, self->snapshots, error);
                                           done = u8 ("HTML을 저장했습니다: ");
                                       }
                                       // On failure the info label shows the writer's error text
                                       // and no file is opened.
                                       if (!ok)
                                       {
                                           self->infoLabel.setText (error, juce::dontSendNotification);
                                           return;
                                       }
                                       self->infoLabel.setText (done + file.getFullPathName (),
                                                                juce::dontSendNotification);
                                       if (file.getFullPathName ().isNotEmpty () && file.existsAsFile ())
                                           DefaultOpener::open (file);
                                   });
}

void showReportPreview (Session::Data record, ReportSnapshots snapshots)
{
    launchContentDialog (u8 ("리포트 미리보기"), new ReportPreview (std::move (record), std::move (snapshots)));
}

juce::String reportBaseName (const Session::Data& record)
{
    // The date comes from the current local time, not from record.createdAt, so one loaded session
    // saved on different days gets different default names.
    const auto title = record.title.isNotEmpty () ? record.title : juce::String ("VYR report");
    return juce::File::createLegalFileName (title + " " + juce::Time::getCurrentTime ().formatted ("%Y%m%d"));
}
