/*
 * Drives the report preview through its page buttons, mouse wheel and PDF button, and checks the
 * base name a report gets from its title. Each preview is built from a session record and a list
 * of named chart images made by charts. The page label, the button states and the rendered pixels
 * show which page is current and where it sits. The PDF test replaces the save dialog with a
 * canned answer through ScopedAnswerer, so no window opens and the chosen path is known.
 */
#include "session/ReportPreview.h"

#include "platform/FileDialogs.h"
#include "session/SessionTestData.h"
#include "support/Gui.h"

#include <gtest/gtest.h>

namespace
{
// Builds count snapshots named Chart 0, Chart 1 and so on, each a 1230 x 700 image filled with one
// colour, so the report gets one chart per snapshot.
ReportSnapshots charts (int count)
{
    ReportSnapshots s;
    for (int i = 0; i < count; ++i)
    {
        juce::Image img (juce::Image::RGB, 1230, 700, true);
        juce::Graphics g (img);
        g.fillAll (juce::Colour (0xff16161a));
        s.emplace_back ("Chart " + juce::String (i), img);
    }
    return s;
}

// Installs a FileDialogs answerer for its own lifetime and clears it on destruction, so later
// tests do not get this test's canned answer.
struct ScopedAnswerer
{
    explicit ScopedAnswerer (FileDialogs::Answerer a) { FileDialogs::setAnswerer (std::move (a)); }
    ~ScopedAnswerer () { FileDialogs::setAnswerer ({}); }
};

juce::MouseWheelDetails wheel (float dy)
{
    juce::MouseWheelDetails w{};
    w.deltaY = dy;
    return w;
}
} // namespace

TEST (ReportPreview, PagesThroughTheReportWithButtonsAndWheel)
{
    ReportPreview preview (testsession::richRecord (), charts (3));
    EXPECT_EQ (preview.getWidth (), 900);
    EXPECT_EQ (preview.getHeight (), 980);
    ASSERT_EQ (preview.getNumPages (), 3);
    EXPECT_EQ (preview.getPageLabel ().getText (), "1 / 3");
    EXPECT_FALSE (preview.getPreviousButton ().isEnabled ());
    EXPECT_TRUE (preview.getNextButton ().isEnabled ());

    preview.getNextButton ().triggerClick ();
    testgui::settle ();
    EXPECT_EQ (preview.getPageLabel ().getText (), "2 / 3");

    const auto me = juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), {}, {}, 1.0f, 0.0f, 0.0f,
                                      0.0f, 0.0f, &preview, &preview, juce::Time (), {}, juce::Time (), 1, false);
    struct Step
    {
        float dy;
        int page;
    };
    // Starting on the second page, each step gives a delta and the page index expected after it. A
    // delta of 0.05 either way leaves the page unchanged, -0.2 moves forward and 0.3 moves back.
    // The page stays put at either end, giving 1, 1, 2, 2, 1, 0, 0.
    for (const auto s :
         {Step{-0.05f, 1}, Step{0.05f, 1}, Step{-0.2f, 2}, Step{-0.2f, 2}, Step{0.3f, 1}, Step{0.3f, 0}, Step{0.3f, 0}})
    {
        preview.mouseWheelMove (me, wheel (s.dy));
        EXPECT_EQ (preview.getCurrentPage (), s.page) << s.dy;
    }
    preview.showPage (2);
    EXPECT_EQ (preview.getPageLabel ().getText (), "3 / 3");
    EXPECT_TRUE (preview.getPreviousButton ().isEnabled ());
    EXPECT_FALSE (preview.getNextButton ().isEnabled ());

    preview.showPage (0);
    const auto shot = testgui::render (preview);
    testgui::saveScreenshot (shot, "ReportPreview");
    // The 880 x 888 page area is wider than A4: the page takes the full height, centred.
    const int pageWidth = (int) std::round (888.0f * 1240.0f / 1755.0f);
    const int left = 10 + 440 - pageWidth / 2;
    EXPECT_TRUE (testgui::near (shot.getPixelAt (left + 20, 200), juce::Colours::white, 10));
    EXPECT_TRUE (testgui::near (shot.getPixelAt (left - 15, 200), juce::Colours::black, 10));
}

