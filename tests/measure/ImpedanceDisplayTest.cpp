/*
 * Renders the impedance plot widget off screen and checks both its pixels and its view state. The
 * fixture sizes the widget to 800 x 400 so the plot area is fixed, and peakAt supplies a resonance
 * at 100 Hz on a 6 Ohm floor. The tests cover the empty prompt, autoscaling with Ohm grid steps
 * and labels, and where the curve, the reference lines and the phase land. They also cover how
 * zoom, pan, double click, reset and the mouse wheel move the frequency and Ohm ranges, and where
 * those ranges stop.
 */
#include "measure/ImpedanceDisplay.h"
#include "support/Gui.h"
#include "support/WidgetImages.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour background (0xff121214);
const juce::Colour zBlue (0xff64d2ff);

// A resonance of the given height at 100 Hz on a 6 Ohm floor, 1/12-octave points, phase +-60 degrees.
struct Curve
{
    std::vector<float> f, z, p;
};
// 121 points running ten octaves up from 20 Hz to 20480 Hz; the magnitude falls off as a Gaussian
// in octaves from 100 Hz, and the phase swings from +60 degrees below it to -60 degrees above it.
Curve peakAt (float top)
{
    Curve c;
    for (int i = 0; i <= 120; ++i)
    {
        const float hz = 20.0f * std::pow (2.0f, i / 12.0f);
        const float d = std::log2 (hz / 100.0f);
        c.f.push_back (hz);
        c.z.push_back (6.0f + (top - 6.0f) * std::exp (-d * d * 8.0f));
        c.p.push_back (60.0f * std::tanh (-d * 3.0f));
    }
    // 100 Hz falls between grid points (log2 5 * 12 is about 27.9), so the largest sample is
    // lifted to exactly top, the peak the autoscale cases rely on.
    c.z[(size_t) std::distance (c.z.begin (), std::max_element (c.z.begin (), c.z.end ()))] = top;
    return c;
}

struct ImpedanceDisplayView : ::testing::Test
{
    // Fonts are installed once for the whole suite so that labels and the empty-state text render.
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }
    void SetUp () override { display.setSize (800, 400); } // plot (50, 10, 700, 356)
    ImpedanceDisplay display;
};
} // namespace

TEST_F (ImpedanceDisplayView, EmptyAsksForAMeasurement)
{
    const auto image = testgui::render (display);
    EXPECT_FALSE (display.hasData ());
    // Ink in a box in the middle of the plot stands for the prompt text; no pixel anywhere may be
    // near the curve colour, since there is no curve.
    EXPECT_GT (testgui::countInk (image, {250, 180, 300, 40}, background, 40), 30);
    EXPECT_EQ (widgetimg::countNear (image, image.getBounds (), zBlue, 20), 0);
    testgui::saveScreenshot (image, "impedance_display_empty.png");
}

TEST_F (ImpedanceDisplayView, AutoscaleAndGridSteps)
{
    struct Case
    {
        float peak, top, step;
        const char* labels;
    };
    // Both cases divide the range from 0 to top into eight grid steps: 8 * 4 = 32 and 8 * 5.5 =
    // 44.
    const Case cases[] = {
        {25.0f, 32.0f, 4.0f, "0Ω 4Ω 8Ω 12Ω 16Ω 20Ω 24Ω 28Ω 32Ω"},
        {40.0f, 44.0f, 5.5f, "0Ω 5.5Ω 11Ω 16.5Ω 22Ω 27.5Ω 33Ω 38.5Ω 44Ω"},
    };
    for (const auto& c : cases)
    {
        const auto curve = peakAt (c.peak);
        display.setData (curve.f, curve.z, curve.p);
        EXPECT_FLOAT_EQ (display.autoMaxOhms, c.top) << c.peak;
        EXPECT_FLOAT_EQ (display.maxOhms, c.top) << c.peak;
        EXPECT_FLOAT_EQ (display.ohmGridStep (), c.step) << c.peak;
        juce::StringArray labels;
        for (float v : display.ohmAxis ().ticks (c.step))
            labels.add (ImpedanceDisplay::ohmLabel (v, c.step));
        EXPECT_EQ (labels.joinIntoString (" "), juce::String::fromUTF8 (c.labels)) << c.peak;
    }
    // A narrow view steps by half an Ohm and shows a decimal.
    display.minOhms = 0.0f;
    display.maxOhms = 3.0f;
    EXPECT_FLOAT_EQ (display.ohmGridStep (), 0.5f);
    EXPECT_EQ (ImpedanceDisplay::ohmLabel (0.0f, 0.5f), juce::String::fromUTF8 ("0.0Ω"));
    EXPECT_EQ (ImpedanceDisplay::ohmLabel (1.5f, 0.5f), juce::String::fromUTF8 ("1.5Ω"));
    juce::StringArray hz;
    // Of the 1, 2, 5 decade values, only those inside the 20 Hz to 20 kHz axis appear, both ends
    // included.
    for (float f : display.frequencyAxis ().decadeValues ({1, 2, 5}, 0, 4))
        hz.add (ImpedanceDisplay::frequencyLabel (f));
    EXPECT_EQ (hz.joinIntoString (" "), "20 50 100 200 500 1k 2k 5k 10k 20k");
}

