/*
 * Tests ChartAxis, which maps values to pixels on a linear or logarithmic scale in either pixel
 * direction. Pan and zoom return a range, and withRange turns that range into a new axis, which is
 * how the drag and zoom tests build their moved axes. The remaining tests cover edge-stopping
 * pans, the limit rules the charts apply to a requested range, and the grid values.
 */
#include "widgets/ChartAxis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Range = ChartAxis::Range;

// Tolerance is relative for values beyond 1 in magnitude and absolute below that.
void expectRange (Range r, float lo, float hi, float tolerance)
{
    EXPECT_NEAR (r.lo, lo, tolerance * std::max (1.0f, std::abs (lo)));
    EXPECT_NEAR (r.hi, hi, tolerance * std::max (1.0f, std::abs (hi)));
}
} // namespace

TEST (ChartAxis, MapsBothWaysOnBothScales)
{
    struct Case
    {
        ChartAxis axis;
        float value, pixel;
    };
    // sqrt (20 x 20000) = 632.4555 lands at the midpoint 500, and 2000 Hz is 2 of 3 decades along.
    // On the level axis 0 dB sits 90/105 of the 452 px span up from 462. On the percent axis 1 is
    // 2 of 4 decades, so pixel 150.
    const Case cases[] = {
        {ChartAxis::logarithmic (20.0f, 20000.0f, 52.0f, 948.0f), 20.0f, 52.0f},
        {ChartAxis::logarithmic (20.0f, 20000.0f, 52.0f, 948.0f), 20000.0f, 948.0f},
        {ChartAxis::logarithmic (20.0f, 20000.0f, 52.0f, 948.0f), 632.4555f, 500.0f}, // geometric middle
        {ChartAxis::logarithmic (20.0f, 20000.0f, 52.0f, 948.0f), 2000.0f, 52.0f + 896.0f * 2.0f / 3.0f},
        {ChartAxis::linear (-90.0f, 15.0f, 462.0f, 10.0f), -90.0f, 462.0f}, // a y axis growing upwards
        {ChartAxis::linear (-90.0f, 15.0f, 462.0f, 10.0f), 15.0f, 10.0f},
        {ChartAxis::linear (-90.0f, 15.0f, 462.0f, 10.0f), 0.0f, 462.0f - 452.0f * 90.0f / 105.0f},
        {ChartAxis::linear (0.0f, 200.0f, 8.0f, 208.0f), 50.0f, 58.0f},       // time growing downwards
        {ChartAxis::logarithmic (0.01f, 100.0f, 300.0f, 0.0f), 1.0f, 150.0f}, // percent, log, upwards
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        EXPECT_NEAR (c.axis.toPixel (c.value), c.pixel, 1e-3f);
        // toValue inverts toPixel on every case.
        EXPECT_NEAR (c.axis.toValue (c.pixel), c.value, 1e-5f * std::max (1.0f, std::abs (c.value)));
    }
    const auto log = ChartAxis::logarithmic (20.0f, 20000.0f, 52.0f, 948.0f);
    // Zero, which has no log, maps to the start pixel.
    EXPECT_FLOAT_EQ (log.toPixel (0.0f), 52.0f) << "no log of zero: the start of the axis";
    EXPECT_FLOAT_EQ (log.toPixelClamped (5.0f), 52.0f);
    EXPECT_FLOAT_EQ (log.toPixelClamped (1.0e6f), 948.0f);
    EXPECT_GT (log.toPixel (1.0e6f), 948.0f) << "unclamped values may leave the span";
}

