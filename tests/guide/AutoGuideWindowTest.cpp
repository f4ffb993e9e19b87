/*
 * Tests the modal guide dialog that showAutoGuideWindow opens. Helpers open it, find it among the
 * desktop's components by its window name and return its AutoGuideContent, so tests can check
 * button texts, bounds, colours and rendered pixels. Pixel checks paint the whole scrollable body
 * over black. They find the verdict box as the first run of red-tinted rows in one column, then
 * compare its height with the headline measured as the box lays it out. Because open returns null
 * unless exactly one guide is found, the fixture and each looping test close every guide before
 * the next one opens.
 */
#include "guide/AutoGuideWindow.h"

#include "guide/ManualFigures.h"
#include "support/Gui.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using State = AutoFlow::Verdict::State;

// Reads the literal as UTF-8, so the Korean texts compare as the intended characters rather than
// being read as narrow-encoded bytes.
juce::String u (const char* s)
{
    return juce::String::fromUTF8 (s);
}

// An unknown id records a failure but still returns the first step: the index is clamped to 0 so
// the test can go on without indexing with -1.
const AutoFlow::Step& stepNamed (const char* id)
{
    const int i = stepIndexForId (id);
    EXPECT_GE (i, 0) << id;
    return autoSteps ()[(size_t) juce::jmax (i, 0)];
}

// Builds a verdict from literals, converting the headline and each detail line from UTF-8 in
// order.
AutoFlow::Verdict verdictOf (State state, const char* headline, std::vector<const char*> lines)
{
    AutoFlow::Verdict v;
    v.state = state;
    v.headline = u (headline);
    for (auto* line : lines)
        v.lines.add (u (line));
    return v;
}

// A failing verdict with three detail lines, which several tests use to check that a three-line
// box, headline height plus 113, is drawn whole.
AutoFlow::Verdict threeLineFail ()
{
    return verdictOf (State::fail, "역상 1개, 판정 불가 2개 — 고친 뒤 다시 측정하세요.",
                      {"서브우퍼 중앙 : 역상 → DSP에서 이 채널의 극성을 반전(Invert)하세요",
                       "프론트 우측 미드우퍼 : 판정 불가 (SNR 6.4 dB) — 출력을 올리고 다시 측정",
                       "프론트 좌측 트위터 : 판정 불가 (SNR 3.0 dB) — 출력을 올리고 다시 측정"});
}

