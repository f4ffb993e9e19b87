#pragma once

#include <juce_graphics/juce_graphics.h>

// Font faces with Hangul. JUCE 7 has no glyph fallback, and every font resolves
// through the framework's default look and feel, so the Hangul-capable faces
// must be made the defaults there before anything draws text.
namespace vyrfonts
{
// The sans-serif face every text uses ("NanumGothic").
const char* sansFaceName () noexcept;
// The monospaced face with Hangul that chart labels use ("NanumGothicCoding").
const char* monoFaceName () noexcept;

// Makes the sans-serif face the default of the framework's default look and
// feel. Safe to call more than once; call it before the first window opens.
void installDefaultFaces ();

// A plain font of the given height in the monospaced Hangul face.
juce::Font chartFont (float height, int styleFlags = juce::Font::plain);
} // namespace vyrfonts
