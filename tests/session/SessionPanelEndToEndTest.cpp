// The Save & Report page inside the whole program: channels measured on the simulated car are
// saved, reported and previewed, and a fresh program gets them back from the session file.
#include "platform/DefaultOpener.h"
#include "platform/FileDialogs.h"
#include "platform/SimulatedAudio.h"
#include "session/ReportPreview.h"
#include "session/SessionFile.h"
#include "session/SessionPanel.h"
#include "session/SessionTestData.h"
#include "shell/MainComponent.h"
#include "support/Gui.h"
#include "support/ScopedProcessEnv.h"
#include "support/Signals.h"
#include "support/SimCarWindow.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

namespace
{
juce::String u8 (const char* t)
{
    return juce::String::fromUTF8 (t);
}

struct ScopedAnswerer
{
    explicit ScopedAnswerer (FileDialogs::Answerer a) { FileDialogs::setAnswerer (std::move (a)); }
    ~ScopedAnswerer () { FileDialogs::setAnswerer ({}); }
};

struct TempDir
{
    TempDir () : dir (juce::File::createTempFile ("")) { dir.createDirectory (); }
    ~TempDir () { dir.deleteRecursively (); }
    juce::File dir;
};

// One question of a file dialog, as the page asked it.
struct Question
{
    juce::String title, filter;
    juce::File proposed;
};

// Speakers with nothing but delay and gain, so each channel's delay is known exactly.
enum Speaker
{
    frontLeft = 0,
    frontRight,
    subLeft
};

SimScene testCar ()
{
    SimScene s = SimScene::plainCar ();
    s.speakers = {SimSpeaker::plain ("FL", 3.00, 0.5f), SimSpeaker::plain ("FR", 3.50, 0.5f),
                  SimSpeaker::plain ("SubL", 5.00, 0.5f)};
    s.outputSpeaker = {{frontLeft, -1}};
    s.noise.levelDb = -90.0f;
    s.micMuted = false;
    return s;
}

// The preview window the page opened, or null.
ReportPreview* openPreview ()
{
    auto* mcm = juce::ModalComponentManager::getInstance ();
    for (int i = 0; i < mcm->getNumModalComponents (); ++i)
        if (auto* w = dynamic_cast<juce::DialogWindow*> (mcm->getModalComponent (i)))
            if (auto* p = dynamic_cast<ReportPreview*> (w->getContentComponent ()))
                return p;
    return nullptr;
}

void closePreviews ()
{
    while (auto* p = openPreview ())
    {
        if (auto* w = p->findParentComponentOfClass<juce::DialogWindow> ())
            w->exitModalState (0);
        testgui::settle ();
    }
}

class SavePageOnSimulatedCar : public testgui::SimCarWindow
{
protected:
    SimScene scene () const override { return testCar (); }

    void TearDown () override
    {
        closePreviews ();
        SimCarWindow::TearDown ();
    }

    // Clicks "Measure" on the time-alignment page with the output cabled to one speaker.
    void measure (const juce::String& id, int speaker)
    {
        auto& sweep = *mc->sweepPanel;
        SimulatedAudio::get ().patchOutput (0, speaker);
        ASSERT_EQ (sweep.rows.count (id), 1u) << id;
        sweep.rows.at (id)->measureButton.triggerClick ();
        testgui::pump (20);
        waitUntil ([&] { return !sweep.isMeasuring () && !sweep.isAnalysing (); });
        testgui::pump (20);
    }

    // Clicks a command whose dialog the answerer answers, and waits for what it posts.
    void click (juce::Button& b)
    {
        b.triggerClick ();
        testgui::settle ();
    }
};

struct Truth
{
    const char* id;
    const char* name;
    int speaker;
    float delayMs;
};
const Truth channels[] = {{"fl_tw", "FL Tweeter", frontLeft, 3.00f},
                          {"fr_tw", "FR Tweeter", frontRight, 3.50f},
                          {"sub_l", "Sub Left", subLeft, 5.00f}};
} // namespace

