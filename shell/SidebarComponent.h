#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

// Page list on the left of the main window: the product image, then the pages
// grouped under the stage headers. A click only reports the row's page id; the
// mark follows selectItem, which the main component calls after switching.
class SidebarComponent : public juce::Component
{
public:
    struct Entry
    {
        juce::String id;
        juce::String label;
        bool isHeader = false;
        juce::Colour accent;
    };

    class NavRow : public juce::Button
    {
    public:
        NavRow (const juce::String& id, const juce::String& label, juce::Colour accent);
        ~NavRow () override;

        void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        const juce::String id;
        const juce::Colour accent;
        const juce::String badge;
    };

    class ListContent : public juce::Component
    {
    public:
        explicit ListContent (SidebarComponent& owner);
        ~ListContent () override;
        void paint (juce::Graphics& g) override;

    private:
        SidebarComponent& sidebar;
    };

    SidebarComponent ();
    ~SidebarComponent () override;

    std::function<void (const juce::String&)> onSelect;

    void selectItem (const juce::String& id);

    void paint (juce::Graphics& g) override;
    void resized () override;

    static const juce::Colour accentColours[8];
    static constexpr int imageStripHeight = 72;
    static constexpr int headerHeight = 38;
    static constexpr int rowHeight = 54;

    std::vector<Entry> entries;
    juce::String selectedId;
    juce::OwnedArray<NavRow> rows;
    juce::Viewport viewport;
    std::unique_ptr<ListContent> listContent;
    juce::Image image;
    std::vector<std::pair<int, int>> sectionBlocks;
};
