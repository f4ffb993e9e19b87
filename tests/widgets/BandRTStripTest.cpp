/*
 * Renders BandRTStrip and checks it by pixel colour. Bar heights scale to the longest band whose
 * T20 is valid, and a band without T20 gets no bar and a grey dash in place of a white value. Also
 * covers the band label format, the thresholds where the bar colour changes, and the grey hint
 * shown before any bands are set.
 */
#include "widgets/BandRTStrip.h"

#include "support/Gui.h"
#include "support/WidgetImages.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

namespace
{
// Pixels of a column whose colour is near `colour`, between y0 and y1.
int runLength (const juce::Image& img, int x, int y0, int y1, juce::Colour colour)
{
    // Counts column pixels within a distance of 6 of the colour, so anti-aliased edges count only
    // when close.
    int n = 0;
    for (int y = y0; y < y1; ++y)
        n += widgetimg::isNear (img.getPixelAt (x, y), colour, 6);
    return n;
}
} // namespace

TEST (BandRTStrip, BarsScaleToTheLongestValidBand)
{
    // The faces must be installed before rendering, or the text checks find no ink.
    vyrfonts::installDefaultFaces ();
    BandRTStrip strip;
    strip.setSize (412, 212); // inner 400 x 200: title 15, value row 13, bars 159, labels 13
    strip.bands = {{250, 200, 0, true, false},
                   {500, 500, 0, true, false},
                   {1000, 800, 0, true, false},
                   {2000, 0, 0, false, false}};
    const auto img = widgetimg::render (strip);
    widgetimg::saveScreenshot (img, "band_rt_strip");

    // The inner area starts 6 px in, so the bars run from 34 to 193, 159 px.
    const int barTop = 6 + 15 + 13, barBottom = 6 + 200 - 13, area = barBottom - barTop;
    struct Bar
    {
        juce::uint32 colour;
        float fraction;
    };
    // 200, 500 and 800 over the longest valid value of 800 give 0.25, 0.625 and 1.0; each colour
    // is the one expected for that band.
    const Bar bars[] = {{0xff30d158, 0.25f}, {0xffff9f0a, 0.625f}, {0xffff453a, 1.0f}};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        // Column 48 of the band's 100 px slot, inside its bar.
        const int x = 6 + i * 100 + 48;
        // The 1.5 px tolerance absorbs anti-aliasing at the bar ends.
        EXPECT_NEAR (runLength (img, x, barTop, barBottom, juce::Colour (bars[i].colour)), area * bars[i].fraction,
                     1.5);
        // The value stands in white above the bars.
        EXPECT_GT (widgetimg::countNear (img, {6 + i * 100, 6 + 15, 97, 13}, juce::Colours::white, 60), 5);
    }
    // The band without T20: no bar, a grey "-" in its value row.
    EXPECT_EQ (widgetimg::countNear (img, {306, barTop, 97, area}, juce::Colour (0xff121214), 2), 97 * area);
    // The bar area of the fourth band is entirely background, but its value row still has ink: the
    // dash.
    EXPECT_GT (testgui::countInk (img, {306, 6 + 15, 97, 13}, juce::Colour (0xff121214), 24), 2);
    // No white pixels in that row, so no value is printed.
    EXPECT_EQ (widgetimg::countNear (img, {306, 6 + 15, 97, 13}, juce::Colours::white, 60), 0);

    // Every band invalid: texts only.
    for (auto& b : strip.bands)
        b.t20Valid = false;
    // Once every band is invalid, none of the three bar colours appears anywhere in the bar area.
    const auto none = widgetimg::render (strip);
    for (auto c : {0xff30d158u, 0xffff9f0au, 0xffff453au})
        EXPECT_EQ (widgetimg::countNear (none, {6, barTop, 400, area}, juce::Colour (c), 6), 0);
}

TEST (BandRTStrip, LabelsAndColours)
{
    // Frequencies under 1000 print as integers, and thousands print with a k.
    const std::pair<float, const char*> labels[] = {{63, "63"},   {125, "125"}, {500, "500"},
                                                    {1000, "1k"}, {4000, "4k"}, {8000, "8k"}};
    for (const auto& [hz, text] : labels)
        EXPECT_EQ (BandRTStrip::bandLabel (hz), text);
    // Green ends just under 0.35, orange starts at 0.35, and red is shown at 0.6.
    EXPECT_EQ (BandRTStrip::barColour (0.349f), juce::Colour (0xff30d158));
    EXPECT_EQ (BandRTStrip::barColour (0.35f), juce::Colour (0xffff9f0a));
    EXPECT_EQ (BandRTStrip::barColour (0.6f), juce::Colour (0xffff453a));
}

TEST (BandRTStrip, HintUntilTheFirstBands)
{
    vyrfonts::installDefaultFaces ();
    BandRTStrip strip;
    // No bands are set, so the strip shows only its title and hint.
    strip.setSize (600, 74);
    const auto img = widgetimg::render (strip);
    widgetimg::saveScreenshot (img, "band_rt_strip_empty");
    // Title in the top rows, the grey hint centred below.
    EXPECT_GT (widgetimg::countNear (img, {6, 6, 300, 15}, juce::Colour (0xff9a9aa2), 40), 10);
    EXPECT_GT (widgetimg::countNear (img, {150, 21, 300, 47}, juce::Colour (0xff6e6e76), 40), 10);
}
