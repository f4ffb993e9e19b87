/*
 * Checks SpectrumDisplay's drawing and mouse handling. Each test builds a display, feeds it
 * curves, ranges or gestures through the WidgetImages helpers (render, drag, wheel, doubleClick,
 * pump), then checks either the public range fields or pixels of the rendered image. Pixel
 * positions come from the display's own xForFrequency/yForLevel mapping, rounded by Chart, so the
 * checks follow the geometry asserted in DefaultsAndGeometry rather than fixed coordinates. Some
 * tests also save screenshots for inspection. The later tests use CountingChart and pumpUntil to
 * watch real repaints on the desktop.
 */
#include "widgets/SpectrumDisplay.h"

#include "support/WidgetImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace widgetimg;

namespace
{
const juce::Colour green (0xff30d158);
const juce::Colour blue (0xff0a84ff);

// Sized display whose mapping is rounded to whole pixels, so findInColumn looks in the column and
// row where a value should land.
struct Chart
{
    SpectrumDisplay d;
    // The default 1000x500 gives the plot area (52, 10, 896, 452) asserted in DefaultsAndGeometry.
    Chart (int w = 1000, int h = 500) { d.setSize (w, h); }
    int x (float hz) const { return (int) std::lround (d.xForFrequency (hz)); }
    int y (float db) const { return (int) std::lround (d.yForLevel (db)); }
};

// 8193 bin-spaced values at 48 kHz: value k lies at k * 48000 / 16386 Hz.
std::vector<float> stepCurve (int n, double sampleRate, float edgeHz, float below, float above)
{
    std::vector<float> v ((size_t) n);
    // With the 1 kHz edge used below, k = 341 (998.9 Hz) still takes `below` and k = 342 (1001.8
    // Hz) takes `above`.
    const double spacing = sampleRate / (2.0 * n);
    for (int k = 0; k < n; ++k)
        v[(size_t) k] = k * spacing < edgeHz ? below : above;
    return v;
}
} // namespace

// The frequency axis is logarithmic: 632.456 is sqrt(20 * 20000), so it maps to the middle column
// (52 + 948) / 2 = 500. Levels run from -90 dB at the plot bottom (462) to 15 dB at its top (10).
TEST (SpectrumDisplayTest, DefaultsAndGeometry)
{
    Chart c;
    EXPECT_FLOAT_EQ (c.d.minHz, 20.0f);
    EXPECT_FLOAT_EQ (c.d.maxHz, 20000.0f);
    EXPECT_FLOAT_EQ (c.d.minDb, -90.0f);
    EXPECT_FLOAT_EQ (c.d.maxDb, 15.0f);
    EXPECT_FLOAT_EQ (c.d.dbUpperLimit, 30.0f);
    EXPECT_EQ (c.d.getPlotArea (), juce::Rectangle<int> (52, 10, 896, 452));
    EXPECT_NEAR (c.d.xForFrequency (20.0f), 52.0f, 1e-3);
    EXPECT_NEAR (c.d.xForFrequency (20000.0f), 948.0f, 1e-3);
    EXPECT_NEAR (c.d.xForFrequency (632.456f), 500.0f, 1e-2); // geometric middle
    // 0 Hz maps to the left edge, not to the log of zero.
    EXPECT_NEAR (c.d.xForFrequency (0.0f), 52.0f, 1e-6);
    EXPECT_NEAR (c.d.yForLevel (-90.0f), 462.0f, 1e-3);
    EXPECT_NEAR (c.d.yForLevel (15.0f), 10.0f, 1e-3);
    // The inverse mappings must round-trip, to within 0.05 Hz and 0.001 dB.
    EXPECT_NEAR (c.d.frequencyForX (c.d.xForFrequency (1234.0f)), 1234.0f, 0.05f);
    EXPECT_NEAR (c.d.levelForY (c.d.yForLevel (-33.3f)), -33.3f, 1e-3);
}

TEST (SpectrumDisplayTest, BinSpacedCurveLandsAtItsFrequencyAndLevel)
{
    Chart c;
    c.d.setCurve (0, stepCurve (8193, 48000.0, 1000.0f, -80.0f, -10.0f), green, "mic");
    const auto img = render (c.d);
    saveScreenshot (img, "SpectrumDisplay_step");

    // Left of the step the line lies at -80 dB, right of it at -10 dB.
    for (float f : {50.0f, 200.0f, 600.0f})
        EXPECT_NEAR (findInColumn (img, c.x (f), 10, 470, green), c.y (-80.0f), 2) << f;
    // 1700 Hz is checked rather than 1100 Hz, so the line's rise near 1 kHz does not fall inside
    // these columns.
    for (float f : {1700.0f, 5000.0f, 15000.0f})
        EXPECT_NEAR (findInColumn (img, c.x (f), 10, 470, green), c.y (-10.0f), 2) << f;

    // The rise sits at 1 kHz on the log axis (within a few pixels of sampling).
    const int edge = c.x (1000.0f);
    // Five pixels left of the 1 kHz column nothing green lies within one row of the -10 dB level,
    // and five pixels right of it something does. This places the rise within 5 pixels of 1 kHz.
    EXPECT_EQ (findInColumn (img, edge - 5, c.y (-10.0f) - 1, c.y (-10.0f) + 1, green), -1);
    EXPECT_NE (findInColumn (img, edge + 5, c.y (-10.0f) - 1, c.y (-10.0f) + 1, green), -1);
}

