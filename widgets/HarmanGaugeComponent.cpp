/*
 * Paints the score dial in layers: shadow disc, rim, face, three coloured band arcs, ticks every
 * 20 with labels, the needle, the hub, the number and the caption. All sizes scale from r, which
 * is 0.34 of the smaller side. setScore stores the value and sets hasScore. clearScore only drops
 * the flag, so getScore still returns the last score. The static helpers map a value to an angle
 * and to one of the three colours, and paint uses them for arcs, ticks and needle alike.
 */
#include "widgets/HarmanGaugeComponent.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
const juce::Colour mutedText (0xff6e6e76);
} // namespace

void HarmanGaugeComponent::setScore (float newScore)
{
    score = newScore;
    hasScore = true;
    repaint ();
}

void HarmanGaugeComponent::clearScore ()
{
    hasScore = false;
    repaint ();
}

float HarmanGaugeComponent::angleForValue (float value)
{
    // Values are clamped to 0..100 first, so the needle stops at either end. For example, 50 gives
    // 3π/4 + 3π/4 = 3π/2, which points straight left.
    return 3.0f * pi / 4.0f + 3.0f * pi / 2.0f * juce::jlimit (0.0f, 1.0f, value / 100.0f);
}

juce::Colour HarmanGaugeComponent::colourForScore (float value)
{
    // Comparisons are strict, so exactly 70 is orange and exactly 40 is red, matching the band
    // edges below.
    if (value > 70.0f)
        return juce::Colour (0xff30d158);
    if (value > 40.0f)
        return juce::Colour (0xffff9f0a);
    return juce::Colour (0xffff453a);
}

void HarmanGaugeComponent::paint (juce::Graphics& g)
{
    const float cx = (float) getWidth () / 2.0f;
    const float cy = (float) getHeight () / 2.0f;
    const float r = 0.34f * (float) std::min (getWidth (), getHeight ());

    auto pointAt = [cx, cy] (float angle, float radius)
    { return juce::Point<float> (cx + radius * std::sin (angle), cy - radius * std::cos (angle)); };
    auto circle = [cx, cy] (float radius)
    { return juce::Rectangle<float> (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius); };

    g.setColour (juce::Colour (0x8c000000));
    g.fillEllipse (circle (r + 8.0f));
    g.setColour (juce::Colour (0x9938383a));
    g.drawEllipse (circle (r + 6.0f), 1.5f);
    g.setColour (juce::Colour (0xeb2c2c2e));
    g.fillEllipse (circle (r));

    struct Band
    {
        float from, to;
        juce::uint32 colour;
    };
    // These edges match the thresholds in colourForScore, so the needle takes the colour of the
    // band it points into.
    static const Band bands[] = {{0.0f, 40.0f, 0xffff453a}, {40.0f, 70.0f, 0xffff9f0a}, {70.0f, 100.0f, 0xff30d158}};
    // The stroke is 0.14 r wide around radius 0.86 r, so it covers 0.79 r to 0.93 r. The ticks and
    // the needle tip are placed to fit that span.
    const juce::PathStrokeType bandStroke (0.14f * r, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    for (const auto& band : bands)
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, 0.86f * r, 0.86f * r, 0.0f, angleForValue (band.from), angleForValue (band.to),
                           true);
        // Bands are strong with a score and faint without one.
        g.setColour (juce::Colour (band.colour).withAlpha ((juce::uint8) (hasScore ? 0xd9 : 0x2e)));
        g.strokePath (arc, bandStroke);
    }

    g.setFont (juce::Font (11.0f, juce::Font::bold));
    for (int v = 0; v <= 100; v += 20)
    {
        const float a = angleForValue ((float) v);
        g.setColour (juce::Colour (0xd9ffffff));
        // Each tick runs from just inside the band's inner edge to 5 pixels beyond its outer edge.
        g.drawLine (juce::Line<float> (pointAt (a, 0.79f * r - 2.0f), pointAt (a, 0.93f * r + 5.0f)), 1.8f);
        const auto labelAt = pointAt (a, 0.93f * r + 13.0f);
        g.setColour (mutedText);
        g.drawText (juce::String (v), juce::Rectangle<int> ((int) labelAt.x - 16, (int) labelAt.y - 8, 32, 16),
                    juce::Justification::centred, false);
    }

    // The colour is computed even without a score, but it is only used when hasScore is set.
    const juce::Colour scoreColour = colourForScore (score);
    if (hasScore)
    {
        const float a = angleForValue (score);
        juce::Path needle;
        // The needle starts 0.16 r behind the centre, on the opposite side, to form a short tail
        // through the hub. Its tip at 0.78 r stops just inside the band arc.
        needle.startNewSubPath (pointAt (a + pi, 0.16f * r));
        needle.lineTo (pointAt (a, 0.78f * r));
        g.setColour (scoreColour);
        g.strokePath (needle, juce::PathStrokeType (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (hasScore ? juce::Colours::white : juce::Colours::white.withAlpha ((juce::uint8) 0x59));
    g.fillEllipse (circle (7.0f));
    g.setColour (hasScore ? scoreColour : mutedText);
    g.fillEllipse (circle (3.5f));

    g.setFont (juce::Font (0.42f * r, juce::Font::bold));
    // The cast truncates, so a score of 72.8 shows as "72".
    g.drawText (hasScore ? juce::String ((int) score) : juce::String ("--"),
                juce::Rectangle<int> ((int) (cx - r), (int) (cy + 0.12f * r), (int) (2.0f * r), (int) (0.5f * r)),
                juce::Justification::centred, false);

    g.setFont (juce::Font (0.13f * r));
    // Without a score the caption turns orange and shows the no-signal text.
    g.setColour (hasScore ? mutedText : juce::Colour (0xffff9f0a));
    g.drawText (hasScore ? juce::String ("HARMAN SCORE") : juce::String::fromUTF8 ("신호 없음"),
                juce::Rectangle<int> ((int) (cx - r), (int) (cy + 0.56f * r), (int) (2.0f * r), (int) (0.2f * r)),
                juce::Justification::centred, false);
}
