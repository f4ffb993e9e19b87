/*
 * Gives a chart component four small zoom buttons that report a factor through onZoomX and onZoomY
 * instead of changing any range. attachTo makes the buttons children of the chart and wires their
 * clicks. layout then places them against the plot rectangle, so it is called whenever that
 * rectangle moves.
 */
#include "widgets/ChartZoom.h"

ChartZoom::ChartZoom ()
{
    xPlus.setButtonText ("X+");
    xMinus.setButtonText ("X-");
    yPlus.setButtonText ("Y+");
    yMinus.setButtonText ("Y-");
}

void ChartZoom::attachTo (juce::Component& chart, Axes axesToShow)
{
    axes = axesToShow;

    auto attach = [&chart] (juce::TextButton& b)
    {
        b.getProperties ().set ("cornerRadius", 4.0);
        b.setColour (juce::TextButton::buttonColourId, juce::Colour (0x30ffffff));
        b.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffb8cce0));
        chart.addAndMakeVisible (b);
    };

    // With XOnly the Y buttons are never added to the chart, though their click handlers are still
    // wired below.
    if (axes != XOnly)
    {
        attach (yPlus);
        attach (yMinus);
    }
    attach (xPlus);
    attach (xMinus);

    // The handlers read the callbacks at click time, so the chart may set them
    // before or after attaching.
    xPlus.onClick = [this]
    {
        if (onZoomX)
            onZoomX (zoomInFactor);
    };
    xMinus.onClick = [this]
    {
        if (onZoomX)
            onZoomX (zoomOutFactor);
    };
    yPlus.onClick = [this]
    {
        if (onZoomY)
            onZoomY (zoomInFactor);
    };
    yMinus.onClick = [this]
    {
        if (onZoomY)
            onZoomY (zoomOutFactor);
    };
}

void ChartZoom::layout (juce::Rectangle<int> plotArea)
{
    const int x = plotArea.getX (), y = plotArea.getY ();
    const int w = plotArea.getWidth (), h = plotArea.getHeight ();

    // Both X buttons sit in the plot's bottom-right corner, 2 px from the edges and from each
    // other: for a plot at x 0 and 200 wide, X+ spans 156 to 176 and X- spans 178 to 198.
    xPlus.setBounds (x + w - 44, y + h - 18, 20, 16);
    xMinus.setBounds (x + w - 22, y + h - 18, 20, 16);

    // The Y buttons go in the top-left corner, and only for Both, matching which buttons attachTo
    // added.
    if (axes == Both)
    {
        yPlus.setBounds (x + 2, y + 2, 20, 16);
        yMinus.setBounds (x + 24, y + 2, 20, 16);
    }
}