// Only DialogWindows carrying the guide's title count. Any other desktop window, including dialogs
// with another name, is ignored.
std::vector<juce::DialogWindow*> guideWindows ()
{
    std::vector<juce::DialogWindow*> found;
    auto& desktop = juce::Desktop::getInstance ();
    for (int i = 0; i < desktop.getNumComponents (); ++i)
        if (auto* w = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (w->getName () == u ("AUTO 모드 안내"))
                found.push_back (w);
    return found;
}

// Counts how often each callback ran. It is held by shared_ptr so the lambdas given to the dialog
// keep it alive for as long as the dialog holds them.
struct Calls
{
    int primary = 0, secondary = 0, back = 0;
};

// Opens the guide as the main window does and finds it on the desktop.
AutoGuideContent* open (const AutoFlow::Step& step, int index, AutoFlow::Verdict verdict,
                        std::shared_ptr<Calls> calls = std::make_shared<Calls> ())
{
    // Each lambda captures the shared counter by value. The step count is taken from the step
    // table's size.
    showAutoGuideWindow (
        step, index, (int) autoSteps ().size (), std::move (verdict), [calls] { ++calls->primary; },
        [calls] { ++calls->secondary; }, [calls] { ++calls->back; });
    // Lets pending messages run so the window exists on the desktop before the search.
    testgui::settle ();
    const auto windows = guideWindows ();
    // With no guide or several, the test cannot tell which is this one, so it returns null and the
    // caller's ASSERT_NE stops the test.
    if (windows.size () != 1)
        return nullptr;
    EXPECT_TRUE (windows[0]->isCurrentlyModal ());
    return dynamic_cast<AutoGuideContent*> (windows[0]->getContentComponent ());
}

// The body as it shows over the dialog's black background, whatever the scroll position.
juce::Image bodyImage (AutoGuideContent& content)
{
    // The image covers the body's full height, not just the viewport's visible part, so the scroll
    // position does not matter.
    juce::Image image (juce::Image::ARGB, content.body.getWidth (), content.body.getHeight (), true);
    juce::Graphics g (image);
    // Filling black first makes the translucent tints composite as they would over the dialog's
    // background.
    g.fillAll (juce::Colours::black);
    content.body.paintEntireComponent (g, true);
    return image;
}

// A vertical span of rows. Top stays -1 when no row is tinted.
struct Run
{
    int top = -1, height = 0;
};

// The first run of rows tinted red (a fail box) in one column of the body.
Run tintedRun (const juce::Image& image, int x)
{
    Run run;
    for (int y = 0; y < image.getHeight (); ++y)
    {
        const auto c = image.getPixelAt (x, y);
        // Red must exceed green by more than 10. Black, white and grey text fail this test, and
        // the red-tinted fill and border pass it.
        const bool tinted = (int) c.getRed () > (int) c.getGreen () + 10;
        if (tinted && run.top < 0)
            run.top = y;
        if (run.top >= 0)
        {
            // The first untinted row after the run ends the search, so only the topmost box is
            // measured.
            if (!tinted)
                break;
            ++run.height;
        }
    }
    return run;
}

// Wraps the headline in the bold 16-point font at the given width, up to 20 lines. Tests pass the
// box's inner text width, for example 960 - 28, so the expected box height follows the same
// wrapping.
int headlineHeight (const juce::String& headline, int width)
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (juce::Font (16.0f, juce::Font::bold), headline, 0.0f, 0.0f, (float) width, 10000.0f,
                          juce::Justification::topLeft, 20);
    // The bounding box of all glyphs, whitespace included, gives the wrapped text's height.
    return (int) glyphs.getBoundingBox (0, -1, true).getHeight ();
}

// Column inside the verdict box, clear of its rounded corners and of every text.
int boxColumn (const AutoGuideContent& content)
{
    // For the default 1008-wide body this is x = 971.
    return content.body.getWidth () - 24 - 13;
}

class AutoGuideWindow : public ::testing::Test
{
protected:
    // Stops at once if an earlier test left a guide open, since open would then find two windows.
    void SetUp () override { ASSERT_TRUE (guideWindows ().empty ()); }
    void TearDown () override
    {
        // Leaving modal state dismisses the dialog, and settle lets its deletion run so the next
        // test starts with none.
        for (auto* w : guideWindows ())
            w->exitModalState (0);
        testgui::settle ();
    }
};
} // namespace

