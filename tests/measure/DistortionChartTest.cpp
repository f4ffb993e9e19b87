/*
 * Renders a DistortionChart at 800 by 400 and checks its axes, labels, curves, legend, noise floor
 * and view controls by sampling pixels of the rendered image. The fixture installs the default
 * fonts once per suite and sizes a fresh chart before each test, so every plot coordinate below
 * follows from that one size. flatResult gives a valid result with constant percentages, and tests
 * change one field at a time to show how the chart treats gaps, curves of the wrong length and a
 * missing noise floor. The zoom test runs its steps in order, and each step's expected range
 * depends on the steps before it.
 */
#include "measure/DistortionChart.h"
#include "support/Gui.h"
#include "support/WidgetImages.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Every ink count and blended grid-line colour is measured against this panel colour. The three
// curve colours are matched with small tolerances.
const juce::Colour background (0xff121214);
const juce::Colour thdGreen (0xff30d158);
const juce::Colour h2Blue (0xff64d2ff);
const juce::Colour rubRed (0xffff453a);

// THD flat at 1 %, H2 at 0.5 %, Rub & Buzz at 0.05 % from 50 Hz to 2 kHz.
DistortionResult flatResult ()
{
    DistortionResult r;
    r.valid = true;
    for (int i = 0; i <= 64; ++i)
    {
        // Geometric spacing: i = 0 gives 50 Hz, i = 64 gives 50 × 40 = 2000 Hz, and i = 32 lands
        // near 316 Hz, the point the curve test blanks.
        r.freqs.push_back (50.0f * std::pow (40.0f, i / 64.0f));
        r.thdPct.push_back (1.0f);
        r.h2Pct.push_back (0.5f);
        r.h3Pct.push_back (0.2f);
        r.h4Pct.push_back (0.1f);
        r.h5Pct.push_back (0.05f);
        r.rubBuzzPct.push_back (0.05f);
    }
    // At 0.04 % the floor sits about 8 px below the 0.05 % Rub & Buzz curve (88 px per decade ×
    // log10 1.25), so the dashed line and the red curve fall in separate rows.
    r.noiseFloorPct = 0.04f;
    return r;
}

struct DistortionChartView : ::testing::Test
{
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }
    void SetUp () override { chart.setSize (800, 400); } // plot (46, 14, 708, 352)
    DistortionChart chart;
};
} // namespace

TEST_F (DistortionChartView, DefaultViewGridAndLabels)
{
    EXPECT_EQ (chart.plotArea (), juce::Rectangle<float> (46, 14, 708, 352));
    juce::StringArray hz, pct;
    // The expected string shows that only the 1, 2, 3 and 5 multiples inside the default 20 Hz to
    // 5 kHz view are labelled. That is why neither 10 nor 10k appears.
    for (float f : chart.frequencyAxis ().decadeValues ({1, 2, 3, 5}, 0, 4))
        hz.add (DistortionChart::frequencyLabel (f));
    for (float p : chart.percentAxis ().decadeValues ({1, 2, 3, 5}, -4, 2))
        pct.add (DistortionChart::percentLabel (p));
    EXPECT_EQ (hz.joinIntoString (" "), "20 30 50 100 200 300 500 1k 2k 3k 5k");
    EXPECT_EQ (pct.joinIntoString (" "),
               "0.01% 0.02% 0.03% 0.05% 0.1% 0.2% 0.3% 0.5% 1% 2% 3% 5% 10% 20% 30% 50% 100%");
    // Three decimals are kept below the whole-percent range, so 0.0002 rounds to 0.000 % rather
    // than vanishing.
    EXPECT_EQ (DistortionChart::percentLabel (0.0002f), "0.000%");
    EXPECT_EQ (DistortionChart::percentLabel (0.005f), "0.005%");
    EXPECT_EQ (DistortionChart::frequencyLabel (10000.0f), "10k");

    // The 1 % line (halfway up the four decades) is brighter than the 10 % line.
    const auto image = testgui::render (chart);
    // Four decades over 352 px give 88 px each. 1 % sits at 14 + 352 / 2 = 190, and 10 % sits one
    // decade higher at 190 − 88 = 102.
    EXPECT_FLOAT_EQ (chart.yForPct (1.0f), 190.0f);
    EXPECT_FLOAT_EQ (chart.yForPct (10.0f), 102.0f);
    // The expected colour is the grid colour composited over the background, and the tolerance of
    // 3 per channel absorbs blending rounding.
    VYR_EXPECT_COLOUR (image.getPixelAt (400, 190), testgui::over (background, juce::Colour (0xb238383a)), 3);
    VYR_EXPECT_COLOUR (image.getPixelAt (400, 102), testgui::over (background, juce::Colour (0x4c38383a)), 3);
    // The empty chart asks for a sweep and draws no curve.
    EXPECT_GT (testgui::countInk (image, {100, 180, 600, 40}, background, 60), 50);
    // No pixel near the THD green anywhere in the image means neither a curve nor a legend swatch
    // is drawn without a result.
    EXPECT_EQ (widgetimg::countNear (image, image.getBounds (), thdGreen, 10), 0);
    testgui::saveScreenshot (image, "distortion_chart_empty.png");
}

