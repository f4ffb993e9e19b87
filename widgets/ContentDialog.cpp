#include "widgets/ContentDialog.h"

juce::DialogWindow* launchContentDialog (const juce::String& title, juce::Component* ownedContent)
{
    const int width = ownedContent->getWidth (), height = ownedContent->getHeight ();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colours::black;
    options.content.setOwned (ownedContent);
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;
    auto* dialog = options.launchAsync ();
    if (dialog != nullptr)
    {
        // The window is first sized around the framework's own title bar and then switched to
        // the native one, which would hand the difference to the content; give it its size back.
        const auto centre = dialog->getBounds ().getCentre ();
        dialog->setContentComponentSize (width, height);
        dialog->setCentrePosition (centre);
    }
    return dialog;
}