TEST_F (AutoGuideWindow, ButtonsFollowTheStep)
{
    // After a verdict the primary button moves on, and says so, except on a required step that
    // failed, where it opens the step's page.
    struct Case
    {
        const char* id;
        State verdict; // notJudged: the plain guide, without a verdict
        const char* primary;
        const char* secondary;
        bool back;
    };
    // Only unitcheck expects the back button. On unitcheck and xover a fail keeps the "go to this
    // screen" text, and on noise a fail still moves on.
    const Case cases[] = {
        {"prep", State::notJudged, "확인했습니다", "나중에 (필수 단계)", false},
        {"noise", State::notJudged, "이 화면으로 이동", "건너뛰기", false},
        {"mic_near", State::notJudged, "확인했습니다", "건너뛰기", false},
        {"unitcheck", State::notJudged, "이 화면으로 이동", "나중에 (필수 단계)", true},
        {"xover", State::ok, "확인하고 다음 ▶", "나중에 (필수 단계)", false},
        {"xover", State::warning, "확인하고 다음 ▶", "나중에 (필수 단계)", false},
        {"xover", State::fail, "이 화면으로 이동", "나중에 (필수 단계)", false},
        {"unitcheck", State::fail, "이 화면으로 이동", "나중에 (필수 단계)", true},
        {"noise", State::fail, "확인하고 다음 ▶", "건너뛰기", false},
    };
    for (const auto& c : cases)
    {
        // The state is printed as its integer value.
        SCOPED_TRACE (juce::String (c.id) + " / " + juce::String ((int) c.verdict));
        // notJudged cases pass a default Verdict, which gives the plain guide. The other cases get
        // a headline with no detail lines.
        auto* content =
            open (stepNamed (c.id), stepIndexForId (c.id),
                  c.verdict == State::notJudged ? AutoFlow::Verdict{} : verdictOf (c.verdict, "headline", {}));
        ASSERT_NE (content, nullptr);
        // The dialog's default content size is 1020 by 860.
        EXPECT_EQ (content->getWidth (), 1020);
        EXPECT_EQ (content->getHeight (), 860);
        EXPECT_EQ (content->primaryButton.getButtonText (), u (c.primary));
        EXPECT_EQ (content->secondaryButton.getButtonText (), u (c.secondary));
        EXPECT_EQ (content->backButton.getButtonText (), u ("크로스오버로 돌아가기"));
        EXPECT_EQ (content->backButton.isVisible (), c.back);

        // Both footer buttons are 190 wide, 22 px in from their edges at y 806, so the primary one
        // starts at 1020 - 22 - 190 = 808.
        EXPECT_EQ (content->primaryButton.getBounds (), juce::Rectangle<int> (808, 806, 190, 42));
        EXPECT_EQ (content->secondaryButton.getBounds (), juce::Rectangle<int> (22, 806, 190, 42));
        if (c.back)
        {
            // The back button sits 10 px left of the primary one: 808 - 10 - 200 = 598.
            EXPECT_EQ (content->backButton.getBounds (), juce::Rectangle<int> (598, 806, 200, 42));
            EXPECT_EQ (content->backButton.getRight (), content->primaryButton.getX () - 10);
        }
        // The viewport spans the full width between the 73 px header and the footer: 73 + 721 =
        // 794, which is 12 px above the buttons.
        EXPECT_EQ (content->viewport.getBounds (), juce::Rectangle<int> (0, 73, 1020, 721));
        // The body is 12 px narrower than the viewport: 1020 - 12 = 1008.
        EXPECT_EQ (content->body.getWidth (), 1008);

        EXPECT_EQ (content->primaryButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff30d158));
        EXPECT_EQ (content->primaryButton.findColour (juce::TextButton::textColourOffId), juce::Colours::white);
        for (auto* b : {&content->secondaryButton, &content->backButton})
        {
            EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff2c2c2e));
            EXPECT_EQ (b->findColour (juce::TextButton::textColourOffId), juce::Colours::white);
        }
        // A top-level window of its own: it does not draw with the main window's look.
        EXPECT_EQ (&content->getLookAndFeel (), &juce::LookAndFeel::getDefaultLookAndFeel ());

        // Closes this case's dialog before the next case opens, so open again finds exactly one.
        for (auto* w : guideWindows ())
            w->exitModalState (0);
        testgui::settle ();
    }
}

