#include "guide/ManualFigures.h"

int figureHeightFor (int, int)
{
    return 200;
}

juce::String figureCaption (int)
{
    return {};
}

void drawFigure (juce::Graphics&, int, juce::Rectangle<int>)
{
    // The figures land with the manual.
}
