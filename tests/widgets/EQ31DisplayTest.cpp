#include "widgets/EQ31Display.h"

#include "support/Gui.h"
#include "support/WidgetImages.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace widgetimg;

namespace
{
// 724 x 224: the plot spans 620 px, 20 px per band; band i is centred at x = 62 + 20 i,
// and a gain g at y = 12 + (12 - g) / 24 x 200 (0 dB at 112).
constexpr int W = 724, H = 224;
const juce::Colour bg{0xff121214};
const juce::Colour accent{0xff0a84ff};

struct Edit
{
    int band;
    float gain;
    bool operator== (const Edit& o) const { return band == o.band && gain == o.gain; }
};

class EQ31DisplayTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        eq = std::make_unique<EQ31Display> (31, 12.0f);
        eq->setSize (W, H);
        eq->onChange = [this] (int band, float gain) { edits.push_back ({band, gain}); };
    }

    juce::Point<float> handle (int band) const
    {
        return {eq->xForBand (band), eq->yForGain (eq->gains[(size_t) band])};
    }

    std::unique_ptr<EQ31Display> eq;
    std::vector<Edit> edits;
};
} // namespace

TEST_F (EQ31DisplayTest, ConstructionAndGeometry)
{
    EXPECT_EQ (eq->numBands, 31);
    EXPECT_EQ (eq->maxDb, 12.0f);
    ASSERT_EQ (eq->bandFrequencies.size (), 31u);
    EXPECT_EQ (eq->bandFrequencies[0], 20.0f);
    EXPECT_EQ (eq->bandFrequencies[17], 1000.0f);
    EXPECT_EQ (eq->bandFrequencies[30], 20000.0f);
    EXPECT_EQ (eq->gains, std::vector<float> (31, 0.0f));
    EXPECT_EQ (eq->dragBand, -1);
    EXPECT_EQ (eq->getMouseCursor (), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));

    EXPECT_FLOAT_EQ (eq->xForBand (0), 62.0f);
    EXPECT_FLOAT_EQ (eq->xForBand (30), 662.0f);
    EXPECT_FLOAT_EQ (eq->yForGain (12.0f), 12.0f);
    EXPECT_FLOAT_EQ (eq->yForGain (0.0f), 112.0f);
    EXPECT_FLOAT_EQ (eq->yForGain (-12.0f), 212.0f);
    EXPECT_FLOAT_EQ (eq->yForGain (6.0f), 62.0f);
    const std::pair<float, int> bands[] = {{0.0f, 0}, {51.0f, 0}, {71.9f, 0}, {72.0f, 1}, {671.9f, 30}, {723.0f, 30}};
    for (auto [x, band] : bands)
        EXPECT_EQ (eq->bandAtX (x), band) << x;

    // Other sizes and limits: a 15 dB editor of 100 bands at 400 x 100.
    EQ31Display wide (100, 15.0f);
    wide.setSize (400, 100);
    EXPECT_NEAR (wide.bandFrequencies[99], 20000.0f, 0.01f);
    EXPECT_FLOAT_EQ (wide.xForBand (0), 52.0f + 296.0f * 0.5f / 100.0f);
    EXPECT_FLOAT_EQ (wide.yForGain (15.0f), 12.0f);
    EXPECT_FLOAT_EQ (wide.yForGain (-15.0f), 88.0f);
}

TEST_F (EQ31DisplayTest, FrequencyLabels)
{
    const std::pair<float, const char*> cases[] = {{20.0f, "20"},     {31.5f, "31"},       {630.0f, "630"},
                                                   {1000.0f, "1.0k"}, {2000.0f, "2.0k"},   {6300.0f, "6.3k"},
                                                   {10000.0f, "10k"}, {12500.0f, "12.5k"}, {20000.0f, "20k"}};
    for (auto [hz, text] : cases)
        EXPECT_EQ (EQ31Display::frequencyLabel (hz), text) << hz;
}