TEST (ChartAxis, DragKeepsTheValueUnderThePointer)
{
    // Whatever the scale and direction, the value under the press point lies under the pointer after the drag.
    const ChartAxis axes[] = {ChartAxis::logarithmic (20.0f, 20000.0f, 44.0f, 992.0f),
                              ChartAxis::linear (-5.0f, 80.0f, 44.0f, 992.0f),
                              ChartAxis::linear (-40.0f, 20.0f, 204.0f, 4.0f)};
    for (const auto& axis : axes)
        for (float press : {100.0f, 150.0f})
            for (float dx : {-300.0f, -1.0f, 25.0f, 400.0f})
            {
                // After the pan the grabbed value must sit at press + dx; the values are compared
                // as a ratio so log and linear axes share one check.
                const float grabbed = axis.toValue (press);
                const auto moved = axis.withRange (axis.pannedBy (dx));
                EXPECT_NEAR (moved.toValue (press + dx) / grabbed, 1.0f, 1e-4f) << dx;
                // Span is the log of the ratio on a log axis and the difference on a linear one; a
                // pan keeps it unchanged.
                const double spanBefore =
                    axis.isLogarithmic () ? std::log (axis.getHi () / axis.getLo ()) : axis.getHi () - axis.getLo ();
                const double spanAfter = axis.isLogarithmic () ? std::log (moved.getHi () / moved.getLo ())
                                                               : moved.getHi () - moved.getLo ();
                EXPECT_NEAR (spanAfter, spanBefore, 1e-4 * std::abs (spanBefore));
            }

    // Dragging right on a frequency axis shows lower frequencies: a quarter plot moves a quarter of the decades.
    const auto x = ChartAxis::logarithmic (100.0f, 10000.0f, 52.0f, 948.0f);
    // 224 px is a quarter of 896 px, which is half of the two decades: both ends are divided by
    // sqrt 10, giving about 31.6 to 3162 Hz.
    expectRange (x.pannedBy (896.0f / 4.0f), 100.0f / std::sqrt (10.0f), 10000.0f / std::sqrt (10.0f), 1e-5f);
}

TEST (ChartAxis, PanWithinLimitsKeepsTheSpanAndStopsAtAnEdge)
{
    struct Case
    {
        ChartAxis axis;
        float dx, lowest, highest, lo, hi;
    };
    // A full 896 px drag would move 100 to 10000 down to 1 to 100; it stops at 15 Hz and keeps two
    // decades, so the top is 1500. Dragging far left stops the top at 25000, so the bottom is 250.
    // On the level axis 90.4 px is a fifth of 452 px, or 21 dB: -69 to 36 is held at +30, giving
    // -75. A 340 dB span cannot fit the 230 dB limits, so the range stays put.
    const Case cases[] = {
        // Far right: the lower end stops at 15 Hz and the upper end stops with it.
        {ChartAxis::logarithmic (100.0f, 10000.0f, 52.0f, 948.0f), 896.0f, 15.0f, 25000.0f, 15.0f, 1500.0f},
        {ChartAxis::logarithmic (100.0f, 10000.0f, 52.0f, 948.0f), -5000.0f, 15.0f, 25000.0f, 250.0f, 25000.0f},
        // A level axis dragged down by a fifth: the top stops at +30 dB.
        {ChartAxis::linear (-90.0f, 15.0f, 462.0f, 10.0f), 90.4f, -200.0f, 30.0f, -75.0f, 30.0f},
        // The span is wider than the limits: nothing moves.
        {ChartAxis::linear (-300.0f, 40.0f, 462.0f, 10.0f), 50.0f, -200.0f, 30.0f, -300.0f, 40.0f},
    };
    for (const auto& c : cases)
        expectRange (c.axis.pannedWithin (c.dx, c.lowest, c.highest), c.lo, c.hi, 1e-5f);
}

TEST (ChartAxis, ZoomKeepsItsAnchor)
{
    const auto log = ChartAxis::logarithmic (20.0f, 20000.0f, 0.0f, 1000.0f);
    // Centre zoom: 0.8 narrows the decades to 2.4 about 632 Hz; 1.25 brings them back.
    const auto in = log.withRange (log.zoomedAboutCentre (0.8f));
    EXPECT_NEAR (std::log10 (in.getHi () / in.getLo ()), 2.4, 1e-5);
    EXPECT_NEAR (std::sqrt (in.getLo () * in.getHi ()), std::sqrt (20.0f * 20000.0f), 1e-2f);
    expectRange (in.zoomedAboutCentre (1.25f), 20.0f, 20000.0f, 1e-5f);

    // Pointer zoom: the value under the pointer stays at its pixel.
    for (float px : {100.0f, 480.0f, 900.0f})
    {
        // The value under the pointer is the anchor, so it keeps its pixel.
        const auto z = log.withRange (log.zoomedAbout (log.toValue (px), 0.8f));
        EXPECT_NEAR (z.toValue (px) / log.toValue (px), 1.0f, 1e-5f);
    }

    const auto lin = ChartAxis::linear (-90.0f, 15.0f, 462.0f, 10.0f);
    // Centre -37.5 and half-span 52.5 x 0.8 = 42.
    expectRange (lin.zoomedAboutCentre (0.8f), -37.5f - 42.0f, -37.5f + 42.0f, 1e-5f);
    // -40 lies 50 above the bottom and 55 below the top; each distance is scaled by 0.85.
    expectRange (lin.zoomedAbout (-40.0, 0.85f), -40.0f - 50.0f * 0.85f, -40.0f + 55.0f * 0.85f, 1e-5f);
}

