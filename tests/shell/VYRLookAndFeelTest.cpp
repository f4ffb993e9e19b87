/*
 * Checks the custom look-and-feel by painting stock JUCE widgets with it and reading single pixels
 * or whole-image maxima, and by calling its size and font helpers directly. The fixture's show
 * attaches the look-and-feel, sizes and renders the component, then detaches it again, so no
 * widget still points at the fixture's laf afterwards. The cases cover corner radii, button fonts,
 * hover, pressed, disabled and toggled fills, the switch-style toggle, the combo box, linear and
 * rotary sliders, the scrollbar, the text editor outline, the popup menu and the scheme colours.
 */
#include "shell/VYRLookAndFeel.h"
#include "support/Gui.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour controlFill (0xff26262a);
const juce::Colour accent (0xff0a84ff);

struct LafTest : ::testing::Test
{
    VYRLookAndFeel laf;

    template <typename C> juce::Image show (C& c, int w, int h)
    {
        c.setLookAndFeel (&laf);
        c.setBounds (0, 0, w, h);
        auto image = testgui::render (c);
        // Detaching here means the widget no longer refers to laf once the fixture is destroyed.
        c.setLookAndFeel (nullptr);
        return image;
    }
};
} // namespace

TEST_F (LafTest, CornerRadiusAndButtonFontFollowTheSize)
{
    struct Case
    {
        float w, h, corner;
    };
    // The cases fit min (12, 0.35 × the shorter side): 30 gives 10.5, 20 gives 7 and 33 gives
    // 11.55, while at 46 the 16.1 is capped at 12.
    for (auto c : {Case{120, 30, 10.5f}, Case{20, 30, 7.0f}, Case{200, 46, 12.0f}, Case{200, 33, 11.55f}})
        EXPECT_FLOAT_EQ (VYRLookAndFeel::cornerRadius (12.0f, c.w, c.h), c.corner) << c.w << "x" << c.h;

    juce::TextButton b;
    struct FontCase
    {
        int h;
        float size;
    };
    // Font size steps with button height: 46 and up gives 17, 34 to 45 gives 15, and below 34
    // gives 13. Every size is bold.
    for (auto c : {FontCase{46, 17.0f}, FontCase{60, 17.0f}, FontCase{45, 15.0f}, FontCase{34, 15.0f},
                   FontCase{33, 13.0f}, FontCase{20, 13.0f}})
    {
        const auto f = laf.getTextButtonFont (b, c.h);
        EXPECT_FLOAT_EQ (f.getHeight (), c.size) << "height " << c.h;
        EXPECT_TRUE (f.isBold ());
    }
}

TEST_F (LafTest, DarkButtonHasOutlineAccentButtonHasNone)
{
    juce::TextButton dark ("Dark");
    auto img = show (dark, 120, 30);
    VYR_EXPECT_COLOUR (img.getPixelAt (20, 15), controlFill, 1);
    // Row 0 carries the 0xff2e2e34 outline over the fill.
    VYR_EXPECT_COLOUR (img.getPixelAt (60, 0), juce::Colour (0xff2e2e34), 2);

    juce::TextButton blue ("Blue");
    // With the accent as button colour, both the fill and row 0 show the accent, so the dark
    // outline is not drawn over it.
    blue.setColour (juce::TextButton::buttonColourId, accent);
    auto img2 = show (blue, 120, 30);
    VYR_EXPECT_COLOUR (img2.getPixelAt (20, 15), accent, 1);
    VYR_EXPECT_COLOUR (img2.getPixelAt (60, 0), accent, 1);

    juce::TextButton on ("On");
    // A button toggled on fills with the accent even though buttonColourId was never set.
    on.setToggleState (true, juce::dontSendNotification);
    VYR_EXPECT_COLOUR (show (on, 120, 30).getPixelAt (20, 15), accent, 1);
}

TEST_F (LafTest, CornerRadiusPropertyWinsAndTallButtonsArePills)
{
    juce::TextButton square ("S");
    square.getProperties ().set ("cornerRadius", 4);
    // With corner 4 the pixel at (2, 2) is inside the fill; with the computed 10.5 it is not.
    EXPECT_EQ (show (square, 120, 30).getPixelAt (2, 2).getAlpha (), 255);
    juce::TextButton round ("R");
    // An alpha below 40 at (2, 2) means that corner pixel lies outside the rounded fill.
    EXPECT_LT (show (round, 120, 30).getPixelAt (2, 2).getAlpha (), 40);

    juce::TextButton tall ("T");
    auto img = show (tall, 200, 50); // corner 25: (6, 6) lies outside the rounded end
    EXPECT_LT (img.getPixelAt (6, 6).getAlpha (), 40);
    VYR_EXPECT_COLOUR (img.getPixelAt (30, 25), controlFill, 1);
}