TEST_F (SavePageOnSimulatedCar, SavesReportsPreviewsAndLoadsBackIntoAFreshProgram)
{
    // Three channels measured as a user would: switched on, then measured one by one.
    openFromSidebar ("channels");
    for (const auto& c : channels)
        switchOn (c.id);
    openFromSidebar ("sweep");
    mc->sweepPanel->lengthBox.setSelectedId (1, juce::sendNotificationSync); // 0.5 s sweeps
    for (const auto& c : channels)
    {
        measure (c.id, c.speaker);
        ASSERT_EQ (mc->sweepPanel->getResults ().count (c.id), 1u) << mc->sweepPanel->statusLabel.getText ();
        EXPECT_NEAR (mc->sweepPanel->getResults ().at (c.id).delayMs, c.delayMs, 0.02f) << c.id;
    }
    const auto measured = mc->sweepPanel->getSweepResults ();
    ASSERT_EQ (measured.size (), 3u);
    const auto advice = mc->sweepPanel->adviceLabel.getText ();
    EXPECT_TRUE (advice.startsWith ("FL Tweeter: add +2.00ms DSP delay")) << advice;

    // The page lists what a save would hold.
    openFromSidebar ("session");
    auto* page = mc->sessionPanel.get ();
    EXPECT_TRUE (page->summaryLabel.getText ().contains (u8 ("· 측정된 채널: 3개  (FL Tweeter, FR Tweeter, Sub Left)")))
        << page->summaryLabel.getText ();
    page->titleEditor.setText (u8 ("쏘나타 튜닝 (작업 후)"));
    page->vehicleEditor.setText (u8 ("쏘나타 DN8 / 2022"));
    page->engineerEditor.setText ("Kim");
    page->notesEditor.setText (u8 ("트위터 지연을 맞췄습니다.\nSub level +2 dB"));

    TempDir temp;
    const auto& dir = temp.dir;
    std::vector<Question> asked;
    juce::String nextName;
    ScopedAnswerer answer (
        [&] (const juce::String& title, const juce::File& proposed, const juce::String& filter)
        {
            asked.push_back ({title, filter, proposed});
            return dir.getChildFile (nextName);
        });

    // Session file, HTML, CSV and PDF side by side in one folder, each asked for through its dialog.
    const struct
    {
        juce::TextButton* button;
        const char* typed;
        const char* dialog;
        const char* filter;
        const char* status;
    } writes[] = {
        {&page->saveButton, "job", "측정 세션 저장", "*.vyr", "저장했습니다: "},
        {&page->htmlButton, "job", "HTML 리포트 저장", "*.html", "리포트를 만들었습니다: "},
        {&page->csvButton, "job", "CSV 내보내기", "*.csv", "CSV를 저장했습니다: "},
        {&page->pdfButton, "job", "PDF로 저장", "*.pdf", "PDF를 저장했습니다 ("},
    };
    for (const auto& w : writes)
    {
        nextName = w.typed;
        asked.clear ();
        click (*w.button);
        ASSERT_EQ (asked.size (), 1u) << w.dialog;
        EXPECT_EQ (asked[0].title, u8 (w.dialog));
        EXPECT_EQ (asked[0].filter, w.filter);
        EXPECT_TRUE (asked[0].proposed.getFileName ().endsWith (juce::String (w.filter).substring (1)));
        EXPECT_TRUE (page->statusLabel.getText ().startsWith (u8 (w.status))) << page->statusLabel.getText ();
    }
    const auto vyr = dir.getChildFile ("job.vyr"), html = dir.getChildFile ("job.html"),
               csv = dir.getChildFile ("job.csv"), pdf = dir.getChildFile ("job.pdf");
    for (const auto& f : {vyr, html, csv, pdf})
        EXPECT_TRUE (f.existsAsFile ()) << f.getFullPathName ();
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 4);

    // The PDF's page count is what the page reported.
    const auto pdfStatus = page->statusLabel.getText ();
    const int pdfPages = pdfStatus.fromFirstOccurrenceOf ("(", false, false).getIntValue ();
    EXPECT_GE (pdfPages, 2) << pdfStatus; // the summary page and the two chart pictures
    EXPECT_TRUE (pdfStatus.endsWith (u8 ("페이지): ") + pdf.getFullPathName ())) << pdfStatus;
    juce::MemoryBlock pdfBytes;
    ASSERT_TRUE (pdf.loadFileAsData (pdfBytes));
    const auto pdfText = juce::String::createStringFromData (pdfBytes.getData (), (int) pdfBytes.getSize ());
    EXPECT_TRUE (pdfText.startsWith ("%PDF-1.4"));
    EXPECT_TRUE (pdfText.contains ("/Count " + juce::String (pdfPages) + " ")) << "pages " << pdfPages;

    // The CSV rows hold the measured delays; the HTML the job texts and every channel.
    juce::StringArray csvLines;
    csvLines.addLines (csv.loadFileAsString ());
    ASSERT_GE (csvLines.size (), 4);
    for (size_t i = 0; i < measured.size (); ++i)
        EXPECT_TRUE (csvLines[(int) i + 1].startsWith ("\"" + measured[i].name + "\"," +
                                                       juce::String ((double) measured[i].delayMs, 2) + ","))
            << csvLines[(int) i + 1];
    const auto htmlText = html.loadFileAsString ();
    for (const char* text : {"쏘나타 튜닝 (작업 후)", "쏘나타 DN8 / 2022", "FL Tweeter", "FR Tweeter", "Sub Left"})
        EXPECT_TRUE (htmlText.contains (u8 (text))) << text;

    mc->sessionPanel->refreshSummary ();
    testgui::saveScreenshot (testgui::render (*mc), "session_page_measured.png");

    // The preview pages through the same report and saves it as PDF and HTML.
    click (page->previewButton);
    auto* preview = openPreview ();
    ASSERT_NE (preview, nullptr);
    EXPECT_EQ (page->statusLabel.getText (), u8 ("미리보기 창에서 PDF 또는 HTML로 바로 저장할 수 있습니다."));
    const int n = preview->getNumPages ();
    EXPECT_EQ (n, pdfPages);
    EXPECT_EQ (preview->getPageLabel ().getText (), "1 / " + juce::String (n));
    auto previous = testgui::render (*preview);
    testgui::saveScreenshot (previous, "report_preview_page1.png");
    for (int i = 2; i <= n; ++i)
    {
        ASSERT_TRUE (preview->getNextButton ().isEnabled ());
        click (preview->getNextButton ());
        EXPECT_EQ (preview->getPageLabel ().getText (), juce::String (i) + " / " + juce::String (n));
        const auto shot = testgui::render (*preview);
        int differing = 0;
        for (int y = 60; y < shot.getHeight () - 30; y += 3)
            for (int x = 0; x < shot.getWidth (); x += 3)
                differing += shot.getPixelAt (x, y) != previous.getPixelAt (x, y) ? 1 : 0;
        EXPECT_GT (differing, 500) << "page " << i << " looks like the page before";
        testgui::saveScreenshot (shot, "report_preview_page" + juce::String (i) + ".png");
        previous = shot;
    }
    EXPECT_FALSE (preview->getNextButton ().isEnabled ());
    EXPECT_TRUE (preview->getPreviousButton ().isEnabled ());

    const struct
    {
        juce::TextButton* button;
        const char* typed;
        const char* dialog;
        const char* written;
        const char* info;
    } previewWrites[] = {
        {&preview->getPdfButton (), "preview.txt", "PDF로 저장", "preview.pdf", "PDF를 저장했습니다: "},
        {&preview->getHtmlButton (), "preview", "HTML로 저장", "preview.html", "HTML을 저장했습니다: "},
    };
    for (const auto& w : previewWrites)
    {
        nextName = w.typed;
        asked.clear ();
        click (*w.button);
        ASSERT_EQ (asked.size (), 1u) << w.dialog;
        EXPECT_EQ (asked[0].title, u8 (w.dialog));
        const auto file = dir.getChildFile (w.written);
        EXPECT_TRUE (file.existsAsFile ()) << w.written;
        EXPECT_EQ (preview->getInfoLabel ().getText (), u8 (w.info) + file.getFullPathName ());
    }
    EXPECT_TRUE (dir.getChildFile ("preview.pdf").loadFileAsString ().contains ("/Count " + juce::String (n) + " "));
    const auto previewHtml = dir.getChildFile ("preview.html").loadFileAsString ();
    for (const char* text : {"쏘나타 튜닝 (작업 후)", "FL Tweeter", "FR Tweeter", "Sub Left"})
        EXPECT_TRUE (previewHtml.contains (u8 (text))) << text;
    EXPECT_EQ (juce::StringArray::fromTokens (previewHtml, "<", "").size (),
               juce::StringArray::fromTokens (htmlText, "<", "").size ())
        << "the preview writes the report the page writes";
    closePreviews ();
    EXPECT_EQ (openPreview (), nullptr);

    // A fresh program: nothing to save until the session file is loaded; then the time-alignment
    // page shows the three channels again with the same delays and advice.
    mc.reset ();
    mc = std::make_unique<MainComponent> ();
    ASSERT_TRUE (mc->sweepPanel->getSweepResults ().empty ());
    openFromSidebar ("session");
    page = mc->sessionPanel.get ();
    asked.clear ();
    click (page->saveButton);
    EXPECT_TRUE (asked.empty ());
    EXPECT_EQ (page->statusLabel.getText (), u8 ("저장할 측정 결과가 없습니다. 먼저 측정을 하세요."));

    nextName = "job.vyr";
    click (page->loadButton);
    ASSERT_EQ (asked.size (), 1u);
    EXPECT_EQ (asked[0].title, u8 ("측정 세션 불러오기"));
    EXPECT_EQ (asked[0].filter, "*.vyr");
    EXPECT_TRUE (page->statusLabel.getText ().startsWith (u8 ("불러왔습니다: job.vyr   측정 채널 3개")))
        << page->statusLabel.getText ();
    EXPECT_EQ (page->titleEditor.getText (), u8 ("쏘나타 튜닝 (작업 후)"));
    EXPECT_EQ (page->vehicleEditor.getText (), u8 ("쏘나타 DN8 / 2022"));
    EXPECT_EQ (page->engineerEditor.getText (), "Kim");
    EXPECT_EQ (page->notesEditor.getText (), u8 ("트위터 지연을 맞췄습니다.\nSub level +2 dB"));

    const auto restored = mc->sweepPanel->getSweepResults ();
    ASSERT_EQ (restored.size (), measured.size ());
    for (size_t i = 0; i < restored.size (); ++i)
    {
        EXPECT_EQ (restored[i].id, measured[i].id);
        EXPECT_NEAR (restored[i].delayMs, measured[i].delayMs, 1.0e-4f);
        EXPECT_NEAR (restored[i].snrDb, measured[i].snrDb, 1.0e-3f);
        EXPECT_EQ (restored[i].ir.size (), measured[i].ir.size ());
        EXPECT_EQ (restored[i].magDb.size (), measured[i].magDb.size ());
        EXPECT_EQ (restored[i].polarityPositive, measured[i].polarityPositive);
    }

    openFromSidebar ("sweep");
    auto& sweep = *mc->sweepPanel;
    ASSERT_EQ (sweep.tableModel.rows.size (), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (sweep.tableModel.rows[i].name, channels[i].name);
        EXPECT_EQ (sweep.tableModel.rows[i].delay.getFloatValue (), std::round (channels[i].delayMs * 100.0f) / 100.0f)
            << sweep.tableModel.rows[i].delay;
    }
    EXPECT_EQ (sweep.adviceLabel.getText (), advice);
    const auto shot = testgui::render (sweep);
    testgui::saveScreenshot (shot, "sweep_page_after_load.png");
    for (const auto& c : channels)
        EXPECT_GT (testgui::countColour (shot, sweep.impulseChart->getBounds (), sweep.getChannelColour (c.id), 40), 20)
            << c.id;
}