TEST (ChartAxis, LimitRulesOfTheCharts)
{
    const auto log = ChartAxis::logarithmic (20.0f, 20000.0f, 0.0f, 100.0f);
    const auto lin = ChartAxis::linear (0.0f, 200.0f, 0.0f, 100.0f);
    // As the cases show, the first field floors the lower end, the second caps the lower end, the
    // third caps the upper end, and the fourth is the smallest span: a ratio on a log axis, a
    // difference on a linear one.
    const ChartAxis::Limits strip{10.0f, 19000.0f, 24000.0f, 1.05f};
    const ChartAxis::Limits sweepX{10.0f, 24000.0f, 25000.0f, 1.05f};
    const ChartAxis::Limits sweepDb{-100.0f, 35.0f, 40.0f, 5.0f};
    const ChartAxis::Limits waterfallTime{-50.0f, std::numeric_limits<float>::infinity (), 300.0f, 1.0f};

    struct Case
    {
        const char* what;
        Range got, want;
    };
    // "collapsed" widens 1000 to 1001 to a 1.05 ratio, giving 1050. "span first: collapsed" first
    // widens 50 to 51 to a span of 5, then lowers it to fit under the 40 cap, giving 35 to 40.
    const Case cases[] = {
        {"each end on its own", ChartAxis::clampEachEnd ({5.0f, 30000.0f}, 15.0f, 25000.0f), {15.0f, 25000.0f}},
        {"lower first: too far out", log.limitLowerFirst ({5.0f, 30000.0f}, strip), {10.0f, 24000.0f}},
        {"lower first: collapsed", log.limitLowerFirst ({1000.0f, 1001.0f}, strip), {1000.0f, 1050.0f}},
        {"lower first: lower end high", log.limitLowerFirst ({20000.0f, 22000.0f}, strip), {19000.0f, 22000.0f}},
        {"lower first: linear span", lin.limitLowerFirst ({-80.0f, -79.5f}, waterfallTime), {-50.0f, -49.0f}},
        {"lower first: linear top", lin.limitLowerFirst ({0.0f, 900.0f}, waterfallTime), {0.0f, 300.0f}},
        {"span first: log", log.limitSpanFirst ({30000.0f, 30010.0f}, sweepX), {24000.0f, 25000.0f}},
        {"span first: linear", lin.limitSpanFirst ({18.0f, 78.0f}, sweepDb), {18.0f, 40.0f}},
        {"span first: collapsed", lin.limitSpanFirst ({50.0f, 51.0f}, sweepDb), {35.0f, 40.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        expectRange (c.got, c.want.lo, c.want.hi, 1e-6f);
    }
}

TEST (ChartAxis, GridValues)
{
    const auto time = ChartAxis::linear (-5.0f, 80.0f, 0.0f, 100.0f);
    // Ticks are multiples of the step inside -5 to 80; a step of 0 gives none.
    EXPECT_EQ (time.ticks (20.0f), (std::vector<float>{0.0f, 20.0f, 40.0f, 60.0f, 80.0f}));
    EXPECT_TRUE (time.ticks (0.0f).empty ());

    struct StepCase
    {
        float span;
        int divisions;
        float step;
    };
    // 200 / 8 = 25 becomes 20, 500 / 8 = 62.5 becomes 50, 85 / 7 = 12.1 becomes 10, and 3 / 8 =
    // 0.375 becomes 0.5. A zero span yields a step of 1.
    for (auto c : {StepCase{200.0f, 8, 20.0f}, StepCase{500.0f, 8, 50.0f}, StepCase{85.0f, 7, 10.0f},
                   StepCase{10.0f, 8, 1.0f}, StepCase{3.0f, 8, 0.5f}, StepCase{0.0f, 8, 1.0f}})
        EXPECT_FLOAT_EQ (ChartAxis::niceStep (c.span, c.divisions), c.step) << c.span;

    const auto pct = ChartAxis::logarithmic (0.01f, 100.0f, 300.0f, 0.0f);
    // Mantissas 1, 2, 3 and 5 over decades -4 to 2, kept only inside 0.01 to 100: four decades of
    // four values, plus 100, give 17.
    const auto values = pct.decadeValues ({1.0f, 2.0f, 3.0f, 5.0f}, -4, 2);
    ASSERT_EQ (values.size (), 17u); // 0.01 ... 50 and 100
    EXPECT_FLOAT_EQ (values.front (), 0.01f);
    EXPECT_FLOAT_EQ (values.back (), 100.0f);
}
