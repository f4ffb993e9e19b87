#pragma once

#include "guide/AutoVerdicts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The dialog "AUTO 모드 — 전체 단계": every step with its verdict dot; a picked row
// closes the dialog and reports its index.
class AutoStepList
{
public:
    // One button per step, the current one highlighted, a state dot left of each.
    class Rows : public juce::Component
    {
    public:
        Rows (int currentIndex, std::vector<AutoFlow::Verdict::State> stepStates, std::function<void (int)> pick);
        ~Rows () override;

        void paint (juce::Graphics& g) override;
        void resized () override;

        int current = 0;
        std::vector<AutoFlow::Verdict::State> states;
        std::function<void (int)> onPick;
        juce::OwnedArray<juce::TextButton> rowButtons;
    };

    // Opens the list as an asynchronous modal dialog and returns at once; only a picked
    // row calls back, after the dialog has been told to close.
    static void show (int currentIndex, const std::vector<AutoFlow::Verdict::State>& states,
                      std::function<void (int)> onPick);
};
