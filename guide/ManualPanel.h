#pragma once

#include "guide/ManualContent.h"
#include "widgets/PlaceholderPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

// Page "User Manual": stand-in until the real page lands; it holds what the
// main component and the other pages already rely on.
class ManualPanel : public PlaceholderPage
{
public:
    ManualPanel ();

    // A picture of a page and where its named buttons sit in it.
    struct PanelShot
    {
        juce::Image image;
        std::map<juce::String, juce::Rectangle<int>> childBounds;
    };

    std::function<PanelShot (const juce::String& pageId, int width, int height, const juce::StringArray& childNames)>
        getPanelShot;

    std::vector<ManualChapter> chapters;
};
