/*
 * Shows a fixed-size borderless splash window and drives it from a 30 ms timer: each tick advances
 * a counter, derives the bar's fill fraction from it and repaints. When the counter reaches its
 * end value, the window leaves the desktop, calls onFinished and deletes itself, so whoever
 * creates it must not keep a plain pointer to it.
 */
#include "shell/SplashScreen.h"

#include <VYRBinaryData.h>

SplashScreen::SplashScreen () : juce::DocumentWindow ("VYR", juce::Colour (0xff08101c), 0, true)
{
    // The logo is read from embedded binary data; paint skips it if the image did not decode.
    logo = juce::ImageCache::getFromMemory (VYRBinaryData::splash_logo_png, VYRBinaryData::splash_logo_pngSize);
    setUsingNativeTitleBar (false);
    // A zero-height title bar leaves the whole 480 x 320 area to paint, which draws its own
    // rounded frame.
    setTitleBarHeight (0);
    setResizable (false, false);
    setSize (480, 320);
    centreWithSize (480, 320);
    setAlwaysOnTop (true);
    setVisible (true);
    startTimer (timerIntervalMs);
}

SplashScreen::~SplashScreen ()
{
    stopTimer ();
    // Clearing the callback stops a deletion during shutdown from reaching the application's
    // handler.
    onFinished = nullptr;
    logo = {};
}

void SplashScreen::timerCallback ()
{
    ++ticks;
    // Progress is ticks over 80, capped at 1: tick 40 gives 0.5, a 160 px bar; from tick 80 to 90
    // the bar stays full before the window closes.
    progress = juce::jmin ((float) ticks / (float) fullTicks, 1.0f);
    repaint ();

    if (ticks >= endTicks)
    {
        stopTimer ();
        // Gone from the screen before the next window opens, so the two never show together.
        removeFromDesktop ();
        if (onFinished)
            onFinished ();
        // The object is gone after this line, so nothing may follow it in this method.
        delete this;
    }
}

void SplashScreen::closeButtonPressed ()
{
    // A close request on the splash means the user wants out: quit rather
    // than leave a process with no window. The application deletes the
    // splash when it shuts down.
    stopTimer ();
    if (auto* app = juce::JUCEApplicationBase::getInstance ())
        app->systemRequestedQuit ();
}

void SplashScreen::paint (juce::Graphics& g)
{
    const float W = (float) getWidth (), H = (float) getHeight ();

    g.setColour (juce::Colour (0xff08101c));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 16.0f);

    if (logo.isValid ())
        g.drawImage (logo, juce::Rectangle<float> (160.0f, 30.0f, 160.0f, 160.0f),
                     juce::RectanglePlacement::stretchToFit);

    g.setColour (juce::Colour (0xffe8f0ff));
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    g.drawText ("VYR - Quorvane", juce::Rectangle<float> (0.0f, 200.0f, 480.0f, 28.0f), juce::Justification::centred,
                true);

    g.setColour (juce::Colour (0xff4a6a9a));
    g.setFont (juce::Font (11.0f, juce::Font::plain));
    g.drawText (juce::String ("Version ") + VYR_VERSION_STRING + "  |  Car Audio Measurement & Tuning",
                juce::Rectangle<float> (0.0f, 230.0f, 480.0f, 18.0f), juce::Justification::centred, true);

    g.setColour (juce::Colour (0xff3a5a8a));
    g.setFont (juce::Font (10.5f, juce::Font::plain));
    g.drawText ("Made for installers who tune by ear and by measurement",
                juce::Rectangle<float> (0.0f, 250.0f, 480.0f, 16.0f), juce::Justification::centred, true);

    g.setColour (juce::Colour (0xff1a2a40));
    // The 320 px track is always drawn; the gradient fill on top is 320 * progress wide.
    g.fillRoundedRectangle (80.0f, 282.0f, 320.0f, 6.0f, 3.0f);

    if (progress > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff7c3aed), 80.0f, 282.0f, juce::Colour (0xff00c9a7),
                                                 400.0f, 282.0f, false));
        g.fillRoundedRectangle (80.0f, 282.0f, 320.0f * progress, 6.0f, 3.0f);
    }

    g.setColour (juce::Colour (0xff1e2a42));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (W - 1.0f, 0.0f), juce::jmax (H - 1.0f, 0.0f), 16.0f, 1.0f);
}