TEST (SpectrumDisplayTest, ExplicitFrequencyCurveLandsAtItsFrequencyAndLevel)
{
    Chart c;
    std::vector<float> f, v;
    for (int i = 0; i <= 300; ++i)
    {
        // 301 log-spaced points from 10 Hz up to 24 kHz; those below 20 Hz lie outside the default
        // view.
        f.push_back (10.0f * std::pow (2400.0f, i / 300.0f));
        v.push_back (f.back () < 3000.0f ? -60.0f : -20.0f);
    }
    c.d.setCurveXY (2, f, v, blue, "xy");
    const auto img = render (c.d);
    EXPECT_NEAR (findInColumn (img, c.x (500.0f), 10, 470, blue), c.y (-60.0f), 2);
    EXPECT_NEAR (findInColumn (img, c.x (8000.0f), 10, 470, blue), c.y (-20.0f), 2);
    const int edge = c.x (3000.0f);
    // A margin of 6 pixels here, against 5 for the bin-spaced step: these points are spaced
    // further apart near 3 kHz.
    EXPECT_EQ (findInColumn (img, edge - 6, c.y (-20.0f) - 1, c.y (-20.0f) + 1, blue), -1);
    EXPECT_NE (findInColumn (img, edge + 6, c.y (-20.0f) - 1, c.y (-20.0f) + 1, blue), -1);
}

// A dense curve reduced per pixel column keeps its single-point peaks and dips.
TEST (SpectrumDisplayTest, DenseCurveKeepsNarrowPeaksAndDips)
{
    Chart c;
    // Spacing is 24000 / 131072 ≈ 0.183 Hz, so many points fall in each pixel column. The peak
    // index is round(2000 / 0.183) = 10923 and the dip index is round(7000 / 0.183) = 38229.
    const int n = 131073;
    std::vector<float> f ((size_t) n), v ((size_t) n, -50.0f);
    for (int i = 0; i < n; ++i)
        f[(size_t) i] = (float) i * 24000.0f / (float) (n - 1);
    const int peak = (int) std::lround (2000.0 / (24000.0 / (n - 1)));
    const int dip = (int) std::lround (7000.0 / (24000.0 / (n - 1)));
    v[(size_t) peak] = 5.0f;
    v[(size_t) dip] = -85.0f;
    c.d.setCurveXY (0, f, v, green, "dense");
    const auto img = render (c.d);
    saveScreenshot (img, "SpectrumDisplay_dense");

    const int xp = c.x (f[(size_t) peak]);
    // Over five columns around the peak, keep the highest green pixel, which is the smallest y.
    int top = 10000;
    for (int x = xp - 2; x <= xp + 2; ++x)
    {
        const int y = findInColumn (img, x, 8, 470, green);
        if (y >= 0)
            top = std::min (top, y);
    }
    EXPECT_NEAR (top, c.y (5.0f), 3);

    const int xd = c.x (f[(size_t) dip]);
    // For each column, scan upward from the bottom to find the lowest green pixel, then keep the
    // largest of these, so the dip's lowest reach is measured.
    int bottom = -1;
    for (int x = xd - 2; x <= xd + 2; ++x)
        for (int y = 470; y >= 8; --y)
            if (isNear (img.getPixelAt (x, y), green))
            {
                bottom = std::max (bottom, y);
                break;
            }
    EXPECT_NEAR (bottom, c.y (-85.0f), 3);
    // Away from both spikes the line stays at its -50 dB base.
    EXPECT_NEAR (findInColumn (img, c.x (500.0f), 8, 470, green), c.y (-50.0f), 2);
}

TEST (SpectrumDisplayTest, UnsortedExplicitCurveStillDraws)
{
    Chart c;
    // The frequencies are not ascending; the test asks only that the -30 dB line is still drawn at
    // 1 kHz.
    c.d.setCurveXY (1, {1000.0f, 100.0f, 10000.0f}, {-30.0f, -30.0f, -30.0f}, blue, "unsorted");
    const auto img = render (c.d);
    EXPECT_NEAR (findInColumn (img, c.x (1000.0f), 10, 470, blue), c.y (-30.0f), 2);
}

