/*
 * Shows a help card: the title is painted straight onto a rounded panel, and the word-wrapped body
 * sits in a viewport below it. The body is laid out again on each paint and resize by the same
 * text-layout helper, so the measured height and the painted text always agree. Resizing decides
 * whether the text scrolls and whether the card takes clicks at all.
 */
#include "guide/MenuInfoPanel.h"

namespace
{
constexpr int border = 16;
constexpr int bodyTop = 46;
constexpr int bodyBottom = 14;
constexpr int scrollBarWidth = 10;

juce::TextLayout layoutBody (const juce::String& body, int width)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::left);
    s.setWordWrap (juce::AttributedString::byWord);
    s.setLineSpacing (8.0f);
    s.append (body, juce::Font (17.5f, juce::Font::plain), juce::Colour (0xff9a9aa2));

    juce::TextLayout layout;
    // The height limit is effectively unbounded, so the layout reports the text's full height.
    // Widths under 40 pixels are raised to 40.
    layout.createLayout (s, (float) juce::jmax (width, 40), 10000000.0f);
    return layout;
}

int bodyHeight (const juce::String& body, int width)
{
    return (int) std::ceil (layoutBody (body, width).getHeight ());
}
} // namespace

void MenuInfoPanel::BodyView::paint (juce::Graphics& g)
{
    layoutBody (text, getWidth ()).draw (g, getLocalBounds ().toFloat ());
}

MenuInfoPanel::MenuInfoPanel ()
{
    // Nothing takes clicks until a layout shows whether the text needs scrolling.
    setInterceptsMouseClicks (false, false);

    viewport.setViewedComponent (&bodyView, false);
    // Only a vertical bar is offered and horizontal scrolling is off, because the body is always
    // wrapped to the view width.
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setScrollBarThickness (scrollBarWidth);
    auto& bar = viewport.getVerticalScrollBar ();
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff6e6e76));
    bar.setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff2c2c2e));
    addAndMakeVisible (viewport);
}

void MenuInfoPanel::setInfo (const juce::String& title, const juce::String& body)
{
    infoTitle = title;
    bodyView.text = body;
    viewport.setViewPosition (0, 0);
    // Running the layout again resizes the body for the new text before anything is painted.
    resized ();
    bodyView.repaint ();
    repaint ();
}

int MenuInfoPanel::getContentHeight (int width) const
{
    return bodyHeight (bodyView.text, width);
}

void MenuInfoPanel::paint (juce::Graphics& g)
{
    const int W = getWidth (), H = getHeight ();
    g.setColour (juce::Colour (0xff1c1c1e).withAlpha (0.96f));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) W, (float) H, 16.0f);
    g.setColour (juce::Colour (0xff0a84ff).withAlpha (0.5f));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (W - 1, 0), (float) juce::jmax (H - 1, 0), 16.0f, 1.0f);

    g.setColour (juce::Colour (0xff0a84ff));
    g.setFont (juce::Font (19.0f, juce::Font::bold));
    g.drawText (infoTitle, border, 12, juce::jmax (W - 2 * border, 0), juce::jmin (juce::jmax (H - 24, 0), 28),
                juce::Justification::topLeft, true);
}

void MenuInfoPanel::resized ()
{
    const int W = getWidth (), H = juce::jmax (0, getHeight ());
    const int top = juce::jmin (H, bodyTop);
    const int viewWidth = juce::jmax (W - 2 * border, 0);
    // The body gets what remains after the 46-pixel title strip and a bottom margin of up to 14,
    // and it is never negative. For example, a 200-pixel card gives 200 - 46 - 14 = 140.
    const int viewHeight = H - top - juce::jmin (H - top, bodyBottom);
    viewport.setBounds (border, top, viewWidth, viewHeight);

    const int needed = getContentHeight (viewWidth);
    const bool scrolls = needed > viewHeight;
    if (!scrolls)
    {
        bodyView.setBounds (0, 0, viewWidth, needed);
    }
    else
    {
        // Re-wrapped narrower so the scrollbar never covers the text.
        const int narrower = juce::jmax (W - 2 * border - scrollBarWidth, 40);
        bodyView.setBounds (0, 0, narrower, getContentHeight (narrower));
    }

    // A text that fits lets every click through to the page below.
    setInterceptsMouseClicks (false, scrolls);
}
