#include "measure/WaterfallDisplay.h"
#include "support/WidgetImages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
std::vector<float> logFreqs (float lo, float hi, int n)
{
    std::vector<float> f ((size_t) n);
    for (int j = 0; j < n; ++j)
        f[(size_t) j] = lo * std::pow (hi / lo, (float) j / (float) (n - 1));
    return f;
}
} // namespace

TEST (WaterfallDisplay, ColourMapEnds)
{
    EXPECT_EQ (WaterfallDisplay::waterfallColour (0.0f), juce::Colour ((juce::uint8) 68, 1, 83));
    EXPECT_EQ (WaterfallDisplay::waterfallColour (-3.0f), WaterfallDisplay::waterfallColour (0.0f));
    // a = 1: red 0.271, green 0.955, blue 0.5 (each × 255, truncated).
    EXPECT_EQ (WaterfallDisplay::waterfallColour (1.0f), juce::Colour ((juce::uint8) 69, 243, 127));
    EXPECT_EQ (WaterfallDisplay::waterfallColour (2.0f), WaterfallDisplay::waterfallColour (1.0f));
}

TEST (WaterfallDisplay, SetDataResetsViewToData)
{
    WaterfallDisplay d;
    d.setSize (800, 400);
    d.zoomFrequency (0.5f);
    d.setData (std::vector<std::vector<float>> (3, std::vector<float> (61, 0.0f)), logFreqs (46.875f, 20000.0f, 61),
               10.0f);
    EXPECT_FLOAT_EQ (d.totalMs, 30.0f);
    EXPECT_FLOAT_EQ (d.minHz, 46.875f);
    EXPECT_FLOAT_EQ (d.maxHz, 20000.0f);
    EXPECT_FLOAT_EQ (d.startMs, 0.0f);
    EXPECT_FLOAT_EQ (d.endMs, 30.0f);

    d.setData ({}, {}, 10.0f);
    EXPECT_FLOAT_EQ (d.totalMs, 1.0f); // never below 1 ms
}

TEST (WaterfallDisplay, CellsTakeTheirLevelColour)
{
    WaterfallDisplay d;
    d.setSize (700, 336); // plot (50, 8, 600, 300)
    EXPECT_EQ (d.plotArea (), juce::Rectangle<int> (50, 8, 600, 300));
    std::vector<std::vector<float>> rows{std::vector<float> (61, 0.0f), std::vector<float> (61, -60.0f),
                                         std::vector<float> (30, -30.0f)};
    d.setData (rows, logFreqs (20.0f, 20000.0f, 61), 10.0f);
    const auto image = widgetimg::render (d);
    widgetimg::saveScreenshot (image, "waterfall_display_rows");

    // Three slices of 100 px each, time downward; the short third row falls back to -60 past its end.
    EXPECT_EQ (image.getPixelAt (300, 50), WaterfallDisplay::waterfallColour (1.0f));
    EXPECT_EQ (image.getPixelAt (300, 150), WaterfallDisplay::waterfallColour (0.0f));
    EXPECT_EQ (image.getPixelAt (200, 250), WaterfallDisplay::waterfallColour (0.5f));
    EXPECT_EQ (image.getPixelAt (600, 250), WaterfallDisplay::waterfallColour (0.0f));
    // Outside the plot only the background (and labels).
    EXPECT_EQ (image.getPixelAt (670, 100), juce::Colour (0xff121214));
}

TEST (WaterfallDisplay, EmptyShowsPromptAndFrame)
{
    WaterfallDisplay d;
    d.setSize (600, 300);
    const auto image = widgetimg::render (d);
    EXPECT_TRUE (widgetimg::isNear (image.getPixelAt (1, 150),
                                    juce::Colour (0xff121214).overlaidWith (juce::Colour (0x9938383a)), 2));
    EXPECT_GT (widgetimg::countNear (image, {150, 140, 300, 20}, juce::Colour (0xff6e6e76), 40), 20);
}

