#pragma once

#include "guide/AutoVerdicts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The strip under the page while AUTO mode runs: current step, its title, the last
// verdict as a coloured edge, and the flow's five buttons. It holds no flow logic:
// the main component fills the callbacks and pushes the step and state in.
class AutoStatusBar : public juce::Component
{
public:
    AutoStatusBar ();
    ~AutoStatusBar () override;

    void paint (juce::Graphics& g) override;
    void resized () override;

    // "단계 n / total", with the required marker; "◀ 이전" only past the first step.
    void setStep (int index, int total, const juce::String& title, bool required);
    void setState (AutoFlow::Verdict::State newState);

    std::function<void ()> onPrevious;
    std::function<void ()> onNext;
    std::function<void ()> onShowGuide;
    std::function<void ()> onShowSteps;
    std::function<void ()> onExit;

    juce::Label stepLabel;
    juce::Label titleLabel;
    juce::TextButton prevButton;
    juce::TextButton nextButton;
    juce::TextButton guideButton;
    juce::TextButton stepsButton;
    juce::TextButton exitButton;

    AutoFlow::Verdict::State state = AutoFlow::Verdict::notJudged;
    bool required = false;
};