// With peakHold on, slot 0 keeps an elementwise maximum: max(-10,-20) = -10, max(-50,-40) = -40,
// max(-30,-35) = -30. Other slots, setCurveXY and calls made with hold off leave the trace alone.
// A reset fills it with -200 at the current length, and a curve of a new length replaces the
// trace.
TEST (SpectrumDisplayTest, PeakHoldKeepsMaximumAndResets)
{
    SpectrumDisplay d;
    d.peakHold = true;
    d.setCurve (0, {-10.0f, -50.0f, -30.0f}, green, "a");
    d.setCurve (0, {-20.0f, -40.0f, -35.0f}, green, "a");
    EXPECT_EQ (d.getPeakTrace (), (std::vector<float>{-10.0f, -40.0f, -30.0f}));

    d.setCurve (1, {0.0f, 0.0f, 0.0f}, green, "other slot");
    EXPECT_EQ (d.getPeakTrace (), (std::vector<float>{-10.0f, -40.0f, -30.0f}));

    d.resetPeakHold ();
    EXPECT_EQ (d.getPeakTrace (), (std::vector<float> (3, -200.0f)));

    d.setCurve (0, {-60.0f, -70.0f, -80.0f, -90.0f}, green, "new length");
    EXPECT_EQ (d.getPeakTrace (), (std::vector<float>{-60.0f, -70.0f, -80.0f, -90.0f}));

    d.peakHold = false;
    d.setCurve (0, {0.0f, 0.0f, 0.0f, 0.0f}, green, "held off");
    EXPECT_EQ (d.getPeakTrace (), (std::vector<float>{-60.0f, -70.0f, -80.0f, -90.0f}));

    d.setCurveXY (0, {100.0f, 200.0f}, {10.0f, 10.0f}, green, "xy");
    EXPECT_EQ (d.getPeakTrace ().size (), 4u);
}

TEST (SpectrumDisplayTest, PeakTraceIsDrawnInRed)
{
    Chart c;
    c.d.peakHold = true;
    c.d.setCurve (0, std::vector<float> (8193, -20.0f), green, "a");
    c.d.setCurve (0, std::vector<float> (8193, -60.0f), green, "a");
    const auto img = render (c.d);
    // The held trace is drawn in this colour at the earlier -20 dB level, while the live curve
    // sits at -60 dB. The red check allows a colour distance of 50.
    const juce::Colour peakRed = juce::Colour (0xffff453a);
    EXPECT_NEAR (findInColumn (img, c.x (1000.0f), 10, 470, peakRed, 50), c.y (-20.0f), 2);
    EXPECT_NEAR (findInColumn (img, c.x (1000.0f), 10, 470, green), c.y (-60.0f), 2);
}

TEST (SpectrumDisplayTest, InvalidSlotIndexChangesNothing)
{
    SpectrumDisplay d;
    // Slot indexes 6 and -1 are rejected, and so are both calls below; every slot keeps its
    // default empty, visible, 2-pixel-thick state.
    d.setCurve (6, {1.0f, 2.0f}, green, "x");
    d.setCurve (-1, {1.0f, 2.0f}, green, "x");
    d.setCurveXY (6, {1.0f}, {2.0f}, green, "x");
    d.clearCurve (-3);
    for (int i = 0; i < SpectrumDisplay::numCurves; ++i)
    {
        EXPECT_TRUE (d.getCurve (i).values.empty ());
        EXPECT_TRUE (d.getCurve (i).visible);
        EXPECT_FLOAT_EQ (d.getCurve (i).thickness, 2.0f);
    }
    d.setCurve (3, {1.0f, 2.0f}, green, "x");
    // clearCurve both empties a valid slot and hides it.
    d.clearCurve (3);
    EXPECT_FALSE (d.getCurve (3).visible);
    EXPECT_TRUE (d.getCurve (3).values.empty ());
}

TEST (SpectrumDisplayTest, TargetOverlayIsDashedOrange)
{
    Chart c;
    c.d.setTarget ({20.0f, 20000.0f}, {-40.0f, -40.0f});
    EXPECT_TRUE (c.d.isTargetShown ());
    const auto img = render (c.d);
    saveScreenshot (img, "SpectrumDisplay_target");

    const int row = c.y (-40.0f);
    const juce::Colour orange (0xffff9f0a);
    int on = 0, gaps = 0;
    bool prev = false;
    // Across 880 columns (x 60 to 939), mark a column lit when any of three rows around the -40 dB
    // line is near orange, and count each change from lit to unlit as one gap.
    for (int x = 60; x < 940; ++x)
    {
        bool hit = false;
        for (int y = row - 1; y <= row + 1; ++y)
            hit = hit || isNear (img.getPixelAt (x, y), orange, 40);
        on += hit ? 1 : 0;
        if (prev && !hit)
            ++gaps;
        prev = hit;
    }
    // dash 6, gap 4 (rounded ends shorten the gaps a little)
    EXPECT_GT (gaps, 60);
    // A 6-on, 4-off pattern lights about 60% of the columns, and rounded caps add a little to
    // that. Hence more than half of the columns but fewer than 90%, and more than 60 of the
    // roughly 88 gaps.
    EXPECT_GT (on, 880 / 2);
    EXPECT_LT (on, 880 * 9 / 10);

    c.d.clearTarget ();
    EXPECT_FALSE (c.d.isTargetShown ());
    const auto cleared = render (c.d);
    // Once cleared, no orange remains in a 3-row band around the former line.
    EXPECT_EQ (countNear (cleared, {60, row - 1, 880, 3}, orange, 40), 0);
}

