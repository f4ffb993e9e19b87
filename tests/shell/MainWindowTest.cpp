#include "shell/MainComponent.h"
#include "shell/VYRApplication.h"
#include "support/Gui.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

TEST (MainWindow, OpensCentredAt1440x900WithTheMainComponent)
{
    vyrfonts::installDefaultFaces ();
    VYRApplication::MainWindow window ("VYR - Quorvane", false);
    EXPECT_EQ (window.getName (), "VYR - Quorvane");
    EXPECT_TRUE (window.isUsingNativeTitleBar ());
    EXPECT_TRUE (window.isResizable ());
    EXPECT_TRUE (window.isVisible ());
    EXPECT_EQ (window.getBackgroundColour (), juce::Colour (0xff080d14));

    auto* content = dynamic_cast<MainComponent*> (window.getContentComponent ());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getWidth (), 1440);
    EXPECT_EQ (content->getHeight (), 900);
    EXPECT_EQ (content->currentPanelId, "device");
    EXPECT_EQ (content->autoStatusBar, nullptr);

    auto* limits = window.getConstrainer ();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth (), 1100);
    EXPECT_EQ (limits->getMinimumHeight (), 700);
    EXPECT_EQ (limits->getMaximumWidth (), 3840);
    EXPECT_EQ (limits->getMaximumHeight (), 2160);

    // Wait for the status timer's first tick, then keep a picture of the whole window content.
    testgui::pumpUntil ([&] { return content->statusLabel.getText ().isNotEmpty (); });
    EXPECT_TRUE (content->statusLabel.getText ().endsWith ("VYR v0.4.2") ||
                 content->statusLabel.getText ().endsWith ("JUCE"));
    const auto image = testgui::render (*content);
    testgui::saveScreenshot (image, "main_window.png");

    // Korean tab labels are drawn as Hangul: the label row of the marked tab carries ink.
    const auto tab = content->tabBar->getBounds ();
    EXPECT_GT (testgui::countInk (image, {tab.getX () + 8, tab.getY () + 40, 180, 20},
                                  juce::Colour (0xff1c1c1e).overlaidWith (juce::Colour (0x240a84ff))),
               20);
}

TEST (MainWindow, AutoModeStartsOnALaterTurnOnlyWhileTheContentExists)
{
    auto window = std::make_unique<VYRApplication::MainWindow> ("VYR - Quorvane", true);
    window.reset (); // the posted call must find no content and do nothing
    testgui::pump (50);
    SUCCEED ();
}