TEST_F (AutoGuideWindow, HeaderShowsStepNumberRequiredMarkAndTitle)
{
    auto* content = open (stepNamed ("prep"), 0, {});
    ASSERT_NE (content, nullptr);
    const auto shot = testgui::render (*content);

    // The expected header is drawn with the same positions, fonts and colours the guide should
    // use. The counter puts three spaces on each side of the dot.
    juce::Image expected (juce::Image::ARGB, 1020, 860, true);
    {
        juce::Graphics g (expected);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colour (0xff0a84ff));
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawText (u ("단계 1 / 18   ·   필수"), 22, 12, 976, 20, juce::Justification::centredLeft, true);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (22.0f, juce::Font::bold));
        g.drawText (u ("시작 전 — DSP를 백지 상태로"), 22, 32, 976, 28, juce::Justification::centredLeft, true);
    }
    // Every pixel of the top 72 rows must match within 8, so any extra, missing or shifted drawing
    // fails.
    int differing = 0;
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 1020; ++x)
            differing += testgui::near (shot.getPixelAt (x, y), expected.getPixelAt (x, y), 8) ? 0 : 1;
    EXPECT_EQ (differing, 0);
    // Guards against both images being blank, which would also match.
    EXPECT_GT (testgui::countInk (shot, {22, 12, 976, 20}, juce::Colours::black), 100);
    // Row 72 is a one-pixel divider under the header, and row 71 is still background.
    VYR_EXPECT_COLOUR (shot.getPixelAt (500, 72), juce::Colour (0xff38383a), 2);
    VYR_EXPECT_COLOUR (shot.getPixelAt (500, 71), juce::Colours::black, 2);
}

TEST_F (AutoGuideWindow, EachButtonClosesTheDialogThenCallsItsCallbackOnce)
{
    // Clicks the primary, secondary and back buttons in turn. unitcheck shows the back button, so
    // all three are clickable.
    for (int which = 0; which < 3; ++which)
    {
        SCOPED_TRACE (which);
        auto calls = std::make_shared<Calls> ();
        auto* content = open (stepNamed ("unitcheck"), 8, {}, calls);
        ASSERT_NE (content, nullptr);
        juce::TextButton* buttons[] = {&content->primaryButton, &content->secondaryButton, &content->backButton};
        buttons[which]->triggerClick ();
        testgui::settle ();
        // The dialog must be gone, and only the clicked button's callback has run, once.
        EXPECT_TRUE (guideWindows ().empty ());
        EXPECT_EQ (calls->primary, which == 0 ? 1 : 0);
        EXPECT_EQ (calls->secondary, which == 1 ? 1 : 0);
        EXPECT_EQ (calls->back, which == 2 ? 1 : 0);
    }
}

TEST_F (AutoGuideWindow, EmptyCallbackOnlyCloses)
{
    // All three callbacks are empty std::functions. Clicking must still close the dialog without
    // trying to call anything.
    showAutoGuideWindow (stepNamed ("prep"), 0, 18, {}, {}, {}, {});
    testgui::settle ();
    ASSERT_EQ (guideWindows ().size (), 1u);
    auto* content = dynamic_cast<AutoGuideContent*> (guideWindows ()[0]->getContentComponent ());
    ASSERT_NE (content, nullptr);
    content->primaryButton.triggerClick ();
    testgui::settle ();
    EXPECT_TRUE (guideWindows ().empty ());
}

TEST_F (AutoGuideWindow, EscapeClosesWithoutACall)
{
    auto calls = std::make_shared<Calls> ();
    ASSERT_NE (open (stepNamed ("unitcheck"), 8, threeLineFail (), calls), nullptr);
    auto* peer = guideWindows ()[0]->getPeer ();
    ASSERT_NE (peer, nullptr);
    // The key goes through the window's peer, as a real key press would. True means it was
    // handled.
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    testgui::settle ();
    EXPECT_TRUE (guideWindows ().empty ());
    // Escape dismisses the dialog without calling any of the three callbacks.
    EXPECT_EQ (calls->primary + calls->secondary + calls->back, 0);
}

