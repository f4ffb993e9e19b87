/*
 * Tests SMChart, a plot component with several view types, by calling its zoom, pan, wheel and
 * double-click handlers directly with synthetic mouse events and then reading its public ranges,
 * stored-trace map and spectrogram row buffer. The drawing checks render the chart into an image
 * through testgui. They then read pixels at positions taken from the chart's own xToPixel and
 * yToPixel, so they follow its axis mapping rather than fixed coordinates. The fonts are installed
 * once for the suite, before any test draws text.
 */
#include "levels/SMChart.h"

#include "support/Gui.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Builds an event at (x, y) in c's coordinates with c as both source and target, the same point
// and current time for the press and the event, full pressure and the given click count, so
// handlers can be called without a real mouse.
juce::MouseEvent eventAt (juce::Component& c, float x, float y, juce::ModifierKeys mods = {}, int clicks = 1)
{
    return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), {x, y}, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &c, &c, juce::Time::getCurrentTime (), {x, y}, juce::Time::getCurrentTime (), clicks,
                             false);
}

// Only the vertical delta is set; value initialisation leaves every other wheel field zero.
juce::MouseWheelDetails wheel (float dy)
{
    juce::MouseWheelDetails w{};
    w.deltaY = dy;
    return w;
}

SMTrace traceOf (std::vector<float> data, juce::uint32 colour, const juce::String& name, bool impulse = false)
{
    SMTrace t;
    t.data = std::move (data);
    t.colour = colour;
    t.name = name;
    t.isImpulse = impulse;
    return t;
}
} // namespace

class SMChartTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }
};

TEST_F (SMChartTest, DefaultRangesZoomButtonsAndLimits)
{
    SMChart chart (smMagnitude);
    chart.setSize (800, 300);
    // At 800x300 the plot leaves 44 px at the left, 26 px at the top for the strip holding the
    // type box, 4 px at the right and 18 px at the bottom.
    EXPECT_EQ (chart.plotArea (), juce::Rectangle<int> (44, 26, 752, 256));
    // The box id is the view type plus one, so the magnitude view shows id 2.
    EXPECT_EQ (chart.typeBox.getSelectedId (), 2);
    EXPECT_EQ (chart.typeBox.getBounds (), juce::Rectangle<int> (682, 3, 116, 20));

    // triggerClick delivers the click asynchronously, so the message loop is pumped before the
    // range is read. Zooming in keeps the geometric centre of about 632 Hz and shrinks the
    // three-decade span by 0.8: 632/10^1.2 ≈ 39.9 and 632·10^1.2 ≈ 10024.
    chart.zoom.xPlus.triggerClick ();
    testgui::pump (20);
    EXPECT_NEAR (chart.xMin, 39.9f, 0.1f);
    EXPECT_NEAR (chart.xMax, 10024.0f, 5.0f);
    chart.resetRanges ();
    // Zooming out by 1.25 from 20..20000 would reach about 8.4 Hz and 47 kHz, but the range stops
    // at 10 Hz and 25 kHz.
    chart.zoomX (1.25f);
    EXPECT_FLOAT_EQ (chart.xMin, 10.0f);
    EXPECT_FLOAT_EQ (chart.xMax, 25000.0f);

    struct Case
    {
        SMChartType type;
        float x0, x1, y0, y1;
    };
    const Case defaults[] = {{smImpulse, -5, 80, -1.2f, 1.2f},   {smMagnitude, 20, 20000, -80, 15},
                             {smPhase, 20, 20000, -180, 180},    {smCoherence, 20, 20000, 0, 1},
                             {smGroupDelay, 20, 20000, -20, 20}, {smSpectrum, 20, 20000, -80, 15},
                             {smSpectrogram, 20, 20000, -90, 0}};
    for (const auto& d : defaults)
    {
        // setType takes the box id, one more than the enum value, and puts the ranges back to that
        // view's defaults even after the zooms above.
        chart.setType ((int) d.type + 1);
        EXPECT_EQ (chart.getType (), d.type);
        EXPECT_EQ (chart.typeBox.getSelectedId (), (int) d.type + 1);
        EXPECT_FLOAT_EQ (chart.xMin, d.x0);
        EXPECT_FLOAT_EQ (chart.xMax, d.x1);
        EXPECT_FLOAT_EQ (chart.yMin, d.y0);
        EXPECT_FLOAT_EQ (chart.yMax, d.y1);
    }
    // An id past the last view, 9 here, still ends on the spectrogram.
    chart.setType (9);
    EXPECT_EQ (chart.getType (), smSpectrogram);

    // Zooming far in stops at each view's smallest span.
    chart.setType (3);
    // Id 3 is the phase view: forty halvings of its 360-degree span would go far below 20 degrees,
    // so the span must rest at that floor.
    for (int i = 0; i < 40; ++i)
        chart.zoomY (0.5f);
    EXPECT_NEAR (chart.yMax - chart.yMin, 20.0f, 1e-3f);
    // Id 1 is the impulse view, whose floors are a span of 2 on the x axis and 0.2 on the y axis.
    chart.setType (1);
    for (int i = 0; i < 40; ++i)
    {
        chart.zoomX (0.5f);
        chart.zoomY (0.5f);
    }
    EXPECT_NEAR (chart.xMax - chart.xMin, 2.0f, 1e-3f);
    EXPECT_NEAR (chart.yMax - chart.yMin, 0.2f, 1e-3f);
}

