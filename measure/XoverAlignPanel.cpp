#include "measure/XoverAlignPanel.h"

XoverAlignPanel::XoverAlignPanel () : PlaceholderPage ("Crossover Align") {}

void XoverAlignPanel::paint (juce::Graphics& g)
{
    PlaceholderPage::paint (g);
    paintedChannels = (int) measured.size ();
    g.setColour (juce::Colour (0xff6e6e76));
    g.setFont (juce::Font (13.0f));
    const auto card = getLocalBounds ().reduced (24);
    g.drawText (juce::String (paintedChannels) + " measured channels", card.getX (), card.getCentreY () + 30,
                card.getWidth (), 20, juce::Justification::centred, true);
}

void XoverAlignPanel::visibilityChanged ()
{
    if (isVisible ())
        refreshAlignChannels ();
}
