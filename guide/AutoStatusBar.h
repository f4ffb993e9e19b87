#pragma once

#include "guide/AutoVerdicts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The AUTO mode's status bar under the page: stand-in until the guided mode
// lands, with the callbacks and the step text the main component drives.
class AutoStatusBar : public juce::Component
{
public:
    AutoStatusBar ();

    std::function<void ()> onPrevious, onNext, onShowGuide, onShowSteps, onExit;

    void setStep (int index, int total, const juce::String& title, bool required);
    void setState (AutoFlow::Verdict::State newState);
    void paint (juce::Graphics& g) override;

    juce::String stepText, stepTitle;
    bool stepRequired = false;
    AutoFlow::Verdict::State state = AutoFlow::Verdict::notJudged;
};
