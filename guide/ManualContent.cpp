#include "guide/ManualContent.h"

#include "guide/ManualPanel.h"

void buildManualContent (ManualPanel&) {}

ManualButtonRows buttonHelpFor (const juce::String&)
{
    return {};
}

juce::String exampleTextFor (const juce::String&)
{
    return {};
}

std::vector<ManualBlock> parseHelpBody (const juce::String&)
{
    return {};
}
