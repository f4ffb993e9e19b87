/*
 * Checks a round score dial for values 0 to 100: how a score maps to a needle angle and a colour,
 * where the needle is drawn, and how the coloured bands change once the score is cleared. The
 * helpers paint the dial over black and sample single pixels at a fraction of its radius, which is
 * 0.34 times the shorter side. Every expected point comes from the same angleForValue the
 * component uses. Angles run clockwise from straight up, because x adds the sine and y subtracts
 * the cosine.
 */
#include "widgets/HarmanGaugeComponent.h"

#include "support/WidgetImages.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace widgetimg;

namespace
{
const juce::Colour green (0xff30d158), orange (0xffff9f0a), red (0xffff453a);

// The pixel on the needle at 55 % of R for a value.
// The dial draws no background of its own: render it over black, as its pages do.
juce::Image renderOnBlack (HarmanGaugeComponent& g)
{
    juce::Image img (juce::Image::ARGB, g.getWidth (), g.getHeight (), true);
    juce::Graphics gr (img);
    gr.fillAll (juce::Colours::black);
    g.paintEntireComponent (gr, false);
    return img;
}

// At 300 x 300 the radius is 102 px, so the sample lies 56.1 px from the centre along the value's
// angle.
juce::Colour needlePixel (const juce::Image& img, const HarmanGaugeComponent& g, float value)
{
    const float r = 0.34f * (float) std::min (g.getWidth (), g.getHeight ());
    const float a = HarmanGaugeComponent::angleForValue (value);
    const float x = g.getWidth () / 2.0f + 0.55f * r * std::sin (a);
    const float y = g.getHeight () / 2.0f - 0.55f * r * std::cos (a);
    return img.getPixelAt ((int) std::lround (x), (int) std::lround (y));
}
} // namespace

TEST (HarmanGaugeComponentTest, AnglesAndColours)
{
    const float pi = juce::MathConstants<float>::pi;
    // The scale sweeps 1.5 pi: 0 sits at 0.75 pi, 50 at 1.5 pi and 100 at 2.25 pi, and values
    // outside 0..100 are held at the ends.
    EXPECT_NEAR (HarmanGaugeComponent::angleForValue (0.0f), 0.75f * pi, 1e-5f);
    EXPECT_NEAR (HarmanGaugeComponent::angleForValue (50.0f), 1.5f * pi, 1e-5f);
    EXPECT_NEAR (HarmanGaugeComponent::angleForValue (100.0f), 2.25f * pi, 1e-5f);
    EXPECT_NEAR (HarmanGaugeComponent::angleForValue (120.0f), 2.25f * pi, 1e-5f);
    EXPECT_NEAR (HarmanGaugeComponent::angleForValue (-5.0f), 0.75f * pi, 1e-5f);

    // The thresholds are strict, so green needs more than 70 and orange more than 40: 70.0 is
    // orange and 40.0 is red.
    const std::pair<float, juce::Colour> cases[] = {{70.1f, green}, {70.0f, orange}, {40.1f, orange},
                                                    {40.0f, red},   {0.0f, red},     {100.0f, green}};
    for (const auto& [v, c] : cases)
        EXPECT_EQ (HarmanGaugeComponent::colourForScore (v), c) << v;
}

TEST (HarmanGaugeComponentTest, NeedlePointsAtTheScoreInItsColour)
{
    const struct
    {
        float score, drawnAt;
        juce::Colour colour;
    } cases[] = {{85.0f, 85.0f, green}, {70.0f, 70.0f, orange},  {55.0f, 55.0f, orange},
                 {20.0f, 20.0f, red},   {120.0f, 100.0f, green}, {-5.0f, 0.0f, red}};
    for (const auto& c : cases)
    {
        HarmanGaugeComponent g;
        g.setSize (300, 300);
        // getScore returns the raw value, while the needle is drawn at the clamped one, as the 120
        // and -5 cases show.
        g.setScore (c.score);
        EXPECT_EQ (g.getScore (), c.score);
        const auto img = renderOnBlack (g);
        // 33 points turn the needle by 33 x 1.5 pi / 100, about half a pi. The step goes toward
        // the middle so the probe stays on the 0..100 arc.
        EXPECT_TRUE (isNear (needlePixel (img, g, c.drawnAt), c.colour, 10)) << c.score;
        // Nothing of the needle a quarter turn away.
        EXPECT_FALSE (isNear (needlePixel (img, g, c.drawnAt + (c.drawnAt < 50 ? 33.0f : -33.0f)), c.colour, 30))
            << c.score;
    }
}

TEST (HarmanGaugeComponentTest, BandsAreBrightWithScoreAndFaintWithout)
{
    HarmanGaugeComponent g;
    g.setSize (400, 260); // wider than high: the dial stays round and centred
    g.setScore (82.0f);
    const auto shown = renderOnBlack (g);
    saveScreenshot (shown, "HarmanGauge_82");

    // The dial sizes itself by the 260 px height, so r is 88.4 px around the centre (200, 130).
    const float r = 0.34f * 260.0f;
    auto bandPixel = [&] (const juce::Image& img, float value)
    {
        const float a = HarmanGaugeComponent::angleForValue (value);
        return img.getPixelAt ((int) std::lround (200.0f + 0.86f * r * std::sin (a)),
                               (int) std::lround (130.0f - 0.86f * r * std::cos (a)));
    };
    // The face is black under a dark translucent layer and then a grey one. Bands are sampled at
    // 0.86 r on top of it.
    const auto face =
        juce::Colours::black.overlaidWith (juce::Colour (0x8c000000)).overlaidWith (juce::Colour (0xeb2c2c2e));
    // With a score the bands sit over the face at alpha 0xd9, and without one at 0x2e.
    EXPECT_TRUE (isNear (bandPixel (shown, 30.0f), face.overlaidWith (red.withAlpha ((juce::uint8) 0xd9)), 6));
    EXPECT_TRUE (isNear (bandPixel (shown, 55.0f), face.overlaidWith (orange.withAlpha ((juce::uint8) 0xd9)), 6));
    EXPECT_TRUE (isNear (bandPixel (shown, 90.0f), face.overlaidWith (green.withAlpha ((juce::uint8) 0xd9)), 6));

    g.clearScore ();
    EXPECT_FALSE (g.getHasScore ());
    const auto cleared = renderOnBlack (g);
    saveScreenshot (cleared, "HarmanGauge_none");
    EXPECT_TRUE (isNear (bandPixel (cleared, 30.0f), face.overlaidWith (red.withAlpha ((juce::uint8) 0x2e)), 6));
    EXPECT_TRUE (isNear (bandPixel (cleared, 90.0f), face.overlaidWith (green.withAlpha ((juce::uint8) 0x2e)), 6));
    // No needle: the point on the old needle shows the face.
    const float a = HarmanGaugeComponent::angleForValue (82.0f);
    const auto p = cleared.getPixelAt ((int) std::lround (200.0f + 0.55f * r * std::sin (a)),
                                       (int) std::lround (130.0f - 0.55f * r * std::cos (a)));
    EXPECT_TRUE (isNear (p, face, 4));
    // The orange caption "신호 없음" below the number.
    const juce::Rectangle<int> caption ((int) (200 - r), (int) (130 + 0.56f * r), (int) (2 * r), (int) (0.2f * r));
    // The caption box lies below the centre, from 0.56 r down for 0.2 r, and only the cleared dial
    // puts orange there.
    EXPECT_GT (countNear (cleared, caption, orange, 40), 10);
    EXPECT_EQ (countNear (shown, caption, orange, 40), 0);
}
