/*
 * Tests SweepChart by calling its public methods and its mouse handlers directly with synthesized
 * events, then checking either the resulting axis ranges or pixels of a rendered snapshot. The
 * anonymous-namespace helpers are shared by every test: they render the chart at scale 1, build
 * traces, make mouse events, spot the default red trace colour and save PNGs for manual
 * inspection. Each test builds its own chart and calls setSize before sending mouse events,
 * because the drag and wheel arithmetic works in plot pixels. The sizes used (648 x 322 giving a
 * 600 x 300 plot, 996 x 222 giving 948 x 200) imply 44 px of margin on the left, 4 px on the right
 * and 22 px in total vertically.
 */
#include "measure/SweepChart.h"
#include "support/WidgetImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
// A scale of 1 keeps image pixels one-to-one with component coordinates, so xToScreen and
// yToScreen can index the snapshot directly.
juce::Image render (SweepChart& c)
{
    return c.createComponentSnapshot (c.getLocalBounds (), true, 1.0f);
}

// Matches makeTrace's default colour 0xffff2020 (255, 32, 32), and also its antialiased blends
// with the dark fill, while rejecting grid and background pixels.
bool isReddish (juce::Colour c)
{
    return c.getRed () > 120 && c.getGreen () < 90 && c.getBlue () < 90;
}

// The parameters are taken by value, so a caller's named vector is copied into the parameter and
// then moved into the trace; the same x vector can therefore feed several traces.
SweepChart::Trace makeTrace (std::vector<float> x, std::vector<float> y, juce::Colour c = juce::Colour (0xffff2020),
                             juce::String name = {})
{
    SweepChart::Trace t;
    t.x = std::move (x);
    t.y = std::move (y);
    t.colour = c;
    t.name = std::move (name);
    return t;
}

// Uses no modifiers, zero pressure and orientation, the chart as both event and originating
// component, and a click count of 1, so the handlers run without a window or real input.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos)
{
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    return juce::MouseEvent (source, pos, juce::ModifierKeys (), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime (), pos, juce::Time::getCurrentTime (), 1, false);
}

// Deleting the file first matters because a JUCE FileOutputStream opened on an existing file
// writes after its old contents. ASSERT_TRUE returns only from this helper.
void saveImage (const juce::Image& img, const char* name)
{
    const juce::File dir (VYR_TEST_OUTPUT_DIR);
    dir.createDirectory ();
    const auto file = dir.getChildFile (name);
    file.deleteFile ();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk ());
    juce::PNGImageFormat ().writeImageToStream (img, out);
}

} // namespace

TEST (SweepChart, DefaultRangesPerViewAndDoubleClickRestoresThem)
{
    struct Case
    {
        int mode;
        float x0, x1, y0, y1;
    };
    // Mode 0 is a linear millisecond axis. Modes 1 and 2 are logarithmic frequency axes from 20 Hz
    // to 20 kHz, with dB and degree ranges on y.
    for (auto c : {Case{0, -5, 80, -1.2f, 1.2f}, Case{1, 20, 20000, -40, 20}, Case{2, 20, 20000, -180, 180}})
    {
        SweepChart chart;
        chart.setSize (600, 300);
        chart.setMode (c.mode);
        EXPECT_FLOAT_EQ (chart.getXMin (), c.x0);
        EXPECT_FLOAT_EQ (chart.getXMax (), c.x1);
        EXPECT_FLOAT_EQ (chart.getYMin (), c.y0);
        EXPECT_FLOAT_EQ (chart.getYMax (), c.y1);
        // Zooming in first means the double-click has a changed view to restore; only xMin and
        // yMax are rechecked afterwards.
        chart.zoomX (0.8f);
        chart.zoomY (0.8f);
        chart.mouseDoubleClick (mouseAt (chart, {100, 100}));
        EXPECT_FLOAT_EQ (chart.getXMin (), c.x0);
        EXPECT_FLOAT_EQ (chart.getYMax (), c.y1);
    }
}

