/*
 * Tests AutoStatusBar as a standalone component. It checks the seven children in order with their
 * texts, fonts and colours after construction, the step text that setStep builds, and the
 * right-to-left layout at several widths. It also checks the edge painted in each verdict's colour
 * and the five button callbacks. showStep feeds setStep from the shared step table, so the
 * expected strings assume its 18 steps and their titles and required flags.
 */
#include "guide/AutoStatusBar.h"

#include "guide/AutoSteps.h"
#include "shell/VYRLookAndFeel.h"
#include "support/Gui.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

namespace
{
// Reads the literal as UTF-8 so the Korean texts compare correctly.
juce::String u8 (const char* t)
{
    return juce::String::fromUTF8 (t);
}

class AutoStatusBarTest : public ::testing::Test
{
protected:
    // Installs the default typefaces once for the suite, so the label fonts and the text
    // measurements use them.
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }

    // Passes the step's index, the table size, its title and its required flag to the bar.
    void showStep (int index)
    {
        const auto& s = autoSteps ()[(size_t) index];
        bar.setStep (index, (int) autoSteps ().size (), u8 (s.title), s.required);
    }

    // gtest builds a new fixture per test, so each test starts with a fresh, unsized bar.
    AutoStatusBar bar;
};
} // namespace

TEST_F (AutoStatusBarTest, StartsEmptyWithItsButtonsInOrder)
{
    // Before any setStep both labels are empty, the state is notJudged, no callback is set and the
    // bounds are empty.
    EXPECT_TRUE (bar.stepLabel.getText ().isEmpty ());
    EXPECT_TRUE (bar.titleLabel.getText ().isEmpty ());
    EXPECT_EQ (bar.state, AutoFlow::Verdict::notJudged);
    EXPECT_FALSE (bar.required);
    EXPECT_FALSE (bar.onPrevious || bar.onNext || bar.onShowGuide || bar.onShowSteps || bar.onExit);
    EXPECT_TRUE (bar.getBounds ().isEmpty ());

    // The children must be added in exactly this order, each visible.
    const juce::Component* order[] = {&bar.stepLabel,  &bar.titleLabel, &bar.guideButton, &bar.stepsButton,
                                      &bar.prevButton, &bar.nextButton, &bar.exitButton};
    ASSERT_EQ (bar.getNumChildComponents (), 7);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (bar.getChildComponent (i), order[i]) << i;
        EXPECT_TRUE (order[i]->isVisible ()) << i;
    }
    EXPECT_EQ (bar.prevButton.getButtonText (), u8 ("◀ 이전"));
    EXPECT_EQ (bar.nextButton.getButtonText (), u8 ("확인하고 다음 ▶"));
    EXPECT_EQ (bar.guideButton.getButtonText (), u8 ("안내 다시 보기"));
    EXPECT_EQ (bar.stepsButton.getButtonText (), u8 ("전체 단계"));
    EXPECT_EQ (bar.exitButton.getButtonText (), u8 ("AUTO 종료"));

    EXPECT_EQ (bar.stepLabel.findColour (juce::Label::textColourId), juce::Colour (0xff0a84ff));
    EXPECT_EQ (bar.titleLabel.findColour (juce::Label::textColourId), juce::Colour (0xffffffff));
    EXPECT_FLOAT_EQ (bar.stepLabel.getFont ().getHeight (), 13.0f);
    EXPECT_FLOAT_EQ (bar.titleLabel.getFont ().getHeight (), 16.0f);
    EXPECT_TRUE (bar.stepLabel.getFont ().isBold ());
    EXPECT_TRUE (bar.titleLabel.getFont ().isBold ());
    EXPECT_EQ (bar.stepLabel.getJustificationType (), juce::Justification::centredLeft);

    using TB = juce::TextButton;
    EXPECT_EQ (bar.nextButton.findColour (TB::buttonColourId), juce::Colour (0xff30d158));
    EXPECT_EQ (bar.nextButton.findColour (TB::buttonOnColourId), juce::Colour (0xff30d158));
    EXPECT_EQ (bar.nextButton.findColour (TB::textColourOnId), juce::Colours::white);
    for (auto* b : {&bar.nextButton, &bar.prevButton, &bar.guideButton, &bar.stepsButton, &bar.exitButton})
        EXPECT_EQ (b->findColour (TB::textColourOffId), juce::Colours::white);
    for (auto* b : {&bar.prevButton, &bar.guideButton, &bar.stepsButton, &bar.exitButton})
        EXPECT_EQ (b->findColour (TB::buttonColourId), juce::Colour (0xff2c2c2e));
}

