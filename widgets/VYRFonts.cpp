/*
 * Supplies the Hangul face names, sets the sans face as the default look and feel's sans-serif
 * default, and builds chart fonts from the mono face.
 */
#include "widgets/VYRFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vyrfonts
{
const char* sansFaceName () noexcept
{
    return "NanumGothic";
}
const char* monoFaceName () noexcept
{
    return "NanumGothicCoding";
}

void installDefaultFaces ()
{
    // Only the sans face becomes a default; the mono face is reached only through chartFont.
    juce::LookAndFeel::getDefaultLookAndFeel ().setDefaultSansSerifTypefaceName (sansFaceName ());
}

juce::Font chartFont (float height, int styleFlags)
{
    return juce::Font (monoFaceName (), height, styleFlags);
}
} // namespace vyrfonts