namespace
{
// The test program keeps launching off; this one test launches for real.
struct ScopedLaunching
{
    ScopedLaunching () : was (DefaultOpener::isEnabled ()) { DefaultOpener::setEnabled (true); }
    ~ScopedLaunching () { DefaultOpener::setEnabled (was); }
    bool was;
};
} // namespace

// A job title that a shell would run as a command reaches the report's file name unchanged, comes
// back from the session file, and the written reports are opened without a shell.
TEST (SavePageLauncher, TitleWithACommandIsHandedToTheOpenerAsOneArgument)
{
    vyrfonts::installDefaultFaces ();
    TempDir temp;
    const auto bin = temp.dir.getChildFile ("bin"), work = temp.dir.getChildFile ("work"),
               out = temp.dir.getChildFile ("reports");
    for (const auto& d : {bin, work, out})
        ASSERT_TRUE (d.createDirectory ());

    // The stub writes its argument count and first argument, then renames the file into place,
    // so the test sees the file only once it is complete.
    const auto args = temp.dir.getChildFile ("args.txt");
    const auto stub = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (stub.replaceWithText ("#!/bin/sh\nprintf '%s\\n%s\\n' \"$#\" \"$1\" > '" + args.getFullPathName () +
                                           ".part'\nmv '" + args.getFullPathName () + ".part' '" +
                                           args.getFullPathName () + "'\n",
                                       false, false, "\n"));
    ASSERT_TRUE (stub.setExecutePermission (true));

    SessionPanel page;
    page.setSize (1100, 700);
    const auto measured = testsession::fixtureRecord ();
    ASSERT_FALSE (measured.channels.empty ());
    page.getSessionData = [&] { return measured; };

    // Saves keep the proposed name in the reports folder; the open dialog picks the saved session.
    std::vector<juce::File> proposed;
    juce::File session;
    ScopedAnswerer answer (
        [&] (const juce::String& title, const juce::File& p, const juce::String&)
        {
            proposed.push_back (p);
            return title == u8 ("측정 세션 불러오기") ? session : out.getChildFile (p.getFileName ());
        });

    // Saved under the title, then loaded back: the title now comes from the file.
    page.titleEditor.setText ("$(touch x)");
    page.saveButton.triggerClick ();
    testgui::settle ();
    ASSERT_EQ (proposed.size (), 1u);
    EXPECT_TRUE (proposed[0].getFileName ().startsWith ("$(touch x) ")) << proposed[0].getFileName ();
    session = out.getChildFile (proposed[0].getFileName ());
    ASSERT_TRUE (session.existsAsFile ());
    page.titleEditor.clear ();
    page.loadButton.triggerClick ();
    testgui::settle ();
    ASSERT_EQ (page.titleEditor.getText (), "$(touch x)") << page.statusLabel.getText ();

    ScopedLaunching launching;
    testenv::ScopedPathPrefix path (bin);
    testenv::ScopedWorkingDirectory cwd (work);
    const auto date = juce::Time::getCurrentTime ().formatted ("%Y%m%d");
    const std::pair<juce::TextButton*, const char*> opened[] = {{&page.pdfButton, ".pdf"}, {&page.htmlButton, ".html"}};
    for (const auto& [button, extension] : opened)
    {
        proposed.clear ();
        button->triggerClick ();
        testgui::settle ();
        ASSERT_EQ (proposed.size (), 1u);
        const auto report = out.getChildFile (proposed[0].getFileName ());
        ASSERT_EQ (report.getFileName (), "$(touch x) " + date + extension);
        ASSERT_TRUE (report.existsAsFile ()) << page.statusLabel.getText ();

        // The page started the opener on the written file: wait for the stub's record.
        while (!args.existsAsFile ())
            testgui::pump (10);
        juce::StringArray lines;
        lines.addLines (args.loadFileAsString ());
        ASSERT_GE (lines.size (), 2) << extension;
        EXPECT_EQ (lines[0], "1") << extension;
        EXPECT_EQ (lines[1], report.getFullPathName ()) << extension;
        ASSERT_TRUE (args.deleteFile ());
    }

    for (const auto& d : {temp.dir, bin, work, out})
        EXPECT_FALSE (d.getChildFile ("x").exists ()) << d.getFullPathName ();
}

