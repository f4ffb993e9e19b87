/*
 * A clickable tile for one speaker channel. Each press flips its on state, repaints it, and
 * reports the channel id with the new state through onToggle. paint draws the lit or dimmed look
 * from that state and the channel's colour.
 */
#include "setup/ChannelBtn.h"

ChannelBtn::ChannelBtn (const juce::String& idIn, const juce::String& nameIn, juce::Colour colourIn,
                        const juce::String& bandIn)
    : id (idIn), name (nameIn), band (bandIn), colour (colourIn)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ChannelBtn::mouseDown (const juce::MouseEvent&)
{
    // The flip comes before the callback, so onToggle receives the state the tile now shows.
    on = !on;
    repaint ();
    if (onToggle)
        onToggle (id, on);
}

void ChannelBtn::paint (juce::Graphics& g)
{
    const float W = (float) getWidth (), H = (float) getHeight ();
    // The body is inset by one pixel so that the 2-pixel outline of a lit tile stays inside the
    // bounds.
    const juce::Rectangle<float> body (1.0f, 1.0f, juce::jmax (0.0f, W - 2.0f), juce::jmax (0.0f, H - 2.0f));
    const juce::Rectangle<float> dot (8.0f, H / 2.0f - 6.0f, 12.0f, 12.0f);

    // A lit tile has a dark fill, and its outline and filled dot use the channel colour; an unlit
    // tile has a faint outline and the dot as a half-transparent ring.
    if (on)
    {
        g.setColour (juce::Colour (0xff091a16));
        g.fillRoundedRectangle (body, 12.0f);
        g.setColour (colour);
        g.drawRoundedRectangle (body, 12.0f, 2.0f);
        g.fillEllipse (dot);
    }
    else
    {
        g.setColour (juce::Colour (0xff0f1319));
        g.fillRoundedRectangle (body, 12.0f);
        g.setColour (juce::Colour (0x9938383a));
        g.drawRoundedRectangle (body, 12.0f, 1.0f);
        g.setColour (colour.withAlpha (0.5f));
        g.drawEllipse (dot, 2.0f);
    }

    const int w = getWidth (), h = getHeight ();
    g.setColour (juce::Colour (on ? 0xffe6e9f0 : 0xff9ba8bf));
    g.setFont (juce::Font (13.0f, on ? juce::Font::bold : juce::Font::plain));
    // The name starts at x 28, just right of the 12-pixel dot at x 8; the band text sits in a
    // 62-pixel strip near the right edge.
    g.drawText (name, 28, 0, juce::jmax (0, w - 98), h, juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0xff5a6580));
    g.setFont (juce::Font (10.0f));
    g.drawText (band, w - 68, 0, 62, h, juce::Justification::centredRight, true);

    if (on)
    {
        // The ON badge is 26 by 16 pixels, centred vertically at x w - 98, and is drawn only while
        // the tile is lit.
        const juce::Rectangle<float> badge ((float) (w - 98), (float) ((h - 16) / 2), 26.0f, 16.0f);
        g.setColour (colour);
        g.fillRoundedRectangle (badge, 8.0f);
        g.setColour (juce::Colours::black);
        g.setFont (juce::Font (9.0f, juce::Font::bold));
        g.drawText ("ON", badge, juce::Justification::centred, true);
    }
}