TEST (SpectrumDisplayTest, LevelGridHasBrighterZeroLine)
{
    Chart c;
    const auto img = render (c.d);
    const int x = 300;
    const auto zero = img.getPixelAt (x, (int) c.d.yForLevel (0.0f));
    const auto minus10 = img.getPixelAt (x, (int) c.d.yForLevel (-10.0f));
    // No grid line lies at -15 dB, so this pixel shows the plain plot background.
    const auto plotBg = img.getPixelAt (x, (int) c.d.yForLevel (-15.0f));
    EXPECT_TRUE (isNear (plotBg, juce::Colour (0xff121214), 1));
    EXPECT_GT (zero.getBrightness (), minus10.getBrightness ());
    EXPECT_GT (minus10.getBrightness (), plotBg.getBrightness ());
    // The pixel at (10, 470) lies outside the plot area, which is black.
    EXPECT_TRUE (isNear (img.getPixelAt (10, 470), juce::Colours::black, 0));
}

TEST (SpectrumDisplayTest, BinCurveIsSampledOnlyFrom20HzTo24kHz)
{
    Chart c;
    // At 96 kHz the 8193 bins would reach 48 kHz. The test shows that drawing is still limited to
    // 20 Hz through 24 kHz, even with the view widened to 15 Hz through 25 kHz.
    c.d.setSampleRate (96000.0);
    c.d.setFreqRange (15.0f, 25000.0f);
    c.d.setCurve (0, std::vector<float> (8193, -30.0f), green, "flat");
    const auto img = render (c.d);
    EXPECT_EQ (findInColumn (img, c.x (16.5f), 10, 470, green), -1);
    EXPECT_EQ (findInColumn (img, c.x (24800.0f), 10, 470, green), -1);
    EXPECT_NE (findInColumn (img, c.x (21.0f), 10, 470, green), -1);
    EXPECT_NE (findInColumn (img, c.x (23500.0f), 10, 470, green), -1);
}

TEST (SpectrumDisplayTest, BarModeFillsBarsButDrawAsLineStaysALine)
{
    Chart c;
    c.d.barMode = true;
    c.d.setCurve (1, std::vector<float> (8193, -30.0f), green, "bars");
    // The two trailing arguments leave this curve unfilled but drawn as a line, so it stays a line
    // while barMode turns slot 1 into bars.
    c.d.setCurve (0, std::vector<float> (8193, -70.0f), blue, "overlay", false, true);
    const auto img = render (c.d);
    saveScreenshot (img, "SpectrumDisplay_bars");
    // Inside a bar, halfway down, the fill is green at alpha 0x8c over the plot.
    const auto expectedFill = juce::Colour (0xff121214).overlaidWith (green.withAlpha ((juce::uint8) 0x8c));
    // The fill is sampled halfway between the -30 dB top and -60 dB. The search spans ±8 pixels
    // around a point between 1000 and 1122 Hz, so it lands inside a bar rather than in a gap
    // between bars.
    const int xMid = (c.x (1000.0f) + c.x (1122.0f)) / 2;
    const int midY = (c.y (-30.0f) + c.y (-60.0f)) / 2;
    bool found = false;
    for (int x = xMid - 8; x <= xMid + 8; ++x)
        found = found || isNear (img.getPixelAt (x, midY), expectedFill, 8);
    EXPECT_TRUE (found);
    // The line overlay draws over the bars at -70 dB, not as bars.
    EXPECT_NE (findInColumn (img, c.x (700.0f), c.y (-70.0f) - 2, c.y (-70.0f) + 2, blue), -1);
}

TEST (SpectrumDisplayTest, FilledCurveIsTinted)
{
    Chart c;
    c.d.setCurve (0, std::vector<float> (8193, -20.0f), green, "filled", true);
    const auto img = render (c.d);
    const auto expected = juce::Colour (0xff121214).overlaidWith (green.withAlpha ((juce::uint8) 0x2e));
    // The point at -55 dB lies well below the -20 dB line, inside the tinted area under it.
    EXPECT_TRUE (isNear (img.getPixelAt (c.x (333.0f), c.y (-55.0f)), expected, 6));
}

// Any drag length, in any direction, keeps a valid range with its span.
TEST (SpectrumDisplayTest, DragPanKeepsRangeValidForAnyLength)
{
    // The drags cover no movement, small and large moves along each axis, diagonals and a
    // 1e6-pixel throw.
    const float drags[][2] = {{0, 0},  {30, 0},  {-30, 0},  {400, 0},   {-400, 0},    {5000, 0},      {-5000, 0},
                              {0, 40}, {0, -40}, {0, 3000}, {0, -3000}, {2000, 2000}, {-2000, -2000}, {1e6f, -1e6f}};
    for (const auto& dxy : drags)
    {
        Chart c;
        const juce::Point<float> from (500.0f, 200.0f);
        drag (c.d, from, from + juce::Point<float> (dxy[0], dxy[1]));
        SCOPED_TRACE (juce::String (dxy[0]) + ", " + juce::String (dxy[1]));
        // Panning keeps both spans, a 1000:1 frequency ratio and 105 dB, while holding the view
        // inside 15 Hz to 25 kHz and -200 to 30 dB.
        EXPECT_GE (c.d.minHz, 15.0f - 1e-3f);
        EXPECT_LE (c.d.maxHz, 25000.0f + 1e-1f);
        EXPECT_NEAR (c.d.maxHz / c.d.minHz, 1000.0f, 0.5f);
        EXPECT_GE (c.d.minDb, -200.0f);
        EXPECT_LE (c.d.maxDb, 30.0f);
        EXPECT_NEAR (c.d.maxDb - c.d.minDb, 105.0f, 1e-3f);
    }
}