TEST_F (SMChartTest, DragWheelAndDoubleClick)
{
    SMChart chart (smMagnitude);
    chart.setSize (800, 300);
    // 752 px for this 800 px wide chart, as the first test shows.
    const float w = (float) chart.plotArea ().getWidth ();

    // Dragging right by the full plot width divides both ends by 1000: 10..20 Hz after the limits.
    chart.mouseDown (eventAt (chart, 100.0f, 100.0f));
    chart.mouseDrag (eventAt (chart, 100.0f + w, 100.0f));
    EXPECT_FLOAT_EQ (chart.xMin, 10.0f);
    EXPECT_NEAR (chart.xMax, 20.0f, 1e-3f);

    // A double-click in the top strip does not reset; below it does.
    chart.mouseDoubleClick (eventAt (chart, 100.0f, 10.0f));
    EXPECT_FLOAT_EQ (chart.xMin, 10.0f);
    // The reset brings back the magnitude defaults of 20..20000 Hz.
    chart.mouseDoubleClick (eventAt (chart, 100.0f, 100.0f));
    EXPECT_FLOAT_EQ (chart.xMin, 20.0f);
    EXPECT_FLOAT_EQ (chart.xMax, 20000.0f);

    // A press in the top strip starts no pan.
    chart.mouseDown (eventAt (chart, 100.0f, 10.0f));
    chart.mouseDrag (eventAt (chart, 300.0f, 100.0f));
    EXPECT_FLOAT_EQ (chart.xMin, 20.0f);

    // The wheel zooms about the frequency under the pointer; with Ctrl about the level there.
    const float px = chart.xToPixel (1000.0f);
    chart.mouseWheelMove (eventAt (chart, px, 100.0f), wheel (1.0f));
    EXPECT_NEAR (chart.xToPixel (1000.0f), px, 0.05f);
    // A wheel step of +1 scales the logarithmic span by 0.82, from ln(1000) to 0.82·ln(1000).
    EXPECT_NEAR (std::log (chart.xMax / chart.xMin), 0.82 * std::log (1000.0), 1e-3);
    const float py = chart.yToPixel (-20.0f);
    // With Ctrl and a step of -1 the level span grows by 1.22, from the default 95 dB (-80..15) to
    // about 115.9 dB, while the -20 dB level under the pointer keeps its pixel row.
    chart.mouseWheelMove (eventAt (chart, px, py, juce::ModifierKeys::ctrlModifier), wheel (-1.0f));
    EXPECT_NEAR (chart.yToPixel (-20.0f), py, 0.05f);
    EXPECT_NEAR (chart.yMax - chart.yMin, 95.0f * 1.22f, 1e-3f);
    // y = 5 lies in the top strip, where the wheel changes nothing.
    chart.mouseWheelMove (eventAt (chart, px, 5.0f), wheel (1.0f));
    EXPECT_NEAR (chart.yMax - chart.yMin, 95.0f * 1.22f, 1e-3f);
}

