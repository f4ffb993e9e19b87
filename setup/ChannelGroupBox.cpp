/*
 * A rounded, titled panel that places the channel tiles it is handed in one column under its
 * title. The tiles are owned elsewhere and only shown here, and getPreferredHeight tells the
 * parent how tall that column needs to be.
 */
#include "setup/ChannelGroupBox.h"

ChannelGroupBox::ChannelGroupBox (const juce::String& titleIn) : title (titleIn) {}

void ChannelGroupBox::addButton (ChannelBtn* button)
{
    // A null pointer still takes a slot but is never added as a child or given bounds.
    buttons.push_back (button);
    if (button != nullptr)
        addAndMakeVisible (button);
}

int ChannelGroupBox::getPreferredHeight () const
{
    // Example: 3 tiles give 36 + 132 = 168, and resized places the last tile from y 112 to y 150.
    return 36 + 44 * (int) buttons.size ();
}

void ChannelGroupBox::resized ()
{
    // Tiles are 38 high at 42-pixel steps from y 28, leaving the top band for the title drawn in
    // paint.
    for (size_t i = 0; i < buttons.size (); ++i)
        if (buttons[i] != nullptr)
            buttons[i]->setBounds (6, 28 + 42 * (int) i, juce::jmax (0, getWidth () - 12), 38);
}

void ChannelGroupBox::paint (juce::Graphics& g)
{
    const float W = (float) getWidth (), H = (float) getHeight ();
    g.setColour (juce::Colour (0xff0d1520));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 16.0f);
    g.setColour (juce::Colour (0x9938383a));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, W - 1.0f), juce::jmax (0.0f, H - 1.0f), 16.0f, 1.0f);
    g.setColour (juce::Colour (0xff9a9aa2));
    g.setFont (juce::Font (11.5f, juce::Font::bold));
    g.drawText (title, 10, 6, juce::jmax (0, getWidth () - 20), 18, juce::Justification::centredLeft, true);
}