TEST_F (LafTest, HoverPressAndDisabledFills)
{
    juce::TextButton b ("B");
    b.setLookAndFeel (&laf);
    b.setBounds (0, 0, 120, 30);
    // paintWith calls drawButtonBackground straight into a fresh transparent image, so the pixel
    // at (30, 15) shows only the fill, with no text over it.
    const auto paintWith = [&] (bool hover, bool down)
    {
        juce::Image img (juce::Image::ARGB, 120, 30, true);
        juce::Graphics g (img);
        laf.drawButtonBackground (g, b, controlFill, hover, down);
        return img.getPixelAt (30, 15);
    };
    VYR_EXPECT_COLOUR (paintWith (true, false), controlFill.brighter (0.12f), 1);
    // Hover and press stack: the fill is brightened by 0.12 first and then darkened by 0.1.
    VYR_EXPECT_COLOUR (paintWith (true, true), controlFill.brighter (0.12f).darker (0.1f), 1);
    VYR_EXPECT_COLOUR (paintWith (false, true), controlFill.darker (0.1f), 1);

    juce::Component parent;
    parent.addAndMakeVisible (b);
    parent.setEnabled (false);
    // Disabling the parent disables b through the hierarchy. The fill then drops to 0.25 of its
    // saturation and 0.55 of its brightness.
    VYR_EXPECT_COLOUR (paintWith (false, false),
                       controlFill.withMultipliedSaturation (0.25f).withMultipliedBrightness (0.55f), 1);
    // b is detached from the parent and from laf before either goes out of scope.
    parent.removeChildComponent (&b);
    b.setLookAndFeel (nullptr);
}

TEST_F (LafTest, DisabledButtonTextIsFaded)
{
    juce::TextButton b ("MMMMMMMM");
    // A transparent fill and white text leave only the glyphs carrying alpha, so the highest alpha
    // in the image measures the text's opacity.
    b.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    b.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    auto enabled = show (b, 200, 30);
    b.setEnabled (false);
    auto disabled = show (b, 200, 30);
    int maxEnabled = 0, maxDisabled = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x)
        {
            maxEnabled = juce::jmax (maxEnabled, (int) enabled.getPixelAt (x, y).getAlpha ());
            maxDisabled = juce::jmax (maxDisabled, (int) disabled.getPixelAt (x, y).getAlpha ());
        }
    EXPECT_EQ (maxEnabled, 255);
    // 0x73 / 255 ≈ 45 %: the opacity of faded text.
    EXPECT_NEAR (maxDisabled, 0x73, 2);
}

TEST_F (LafTest, ToggleIsASwitch)
{
    juce::ToggleButton t;
    auto off = show (t, 200, 40); // T = 30, track (0, 5, 48.6, 30), knob at x 2.5
    VYR_EXPECT_COLOUR (off.getPixelAt (42, 20), juce::Colour (0xff323238), 1);
    // (15, 19) lies on the knob, which is white.
    VYR_EXPECT_COLOUR (off.getPixelAt (15, 19), juce::Colours::white, 1);

    t.setToggleState (true, juce::dontSendNotification);
    auto on = show (t, 200, 40); // knob at x 21.1
    VYR_EXPECT_COLOUR (on.getPixelAt (6, 20), juce::Colour (0xff30d158), 1);
    // When on, the knob has moved right to about x 21, so (34, 19) is on the knob and (6, 20) on
    // the green track.
    VYR_EXPECT_COLOUR (on.getPixelAt (34, 19), juce::Colours::white, 1);
    EXPECT_EQ (on.getPixelAt (52, 20).getAlpha (), 0); // right of the 48.6-wide track

    // A 20-pixel row still gets the 24-pixel track, centred and overflowing.
    juce::ToggleButton small;
    auto img = show (small, 100, 20); // track (0, -2, 38.9, 24)
    VYR_EXPECT_COLOUR (img.getPixelAt (34, 10), juce::Colour (0xff323238), 1);
}

TEST_F (LafTest, ComboBoxFillAndArrows)
{
    juce::ComboBox box;
    box.addItem ("x", 1);
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::red); // the fill ignores it
    auto img = show (box, 160, 30);
    VYR_EXPECT_COLOUR (img.getPixelAt (100, 26), controlFill, 1);
    // Apex of the upper chevron at (W - 18, H / 2 - 6).
    EXPECT_GT ((int) img.getPixelAt (142, 9).getRed (), 0x60);
    EXPECT_GT ((int) img.getPixelAt (142, 21).getRed (), 0x60);
}

