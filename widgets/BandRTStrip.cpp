/*
 * Paints reverberation times per octave band: a title, then either a placeholder when bands is
 * empty, or one column per band. Each column has a bar scaled to the longest valid T20, the value
 * in seconds above it and the centre frequency below it.
 */
#include "widgets/BandRTStrip.h"

#include <algorithm>

juce::Colour BandRTStrip::barColour (float seconds)
{
    // Under 0.35 s, under 0.6 s, and 0.6 s or more pick the three colours, so exactly 0.35 s
    // already takes the second.
    if (seconds < 0.35f)
        return juce::Colour (0xff30d158);
    if (seconds < 0.6f)
        return juce::Colour (0xffff9f0a);
    return juce::Colour (0xffff453a);
}

juce::String BandRTStrip::bandLabel (float centreHz)
{
    // The int cast truncates, so 1000 gives "1k", 8000 gives "8k" and 500 stays "500".
    if (centreHz >= 1000.0f)
        return juce::String ((int) (centreHz / 1000.0f)) + "k";
    return juce::String ((int) centreHz);
}

void BandRTStrip::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff121214));
    // The content area sits inside a 6 px margin on every side and never goes negative for a tiny
    // component.
    const int W = std::max (0, getWidth () - 12);
    const int H = std::max (0, getHeight () - 12);
    const int titleHeight = std::min (H, 15);

    g.setColour (juce::Colour (0xff9a9aa2));
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (juce::String::fromUTF8 ("옥타브 밴드별 T20 (초)"), 6, 6, W, titleHeight,
                juce::Justification::centredLeft, true);

    const int R = H - titleHeight;
    const int top = titleHeight + 6;
    if (bands.empty ())
    {
        g.setColour (juce::Colour (0xff6e6e76));
        g.setFont (juce::Font (11.0f));
        g.drawText (juce::String::fromUTF8 ("측정을 시작하면 밴드별 잔향시간이 표시됩니다."), 6, top, W, R,
                    juce::Justification::centred, true);
        return;
    }

    // Scale to the longest valid band, at least 0.1 s.
    float longest = 0.1f;
    for (const auto& b : bands)
        if (b.t20Valid)
            longest = std::max (longest, b.t20Ms / 1000.0f);

    // For example, a width of 172 with 8 bands gives W 160, 20 px columns and 17 px bars with 3 px
    // gaps.
    const float column = (float) W / (float) bands.size ();
    // The label and value rows each take up to 13 px of what the title leaves; e.g. a height of
    // 112 gives H 100, R 85, top 21 and bars from 34 to 93 (59 px).
    const int labelRow = std::min (R, 13);
    const int valueRow = std::min (R - labelRow, 13);
    const float barTop = (float) (top + valueRow);
    const float barBottom = (float) (top + R - labelRow);
    const float barArea = barBottom - barTop;
    const float width = column - 3.0f;

    for (size_t i = 0; i < bands.size (); ++i)
    {
        const auto& b = bands[i];
        const float x = 6.0f + (float) i * column;
        const juce::Rectangle<float> valueRect (x, (float) top, width, (float) valueRow);
        if (b.t20Valid)
        {
            const float seconds = b.t20Ms / 1000.0f;
            // The 2 px minimum keeps a very short T20 visible, and the clamp stops a negative T20
            // from reaching below the baseline.
            const float h = std::max (2.0f, barArea * std::clamp (seconds / longest, 0.0f, 1.0f));
            g.setColour (barColour (seconds));
            g.fillRoundedRectangle (x, barBottom - h, width, h, 3.0f);
            g.setColour (juce::Colours::white);
            g.setFont (juce::Font (10.5f, juce::Font::bold));
            g.drawText (juce::String (seconds, 2), valueRect, juce::Justification::centred, true);
        }
        else
        {
            g.setColour (juce::Colour (0xff6e6e76));
            g.setFont (juce::Font (10.5f));
            g.drawText ("-", valueRect, juce::Justification::centred, true);
        }
        g.setColour (juce::Colour (0xff6e6e76));
        g.setFont (juce::Font (9.5f));
        g.drawText (bandLabel (b.centreHz), juce::Rectangle<float> (x, barBottom, width, (float) labelRow),
                    juce::Justification::centred, true);
    }
}
