#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class PlainApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "VYR"; }
    const juce::String getApplicationVersion() override { return VYR_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow> ("VYR - Quorvane", juce::Colour (0xff080d14),
                                                         juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar (true);
        window->setResizable (true, true);
        window->centreWithSize (1440, 900);
        window->setVisible (true);
    }

    void shutdown() override { window.reset(); }
    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

START_JUCE_APPLICATION (PlainApplication)
