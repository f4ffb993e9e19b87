/*
 * Checks a two-lane strip that draws phase above coherence on a shared logarithmic frequency axis
 * between minHz and maxHz. getPhaseLane and getCoherenceLane give the layout, and xForFrequency
 * maps a frequency into a lane. setData, the zoom buttons, drag and wheel all act on the same
 * view. Each test compares pixels or view bounds with values worked out from those lanes.
 */
#include "widgets/PhaseCoherenceStrip.h"

#include "support/WidgetImages.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace widgetimg;

namespace
{
const juce::Colour yellow (0xffffd60a);

std::vector<float> constantCurve (int n, float value)
{
    return std::vector<float> ((size_t) n, value);
}
} // namespace

TEST (PhaseCoherenceStripTest, LanesFollowTheLayout)
{
    PhaseCoherenceStrip s;
    s.setSize (600, 200);
    // At 600 x 200 the lanes start at x 42 and leave 4 px on the right. The 14 px between y 98 and
    // 112 carry the frequency labels.
    EXPECT_EQ (s.getPhaseLane (), juce::Rectangle<int> (42, 2, 554, 96));
    EXPECT_EQ (s.getCoherenceLane (), juce::Rectangle<int> (42, 112, 554, 86));
    s.showCoherence = false;
    // Without coherence the phase lane grows to 182 px and still leaves 16 px below it.
    EXPECT_EQ (s.getPhaseLane (), juce::Rectangle<int> (42, 2, 554, 182));

    PhaseCoherenceStrip tiny;
    // An 8 x 4 strip has no usable lane. Drag, wheel and paint must then leave the default 20 Hz
    // view in place.
    tiny.setSize (8, 4);
    EXPECT_EQ (tiny.getPhaseLane ().getWidth (), 0);
    EXPECT_EQ (tiny.getPhaseLane ().getHeight (), 0);
    EXPECT_EQ (tiny.getCoherenceLane ().getHeight (), 0);
    drag (tiny, {1.0f, 1.0f}, {5.0f, 1.0f});
    wheel (tiny, {1.0f, 1.0f}, 1.0f);
    EXPECT_FLOAT_EQ (tiny.minHz, 20.0f);
    (void) render (tiny);
}

TEST (PhaseCoherenceStripTest, PhaseAndCoherenceDrawWhereTheyBelong)
{
    PhaseCoherenceStrip s;
    s.setSize (800, 240);
    s.setData (constantCurve (8193, 90.0f), constantCurve (8193, 0.5f), 48000.0);
    const auto img = render (s);
    saveScreenshot (img, "PhaseCoherenceStrip");

    const auto phase = s.getPhaseLane ();
    const int x = (int) s.xForFrequency (1000.0f, phase);
    // A phase of 90 lands 270/360 of the way up, so the lane runs from -180 at the bottom to +180
    // at the top.
    const int expectedY = (int) std::lround (phase.getBottom () - 270.0 / 360.0 * phase.getHeight ());
    EXPECT_NEAR (findInColumn (img, x, phase.getY (), phase.getBottom (), yellow, 80), expectedY, 1);

    // Coherence area below 0.5, empty above.
    const auto coh = s.getCoherenceLane ();
    const auto fill = juce::Colour (0xff121214).overlaidWith (juce::Colour (0x5934d399));
    // At coherence 0.5 the fill reaches half the lane: a quarter up from the bottom is inside it,
    // and an eighth down from the top is outside.
    const int below = coh.getBottom () - coh.getHeight () / 4;
    const int above = coh.getY () + coh.getHeight () / 8;
    EXPECT_TRUE (isNear (img.getPixelAt (x + 3, below), fill, 4));
    EXPECT_TRUE (isNear (img.getPixelAt (x + 3, above), juce::Colour (0xff121214), 4));

    // The frequency labels sit in the band between the lanes; "20k" at the
    // right end stays whole inside the strip.
    const juce::Colour muted (0xff6e6e76);
    const juce::Rectangle<int> band (0, phase.getBottom () + 1, s.getWidth (), coh.getY () - phase.getBottom () - 1);
    // The rightmost label must fall within the last 40 px yet leave the final 3 px empty.
    EXPECT_GT (countNear (img, band.withTrimmedLeft (s.getWidth () - 40), muted, 60), 5);
    EXPECT_EQ (countNear (img, band.withTrimmedLeft (s.getWidth () - 3), muted, 60), 0);
    EXPECT_GT (countNear (img,
                          band.withWidth ((int) s.xForFrequency (1000.0f, phase) + 12)
                              .withTrimmedLeft ((int) s.xForFrequency (1000.0f, phase) - 12),
                          muted, 60),
               2);
}

