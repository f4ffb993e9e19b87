/*
 * Drives the splash window by calling timerCallback by hand, then checks its fixed size, name and
 * on-top state, what it paints before and after the bar fills, and the order in which it reports
 * and deletes itself. Each tick adds 1/80 to the progress. Ticks 81 to 89 hold the full bar, and
 * tick 90 calls onFinished once and then deletes the window. Each test therefore watches the
 * window through a SafePointer, not a raw pointer. The other tests let the window's own timer run,
 * stop it with the close button, and check the sizes of the embedded images.
 */
#include "shell/SplashScreen.h"
#include "support/Gui.h"
#include "widgets/VYRFonts.h"

#include <VYRBinaryData.h>

#include <gtest/gtest.h>

TEST (SplashScreen, ProgressFillsIn80TicksAndFinishesOnceAt90)
{
    vyrfonts::installDefaultFaces ();
    // The SafePointer turns null once the splash deletes itself, so the test can check for that
    // without touching freed memory.
    juce::Component::SafePointer<SplashScreen> splash (new SplashScreen ());
    int finished = 0;
    splash->onFinished = [&] { ++finished; };

    EXPECT_EQ (splash->getWidth (), 480);
    EXPECT_EQ (splash->getHeight (), 320);
    EXPECT_EQ (splash->getName (), "VYR");
    EXPECT_TRUE (splash->isAlwaysOnTop ());
    EXPECT_TRUE (splash->isVisible ());

    // Before the first tick: the track, no gradient bar.
    auto img = testgui::render (*splash);
    VYR_EXPECT_COLOUR (img.getPixelAt (90, 285), juce::Colour (0xff1a2a40), 1);
    VYR_EXPECT_COLOUR (img.getPixelAt (240, 10), juce::Colour (0xff08101c), 1);
    EXPECT_GT (testgui::countInk (img, {160, 30, 160, 160}, juce::Colour (0xff08101c)), 5000); // the logo
    EXPECT_GT (testgui::countInk (img, {0, 200, 480, 28}, juce::Colour (0xff08101c)), 200);    // the name

    splash->timerCallback ();
    // 0.0125 is 1/80: one tick of the 80 that fill the bar.
    EXPECT_FLOAT_EQ (splash->getProgress (), 0.0125f);
    for (int i = 1; i < 80; ++i)
        splash->timerCallback ();
    EXPECT_FLOAT_EQ (splash->getProgress (), 1.0f);
    img = testgui::render (*splash);
    // Bar start near violet, end near teal.
    VYR_EXPECT_COLOUR (img.getPixelAt (84, 285), juce::Colour (0xff7c3aed), 12);
    VYR_EXPECT_COLOUR (img.getPixelAt (396, 285), juce::Colour (0xff00c9a7), 12);
    testgui::saveScreenshot (img, "splash.png");

    // Ticks 81 to 89 keep the full bar, and onFinished must not fire during them.
    for (int i = 80; i < 89; ++i)
        splash->timerCallback ();
    EXPECT_EQ (finished, 0);
    EXPECT_FLOAT_EQ (splash->getProgress (), 1.0f);
    ASSERT_NE (splash.getComponent (), nullptr);

    splash->timerCallback (); // tick 90: callback, then the splash deletes itself
    EXPECT_EQ (finished, 1);
    EXPECT_EQ (splash.getComponent (), nullptr);
    // Pumping the message loop after the deletion shows that onFinished is not reached a second
    // time.
    testgui::pump (50);
    EXPECT_EQ (finished, 1);
}

TEST (SplashScreen, RunsOnItsOwnTimer)
{
    juce::Component::SafePointer<SplashScreen> splash (new SplashScreen ());
    int finished = 0;
    splash->onFinished = [&] { ++finished; };
    // Up to 200 pumps of 30 ms (6 s in all) give the real timer time to reach tick 90. The loop
    // stops early once the SafePointer is null.
    for (int i = 0; i < 200 && splash != nullptr; ++i)
        testgui::pump (30);
    EXPECT_EQ (splash.getComponent (), nullptr);
    EXPECT_EQ (finished, 1);
}

TEST (SplashScreen, CloseRequestStopsTheCountdown)
{
    juce::Component::SafePointer<SplashScreen> splash (new SplashScreen ());
    int finished = 0;
    splash->onFinished = [&] { ++finished; };
    splash->closeButtonPressed (); // no running application here: nothing to quit
    testgui::pump (400);
    // Zero ticks after 400 ms of pumping means the countdown stopped before its first tick.
    EXPECT_EQ (splash->getTicks (), 0);
    EXPECT_EQ (finished, 0);
    // A splash that never finishes never deletes itself, so the test deletes it.
    delete splash.getComponent ();
}

TEST (SplashScreen, EmbeddedImagesHaveTheirSizes)
{
    const auto logo =
        juce::ImageCache::getFromMemory (VYRBinaryData::splash_logo_png, VYRBinaryData::splash_logo_pngSize);
    EXPECT_EQ (logo.getBounds (), juce::Rectangle<int> (0, 0, 1024, 1024));
    const auto product = juce::ImageCache::getFromMemory (VYRBinaryData::product_png, VYRBinaryData::product_pngSize);
    EXPECT_EQ (product.getBounds (), juce::Rectangle<int> (0, 0, 256, 256));
    EXPECT_TRUE (
        juce::ImageCache::getFromMemory (VYRBinaryData::app_icon_png, VYRBinaryData::app_icon_pngSize).isValid ());
}