TEST_F (AutoGuideWindow, VerdictBoxHeightsAndFailColours)
{
    struct Case
    {
        std::vector<const char*> lines;
        int extra;
    };
    // With no lines the box is the headline plus 24. Three lines add 27 each and 8 more: 24 + 81 +
    // 8 = 113.
    const Case cases[] = {{{}, 24}, {{"하나", "둘", "셋"}, 113}};
    const char* headline = "측정된 채널이 없습니다.";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.extra);
        auto* content = open (stepNamed ("polarity"), 7, verdictOf (State::fail, headline, c.lines));
        ASSERT_NE (content, nullptr);
        const auto image = bodyImage (*content);
        const int x = boxColumn (*content);
        const auto box = tintedRun (image, x);
        // 960 - 28 is the box's inner text width in the default 960 text column.
        const int e = headlineHeight (u (headline), 960 - 28);
        // Makes sure the headline really produced text, so the height comparison is not trivially
        // met.
        ASSERT_GT (e, 10);
        EXPECT_EQ (box.height, e + c.extra);

        // The box's middle row shows only the translucent fill over black.
        VYR_EXPECT_COLOUR (image.getPixelAt (x, box.top + box.height / 2),
                           testgui::over (juce::Colours::black, juce::Colour (0x1ff87171)), 2);
        // The top row also carries the border stroke over that fill, so a wider tolerance is
        // allowed.
        VYR_EXPECT_COLOUR (
            image.getPixelAt (x, box.top),
            testgui::over (testgui::over (juce::Colours::black, juce::Colour (0x1ff87171)), juce::Colour (0x8cf87171)),
            4);
        // The headline starts 12 px below the box's top at x 38, drawn in the opaque tint.
        // Counting matching pixels in its first 200 columns shows it is there.
        int headlinePixels = 0;
        for (int y = box.top + 12; y < box.top + 12 + e; ++y)
            for (int hx = 38; hx < 38 + 200; ++hx)
                headlinePixels += testgui::near (image.getPixelAt (hx, y), juce::Colour (0xfff87171), 6) ? 1 : 0;
        EXPECT_GT (headlinePixels, 20);
        // Detail lines are white, bulleted, one per 27 pixels.
        for (int i = 0; i < (int) c.lines.size (); ++i)
            EXPECT_GT (testgui::countInk (image, {40, box.top + e + 20 + 27 * i, 200, 25},
                                          testgui::over (juce::Colours::black, juce::Colour (0x1ff87171))),
                       10)
                << i;

        for (auto* w : guideWindows ())
            w->exitModalState (0);
        testgui::settle ();
    }
}

TEST_F (AutoGuideWindow, NoVerdictShowsNoBoxAndAddsNoHeight)
{
    auto* plain = open (stepNamed ("polarity"), 7, {});
    ASSERT_NE (plain, nullptr);
    const int plainHeight = plain->body.getHeight ();
    // Without a verdict, not a single tinted row exists in the box column.
    EXPECT_EQ (tintedRun (bodyImage (*plain), boxColumn (*plain)).top, -1);
    for (auto* w : guideWindows ())
        w->exitModalState (0);
    testgui::settle ();

    auto* judged = open (stepNamed ("polarity"), 7, threeLineFail ());
    ASSERT_NE (judged, nullptr);
    // A three-line verdict adds the headline plus 3 * 27 + 40, which is 8 px more than the box's
    // own height of the headline plus 113.
    EXPECT_EQ (judged->body.getHeight (),
               plainHeight + headlineHeight (judged->verdict.headline, 960 - 28) + 3 * 27 + 40);
}

