/*
 * Gives the program's standard controls a dark, rounded look: the constructor fills the colour
 * table, and the overrides draw buttons, toggles, sliders, combo boxes, labels, text editors,
 * popup menus and scrollbars from those colours. Corner radii come from cornerRadius, which caps
 * the radius at 35% of the shorter side so small controls stay rounded without overlapping arcs.
 * Shared colours and two geometry helpers sit in an anonymous namespace used only by this file's
 * methods.
 */
#include "shell/VYRLookAndFeel.h"

namespace
{
const juce::Colour accent (0xff0a84ff);
const juce::Colour controlFill (0xff26262a);
const juce::Colour secondaryText (0xff9a9aa2);

// Insets by half a pixel so a 1 px stroke lands on pixel centres; sizes under 1 px collapse to
// zero.
juce::Rectangle<float> outlineRect (float w, float h)
{
    return {0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f)};
}

// A 12 px radius limited by size: a 100 x 20 box gets min(7, 12) = 7.
float R (float w, float h)
{
    return VYRLookAndFeel::cornerRadius (12.0f, w, h);
}
} // namespace

VYRLookAndFeel::VYRLookAndFeel ()
    : regularFont (15.0f), monospacedFont (juce::Font::getDefaultMonospacedFontName (), 12.0f, juce::Font::plain)
{
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff000000));
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff000000));
    // Buttons, combo boxes and text editors share controlFill, which drawButtonBackground also
    // checks to decide on an outline.
    setColour (juce::TextButton::buttonColourId, controlFill);
    setColour (juce::TextButton::buttonOnColourId, accent);
    setColour (juce::TextButton::textColourOffId, secondaryText);
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffff));
    setColour (juce::ComboBox::backgroundColourId, controlFill);
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::ComboBox::textColourId, juce::Colour (0xffffffff));
    setColour (juce::ComboBox::arrowColourId, secondaryText);
    setColour (juce::Label::textColourId, secondaryText);
    setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::backgroundColourId, juce::Colour (0xff323238));
    setColour (juce::Slider::trackColourId, accent);
    setColour (juce::Slider::thumbColourId, accent);
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffffffff));
    setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff2c2c2e));
    setColour (juce::ListBox::outlineColourId, juce::Colour (0xff38383a));
    setColour (juce::ListBox::textColourId, juce::Colour (0xffffffff));
    setColour (juce::ToggleButton::textColourId, secondaryText);
    setColour (juce::ToggleButton::tickColourId, accent);
    setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xff6e6e76));
    setColour (juce::TextEditor::backgroundColourId, controlFill);
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff38383a));
    setColour (juce::TextEditor::focusedOutlineColourId, accent);
    setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    setColour (juce::CaretComponent::caretColourId, accent);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff1c1c1e));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffffffff));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0x400a84ff));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffffffff));
}

juce::Font VYRLookAndFeel::font (float height)
{
    return juce::Font (height);
}

juce::Font VYRLookAndFeel::monoFont (float height)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName (), height, juce::Font::plain);
}

// Examples: 200 x 40 gives min(14, 12) = 12; 30 x 30 gives 10.5.
float VYRLookAndFeel::cornerRadius (float limit, float width, float height)
{
    return juce::jmin (juce::jmin (width, height) * 0.35f, limit);
}

void VYRLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                    bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                                    bool)
{
    // The thumb takes the middle 40% of the bar's thickness: a 10 px vertical bar gets a 4 px
    // thumb starting 3 px in.
    juce::Rectangle<float> thumb;
    if (isScrollbarVertical)
        thumb = {(float) x + 0.3f * (float) width, (float) (y + thumbStartPosition), 0.4f * (float) width,
                 (float) thumbSize};
    else
        thumb = {(float) (x + thumbStartPosition), (float) y + 0.3f * (float) height, (float) thumbSize,
                 0.4f * (float) height};

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (isMouseOver ? 0x66 : 0x29)));
    // Half the shorter side as radius makes a pill shape.
    g.fillRoundedRectangle (thumb, juce::jmin (thumb.getWidth (), thumb.getHeight ()) / 2.0f);
}

void VYRLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const float W = (float) button.getWidth (), H = (float) button.getHeight ();

    float corner;
    // A "cornerRadius" property on the button wins over the size rule.
    const auto& prop = button.getProperties ()["cornerRadius"];
    if (!prop.isVoid ())
        corner = (float) prop;
    else
        corner = H >= 46.0f ? H / 2.0f : R (W, H);

    // When pressed, the body shrinks 1.5 px on each side.
    auto area = shouldDrawButtonAsDown
                    ? juce::Rectangle<float> (1.5f, 1.5f, juce::jmax (W - 3.0f, 0.0f), juce::jmax (H - 3.0f, 0.0f))
                    : juce::Rectangle<float> (0.0f, 0.0f, W, H);

    const auto base = button.findColour (button.getToggleState () ? juce::TextButton::buttonOnColourId
                                                                  : juce::TextButton::buttonColourId);

    auto fill = base;
    if (shouldDrawButtonAsHighlighted)
        fill = fill.brighter (0.12f);
    if (shouldDrawButtonAsDown)
        fill = fill.darker (0.1f);
    // Disabled buttons keep their hue but lose most saturation and brightness.
    if (!button.isEnabled ())
        fill = fill.withMultipliedSaturation (0.25f).withMultipliedBrightness (0.55f);

    g.setColour (fill);
    g.fillRoundedRectangle (area, corner);

    // Only these two exact dark fills get an edge; buttons with any other base colour are drawn
    // without one.
    if (base.getARGB () == 0xff2c2c2e || base.getARGB () == 0xff26262a)
    {
        const juce::Rectangle<float> edge (area.getX () + 0.5f, area.getY () + 0.5f,
                                           juce::jmax (area.getWidth () - 1.0f, 0.0f),
                                           juce::jmax (area.getHeight () - 1.0f, 0.0f));
        g.setColour (juce::Colour (0xff2e2e34));
        g.drawRoundedRectangle (edge, corner, 1.0f);
    }
}

juce::Font VYRLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Height 46 and up gets 17 px, under 34 gets 13 px, anything between gets 15 px.
    const float height = buttonHeight >= 46 ? 17.0f : (buttonHeight < 34 ? 13.0f : 15.0f);
    return juce::Font (height, juce::Font::bold);
}

void VYRLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    auto colour = button.findColour (button.getToggleState () ? juce::TextButton::textColourOnId
                                                              : juce::TextButton::textColourOffId);
    if (!button.isEnabled ())
        colour = colour.withAlpha ((juce::uint8) 0x73);

    const int W = button.getWidth (), H = button.getHeight ();
    // Side margin is an eighth of the width, held to 1 to 8 px: 40 px gives 5, leaving 30 px for
    // text.
    const int m = juce::jlimit (1, 8, W / 8);

    auto f = getTextButtonFont (button, H);
    const int available = juce::jmax (W - 2 * m, 0);
    const auto text = button.getButtonText ();
    const float textWidth = f.getStringWidthFloat (text);
    if (textWidth > (float) available && textWidth > 0.0f)
        f.setHeight (juce::jlimit (0.1f, 10000.0f, juce::jmax ((float) available * f.getHeight () / textWidth, 8.0f)));

    g.setColour (colour);
    g.setFont (f);
    // drawFittedText on one line may still squash text that is too wide at 8 px.
    g.drawFittedText (text, m, 0, available, juce::jmax (H, 0), juce::Justification::centred, 1);
}

void VYRLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                       bool shouldDrawButtonAsHighlighted, bool)
{
    const float H = (float) button.getHeight ();
    // Track height follows the button but is held to 24..30 px and is 1.62 times as long: H = 40
    // gives T = 30, L = 48.6, y = 5.
    const float T = juce::jmax (juce::jmin (H, 30.0f), 24.0f);
    const float r = T / 2.0f;
    const float L = T * 1.62f;
    const float y = H / 2.0f - r;
    const bool on = button.getToggleState ();

    const juce::Rectangle<float> track (0.0f, y, L, T);
    g.setColour (juce::Colour (on ? 0xff30d158 : 0xff323238));
    g.fillRoundedRectangle (track, r);
    if (shouldDrawButtonAsHighlighted)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0f));
        g.fillRoundedRectangle (track, r);
    }

    const float K = T - 5.0f;
    // The knob is 5 px smaller than the track and 2.5 px from one end: on, with L = 48.6 and K =
    // 25, x = 21.1.
    const float x = on ? L - 2.5f - K : 2.5f;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
    // The shadow disc sits 1 px below the white knob.
    g.fillEllipse (x, y + 3.5f, K, K);
    g.setColour (juce::Colours::white);
    g.fillEllipse (x, y + 2.5f, K, K);

    const auto text = button.getButtonText ();
    if (text.isNotEmpty ())
    {
        // The caption starts 12 px past the track and may wrap to two lines.
        const int textX = (int) L + 12;
        g.setColour (button.findColour (juce::ToggleButton::textColourId));
        g.setFont (font (15.0f));
        g.drawFittedText (text, textX, 0, juce::jmax (button.getWidth () - textX, 0), button.getHeight (),
                          juce::Justification::centredLeft, 2);
    }
}

void VYRLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, R ((float) width, (float) height));
}

void VYRLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The outline appears only while the editor or one of its children has focus; otherwise the
    // rounded fill alone marks the field.
    if (!editor.hasKeyboardFocus (true))
        return;
    const float W = (float) width, H = (float) height;
    g.setColour (accent);
    g.drawRoundedRectangle (0.5f, 0.5f, W - 1.0f, H - 1.0f, R (W, H), 1.6f);
}

void VYRLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const float W = (float) width, H = (float) height;
    g.setColour (juce::Colour (0xff1c1c1e));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 12.0f);
    g.setColour (juce::Colour (0xff38383a));
    g.drawRoundedRectangle (outlineRect (W, H), 12.0f, 1.0f);
}

juce::Font VYRLookAndFeel::getPopupMenuFont ()
{
    return font (16.0f);
}

// The ComboBox's button-state and arrow-area arguments are ignored; the box is a flat rounded fill
// with a fixed arrow glyph.
void VYRLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&)
{
    const float W = (float) width, H = (float) height;
    g.setColour (controlFill);
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, R (W, H));

    // Two chevrons, one pointing up and one down, centred 18 px from the right edge.
    const float cx = W - 18.0f, cy = H / 2.0f;
    juce::Path arrows;
    arrows.startNewSubPath (cx - 4.0f, cy - 2.0f);
    arrows.lineTo (cx, cy - 6.0f);
    arrows.lineTo (cx + 4.0f, cy - 2.0f);
    arrows.startNewSubPath (cx - 4.0f, cy + 2.0f);
    arrows.lineTo (cx, cy + 6.0f);
    arrows.lineTo (cx + 4.0f, cy + 2.0f);
    g.setColour (secondaryText);
    g.strokePath (arrows, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font VYRLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return font (15.0f);
}

void VYRLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const int W = box.getWidth ();
    // The text area ends 24 px short of the right edge so it never covers the chevrons; its width
    // never drops below 10 px.
    const int m = juce::jmin (W / 6, 12);
    label.setBounds (m, 0, juce::jmax (W - m - 24, 10), box.getHeight ());
    label.setFont (font (15.0f));
}

void VYRLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    // While editing, only the background is filled and the label's editor shows the text.
    if (label.isBeingEdited ())
        return;

    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (getLabelFont (label));
    // The text is inset 2 px on each side and may wrap to two lines.
    g.drawFittedText (label.getText (), 2, 0, juce::jmax (label.getWidth () - 4, 0), juce::jmax (label.getHeight (), 0),
                      label.getJustificationType (), 2, label.getMinimumHorizontalScale ());
}

juce::Font VYRLookAndFeel::getLabelFont (juce::Label& label)
{
    // Each label keeps the font set on it.
    return label.getFont ();
}

void VYRLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                       juce::Slider& slider)
{
    // Only horizontal linear sliders are drawn here; every other style goes to LookAndFeel_V4.
    if (style != juce::Slider::LinearHorizontal)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const float cy = (float) y + (float) height / 2.0f;
    // sliderPos is the thumb centre in pixels, so the accent fill runs from x to that point.
    const float p = sliderPos;
    g.setColour (juce::Colour (0xff323238));
    g.fillRoundedRectangle ((float) x, cy - 3.0f, (float) width, 6.0f, 3.0f);
    g.setColour (accent);
    g.fillRoundedRectangle ((float) x, cy - 3.0f, juce::jmax (0.0f, p - (float) x), 6.0f, 3.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
    // A 22 px thumb with its shadow 2 px lower.
    g.fillEllipse (p - 11.0f, cy - 9.0f, 22.0f, 22.0f);
    g.setColour (juce::Colours::white);
    g.fillEllipse (p - 11.0f, cy - 11.0f, 22.0f, 22.0f);
}

void VYRLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                       float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                       juce::Slider&)
{
    // The arc radius is 40% of the shorter side, leaving room for the 3 px stroke.
    const float r = (float) juce::jmin (width, height) * 0.4f;
    const float cx = (float) x + (float) width / 2.0f, cy = (float) y + (float) height / 2.0f;
    // The value angle is interpolated between the start and end angles in proportion to the slider
    // position.
    const float a = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const juce::PathStrokeType stroke (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path background;
    background.addCentredArc (cx, cy, r, r, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (juce::Colour (0xff2c2c2e));
    g.strokePath (background, stroke);

    juce::Path value;
    value.addCentredArc (cx, cy, r, r, 0.0f, rotaryStartAngle, a, true);
    g.setColour (accent);
    g.strokePath (value, stroke);

    g.setColour (juce::Colours::white);
    // Angles are measured clockwise from twelve o'clock, so the dot is at (sin a, -cos a) times r:
    // a = 0 puts it straight above the centre.
    g.fillEllipse (cx + std::sin (a) * r - 4.0f, cy - std::cos (a) * r - 4.0f, 8.0f, 8.0f);
}
