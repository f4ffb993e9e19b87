#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

// One block of a manual chapter, drawn full width under the one before.
struct ManualBlock
{
    enum Kind
    {
        Heading = 0,
        Subheading = 1,
        Paragraph = 2,
        List = 3,
        Note = 4,
        Example = 5,
        PagePicture = 6,
        Figure = 7
    };

    int kind = Paragraph;
    juce::String text;                                       // Heading, Subheading, Paragraph, Note, Example
    juce::StringArray items;                                 // List
    juce::String pageId;                                     // PagePicture
    std::vector<std::pair<juce::String, juce::String>> rows; // PagePicture: button label, text
    int figure = 0;                                          // Figure: the figure kind
};

struct ManualChapter
{
    juce::String title; // shown on its table-of-contents button
    std::vector<ManualBlock> blocks;
};

using ManualButtonRows = std::vector<std::pair<juce::String, juce::String>>;

// Appends every chapter of the manual to the list.
void buildManualContent (std::vector<ManualChapter>& chapters);

// The buttons a page chapter explains (label, text), in order; none for an unknown id.
ManualButtonRows buttonHelpFor (const juce::String& pageId);

// The worked example of a page chapter, or an empty text.
juce::String exampleTextFor (const juce::String& pageId);

// The blocks a help body makes: "[section]" lines, "1)" steps and "[팁]" notes.
std::vector<ManualBlock> parseHelpBody (const juce::String& body);
