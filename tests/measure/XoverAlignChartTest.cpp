#include "measure/XoverAlignChart.h"
#include "support/WidgetImages.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (XoverAlignChart, CreateSetsRangesAndZoomButtons)
{
    auto chart = XoverAlignChart::create ();
    ASSERT_NE (chart, nullptr);
    EXPECT_EQ (chart->minHz, 20.0f);
    EXPECT_EQ (chart->maxHz, 20000.0f);
    EXPECT_EQ (chart->minDb, -50.0f);
    EXPECT_EQ (chart->maxDb, 10.0f);
    EXPECT_EQ (chart->resetMinHz, 20.0f);
    EXPECT_EQ (chart->resetMaxHz, 20000.0f);
    EXPECT_EQ (chart->resetMinDb, -50.0f);
    EXPECT_EQ (chart->resetMaxDb, 10.0f);
    EXPECT_TRUE (chart->getCurves ().empty ());
    EXPECT_EQ (chart->zoom.axes, ChartZoom::Both);
    EXPECT_EQ (chart->getNumChildComponents (), 4);

    // "X+" zooms the frequency range about its geometric centre, "Y-" widens the level range about its middle.
    chart->setSize (600, 300);
    chart->zoom.xPlus.triggerClick ();
    chart->zoom.yMinus.triggerClick ();
    widgetimg::pump ();
    const float c = std::sqrt (20.0f * 20000.0f);
    EXPECT_NEAR (chart->minHz, c * std::pow (20.0f / c, 0.8f), 0.01f);
    EXPECT_NEAR (chart->maxHz, c * std::pow (20000.0f / c, 0.8f), 1.0f);
    EXPECT_NEAR (chart->minDb, -20.0f - 37.5f, 1e-4f);
    EXPECT_NEAR (chart->maxDb, -20.0f + 37.5f, 1e-4f);
}

TEST (XoverAlignChart, ZoomLimits)
{
    auto chart = XoverAlignChart::create ();
    for (int i = 0; i < 60; ++i)
        chart->zoomFrequency (1.25f);
    EXPECT_EQ (chart->minHz, 10.0f);
    EXPECT_EQ (chart->maxHz, 25000.0f);
    for (int i = 0; i < 80; ++i)
        chart->zoomFrequency (0.8f);
    EXPECT_NEAR (chart->maxHz / chart->minHz, 1.05f, 1e-3f);

    for (int i = 0; i < 30; ++i)
        chart->zoomLevel (1.25f);
    EXPECT_EQ (chart->minDb, -140.0f);
    EXPECT_EQ (chart->maxDb, 40.0f);
    for (int i = 0; i < 40; ++i)
        chart->zoomLevel (0.8f);
    EXPECT_GE (chart->maxDb - chart->minDb, 6.0f - 1e-4f);

    chart->resetView ();
    EXPECT_EQ (chart->minHz, 20.0f);
    EXPECT_EQ (chart->maxDb, 10.0f);
}

TEST (XoverAlignChart, DrawsOnlyWellFormedCurves)
{
    auto chart = XoverAlignChart::create ();
    chart->setSize (600, 300);

    std::vector<XoverAlignChart::Curve> curves;
    XoverAlignChart::Curve flat;
    flat.freqs = {20.0f, 20000.0f};
    flat.values = {-20.0f, -20.0f};
    flat.colour = 0xff30d158;
    flat.name = "Sum";
    flat.thickness = 3.0f;
    curves.push_back (std::move (flat));
    XoverAlignChart::Curve broken; // lengths differ: not drawn
    broken.freqs = {20.0f, 1000.0f, 20000.0f};
    broken.values = {0.0f, 0.0f};
    broken.colour = 0xffff453a;
    broken.thickness = 3.0f;
    curves.push_back (std::move (broken));
    chart->setCurves (std::move (curves));
    ASSERT_EQ (chart->getCurves ().size (), 2u);

    const auto image = widgetimg::render (*chart);
    widgetimg::saveScreenshot (image, "xover_align_chart");
    const auto plot = chart->plotArea ();
    const int yMinus20 = plot.getBottom () - (int) std::lround (30.0 / 60.0 * plot.getHeight ());
    EXPECT_GE (
        widgetimg::findInColumn (image, plot.getCentreX (), yMinus20 - 3, yMinus20 + 3, juce::Colour (0xff30d158), 30),
        0);
    const int y0 = plot.getBottom () - (int) std::lround (50.0 / 60.0 * plot.getHeight ());
    EXPECT_EQ (widgetimg::countNear (image, {plot.getX () + 60, y0 - 3, plot.getWidth () - 200, 7},
                                     juce::Colour (0xffff453a), 30),
               0);
}

