#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Help card laid over the page area: the page title in the accent colour and the
// help text below it in a view that scrolls when the text is taller than the card.
class MenuInfoPanel : public juce::Component
{
public:
    // Paints the wrapped help text at its own width; no background.
    class BodyView : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;

        juce::String text;
    };

    MenuInfoPanel ();

    // Shows a new title and text from the top of the text.
    void setInfo (const juce::String& title, const juce::String& body);
    // Height of the body text alone laid out at max(width, 40) pixels; the card adds 60.
    int getContentHeight (int width) const;

    void paint (juce::Graphics& g) override;
    void resized () override;

    juce::String getTitle () const { return infoTitle; }
    juce::String getBody () const { return bodyView.text; }

    juce::String infoTitle;
    juce::Viewport viewport;
    BodyView bodyView;
};