// Paragraphs just too wide for the painted text width but narrower than the dialog: every one
// wraps once more when painted than a measurement at the wider width would count.
juce::String paragraphsThatWrapOnlyWhenPainted (int paintedWidth, int widerWidth, int count)
{
    // Measures text in the regular 16-point font, up to 200 lines, at the given width.
    auto heightAt = [] (const juce::String& text, int width)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (juce::Font (16.0f), text, 0.0f, 0.0f, (float) width, 10000.0f,
                              juce::Justification::topLeft, 200);
        return (int) glyphs.getBoundingBox (0, -1, true).getHeight ();
    };
    juce::String words;
    // Repeats a word until the paragraph comes within 80 px of the painted width.
    while (juce::Font (16.0f).getStringWidthFloat (words) < (float) paintedWidth - 80.0f)
        words += u ("스피커 ");
    words += "i";
    // Widens every paragraph by one narrow letter at a time. It stops once the text is at least 14
    // px per paragraph taller at the painted width than at the wider one, meaning each paragraph
    // wraps one line more there.
    for (int guard = 0; guard < 200; ++guard)
    {
        juce::StringArray lines;
        for (int i = 0; i < count; ++i)
            lines.add (words);
        const auto text = lines.joinIntoString ("\n");
        if (heightAt (text, paintedWidth) - heightAt (text, widerWidth) >= count * 14)
            return text;
        words += "i";
    }
    // After 200 letters no width between the two was found, so the test fails through the empty
    // result.
    ADD_FAILURE () << "no paragraph width between the two";
    return {};
}

TEST_F (AutoGuideWindow, BodyIsMeasuredAtThePaintedWidthSoTheVerdictIsNeverCutOff)
{
    // At 1020 wide the body is 1008 and its text 960; the dialog's own width less 36 would be 984.
    static const std::string description = paragraphsThatWrapOnlyWhenPainted (960, 984, 6).toStdString ();
    ASSERT_FALSE (description.empty ());
    // The guide keeps the step's address until it is deleted, as with the table's own steps.
    static AutoFlow::Step step = stepNamed ("polarity");
    // The description is six paragraphs that wrap once more at 960 than at 984.
    step.description = description.c_str ();

    auto* content = open (step, 7, threeLineFail ());
    ASSERT_NE (content, nullptr);
    const auto image = bodyImage (*content);
    const auto box = tintedRun (image, boxColumn (*content));
    const int e = headlineHeight (content->verdict.headline, 960 - 28);
    // If the body were measured at 984, it would be short by about one line per paragraph, and the
    // end of the box would be clipped.
    EXPECT_EQ (box.height, e + 113) << "the verdict box is cut off";
    // The box must end before the body's last row.
    EXPECT_LT (box.top + box.height, image.getHeight ());
    // The last detail line is whole.
    EXPECT_GT (testgui::countInk (image, {40, box.top + e + 20 + 54, 400, 25},
                                  testgui::over (juce::Colours::black, juce::Colour (0x1ff87171))),
               10);
    testgui::saveScreenshot (image, "AutoGuide_wrapped_body.png");
}

TEST_F (AutoGuideWindow, EveryStepShowsItsWholeVerdictAtAnyWidth)
{
    for (int index = 0; index < (int) autoSteps ().size (); ++index)
    {
        auto* content = open (autoSteps ()[(size_t) index], index, threeLineFail ());
        ASSERT_NE (content, nullptr);
        for (const int width : {1020, 760, 520})
        {
            SCOPED_TRACE (juce::String (autoSteps ()[(size_t) index].id) + " at " + juce::String (width));
            // Resizing the content lays it out again at the new width.
            content->setSize (width, 860);
            const auto image = bodyImage (*content);
            const auto box = tintedRun (image, boxColumn (*content));
            // The text width is the dialog width less 12 for the body, 48 for its side margins and
            // 28 for the box's inset. At 1020 that is 932, which equals 960 - 28.
            const int e = headlineHeight (content->verdict.headline, width - 12 - 48 - 28);
            EXPECT_EQ (box.height, e + 113);
            EXPECT_LT (box.top + box.height, image.getHeight ());
        }
        for (auto* w : guideWindows ())
            w->exitModalState (0);
        testgui::settle ();
    }
}

