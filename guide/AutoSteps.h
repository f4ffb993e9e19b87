#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace AutoFlow
{
// One step of the guided mode. Texts point at static UTF-8 literals; the record owns nothing.
struct Step
{
    const char* id;
    const char* title;
    const char* panel;       // page the step opens; "" for a physical action
    const char* description; // the guide's text, lines joined by '\n'
    bool required;
    int checkType; // verdict rule; 0 = confirmed by the user
    int figure;
    bool showFigure;
    const char* back; // step the guide's back button returns to, or nullptr
};
} // namespace AutoFlow

// The fixed 18 steps of the guided mode, in order.
const std::vector<AutoFlow::Step>& autoSteps ();

// Index of the step whose id equals the text exactly, or -1.
int stepIndexForId (const juce::String& id);
