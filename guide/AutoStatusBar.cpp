#include "guide/AutoStatusBar.h"

AutoStatusBar::AutoStatusBar () = default;

void AutoStatusBar::setStep (int index, int total, const juce::String& title, bool required)
{
    stepRequired = required;
    stepText = juce::String::fromUTF8 ("단계 ") + juce::String (index + 1) + " / " + juce::String (total);
    if (required)
        stepText << juce::String::fromUTF8 ("  ·  필수");
    stepTitle = title;
    repaint ();
}

void AutoStatusBar::setState (AutoFlow::Verdict::State newState)
{
    state = newState;
    repaint ();
}

void AutoStatusBar::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff1c1c1e));
    g.fillRoundedRectangle (getLocalBounds ().toFloat (), 14.0f);
    g.setColour (juce::Colour (0xff9a9aa2));
    g.setFont (juce::Font (13.0f));
    g.drawText (stepText + "   " + stepTitle, getLocalBounds ().reduced (16, 0), juce::Justification::centredLeft,
                true);
}
