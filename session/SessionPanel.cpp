/*
 * Gathers the other pages' results and the job texts typed here into one Session::Data record.
 * That record becomes a session file, PDF, HTML or CSV, or a report preview, and each outcome is
 * reported in the status label. Live results come from the host through the getSessionData,
 * getResultCounts and getReportSnapshots callbacks. A loaded session's distortion and acoustics
 * groups are kept in loadedGroups, and pagesRecord merges them in while the matching page has
 * produced nothing since the load, judged against the result counts saved at load time. Every
 * export first runs collectData; loading fills the editors, hands the record to onLoaded and
 * refreshes the summary.
 */
#include "session/SessionPanel.h"

#include "engine/Version.h"
#include "platform/DefaultOpener.h"
#include "platform/FileDialogs.h"
#include "session/PdfReport.h"
#include "session/ReportCsv.h"
#include "session/ReportHtml.h"
#include "session/ReportPages.h"
#include "session/ReportPreview.h"
#include "session/SessionFile.h"
#include "widgets/PanelHelpers.h"

#include <algorithm>

namespace
{
// The Korean captions and messages are UTF-8 literals, so they go through fromUTF8 to have their
// multi-byte characters decoded as UTF-8.
juce::String u8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// True only when the record has no channel, no distortion group and no acoustics group; save, PDF,
// HTML and preview all refuse such a record.
bool nothingMeasured (const Session::Data& d)
{
    return d.channels.empty () && !d.hasDistortion && !d.hasAcoustics;
}

// Default folder offered by every save and open dialog on this page.
juce::File documents ()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

void styleDark (juce::TextButton& b)
{
    b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2c2c2e));
    b.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    b.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
}

// Opens a freshly written report with the system's default application, but only when the chooser
// gave a real path and the file now exists there.
void openWritten (const juce::File& file)
{
    if (file.getFullPathName ().isNotEmpty () && file.existsAsFile ())
        DefaultOpener::open (file);
}
} // namespace

SessionPanel::SessionPanel ()
{
    // Captions are paired with their labels so that one loop sets the text and style for all four.
    const std::pair<juce::Label*, const char*> captions[] = {{&titleCaption, "작업 제목"},
                                                             {&vehicleCaption, "차량"},
                                                             {&engineerCaption, "측정자"},
                                                             {&notesCaption, "메모  (리포트에 그대로 실립니다)"}};
    for (auto& [label, text] : captions)
    {
        label->setText (u8 (text), juce::dontSendNotification);
        label->setColour (juce::Label::textColourId, juce::Colour (0xff9a9aa2));
        label->setFont (juce::Font (11.5f, juce::Font::bold));
        addAndMakeVisible (label);
    }
    // Shared look for the four editors; afterwards the notes editor alone is made multi-line, with
    // Return adding a line.
    for (auto* e : {&titleEditor, &vehicleEditor, &engineerEditor, &notesEditor})
    {
        e->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2c2c2e));
        e->setColour (juce::TextEditor::textColourId, juce::Colours::white);
        e->setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff38383a));
        e->setFont (juce::Font (13.0f));
        addAndMakeVisible (e);
    }
    // These hints are shown only while the editor is empty and are not returned by getText, so
    // they never reach the record.
    titleEditor.setTextToShowWhenEmpty (u8 ("예: 고객님 튜닝 (작업 후)"), juce::Colour (0xff6e6e76));
    vehicleEditor.setTextToShowWhenEmpty (u8 ("예: 그랜저 IG / 2021"), juce::Colour (0xff6e6e76));
    notesEditor.setMultiLine (true, true);
    notesEditor.setReturnKeyStartsNewLine (true);

    const std::pair<juce::TextButton*, const char*> buttons[] = {
        {&previewButton, "리포트 미리보기"}, {&pdfButton, "PDF로 저장..."},          {&saveButton, "세션 저장..."},
        {&loadButton, "세션 불러오기..."},   {&htmlButton, "HTML 리포트 만들기..."}, {&csvButton, "CSV 내보내기..."}};
    for (auto& [button, text] : buttons)
    {
        button->setButtonText (u8 (text));
        styleDark (*button);
        addAndMakeVisible (button);
    }
    // The preview button gets the action style on top of the dark style the loop just gave it.
    styleActionButton (previewButton);
    // Each button routes to one do* method; the ones that write a file do their work inside the
    // chooser's completion callback.
    previewButton.onClick = [this] { doPreview (); };
    pdfButton.onClick = [this] { doPdf (); };
    saveButton.onClick = [this] { doSave (); };
    loadButton.onClick = [this] { doLoad (); };
    htmlButton.onClick = [this] { doReport (); };
    csvButton.onClick = [this] { doCsv (); };

    summaryLabel.setColour (juce::Label::textColourId, juce::Colour (0xff9a9aa2));
    summaryLabel.setFont (juce::Font (12.5f));
    summaryLabel.setJustificationType (juce::Justification::topLeft);
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xff6e6e76));
    statusLabel.setFont (juce::Font (11.5f));
    statusLabel.setJustificationType (juce::Justification::topLeft);
    statusLabel.setText (
        u8 ("측정한 내용은 앱을 닫으면 사라집니다. 여기서 저장해 두면 다음에 그대로 불러오거나, 고객에게 "
            "줄 리포트로 만들 수 있습니다."),
        juce::dontSendNotification);
    addAndMakeVisible (summaryLabel);
    addAndMakeVisible (statusLabel);
}