TEST_F (AutoGuideWindow, LongDescriptionScrollsVerticallyOnly)
{
    juce::StringArray lines;
    // 120 lines make the body far taller than the viewport.
    for (int i = 0; i < 120; ++i)
        lines.add (u ("· 긴 안내 문장 ") + juce::String (i));
    static const std::string description = lines.joinIntoString ("\n").toStdString ();
    // The guide keeps the step's address until it is deleted, as with the table's own steps.
    static AutoFlow::Step step = stepNamed ("noise");
    step.description = description.c_str ();

    auto* content = open (step, 3, {});
    ASSERT_NE (content, nullptr);
    auto& view = content->viewport;
    EXPECT_GT (content->body.getHeight (), view.getHeight ());
    EXPECT_TRUE (view.isVerticalScrollBarShown ());
    EXPECT_FALSE (view.isHorizontalScrollBarShown ());
    EXPECT_FALSE (view.canScrollHorizontally ());

    // A synthetic mouse event on the viewport at (10, 10), only used to deliver wheel moves.
    const auto event =
        juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), {10.0f, 10.0f}, {}, 1.0f, 0.0f, 0.0f,
                          0.0f, 0.0f, &view, &view, juce::Time (), {10.0f, 10.0f}, juce::Time (), 1, false);
    juce::MouseWheelDetails down{};
    down.deltaY = -0.5f;
    // A downward wheel move must scroll down, and a sideways one must not scroll at all.
    view.mouseWheelMove (event, down);
    juce::MouseWheelDetails sideways{};
    sideways.deltaX = -0.5f;
    view.mouseWheelMove (event, sideways);
    const int scrolled = view.getViewPositionY ();
    EXPECT_GT (scrolled, 0);
    EXPECT_EQ (view.getViewPositionX (), 0);

    // A resize re-measures the body but keeps the reader's place.
    content->setSize (900, 700);
    // 900 - 12 = 888, so the body follows the new width.
    EXPECT_EQ (content->body.getWidth (), 888);
    EXPECT_EQ (view.getViewPositionY (), scrolled);
    EXPECT_FALSE (view.isHorizontalScrollBarShown ());
}

TEST_F (AutoGuideWindow, TooSmallADialogGivesHeaderAndFooterTheHeightFirst)
{
    auto* content = open (stepNamed ("unitcheck"), 8, threeLineFail ());
    ASSERT_NE (content, nullptr);
    // At 120 tall the 73 px header leaves 47. The buttons get 23 at y 85, which is 73 + 12, and
    // nothing is left for the viewport.
    content->setSize (420, 120);
    EXPECT_EQ (content->viewport.getBounds (), juce::Rectangle<int> (0, 73, 420, 0));
    // The primary button keeps its 190 px (420 - 22 - 190 = 208). The back button takes what
    // remains, 208 - 10 - 22 = 176, and the secondary button gets none.
    EXPECT_EQ (content->primaryButton.getBounds (), juce::Rectangle<int> (208, 85, 190, 23));
    EXPECT_EQ (content->backButton.getBounds (), juce::Rectangle<int> (22, 85, 176, 23));
    EXPECT_EQ (content->secondaryButton.getWidth (), 0);

    // At 50 tall, less than the header alone, everything below the header collapses to zero
    // height.
    content->setSize (300, 50);
    EXPECT_EQ (content->viewport.getHeight (), 0);
    EXPECT_EQ (content->primaryButton.getHeight (), 0);
}

