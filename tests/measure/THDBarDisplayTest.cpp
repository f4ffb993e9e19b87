/*
 * Renders THDBarDisplay into snapshots at fixed sizes and checks single pixels: the prompt drawn
 * when there are no bars, bar heights for levels inside, below and above the dB range, the colour
 * cycle, and where nine bars fall. Each snapshot is also written as a PNG into the test output
 * directory so it can be looked at. The helpers build a bar from its order and level in dB, and
 * find the top edge of a coloured bar in one pixel column.
 */
#include "measure/THDBarDisplay.h"

#include <gtest/gtest.h>

namespace
{
void save (const juce::Image& image, const char* name)
{
    const juce::File dir (VYR_TEST_OUTPUT_DIR);
    dir.createDirectory ();
    const auto file = dir.getChildFile (name);
    // JUCE's FileOutputStream writes at the end of an existing file, so an old image is deleted
    // first to keep the PNG from being appended to it.
    file.deleteFile ();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat ().writeImageToStream (image, out);
}

THDBarDisplay::Bar bar (int order, float levelDb)
{
    THDBarDisplay::Bar b;
    b.order = order;
    b.frequencyHz = 1000.0f * (float) order;
    b.levelDb = levelDb;
    // The percentage comes from the level in dB as 100·10^(dB/20): -40 dB gives 1 % and an
    // amplitude of 0.01.
    b.percent = 100.0f * std::pow (10.0f, levelDb / 20.0f);
    b.amplitude = b.percent / 100.0f;
    return b;
}

// Topmost row in column x whose pixel has the colour, or -1.
int topOf (const juce::Image& image, int x, juce::Colour colour)
{
    // Scanning from the top down makes the first match the bar's upper edge.
    for (int y = 0; y < image.getHeight (); ++y)
        if (image.getPixelAt (x, y) == colour)
            return y;
    return -1;
}
} // namespace

TEST (THDBarDisplay, PromptWithoutBars)
{
    THDBarDisplay display;
    display.setSize (600, 300);
    auto image = display.createComponentSnapshot (display.getLocalBounds ());
    save (image, "thd_bar_prompt.png");
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (0xff121214)); // no frame around the prompt
    EXPECT_EQ (image.getPixelAt (300, 30), juce::Colour (0xff121214));
    // Counts pixels in a 300 × 20 band around the centre that differ from the background, as
    // evidence that some prompt text was drawn without depending on the exact glyphs.
    int textPixels = 0;
    for (int x = 150; x < 450; ++x)
        for (int y = 140; y < 160; ++y)
            textPixels += image.getPixelAt (x, y) != juce::Colour (0xff121214) ? 1 : 0;
    EXPECT_GT (textPixels, 50);
}

TEST (THDBarDisplay, BarsHeightsAndColours)
{
    THDBarDisplay display;
    display.setSize (600, 300);
    std::vector<THDBarDisplay::Bar> bars;
    bars.push_back (bar (2, -40.0f));
    bars.push_back (bar (3, -100.0f)); // below -80: 2 px
    bars.push_back (bar (4, 3.0f));    // above 0: capped at 85 %
    display.setResults (bars, 1.0f, "THD", "H");
    auto image = display.createComponentSnapshot (display.getLocalBounds ());
    save (image, "thd_bar_three.png");

    // W 600, H 300: w 584, header 24, footer 16, plot 244, baseline 276; centres at 146 + 8, 292 + 8, 438 + 8.
    const int baseline = 276;
    const float ph = 244.0f;
    const int offset = 19; // inside the bar (half width 23.7), outside the percent text
    // -40 dB sits halfway through the -80..0 dB range, so the expected top is 276 − 244·0.5·0.85 ≈
    // 172.3; the one-pixel tolerance allows for antialiased edges.
    EXPECT_NEAR (topOf (image, 154 + offset, THDBarDisplay::barColour (0)), baseline - ph * 0.5f * 0.85f, 1.0f);
    EXPECT_NEAR (topOf (image, 300 + offset, THDBarDisplay::barColour (1)), baseline - 2, 1.0f);
    EXPECT_NEAR (topOf (image, 446 + offset, THDBarDisplay::barColour (2)), baseline - ph * 0.85f, 1.0f);
    // The bar fills the row just above the baseline, and the row below it is checked to be a
    // different colour, so bars stand on the baseline without crossing it.
    EXPECT_EQ (image.getPixelAt (154, baseline - 1), THDBarDisplay::barColour (0));
    EXPECT_EQ (image.getPixelAt (154, baseline + 1).getARGB () == THDBarDisplay::barColour (0).getARGB (), false);

    // Frame at 0x9938383a over the background.
    const auto frame = image.getPixelAt (1, 150);
    // The frame colour is translucent, so the expected pixel is that colour composited over the
    // opaque background, and each channel is allowed one step of rounding.
    const auto expected = juce::Colour (0xff121214).overlaidWith (juce::Colour (0x9938383a));
    EXPECT_NEAR (frame.getRed (), expected.getRed (), 1);
    EXPECT_NEAR (frame.getGreen (), expected.getGreen (), 1);
    EXPECT_NEAR (frame.getBlue (), expected.getBlue (), 1);
}

TEST (THDBarDisplay, BarColoursCycleThroughNine)
{
    EXPECT_EQ (THDBarDisplay::barColour (0), juce::Colour (0xff4fc3f7));
    EXPECT_EQ (THDBarDisplay::barColour (8), juce::Colour (0xffe879f9));
    // Index 9 wraps round to the colour of index 0.
    EXPECT_EQ (THDBarDisplay::barColour (9), juce::Colour (0xff4fc3f7));
}

TEST (THDBarDisplay, NineHarmonicsScreenshot)
{
    THDBarDisplay display;
    display.setSize (900, 400);
    std::vector<THDBarDisplay::Bar> bars;
    for (int k = 2; k <= 10; ++k)
        bars.push_back (bar (k, -40.0f - 6.0f * (float) (k - 2)));
    display.setResults (bars, 1.012f, "THD", "H");
    auto image = display.createComponentSnapshot (display.getLocalBounds ());
    save (image, "thd_bar_nine.png");
    for (int i = 0; i < 9; ++i)
    {
        // With 9 bars across 900 − 16 = 884 pixels, centres fall at (i + 1)·884/10 + 8, so the
        // first bar is at 96.
        const int centre = (i + 1) * 884 / 10 + 8;
        // The row checked is just above the baseline at 8 + 24 + 344. Even the weakest bar, at -88
        // dB, is below -80 and so still drawn 2 px tall, which puts its colour on that row.
        EXPECT_EQ (image.getPixelAt (centre, 8 + 24 + 344 - 1), THDBarDisplay::barColour (i)) << i;
    }
}
