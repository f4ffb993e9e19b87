#include "guide/MenuInfoPanel.h"

namespace
{
constexpr int pad = 16;
constexpr int titleHeight = 26;
} // namespace

MenuInfoPanel::MenuInfoPanel () = default;

void MenuInfoPanel::setInfo (const juce::String& title, const juce::String& body)
{
    infoTitle = title;
    infoBody = body;
    repaint ();
}

juce::AttributedString MenuInfoPanel::bodyText () const
{
    juce::AttributedString s;
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (infoBody, juce::Font (14.0f), juce::Colour (0xffd0d0d6));
    return s;
}

int MenuInfoPanel::getContentHeight (int width) const
{
    juce::TextLayout layout;
    layout.createLayout (bodyText (), (float) juce::jmax (width, 40));
    return titleHeight + (int) std::ceil (layout.getHeight ());
}

void MenuInfoPanel::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds ().toFloat ();
    g.setColour (juce::Colour (0xf01c1c1e));
    g.fillRoundedRectangle (r, 14.0f);
    g.setColour (juce::Colour (0xff0a84ff).withAlpha (0.6f));
    g.drawRoundedRectangle (r.reduced (0.5f), 14.0f, 1.0f);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (17.0f, juce::Font::bold));
    g.drawText (infoTitle, pad, pad, juce::jmax (0, getWidth () - 2 * pad), titleHeight - 4,
                juce::Justification::centredLeft, true);

    juce::TextLayout layout;
    layout.createLayout (bodyText (), (float) juce::jmax (getWidth () - 2 * pad, 40));
    layout.draw (g, juce::Rectangle<float> ((float) pad, (float) (pad + titleHeight),
                                            (float) juce::jmax (getWidth () - 2 * pad, 40),
                                            (float) juce::jmax (0, getHeight () - 2 * pad - titleHeight)));
}