TEST_F (SMChartTest, StoredTracesByNameAndSpectrogramRows)
{
    SMChart chart (smMagnitude);
    // Traces are keyed by the string passed here; a successful rename changes both the key and the
    // trace's own name field.
    chart.setStoredTrace ("Stored 1", traceOf ({1, 2}, 0xfffbbf24, "Stored 1"));
    chart.setStoredTrace ("Stored 2", traceOf ({3, 4}, 0xff34d399, "Stored 2"));
    chart.renameStoredTrace ("Stored 1", "Stored 2"); // taken: both keep their keys
    ASSERT_EQ (chart.getStoredTraces ().size (), 2u);
    EXPECT_EQ (chart.getStoredTraces ().at ("Stored 1").data[0], 1.0f);
    chart.renameStoredTrace ("Stored 1", "Door");
    EXPECT_EQ (chart.getStoredTraces ().at ("Door").name, "Door");
    EXPECT_EQ (chart.getStoredTraces ().count ("Stored 1"), 0u);
    chart.setStoredTraceColour ("Door", juce::Colour (0xff2dd4bf));
    // Traces start visible, as Door shows below.
    chart.setStoredTraceVisible ("Stored 2", false);
    EXPECT_EQ (chart.getStoredTraces ().at ("Door").colour, 0xff2dd4bfu);
    EXPECT_FALSE (chart.getStoredTraces ().at ("Stored 2").visible);
    EXPECT_TRUE (chart.getStoredTraces ().at ("Door").visible);
    chart.removeStoredTrace ("Door");
    EXPECT_EQ (chart.getStoredTraces ().size (), 1u);

    // 600 rows of 8193 bins at 48 kHz, row i filled with -i.
    for (int i = 0; i < 600; ++i)
        chart.pushSpectrogramRow (std::vector<float> (8193, (float) -i), 48000.0);
    // Only the newest 512 rows are kept, so the oldest left is row 600 - 512 = 88, holding -88.
    EXPECT_EQ (chart.spectrogramRows.size (), 512u);
    EXPECT_EQ (chart.spectrogramRows.front ()[0], -88.0f);
    // 239 equals (int)(log2(1000)·24), the band count spectrogramRow yields for 24 bands per
    // octave in the processing test.
    EXPECT_EQ (chart.spectrogramRows.back ().size (), 239u);
    // A row of four values, eight bins or fewer, is stored as given.
    chart.pushSpectrogramRow ({1, 2, 3, 4}, 48000.0);
    EXPECT_EQ (chart.spectrogramRows.back (), (std::vector<float>{1, 2, 3, 4}));
}

TEST_F (SMChartTest, SpectrogramColourStops)
{
    // Inputs clamp to 0..1: 0 and -1 give the same dark colour, and 1 and 2 give white. NaN also
    // yields white.
    EXPECT_EQ (spectrogramColour (0.0f), juce::Colour (0, 0, 40));
    EXPECT_EQ (spectrogramColour (-1.0f), juce::Colour (0, 0, 40));
    EXPECT_EQ (spectrogramColour (0.48f), juce::Colour (0, 200, 0));
    EXPECT_EQ (spectrogramColour (1.0f), juce::Colour (255, 255, 255));
    EXPECT_EQ (spectrogramColour (2.0f), juce::Colour (255, 255, 255));
    EXPECT_EQ (spectrogramColour (0.05f), juce::Colour (0, 0, 110));
    EXPECT_EQ (spectrogramColour (std::nanf ("")), juce::Colours::white);
}

