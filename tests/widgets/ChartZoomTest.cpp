/*
 * Tests ChartZoom, which adds its X+ and X- buttons, and with Both also Y+ and Y-, to the chart it
 * is attached to. layout places them in corners of the plot rectangle, and clicks reach onZoomX
 * and onZoomY with 0.8 for plus and 1.25 for minus.
 */
#include "widgets/ChartZoom.h"

#include "support/WidgetImages.h"

#include <gtest/gtest.h>

TEST (ChartZoomTest, BothAxesShowsFourButtonsInTheCorners)
{
    juce::Component chart;
    chart.setSize (300, 200);
    ChartZoom zoom;
    zoom.attachTo (chart, ChartZoom::Both);
    // Plot 52, 10, 100 x 80. The X buttons sit at the bottom right, 2 px in with a 2 px gap: 130 +
    // 20 = 150 and 72 + 16 = 88. The Y buttons sit at the top left, starting at 54, 12.
    zoom.layout ({52, 10, 100, 80});

    EXPECT_EQ (chart.getNumChildComponents (), 4);
    EXPECT_EQ (zoom.xPlus.getBounds (), juce::Rectangle<int> (108, 72, 20, 16));
    EXPECT_EQ (zoom.xMinus.getBounds (), juce::Rectangle<int> (130, 72, 20, 16));
    EXPECT_EQ (zoom.yPlus.getBounds (), juce::Rectangle<int> (54, 12, 20, 16));
    EXPECT_EQ (zoom.yMinus.getBounds (), juce::Rectangle<int> (76, 12, 20, 16));
    for (auto* b : {&zoom.xPlus, &zoom.xMinus, &zoom.yPlus, &zoom.yMinus})
    {
        EXPECT_TRUE (b->isVisible ());
        // Each button carries a cornerRadius property of 4 and a translucent white fill.
        EXPECT_DOUBLE_EQ ((double) b->getProperties ()["cornerRadius"], 4.0);
        EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId).getARGB (), 0x30ffffffu);
        EXPECT_EQ (b->findColour (juce::TextButton::textColourOffId).getARGB (), 0xffb8cce0u);
    }
    EXPECT_EQ (zoom.xPlus.getButtonText (), "X+");
    EXPECT_EQ (zoom.yMinus.getButtonText (), "Y-");
}

TEST (ChartZoomTest, XOnlyShowsTwoButtonsAndNeverPlacesY)
{
    juce::Component chart;
    ChartZoom zoom;
    zoom.attachTo (chart, ChartZoom::XOnly);
    zoom.layout ({42, 2, 300, 100});
    EXPECT_EQ (chart.getNumChildComponents (), 2);
    // With XOnly the Y buttons are never added to the chart, and layout leaves their bounds empty.
    EXPECT_EQ (zoom.yPlus.getParentComponent (), nullptr);
    EXPECT_TRUE (zoom.yPlus.getBounds ().isEmpty ());
    EXPECT_TRUE (zoom.yMinus.getBounds ().isEmpty ());
    EXPECT_EQ (zoom.axes, ChartZoom::XOnly);
}

TEST (ChartZoomTest, ClicksCallTheCallbacksWithTheirFactors)
{
    juce::Component chart;
    ChartZoom zoom;
    // Clicks before any callback is set do nothing.
    zoom.attachTo (chart, ChartZoom::Both);
    // triggerClick is delivered through the message loop, so pump runs it; no callback is set yet,
    // and nothing may fail.
    zoom.xPlus.triggerClick ();
    zoom.yMinus.triggerClick ();
    widgetimg::pump ();

    std::vector<std::pair<char, float>> calls;
    zoom.onZoomX = [&] (float k) { calls.emplace_back ('x', k); };
    zoom.onZoomY = [&] (float k) { calls.emplace_back ('y', k); };
    for (auto* b : {&zoom.xPlus, &zoom.xMinus, &zoom.yPlus, &zoom.yMinus})
    {
        b->triggerClick ();
        widgetimg::pump ();
    }
    // Calls arrive in button order: plus narrows by 0.8, minus widens by 1.25.
    const std::vector<std::pair<char, float>> expected{{'x', 0.8f}, {'x', 1.25f}, {'y', 0.8f}, {'y', 1.25f}};
    EXPECT_EQ (calls, expected);
}