namespace
{
// What a save keeps of a loaded file while no page has its own: the distortion and room-acoustics
// groups and the calibration file name. Everything else is blanked.
Session::Data keptGroups (Session::Data d)
{
    d.title = d.vehicle = d.engineer = d.notes = d.createdAt = d.version = {};
    d.outputRefDBFS = d.targetSPL = d.inputTargetDBFS = d.micCalOffset = 0.0f;
    d.micCalibrated = false;
    d.channels.clear ();
    return d;
}

// The record with the distortion group, the room-acoustics group or both taken from another.
Session::Data withGroupsOf (Session::Data d, const Session::Data& from, bool distortion, bool acoustics)
{
    if (distortion)
    {
        d.hasDistortion = from.hasDistortion;
        d.channelName = from.channelName;
        d.freqs = from.freqs;
        d.thdPct = from.thdPct;
        d.rubBuzzPct = from.rubBuzzPct;
        d.worstThdPct = from.worstThdPct;
        d.worstThdHz = from.worstThdHz;
        d.worstRubPct = from.worstRubPct;
        d.worstRubHz = from.worstRubHz;
        d.noiseFloorPct = from.noiseFloorPct;
    }
    if (acoustics)
    {
        d.hasAcoustics = from.hasAcoustics;
        d.edtMs = from.edtMs;
        d.t20Ms = from.t20Ms;
        d.t30Ms = from.t30Ms;
        d.c50Db = from.c50Db;
        d.c80Db = from.c80Db;
        d.d50Pct = from.d50Pct;
        d.tsMs = from.tsMs;
        d.sti = from.sti;
        d.bandCentres = from.bandCentres;
        d.bandT20Ms = from.bandT20Ms;
    }
    return d;
}

// An impulse window whose decay the room-acoustics page measures with EDT but refuses for T20
// and T30: a 0.5 s decay under a noise floor.
TransferFunctionResult noisyRoom ()
{
    const double fs = 48000.0;
    auto tail = testsig::exactDecayTail ((int) (1140.5333 * fs / 1000.0), fs, 0.5, 3);
    std::mt19937 rng (5);
    for (auto& v : tail)
        v += (rng () & 1u) ? 2e-2f : -2e-2f;
    TransferFunctionResult r;
    const int pre = (int) (0.02 * fs);
    r.impulse.assign ((size_t) pre, 0.0f);
    r.impulse.insert (r.impulse.end (), tail.begin (), tail.end ());
    const int n = (int) r.impulse.size (), fade = n / 4;
    for (int k = 0; k < fade; ++k)
        r.impulse[(size_t) (n - fade + k)] *= (float) (0.5 * (1.0 + std::cos (3.14159265358979 * k / fade)));
    r.peakIndex = (float) pre;
    r.sampleRate = fs;
    r.valid = true;
    return r;
}
} // namespace