TEST_F (AutoStatusBarTest, StepTextCountsFromOneAndMarksRequiredSteps)
{
    struct Case
    {
        int index;
        const char* text;
        bool previousEnabled;
    };
    // "prep" and "reflevel" are required, "noise" and "verify" are not.
    for (const auto c :
         {Case{0, "단계 1 / 18  ·  필수", false}, Case{2, "단계 3 / 18  ·  필수", true}, Case{3, "단계 4 / 18", true},
          Case{17, "단계 18 / 18", true}, Case{0, "단계 1 / 18  ·  필수", false}})
    {
        SCOPED_TRACE (c.index);
        showStep (c.index);
        EXPECT_EQ (bar.stepLabel.getText (), u8 (c.text));
        EXPECT_EQ (bar.titleLabel.getText (), u8 (autoSteps ()[(size_t) c.index].title));
        EXPECT_EQ (bar.required, autoSteps ()[(size_t) c.index].required);
        EXPECT_EQ (bar.prevButton.isEnabled (), c.previousEnabled);
    }
    // After the loop the bar shows the last case, step 0.
    EXPECT_EQ (bar.titleLabel.getText (), u8 ("시작 전 — DSP를 백지 상태로"));
}

TEST_F (AutoStatusBarTest, SlicesFromTheRightAndShrinksTheLabelsFirst)
{
    using R = juce::Rectangle<int>;
    struct Case
    {
        int width;
        R step, title, prev, steps, guide, next, exit;
    };
    // At 1200 the slots are cut from the right edge with 6 px gaps. Exit is 1200 - 16 - 104 =
    // 1080, next is 1080 - 6 - 170 = 904, and so on down to the previous button at 564. The title
    // gets what is left, from 156 to 550.
    const Case cases[] = {
        {1200, R (16, 8, 140, 40), R (156, 8, 394, 40), R (564, 8, 86, 40), R (656, 8, 100, 40), R (762, 8, 136, 40),
         R (904, 8, 170, 40), R (1080, 8, 104, 40)},
        // The title gives way first, then the step number.
        {900, R (16, 8, 140, 40), R (156, 8, 94, 40), R (264, 8, 86, 40), R (356, 8, 100, 40), R (462, 8, 136, 40),
         R (604, 8, 170, 40), R (780, 8, 104, 40)},
        {800, R (16, 8, 134, 40), R (150, 8, 0, 40), R (164, 8, 86, 40), R (256, 8, 100, 40), R (362, 8, 136, 40),
         R (504, 8, 170, 40), R (680, 8, 104, 40)},
        // Narrower than the buttons: the left-hand ones are cut, nothing leaves the bar.
        {500, R (16, 8, 0, 40), R (16, 8, 0, 40), R (16, 8, 0, 40), R (16, 8, 40, 40), R (62, 8, 136, 40),
         R (204, 8, 170, 40), R (380, 8, 104, 40)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        bar.setSize (c.width, 56);
        EXPECT_EQ (bar.stepLabel.getBounds (), c.step);
        EXPECT_EQ (bar.titleLabel.getBounds (), c.title);
        EXPECT_EQ (bar.prevButton.getBounds (), c.prev);
        EXPECT_EQ (bar.stepsButton.getBounds (), c.steps);
        EXPECT_EQ (bar.guideButton.getBounds (), c.guide);
        EXPECT_EQ (bar.nextButton.getBounds (), c.next);
        EXPECT_EQ (bar.exitButton.getBounds (), c.exit);
    }

    // Even at 60 by 10, no child gets a negative size or lands outside the bar unless it is empty.
    bar.setSize (60, 10);
    for (auto* child : bar.getChildren ())
    {
        EXPECT_GE (child->getWidth (), 0);
        EXPECT_GE (child->getHeight (), 0);
        EXPECT_TRUE (bar.getLocalBounds ().contains (child->getBounds ()) || child->getBounds ().isEmpty ());
    }
}

TEST_F (AutoStatusBarTest, EdgeTakesTheStateColour)
{
    bar.setSize (1200, 56);
    showStep (3);
    struct Case
    {
        int state;
        juce::uint32 colour;
    };
    // States 0, 1 and 2 each have their own colour. 3 and any value outside the enum, such as 7 or
    // -1, get the same fallback.
    for (const auto c : {Case{0, 0xff34d399}, Case{1, 0xfffbbf24}, Case{2, 0xfff87171}, Case{3, 0xff6e6e76},
                         Case{7, 0xff6e6e76}, Case{-1, 0xff6e6e76}})
    {
        SCOPED_TRACE (c.state);
        bar.setState ((AutoFlow::Verdict::State) c.state);
        // The bar stores the state as given, even when it is out of range.
        EXPECT_EQ ((int) bar.state, c.state);
        const auto img = testgui::render (bar);
        // Column 2 lies inside the 4 px edge at rows across the bar's height.
        for (int y : {10, 28, 45})
            VYR_EXPECT_COLOUR (img.getPixelAt (2, y), juce::Colour (c.colour), 2);
        // Only 4 px wide and inset 8 px from top and bottom: the bar's own fill around it.
        VYR_EXPECT_COLOUR (img.getPixelAt (8, 28), juce::Colour (0xff1c1c1e), 2);
        VYR_EXPECT_COLOUR (img.getPixelAt (600, 3), juce::Colour (0xff1c1c1e), 2);
        // Row 0 is a top border line, checked with a wide tolerance.
        VYR_EXPECT_COLOUR (img.getPixelAt (600, 0), juce::Colour (0xff38383a), 40);
    }
}

TEST_F (AutoStatusBarTest, EachButtonFiresItsOwnCallback)
{
    bar.setSize (1200, 56);
    showStep (3);
    int counts[5] = {};
    bar.onPrevious = [&] { ++counts[0]; };
    bar.onNext = [&] { ++counts[1]; };
    bar.onShowGuide = [&] { ++counts[2]; };
    bar.onShowSteps = [&] { ++counts[3]; };
    bar.onExit = [&] { ++counts[4]; };
    juce::TextButton* buttons[] = {&bar.prevButton, &bar.nextButton, &bar.guideButton, &bar.stepsButton,
                                   &bar.exitButton};
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        // Buttons are clicked in sequence, and each click adds only to its own count.
        buttons[i]->triggerClick ();
        testgui::settle ();
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ (counts[k], k <= i ? 1 : 0) << k;
    }

    // On the first step "◀ 이전" is disabled and asks for nothing.
    showStep (0);
    // A disabled button's triggerClick does nothing, so the count stays at 1.
    bar.prevButton.triggerClick ();
    testgui::settle ();
    EXPECT_EQ (counts[0], 1);
}

