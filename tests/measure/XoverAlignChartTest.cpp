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
