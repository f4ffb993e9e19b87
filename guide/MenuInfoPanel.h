#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Help panel laid over the top of the page area: a title and a body text.
class MenuInfoPanel : public juce::Component
{
public:
    MenuInfoPanel ();

    void setInfo (const juce::String& title, const juce::String& body);
    // Height of the panel's text laid out at max(width, 40) pixels wide.
    int getContentHeight (int width) const;

    void paint (juce::Graphics& g) override;

    juce::String getTitle () const { return infoTitle; }
    juce::String getBody () const { return infoBody; }

private:
    juce::AttributedString bodyText () const;

    juce::String infoTitle, infoBody;
};
