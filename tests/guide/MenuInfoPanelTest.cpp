/*
 * Checks MenuInfoPanel, a card with a title and a body text shown in a viewport. It tests the
 * measured content height, the viewport bounds taken from the panel's size, whether clicks pass
 * through, and the painting. The card is the content height plus 60 high, with the body 46 px down
 * and 16 px in from each side. The panel lets its children take clicks only once the body is
 * taller than its space and has to scroll.
 */
#include "guide/MenuInfoPanel.h"
#include "guide/MenuInfo.h"
#include "support/Gui.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

namespace
{
class MenuInfoPanelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }

    // Shows a page's help sized as the main window sizes it, without its upper limit.
    void showEntry (const char* id, int width)
    {
        const auto* e = findMenuInfo (id);
        ASSERT_NE (e, nullptr);
        panel.setInfo (juce::String::fromUTF8 (e->title), juce::String::fromUTF8 (e->body));
        // Body width is the panel width less 32, at least 40, and the card adds 60 to the body's
        // height.
        panel.setSize (width, panel.getContentHeight (juce::jmax (width - 32, 40)) + 60);
    }

    MenuInfoPanel panel;
};
} // namespace

TEST_F (MenuInfoPanelTest, StartsEmptyAndTakesNoClicks)
{
    EXPECT_TRUE (panel.getTitle ().isEmpty ());
    EXPECT_TRUE (panel.getBody ().isEmpty ());
    bool self = true, children = true;
    // A fresh panel takes clicks neither itself nor for its children, so they reach what lies
    // beneath.
    panel.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_EQ (panel.viewport.getViewedComponent (), &panel.bodyView);
    EXPECT_EQ (panel.viewport.getScrollBarThickness (), 10);
    EXPECT_EQ (panel.getContentHeight (500), 0); // empty body: the card is 60 px high
}

TEST_F (MenuInfoPanelTest, ContentHeightGrowsAsTheWidthShrinksDownTo40)
{
    panel.setInfo ("Time Alignment", juce::String::fromUTF8 (findMenuInfo ("sweep")->body));
    const int wide = panel.getContentHeight (1000), narrow = panel.getContentHeight (400);
    // 15 lines of 17.5 px with 8 px spacing at least, more once wrapped.
    EXPECT_GT (wide, 15 * 17);
    EXPECT_GT (narrow, wide);
    // Widths under 40, zero or negative alike, measure as 40.
    EXPECT_EQ (panel.getContentHeight (10), panel.getContentHeight (40));
    EXPECT_EQ (panel.getContentHeight (-5), panel.getContentHeight (40));
    EXPECT_GT (panel.getContentHeight (40), panel.getContentHeight (60));
}