TEST (SweepChart, ZoomLimitsPerView)
{
    struct Case
    {
        int mode;
        float minXSpanRatioOrMs, minYSpan;
    };
    for (auto c : {Case{0, 2.0f, 0.2f}, Case{1, 1.05f, 5.0f}, Case{2, 1.05f, 20.0f}})
    {
        SweepChart chart;
        chart.setSize (600, 300);
        chart.setMode (c.mode);
        // Since 0.8^200 is about 4e-20, the span ends up sitting on its floor: 2 ms wide in mode
        // 0, a max/min ratio of 1.05 on the log axes, and y spans of 0.2, 5 and 20.
        for (int i = 0; i < 200; ++i)
        {
            chart.zoomX (0.8f);
            chart.zoomY (0.8f);
        }
        if (c.mode == 0)
            EXPECT_NEAR (chart.getXMax () - chart.getXMin (), 2.0f, 1e-3f);
        else
            EXPECT_NEAR (chart.getXMax () / chart.getXMin (), 1.05f, 1e-4f);
        EXPECT_NEAR (chart.getYMax () - chart.getYMin (), c.minYSpan, 1e-3f);
        // The y range still contains 0 after shrinking.
        EXPECT_LE (chart.getYMin (), 0.0f);
        EXPECT_GE (chart.getYMax (), 0.0f);

        // Since 1.25^400 is enormous, x stops at the outer limits: -2000..10000 ms, or 10..25000
        // Hz.
        for (int i = 0; i < 400; ++i)
            chart.zoomX (1.25f);
        if (c.mode == 0)
        {
            EXPECT_FLOAT_EQ (chart.getXMin (), -2000.0f);
            EXPECT_FLOAT_EQ (chart.getXMax (), 10000.0f);
        }
        else
        {
            EXPECT_FLOAT_EQ (chart.getXMin (), 10.0f);
            EXPECT_FLOAT_EQ (chart.getXMax (), 25000.0f);
        }
    }
}

TEST (SweepChart, ZeroStaysInRangeAfterPanning)
{
    SweepChart chart;
    chart.setSize (648, 322); // plot 600 x 300
    chart.setMode (SweepChart::Frequency);
    // Dragging the content down moves the range up; it stops with the range starting at 0 dB.
    chart.mouseDown (mouseAt (chart, {300, 100}));
    // 290 px of the 300 px plot is about 58 of the 60 dB span.
    chart.mouseDrag (mouseAt (chart, {300, 100 + 290}));
    EXPECT_FLOAT_EQ (chart.getYMin (), 0.0f);
    EXPECT_FLOAT_EQ (chart.getYMax (), 22.0f); // 18..78 is cut to 18..40 by the upper limit, then shifted to 0
    chart.mouseUp (mouseAt (chart, {300, 390}));

    chart.setMode (SweepChart::Phase);
    chart.mouseDown (mouseAt (chart, {300, 100}));
    // Dragging 2000 px upward pushes the phase range far down, yet it must still contain 0.
    chart.mouseDrag (mouseAt (chart, {300, 100 - 2000}));
    EXPECT_LE (chart.getYMin (), 0.0f);
    EXPECT_GE (chart.getYMax (), 0.0f);
}

TEST (SweepChart, DragMovesTheContentWithThePointer)
{
    SweepChart chart;
    chart.setSize (648, 322); // plot 600 x 300
    // The default mode is the Impulse view at -5..80. A 60 px drag is a tenth of 600 px and so
    // moves the range by 8.5 ms, to -13.5..71.5.
    chart.mouseDown (mouseAt (chart, {300, 100}));
    chart.mouseDrag (mouseAt (chart, {360, 100})); // a tenth of the plot to the right
    EXPECT_NEAR (chart.getXMin (), -5.0f - 8.5f, 1e-4f);
    EXPECT_NEAR (chart.getXMax (), 80.0f - 8.5f, 1e-4f);

    chart.setMode (SweepChart::Frequency);
    chart.mouseDown (mouseAt (chart, {300, 100}));
    // The axis spans three decades, so a tenth of the width is a factor of 1000^0.1 ≈ 1.995. xMin
    // becomes about 39.9, while xMax, which would reach about 39900, is cut at the 25000 limit
    // without shifting the lower end back.
    chart.mouseDrag (mouseAt (chart, {240, 100})); // a tenth to the left: one tenth of the decades up
    const double k = std::pow (1000.0, 0.1);
    EXPECT_NEAR (chart.getXMin (), 20.0 * k, 1e-2);
    EXPECT_NEAR (chart.getXMax (), std::min (20000.0 * k, 25000.0), 1e-1);
}

