#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The eight schematic figures of the manual and the AUTO guide, drawn in code at any size.
namespace ManualFigure
{
enum Kind
{
    SignalPath = 0,
    WorkOrder = 1,
    MicPlacement = 2,
    InputLevel = 3,
    EqBeforeAfter = 4,
    CrossoverOverlap = 5,
    DelayFromDistance = 6,
    NearField = 7
};
}

// Height a caller reserves for a figure drawn at the given width.
int figureHeightFor (int kind, int width);

// Caption drawn under a figure by its caller; empty for an unknown kind.
juce::String figureCaption (int kind);

// Draws the figure into the area; unknown kinds draw nothing.
void drawFigure (juce::Graphics& g, int kind, juce::Rectangle<int> area);