SessionPanel::~SessionPanel ()
{
    // Releases the file chooser before the other members go; the dialog callbacks hold only a
    // SafePointer, so one that finishes later returns without touching the panel.
    chooser.reset ();
}

void SessionPanel::setStatus (const juce::String& text)
{
    statusLabel.setText (text, juce::dontSendNotification);
}

SessionPanel::ResultCounts SessionPanel::resultCounts () const
{
    // Falls back to zero counts when no host callback is set, so a load then compares zero with
    // zero.
    return getResultCounts ? getResultCounts () : ResultCounts{};
}

Session::Data SessionPanel::pagesRecord ()
{
    // Starts from the pages' live data, or from an empty record when no provider is set.
    auto d = getSessionData ? getSessionData () : Session::Data{};
    // Whichever came last wins: a page's result measured after the load, else the loaded file's
    // group, so re-saving a loaded session loses nothing and never brings back an older result.
    const auto& held = loadedGroups;
    const auto counts = resultCounts ();
    // Example: the file was loaded while the distortion page reported 3 results, so
    // countsAtLoad.distortion is 3. While the page still reports 3, the loaded group replaces
    // whatever the page holds. Once it reports 4, the page's newer result is kept.
    if (held.hasDistortion && (!d.hasDistortion || counts.distortion == countsAtLoad.distortion))
    {
        d.hasDistortion = true;
        d.channelName = held.channelName;
        d.freqs = held.freqs;
        d.thdPct = held.thdPct;
        d.rubBuzzPct = held.rubBuzzPct;
        d.worstThdPct = held.worstThdPct;
        d.worstThdHz = held.worstThdHz;
        d.worstRubPct = held.worstRubPct;
        d.worstRubHz = held.worstRubHz;
        d.noiseFloorPct = held.noiseFloorPct;
    }
    // Same rule for room acoustics, judged by its own count.
    if (held.hasAcoustics && (!d.hasAcoustics || counts.acoustics == countsAtLoad.acoustics))
    {
        d.hasAcoustics = true;
        d.edtMs = held.edtMs;
        d.t20Ms = held.t20Ms;
        d.t30Ms = held.t30Ms;
        d.c50Db = held.c50Db;
        d.c80Db = held.c80Db;
        d.d50Pct = held.d50Pct;
        d.tsMs = held.tsMs;
        d.sti = held.sti;
        d.bandCentres = held.bandCentres;
        d.bandT20Ms = held.bandT20Ms;
    }
    // The calibration file name comes from the loaded session only when the pages report none.
    if (d.micCalFile.isEmpty ())
        d.micCalFile = held.micCalFile;
    return d;
}

ReportSnapshots SessionPanel::reportSnapshots ()
{
    auto snapshots = getReportSnapshots ? getReportSnapshots () : ReportSnapshots{};
    // A page whose older result gave way to the loaded file's group is not pictured beside it.
    const auto counts = resultCounts ();
    // These flags repeat the count test of pagesRecord: while a page's count has not moved since
    // the load, its snapshot is removed.
    const bool dropDistortion = loadedGroups.hasDistortion && counts.distortion == countsAtLoad.distortion;
    const bool dropAcoustics = loadedGroups.hasAcoustics && counts.acoustics == countsAtLoad.acoustics;
    // Erase-remove keeps the remaining snapshots in their order; titles must match exactly.
    snapshots.erase (std::remove_if (snapshots.begin (), snapshots.end (),
                                     [&] (const auto& shot) {
                                         return (dropDistortion && shot.first == "Distortion Sweep") ||
                                                (dropAcoustics && shot.first == "Room Acoustics");
                                     }),
                     snapshots.end ());
    return snapshots;
}

