/*
 * Tests the step-list dialog in two ways: through the Rows component, which lays out one button
 * and one state dot per entry of autoSteps(), and through show(), which opens Rows inside a
 * Viewport in a modal DialogWindow. Layout, colour and pixel tests build Rows directly.
 * Interaction tests call show() and then find the dialog on the desktop by its title to click a
 * row, press Escape or press the close button. Fonts are installed once for the suite so rendered
 * pixels do not depend on test order. TearDown dismisses any dialog still open, because the sizing
 * test asserts that none exists before it opens its own.
 */
#include "guide/AutoStepList.h"

#include "guide/AutoSteps.h"
#include "support/Gui.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

namespace
{
// juce::String's const char* constructor expects ASCII, so the Korean button labels have to be
// decoded with fromUTF8 before comparing.
juce::String u8 (const char* t)
{
    return juce::String::fromUTF8 (t);
}

// Must equal the name show() gives the dialog, otherwise findListDialog returns null and every
// interaction test fails its ASSERT.
const juce::String dialogTitle = juce::String::fromUTF8 ("AUTO 모드 — 전체 단계");

// The step list's dialog on the desktop, or null.
juce::DialogWindow* findListDialog ()
{
    // Walks every top-level desktop component and returns the first DialogWindow with the expected
    // name, so with two dialogs open the one earlier in desktop order wins.
    auto& desktop = juce::Desktop::getInstance ();
    for (int i = 0; i < desktop.getNumComponents (); ++i)
        if (auto* d = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (d->getName () == dialogTitle)
                return d;
    return nullptr;
}

// Sized from autoSteps() rather than a literal 18, so the vector always has one state per step.
std::vector<AutoFlow::Verdict::State> allStates (AutoFlow::Verdict::State s)
{
    return std::vector<AutoFlow::Verdict::State> (autoSteps ().size (), s);
}

class AutoStepListTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so text is drawn with the same faces in every
    // rendered image.
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }

    void TearDown () override
    {
        // Never leave a dialog behind for the next test.
        if (auto* d = findListDialog ())
            d->exitModalState (0);
        // Lets pending message-loop work run after exitModalState so the dialog is gone before the
        // next test starts.
        testgui::settle ();
    }
};
} // namespace

TEST_F (AutoStepListTest, RowsNameEveryStepAndHighlightTheCurrentOne)
{
    // Current row 5, every state notJudged, and an empty callback because nothing is clicked here.
    AutoStepList::Rows rows (5, allStates (AutoFlow::Verdict::notJudged), {});
    ASSERT_EQ (rows.rowButtons.size (), 18);
    EXPECT_EQ (rows.getWidth (), 700);
    // The height works out as 8 px top margin plus 18 rows on a 40 px pitch plus 8 px below: 8 +
    // 720 + 8 = 736.
    EXPECT_EQ (rows.getHeight (), 736);
    // Required steps get "   (필수)" appended after the one-based number and title; step 4 below is
    // not required and has no suffix.
    EXPECT_EQ (rows.rowButtons[5]->getButtonText (), u8 ("6.  크로스오버 먼저 걸기   (필수)"));
    EXPECT_EQ (rows.rowButtons[3]->getButtonText (), u8 ("4.  차 안 소음 확인"));
    EXPECT_EQ (rows.rowButtons[2]->getButtonText (), u8 ("3.  기준 레벨 정하기   (필수)"));
    EXPECT_EQ (rows.rowButtons[17]->getButtonText (), u8 ("18.  최종 검증과 리포트"));
    for (int i = 0; i < 18; ++i)
    {
        SCOPED_TRACE (i);
        auto* b = rows.rowButtons[i];
        EXPECT_EQ (b->getParentComponent (), &rows);
        EXPECT_TRUE (b->isVisible ());
        // Row i sits at y = 8 + 40i (row 17 at 688, bottom 722). Rows are 658 wide starting at x
        // 30, leaving the left 30 px for the dot and 12 px on the right.
        EXPECT_EQ (b->getBounds (), juce::Rectangle<int> (30, 8 + 40 * i, 658, 34));
        // Only the current row takes the translucent highlight colour; the others take the opaque
        // dark grey. Text stays white either way.
        EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId), juce::Colour (i == 5 ? 0x470a84ffu : 0xff2c2c2eu));
        EXPECT_EQ (b->findColour (juce::TextButton::textColourOffId), juce::Colours::white);
    }

    // An index outside the table highlights no row.
    for (int current : {-1, 18})
    {
        // Uses an empty states vector as well, so Rows must cope with fewer states than steps and
        // with an out-of-range current index.
        AutoStepList::Rows other (current, {}, {});
        for (auto* b : other.rowButtons)
            EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff2c2c2e));
    }
}

TEST_F (AutoStepListTest, DotsTakeEachStepsStateAndGreyWhereTheListEnds)
{
    using S = AutoFlow::Verdict::State;
    // Five entries only: the other rows have no state and draw grey.
    AutoStepList::Rows rows (0, {S::ok, S::warning, S::fail, S::notJudged, (S) 7}, {});
    const auto img = testgui::render (rows);
    // Index jmin(i, 5) maps rows 0-3 to ok/warning/fail/notJudged, and every later row to the last
    // grey entry. These values match AutoFlow::stateColour in AutoVerdictsTest.
    const juce::uint32 expected[] = {0xff34d399, 0xfffbbf24, 0xfff87171, 0xff6e6e76, 0xff6e6e76, 0xff6e6e76};
    for (int i = 0; i < 18; ++i)
    {
        SCOPED_TRACE (i);
        // Row i's button spans y 8+40i to 42+40i, so (15, 40i+28) falls inside the dot drawn in
        // the left margin.
        VYR_EXPECT_COLOUR (img.getPixelAt (15, 40 * i + 28), juce::Colour (expected[juce::jmin (i, 5)]), 2);
        // Outside the dot the list is black.
        VYR_EXPECT_COLOUR (img.getPixelAt (15, 40 * i + 18), juce::Colours::black, 0);
        // x = 4 is left of the dot, and y = 40i+18 is above it, so both must be pure background
        // with zero tolerance.
        VYR_EXPECT_COLOUR (img.getPixelAt (4, 40 * i + 28), juce::Colours::black, 0);
    }
}