TEST (SweepChart, WheelKeepsTheValueUnderThePointer)
{
    SweepChart chart;
    chart.setSize (648, 322);
    // With a 44 px left margin, 194 px is 150 px into the 600 px plot, where the value is -5 +
    // 21.25 = 16.25 ms.
    const int px = 44 + 150; // a quarter into the plot
    const float before = -5.0f + 85.0f * 0.25f;
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 1.0f;
    chart.mouseWheelMove (mouseAt (chart, {(float) px, 100}), wheel);
    // One wheel step up zooms in to 0.82 of the span, 85 → 69.7 ms, and keeps 16.25 at the same
    // quarter position.
    EXPECT_NEAR (chart.getXMax () - chart.getXMin (), 85.0f * 0.82f, 1e-3f);
    EXPECT_NEAR (chart.getXMin () + (chart.getXMax () - chart.getXMin ()) * 0.25f, before, 1e-3f);

    chart.setMode (SweepChart::Phase);
    wheel.deltaY = 0.0f;
    wheel.deltaX = 1.0f; // horizontal only: zooms out
    chart.mouseWheelMove (mouseAt (chart, {(float) (44 + 300), 100}), wheel);
    // At the plot's centre the log axis shows sqrt(20 · 20000) ≈ 632.5 Hz, and the half-span ratio
    // sqrt(1000) grows by the exponent 1.22. 632.5 / 31.62^1.22 ≈ 9.36, which is below the 10 Hz
    // limit, so 10 is expected.
    EXPECT_NEAR (chart.getXMin (), std::max (std::sqrt (20.0 * 20000.0) / std::pow (std::sqrt (1000.0), 1.22), 10.0),
                 1e-2);
}

TEST (SweepChart, DragAndWheelDoNothingOnACollapsedPlot)
{
    SweepChart chart;
    // The 48 px horizontal and 22 px vertical margins leave a 1 x 1 plot.
    chart.setSize (49, 23); // plot 1 x 1
    chart.mouseDown (mouseAt (chart, {10, 10}));
    chart.mouseDrag (mouseAt (chart, {30, 40}));
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 1.0f;
    chart.mouseWheelMove (mouseAt (chart, {20, 10}), wheel);
    EXPECT_FLOAT_EQ (chart.getXMin (), -5.0f);
    EXPECT_FLOAT_EQ (chart.getXMax (), 80.0f);
    EXPECT_FLOAT_EQ (chart.getYMin (), -1.2f);
    // yMax is required only to be finite, not unchanged.
    EXPECT_TRUE (std::isfinite (chart.getYMax ()));
    // At 10 x 10 the chart is smaller than its margins.
    chart.setSize (10, 10);
    (void) render (chart); // draws without dividing by the empty plot
}

TEST (SweepChart, ShowTimeSpanRecentresOnlyWhenNeeded)
{
    SweepChart chart;
    chart.setSize (600, 300);
    // The span 1..10 already lies inside -5..80, so the view is left alone.
    chart.showTimeSpan (1.0f, 10.0f);
    EXPECT_FLOAT_EQ (chart.getXMin (), -5.0f);
    chart.showTimeSpan (100.0f, 140.0f);
    // The span 100..140 lies outside the view, so the view is recentred on 120 with a width of
    // 125, giving 57.5..182.5.
    EXPECT_FLOAT_EQ (chart.getXMin (), 120.0f - 62.5f);
    EXPECT_FLOAT_EQ (chart.getXMax (), 120.0f + 62.5f);

    chart.setMode (SweepChart::Frequency);
    chart.showTimeSpan (100.0f, 140.0f);
    // In Frequency mode the time span does not move the x range.
    EXPECT_FLOAT_EQ (chart.getXMin (), 20.0f);
}