TEST (WaterfallDisplay, ZoomAndPanLimits)
{
    WaterfallDisplay d;
    d.setSize (700, 336);
    d.setData (std::vector<std::vector<float>> (50, std::vector<float> (61, 0.0f)), logFreqs (46.875f, 20000.0f, 61),
               10.0f);

    // Time zoom about the centre, limited to -0.25 … 1.5 × the total.
    d.zoomTime (0.8f);
    EXPECT_FLOAT_EQ (d.startMs, 50.0f);
    EXPECT_FLOAT_EQ (d.endMs, 450.0f);
    for (int i = 0; i < 20; ++i)
        d.zoomTime (1.25f);
    EXPECT_FLOAT_EQ (d.startMs, -125.0f);
    EXPECT_FLOAT_EQ (d.endMs, 750.0f);
    for (int i = 0; i < 60; ++i)
        d.zoomTime (0.8f);
    EXPECT_GE (d.endMs - d.startMs, 1.0f);

    // Frequency zoom stops at a 5 % span and at 10 Hz / 24 kHz.
    for (int i = 0; i < 80; ++i)
        d.zoomFrequency (0.8f);
    EXPECT_NEAR (d.maxHz / d.minHz, 1.05f, 1e-3f);
    for (int i = 0; i < 80; ++i)
        d.zoomFrequency (1.25f);
    EXPECT_FLOAT_EQ (d.minHz, 10.0f);
    EXPECT_FLOAT_EQ (d.maxHz, 24000.0f);

    // Double click restores the data range.
    widgetimg::doubleClick (d, {300.0f, 100.0f});
    EXPECT_FLOAT_EQ (d.minHz, 46.875f);
    EXPECT_FLOAT_EQ (d.startMs, 0.0f);
    EXPECT_FLOAT_EQ (d.endMs, 500.0f);
}

TEST (WaterfallDisplay, MouseWheelAndDrag)
{
    WaterfallDisplay d;
    d.setSize (700, 336); // plot 600 × 300 at (50, 8)
    d.setData (std::vector<std::vector<float>> (50, std::vector<float> (61, 0.0f)), logFreqs (20.0f, 20000.0f, 61),
               10.0f);

    // Ctrl + wheel: time zoom about the pointer time (y 158 → 250 ms).
    widgetimg::wheel (d, {300.0f, 158.0f}, 1.0f, juce::ModifierKeys::ctrlModifier);
    EXPECT_NEAR (d.startMs, 50.0f, 1e-3f);
    EXPECT_NEAR (d.endMs, 450.0f, 1e-3f);
    EXPECT_FLOAT_EQ (d.minHz, 20.0f);

    // Plain wheel: frequency zoom about the pointer frequency (x 350 → 632 Hz).
    widgetimg::wheel (d, {350.0f, 100.0f}, 1.0f);
    const float p = 20.0f * std::pow (1000.0f, 0.5f);
    EXPECT_NEAR (d.minHz, p / std::pow (p / 20.0f, 0.8f), 0.01f);
    EXPECT_NEAR (d.maxHz, p * std::pow (20000.0f / p, 0.8f), 1.0f);

    // Outside the plot nothing changes.
    const float before = d.minHz;
    widgetimg::wheel (d, {20.0f, 100.0f}, 1.0f);
    widgetimg::wheel (d, {300.0f, 320.0f}, 1.0f);
    EXPECT_FLOAT_EQ (d.minHz, before);

    // Drag: right by a tenth of the width pans to lower frequencies, down by 30 px pans time earlier.
    widgetimg::doubleClick (d, {300.0f, 100.0f});
    widgetimg::drag (d, {300.0f, 100.0f}, {360.0f, 130.0f});
    EXPECT_NEAR (d.minHz, 20.0f * std::pow (10.0f, -0.3f), 0.01f);
    EXPECT_NEAR (d.maxHz, 20000.0f * std::pow (10.0f, -0.3f), 5.0f);
    EXPECT_NEAR (d.startMs, -50.0f, 1e-3f);
    EXPECT_NEAR (d.endMs, 450.0f, 1e-3f);
}