Session::Data SessionPanel::collectData ()
{
    auto d = pagesRecord ();
    // The three job fields are trimmed, while the notes keep their spacing and line breaks as
    // typed.
    d.title = titleEditor.getText ().trim ();
    d.vehicle = vehicleEditor.getText ().trim ();
    d.engineer = engineerEditor.getText ().trim ();
    d.notes = notesEditor.getText ();
    // Every collected record is stamped with the application's version string.
    d.version = vyr::versionString ();
    return d;
}

void SessionPanel::refreshSummary ()
{
    // Uses pagesRecord so the summary shows the loaded groups exactly as a save would include
    // them.
    const auto d = pagesRecord ();
    const int n = (int) d.channels.size ();
    auto channels = u8 ("· 측정된 채널: ") + juce::String (n) + u8 ("개");
    if (n > 0)
    {
        juce::StringArray names;
        // At most six channel names are listed. Example: with 8 channels the first six names
        // appear, followed by a count of the 2 remaining.
        for (int i = 0; i < std::min (n, 6); ++i)
            names.add (d.channels[(size_t) i].name);
        channels += "  (" + names.joinIntoString (", ");
        if (n > 6)
            channels += u8 (" 외 ") + juce::String (n - 6);
        channels += ")";
    }
    // Summary lines: a heading, the channels, whether distortion and acoustics groups exist, and
    // the output reference level and mic calibration offset, each shown to one decimal.
    juce::StringArray lines{u8 ("저장 대상"), channels, u8 ("· 왜율 측정: ") + u8 (d.hasDistortion ? "있음" : "없음"),
                            u8 ("· 실내 음향: ") + u8 (d.hasAcoustics ? "있음" : "없음"),
                            u8 ("· 측정 기준: 출력 ") + juce::String (d.outputRefDBFS, 1) +
                                u8 (" dBFS · 마이크 보정 ") +
                                (d.micCalibrated ? juce::String (d.micCalOffset, 1) + " dB" : u8 ("없음"))};
    summaryLabel.setText (lines.joinIntoString ("\n"), juce::dontSendNotification);
}

void SessionPanel::visibilityChanged ()
{
    // Refreshed each time the page is shown, since other pages may have measured in the meantime.
    if (isVisible ())
        refreshSummary ();
}

void SessionPanel::doSave ()
{
    // The record is captured by value in the callback, so the saved content is fixed at the click;
    // edits made while the dialog is open are not included.
    const auto record = collectData ();
    if (nothingMeasured (record))
        return setStatus (u8 ("저장할 측정 결과가 없습니다. 먼저 측정을 하세요."));
    // Default name: the title, or a fixed fallback when empty, plus the current time to the
    // minute, with characters a file name cannot hold removed.
    const auto name = juce::File::createLegalFileName (
        (record.title.isNotEmpty () ? record.title : juce::String ("VYR measurement")) + " " +
        juce::Time::getCurrentTime ().formatted ("%Y%m%d-%H%M"));
    // SafePointer lets the callback see that the panel was deleted while the dialog was open.
    juce::Component::SafePointer<SessionPanel> self (this);
    FileDialogs::chooseFileToSave (chooser, u8 ("측정 세션 저장"), documents ().getChildFile (name + ".vyr"), "vyr",
                                   [self, record] (const juce::File& file)
                                   {
                                       // A default-constructed File means the dialog was
                                       // cancelled, so nothing is written and the status stays as
                                       // it was.
                                       if (self == nullptr || file == juce::File ())
                                           return;
                                       juce::String error;
                                       // Success shows the full path; failure shows the error text
                                       // that saveSessionFile filled in.
                                       if (saveSessionFile (record, file, error))
                                           self->setStatus (u8 ("저장했습니다: ") + file.getFullPathName ());
                                       else
                                           self->setStatus (error);
                                   });
}

