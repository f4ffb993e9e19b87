#include "support/Gui.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

namespace
{
// The glyph numbers the font's typeface gives each character; 0 is the
// "missing glyph" box that JUCE draws without complaint.
juce::Array<int> glyphsOf (const juce::Font& font, const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getTypefacePtr ()->getGlyphPositions (text, glyphs, offsets);
    return glyphs;
}
} // namespace

TEST (Fonts, DefaultFaceDrawsHangul)
{
    vyrfonts::installDefaultFaces ();
    const auto korean = juce::String::fromUTF8 ("채널선택필요준비중");

    for (const auto& font : {juce::Font (15.0f), juce::Font (13.0f, juce::Font::bold), vyrfonts::chartFont (12.0f)})
    {
        EXPECT_TRUE (font.getTypefacePtr ()->getName ().startsWith ("NanumGothic"))
            << font.getTypefacePtr ()->getName ();
        const auto glyphs = glyphsOf (font, korean);
        ASSERT_EQ (glyphs.size (), korean.length ());
        for (int g : glyphs)
            EXPECT_GT (g, 0);
    }

    // Distinct syllables give distinct glyphs (missing glyphs would all be the same box).
    const auto glyphs = glyphsOf (juce::Font (15.0f), juce::String::fromUTF8 ("준비"));
    EXPECT_NE (glyphs[0], glyphs[1]);

    // And they draw ink.
    juce::Image img (juce::Image::ARGB, 200, 40, true);
    {
        juce::Graphics g (img);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (20.0f));
        g.drawText (juce::String::fromUTF8 ("준비 중"), 0, 0, 200, 40, juce::Justification::centred);
    }
    EXPECT_GT (testgui::countInk (img, img.getBounds (), juce::Colours::black), 80);
}