TEST_F (AutoStatusBarTest, ClickWithAnEmptyCallbackChangesNothing)
{
    bar.setSize (1200, 56);
    showStep (4);
    bar.setState (AutoFlow::Verdict::fail);
    std::vector<juce::Rectangle<int>> bounds;
    for (auto* child : bar.getChildren ())
        bounds.push_back (child->getBounds ());
    // No callback is set here, so each click must leave the text, state, layout and enabled flags
    // as they were.
    for (auto* b : {&bar.stepsButton, &bar.prevButton, &bar.nextButton, &bar.guideButton, &bar.exitButton})
    {
        b->triggerClick ();
        testgui::settle ();
    }
    EXPECT_EQ (bar.stepLabel.getText (), u8 ("단계 5 / 18  ·  필수"));
    EXPECT_EQ (bar.titleLabel.getText (), u8 ("시스템 구성 선택"));
    EXPECT_EQ (bar.state, AutoFlow::Verdict::fail);
    EXPECT_TRUE (bar.required);
    EXPECT_EQ (bar.getNumChildComponents (), 7);
    for (int i = 0; i < bar.getNumChildComponents (); ++i)
    {
        EXPECT_EQ (bar.getChildComponent (i)->getBounds (), bounds[(size_t) i]);
        // Step 5 is not the first, so the previous button stays enabled along with the others.
        EXPECT_TRUE (bar.getChildComponent (i)->isEnabled ());
    }
    // The fail colour is still painted on the edge after the clicks.
    VYR_EXPECT_COLOUR (testgui::render (bar).getPixelAt (2, 28), juce::Colour (0xfff87171), 2);
}

TEST_F (AutoStatusBarTest, ScreenshotWithTheProgramsLookAndFeel)
{
    VYRLookAndFeel laf;
    // The program's own look and feel, to check that the bar renders correctly with it.
    bar.setLookAndFeel (&laf);
    bar.setSize (1200, 56);
    showStep (3);
    bar.setState (AutoFlow::Verdict::warning);
    const auto img = testgui::render (bar);
    testgui::saveScreenshot (img, "auto_status_bar_step4_warning.png");
    // Text in both labels, and the green confirm button.
    EXPECT_GT (testgui::countInk (img, bar.stepLabel.getBounds (), juce::Colour (0xff1c1c1e)), 40);
    EXPECT_GT (testgui::countInk (img, bar.titleLabel.getBounds (), juce::Colour (0xff1c1c1e)), 40);
    VYR_EXPECT_COLOUR (img.getPixelAt (bar.nextButton.getX () + 8, bar.nextButton.getBounds ().getCentreY ()),
                       juce::Colour (0xff30d158), 12);

    // The longest step text, on a required step, still fits its 140 px.
    showStep (0);
    bar.setState (AutoFlow::Verdict::fail);
    const auto first = testgui::render (bar);
    testgui::saveScreenshot (first, "auto_status_bar_step1_fail.png");
    const auto textWidth = bar.stepLabel.getFont ().getStringWidthFloat (bar.stepLabel.getText ());
    // Checked against the step label's 140 px width at 1200, including the label's border.
    EXPECT_LT (textWidth + bar.stepLabel.getBorderSize ().getLeftAndRight (), 140.0f);
    // Removed before laf goes out of scope, so the bar never points at a destroyed LookAndFeel.
    bar.setLookAndFeel (nullptr);
}