void SessionPanel::doPdf ()
{
    const auto record = collectData ();
    if (nothingMeasured (record))
        return setStatus (u8 ("PDF로 만들 측정 결과가 없습니다."));
    juce::Component::SafePointer<SessionPanel> self (this);
    FileDialogs::chooseFileToSave (
        chooser, u8 ("PDF로 저장"), documents ().getChildFile (reportBaseName (record) + ".pdf"), "pdf",
        [self, record] (const juce::File& file)
        {
            if (self == nullptr || file == juce::File ())
                return;
            // Snapshots are fetched when the file is chosen, while the record was fixed at the
            // click.
            const auto snapshots = self->reportSnapshots ();
            // Pages are rendered first so that their count can be reported in the status after
            // writing.
            const auto pages = renderReportPages (record, snapshots);
            juce::String error;
            // On failure only the error is shown, and nothing is opened.
            if (!writePdfReport (pages, file, error, 0.92f))
                return self->setStatus (error);
            self->setStatus (u8 ("PDF를 저장했습니다 (") + juce::String ((int) pages.size ()) + u8 ("페이지): ") +
                             file.getFullPathName ());
            openWritten (file);
        });
}

void SessionPanel::doReport ()
{
    const auto record = collectData ();
    if (nothingMeasured (record))
        return setStatus (u8 ("리포트로 만들 측정 결과가 없습니다."));
    juce::Component::SafePointer<SessionPanel> self (this);
    FileDialogs::chooseFileToSave (chooser, u8 ("HTML 리포트 저장"),
                                   documents ().getChildFile (reportBaseName (record) + ".html"), "html",
                                   [self, record] (const juce::File& file)
                                   {
                                       if (self == nullptr || file == juce::File ())
                                           return;
                                       const auto snapshots = self->reportSnapshots ();
                                       juce::String error;
                                       // The HTML writer receives the same filtered snapshots as
                                       // the PDF path.
                                       if (!writeHtmlReport (record, file, snapshots, error))
                                           return self->setStatus (error);
                                       self->setStatus (u8 ("리포트를 만들었습니다: ") + file.getFullPathName () +
                                                        u8 ("   (브라우저에서 열고 인쇄 → PDF로 저장하면 됩니다)"));
                                       openWritten (file);
                                   });
}

void SessionPanel::doCsv ()
{
    const auto record = collectData ();
    // CSV needs channel tables or a distortion group; unlike the other exports, an acoustics group
    // alone is refused.
    if (record.channels.empty () && !record.hasDistortion)
        return setStatus (u8 ("내보낼 표가 없습니다."));
    juce::Component::SafePointer<SessionPanel> self (this);
    // CSV offers a fixed default file name instead of one built from the title.
    FileDialogs::chooseFileToSave (chooser, u8 ("CSV 내보내기"), documents ().getChildFile ("VYR.csv"), "csv",
                                   [self, record] (const juce::File& file)
                                   {
                                       if (self == nullptr || file == juce::File ())
                                           return;
                                       juce::String error;
                                       if (writeCsvReport (record, file, error))
                                           self->setStatus (u8 ("CSV를 저장했습니다: ") + file.getFullPathName ());
                                       else
                                           self->setStatus (error);
                                   });
}

void SessionPanel::doLoad ()
{
    juce::Component::SafePointer<SessionPanel> self (this);
    FileDialogs::chooseFileToOpen (chooser, u8 ("측정 세션 불러오기"), documents (), "*.vyr",
                                   [self] (const juce::File& file)
                                   {
                                       if (self == nullptr || file == juce::File ())
                                           return;
                                       // A fresh record is filled from the file; on failure the
                                       // editors and the loaded groups are left untouched.
                                       Session::Data record;
                                       juce::String error;
                                       if (!record.loadSessionFile (file, error))
                                           return self->setStatus (error);
                                       // Passing false sets the text without sending a change
                                       // message.
                                       self->titleEditor.setText (record.title, false);
                                       self->vehicleEditor.setText (record.vehicle, false);
                                       self->engineerEditor.setText (record.engineer, false);
                                       self->notesEditor.setText (record.notes, false);
                                       self->loadedGroups = record;
                                       // pagesRecord never reads channels from loadedGroups, so
                                       // only the groups and the calibration file name matter
                                       // here.
                                       self->loadedGroups.channels.clear (); // the sweep page takes these
                                       // The counts are saved before onLoaded runs; from then on,
                                       // a page counts as newer only once its count moves past
                                       // this value.
                                       self->countsAtLoad = self->resultCounts ();
                                       // The host receives the full record, channels included.
                                       if (self->onLoaded)
                                           self->onLoaded (record);
                                       // The summary is refreshed after onLoaded so that it
                                       // reflects what the pages hold after the load.
                                       self->refreshSummary ();
                                       self->setStatus (u8 ("불러왔습니다: ") + file.getFileName () +
                                                        u8 ("   측정 채널 ") +
                                                        juce::String ((int) record.channels.size ()) + u8 ("개") +
                                                        u8 ("   (측정일 ") + record.createdAt + ")");
                                   });
}