TEST (SpectrumDisplayTest, DragMovesCurvesWithThePointer)
{
    Chart c;
    // The default plot area's width and height in pixels.
    const float w = 896.0f, h = 452.0f;
    // A quarter-plot drag right: the view moves down by a quarter of its log span.
    c.d.setFreqRange (100.0f, 10000.0f);
    drag (c.d, {500.0f, 200.0f}, {500.0f + w / 4.0f, 200.0f});
    // The range 100 Hz to 10 kHz spans a ratio of 100. A quarter-width drag divides both ends by
    // 100^0.25 ≈ 3.16, giving 31.6 Hz and 3162 Hz.
    EXPECT_NEAR (c.d.minHz, 100.0f / std::pow (100.0f, 0.25f), 0.01f);
    EXPECT_NEAR (c.d.maxHz, 10000.0f / std::pow (100.0f, 0.25f), 1.0f);
    // Further right the lower end stops at 15 Hz and the upper end stops with it.
    drag (c.d, {500.0f, 200.0f}, {500.0f + w, 200.0f});
    EXPECT_FLOAT_EQ (c.d.minHz, 15.0f);
    EXPECT_NEAR (c.d.maxHz, 1500.0f, 0.5f);

    // Dragging down by a tenth of the plot moves the levels by a tenth of the span.
    Chart v;
    // A drag of h / 10 = 45.2 pixels moves the 105 dB span by 10.5 dB.
    drag (v.d, {500.0f, 200.0f}, {500.0f, 200.0f + h / 10.0f});
    EXPECT_NEAR (v.d.minDb, -90.0f + 10.5f, 1e-3f);
    EXPECT_NEAR (v.d.maxDb, 15.0f + 10.5f, 1e-3f);

    // Further down the top stops at the upper limit and the bottom stops with it.
    Chart cap;
    // A drag of h / 5 would lift the top by 21 dB to 36 dB. It stops at the 30 dB upper limit, and
    // the bottom follows to 30 - 105 = -75 dB.
    drag (cap.d, {500.0f, 200.0f}, {500.0f, 200.0f + h / 5.0f});
    EXPECT_NEAR (cap.d.maxDb, 30.0f, 1e-3f);
    EXPECT_NEAR (cap.d.minDb, -75.0f, 1e-3f);
}

TEST (SpectrumDisplayTest, DoubleClickRestoresResetRanges)
{
    Chart c;
    c.d.setDbRange (-60.0f, 10.0f);
    // The drag and wheel disturb both ranges before the double-click.
    drag (c.d, {500.0f, 200.0f}, {100.0f, 300.0f});
    wheel (c.d, {300.0f, 200.0f}, 1.0f);
    doubleClick (c.d, {300.0f, 200.0f});
    // The reset restores the default frequencies but the last level range given to setDbRange, not
    // the default -90 to 15 dB.
    EXPECT_FLOAT_EQ (c.d.minHz, 20.0f);
    EXPECT_FLOAT_EQ (c.d.maxHz, 20000.0f);
    EXPECT_FLOAT_EQ (c.d.minDb, -60.0f);
    EXPECT_FLOAT_EQ (c.d.maxDb, 10.0f);
}

TEST (SpectrumDisplayTest, WheelZoomKeepsFrequencyUnderPointer)
{
    for (float px : {100.0f, 480.0f, 900.0f})
    {
        Chart c;
        const float before = c.d.frequencyForX (px);
        // A 0.5 wheel step scales the log span by 0.8, from 3 decades to 2.4, while the frequency
        // under the pointer stays put. The -0.5 step scales it back by 1.25.
        wheel (c.d, {px, 200.0f}, 0.5f);
        EXPECT_NEAR (c.d.frequencyForX (px) / before, 1.0f, 1e-3f);
        EXPECT_NEAR (std::log10 (c.d.maxHz / c.d.minHz), 3.0f * 0.8f, 1e-3f);
        wheel (c.d, {px, 200.0f}, -0.5f);
        EXPECT_NEAR (std::log10 (c.d.maxHz / c.d.minHz), 3.0f, 1e-3f);
    }

    Chart outside;
    // x = 20 lies left of the plot and y = 480 lies below it, so neither wheel event zooms.
    wheel (outside.d, {20.0f, 200.0f}, 1.0f);
    wheel (outside.d, {500.0f, 480.0f}, 1.0f);
    EXPECT_FLOAT_EQ (outside.d.minHz, 20.0f);
    EXPECT_FLOAT_EQ (outside.d.maxHz, 20000.0f);
}