TEST (SweepChart, TraceVisibilityOfAnUnknownIdCreatesNothing)
{
    SweepChart chart;
    // Hiding an id that has no trace must not insert a default entry.
    chart.setTraceVisible ("fl_tw", false);
    EXPECT_TRUE (chart.getTraces ().empty ());
    chart.setTrace ("fl_tw", makeTrace ({0, 1}, {0, 1}));
    chart.setTraceVisible ("fl_tw", false);
    EXPECT_FALSE (chart.getTraces ().at ("fl_tw").visible);
    chart.setTrace ("b", makeTrace ({0, 1}, {0, 1}));
    chart.setTrace ("a", makeTrace ({0, 1}, {0, 1}));
    // "a" comes first although it was added after "b", so getTraces iterates in key order.
    EXPECT_EQ (chart.getTraces ().begin ()->first, "a");
    chart.clearTraces ();
    EXPECT_TRUE (chart.getTraces ().empty ());
}

TEST (SweepChart, PaintsBackgroundGridAndTraceWhereMapped)
{
    SweepChart chart;
    chart.setSize (648, 322);
    auto img = render (chart);
    // The point (20, 200) lies in the 44 px left margin; (300, 150) lies inside the plot.
    EXPECT_EQ (img.getPixelAt (20, 200).getARGB (), 0xff080e18u) << "component background";
    EXPECT_EQ (img.getPixelAt (300, 150).getARGB (), 0xff06101eu) << "plot fill";

    // Impulse defaults: grid lines at -1.2, -0.7, -0.2, 0.3, 0.8 and none at 0.
    const int yLine = (int) std::floor (chart.yToScreen (0.3f));
    // A zero line would sit here; the test requires the pixel to keep the plain plot fill.
    const int yZero = (int) std::floor (chart.yToScreen (0.0f));
    const int xProbe = 44 + 37; // between vertical grid lines
    EXPECT_GT (img.getPixelAt (xProbe, yLine).getBrightness (), juce::Colour (0xff06101e).getBrightness () + 0.01f);
    EXPECT_EQ (img.getPixelAt (xProbe, yZero).getARGB (), 0xff06101eu);

    chart.setMode (SweepChart::Frequency);
    // A flat -10 dB line across the whole frequency range.
    chart.setTrace ("fl_tw", makeTrace ({20.0f, 20000.0f}, {-10.0f, -10.0f}));
    img = render (chart);
    const int x300 = (int) chart.xToScreen (300.0f);
    const int y = (int) std::round (chart.yToScreen (-10.0f));
    bool found = false;
    // A tolerance of one pixel absorbs rounding of the line's y position.
    for (int dy = -1; dy <= 1; ++dy)
        found = found || isReddish (img.getPixelAt (x300, y + dy));
    EXPECT_TRUE (found);
    // A pixel 8 px above must not be red, which shows the line is drawn thin rather than as a
    // filled band.
    EXPECT_FALSE (isReddish (img.getPixelAt (x300, y - 8)));
}

TEST (SweepChart, PhaseWrapLeavesAGapButA160DegreeStepIsJoined)
{
    SweepChart chart;
    chart.setSize (648, 322);
    chart.setMode (SweepChart::Phase);
    // From 1000 to 1001 Hz the phase jumps 358 degrees, so the curve is treated as wrapping rather
    // than drawn.
    chart.setTrace ("a", makeTrace ({100, 1000, 1001, 10000}, {170, 179, -179, -170}));
    auto img = render (chart);
    const int xw = (int) std::round (chart.xToScreen (1000.5f));
    int red = 0;
    // The y range -180..180 over 300 px is 0.83 px per degree, so ±120 degrees covers about 200 px
    // of this column.
    for (int y = (int) chart.yToScreen (120); y < (int) chart.yToScreen (-120); ++y)
        red += isReddish (img.getPixelAt (xw, y)) ? 1 : 0;
    EXPECT_EQ (red, 0) << "no vertical line across a wrap";

    chart.setTrace ("a", makeTrace ({100, 1000, 1001, 10000}, {80, 80, -80, -80}));
    img = render (chart);
    red = 0;
    // 120 degrees is about 100 px. Two columns are tested because the near-vertical segment can
    // land on either side of the rounded x.
    for (int y = (int) chart.yToScreen (60); y < (int) chart.yToScreen (-60); ++y)
        red += isReddish (img.getPixelAt (xw, y)) || isReddish (img.getPixelAt (xw + 1, y)) ? 1 : 0;
    EXPECT_GT (red, 20) << "a step of exactly 160 degrees is drawn";
}