TEST_F (ImpedanceDisplayView, CurveReferenceLinesAndPhase)
{
    const auto curve = peakAt (25.0f);
    display.setData (curve.f, curve.z, curve.p);
    auto image = testgui::render (display);
    testgui::saveScreenshot (image, "impedance_display_curve.png");
    // The curve at its peak (100 Hz, 25 Ohm) and on its floor (10 kHz, 6 Ohm).
    const auto x = display.frequencyAxis ();
    const auto y = display.ohmAxis ();
    // findInColumn scans a 7-pixel band around the expected y in the curve's x column; -1 means no
    // pixel there is near the curve colour.
    EXPECT_NE (widgetimg::findInColumn (image, (int) x.toPixel (100.0f), (int) y.toPixel (25.0f) - 3,
                                        (int) y.toPixel (25.0f) + 3, zBlue, 40),
               -1);
    EXPECT_NE (widgetimg::findInColumn (image, (int) x.toPixel (10000.0f), (int) y.toPixel (6.0f) - 3,
                                        (int) y.toPixel (6.0f) + 3, zBlue, 40),
               -1);
    // The 8 Ohm reference line, brighter than the grid, away from the curve.
    const int y8 = (int) std::floor (y.toPixel (8.0f));
    VYR_EXPECT_COLOUR (image.getPixelAt ((int) x.toPixel (3000.0f) + 3, y8),
                       testgui::over (testgui::over (background, juce::Colour (0x15ffffff)), juce::Colour (0x40ffffff)),
                       4);

    // Zoomed to 0..6 Ohm the 8 Ohm line is gone.
    display.minOhms = 0.0f;
    display.maxOhms = 6.0f;
    image = testgui::render (display);
    const int y4 = (int) std::floor (display.ohmAxis ().toPixel (4.0f));
    // With the range at 0..6 Ohm, the 4 Ohm row still shows both layers.
    VYR_EXPECT_COLOUR (image.getPixelAt ((int) x.toPixel (3000.0f) + 3, y4),
                       testgui::over (testgui::over (background, juce::Colour (0x15ffffff)), juce::Colour (0x40ffffff)),
                       4);
    // Across the plot's rows 10 to 365 in this column, no pixel may match the line layer over bare
    // background.
    for (int row = 10; row < 366; ++row)
        EXPECT_FALSE (testgui::near (image.getPixelAt ((int) x.toPixel (3000.0f) + 3, row),
                                     testgui::over (background, juce::Colour (0x40ffffff)), 2))
            << row;

    // Phase: +-90 degrees at +-0.45 of the height about the middle, clamped beyond.
    struct Case
    {
        float degrees, y;
    };
    // The middle is 10 + 356 / 2 = 188, and 0.45 * 356 = 160.2; 400 and -400 degrees land at 8 and
    // 368, two pixels beyond the plot's top and bottom edges.
    for (const Case c : {Case{0.0f, 188.0f}, Case{90.0f, 188.0f - 160.2f}, Case{-90.0f, 188.0f + 160.2f},
                         Case{400.0f, 8.0f}, Case{-400.0f, 368.0f}})
        EXPECT_NEAR (display.yForPhase (c.degrees), c.y, 1e-3f) << c.degrees;
}

