/*
 * Paints the placeholder page: a black background, a dark rounded card inset 24 px, and on it the
 * title in bold white above a smaller grey line saying the page is not ready.
 */
#include "widgets/PlaceholderPage.h"

PlaceholderPage::PlaceholderPage (const juce::String& pageTitle) : title (pageTitle) {}

void PlaceholderPage::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
    const auto card = getLocalBounds ().reduced (24);
    g.setColour (juce::Colour (0xff1c1c1e));
    g.fillRoundedRectangle (card.toFloat (), 16.0f);

    // The title sits just above the card's centre line and the notice just below it.
    const int cy = card.getCentreY ();
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    g.drawText (title, card.getX (), cy - 34, card.getWidth (), 28, juce::Justification::centred, true);
    g.setColour (juce::Colour (0xff9a9aa2));
    g.setFont (juce::Font (15.0f));
    g.drawText (juce::String::fromUTF8 ("준비 중"), card.getX (), cy + 2, card.getWidth (), 22,
                juce::Justification::centred, true);
}