TEST_F (EQ31DisplayTest, DragSetsTheGrabbedBandWithinTheLimitAndReports)
{
    // A quarter of the height up from a handle at 0 dB: a quarter of 24 dB.
    drag (*eq, handle (5), handle (5).translated (0.0f, -H / 4.0f));
    EXPECT_FLOAT_EQ (eq->gains[5], 6.0f);
    EXPECT_EQ (edits, (std::vector<Edit>{{5, 6.0f}}));

    // Half the height reaches the limit; further stays there, both ways.
    const auto start = handle (9);
    eq->mouseDown (mouseEvent (*eq, start, start));
    for (float dy : {-112.0f, -150.0f, -400.0f})
    {
        eq->mouseDrag (mouseEvent (*eq, start.translated (0.0f, dy), start));
        EXPECT_FLOAT_EQ (eq->gains[9], 12.0f) << dy;
    }
    eq->mouseDrag (mouseEvent (*eq, start.translated (0.0f, 300.0f), start));
    EXPECT_FLOAT_EQ (eq->gains[9], -12.0f);
    EXPECT_EQ (edits.back (), (Edit{9, -12.0f}));

    // Presses outside the plot grab the first and the last band.
    drag (*eq, {10.0f, 112.0f}, {10.0f, 56.0f});
    EXPECT_FLOAT_EQ (eq->gains[0], 6.0f);
    drag (*eq, {715.0f, 112.0f}, {715.0f, 168.0f});
    EXPECT_FLOAT_EQ (eq->gains[30], -6.0f);
    EXPECT_EQ (edits.back (), (Edit{30, -6.0f}));
}

