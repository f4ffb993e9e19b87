/*
 * Draws the stored bars as a chart. setResults replaces the bars, total, title and prefix, then
 * repaints. paint lays out a header with the total, a plot area, and a row of order labels beneath
 * it. With no bars it shows only a prompt, worded for intermodulation when the title is "IMD" and
 * for harmonics otherwise.
 */
#include "measure/THDBarDisplay.h"

#include <algorithm>

void THDBarDisplay::setResults (const std::vector<Bar>& newBars, float newTotalPercent, const juce::String& newTitle,
                                const juce::String& newPrefix)
{
    bars = newBars;
    totalPercent = newTotalPercent;
    title = newTitle;
    prefix = newPrefix;
    repaint ();
}

juce::String THDBarDisplay::promptText () const
{
    return "Press Start to measure " + juce::String (title == "IMD" ? "intermodulation products" : "harmonics");
}

juce::Colour THDBarDisplay::barColour (int index)
{
    static constexpr juce::uint32 colours[] = {0xff4fc3f7, 0xfff59e0b, 0xffa78bfa, 0xff6bcb77, 0xfff87171,
                                               0xff60a5fa, 0xff34d399, 0xfffbbf24, 0xffe879f9};
    // The index wraps over the nine entries, so a tenth bar reuses the first bar's colour.
    return juce::Colour (colours[index % 9]);
}

void THDBarDisplay::paint (juce::Graphics& g)
{
    const int width = getWidth ();
    const int height = getHeight ();
    g.fillAll (juce::Colour (0xff121214));

    if (bars.empty ())
    {
        g.setColour (juce::Colour (0xff6e6e76));
        g.setFont (juce::Font ());
        g.drawText (promptText (), getLocalBounds (), juce::Justification::centred);
        return;
    }

    // Every side keeps an 8 px margin, and the remaining height splits into a header of up to 24
    // px, a label row of up to 16 px and the plot between them. For a 200 px high display this
    // gives q 184, hh 24, fh 16, ph 144 and a baseline y0 of 176.
    const int n = (int) bars.size ();
    const int w = std::max (0, width - 16);
    const int q = std::max (0, height - 16);
    const int hh = std::min (q, 24);
    const int fh = std::min (q - hh, 16);
    const int ph = q - hh - fh;
    const int y0 = 8 + hh + ph;

    for (int i = 0; i < n; ++i)
    {
        const auto& bar = bars[(size_t) i];
        // Bars sit at equal spacing with n+1 gaps across the inner width, and each bar is 65% of a
        // gap wide.
        const float centre = (float) ((i + 1) * w) / (float) (n + 1) + 8.0f;
        const int labelX = (int) centre;
        const float barWidth = 0.65f * (float) w / (float) (n + 1);
        // The level is clamped to -80..0 dB and maps linearly to 0..85% of the plot height; -40 dB
        // with ph 144 gives 61.2 px. The 2 px minimum keeps a silent bar visible.
        const float barHeight =
            std::max (2.0f, (float) ph * (juce::jlimit (-80.0f, 0.0f, bar.levelDb) + 80.0f) / 80.0f * 0.85f);
        const float top = (float) y0 - barHeight;
        const auto colour = barColour (i);

        g.setColour (colour);
        g.fillRect (centre - barWidth / 2.0f, top, barWidth, barHeight);

        g.setColour (juce::Colour (0xff6e6e76));
        g.setFont (juce::Font (9.0f));
        g.drawText (prefix + juce::String (bar.order), labelX - 16, y0, 32, fh, juce::Justification::centred);

        g.setColour (colour);
        g.setFont (juce::Font (7.5f));
        // The percentage sits 12 px above the bar top but never rises into the header.
        g.drawText (juce::String (bar.percent, 2) + "%", labelX - 18, std::max (hh + 8, (int) top - 12), 36, 12,
                    juce::Justification::centred);
    }

    g.setColour (juce::Colour (0xff0a84ff));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (title + " = " + juce::String (totalPercent, 3) + "%", 12, 8, 240, hh, juce::Justification::centredLeft);

    g.setColour (juce::Colour (0x9938383a));
    g.drawRect (1, 1, std::max (0, width - 2), std::max (0, height - 2), 1);
}
