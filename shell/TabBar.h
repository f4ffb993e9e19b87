#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The six numbered stage tabs under the page area. A click marks the tab and
// asks for the stage's first page; showPanel marks the tab of the page shown.
class TabBar : public juce::Component
{
public:
    struct Tab
    {
        juce::String id;
        juce::String label;
        juce::String number;
        juce::Colour colour;
    };

    TabBar ();
    ~TabBar () override;

    std::function<void (const juce::String&)> onTabClicked;

    // Marks the tab of the first page group that lists the id; keeps the mark
    // for an id of no group.
    void setCurrentPanel (const juce::String& pageId);
    int tabAt (int x, int y) const;

    int getCurrentTab () const { return current; }
    int getHoverTab () const { return hover; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

    // The page ids of each stage, one group per tab.
    static const std::vector<juce::StringArray>& panelGroups ();

    std::vector<Tab> tabs;

private:
    int tabWidth () const { return getWidth () / (int) tabs.size (); }

    int current = 0;
    int hover = -1;
};