TEST_F (AutoGuideWindow, ScreenshotsOfGuidesWithVerdicts)
{
    // A polarity check that found one inverted and two unclear channels.
    AutoFlowContext context;
    // Makes a sweep result whose id doubles as its name.
    auto channel = [] (const char* id, float snr, bool certain, bool positive)
    {
        SweepChannelResult c;
        c.id = id;
        c.name = id;
        c.snrDb = snr;
        c.polarityCertain = certain;
        c.polarityPositive = positive;
        return c;
    };
    // Two channels with low SNR and unsure polarity, and one with sure, inverted polarity, so
    // evaluateStep yields a fail with one line per channel.
    context.session.channels = {channel ("fl_tw", 3.0f, false, true), channel ("fr_mw", 6.44f, false, true),
                                channel ("sub_c", 30.0f, true, false)};
    auto verdict = evaluateStep (stepNamed ("polarity"), context);
    ASSERT_EQ (verdict.state, State::fail);
    ASSERT_EQ (verdict.lines.size (), 3);

    auto* content = open (stepNamed ("polarity"), 7, verdict);
    ASSERT_NE (content, nullptr);
    const auto shot = testgui::render (*content);
    testgui::saveScreenshot (shot, "AutoGuide_polarity_fail.png");
    // Checks that the body area holds plenty of drawn content, not just the background.
    EXPECT_GT (testgui::countInk (shot, {0, 80, 1020, 700}, juce::Colours::black), 1000);
    for (auto* w : guideWindows ())
        w->exitModalState (0);
    testgui::settle ();

    // The crossover step's own warning for active channels without a crossover.
    AutoFlowContext xover;
    // Three selected channels in an otherwise default context.
    xover.selectedChannels = 3;
    auto* figure = open (stepNamed ("xover"), 5, evaluateStep (stepNamed ("xover"), xover));
    ASSERT_NE (figure, nullptr);
    // The crossover verdict is not a fail, so the primary button moves on.
    EXPECT_EQ (figure->primaryButton.getButtonText (), u ("확인하고 다음 ▶"));
    testgui::saveScreenshot (testgui::render (*figure), "AutoGuide_xover_figure.png");
    for (auto* w : guideWindows ())
        w->exitModalState (0);
    testgui::settle ();

    auto* three = open (stepNamed ("unitcheck"), 8, threeLineFail ());
    ASSERT_NE (three, nullptr);
    testgui::saveScreenshot (testgui::render (*three), "AutoGuide_unitcheck_back.png");
}

TEST_F (AutoGuideWindow, FigureAndCaptionOnlyWhenTheStepAsksForThem)
{
    // "prep" names the signal-path figure but does not show it.
    auto* without = open (stepNamed ("prep"), 0, {});
    ASSERT_NE (without, nullptr);
    // The plain body's height is the base for the figure's expected position and size.
    const int plainHeight = without->body.getHeight ();
    const auto plain = bodyImage (*without);
    for (auto* w : guideWindows ())
        w->exitModalState (0);
    testgui::settle ();

    // The guide keeps the step's address until it is deleted, as with the table's own steps.
    static AutoFlow::Step shown = stepNamed ("prep");
    shown.showFigure = true;
    auto* with = open (shown, 0, {});
    ASSERT_NE (with, nullptr);
    const int figureHeight = figureHeightFor (shown.figure, 960);
    // Showing the figure adds 34 px plus the figure's height at the 960 text width.
    EXPECT_EQ (with->body.getHeight (), plainHeight + 34 + figureHeight);

    const auto image = bodyImage (*with);
    // Derived from the plain body's height: the row where its description ends and where the
    // figure begins when shown.
    const int descriptionEnd = plainHeight - 20 - 24 + 12 + 14; // where the figure starts
    // Without the figure, nothing is drawn below the description.
    EXPECT_EQ (testgui::countInk (plain, {0, descriptionEnd, plain.getWidth (), plain.getHeight () - descriptionEnd},
                                  juce::Colours::black),
               0);
    // The figure fills its area, a 20 px caption follows it, and the 24 px left margin beside it
    // stays empty.
    EXPECT_GT (testgui::countInk (image, {24, descriptionEnd, 960, figureHeight}, juce::Colours::black), 1000);
    EXPECT_GT (testgui::countInk (image, {24, descriptionEnd + figureHeight, 960, 20}, juce::Colours::black), 50)
        << "caption";
    EXPECT_EQ (testgui::countInk (image, {0, descriptionEnd, 24, figureHeight}, juce::Colours::black), 0);
}
