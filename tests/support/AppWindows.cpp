#include "support/AppWindows.h"

#include "shell/VYRApplication.h"
#include "support/DesktopMouse.h"

#include <gtest/gtest.h>

namespace testgui
{
// Starts the application and drives its splash through to the end by hand, then returns the mode
// window.
juce::DocumentWindow* modeWindowAfterSplash (VYRApplication& app)
{
    app.initialise ({});
    auto* splash = app.getSplash ();
    if (splash == nullptr)
    {
        ADD_FAILURE () << "no splash";
        return nullptr;
    }
    // Calling the timer directly runs the splash without waiting on real time.
    for (int i = 0; i < SplashScreen::endTicks; ++i)
        splash->timerCallback ();
    return findModeWindow ();
}
} // namespace testgui
