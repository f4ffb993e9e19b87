#include "widgets/DecayChart.h"

#include "support/Gui.h"
#include "support/WidgetImages.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A straight decay of 60 dB per second, one value per sample at 48 kHz.
std::vector<float> decayLine (int count)
{
    std::vector<float> v ((size_t) count);
    for (int i = 0; i < count; ++i)
        v[(size_t) i] = -60.0f * (float) i / 48000.0f;
    return v;
}

class DecayChartTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }
    void SetUp () override { chart.setSize (600, 300); } // plot (52, 8, 540, 264)

    void expectView (float x0, float x1, float y0, float y1)
    {
        EXPECT_NEAR (chart.xStartMs, x0, 1e-3f);
        EXPECT_NEAR (chart.xEndMs, x1, 1e-3f);
        EXPECT_NEAR (chart.yBottomDb, y0, 1e-3f);
        EXPECT_NEAR (chart.yTopDb, y1, 1e-3f);
    }

    DecayChart chart;
};
} // namespace

TEST_F (DecayChartTest, CurveSetsLengthAndResetsTheView)
{
    EXPECT_EQ (chart.plotArea (), juce::Rectangle<int> (52, 8, 540, 264));
    expectView (0, 1000, -80, 5);

    struct Case
    {
        int points;
        double rate;
        float lengthMs;
    };
    const Case cases[] = {
        {48000, 48000.0, 1000.0f}, {100, 48000.0, 50.0f}, {96000, 0.0, 2000.0f}, {0, 48000.0, 2000.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.points);
        chart.zoomTime (0.5f);
        chart.zoomLevel (0.5f);
        chart.setDecayCurve (decayLine (c.points), c.rate);
        EXPECT_EQ (chart.lengthMs, c.lengthMs);
        EXPECT_EQ (chart.sampleRate, c.rate > 0.0 ? c.rate : 48000.0);
        expectView (0, c.lengthMs, -80, 5);
    }

    // Fit-line slots 0..2 only.
    DecayChart::FitLine line;
    line.visible = true;
    chart.setFitLine (3, line);
    chart.setFitLine (-1, line);
    for (const auto& l : chart.fitLines)
        EXPECT_FALSE (l.visible);
    chart.setFitLine (2, line);
    EXPECT_TRUE (chart.fitLines[2].visible);
}

TEST_F (DecayChartTest, ViewStaysWithinItsLimits)
{
    chart.setDecayCurve (decayLine (48000), 48000.0); // L = 1000 ms

    // Dragging far to the right moves the view left, down to a start of -0.25 L.
    widgetimg::drag (chart, {300, 100}, {3000, 100});
    EXPECT_NEAR (chart.xStartMs, -250.0f, 1e-3f);
    // Dragging down far raises the levels: the top stops at +40 dB, the bottom at 0 dB.
    widgetimg::drag (chart, {300, 100}, {300, 5000});
    EXPECT_EQ (chart.yBottomDb, 0.0f);
    EXPECT_EQ (chart.yTopDb, 40.0f);

    chart.resetView ();
    for (int i = 0; i < 60; ++i)
    {
        chart.zoomTime (0.8f);
        chart.zoomLevel (0.8f);
    }
    EXPECT_NEAR (chart.xEndMs - chart.xStartMs, 2.0f, 1e-3f);
    EXPECT_NEAR (chart.yTopDb - chart.yBottomDb, 5.0f, 1e-3f);
    for (int i = 0; i < 60; ++i)
    {
        chart.zoomTime (1.25f);
        chart.zoomLevel (1.25f);
    }
    EXPECT_GE (chart.xStartMs, -250.0f);
    EXPECT_LE (chart.xEndMs, 1260.0f);
    EXPECT_GE (chart.yBottomDb, -160.0f);
    EXPECT_LE (chart.yTopDb, 40.0f);

    widgetimg::doubleClick (chart, {300, 100});
    expectView (0, 1000, -80, 5);
}