TEST_F (MenuInfoPanelTest, TextThatFitsLeavesClicksToThePage)
{
    showEntry ("scope", 1176);
    // 1144 = 1176 − 32.
    const int n = panel.getContentHeight (1144);
    EXPECT_EQ (panel.getHeight (), n + 60);
    // The body exactly fills the viewport, so no scroll bar shows and clicks stay with the page.
    EXPECT_EQ (panel.viewport.getBounds (), juce::Rectangle<int> (16, 46, 1144, n));
    EXPECT_EQ (panel.bodyView.getBounds (), juce::Rectangle<int> (0, 0, 1144, n));
    EXPECT_FALSE (panel.viewport.getVerticalScrollBar ().isVisible ());
    bool self = true, children = true;
    panel.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST_F (MenuInfoPanelTest, TallTextScrollsNarrowerAndTakesClicks)
{
    panel.setInfo ("Channel Target", juce::String::fromUTF8 (findMenuInfo ("channel_target")->body));
    panel.setSize (600, 300);
    // 600 × 300 leaves a 568 × 240 viewport, too low for this text; the body is 10 px narrower,
    // the scroll bar's thickness, and is measured at that width.
    EXPECT_EQ (panel.viewport.getBounds (), juce::Rectangle<int> (16, 46, 568, 240));
    EXPECT_EQ (panel.bodyView.getWidth (), 558);
    EXPECT_EQ (panel.bodyView.getHeight (), panel.getContentHeight (558));
    EXPECT_GT (panel.bodyView.getHeight (), 240);
    EXPECT_TRUE (panel.viewport.getVerticalScrollBar ().isVisible ());
    EXPECT_FALSE (panel.viewport.getHorizontalScrollBar ().isVisible ());
    bool self = true, children = false;
    // Children now take clicks, while the panel itself still does not.
    panel.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);

    // The wheel scrolls the text; another page's help starts again at its top.
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = -1.0f;
    const auto centre = panel.viewport.getBounds ().getCentre ().toFloat ();
    // A synthetic wheel event at the viewport's centre, delivered straight to the viewport.
    const juce::MouseEvent e (juce::Desktop::getInstance ().getMainMouseSource (), centre, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                              0.0f, &panel.viewport, &panel.viewport, juce::Time::getCurrentTime (), centre,
                              juce::Time::getCurrentTime (), 1, false);
    panel.viewport.mouseWheelMove (e.getEventRelativeTo (&panel.viewport), wheel);
    EXPECT_GT (panel.viewport.getViewPositionY (), 0);
    panel.setInfo ("Time Alignment", juce::String::fromUTF8 (findMenuInfo ("sweep")->body));
    // setInfo puts the viewport back at the top.
    EXPECT_EQ (panel.viewport.getViewPosition (), juce::Point<int> (0, 0));
}

TEST_F (MenuInfoPanelTest, LowPanelGivesTheBodyNoHeight)
{
    panel.setInfo ("Device", juce::String::fromUTF8 (findMenuInfo ("device")->body));
    panel.setSize (400, 50);
    // At 50 high the body gets no height; at 30 its top is also clamped to the panel's height.
    EXPECT_EQ (panel.viewport.getBounds (), juce::Rectangle<int> (16, 46, 368, 0));
    panel.setSize (400, 30);
    EXPECT_EQ (panel.viewport.getBounds (), juce::Rectangle<int> (16, 30, 368, 0));
}

TEST_F (MenuInfoPanelTest, DrawsCardTitleAndText)
{
    showEntry ("sweep", 1176);
    const auto image = testgui::render (panel);
    testgui::saveScreenshot (image, "help_panel_sweep.png");

    // Card colour in an empty corner of the body, accent-coloured title glyphs.
    VYR_EXPECT_COLOUR (image.getPixelAt (1100, panel.getHeight () - 8),
                       testgui::over (juce::Colours::transparentBlack, juce::Colour (0xf51c1c1e)), 3);
    int accent = 0;
    // Title band: y from 12 to 40, searched from the left inset.
    for (int y = 12; y < 40; ++y)
        for (int x = 16; x < 300; ++x)
            accent += testgui::near (image.getPixelAt (x, y), juce::Colour (0xff0a84ff), 40) ? 1 : 0;
    EXPECT_GT (accent, 30);
    // Body text ink in the grey text colour below the title band.
    int grey = 0;
    for (int y = 46; y < 80; ++y)
        for (int x = 16; x < 400; ++x)
            grey += testgui::near (image.getPixelAt (x, y), juce::Colour (0xff9a9aa2), 30) ? 1 : 0;
    EXPECT_GT (grey, 20);
}

TEST_F (MenuInfoPanelTest, LongTitleEndsWithinItsBox)
{
    panel.setInfo (juce::String::repeatedString ("Very Long Title ", 20), {});
    panel.setSize (300, 60);
    const auto image = testgui::render (panel);
    // Nothing of the title spills into the right border or below its 28 px box.
    EXPECT_EQ (testgui::countInk (image, {286, 14, 12, 30}, juce::Colour (0xff1c1c1e), 40), 0);
    EXPECT_GT (testgui::countInk (image, {16, 12, 268, 28}, juce::Colour (0xff1c1c1e), 40), 50);
}