TEST_F (AutoStepListTest, OpensSizedForEighteenStepsWithoutScrolling)
{
    ASSERT_EQ (findListDialog (), nullptr);
    // Current step 11 with every step ok; the callback is empty because no row is picked.
    AutoStepList::show (11, allStates (AutoFlow::Verdict::ok), {});
    testgui::settle ();
    auto* dialog = findListDialog ();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isCurrentlyModal ());
    EXPECT_TRUE (dialog->isVisible ());
    EXPECT_TRUE (dialog->isUsingNativeTitleBar ());
    EXPECT_TRUE (dialog->isResizable ());
    EXPECT_EQ (dialog->getBackgroundColour (), juce::Colours::black);

    auto* viewport = dynamic_cast<juce::Viewport*> (dialog->getContentComponent ());
    ASSERT_NE (viewport, nullptr);
    EXPECT_EQ (viewport->getWidth (), 720);
    // The viewport is 20 px wider and 4 px taller than Rows (700x736), which leaves room so that
    // neither scrollbar is shown.
    EXPECT_EQ (viewport->getHeight (), 740);
    auto* rows = dynamic_cast<AutoStepList::Rows*> (viewport->getViewedComponent ());
    ASSERT_NE (rows, nullptr);
    EXPECT_EQ (rows->getWidth (), 700);
    EXPECT_EQ (rows->getHeight (), 736);
    EXPECT_FALSE (viewport->getVerticalScrollBar ().isVisible ());
    EXPECT_FALSE (viewport->getHorizontalScrollBar ().isVisible ());
    EXPECT_EQ (rows->current, 11);
    // Rows itself inherits the default button colour, which shows the highlight is set on each
    // button rather than on the parent.
    EXPECT_EQ (rows->findColour (juce::TextButton::buttonColourId, true),
               juce::LookAndFeel::getDefaultLookAndFeel ().findColour (juce::TextButton::buttonColourId));

    testgui::saveScreenshot (testgui::render (*viewport), "auto_step_list.png");
}

TEST_F (AutoStepListTest, PickingARowClosesTheDialogThenCallsBackOnce)
{
    auto states = allStates (AutoFlow::Verdict::notJudged);
    states[1] = AutoFlow::Verdict::ok;
    states[2] = AutoFlow::Verdict::warning;
    states[4] = AutoFlow::Verdict::fail;
    int calls = 0, picked = -1;
    bool modalAtCall = true;
    // Stays null while show() runs, so the callback reads whatever the pointer holds at click
    // time; it is set once the dialog is found.
    juce::Component::SafePointer<juce::DialogWindow> dialog;
    AutoStepList::show (5, states,
                        [&] (int index)
                        {
                            ++calls;
                            picked = index;
                            // Records whether the dialog was still modal when the callback ran;
                            // expected false, so the dialog leaves its modal state before the
                            // callback is made.
                            modalAtCall = dialog != nullptr && dialog->isCurrentlyModal ();
                        });
    testgui::settle ();
    dialog = findListDialog ();
    ASSERT_NE (dialog.getComponent (), nullptr);
    testgui::saveScreenshot (testgui::render (*dialog->getContentComponent ()), "auto_step_list_current6.png");

    auto* row = testgui::findButton (*dialog, u8 ("12.  채널별 목표 맞추기"));
    ASSERT_NE (row, nullptr);
    row->triggerClick ();
    testgui::settle ();
    EXPECT_EQ (calls, 1);
    // The row labelled with step 12 is index 11: the callback gets zero-based indices while labels
    // are one-based.
    EXPECT_EQ (picked, 11);
    EXPECT_FALSE (modalAtCall);
    // SafePointer becomes null once the component is deleted, which shows the dialog was destroyed
    // and not just hidden.
    EXPECT_EQ (dialog.getComponent (), nullptr); // dismissed and deleted
    EXPECT_EQ (findListDialog (), nullptr);
}

TEST_F (AutoStepListTest, EscapeClosesTheDialogAndCallsNothing)
{
    int calls = 0;
    // An empty states vector: every dot draws grey, and the dialog must still open.
    AutoStepList::show (0, {}, [&] (int) { ++calls; });
    testgui::settle ();
    juce::Component::SafePointer<juce::DialogWindow> dialog (findListDialog ());
    ASSERT_NE (dialog.getComponent (), nullptr);
    EXPECT_TRUE (static_cast<juce::Component*> (dialog.getComponent ())
                     ->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    testgui::settle ();
    EXPECT_EQ (dialog.getComponent (), nullptr);
    EXPECT_EQ (findListDialog (), nullptr);
    EXPECT_EQ (calls, 0);

    // The close button too.
    AutoStepList::show (0, {}, [&] (int) { ++calls; });
    testgui::settle ();
    dialog = findListDialog ();
    ASSERT_NE (dialog.getComponent (), nullptr);
    // The title-bar close path must also dismiss and delete the dialog without counting as a pick.
    dialog->closeButtonPressed ();
    testgui::settle ();
    EXPECT_EQ (dialog.getComponent (), nullptr);
    EXPECT_EQ (calls, 0);
}
