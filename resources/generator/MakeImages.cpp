// Draws the splash logo (1024 x 1024), the product image the sidebar and the
// mode window show (256 x 256) and the window icon (256 x 256) as PNG files.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>

namespace
{
// violet and teal form the horizontal accent gradient used on the border, the cone and the sweep;
// night is the dark end of the tile's fill.
const juce::Colour violet (0xff7c3aed);
const juce::Colour teal (0xff00c9a7);
const juce::Colour night (0xff08101c);

// A rounded tile with sound waves leaving a speaker cone and a sweep trace,
// in the splash's violet-to-teal gradient.
void drawEmblem (juce::Graphics& g, float size, bool withName)
{
    // All geometry is in fractions of s, so the 1024 and 256 images are the same drawing at
    // different scales.
    const float s = size;
    // The tile is inset by 4% on each side: about 10 px at 256 and 41 px at 1024.
    const auto tile = juce::Rectangle<float> (0.0f, 0.0f, s, s).reduced (s * 0.04f);
    const float corner = s * 0.2f;

    // The tile's fill runs diagonally, from the lighter colour at the top-left to night at the
    // bottom-right.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff142540), tile.getX (), tile.getY (), night,
                                             tile.getRight (), tile.getBottom (), false));
    g.fillRoundedRectangle (tile, corner);

    juce::ColourGradient accent (violet, tile.getX (), tile.getCentreY (), teal, tile.getRight (), tile.getCentreY (),
                                 false);
    g.setGradientFill (accent);
    // The border is inset by 1.2% of s so its stroke, 1.8% wide, stays on the tile.
    g.drawRoundedRectangle (tile.reduced (s * 0.012f), corner, s * 0.018f);

    // Speaker cone on the left.
    const float cy = withName ? s * 0.42f : s * 0.5f;
    // With the name, the picture is raised (cy 0.42 instead of 0.5) to leave the band from 0.72 to
    // 0.92 free for the text.
    const float cx = s * 0.28f;
    juce::Path cone;
    // A narrow magnet block from cx - 0.10 to cx - 0.04 at 12% height, flaring to a mouth 30% tall
    // at cx + 0.06.
    cone.startNewSubPath (cx - s * 0.10f, cy - s * 0.06f);
    cone.lineTo (cx - s * 0.04f, cy - s * 0.06f);
    cone.lineTo (cx + s * 0.06f, cy - s * 0.15f);
    cone.lineTo (cx + s * 0.06f, cy + s * 0.15f);
    cone.lineTo (cx - s * 0.04f, cy + s * 0.06f);
    cone.lineTo (cx - s * 0.10f, cy + s * 0.06f);
    cone.closeSubPath ();
    g.setGradientFill (accent);
    g.fillPath (cone);

    // Three waves.
    for (int i = 0; i < 3; ++i)
    {
        // Radii of 0.14, 0.23 and 0.32 of s. The arcs are centred on the cone's mouth and span 0.3
        // pi to 0.7 pi, measured clockwise from twelve o'clock, which puts them around three
        // o'clock.
        const float r = s * (0.14f + 0.09f * (float) i);
        juce::Path arc;
        arc.addCentredArc (cx + s * 0.06f, cy, r, r, 0.0f, juce::MathConstants<float>::pi * 0.30f,
                           juce::MathConstants<float>::pi * 0.70f, true);
        // The first wave is pure teal at full alpha; the third is two thirds of the way to violet
        // at alpha 0.56.
        g.setColour (teal.interpolatedWith (violet, (float) i / 3.0f).withAlpha (1.0f - 0.22f * (float) i));
        g.strokePath (arc,
                      juce::PathStrokeType (s * 0.028f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // A rising sweep along the bottom of the emblem.
    juce::Path sweep;
    const float x0 = s * 0.14f, x1 = s * 0.86f;
    const float base = withName ? s * 0.66f : s * 0.8f;
    const float amp = s * 0.035f;
    for (int k = 0; k <= 400; ++k)
    {
        const float t = (float) k / 400.0f;
        // The phase grows exponentially, from 0 at t = 0 to 6 pi (e^2.2 - 1), about 151 rad or 24
        // cycles, at t = 1. The waves therefore crowd to the right like a rising sweep, while
        // their amplitude grows from 0.4 to 1.0 of amp.
        const float phase = 2.0f * juce::MathConstants<float>::pi * 3.0f * (std::exp (t * 2.2f) - 1.0f);
        const float y = base - amp * std::sin (phase) * (0.4f + 0.6f * t);
        const float x = x0 + (x1 - x0) * t;
        if (k == 0)
            sweep.startNewSubPath (x, y);
        else
            sweep.lineTo (x, y);
    }
    g.setGradientFill (accent);
    g.strokePath (sweep,
                  juce::PathStrokeType (s * 0.012f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    if (withName)
    {
        g.setColour (juce::Colour (0xffe8f0ff));
        g.setFont (juce::Font ("NanumGothic", s * 0.17f, juce::Font::bold));
        g.drawText ("VYR", juce::Rectangle<float> (0.0f, s * 0.72f, s, s * 0.2f), juce::Justification::centred, false);
    }
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // Deleting first is needed because a JUCE FileOutputStream writes at the end of an existing
    // file, which would leave the old bytes in front of the new PNG.
    file.deleteFile ();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk () && png.writeImageToStream (image, out);
}

juce::Image render (int size, bool withName)
{
    // Cleared to transparent, so the corners outside the rounded tile stay see-through.
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    drawEmblem (g, (float) size, withName);
    return image;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: vyr_make_images <resources folder>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI init;
    // A relative argument is taken from the working directory.
    const juce::File dir (juce::File::getCurrentWorkingDirectory ().getChildFile (argv[1]));
    bool ok = writePng (render (1024, true), dir.getChildFile ("splash_logo.png"));
    // ok is tested after each write, so every image is attempted even when an earlier one failed.
    ok = writePng (render (256, true), dir.getChildFile ("product.png")) && ok;
    ok = writePng (render (256, false), dir.getChildFile ("app_icon.png")) && ok;
    std::cout << (ok ? "written to " : "failed: ") << dir.getFullPathName () << "\n";
    // The exit code is 0 only when all three files were written, 1 when any failed and 2 for a
    // missing argument.
    return ok ? 0 : 1;
}