TEST (XoverAlignChart, ZoomButtonsGiveTheListedRanges)
{
    struct Case
    {
        const char* button;
        float minHz, maxHz, minDb, maxDb, hzTolerance;
    };
    const Case cases[] = {
        {"X+", 39.905f, 10024.0f, -50.0f, 10.0f, 1.0f},
        {"X-", 10.0f, 25000.0f, -50.0f, 10.0f, 0.0f},
        {"Y+", 20.0f, 20000.0f, -44.0f, 4.0f, 0.0f},
        {"Y-", 20.0f, 20000.0f, -57.5f, 17.5f, 0.0f},
    };
    for (const auto& c : cases)
    {
        auto chart = XoverAlignChart::create ();
        chart->setSize (600, 300);
        for (auto* b : {&chart->zoom.xPlus, &chart->zoom.xMinus, &chart->zoom.yPlus, &chart->zoom.yMinus})
            if (b->getButtonText () == c.button)
                b->triggerClick ();
        widgetimg::pump ();
        EXPECT_NEAR (chart->minHz, c.minHz, c.hzTolerance > 0.0f ? 0.01f : 0.0f) << c.button;
        EXPECT_NEAR (chart->maxHz, c.maxHz, c.hzTolerance) << c.button;
        if (juce::String (c.button) == "X+")
            EXPECT_NEAR (std::sqrt (chart->minHz * chart->maxHz), 632.456f, 0.05f) << "the centre stays";
        EXPECT_NEAR (chart->minDb, c.minDb, 1e-4f) << c.button;
        EXPECT_NEAR (chart->maxDb, c.maxDb, 1e-4f) << c.button;
    }
}

TEST (XoverAlignChart, DragPansWheelZoomsAboutThePointerDoubleClickResets)
{
    auto chart = XoverAlignChart::create ();
    chart->setSize (1000, 448); // plot 912 x 400 at (44, 14)
    const auto plot = chart->plotArea ();
    ASSERT_EQ (plot, juce::Rectangle<int> (44, 14, 912, 400));

    // Dragging right by a tenth of the plot moves the frequencies by a tenth of three decades;
    // dragging down by a quarter moves the levels up by a quarter of 60 dB (the curves go down).
    widgetimg::drag (*chart, {300.0f, 200.0f}, {300.0f + 91.2f, 300.0f});
    const float factor = std::pow (10.0f, -(3.0f * 91.2f / 912.0f));
    EXPECT_NEAR (chart->minHz, 20.0f * factor, 1e-3f);
    EXPECT_NEAR (chart->maxHz, 20000.0f * factor, 1.0f);
    EXPECT_NEAR (chart->maxDb, 25.0f, 1e-4f);
    EXPECT_NEAR (chart->minDb, -35.0f, 1e-4f);

    // The horizontal pan stops at 10 Hz; the vertical one has no limits.
    widgetimg::drag (*chart, {300.0f, 200.0f}, {900.0f, 200.0f - 1200.0f});
    EXPECT_EQ (chart->minHz, 10.0f);
    EXPECT_NEAR (chart->maxDb, 25.0f - 180.0f, 1e-3f);

    widgetimg::doubleClick (*chart, {500.0f, 200.0f});
    EXPECT_EQ (chart->minHz, 20.0f);
    EXPECT_EQ (chart->maxHz, 20000.0f);
    EXPECT_EQ (chart->minDb, -50.0f);
    EXPECT_EQ (chart->maxDb, 10.0f);

    // The wheel keeps the frequency under the pointer in place: 1 kHz, and at the left edge 20 Hz.
    const float x1k = 44.0f + 912.0f * std::log10 (1000.0f / 20.0f) / 3.0f;
    widgetimg::wheel (*chart, {x1k, 200.0f}, 1.0f);
    EXPECT_NEAR (chart->minHz, 1000.0f / std::pow (50.0f, 0.8f), 0.05f);
    EXPECT_NEAR (chart->maxHz, 1000.0f * std::pow (20.0f, 0.8f), 1.0f);
    chart->resetView ();
    widgetimg::wheel (*chart, {44.0f, 200.0f}, -1.0f);
    EXPECT_NEAR (chart->minHz, 20.0f, 1e-3f);
    EXPECT_EQ (chart->maxHz, 25000.0f);

    // Ctrl: the level under the pointer stays (−20 dB in the middle), 0.85 in, 1.18 out.
    chart->resetView ();
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    widgetimg::wheel (*chart, {500.0f, 214.0f}, 1.0f, ctrl);
    EXPECT_NEAR (chart->maxDb, -20.0f + 30.0f * 0.85f, 1e-3f);
    EXPECT_NEAR (chart->minDb, -20.0f - 30.0f * 0.85f, 1e-3f);
    widgetimg::wheel (*chart, {500.0f, 214.0f}, -1.0f, ctrl);
    EXPECT_NEAR (chart->maxDb, -20.0f + 30.0f * 0.85f * 1.18f, 1e-3f);
    EXPECT_EQ (chart->minHz, 20.0f);

    // Outside the plot the wheel does nothing.
    chart->resetView ();
    for (const juce::Point<float> p :
         {juce::Point<float> (20.0f, 200.0f), {500.0f, 10.0f}, {956.0f, 200.0f}, {500.0f, 414.0f}})
        widgetimg::wheel (*chart, p, 1.0f);
    EXPECT_EQ (chart->minHz, 20.0f);
    EXPECT_EQ (chart->maxHz, 20000.0f);
    EXPECT_EQ (chart->maxDb, 10.0f);

    // A plot under 2 px wide is not dragged.
    chart->setSize (88, 300);
    widgetimg::drag (*chart, {40.0f, 100.0f}, {80.0f, 150.0f});
    EXPECT_EQ (chart->minHz, 20.0f);
    EXPECT_EQ (chart->maxDb, 10.0f);
}