TEST_F (LafTest, HorizontalSliderTrackValueAndThumb)
{
    juce::Slider s (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    s.setRange (0.0, 1.0);
    s.setValue (0.5, juce::dontSendNotification);
    auto img = show (s, 300, 40);
    // Reading at the value's own position keeps the check independent of how far the slider insets
    // its track.
    const int p = juce::roundToInt (s.getPositionOfValue (0.5));
    // 25 px left of the thumb is the accent-filled part of the track, and 25 px right is the
    // unfilled grey part.
    VYR_EXPECT_COLOUR (img.getPixelAt (p - 25, 20), accent, 1);
    VYR_EXPECT_COLOUR (img.getPixelAt (p + 25, 20), juce::Colour (0xff323238), 1);
    VYR_EXPECT_COLOUR (img.getPixelAt (p, 18), juce::Colours::white, 1);
}

TEST_F (LafTest, ScrollbarDrawsOnlyAFaintThumb)
{
    juce::ScrollBar bar (true);
    bar.setRangeLimits (0.0, 1000.0);
    // A range of 0 to 100 out of 1000 gives a thumb one tenth as long as the bar, at the top, so
    // (6, 8) falls on it.
    bar.setCurrentRange (0.0, 100.0);
    auto img = show (bar, 12, 200);
    const auto thumb = img.getPixelAt (6, 8);
    // Alpha 0x29 with red 255 is white at about 16 % opacity.
    EXPECT_NEAR ((int) thumb.getAlpha (), 0x29, 2);
    EXPECT_EQ (thumb.getRed (), 255);
    EXPECT_EQ (img.getPixelAt (1, 8).getAlpha (), 0);   // left of the 0.3 W inset
    EXPECT_EQ (img.getPixelAt (6, 190).getAlpha (), 0); // background stays transparent

    juce::Image hover (juce::Image::ARGB, 12, 200, true);
    {
        juce::Graphics g (hover);
        // Drawn directly with the mouse over a thumb from 0 to 40: the alpha rises to about 0x66,
        // roughly 40 %.
        laf.drawScrollbar (g, bar, 0, 0, 12, 200, true, 0, 40, true, false);
    }
    EXPECT_NEAR ((int) hover.getPixelAt (6, 20).getAlpha (), 0x66, 2);
}

TEST_F (LafTest, TextEditorOutlineOnlyWithFocus)
{
    juce::TextEditor ed;
    juce::Image img (juce::Image::ARGB, 200, 30, true);
    {
        juce::Graphics g (img);
        laf.drawTextEditorOutline (g, 200, 30, ed);
    }
    // Without keyboard focus no outline is drawn, so row 0 stays transparent.
    EXPECT_EQ (img.getPixelAt (100, 0).getAlpha (), 0);
    juce::Image fill (juce::Image::ARGB, 200, 30, true);
    {
        juce::Graphics g (fill);
        ed.setColour (juce::TextEditor::backgroundColourId, controlFill);
        // The background fill uses the editor's own backgroundColourId.
        laf.fillTextEditorBackground (g, 200, 30, ed);
    }
    VYR_EXPECT_COLOUR (fill.getPixelAt (100, 15), controlFill, 1);
}

TEST_F (LafTest, SchemeColours)
{
    EXPECT_EQ (laf.findColour (juce::TextButton::buttonColourId), controlFill);
    EXPECT_EQ (laf.findColour (juce::Label::textColourId), juce::Colour (0xff9a9aa2));
    EXPECT_EQ (laf.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0x400a84ff));
    EXPECT_EQ (laf.findColour (juce::ListBox::backgroundColourId), juce::Colour (0xff2c2c2e));
}

TEST_F (LafTest, RotarySliderArcsAndThumb)
{
    juce::Slider s (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    s.setRange (0.0, 1.0);
    // The arc runs from 1.2π to 2.8π, and the slider stops at its ends instead of wrapping.
    s.setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
    s.setValue (0.0, juce::dontSendNotification);
    auto low = show (s, 100, 100); // centre (50, 50), radius 40
    VYR_EXPECT_COLOUR (low.getPixelAt (50, 10), juce::Colour (0xff2c2c2e), 2);
    VYR_EXPECT_COLOUR (low.getPixelAt (26, 82), juce::Colours::white, 2); // thumb at the start angle

    s.setValue (1.0, juce::dontSendNotification);
    auto high = show (s, 100, 100);
    VYR_EXPECT_COLOUR (high.getPixelAt (50, 10), accent, 2);
}

TEST_F (LafTest, PopupMenuBackgroundAndFonts)
{
    juce::Image img (juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g (img);
        laf.drawPopupMenuBackground (g, 200, 100);
    }
    VYR_EXPECT_COLOUR (img.getPixelAt (100, 50), juce::Colour (0xff1c1c1e), 1);
    EXPECT_EQ (img.getPixelAt (1, 1).getAlpha (), 0); // corner 12
    // Row 0 carries the menu's outline over its fill.
    VYR_EXPECT_COLOUR (img.getPixelAt (100, 0), juce::Colour (0xff38383a), 2);

    EXPECT_FLOAT_EQ (laf.getPopupMenuFont ().getHeight (), 16.0f);
    juce::ComboBox box;
    EXPECT_FLOAT_EQ (laf.getComboBoxFont (box).getHeight (), 15.0f);
    juce::Label label;
    label.setFont (juce::Font (21.0f));
    // The label font keeps the label's own 21-px height.
    EXPECT_FLOAT_EQ (laf.getLabelFont (label).getHeight (), 21.0f);

    box.setSize (160, 30);
    juce::Label text;
    laf.positionComboBoxText (box, text);
    // The text sits 12 px in from the left and leaves 24 px on the right: 160 − 12 − 24 = 124.
    EXPECT_EQ (text.getBounds (), juce::Rectangle<int> (12, 0, 124, 30));
}
