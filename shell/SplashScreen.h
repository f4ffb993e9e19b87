#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The 480 x 320 window shown at start: logo, name and a progress bar that
// fills in 2.4 s; after 2.7 s it calls onFinished and deletes itself.
class SplashScreen : public juce::DocumentWindow, private juce::Timer
{
public:
    SplashScreen ();
    ~SplashScreen () override;

    std::function<void ()> onFinished;

    void paint (juce::Graphics& g) override;
    void closeButtonPressed () override;

    float getProgress () const { return progress; }
    int getTicks () const { return ticks; }

    // One timer step, as the 30 ms timer runs it.
    void timerCallback () override;

    static constexpr int timerIntervalMs = 30;
    static constexpr int fullTicks = 80;
    static constexpr int endTicks = 90;

private:
    juce::Image logo;
    float progress = 0.0f;
    int ticks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplashScreen)
};