TEST (PhaseCoherenceStripTest, OneValueDrawsNoCurveAndNoArea)
{
    PhaseCoherenceStrip s;
    s.setSize (800, 240);
    // A single value makes no segment, so neither lane draws anything.
    s.setData ({90.0f}, {0.9f}, 48000.0);
    const auto img = render (s);
    EXPECT_EQ (countNear (img, s.getPhaseLane (), yellow, 40), 0);
    const auto fill = juce::Colour (0xff121214).overlaidWith (juce::Colour (0x5934d399));
    EXPECT_EQ (countNear (img, s.getCoherenceLane ().reduced (2), fill, 4), 0);
}

TEST (PhaseCoherenceStripTest, ZeroSampleRateMeans48k)
{
    PhaseCoherenceStrip s;
    s.setData ({1.0f, 2.0f}, {}, 0.0);
    EXPECT_EQ (s.sampleRate, 48000.0);
    s.setData ({1.0f, 2.0f}, {}, 44100.0);
    EXPECT_EQ (s.sampleRate, 44100.0);
}

TEST (PhaseCoherenceStripTest, ZoomLimitsAndDataKeepTheView)
{
    PhaseCoherenceStrip s;
    s.setSize (600, 200);
    for (int i = 0; i < 60; ++i)
        s.zoom.onZoomX (0.8f);
    EXPECT_NEAR (s.maxHz / s.minHz, 1.05f, 1e-4f);

    s.setData (constantCurve (100, 0.0f), constantCurve (100, 1.0f), 48000.0);
    EXPECT_NEAR (s.maxHz / s.minHz, 1.05f, 1e-4f);

    for (int i = 0; i < 60; ++i)
        s.zoom.onZoomX (1.25f);
    // Zooming out is bounded at 10 Hz and 24000 Hz, and a double click returns to 20 Hz..20 kHz.
    EXPECT_FLOAT_EQ (s.minHz, 10.0f);
    EXPECT_FLOAT_EQ (s.maxHz, 24000.0f);

    doubleClick (s, {100.0f, 50.0f});
    EXPECT_FLOAT_EQ (s.minHz, 20.0f);
    EXPECT_FLOAT_EQ (s.maxHz, 20000.0f);
}

TEST (PhaseCoherenceStripTest, ButtonsAreXOnly)
{
    PhaseCoherenceStrip s;
    s.setSize (600, 200);
    EXPECT_EQ (s.getNumChildComponents (), 2);
    s.zoom.xPlus.triggerClick ();
    pump ();
    // The two children are the x zoom buttons. xPlus narrows the default three decades to 3 x 0.8
    // = 2.4.
    EXPECT_NEAR (std::log10 (s.maxHz / s.minHz), 3.0f * 0.8f, 1e-4f);
}

TEST (PhaseCoherenceStripTest, PanAndWheel)
{
    PhaseCoherenceStrip s;
    s.setSize (600, 200);
    const float w = (float) s.getPhaseLane ().getWidth ();
    drag (s, {300.0f, 50.0f}, {300.0f + w / 3.0f, 50.0f});
    // A third of the lane is one decade down; the lower end stops at 10 Hz.
    EXPECT_FLOAT_EQ (s.minHz, 10.0f);
    // Three decades span the lane, so a third of its width is one decade. The upper end falls from
    // 20000 to about 2000, while the lower end stops at 10 Hz instead of 2.
    EXPECT_NEAR (s.maxHz, 2000.0f, 20.0f); // the pointer moves in whole pixels

    PhaseCoherenceStrip z;
    z.setSize (600, 200);
    const float px = 42.0f + w / 2.0f;
    const float before = 20.0f * std::pow (1000.0f, 0.5f);
    wheel (z, {px, 50.0f}, 1.0f);
    EXPECT_NEAR (std::log10 (z.maxHz / z.minHz), 2.4f, 1e-3f);
    // A wheel step at mid-lane scales the log span by 0.8 and keeps the geometric centre, 20
    // sqrt(1000) or about 632 Hz, under the pointer.
    EXPECT_NEAR (z.minHz * std::pow (z.maxHz / z.minHz, 0.5f), before, 0.05f);
}