// A point with no value (NaN, or infinite, as a damaged file may hold) breaks the curve: no line
// runs from its neighbours to the plot's bottom or top. A finite value far out of range is still
// drawn, held at the plot's edge.
TEST (SweepChart, AMissingValueLeavesAGapAndAFarValueIsHeldAtTheEdge)
{
    struct Row
    {
        const char* what;
        // This value is the middle of five points spaced an octave apart.
        float y; // at 400 Hz, between points at -10 dB
        bool gap;
    };
    const float inf = std::numeric_limits<float>::infinity ();
    const Row rows[] = {{"NaN", std::numeric_limits<float>::quiet_NaN (), true},
                        {"+inf", inf, true},
                        {"-inf", -inf, true},
                        {"1e30", 1.0e30f, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        SweepChart chart;
        chart.setSize (648, 322);
        chart.setMode (SweepChart::Frequency);
        chart.setTrace ("fl_tw", makeTrace ({100, 200, 400, 800, 1600}, {-10, -10, row.y, -10, -10}));
        const auto img = render (chart);
        if (std::isnan (row.y))
            saveImage (img, "SweepChartMissingValue.png");

        // The snapshot for the NaN row is also saved for manual inspection.
        const auto plot = chart.plotArea ();
        const int yLine = (int) std::round (chart.yToScreen (-10.0f));
        const auto redNear = [&] (float hz)
        {
            const int x = (int) std::round (chart.xToScreen (hz));
            bool red = false;
            for (int dy = -2; dy <= 2; ++dy)
                red = red || isReddish (img.getPixelAt (x, yLine + dy));
            return red;
        };
        // The neighbours' own stretches are drawn either way.
        EXPECT_TRUE (redNear (140.0f));
        // 140 Hz lies on the 100–200 Hz stretch and 1100 Hz on the 800–1600 Hz stretch.
        EXPECT_TRUE (redNear (1100.0f));
        // Red between 200 Hz and 800 Hz away from the curve's level, above it and below it.
        const int x200 = (int) std::round (chart.xToScreen (200.0f)),
                  x800 = (int) std::round (chart.xToScreen (800.0f));
        // These count red pixels more than 6 px from the curve's level, inset 3 px from 200 and
        // 800 Hz, and skipping the plot's first and last rows.
        int above = 0, below = 0;
        for (int y = plot.getY () + 1; y < plot.getBottom () - 1; ++y)
            for (int x = x200 + 3; x <= x800 - 3; ++x)
                if (std::abs (y - yLine) > 6 && isReddish (img.getPixelAt (x, y)))
                    ++(y < yLine ? above : below);
        if (row.gap)
        {
            EXPECT_FALSE (redNear (300.0f)) << "the gap runs from 200 Hz to 800 Hz";
            EXPECT_FALSE (redNear (600.0f)) << "the gap runs from 200 Hz to 800 Hz";
            EXPECT_EQ (below, 0) << "no line down to the bottom";
            EXPECT_EQ (above, 0) << "no line up to the top";
        }
        else
        {
            // A value held at the top edge needs a line up from 200 Hz and another back down to
            // 800 Hz. Together they exceed the single distance yLine - plot.getY().
            EXPECT_GT (above, yLine - plot.getY ()) << "lines up to the top edge and back";
            EXPECT_EQ (below, 0);
        }
    }
}

TEST (SweepChart, DegenerateTracesDrawNothingNotEvenTheirName)
{
    SweepChart chart;
    chart.setSize (648, 322);
    chart.setMode (SweepChart::Frequency);
    const auto empty = render (chart);

    chart.setTrace ("one", makeTrace ({1000}, {0}, juce::Colour (0xffff2020), "One"));
    chart.setTrace ("none", makeTrace ({}, {0, 1}, juce::Colour (0xffff2020), "None"));
    auto hidden = makeTrace ({100, 1000}, {0, 0}, juce::Colour (0xffff2020), "Hidden");
    hidden.visible = false;
    chart.setTrace ("hidden", hidden);
    // A one-point trace, an empty x vector and a hidden trace must all render identically to the
    // empty chart at threshold 0, which rules out even a name label.
    EXPECT_EQ (widgetimg::countDifferent (empty, render (chart), 0), 0);

    // Different lengths: only the common length counts (a second point must exist for a line).
    chart.clearTraces ();
    // The common length here is 1, below the two points a line needs.
    chart.setTrace ("uneven", makeTrace ({100, 1000, 5000}, {0}));
    EXPECT_EQ (widgetimg::countDifferent (empty, render (chart), 0), 0);
}

TEST (SweepChart, ReducedDrawingOfDenseCurvesLooksLikeTheFullOne)
{
    // 65537 bins (a 0.5 s sweep at 48 kHz): rough magnitude and a fast-wrapping phase.
    const int n = 65537;
    std::mt19937 rng (7);
    std::normal_distribution<float> noise (0.0f, 3.0f);
    std::vector<float> x ((size_t) n - 1), mag ((size_t) n - 1), phase ((size_t) n - 1);
    for (int k = 1; k < n; ++k)
    {
        // Bins run from 24000/65536 Hz up to 24000 Hz; bin 0 (0 Hz) is skipped so the log axis has
        // no zero.
        const float f = (float) k * 24000.0f / (float) (n - 1);
        x[(size_t) k - 1] = f;
        // A -1.8 dB per octave slope plus noise with a standard deviation of 3 dB.
        mag[(size_t) k - 1] = -6.0f * std::log2 (f / 1000.0f) * 0.3f + noise (rng);
        // A 0.7 ms delay wraps every 1/0.0007 ≈ 1429 Hz, about 17 times below 24 kHz. The fmod and
        // the shift map each value into -180..180.
        double p = std::fmod (-360.0 * f * 0.0007 + 180.0, 360.0);
        if (p < 0)
            p += 360.0;
        phase[(size_t) k - 1] = (float) p - 180.0f;
    }

    for (int mode : {(int) SweepChart::Frequency, (int) SweepChart::Phase})
    {
        SweepChart chart;
        chart.setSize (996, 222);
        chart.setMode (mode);
        chart.setTrace ("fl_tw", makeTrace (x, mode == SweepChart::Frequency ? mag : phase, juce::Colour (0xff30d158),
                                            "FL Tweeter"));
        chart.setPointReduction (false);
        const auto full = render (chart);
        chart.setPointReduction (true);
        const auto reduced = render (chart);
        const int plotPixels = 948 * 200;
        const int differing = widgetimg::countDifferent (full, reduced, 64);
        // Fewer than 948 pixels, half a percent of the 948 x 200 plot, may differ at threshold 64.
        EXPECT_LT (differing, plotPixels / 200) << "mode " << mode << ": " << differing << " pixels differ";

        if (mode == SweepChart::Phase)
            saveImage (reduced, "SweepChartPhaseReduced.png");
    }
}

TEST (SweepChart, NameSitsAtTheMiddlePointOfTheFullData)
{
    SweepChart chart;
    chart.setSize (648, 322);
    chart.setMode (SweepChart::Frequency);
    // Points 0..999: the middle one (500) is at +10 dB, all others at -30 dB.
    std::vector<float> x (1000), y (1000, -30.0f);
    for (int i = 0; i < 1000; ++i)
        x[(size_t) i] = 20.0f * std::pow (1000.0f, (float) i / 999.0f);
    y[500] = 10.0f;
    // Invoked immediately, so the unnamed render is taken before the named trace replaces it.
    const auto noName = [&]
    {
        chart.setTrace ("a", makeTrace (x, y, juce::Colour (0xffff2020)));
        return render (chart);
    }();
    chart.setTrace ("a", makeTrace (x, y, juce::Colour (0xffff2020), "NAME"));
    const auto named = render (chart);
    const auto plot = chart.plotArea ();
    const int yMid = (int) chart.yToScreen (10.0f);
    int inLabel = 0, elsewhere = 0;
    // Only columns from plot.getWidth() - 38 up to the plot's right end are scanned.
    for (int yy = 0; yy < chart.getHeight (); ++yy)
        for (int xx = plot.getWidth () - 38; xx < plot.getRight (); ++xx)
            if (named.getPixelAt (xx, yy) != noName.getPixelAt (xx, yy))
                (std::abs (yy - yMid) <= 6 ? inLabel : elsewhere) += 1;
    EXPECT_GT (inLabel, 10);
    EXPECT_EQ (elsewhere, 0);
}

TEST (SweepChart, LastAxisLabelStaysWholeInsideTheChart)
{
    // The 20K line and the last Impulse tick (80 ms) lie on the plot's right edge, 4 px from the chart's.
    for (int mode : {(int) SweepChart::Frequency, (int) SweepChart::Impulse})
    {
        SweepChart chart;
        chart.setSize (648, 322);
        chart.setMode (mode);
        const auto img = render (chart);
        const auto plot = chart.plotArea ();
        const juce::Colour background (0xff080e18);
        int rightmost = -1;
        // The scan covers the x-axis label row below the plot, from 30 px left of the plot's right
        // edge to the chart's edge.
        for (int y = plot.getBottom () + 1; y < chart.getHeight (); ++y)
            for (int x = plot.getRight () - 30; x < chart.getWidth (); ++x)
                if (img.getPixelAt (x, y).getBrightness () > background.getBrightness () + 0.05f)
                    rightmost = std::max (rightmost, x);
        EXPECT_GT (rightmost, plot.getRight () - 12) << "mode " << mode << ": the label is drawn near the edge";
        // Keeping lit pixels off the chart's last column shows the label text was not clipped.
        EXPECT_LT (rightmost, chart.getWidth () - 1) << "mode " << mode << ": and not cut by it";
    }
}

// While the view moves the traces are drawn the quick way; once it rests they are drawn exactly as a
// chart that never moved draws them.
TEST (SweepChart, TracesAreDrawnExactlyOnceTheViewRests)
{
    std::mt19937 rng (3);
    std::normal_distribution<float> noise (0.0f, 3.0f);
    std::vector<float> x, y;
    // These are the same 65536 dense bins as in the point-reduction test, noisy around -10 dB.
    for (int k = 1; k < 65537; ++k)
    {
        x.push_back ((float) k * 24000.0f / 65536.0f);
        y.push_back (-10.0f + noise (rng));
    }
    SweepChart moved, still;
    for (auto* chart : {&moved, &still})
    {
        chart->setSize (996, 222);
        chart->setMode (SweepChart::Frequency);
        chart->setTrace ("fl_tw", makeTrace (x, y, juce::Colour (0xff30d158)));
    }
    moved.mouseDown (mouseAt (moved, {300, 100}));
    moved.mouseDrag (mouseAt (moved, {330, 100}));
    moved.mouseUp (mouseAt (moved, {330, 100}));
    // The view still counts as moving after mouseUp, so this render uses the quick drawing.
    ASSERT_TRUE (moved.isViewMoving ());
    const auto whileMoving = render (moved);

    // The same view reached without moving: set, then left to rest as well.
    still.setRanges (moved.getXMin (), moved.getXMax (), moved.getYMin (), moved.getYMax ());
    const auto deadline = juce::Time::getMillisecondCounter () + 20000;
    // The message loop runs in 20 ms slices, with a 20 s cap, so timers can end the moving state.
    while ((moved.isViewMoving () || still.isViewMoving ()) && juce::Time::getMillisecondCounter () < deadline)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    ASSERT_FALSE (moved.isViewMoving ());
    const auto rested = render (moved);
    EXPECT_EQ (widgetimg::countDifferent (rested, render (still), 0), 0);

    int lit = 0;
    for (int yy = 0; yy < rested.getHeight (); ++yy)
        for (int xx = 44; xx < 992; ++xx)
            lit += rested.getPixelAt (xx, yy).getGreen () > 150 ? 1 : 0;
    // Requiring many bright green plot pixels keeps the exact comparison above from passing on an
    // empty plot.
    ASSERT_GT (lit, 5000);
    EXPECT_GT (widgetimg::countDifferent (whileMoving, rested, 64), 0)
        << "the quick drawing is what was shown while moving";
    // The quick drawing must differ from the exact one, but by fewer pixels than a tenth of the
    // lit curve.
    EXPECT_LT (widgetimg::countDifferent (whileMoving, rested, 64), lit / 10);
}