TEST (XoverAlignChart, BandGridLegendAndEmptyText)
{
    auto chart = XoverAlignChart::create ();
    chart->setSize (1000, 448);
    const auto plot = chart->plotArea ();
    const auto xOf = [] (float hz) { return 44.0f + 912.0f * std::log10 (hz / 20.0f) / 3.0f; };
    const auto yOf = [] (float db) { return 14.0f + 400.0f * (10.0f - db) / 60.0f; };

    // Without curves: the empty text in the middle, and the band of the last valid update behind it.
    chart->setOverlapBand (1520.0f, 2612.0f);
    auto image = widgetimg::render (*chart);
    widgetimg::saveScreenshot (image, "xover_align_chart_empty");
    EXPECT_GT (widgetimg::countNear (image, {300, 214, 400, 20}, juce::Colour (0xff6e6e76), 40), 30);
    const juce::Colour bandColour =
        juce::Colour (0xff121214).interpolatedWith (juce::Colour (0xff0a84ff), 0x1a / 255.0f);
    const int bandMid = (int) ((xOf (1520.0f) + xOf (2612.0f)) / 2.0f);
    EXPECT_TRUE (widgetimg::isNear (image.getPixelAt (bandMid, 100), bandColour, 3));
    EXPECT_TRUE (widgetimg::isNear (image.getPixelAt ((int) xOf (1520.0f) - 3, 100), juce::Colour (0xff121214), 3));
    EXPECT_TRUE (widgetimg::isNear (image.getPixelAt ((int) xOf (2612.0f) + 3, 100), juce::Colour (0xff121214), 3));
    chart->setOverlapBand (0.0f, 0.0f);
    image = widgetimg::render (*chart);
    EXPECT_TRUE (widgetimg::isNear (image.getPixelAt (bandMid, 100), juce::Colour (0xff121214), 3));

    // Curves: one beyond the top of the view is drawn on the top edge, one too short is skipped but
    // keeps its legend entry; a Korean name advances the legend by 8 px per character.
    std::vector<XoverAlignChart::Curve> curves;
    curves.push_back ({{100.0f, 10000.0f}, {30.0f, 30.0f}, 0xffff9f0a, juce::String::fromUTF8 ("보정 전 합"), 2.0f});
    curves.push_back ({{1000.0f}, {-20.0f}, 0xffff453a, "short", 2.0f});
    curves.push_back ({{20.0f, 20000.0f}, {-20.0f, -20.0f}, 0xff30d158, "sum", 2.6f});
    chart->setCurves (std::move (curves));
    image = widgetimg::render (*chart);
    widgetimg::saveScreenshot (image, "xover_align_chart_legend");
    EXPECT_GE (widgetimg::findInColumn (image, (int) xOf (1000.0f), 12, 17, juce::Colour (0xffff9f0a), 40), 0);
    EXPECT_GE (widgetimg::findInColumn (image, 600, (int) yOf (-20.0f) - 2, (int) yOf (-20.0f) + 2,
                                        juce::Colour (0xff30d158), 40),
               0);
    EXPECT_EQ (widgetimg::countNear (image, plot.withTrimmedTop (20), juce::Colour (0xffff453a), 40), 0);
    const int legend2 = 52 + 8 * 6 + 34, legend3 = legend2 + 8 * 5 + 34;
    // (The first swatch lies under the level zoom buttons.)
    EXPECT_TRUE (widgetimg::isNear (image.getPixelAt (legend2 + 7, 21), juce::Colour (0xffff453a), 40));
    EXPECT_TRUE (widgetimg::isNear (image.getPixelAt (legend3 + 7, 21), juce::Colour (0xff30d158), 40));
    EXPECT_EQ (widgetimg::countNear (image, {300, 214, 400, 20}, juce::Colour (0xff6e6e76), 40), 0) << "no empty text";

    // The 0 dB line is brighter than the others; every grid line starts at the top edge.
    const int y0 = (int) yOf (0.0f), y10 = (int) yOf (-10.0f);
    EXPECT_GT (image.getPixelAt (700, y0).getBrightness (), image.getPixelAt (700, y10).getBrightness ());

    // A chart too small for a plot still draws labels and border without failing.
    chart->setSize (80, 40);
    image = widgetimg::render (*chart);
    EXPECT_EQ (image.getWidth (), 80);
}