// Yesterday's job opened in a fresh program and saved again under a new name keeps its
// distortion and room-acoustics groups and its calibration file name; loading another file
// replaces what the page holds. Whichever came last, a page's measurement or the load, is
// saved, counted in the summary and pictured in the report.
TEST (SavePageInAFreshProgram, ResavedSessionKeepsItsGroupsUntilAPageMeasures)
{
    vyrfonts::installDefaultFaces ();
    TempDir temp;
    const auto yesterday = testsession::richRecord ();
    Session::Data withoutGroups;
    withoutGroups.channels = {yesterday.channels[0]};
    const auto yesterdayFile = temp.dir.getChildFile ("yesterday.vyr"), otherFile = temp.dir.getChildFile ("other.vyr");
    juce::String error;
    ASSERT_TRUE (saveSessionFile (yesterday, yesterdayFile, error)) << error;
    ASSERT_TRUE (saveSessionFile (withoutGroups, otherFile, error)) << error;

    auto mc = std::make_unique<MainComponent> ();
    mc->setSize (1400, 900);
    mc->showPanel ("session");
    auto& page = *mc->sessionPanel;
    juce::File answer;
    ScopedAnswerer answerer ([&] (const juce::String&, const juce::File&, const juce::String&) { return answer; });
    const auto click = [&] (juce::Button& b, const juce::File& f)
    {
        answer = f;
        b.triggerClick ();
        testgui::settle ();
    };
    const auto save = [&] (const char* name)
    {
        click (page.saveButton, temp.dir.getChildFile (name));
        Session::Data written;
        juce::String readError;
        EXPECT_TRUE (written.loadSessionFile (temp.dir.getChildFile (name), readError)) << page.statusLabel.getText ();
        return written;
    };
    const auto groupsLine = [&] (bool distortion, bool acoustics)
    {
        return juce::String::fromUTF8 ("· 왜율 측정: ") + u8 (distortion ? "있음" : "없음") + "\n" +
               u8 ("· 실내 음향: ") + u8 (acoustics ? "있음" : "없음");
    };

    click (page.loadButton, yesterdayFile);
    EXPECT_TRUE (page.summaryLabel.getText ().contains (groupsLine (true, true))) << page.summaryLabel.getText ();
    page.notesEditor.setText ("checked again");
    const auto today = save ("today.vyr");
    EXPECT_EQ (today.notes, "checked again");
    testsession::expectSameRecord (keptGroups (today), keptGroups (yesterday));

    // Another file replaces the held groups.
    click (page.loadButton, otherFile);
    EXPECT_TRUE (page.summaryLabel.getText ().contains (groupsLine (false, false))) << page.summaryLabel.getText ();
    const auto other = save ("other-again.vyr");
    EXPECT_FALSE (other.hasDistortion);
    EXPECT_FALSE (other.hasAcoustics);
    EXPECT_TRUE (other.micCalFile.isEmpty ());

    // Yesterday's job again, then both pages measure: their own results are written.
    click (page.loadButton, yesterdayFile);
    auto& acoustics = *mc->acousticsPanel;
    ASSERT_TRUE (acoustics.acceptResult (noisyRoom ()));
    EXPECT_EQ (acoustics.t20Label.getText (), "T20: --");
    EXPECT_EQ (acoustics.t30Label.getText (), "T30: --");
    DistortionResult measured;
    measured.valid = true;
    measured.freqs = {100.0f, 1000.0f};
    measured.thdPct = {0.5f, 0.25f};
    measured.rubBuzzPct = {0.01f, 0.02f};
    measured.worstThdPct = 0.5f;
    measured.worstThdHz = 100.0f;
    mc->distortionPanel->showResult (measured);
    const auto& distortion = mc->distortionPanel->result;
    const auto later = save ("later.vyr");
    const auto figures = acoustics.getFigures ();
    ASSERT_TRUE (later.hasAcoustics);
    EXPECT_EQ (later.edtMs, figures.edtMs);
    EXPECT_GT (later.edtMs, 0.0f);
    EXPECT_EQ (later.t20Ms, 0.0f); // refused fits are stored as 0
    EXPECT_EQ (later.t30Ms, 0.0f);
    EXPECT_EQ (later.c50Db, figures.c50Db);
    EXPECT_EQ (later.bandT20Ms, figures.bandT20Ms);
    ASSERT_TRUE (later.hasDistortion);
    EXPECT_EQ (later.channelName, mc->distortionPanel->outputSelector.getText ());
    EXPECT_EQ (later.thdPct, distortion.thdPct);
    EXPECT_EQ (later.worstThdPct, 0.5f);
    EXPECT_EQ (later.micCalFile, yesterday.micCalFile); // no calibration file in this program

    // The report prints "-" where the page shows "--".
    click (page.htmlButton, temp.dir.getChildFile ("later.html"));
    const auto html = temp.dir.getChildFile ("later.html").loadFileAsString ();
    EXPECT_TRUE (html.contains ("<th>T20</th><td class=\"num\">-</td><th>T30</th><td class=\"num\">-</td>")) << html;

    // Loads and measurements in turn; the same page result measured again is still newer.
    const auto loadYesterday = [&] { click (page.loadButton, yesterdayFile); };
    const auto acousticsMeasures = [&] { ASSERT_TRUE (acoustics.acceptResult (noisyRoom ())); };
    const auto distortionMeasures = [&] { mc->distortionPanel->showResult (measured); };
    const struct
    {
        const char* what;
        std::function<void ()> step;
        bool pageDistortion, pageAcoustics; // the page's result is saved, else yesterday's
    } turns[] = {
        {"yesterday loaded after both pages measured", loadYesterday, false, false},
        {"room acoustics measured after the load", acousticsMeasures, false, true},
        {"distortion measured after the load", distortionMeasures, true, true},
        {"yesterday loaded again", loadYesterday, false, false},
        {"distortion measured after that load", distortionMeasures, true, false},
    };
    for (const auto& turn : turns)
    {
        SCOPED_TRACE (turn.what);
        turn.step ();
        const auto pages = keptGroups (mc->sessionPanel->getSessionData ());
        ASSERT_TRUE (pages.hasDistortion && pages.hasAcoustics);
        const auto expected = withGroupsOf (withGroupsOf (keptGroups (yesterday), pages, turn.pageDistortion, false),
                                            pages, false, turn.pageAcoustics);
        testsession::expectSameRecord (keptGroups (save ("turn.vyr")), expected);
        page.refreshSummary ();
        EXPECT_TRUE (page.summaryLabel.getText ().contains (groupsLine (true, true))) << page.summaryLabel.getText ();
        // The report pictures a page only beside its own figures.
        click (page.htmlButton, temp.dir.getChildFile ("turn.html"));
        const auto report = temp.dir.getChildFile ("turn.html").loadFileAsString ();
        EXPECT_EQ (report.contains ("<h2>Distortion Sweep</h2>"), turn.pageDistortion);
        EXPECT_EQ (report.contains ("<h2>Room Acoustics</h2>"), turn.pageAcoustics);
    }
}
