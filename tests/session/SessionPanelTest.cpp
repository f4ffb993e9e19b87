/*
 * Exercises the session page alone, with the record supplied through getSessionData and every file
 * dialog answered by a scoped answerer instead of a real window. The tests cover five behaviours:
 * commands refuse before asking anything when nothing is measured, each write lands at the
 * answered path with its own extension, a load restores the title and reports through onLoaded,
 * the summary caps the listed names, and proposed names come from the trimmed title plus the date.
 */
#include "session/SessionPanel.h"

#include "platform/FileDialogs.h"
#include "session/SessionTestData.h"
#include "support/Gui.h"

#include <gtest/gtest.h>

namespace
{
// Installs the answerer for its lifetime and clears it on destruction, so no later dialog calls a
// lambda whose captured locals are gone.
struct ScopedAnswerer
{
    explicit ScopedAnswerer (FileDialogs::Answerer a) { FileDialogs::setAnswerer (std::move (a)); }
    ~ScopedAnswerer () { FileDialogs::setAnswerer ({}); }
};

juce::String u8 (const char* t)
{
    return juce::String::fromUTF8 (t);
}

class SessionPanelTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        // The unique temporary name is turned into a directory, giving each test an empty folder
        // that TearDown removes.
        dir = juce::File::createTempFile ("");
        ASSERT_TRUE (dir.createDirectory ());
        panel.setSize (1100, 700);
    }
    void TearDown () override { dir.deleteRecursively (); }
    juce::File dir;
    SessionPanel panel;
};
} // namespace

// No getSessionData is set, so every command but load sees nothing to write.
TEST_F (SessionPanelTest, EveryCommandButLoadRefusesWithNothingMeasured)
{
    int questions = 0;
    ScopedAnswerer answer (
        [&] (const juce::String&, const juce::File&, const juce::String&)
        {
            ++questions;
            return juce::File ();
        });
    const std::pair<juce::TextButton*, const char*> cases[] = {
        {&panel.saveButton, "저장할 측정 결과가 없습니다. 먼저 측정을 하세요."},
        {&panel.pdfButton, "PDF로 만들 측정 결과가 없습니다."},
        {&panel.htmlButton, "리포트로 만들 측정 결과가 없습니다."},
        {&panel.csvButton, "내보낼 표가 없습니다."},
        {&panel.previewButton, "미리 볼 측정 결과가 없습니다. 먼저 측정을 하세요."},
    };
    for (auto& [button, text] : cases)
    {
        button->triggerClick ();
        testgui::settle ();
        EXPECT_EQ (panel.statusLabel.getText (), u8 (text));
    }
    // A refusal must come before the dialog, so the answerer is never called.
    EXPECT_EQ (questions, 0);
}

TEST_F (SessionPanelTest, SavesWritesReportsAndLoadsBack)
{
    const auto measured = testsession::fixtureRecord ();
    ASSERT_FALSE (measured.channels.empty ());
    panel.getSessionData = [&] { return measured; };
    std::vector<Session::Data> loaded;
    panel.onLoaded = [&] (const Session::Data& d) { loaded.push_back (d); };

    juce::File next;
    ScopedAnswerer answer ([&] (const juce::String&, const juce::File&, const juce::String&) { return next; });
    // The padded title must come back as "Job one" after the load, which shows the saved title is
    // trimmed.
    panel.titleEditor.setText ("  Job one  ");

    // The HTML row answers "job.txt" yet expects "job.html", so a wrong extension is replaced; the
    // other rows show a missing one is added. The fixture record fits on one PDF page.
    const struct
    {
        juce::TextButton* button;
        const char* name;
        const char* written;
        const char* status;
    } writes[] = {
        {&panel.saveButton, "job", "job.vyr", "저장했습니다: "},
        {&panel.pdfButton, "job", "job.pdf", "PDF를 저장했습니다 (1페이지): "},
        {&panel.htmlButton, "job.txt", "job.html", "리포트를 만들었습니다: "},
        {&panel.csvButton, "job", "job.csv", "CSV를 저장했습니다: "},
    };
    for (const auto& w : writes)
    {
        next = dir.getChildFile (w.name);
        w.button->triggerClick ();
        testgui::settle ();
        const auto file = dir.getChildFile (w.written);
        EXPECT_TRUE (file.existsAsFile ()) << w.written;
        EXPECT_TRUE (panel.statusLabel.getText ().startsWith (u8 (w.status) + file.getFullPathName ()))
            << panel.statusLabel.getText ();
    }

    // Clearing the title first proves the restored text comes from the file.
    panel.titleEditor.clear ();
    next = dir.getChildFile ("job.vyr");
    panel.loadButton.triggerClick ();
    testgui::settle ();
    ASSERT_EQ (loaded.size (), 1u);
    EXPECT_EQ (loaded[0].channels.size (), measured.channels.size ());
    EXPECT_EQ (loaded[0].title, "Job one");
    EXPECT_EQ (panel.titleEditor.getText (), "Job one");
    EXPECT_TRUE (panel.statusLabel.getText ().startsWith (u8 ("불러왔습니다: job.vyr   측정 채널 ") +
                                                          juce::String ((int) measured.channels.size ()) + u8 ("개")));

    panel.refreshSummary ();
    testgui::saveScreenshot (testgui::render (panel), "SessionPanel");
}

