#pragma once

#include "guide/AutoSteps.h"
#include "guide/AutoVerdicts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The guide for one step: a header with the step number and title, a scrolling body with the
// guidance text, the step's figure and the verdict box, and up to three buttons that close the
// dialog and report which one was pressed.
class AutoGuideContent : public juce::Component
{
public:
    AutoGuideContent (const AutoFlow::Step& step, int index, int total, AutoFlow::Verdict verdict);
    ~AutoGuideContent () override;

    void paint (juce::Graphics& g) override;
    void resized () override;

    // The scrolling part; paints nothing until its owner is set.
    class Body : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;

        AutoGuideContent* owner = nullptr;
    };

    std::function<void ()> onPrimary;
    std::function<void ()> onSecondary;
    std::function<void ()> onBack;

    const AutoFlow::Step* step;
    int index;
    int total;
    AutoFlow::Verdict verdict;

    juce::Viewport viewport;
    Body body;
    juce::TextButton primaryButton;
    juce::TextButton secondaryButton;
    juce::TextButton backButton;

private:
    void dismissThen (const std::function<void ()>& callback);
    int bodyHeightFor (int bodyWidth) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoGuideContent)
};

// Opens the dialog "AUTO 모드 안내" for one step, with its verdict when there is one.
// Each button closes the dialog first and then runs its callback; Escape runs none.
void showAutoGuideWindow (const AutoFlow::Step& step, int index, int total, AutoFlow::Verdict verdict,
                          std::function<void ()> onPrimary, std::function<void ()> onSecondary,
                          std::function<void ()> onBack);