TEST (ReportPreview, SinglePageDisablesBothButtonsAndWideWindowsCentreThePage)
{
    ReportPreview preview ({}, {});
    EXPECT_EQ (preview.getPageLabel ().getText (), "1 / 1");
    EXPECT_FALSE (preview.getPreviousButton ().isEnabled ());
    EXPECT_FALSE (preview.getNextButton ().isEnabled ());

    preview.setSize (1600, 500); // area 1580 x 408: the page is 408 high, centred
    const auto shot = testgui::render (preview);
    // 408 x 1240 / 1755 = 288.3, which truncates to 288, so the page spans 656 to 944 around the
    // centre at 800. The two probes, each 10 pixels outside an edge, must hit the margin.
    const int w = (int) (408.0f * 1240.0f / 1755.0f);
    EXPECT_TRUE (testgui::near (shot.getPixelAt (800, 60), juce::Colours::white, 10));
    EXPECT_TRUE (testgui::near (shot.getPixelAt (10 + 790 - w / 2 - 10, 200), juce::Colours::black, 10));
    EXPECT_TRUE (testgui::near (shot.getPixelAt (10 + 790 + w / 2 + 10, 200), juce::Colours::black, 10));
}

TEST (ReportPreview, SavesThePdfItShowsAndReportsInTheInfoLabel)
{
    const auto dir = juce::File::createTempFile ("");
    ASSERT_TRUE (dir.createDirectory ());
    struct Cleanup
    {
        juce::File d;
        ~Cleanup () { d.deleteRecursively (); }
    } cleanup{dir};

    juce::File proposedSeen;
    ScopedAnswerer answer (
        [&] (const juce::String& title, const juce::File& proposed, const juce::String& filter)
        {
            EXPECT_EQ (title, juce::String::fromUTF8 ("PDF로 저장"));
            EXPECT_EQ (filter, "*.pdf");
            proposedSeen = proposed;
            // The answer ends in .txt, yet the test expects report.pdf, so the preview replaces
            // the chosen extension with .pdf.
            return dir.getChildFile ("report.txt");
        });

    Session::Data record;
    ReportPreview preview (record, charts (1));
    preview.getPdfButton ().triggerClick ();
    testgui::settle ();

    EXPECT_EQ (proposedSeen.getFileName (),
               "VYR report " + juce::Time::getCurrentTime ().formatted ("%Y%m%d") + ".pdf");
    const auto written = dir.getChildFile ("report.pdf");
    ASSERT_TRUE (written.existsAsFile ());
    EXPECT_EQ (preview.getInfoLabel ().getText (),
               juce::String::fromUTF8 ("PDF를 저장했습니다: ") + written.getFullPathName ());
    // /Count is the page count of the PDF page tree, and an empty record with one chart yields two
    // pages.
    EXPECT_TRUE (written.loadFileAsString ().contains ("/Count 2"));
}

TEST (ReportPreview, BaseNameCleansTheTitle)
{
    const auto date = juce::Time::getCurrentTime ().formatted ("%Y%m%d");
    Session::Data r;
    EXPECT_EQ (reportBaseName (r), "VYR report " + date);
    r.title = "Golf / GTI: \"final\"";
    // The slash, colon and quotes are dropped without closing up the spaces around them, hence the
    // two spaces after Golf. Non-ASCII letters are kept.
    EXPECT_EQ (reportBaseName (r), "Golf  GTI final " + date);
    r.title = juce::String::fromUTF8 ("제네시스 G80");
    EXPECT_EQ (reportBaseName (r), juce::String::fromUTF8 ("제네시스 G80 ") + date);
}