TEST (SpectrumDisplayTest, CtrlWheelZoomsLevelAboutPointer)
{
    Chart c;
    const float y = c.d.yForLevel (-40.0f);
    // Ctrl-wheel scales the level span by 0.85 about -40 dB. The 55 dB above (15 - (-40)) and the
    // 50 dB below become 46.75 dB and 42.5 dB.
    wheel (c.d, {400.0f, y}, 1.0f, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    EXPECT_NEAR (c.d.maxDb, -40.0f + 55.0f * 0.85f, 1e-3f);
    EXPECT_NEAR (c.d.minDb, -40.0f - 50.0f * 0.85f, 1e-3f);
    for (int i = 0; i < 30; ++i)
        wheel (c.d, {400.0f, c.d.yForLevel (-40.0f)}, -1.0f, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    EXPECT_FLOAT_EQ (c.d.maxDb, 30.0f);
    EXPECT_FLOAT_EQ (c.d.minDb, -200.0f);
}

TEST (SpectrumDisplayTest, ZoomButtonsScaleSpansByPointEightAndOnePointTwoFive)
{
    Chart c;
    auto logSpan = [&] { return std::log10 (c.d.maxHz / c.d.minHz); };
    auto dbSpan = [&] { return c.d.maxDb - c.d.minDb; };

    c.d.zoom.xPlus.triggerClick ();
    // The click is handled by a posted message, so the loop must be pumped before the range
    // changes.
    pump ();
    EXPECT_NEAR (logSpan (), 3.0f * 0.8f, 1e-4f);
    // X zoom keeps the geometric centre, sqrt(20 * 20000) ≈ 632.5 Hz. Applying 0.8 and then 1.25
    // returns the original range.
    EXPECT_NEAR (std::sqrt (c.d.minHz * c.d.maxHz), std::sqrt (20.0f * 20000.0f), 0.05f);
    c.d.zoom.xMinus.triggerClick ();
    pump ();
    EXPECT_NEAR (c.d.minHz, 20.0f, 1e-3f);
    EXPECT_NEAR (c.d.maxHz, 20000.0f, 0.5f);

    c.d.zoom.yPlus.triggerClick ();
    pump ();
    EXPECT_NEAR (dbSpan (), 105.0f * 0.8f, 1e-3f);
    // Y zoom keeps the middle of the level span, (-90 + 15) / 2 = -37.5 dB.
    EXPECT_NEAR ((c.d.minDb + c.d.maxDb) / 2.0f, -37.5f, 1e-3f);
    c.d.zoom.yMinus.triggerClick ();
    pump ();
    EXPECT_NEAR (dbSpan (), 105.0f, 1e-3f);
}

TEST (SpectrumDisplayTest, UpperLimitFollowsDbRange)
{
    // In these cases the upper limit is 30 dB unless the set maximum exceeds it, as with 40 dB.
    // The lower limit is -200 dB in every case.
    const float cases[][3] = {{-20.0f, 20.0f, 30.0f}, {-60.0f, 40.0f, 40.0f}, {-90.0f, 15.0f, 30.0f}};
    for (const auto& cs : cases)
    {
        Chart c;
        c.d.setDbRange (cs[0], cs[1]);
        for (int i = 0; i < 40; ++i)
            c.d.zoomLevel (1.25f);
        EXPECT_FLOAT_EQ (c.d.maxDb, cs[2]);
        EXPECT_FLOAT_EQ (c.d.minDb, -200.0f);
    }
}

TEST (SpectrumDisplayTest, ZoomOutStopsAtFrequencyLimits)
{
    Chart c;
    // Twenty zoom-outs of 1.25 would pass both frequency limits; they stop at 15 Hz and 25 kHz.
    for (int i = 0; i < 20; ++i)
        c.d.zoomFrequency (1.25f);
    EXPECT_FLOAT_EQ (c.d.minHz, 15.0f);
    EXPECT_FLOAT_EQ (c.d.maxHz, 25000.0f);
}

TEST (SpectrumDisplayTest, TinyChartDoesNotBreakOnMouse)
{
    SpectrumDisplay d;
    // The plot in an 80x40 chart is too small for drags and wheels to change the ranges, but
    // rendering still works.
    d.setSize (80, 40);
    drag (d, {10.0f, 10.0f}, {50.0f, 30.0f});
    wheel (d, {10.0f, 10.0f}, 1.0f);
    EXPECT_FLOAT_EQ (d.minHz, 20.0f);
    EXPECT_FLOAT_EQ (d.maxDb, 15.0f);
    d.setCurve (0, std::vector<float> (100, -20.0f), green, "x");
    const auto img = render (d);
    EXPECT_EQ (img.getWidth (), 80);
}

namespace
{
// The picture as a plain stroke of every point in view would give it: the
// chart without curves, then one cubic path through all points.
juce::Image referencePicture (SpectrumDisplay& d, const std::vector<juce::Point<float>>& pts, juce::Colour colour)
{
    // Start from the chart as it is drawn without any curve, then stroke one path over it.
    auto img = render (d);
    juce::Graphics g (img);
    juce::Path path;
    path.startNewSubPath (pts.front ());
    for (size_t i = 1; i < pts.size (); ++i)
    {
        // Both control points sit at the horizontal midpoint, so each segment leaves and enters
        // its points horizontally.
        const float mx = (pts[i - 1].x + pts[i].x) / 2.0f;
        path.cubicTo (mx, pts[i - 1].y, mx, pts[i].y, pts[i].x, pts[i].y);
    }
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return img;
}

// Pixels of the curve's colour in one picture and clearly not in the other.
int pixelsOnlyIn (const juce::Image& a, const juce::Image& b, juce::Colour colour, juce::Rectangle<int> area)
{
    // Pixels within a distance of 40 count as the colour in `a`. Only pixels further than 140 from
    // it in `b` count against it, so anti-aliased edge shading between those values is ignored.
    int n = 0;
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
            if (isNear (a.getPixelAt (x, y), colour, 40) && colourDistance (b.getPixelAt (x, y), colour) > 140)
                ++n;
    return n;
}
} // namespace

// Dense and noisy curves are drawn in a cheaper way; the picture must match
// a full stroke of every point: the same pixels lit, up to edge shading.
TEST (SpectrumDisplayTest, ReducedDrawingMatchesFullStroke)
{
    // A fixed seed keeps the noise, and so the pictures, the same on every run.
    std::mt19937 rng (7);
    std::normal_distribution<float> jitter (0.0f, 3.0f);

    // Explicit frequencies, 32769 points (up to 30 per pixel column), noisy.
    {
        Chart c (1176, 728);
        const int n = 32769;
        std::vector<float> f ((size_t) n), v ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            f[(size_t) i] = (float) i * 24000.0f / (float) (n - 1);
            // A falling slope plus Gaussian noise with a 3 dB standard deviation, so neighbouring
            // points within a pixel column differ widely.
            v[(size_t) i] = -35.0f - 3.0f * std::log2 (1.0f + (float) i / 100.0f) + jitter (rng);
        }
        std::vector<juce::Point<float>> all;
        for (int i = 0; i < n; ++i)
            if (f[(size_t) i] >= c.d.minHz && f[(size_t) i] <= c.d.maxHz)
                all.emplace_back (c.d.xForFrequency (f[(size_t) i]),
                                  juce::jlimit (8.0f, 10.0f + 680.0f + 2.0f, c.d.yForLevel (v[(size_t) i])));
        const auto reference = referencePicture (c.d, all, green);
        c.d.setCurveXY (0, f, v, green, "dense");
        const auto drawn = render (c.d);
        saveScreenshot (drawn, "SpectrumDisplay_dense_noisy");
        saveScreenshot (reference, "SpectrumDisplay_dense_noisy_reference");
        const auto plot = c.d.getPlotArea ();
        const int lit = countNear (reference, plot, green, 40);
        ASSERT_GT (lit, 5000);
        // Fewer than 2% of the reference's lit pixels may appear in only one of the two pictures,
        // in either direction.
        EXPECT_LT (pixelsOnlyIn (reference, drawn, green, plot), lit / 50);
        EXPECT_LT (pixelsOnlyIn (drawn, reference, green, plot), lit / 50);
    }

    // Bin-spaced, 8193 values, noisy: 600 sample points.
    {
        Chart c (1176, 728);
        std::vector<float> v (8193);
        for (size_t k = 0; k < v.size (); ++k)
            v[k] = -30.0f - 2.0f * std::log2 ((float) k + 1.0f) + jitter (rng);
        std::vector<juce::Point<float>> pts;
        const double spacing = 48000.0 / (2.0 * 8193);
        for (int i = 0; i < 600; ++i)
        {
            // 600 log-spaced frequencies from 20 Hz to 20 kHz, each read by linear interpolation
            // between its two neighbouring bins. For 20 Hz, p = 20 / 2.929 ≈ 6.83, so k = 6 and t
            // = 0.83. k stops at 8191, so k + 1 stays within the 8193 values.
            const float fi = 20.0f * std::pow (1000.0f, (float) i / 599.0f);
            const double p = fi / spacing;
            const int k = std::clamp ((int) p, 0, 8191);
            const float t = (float) (p - (int) p);
            const float val = (1.0f - t) * v[(size_t) k] + t * v[(size_t) k + 1];
            pts.emplace_back (c.d.xForFrequency (fi), juce::jlimit (8.0f, 692.0f, c.d.yForLevel (val)));
        }
        const auto reference = referencePicture (c.d, pts, green);
        c.d.setCurve (0, v, green, "bins");
        const auto drawn = render (c.d);
        saveScreenshot (drawn, "SpectrumDisplay_bins_noisy");
        const auto plot = c.d.getPlotArea ();
        const int lit = countNear (reference, plot, green, 40);
        ASSERT_GT (lit, 2000);
        EXPECT_LT (pixelsOnlyIn (reference, drawn, green, plot), lit / 50);
        EXPECT_LT (pixelsOnlyIn (drawn, reference, green, plot), lit / 50);
    }
}

namespace
{
// Counts paint calls, so the test can see whether the repaint timer asked for a frame.
struct CountingChart : SpectrumDisplay
{
    int paints = 0;
    void paint (juce::Graphics& g) override
    {
        ++paints;
        SpectrumDisplay::paint (g);
    }
};

bool pumpUntil (const std::function<bool ()>& done, int timeoutMs)
{
    // Pumps the message loop in 10 ms slices until the condition holds or the time runs out, then
    // reports the condition itself.
    const auto end = juce::Time::getMillisecondCounter () + (juce::uint32) timeoutMs;
    while (!done () && juce::Time::getMillisecondCounter () < end)
        pump (10);
    return done ();
}
} // namespace

// The 16 ms timer shows new data and view changes at once, and leaves an
// unchanged chart alone.
TEST (SpectrumDisplayTest, TimerRepaintsOnlyWhatChanged)
{
    CountingChart chart;
    chart.setSize (600, 300);
    // Only a component on the desktop receives real paint calls.
    chart.addToDesktop (0);
    chart.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return chart.paints > 0; }, 3000));
    pump (150);
    const int settled = chart.paints;
    pump (200);
    // One extra frame is allowed for a repaint that was already on its way.
    EXPECT_LE (chart.paints, settled + 1); // nothing changed: no new frames

    const int before = chart.paints;
    chart.setCurve (0, std::vector<float> (100, -20.0f), green, "new data");
    EXPECT_TRUE (pumpUntil ([&] { return chart.paints > before; }, 1000));

    const int beforeView = chart.paints;
    // The test writes the field directly, with no setter to flag a change, so the timer itself
    // must notice that the view moved.
    chart.minHz = 40.0f; // a page may move the view directly
    EXPECT_TRUE (pumpUntil ([&] { return chart.paints > beforeView; }, 1000));
    chart.removeFromDesktop ();
}

