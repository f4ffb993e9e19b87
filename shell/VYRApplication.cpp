/*
 * Runs the application's start-up sequence: initialise installs fonts and opens the splash, the
 * splash's end shows the mode dialog, and the dialog's choice opens the main window. The main
 * window owns the MainComponent, and in AUTO mode it starts that component's auto run on a later
 * message. Closing the main window quits the application, and shutdown releases whichever window
 * still exists.
 */
#include "shell/VYRApplication.h"

#include "guide/ModeSelectDialog.h"
#include "shell/MainComponent.h"
#include "widgets/VYRFonts.h"

#include <VYRBinaryData.h>

VYRApplication::MainWindow::MainWindow (const juce::String& name, bool autoMode)
    : juce::DocumentWindow (name, juce::Colour (0xff080d14), juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    auto* content = new MainComponent ();
    // The content is owned and deleted with the window; the size it sets is then replaced by the
    // centred 1440 x 900.
    setContentOwned (content, true);
    setResizable (true, true);
    setResizeLimits (1100, 700, 3840, 2160);
    centreWithSize (1440, 900);
    setVisible (true);

    const auto icon = juce::ImageCache::getFromMemory (VYRBinaryData::app_icon_png, VYRBinaryData::app_icon_pngSize);
    setIcon (icon);
    // The window has a peer only once it is on the desktop, which setVisible above ensures.
    if (auto* peer = getPeer ())
        peer->setIcon (icon);

    if (autoMode)
    {
        // The start is posted to run after the constructor returns; the SafePointer turns it into
        // a no-op if the component is deleted first.
        juce::Component::SafePointer<MainComponent> safeContent (content);
        juce::MessageManager::callAsync (
            [safeContent]
            {
                if (safeContent != nullptr)
                    safeContent->startAutoMode ();
            });
    }
}

void VYRApplication::MainWindow::closeButtonPressed ()
{
    if (auto* app = juce::JUCEApplication::getInstance ())
        app->systemRequestedQuit ();
}

VYRApplication::VYRApplication () = default;

VYRApplication::~VYRApplication ()
{
    mainWindow = nullptr;
}

const juce::String VYRApplication::getApplicationName ()
{
    return "VYR - Quorvane";
}
const juce::String VYRApplication::getApplicationVersion ()
{
    return "0.4.2";
}
bool VYRApplication::moreThanOneInstanceAllowed ()
{
    return false;
}

void VYRApplication::initialise (const juce::String&)
{
    // Every font resolves through the default look and feel; without a Hangul
    // face there, Korean text would be drawn as boxes.
    vyrfonts::installDefaultFaces ();

    auto* s = new SplashScreen ();
    s->onFinished = [this] { askModeThenOpen (); };
    splash = s;
}

void VYRApplication::askModeThenOpen ()
{
    ModeSelectDialog::show ([this] (bool autoMode) { openMainWindow (autoMode); });
}

void VYRApplication::openMainWindow (bool autoMode)
{
    // Clearing first destroys any previous window before the new one is built, so two never exist
    // together.
    mainWindow = nullptr;
    mainWindow = std::make_unique<MainWindow> (getApplicationName (), autoMode);
}

void VYRApplication::shutdown ()
{
    // The SafePointer is null once the splash has deleted itself, so this deletes it only when the
    // quit came during the splash.
    if (auto* s = splash.getComponent ())
        delete s;
    mainWindow = nullptr;
}

void VYRApplication::systemRequestedQuit ()
{
    quit ();
}
