/*
 * Checks the application object's start-up chain and its quit paths. initialise opens only the
 * splash. When the splash reaches SplashScreen::endTicks it closes and a mode window appears, and
 * clicking one of its cards opens the main window in manual or AUTO mode. In these tests, closing
 * the splash, the main window or the mode window each asks the application to quit. A subclass
 * counts those requests instead of ending the loop. shutdown removes any window still open.
 */
#include "shell/VYRApplication.h"
#include "shell/MainComponent.h"
#include "support/AppWindows.h"
#include "support/DesktopMouse.h"
#include "support/Gui.h"

#include <gtest/gtest.h>

TEST (VYRApplication, NamesAndInstancePolicy)
{
    VYRApplication app;
    EXPECT_EQ (app.getApplicationName (), "VYR - Quorvane");
    EXPECT_EQ (app.getApplicationVersion (), "0.4.2");
    EXPECT_FALSE (app.moreThanOneInstanceAllowed ());
    // Calling shutdown with no window open must do nothing.
    app.shutdown (); // nothing opened yet: nothing to delete
}

TEST (VYRApplication, SplashThenModeChoiceThenMainWindowInTheChosenMode)
{
    struct Case
    {
        int cardIndex;
        bool autoMode;
    };
    // Card 1 picks manual mode and card 0 picks AUTO mode.
    for (const auto c : {Case{1, false}, Case{0, true}})
    {
        SCOPED_TRACE (c.autoMode ? "AUTO" : "manual");
        VYRApplication app;
        app.initialise ({});
        auto* splash = app.getSplash ();
        ASSERT_NE (splash, nullptr);
        EXPECT_EQ (app.getMainWindow (), nullptr);

        // Driving the splash to endTicks by hand ends it the same way its timer would: the
        // application drops its splash pointer and shows the mode window.
        for (int i = 0; i < SplashScreen::endTicks; ++i)
            splash->timerCallback ();

        // The mode choice comes next, alone on the screen.
        EXPECT_EQ (app.getSplash (), nullptr);
        EXPECT_EQ (app.getMainWindow (), nullptr);
        auto* modeWindow = testgui::findModeWindow ();
        ASSERT_NE (modeWindow, nullptr);
        auto* card = modeWindow->getContentComponent ()->getChildComponent (c.cardIndex);
        ASSERT_NE (card, nullptr);
        // DesktopMouse clicks at the card's centre in screen coordinates, so the card's own mouse
        // handling runs.
        testgui::DesktopMouse (*modeWindow).click (card->getScreenBounds ().getCentre ());
        testgui::settle ();

        EXPECT_EQ (testgui::findModeWindow (), nullptr);
        auto* window = app.getMainWindow ();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName (), "VYR - Quorvane");
        auto* content = dynamic_cast<MainComponent*> (window->getContentComponent ());
        ASSERT_NE (content, nullptr);
        // The pump gives MainComponent time to settle into the chosen mode before autoActive is
        // read.
        testgui::pump (50);
        EXPECT_EQ (content->autoActive, c.autoMode);
        if (!c.autoMode)
        {
            EXPECT_EQ (content->currentPanelId, "device");
            EXPECT_EQ (content->autoStatusBar, nullptr);
        }

        // AUTO mode opened its step guide; closed here so that it does not outlive the test.
        while (auto* m = juce::ModalComponentManager::getInstance ()->getModalComponent (0))
        {
            m->exitModalState (0);
            testgui::settle ();
        }
        // shutdown must clear the main window pointer before the next loop round builds a new
        // application.
        app.shutdown ();
        EXPECT_EQ (app.getMainWindow (), nullptr);
        testgui::settle ();
    }
}

TEST (VYRApplication, ShutdownDuringTheSplashLeavesNoWindow)
{
    VYRApplication app;
    app.initialise ({});
    juce::Component::SafePointer<SplashScreen> splash (app.getSplash ());
    ASSERT_NE (splash.getComponent (), nullptr);
    // Shutting down during the splash deletes it. The pumps that follow show that no main window
    // opens afterwards.
    app.shutdown ();
    EXPECT_EQ (splash.getComponent (), nullptr);
    EXPECT_EQ (app.getMainWindow (), nullptr);
    testgui::pump (100);
    EXPECT_EQ (app.getMainWindow (), nullptr);
}

namespace
{
// Counts quit requests instead of ending the test's message loop.
struct QuitCountingApplication : VYRApplication
{
    int quitRequests = 0;
    // Counting the request keeps the test's message loop running.
    void systemRequestedQuit () override { ++quitRequests; }
};
} // namespace

TEST (VYRApplication, ClosingTheMainWindowOrTheSplashAsksToQuit)
{
    QuitCountingApplication app;
    app.initialise ({});
    auto* splash = app.getSplash ();
    ASSERT_NE (splash, nullptr);
    // Closing the splash asks to quit once and also stops its countdown, which the tick count
    // confirms after 100 ms.
    splash->closeButtonPressed ();
    EXPECT_EQ (app.quitRequests, 1);
    testgui::pump (100);
    EXPECT_EQ (splash->getTicks (), 0); // the countdown stopped: no main window follows
    EXPECT_EQ (app.getMainWindow (), nullptr);
    app.shutdown ();
    EXPECT_EQ (app.getSplash (), nullptr);

    // A MainWindow made outside the application still brings its close button to the application's
    // quit request, which raises the count to 2.
    VYRApplication::MainWindow window ("VYR - Quorvane", false);
    window.closeButtonPressed ();
    EXPECT_EQ (app.quitRequests, 2);
}

TEST (VYRApplication, ClosingTheModeWindowAsksToQuitAndOpensNothing)
{
    QuitCountingApplication app;
    // The helper runs the splash to its end and returns the mode window that follows.
    auto* modeWindow = testgui::modeWindowAfterSplash (app);
    ASSERT_NE (modeWindow, nullptr);
    modeWindow->userTriedToCloseWindow (); // the system's close command (Alt+F4)
    EXPECT_EQ (app.quitRequests, 1);
    testgui::settle ();
    EXPECT_EQ (app.getMainWindow (), nullptr);
    app.shutdown ();
    delete modeWindow; // at a real shutdown the framework deletes it
}