TEST_F (DistortionChartView, CurvesLegendAndNoiseFloor)
{
    auto r = flatResult ();
    r.thdPct[32] = 0.0f; // a gap the line runs straight across
    r.h2Pct.pop_back (); // a curve of the wrong length is not drawn
    chart.setResult (r);
    const auto image = testgui::render (chart);
    testgui::saveScreenshot (image, "distortion_chart_curves.png");

    const int y1 = (int) chart.yForPct (1.0f);
    // Checking the blanked point's own column shows that the line bridges the zero instead of
    // dropping toward the axis. The ±2 px rows and tolerance 40 allow for antialiasing.
    for (float hz : {60.0f, 300.0f, (float) r.freqs[32], 1500.0f})
    {
        const int x = (int) chart.xForHz (hz);
        EXPECT_NE (widgetimg::findInColumn (image, x, y1 - 2, y1 + 2, thdGreen, 40), -1) << hz;
    }
    // H2 is missing from the plot (only its legend swatch shows), Rub & Buzz is there.
    EXPECT_EQ (widgetimg::countNear (image, {46, 40, 708, 326}, h2Blue, 30), 0);
    const int yRub = (int) chart.yForPct (0.05f);
    EXPECT_NE (widgetimg::findInColumn (image, (int) chart.xForHz (300.0f), yRub - 2, yRub + 2, rubRed, 40), -1);
    // Legend swatches from x = 96 along the top.
    VYR_EXPECT_COLOUR (image.getPixelAt (100, 21), thdGreen, 10);
    // Dashed noise floor: 4 px on, 4 px off.
    const int yFloor = (int) std::round (chart.yForPct (0.04f));
    // A column counts if any ink shows in a 3 px band around the floor row. An even 4-on-4-off
    // pattern inks half of the 64 columns, 32, and the slack of 9 covers antialiased dash ends.
    int on = 0;
    for (int x = 470; x < 470 + 64; ++x) // between the 500 Hz and 1 kHz grid lines
        on += testgui::countInk (image, {x, yFloor - 1, 1, 3}, background, 12) > 0 ? 1 : 0;
    EXPECT_NEAR (on, 32, 9);

    auto noFloor = flatResult ();
    noFloor.noiseFloorPct = 0.0f;
    chart.setResult (noFloor);
    const auto clean = testgui::render (chart);
    // A zero noise floor draws no dashed line at all, so the same band is empty.
    EXPECT_EQ (testgui::countInk (clean, {470, yFloor - 1, 64, 3}, background, 12), 0);

    chart.clear ();
    EXPECT_FALSE (chart.getResult ().valid);
    EXPECT_EQ (widgetimg::countNear (testgui::render (chart), {46, 40, 708, 326}, thdGreen, 10), 0);
}