TEST_F (DecayChartTest, WheelZoomsAroundTheMouse)
{
    chart.setDecayCurve (decayLine (48000), 48000.0);

    // Over the tick labels: nothing.
    widgetimg::wheel (chart, {20, 100}, 1.0f);
    expectView (0, 1000, -80, 5);

    // Wheel up at 25 % of the plot width (250 ms): the time axis shrinks around 250 ms.
    widgetimg::wheel (chart, {52 + 135, 100}, 1.0f);
    expectView (250 - 250 * 0.82f, 250 + 750 * 0.82f, -80, 5);

    // A purely horizontal movement zooms out.
    chart.resetView ();
    widgetimg::wheel (chart, {52 + 270, 100}, 0.0f);
    EXPECT_NEAR (chart.xEndMs - chart.xStartMs, 1000.0f * 1.22f, 1e-2f);

    // Ctrl: the level axis, around the level under the mouse (-80 + 0.5 x 85 = -37.5 dB).
    chart.resetView ();
    widgetimg::wheel (chart, {300, 8 + 132}, 1.0f, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    expectView (0, 1000, -37.5f - 42.5f * 0.82f, -37.5f + 42.5f * 0.82f);

    // The zoom buttons scale around the centre.
    chart.resetView ();
    chart.zoom.xPlus.triggerClick ();
    chart.zoom.yMinus.triggerClick ();
    testgui::pump (20);
    expectView (100, 900, -37.5f - 42.5f * 1.25f, -37.5f + 42.5f * 1.25f);
}

// The curve in its colour, the 0 dB grid line brighter than the others, and a fit line of 2000 ms
// on a 1000 ms view clipped at the plot's frame together with its label.
TEST_F (DecayChartTest, DrawsCurveGridAndClippedFitLines)
{
    chart.setDecayCurve (decayLine (48000), 48000.0);
    DecayChart::FitLine line;
    line.visible = true;
    line.x1Ms = 2000.0f;
    line.y1Db = -60.0f;
    line.colour = 0xffffd60a;
    line.label = "T20";
    chart.setFitLine (1, line);
    const auto img = widgetimg::render (chart);
    widgetimg::saveScreenshot (img, "decay_chart");

    const auto plot = chart.plotArea ();
    // y of 0 dB and -10 dB: 8 + 264 - (v + 80) / 85 x 264.
    const int y0 = (int) std::floor (8 + 264 - 80.0 / 85.0 * 264), y10 = (int) std::floor (8 + 264 - 70.0 / 85.0 * 264);
    const auto zeroLine = img.getPixelAt (400, y0), otherLine = img.getPixelAt (400, y10);
    EXPECT_GT (zeroLine.getBrightness (), otherLine.getBrightness ());
    EXPECT_GT (otherLine.getBrightness (), juce::Colour (0xff121214).getBrightness ());
    // The initial view's time grid: a line every 100 ms (54 pixels), none between.
    for (int t = 100; t <= 900; t += 100)
    {
        const int px = 52 + t * 540 / 1000;
        EXPECT_GT (img.getPixelAt (px, 250).getBrightness (), juce::Colour (0xff121214).getBrightness ()) << t;
        EXPECT_EQ (img.getPixelAt (px + 27, 250), juce::Colour (0xff121214)) << t;
    }

    // The curve crosses -30 dB at 500 ms (x = 52 + 270).
    const int yCurve =
        widgetimg::findInColumn (img, 52 + 270, plot.getY (), plot.getBottom (), juce::Colour (0xff64d2ff), 40);
    EXPECT_NEAR (yCurve, 8 + 264 - 50.0 / 85.0 * 264, 3);

    // The dashed line: inside the plot, nothing of it beyond the right frame.
    EXPECT_GT (widgetimg::countNear (img, plot, juce::Colour (0xffffd60a), 40), 50);
    EXPECT_EQ (widgetimg::countNear (img, {plot.getRight () + 1, 0, 600 - plot.getRight () - 1, 300},
                                     juce::Colour (0xffffd60a), 80),
               0);
    // An invisible slot draws nothing.
    chart.setFitLine (1, DecayChart::FitLine{});
    EXPECT_EQ (widgetimg::countNear (widgetimg::render (chart), plot, juce::Colour (0xffffd60a), 40), 0);
}