// Seven channels with a cap of six names leave "외 1" for the one not named.
TEST_F (SessionPanelTest, SummaryListsSixNamesThenTheRest)
{
    Session::Data d;
    for (int i = 0; i < 7; ++i)
    {
        SweepChannelResult c;
        c.name = "C" + juce::String (i);
        d.channels.push_back (c);
    }
    // Shown with one decimal, as "-18.0 dBFS".
    d.outputRefDBFS = -18.0f;
    panel.getSessionData = [&] { return d; };
    panel.refreshSummary ();
    EXPECT_EQ (
        panel.summaryLabel.getText (),
        u8 ("저장 대상\n· 측정된 채널: 7개  (C0, C1, C2, C3, C4, C5 외 1)\n· 왜율 측정: 없음\n· 실내 음향: 없음\n"
            "· 측정 기준: 출력 -18.0 dBFS · 마이크 보정 없음"));
}

TEST_F (SessionPanelTest, ProposesNamesFromTheTrimmedTitleAndKeepsNotesAsTyped)
{
    // Acoustic figures only: enough to save and print, but not enough for a CSV table.
    Session::Data measured;
    measured.hasAcoustics = true;
    panel.getSessionData = [&] { return measured; };

    std::vector<juce::File> proposed;
    ScopedAnswerer answer (
        [&] (const juce::String&, const juce::File& p, const juce::String&)
        {
            proposed.push_back (p);
            return juce::File ();
        });

    // Taken before the clicks, so the dates in the expected names match the ones the page formats.
    const auto before = juce::Time::getCurrentTime ();
    // The answerer returns an empty file, so nothing is written and only the proposals are
    // recorded; three clicks give two proposals because the CSV command refuses first.
    panel.saveButton.triggerClick ();
    panel.pdfButton.triggerClick ();
    panel.csvButton.triggerClick (); // acoustic figures alone give no table
    testgui::settle ();
    ASSERT_EQ (proposed.size (), 2u);
    const auto docs = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    EXPECT_EQ (proposed[0].getParentDirectory (), docs);
    EXPECT_TRUE (proposed[0].getFileName ().startsWith ("VYR measurement " + before.formatted ("%Y%m%d-")))
        << proposed[0].getFileName ();
    EXPECT_TRUE (proposed[0].getFileName ().endsWith (".vyr"));
    EXPECT_EQ (proposed[1].getFileName (), "VYR report " + before.formatted ("%Y%m%d") + ".pdf");
    EXPECT_EQ (panel.statusLabel.getText (), u8 ("내보낼 표가 없습니다."));

    panel.titleEditor.setText ("  Golf / GTI: tune  ");
    panel.notesEditor.setText ("  first\nsecond  ");
    const auto record = panel.collectData ();
    EXPECT_EQ (record.title, "Golf / GTI: tune");
    EXPECT_EQ (record.notes, "  first\nsecond  ");
    EXPECT_EQ (record.version, "0.4.2");
    proposed.clear ();
    panel.pdfButton.triggerClick ();
    testgui::settle ();
    ASSERT_EQ (proposed.size (), 1u);
    // "/" and ":" are dropped without closing the gap, so "Golf / GTI: tune" becomes "Golf  GTI
    // tune" with two spaces.
    EXPECT_EQ (proposed[0].getFileName (), "Golf  GTI tune " + before.formatted ("%Y%m%d") + ".pdf");
}