TEST_F (SMChartTest, ImpulseAgainstAReferenceAndPhaseWrapDrawn)
{
    SMChart impulse (smImpulse);
    impulse.setSize (600, 240);
    std::vector<float> ir (2000, 0.0f);
    ir[240] = 1.0f; // peak at 5 ms into the window
    SMTrace t = traceOf (ir, 0xff4fc3f7, "Measurement", true);
    t.delayMs = 3.2f;
    t.peakSample = 240.0f;
    impulse.setLiveTrace (t);
    // The impulse axis is measured from the reference delay, so the peak with delayMs 3.2 is drawn
    // at 3.2 - 2.0.
    impulse.setReferenceDelay (2.0f);
    impulse.xMin = -20.0f; // the marker away from the zoom buttons
    impulse.xMax = 20.0f;

    // The peak sits at +1.20 ms, its marker amber at the height of 1.0.
    auto image = testgui::render (impulse);
    testgui::saveScreenshot (image, "smchart_impulse_reference.png");
    // The marker's pixel comes from the chart's own mapping, rounded to whole pixels.
    const int mx = juce::roundToInt (impulse.xToPixel (1.2f)), my = juce::roundToInt (impulse.yToPixel (1.0f));
    VYR_EXPECT_COLOUR (image.getPixelAt (mx, my), juce::Colour (0xfffbbf24), 10);
    // A 40x14 box starting 6 px right of and 10 px above the marker, where its label would sit,
    // must hold more than ten pixels counted by countInk against the given background colour.
    EXPECT_GT (testgui::countInk (image, {mx + 6, my - 10, 40, 14}, juce::Colour (0xff050d17)), 10);

    // A phase that wraps from +179 to -179 is not joined across the plot.
    SMChart phase (smPhase);
    phase.setSize (600, 240);
    std::vector<float> p (8193);
    for (size_t i = 0; i < p.size (); ++i)
        p[i] = i < 4000 ? 179.0f : -179.0f;
    phase.setLiveTrace (traceOf (p, 0xff4fc3f7, "Measurement"));
    image = testgui::render (phase);
    // Bin 4000 of 8193 spanning 0..24000 Hz lies at 4000·24000/8192 ≈ 11719 Hz, the first bin at
    // -179 degrees.
    const int wrapX = juce::roundToInt (phase.xToPixel (4000.0f * 24000.0f / 8192.0f));
    const int midY = juce::roundToInt (phase.yToPixel (0.0f));
    int live = 0;
    // The column is scanned 60 px each side of the 0-degree row, away from the ±179 lines
    // themselves, so only a segment joining them would put the live colour there.
    for (int y = midY - 60; y <= midY + 60; ++y)
        live += testgui::near (image.getPixelAt (wrapX, y), juce::Colour (0xff4fc3f7), 40) ? 1 : 0;
    EXPECT_EQ (live, 0);
    testgui::saveScreenshot (image, "smchart_phase_wrap.png");
}

TEST_F (SMChartTest, SpectrogramPutsAToneOnItsFrequencyAtAnyRate)
{
    for (double rate : {44100.0, 96000.0})
    {
        SMChart chart (smSpectrogram);
        chart.setSize (600, 300);
        // Before any row is pushed, the chart draws a hint inside the plot, found here as ink
        // against the background.
        auto image = testgui::render (chart);
        const auto plot = chart.plotArea ();
        EXPECT_GT (testgui::countInk (image, plot.reduced (100, 60), juce::Colour (0xff020810), 8), 0); // the hint

        const int n = 8193;
        std::vector<float> s ((size_t) n, -100.0f);
        // The 1 kHz bin: the bin width rate/2/8192 is about 2.69 Hz at 44.1 kHz and 5.86 Hz at 96
        // kHz, giving bins 372 and 171.
        s[(size_t) std::lround (1000.0 / (rate / 2.0 / (n - 1)))] = -10.0f;
        for (int i = 0; i < 50; ++i)
            chart.pushSpectrogramRow (s, rate);
        image = testgui::render (chart);
        testgui::saveScreenshot (image, "smchart_spectrogram_" + juce::String ((int) rate) + ".png");

        // The 1 kHz grid line and the tone's band share their height.
        const float fraction = std::log (1000.0f / 20.0f) / std::log (1000.0f);
        const int toneY = plot.getBottom () - (int) ((float) plot.getHeight () * fraction);
        // The spectrogram's default level range is -90..0 dB, so the -10 dB tone maps to (-10 +
        // 90)/90 = 80/90 on the colour scale.
        const auto hot = spectrogramColour (80.0f / 90.0f);
        int hotRows = 0, hotNear = 0;
        // Only the centre column is examined; every row in the tone's colour must lie within 2 px
        // of toneY.
        for (int y = plot.getY (); y < plot.getBottom (); ++y)
            if (testgui::near (image.getPixelAt (plot.getCentreX (), y), hot, 12))
            {
                ++hotRows;
                hotNear += std::abs (y - toneY) <= 2 ? 1 : 0;
            }
        EXPECT_GT (hotRows, 0) << rate;
        EXPECT_EQ (hotNear, hotRows) << rate;
    }
}
