#pragma once

#include "guide/ManualContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

// Page "User Manual": a table of contents on the left and one chapter at a time on the
// right. Page chapters show a picture of the live page, taken on demand through
// getPanelShot, with the buttons they explain framed and numbered.
class ManualPanel : public juce::Component
{
public:
    ManualPanel ();
    ~ManualPanel () override;

    // A picture of a page and where its named buttons sit in it.
    struct PanelShot
    {
        juce::Image image;
        std::map<juce::String, juce::Rectangle<int>> childBounds;
    };

    void paint (juce::Graphics& g) override;
    void resized () override;

    // Makes a chapter current; an index outside the list does nothing.
    void showChapter (int index);

    // Lays the current chapter out at this content width and returns its height;
    // paints it too when given a graphics context.
    int layoutChapter (juce::Graphics* g, int width);

    std::vector<ManualChapter> chapters;
    int currentChapter = 0;
    bool firstPicturesPrepared = false;

    std::function<PanelShot (const juce::String& pageId, int width, int height, const juce::StringArray& childNames)>
        getPanelShot;

    // Pictures by page id; taken once, kept while the page lives.
    std::map<juce::String, PanelShot> pictureCache;

    juce::OwnedArray<juce::TextButton> chapterButtons;
    juce::Component contentsList;
    juce::Viewport contentsViewport;
    juce::Viewport contentViewport;

    class Content : public juce::Component
    {
    public:
        explicit Content (ManualPanel& owner);
        void paint (juce::Graphics& g) override;

    private:
        ManualPanel* panel;
    };
    Content content{*this};

    // Size at which pages are pictured.
    static constexpr int shotWidth = 1230;
    static constexpr int shotHeight = 780;

private:
    void preparePictures ();
    void updateContentSize ();
    int drawPagePicture (juce::Graphics* g, const ManualBlock& block, int y, int textWidth, int listWidth);
};