TEST_F (DistortionChartView, ZoomPanAndWheelLimits)
{
    struct Step
    {
        const char* name;
        std::function<void ()> act;
        float minHz, maxHz, minPct, maxPct;
    };
    // The returned closure captures n and f by value, so it can be stored in the steps array and
    // run later.
    const auto repeat = [] (int n, std::function<void ()> f)
    {
        return [n, f]
        {
            for (int i = 0; i < n; ++i)
                f ();
        };
    };
    // The steps share one chart and run in order. Each reset restores 20 Hz to 5 kHz and 0.01 % to
    // 100 % before the next gesture.
    const Step steps[] = {
        {"X+ once about the geometric centre", [&] { chart.zoomFrequency (0.8f); },
         316.2278f * std::pow (20.0f / 316.2278f, 0.8f), 316.2278f * std::pow (5000.0f / 316.2278f, 0.8f), 0.01f,
         100.0f},
        {"X+ until the 1.05 span", repeat (200, [&] { chart.zoomFrequency (0.8f); }), 0.0f, 1.05f, 0.01f, 100.0f},
        {"X- until 5 Hz and 24 kHz", repeat (200, [&] { chart.zoomFrequency (1.25f); }), 5.0f, 24000.0f, 0.01f, 100.0f},
        {"double click resets",
         [&] {
             widgetimg::doubleClick (chart, {300, 200});
         },
         20, 5000, 0.01f, 100},
        {"Y+ until the 1.2 span", repeat (200, [&] { chart.zoomPercent (0.8f); }), 20, 5000, 0.0f, 1.2f},
        {"Y- until 0.0001 % and 200 %", repeat (200, [&] { chart.zoomPercent (1.25f); }), 20, 5000, 0.0001f, 200.0f},
        {"reset", [&] { chart.resetView (); }, 20, 5000, 0.01f, 100},
        {"drag right by half the plot: lower frequencies, stopped at 5 Hz",
         [&] {
             // Half the plot width is half the log span, a factor of √250. The upper end falls to
             // 5000 / √250 ≈ 316 Hz, while the lower end, which would reach about 1.26 Hz, stops
             // at 5 Hz.
             widgetimg::drag (chart, {400, 190}, {754, 190});
         },
         5.0f, 5000.0f / std::sqrt (250.0f), 0.01f, 100.0f},
        {"reset", [&] { chart.resetView (); }, 20, 5000, 0.01f, 100},
        {"drag down by a quarter: higher percentages by a decade",
         [&] {
             // 88 px is a quarter of 352, which is one decade. The lower end rises from 0.01 % to
             // 0.1 %, while the upper end, which would reach 1000 %, stops at 200 %.
             widgetimg::drag (chart, {400, 190}, {400, 278});
         },
         20, 5000, 0.1f, 200.0f},
        {"reset", [&] { chart.resetView (); }, 20, 5000, 0.01f, 100},
        {"wheel over the left margin does nothing",
         [&] {
             widgetimg::wheel (chart, {20, 190}, 1.0f);
         },
         20, 5000, 0.01f, 100},
        {"wheel below the plot does nothing",
         [&] {
             widgetimg::wheel (chart, {300, 380}, 1.0f);
         },
         20, 5000, 0.01f, 100},
        {"wheel up at the left edge zooms about 20 Hz",
         [&] {
             // x = 46 is the plot's left edge, so the zoom by 0.8 pivots on 20 Hz: the upper end
             // becomes 20 × 250^0.8.
             widgetimg::wheel (chart, {46, 190}, 1.0f);
         },
         20, 20.0f * std::pow (250.0f, 0.8f), 0.01f, 100},
        {"reset", [&] { chart.resetView (); }, 20, 5000, 0.01f, 100},
        {"ctrl-wheel down at 1 % zooms the percent axis out about 1 %",
         [&] {
             // y = 190 is the 1 % row, so zooming by 1.25 about 1 % gives 0.01^1.25 below and
             // 100^1.25 ≈ 316 above, capped at 200 %.
             widgetimg::wheel (chart, {300, 190}, -1.0f, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
         },
         20, 5000, std::pow (0.01f, 1.25f), std::pow (100.0f, 1.25f) > 200.0f ? 200.0f : std::pow (100.0f, 1.25f)},
    };
    for (const auto& s : steps)
    {
        s.act ();
        // A lower end of 0 asks only for the span ratio (repeated zooms drift with the limit).
        if (s.minHz > 0.0f)
        {
            EXPECT_NEAR (chart.minHz, s.minHz, s.minHz * 2e-3f) << s.name;
            EXPECT_NEAR (chart.maxHz, s.maxHz, s.maxHz * 2e-3f) << s.name;
        }
        else
        {
            EXPECT_NEAR (chart.maxHz / chart.minHz, s.maxHz, 1e-3f) << s.name;
        }
        if (s.minPct > 0.0f)
        {
            EXPECT_NEAR (chart.minPct, s.minPct, s.minPct * 2e-3f) << s.name;
            EXPECT_NEAR (chart.maxPct, s.maxPct, s.maxPct * 2e-3f) << s.name;
        }
        else
        {
            EXPECT_NEAR (chart.maxPct / chart.minPct, s.maxPct, 1e-3f) << s.name;
        }
    }
}

TEST_F (DistortionChartView, ZoomButtonsSitInThePlotCorners)
{
    auto* xPlus = testgui::findButton (chart, "X+");
    auto* yMinus = testgui::findButton (chart, "Y-");
    ASSERT_NE (xPlus, nullptr);
    ASSERT_NE (yMinus, nullptr);
    // X+ sits 44 px in from the plot's right edge (754) and 18 px up from its bottom (366). Y-
    // sits 24 px right of the left edge and 2 px below the top.
    EXPECT_EQ (xPlus->getBounds (), juce::Rectangle<int> (754 - 44, 366 - 18, 20, 16));
    EXPECT_EQ (yMinus->getBounds (), juce::Rectangle<int> (46 + 24, 14 + 2, 20, 16));
    xPlus->triggerClick ();
    // triggerClick delivers the click through the message loop, so the loop must run before the
    // zoom shows.
    testgui::pump (20);
    // Any zoom-in leaves the span below the default 5000 / 20 = 250.
    EXPECT_LT (chart.maxHz / chart.minHz, 250.0f);
}
