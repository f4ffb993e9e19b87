#pragma once

#include "shell/SplashScreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The application object: splash first, then the choice between AUTO and manual
// mode, then the main window for the rest of the run. Only one instance runs at a time.
class VYRApplication : public juce::JUCEApplication
{
public:
    // The main window: native title bar, resizable, holding MainComponent.
    class MainWindow : public juce::DocumentWindow
    {
    public:
        MainWindow (const juce::String& name, bool autoMode);
        void closeButtonPressed () override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    VYRApplication ();
    ~VYRApplication () override;

    const juce::String getApplicationName () override;
    const juce::String getApplicationVersion () override;
    bool moreThanOneInstanceAllowed () override;
    void initialise (const juce::String& commandLine) override;
    void shutdown () override;
    void systemRequestedQuit () override;

    MainWindow* getMainWindow () const { return mainWindow.get (); }
    SplashScreen* getSplash () const { return splash.getComponent (); }

private:
    void askModeThenOpen ();
    void openMainWindow (bool autoMode);

    std::unique_ptr<MainWindow> mainWindow;
    // The splash deletes itself when it ends; kept only so that a quit during
    // the splash does not leave its window alive at shutdown.
    juce::Component::SafePointer<SplashScreen> splash;
};