void SessionPanel::doPreview ()
{
    const auto record = collectData ();
    if (nothingMeasured (record))
        return setStatus (u8 ("미리 볼 측정 결과가 없습니다. 먼저 측정을 하세요."));
    // The preview gets the same filtered snapshots as PDF and HTML; its window offers its own
    // saving.
    auto snapshots = reportSnapshots ();
    showReportPreview (record, std::move (snapshots));
    setStatus (u8 ("미리보기 창에서 PDF 또는 HTML로 바로 저장할 수 있습니다."));
}

void SessionPanel::resized ()
{
    // Two cards split the width minus 12. Example: W = 812 gives D = 800 and A = B = 400, so the
    // left card is at x 10 and the right card at x 410, each 392 wide. paint repeats this
    // geometry, so the two must change together.
    const int W = getWidth (), H = getHeight ();
    const int D = std::max (0, W - 12);
    const int A = D / 2, B = D - A;
    // Each card is inset by 14, and its top 26 pixels are kept clear for the heading that paint
    // draws.
    auto left = juce::Rectangle<int> (10, 10, std::max (0, A - 8), std::max (0, H - 20)).reduced (14);
    auto right = juce::Rectangle<int> (A + 10, 10, std::max (0, B - 8), std::max (0, H - 20)).reduced (14);
    left.removeFromTop (26);
    right.removeFromTop (26);

    // Each single-line field stacks an 18-pixel caption, a 30-pixel editor and a 10-pixel gap; the
    // notes editor then takes all the remaining height.
    const std::pair<juce::Label*, juce::TextEditor*> fields[] = {
        {&titleCaption, &titleEditor}, {&vehicleCaption, &vehicleEditor}, {&engineerCaption, &engineerEditor}};
    for (auto& [caption, editor] : fields)
    {
        caption->setBounds (left.removeFromTop (18));
        editor->setBounds (left.removeFromTop (30));
        left.removeFromTop (10);
    }
    notesCaption.setBounds (left.removeFromTop (18));
    notesEditor.setBounds (left);

    // Three button rows, each 36 high, with fixed widths; the summary is 110 high and the status
    // label takes what is left.
    auto row = right.removeFromTop (36);
    previewButton.setBounds (row.removeFromLeft (170));
    row.removeFromLeft (8);
    pdfButton.setBounds (row.removeFromLeft (150));
    right.removeFromTop (10);
    row = right.removeFromTop (36);
    saveButton.setBounds (row.removeFromLeft (150));
    row.removeFromLeft (8);
    loadButton.setBounds (row.removeFromLeft (170));
    right.removeFromTop (10);
    row = right.removeFromTop (36);
    htmlButton.setBounds (row.removeFromLeft (210));
    row.removeFromLeft (8);
    csvButton.setBounds (row.removeFromLeft (170));
    right.removeFromTop (16);
    summaryLabel.setBounds (right.removeFromTop (110));
    right.removeFromTop (8);
    statusLabel.setBounds (right);
}

void SessionPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    const int D = std::max (0, getWidth () - 12);
    const int A = D / 2, B = D - A;
    // Same A and B split as resized, so the cards sit under the controls laid out there.
    const juce::Rectangle<float> cards[] = {
        {10.0f, 10.0f, (float) std::max (0, A - 8), (float) std::max (0, getHeight () - 20)},
        {(float) A + 10.0f, 10.0f, (float) std::max (0, B - 8), (float) std::max (0, getHeight () - 20)}};
    const char* headings[] = {"작업 정보", "저장 · 리포트"};
    for (int i = 0; i < 2; ++i)
    {
        g.setColour (juce::Colour (0xff1c1c1e));
        g.fillRoundedRectangle (cards[i], 16.0f);
        g.setColour (juce::Colour (0x9938383a));
        g.drawRoundedRectangle (cards[i].reduced (0.5f), 16.0f, 1.0f);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        // Headings are drawn at y 20, inside the 26-pixel strip that resized leaves empty.
        g.drawText (u8 (headings[i]),
                    juce::Rectangle<float> (cards[i].getX () + 14.0f, 20.0f, cards[i].getWidth () - 28.0f, 18.0f),
                    juce::Justification::centredLeft, true);
    }
}