TEST_F (EQ31DisplayTest, ClickAloneAndDragBeforeAnyPressChangeNothing)
{
    EQ31Display fresh (31, 12.0f);
    fresh.setSize (W, H);
    bool called = false;
    fresh.onChange = [&] (int, float) { called = true; };
    fresh.mouseDrag (mouseEvent (fresh, {200.0f, 20.0f}, {200.0f, 200.0f}));
    EXPECT_EQ (fresh.gains, std::vector<float> (31, 0.0f));
    EXPECT_FALSE (called);

    eq->gains[4] = 3.0f;
    const auto at = handle (4);
    eq->mouseDown (mouseEvent (*eq, at, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    eq->mouseUp (mouseEvent (*eq, at, at));
    EXPECT_EQ (eq->gains[4], 3.0f);
    EXPECT_TRUE (edits.empty ());
    // The grabbed band survives the release.
    EXPECT_EQ (eq->dragBand, 4);
    EXPECT_EQ (eq->dragStartGain, 3.0f);
}

TEST_F (EQ31DisplayTest, DoubleClickZeroesAndWheelStepsHalfADecibelPerUnit)
{
    eq->gains[12] = 7.3f;
    doubleClick (*eq, handle (12));
    EXPECT_EQ (eq->gains[12], 0.0f);
    EXPECT_EQ (edits, (std::vector<Edit>{{12, 0.0f}}));

    press (*eq, handle (3)); // an earlier press elsewhere does not matter
    wheel (*eq, {eq->xForBand (20), 30.0f}, 0.25f);
    EXPECT_FLOAT_EQ (eq->gains[20], 0.125f);
    EXPECT_EQ (edits.back (), (Edit{20, 0.125f}));
    eq->gains[20] = 11.9f;
    wheel (*eq, {eq->xForBand (20), 30.0f}, 1.0f);
    EXPECT_FLOAT_EQ (eq->gains[20], 12.0f);
    wheel (*eq, {eq->xForBand (20), 30.0f}, -60.0f);
    EXPECT_FLOAT_EQ (eq->gains[20], -12.0f);
}

TEST_F (EQ31DisplayTest, SetAndResetDoNotReport)
{
    std::vector<float> thirty (30, 4.0f);
    eq->setGains (thirty);
    EXPECT_EQ (eq->gains, std::vector<float> (31, 0.0f));
    std::vector<float> g (31, 0.0f);
    g[2] = 20.0f; // not clamped
    eq->setGains (g);
    EXPECT_EQ (eq->gains, g);
    eq->resetGains ();
    EXPECT_EQ (eq->gains, std::vector<float> (31, 0.0f));
    EXPECT_TRUE (edits.empty ());
}

TEST_F (EQ31DisplayTest, DrawsLinesHandlesAndGainValues)
{
    std::vector<float> g (31, 0.0f);
    g[5] = 6.0f;
    g[20] = -0.2f;
    g[25] = 0.05f;
    eq->setGains (g);
    const auto image = render (*eq);
    saveScreenshot (image, "EQ31Display");

    // Zero line, a +6 dB grid line, a band line and the outline, away from curve and labels.
    VYR_EXPECT_COLOUR (image.getPixelAt (20, 112), testgui::over (bg, juce::Colour (0x40ffffff)), 2);
    VYR_EXPECT_COLOUR (image.getPixelAt (45, 62), testgui::over (bg, juce::Colour (0x18ffffff)), 2);
    VYR_EXPECT_COLOUR (image.getPixelAt (45, 63), bg, 1);
    VYR_EXPECT_COLOUR (image.getPixelAt (262, 3), testgui::over (bg, juce::Colour (0x0dffffff)), 1);
    VYR_EXPECT_COLOUR (image.getPixelAt (263, 3), bg, 1);
    VYR_EXPECT_COLOUR (image.getPixelAt (0, 100), testgui::over (bg, juce::Colour (0x9938383a)), 2);
    VYR_EXPECT_COLOUR (image.getPixelAt (W - 1, 100), testgui::over (bg, juce::Colour (0x9938383a)), 2);

    // A ring handle of radius 5 with a hole of radius 3 at band 5's +6 dB.
    VYR_EXPECT_COLOUR (image.getPixelAt (162, 62), bg, 6);
    VYR_EXPECT_COLOUR (image.getPixelAt (166, 62), accent, 24);
    VYR_EXPECT_COLOUR (image.getPixelAt (162, 58), accent, 24);
    // The curve leaves it as a 2 px stroke and the area under it is tinted blue.
    EXPECT_GE (findInColumn (image, 182, 62, 112, accent, 30), 62);
    const auto under = image.getPixelAt (162, 90);
    EXPECT_GT (under.getBlue (), under.getRed () + 10);

    // Gain values: +6.0 green above band 5, -0.2 red above band 20, none for +0.05 at band 25.
    const juce::Colour green{0xff30d158}, red{0xffff453a};
    EXPECT_GT (countNear (image, {146, 44, 32, 14}, green, 80), 3);
    EXPECT_GT (countNear (image, {446, (int) eq->yForGain (-0.2f) - 18, 32, 14}, red, 80), 3);
    EXPECT_EQ (countNear (image, {546, 94, 32, 14}, green, 80), 0);
    EXPECT_EQ (countNear (image, {546, 94, 32, 14}, red, 80), 0);
    // Frequency labels along the bottom under every band.
    for (int band : {0, 17, 30})
        EXPECT_GT (testgui::countInk (image, {(int) eq->xForBand (band) - 14, H - 14, 28, 12}, bg, 24), 3) << band;
}

TEST_F (EQ31DisplayTest, DenseEditorsDrawSmallerHandlesAndEveryOtherLabel)
{
    EQ31Display dense (60, 12.0f);
    dense.setSize (W, H);
    dense.setGains (std::vector<float> (60, 3.0f));
    eq->setGains (std::vector<float> (31, 3.0f));
    const auto denseImage = render (dense), normal = render (*eq);
    const int y = (int) eq->yForGain (3.0f);
    // 4 px above a handle's centre: inside a radius-5 ring, outside a radius-3.5 one.
    VYR_EXPECT_COLOUR (normal.getPixelAt ((int) eq->xForBand (10), y - 4), accent, 40);
    EXPECT_FALSE (isNear (denseImage.getPixelAt ((int) dense.xForBand (10), y - 4), accent, 40));
    VYR_EXPECT_COLOUR (denseImage.getPixelAt ((int) dense.xForBand (10) + 3, y), accent, 40);
    // Labels under the even bands, and no gain values.
    EXPECT_GT (testgui::countInk (denseImage, {(int) dense.xForBand (10) - 4, H - 14, 8, 12}, bg, 24), 0);
    EXPECT_EQ (countNear (denseImage, {0, 0, W, y - 6}, juce::Colour (0xff30d158), 80), 0);
}