TEST (SpectrumDisplayTest, AxisTextsLeaveOutWhatWouldCollide)
{
    struct Case
    {
        int w, h;
        float maxHz, minDb, maxDb;
        const char* levels; // the level labels drawn, bottom up
        bool hzShown, dbShown;
    };
    const char* everyLine = "-90 -80 -70 -60 -50 -40 -30 -20 -10 0 10";
    const Case cases[] = {
        {1000, 500, 20000.0f, -90.0f, 15.0f, everyLine, false, true},               // "Hz" would sit on "20k"
        {1000, 120, 20000.0f, -90.0f, 15.0f, "-80 -60 -40 -20 0", false, false},    // the level-match strip
        {1000, 500, 15000.0f, -90.0f, 15.0f, everyLine, true, true},                // room for "Hz"
        {1000, 500, 20000.0f, -40.0f, 10.0f, "-40 -30 -20 -10 0 10", false, false}, // "10 dB" takes the top
        {300, 60, 20000.0f, -90.0f, 15.0f, "0", false, false},
    };
    for (const auto& c : cases)
    {
        Chart chart (c.w, c.h);
        chart.d.setFreqRange (20.0f, c.maxHz);
        chart.d.setDbRange (c.minDb, c.maxDb);
        // Each label carries its text, its ink rectangle and a unit flag. The loop checks that no
        // two labels overlap and then sorts them into units, level numbers (their " dB" suffix
        // removed) and frequency labels.
        const auto labels = chart.d.axisLabels ();
        juce::StringArray levels, hz;
        bool hzShown = false, dbShown = false;
        for (size_t i = 0; i < labels.size (); ++i)
        {
            const auto& l = labels[i];
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE (l.ink.intersects (labels[j].ink))
                    << l.text << " on " << labels[j].text << " at " << c.w << "x" << c.h;
            if (l.unit)
                (l.text == "Hz" ? hzShown : dbShown) = true;
            else if (l.text.endsWith (" dB"))
                levels.add (l.text.upToFirstOccurrenceOf (" ", false, false));
            else
                hz.add (l.text);
        }
        EXPECT_EQ (levels.joinIntoString (" "), c.levels) << c.w << "x" << c.h;
        EXPECT_EQ (hzShown, c.hzShown) << c.w << "x" << c.h;
        EXPECT_EQ (dbShown, c.dbShown) << c.w << "x" << c.h;
        // Whichever labels are dropped for lack of room, the label at the top frequency, 20k or
        // 10k, stays.
        EXPECT_TRUE (hz.contains (c.maxHz > 19999.0f ? "20k" : "10k")) << hz.joinIntoString (" ");
    }

    // The strip as drawn: its five level labels stand apart (rows without ink between them), and
    // nothing of "Hz" shows left of "20k".
    Chart strip (1000, 120);
    const auto img = render (strip.d);
    saveScreenshot (img, "SpectrumDisplay_short");
    int bands = 0;
    bool inInk = false;
    for (int y = 0; y < strip.d.getPlotArea ().getBottom () + 4; ++y)
    {
        // A row counts as ink when any of its 48 left-most pixels is not near black. Each move
        // from a blank row into an ink row starts one label band.
        const bool ink = countNear (img, {0, y, 48, 1}, juce::Colours::black, 40) < 48;
        bands += ink && !inInk ? 1 : 0;
        inInk = ink;
    }
    EXPECT_EQ (bands, 5);
    const int bottom = strip.d.getPlotArea ().getBottom ();
    // From x = 930 to one pixel left of the last label, 20k, 18 rows below the plot must be
    // entirely black, so no part of "Hz" was drawn there.
    const int leftOf20k = (int) std::floor (strip.d.axisLabels ().back ().ink.getX ()) - 1;
    EXPECT_EQ (strip.d.axisLabels ().back ().text, "20k");
    EXPECT_EQ (countNear (img, {930, bottom + 2, leftOf20k - 930, 18}, juce::Colours::black, 40),
               (leftOf20k - 930) * 18);
}
