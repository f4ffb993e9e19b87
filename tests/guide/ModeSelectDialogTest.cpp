#include "guide/ModeSelectDialog.h"
#include "support/DesktopMouse.h"
#include "support/Gui.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

namespace
{
// What the choice callback saw: each choice, and whether the mode window was still there.
struct Choices
{
    std::vector<bool> picks;
    std::vector<bool> windowPresent;
};

juce::DocumentWindow* modeWindow ()
{
    return testgui::findModeWindow ();
}

juce::Component* card (juce::DocumentWindow& window, int index)
{
    auto* content = window.getContentComponent ();
    return content != nullptr ? content->getChildComponent (index) : nullptr;
}

juce::DocumentWindow* showDialog (Choices& choices)
{
    vyrfonts::installDefaultFaces ();
    ModeSelectDialog::show (
        [&choices] (bool autoMode)
        {
            choices.picks.push_back (autoMode);
            choices.windowPresent.push_back (modeWindow () != nullptr);
        });
    return modeWindow ();
}

// Quit requests counted instead of ending the test's message loop.
struct QuitCountingApp : juce::JUCEApplication
{
    int quitRequests = 0;
    const juce::String getApplicationName () override { return "ModeSelectDialogTest"; }
    const juce::String getApplicationVersion () override { return "0"; }
    void initialise (const juce::String&) override {}
    void shutdown () override {}
    void systemRequestedQuit () override { ++quitRequests; }
};

// Where the card's outline runs near the left edge (at half height) and near the top edge
// (at half width): the pixel with the most green ink, the accent's strongest channel.
// The card is rendered on its own, so ink is weighed by its coverage (alpha).
int greenInk (juce::Colour c)
{
    return c.getGreen () * c.getAlpha ();
}

int outlineColumn (const juce::Image& image)
{
    const int y = image.getHeight () / 2;
    int best = 0;
    for (int x = 1; x < 8; ++x)
        if (greenInk (image.getPixelAt (x, y)) > greenInk (image.getPixelAt (best, y)))
            best = x;
    return best;
}

int outlineRow (const juce::Image& image)
{
    const int x = image.getWidth () / 2;
    int best = 0;
    for (int y = 1; y < 8; ++y)
        if (greenInk (image.getPixelAt (x, y)) > greenInk (image.getPixelAt (x, best)))
            best = y;
    return best;
}
} // namespace

TEST (ModeSelectDialog, WindowIsABorderlessAlwaysOnTopPanelCentredWithTwoCards)
{
    Choices choices;
    auto* window = showDialog (choices);
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isOnDesktop ());
    EXPECT_TRUE (window->isVisible ());
    EXPECT_TRUE (window->isAlwaysOnTop ());
    EXPECT_FALSE (window->isResizable ());
    EXPECT_FALSE (window->isUsingNativeTitleBar ());
    EXPECT_EQ (window->getTitleBarHeight (), 0);
    EXPECT_EQ (window->getDesktopWindowStyleFlags () & juce::ComponentPeer::windowHasCloseButton, 0);

    auto* content = window->getContentComponent ();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getWidth (), 900);
    EXPECT_EQ (content->getHeight (), 620);
    const auto screen = juce::Desktop::getInstance ().getDisplays ().getPrimaryDisplay ()->userArea;
    EXPECT_LE (std::abs (content->getScreenBounds ().getCentreX () - screen.getCentreX ()), 1);
    EXPECT_LE (std::abs (content->getScreenBounds ().getCentreY () - screen.getCentreY ()), 1);

    ASSERT_EQ (content->getNumChildComponents (), 2);
    EXPECT_EQ (card (*window, 0)->getBounds (), juce::Rectangle<int> (40, 176, 400, 392));
    EXPECT_EQ (card (*window, 1)->getBounds (), juce::Rectangle<int> (460, 176, 400, 392));
    EXPECT_EQ (card (*window, 0)->getMouseCursor (), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    delete window;
    testgui::settle ();
    EXPECT_TRUE (choices.picks.empty ());
}

TEST (ModeSelectDialog, AClickOnACardClosesTheWindowThenReportsTheChoiceOnce)
{
    struct Case
    {
        int cardIndex;
        bool expected;
    };
    for (const auto c : {Case{0, true}, Case{1, false}})
    {
        SCOPED_TRACE (c.cardIndex);
        Choices choices;
        auto* window = showDialog (choices);
        ASSERT_NE (window, nullptr);
        juce::Component::SafePointer<juce::Component> safeWindow (window);

        testgui::DesktopMouse mouse (*window);
        mouse.click (card (*window, c.cardIndex)->getScreenBounds ().getCentre ());
        // The choice comes through the message queue, after the click has been handled.
        EXPECT_TRUE (choices.picks.empty ());
        EXPECT_NE (safeWindow.getComponent (), nullptr);

        testgui::settle ();
        ASSERT_EQ (choices.picks.size (), 1u);
        EXPECT_EQ (choices.picks[0], c.expected);
        EXPECT_FALSE (choices.windowPresent[0]);
        EXPECT_EQ (safeWindow.getComponent (), nullptr);
        EXPECT_EQ (modeWindow (), nullptr);
    }
}