TEST_F (ImpedanceDisplayView, ZoomPanAndWheelLimits)
{
    const auto curve = peakAt (25.0f);
    display.setData (curve.f, curve.z, curve.p);
    struct Step
    {
        const char* name;
        std::function<void ()> act;
        float minHz, maxHz, minOhms, maxOhms;
    };
    // Wraps an action so that a single step applies it n times, which drives a zoom into its
    // limit.
    const auto repeat = [] (int n, std::function<void ()> f)
    {
        return [n, f]
        {
            for (int i = 0; i < n; ++i)
                f ();
        };
    };
    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
    // Worked numbers, with the plot 356 pixels high and the reset view at 0..32 Ohm. Zooming by
    // 0.8 about the middle, 16, gives a 25.6 span: 3.2..28.8. y = 277 is 8 Ohm, and 0.8 about it
    // gives 1.6..27.2. An 89-pixel drag is a quarter of the height, 8 Ohm. A 200-pixel drag up
    // moves 32 * 200 / 356 Ohm, but the bottom stops at 0 while the top still moves.
    const Step steps[] = {
        {"Y+ about the middle", [&] { display.zoomOhms (0.8f); }, 20, 20000, 3.2f, 28.8f},
        {"Y- until 0 and 4000 Ohm", repeat (100, [&] { display.zoomOhms (1.25f); }), 20, 20000, 0.0f, 4000.0f},
        {"double click",
         [&] {
             widgetimg::doubleClick (display, {300, 200});
         },
         20, 20000, 0, 32},
        {"Y+ down to a 1 Ohm span", repeat (100, [&] { display.zoomOhms (0.8f); }), 20, 20000, -1.0f, 1.0f},
        {"reset", [&] { display.resetView (); }, 20, 20000, 0, 32},
        {"X- until 10 Hz and 24 kHz", repeat (100, [&] { display.zoomFrequency (1.25f); }), 10, 24000, 0, 32},
        {"reset", [&] { display.resetView (); }, 20, 20000, 0, 32},
        {"drag down by a quarter: higher values",
         [&] {
             widgetimg::drag (display, {400, 100}, {400, 189});
         },
         20, 20000, 8.0f, 40.0f},
        {"drag up past 0 stops the bottom at 0",
         [&] {
             widgetimg::drag (display, {400, 300}, {400, 100});
         },
         20, 20000, 0.0f, 40.0f - 32.0f * 200.0f / 356.0f},
        {"reset", [&] { display.resetView (); }, 20, 20000, 0, 32},
        {"wheel over the left margin",
         [&] {
             // x = 49 and x = 750 lie just outside the plot's columns 50..749, and y = 366 lies
             // just below its rows, so these wheel events leave the view unchanged.
             widgetimg::wheel (display, {49, 200}, 1.0f);
         },
         20, 20000, 0, 32},
        {"wheel over the right margin",
         [&] {
             widgetimg::wheel (display, {750, 200}, 1.0f);
         },
         20, 20000, 0, 32},
        {"wheel below the plot",
         [&] {
             widgetimg::wheel (display, {300, 366}, 1.0f);
         },
         20, 20000, 0, 32},
        {"ctrl-wheel at 8 Ohm",
         [&] {
             widgetimg::wheel (display, {300, 277}, 1.0f, ctrl);
         },
         20, 20000, 1.6f, 27.2f},
        {"reset", [&] { display.resetView (); }, 20, 20000, 0, 32},
        {"wheel at the left edge zooms about 20 Hz",
         [&] {
             // At the left edge the wheel zooms about 20 Hz: the three decades shrink to 0.8 of
             // their span, so the top becomes 20 * 1000^0.8, about 5024 Hz.
             widgetimg::wheel (display, {50, 200}, 1.0f);
         },
         20, 20.0f * std::pow (1000.0f, 0.8f), 0, 32},
    };
    for (const auto& s : steps)
    {
        s.act ();
        // Frequencies are checked to 0.2 % of the expected value; Ohms are checked to an absolute
        // 0.02.
        EXPECT_NEAR (display.minHz, s.minHz, s.minHz * 2e-3f) << s.name;
        EXPECT_NEAR (display.maxHz, s.maxHz, s.maxHz * 2e-3f) << s.name;
        if (s.minOhms >= 0.0f)
        {
            EXPECT_NEAR (display.minOhms, s.minOhms, 0.02f) << s.name;
            EXPECT_NEAR (display.maxOhms, s.maxOhms, 0.02f) << s.name;
        }
        else // repeated zooms drift with the limit: only the span is fixed
        {
            EXPECT_NEAR (display.maxOhms - display.minOhms, s.maxOhms, 1e-3f) << s.name;
        }
    }
}