TEST (ModeSelectDialog, TwoQuickClicksPickOnceAndDeleteTheWindowOnce)
{
    Choices choices;
    auto* window = showDialog (choices);
    ASSERT_NE (window, nullptr);
    testgui::DesktopMouse mouse (*window);
    const auto autoCentre = card (*window, 0)->getScreenBounds ().getCentre ();
    const auto manualCentre = card (*window, 1)->getScreenBounds ().getCentre ();

    // Both clicks land before the posted call runs: the first pick holds.
    mouse.click (autoCentre);
    mouse.click (autoCentre);
    mouse.click (manualCentre);
    testgui::settle ();
    testgui::pump (50);
    ASSERT_EQ (choices.picks.size (), 1u);
    EXPECT_TRUE (choices.picks[0]);
    EXPECT_EQ (modeWindow (), nullptr);
}

TEST (ModeSelectDialog, APressedCardSinksByOnePixelAndPicksOnRelease)
{
    Choices choices;
    auto* window = showDialog (choices);
    ASSERT_NE (window, nullptr);
    auto* autoCard = card (*window, 0);
    const juce::Colour accent (0xff34d399);
    testgui::DesktopMouse mouse (*window);
    const auto centre = autoCard->getScreenBounds ().getCentre ();

    mouse.moveTo (centre);
    const auto hovered = testgui::render (*autoCard);
    mouse.press (centre);
    const auto pressed = testgui::render (*autoCard);
    EXPECT_TRUE (choices.picks.empty ());

    EXPECT_EQ (outlineColumn (hovered), 2);
    EXPECT_EQ (outlineColumn (pressed), 3);
    EXPECT_EQ (outlineRow (hovered), 2);
    EXPECT_EQ (outlineRow (pressed), 3);
    // The action bar stays where it was.
    const int barY = autoCard->getHeight () - 24 - 44 + 22;
    VYR_EXPECT_COLOUR (hovered.getPixelAt (40, barY), accent, 2);
    VYR_EXPECT_COLOUR (pressed.getPixelAt (40, barY), accent, 2);
    testgui::saveScreenshot (pressed, "mode_select_pressed_card.png");

    mouse.release (centre);
    testgui::settle ();
    ASSERT_EQ (choices.picks.size (), 1u);
    EXPECT_TRUE (choices.picks[0]);
}

TEST (ModeSelectDialog, OnlyTheAutoCardCarriesThePill)
{
    Choices choices;
    auto* window = showDialog (choices);
    ASSERT_NE (window, nullptr);
    const auto autoImage = testgui::render (*card (*window, 0));
    const auto manualImage = testgui::render (*card (*window, 1));

    // Pill 62 x 24 at the right end of the letter row: (310, 37) on a 400 x 392 card.
    const juce::Rectangle<int> pill (310, 37, 62, 24);
    VYR_EXPECT_COLOUR (autoImage.getPixelAt (pill.getX () + 6, pill.getCentreY ()), juce::Colour (0xff34d399), 2);
    VYR_EXPECT_COLOUR (autoImage.getPixelAt (pill.getRight () - 6, pill.getCentreY ()), juce::Colour (0xff34d399), 2);
    // "추천" in dark ink inside the pill.
    EXPECT_GT (testgui::countInk (autoImage, pill.reduced (12, 4), juce::Colour (0xff34d399), 60), 20);
    // The manual card shows its plain body there.
    EXPECT_EQ (testgui::countInk (manualImage, pill, manualImage.getPixelAt (pill.getX (), pill.getY ()), 6), 0);
    VYR_EXPECT_COLOUR (manualImage.getPixelAt (pill.getCentreX (), pill.getCentreY ()), juce::Colour (0xff1b1b20), 3);

    delete window;
}

TEST (ModeSelectDialog, DraggingTheBackgroundMovesTheWindowAndDraggingACardDoesNot)
{
    Choices choices;
    auto* window = showDialog (choices);
    ASSERT_NE (window, nullptr);
    testgui::DesktopMouse mouse (*window);
    auto* content = window->getContentComponent ();

    // A window drag follows the live pointer: press on the heading's background where the
    // pointer came from and drag to where it is now.
    const auto pointer = juce::Desktop::getMousePosition ();
    const auto grab = content->localPointToGlobal (juce::Point<int> (450, 60));
    const auto offset = pointer - grab;
    ASSERT_GT (offset.getDistanceFromOrigin (), 20);
    const auto before = window->getScreenPosition ();
    mouse.moveTo (grab);
    mouse.press (grab);
    mouse.dragTo (grab + offset / 2);
    mouse.dragTo (pointer);
    mouse.release (pointer);
    EXPECT_EQ (window->getScreenPosition (), before + offset);
    EXPECT_EQ (content->getScreenPosition () + juce::Point<int> (450, 60), pointer);
    testgui::settle ();
    EXPECT_TRUE (choices.picks.empty ());

    // A drag on the card leaves the window where it is; the release on the card is a click.
    const auto moved = window->getScreenPosition ();
    auto* manualCard = card (*window, 1);
    const auto onCard = manualCard->getScreenBounds ().getCentre ();
    ASSERT_NE (onCard, pointer);
    mouse.moveTo (onCard);
    mouse.press (onCard);
    mouse.dragTo (onCard + juce::Point<int> (25, 15));
    mouse.dragTo (onCard + juce::Point<int> (40, 30));
    EXPECT_EQ (window->getScreenPosition (), moved);
    mouse.release (onCard + juce::Point<int> (40, 30));
    testgui::settle ();
    ASSERT_EQ (choices.picks.size (), 1u);
    EXPECT_FALSE (choices.picks[0]);
}

TEST (ModeSelectDialog, ASystemCloseQuitsAndNeverPicks)
{
    Choices choices;
    {
        // Without a running application the close request has nowhere to go.
        auto* window = showDialog (choices);
        ASSERT_NE (window, nullptr);
        window->userTriedToCloseWindow ();
        EXPECT_EQ (modeWindow (), window);
        delete window;
    }

    QuitCountingApp app;
    auto* window = showDialog (choices);
    ASSERT_NE (window, nullptr);
    window->userTriedToCloseWindow (); // what Alt+F4 sends through the window manager
    EXPECT_EQ (app.quitRequests, 1);
    testgui::settle ();
    EXPECT_TRUE (choices.picks.empty ());
    delete window;
}

TEST (ModeSelectDialog, LooksAsDesigned)
{
    Choices choices;
    auto* window = showDialog (choices);
    ASSERT_NE (window, nullptr);
    auto* content = window->getContentComponent ();
    testgui::DesktopMouse mouse (*window);
    mouse.moveTo (card (*window, 0)->getScreenBounds ().getCentre ());

    const auto image = testgui::render (*content);
    testgui::saveScreenshot (image, "mode_select.png");

    // Top of the panel: the dark gradient under the blue wash.
    VYR_EXPECT_COLOUR (image.getPixelAt (450, 2), juce::Colour (0xff121216).overlaidWith (juce::Colour (0x330a84ff)),
                       3);
    VYR_EXPECT_COLOUR (image.getPixelAt (450, 300),
                       juce::Colour (0xff121216).interpolatedWith (juce::Colour (0xff08080b), 300.0f / 620.0f), 2);
    VYR_EXPECT_COLOUR (image.getPixelAt (0, 310), juce::Colour (0xff2a2a32), 3);
    // The emblem, the heading, the subtitle and the footnote carry ink.
    EXPECT_GT (testgui::countInk (image, {40, 36, 44, 44}, image.getPixelAt (100, 58)), 300);
    EXPECT_GT (testgui::countInk (image, {40, 98, 400, 40}, image.getPixelAt (700, 118)), 400);
    EXPECT_GT (testgui::countInk (image, {40, 146, 500, 24}, image.getPixelAt (700, 158)), 200);
    EXPECT_GT (testgui::countInk (image, {40, 588, 600, 20}, image.getPixelAt (800, 598), 12), 100);
    // The hovered AUTO card glows in its accent; its action bar turns opaque.
    const auto autoBar = card (*window, 0)->getBounds ().getBottomLeft () + juce::Point<int> (30, -46);
    VYR_EXPECT_COLOUR (image.getPixelAt (autoBar.x, autoBar.y), juce::Colour (0xff34d399), 2);
    const auto manualBar = card (*window, 1)->getBounds ().getBottomLeft () + juce::Point<int> (30, -46);
    EXPECT_TRUE (testgui::near (
        image.getPixelAt (manualBar.x, manualBar.y),
        juce::Colour (0xff141418).overlaidWith (juce::Colour (0xff0a84ff).withAlpha ((juce::uint8) 0x4c)), 6));
    delete window;
}

TEST (ModeSelectDialog, WithoutACallbackAClickStillClosesTheWindow)
{
    vyrfonts::installDefaultFaces ();
    ModeSelectDialog::show (nullptr);
    auto* window = modeWindow ();
    ASSERT_NE (window, nullptr);
    testgui::DesktopMouse (*window).click (card (*window, 1)->getScreenBounds ().getCentre ());
    testgui::settle ();
    EXPECT_EQ (modeWindow (), nullptr);
}
