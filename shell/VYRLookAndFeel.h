/*
 * A dark theme for the framework's standard widgets, built on LookAndFeel_V4. The framework calls
 * each override whenever a scrollbar, button, toggle, text editor, popup menu, combo box, label or
 * slider that uses this theme paints or asks for a font.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's dark theme for the framework's standard widgets. The program's
// own components (sidebar, tab bar, charts) paint themselves without it.
class VYRLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VYRLookAndFeel ();

    // Static, so components that paint themselves can use the theme's typefaces without holding an
    // instance.
    static juce::Font font (float height);
    static juce::Font monoFont (float height);
    // min(min(width, height) * 0.35, limit)
    static float cornerRadius (float limit, float width, float height);

    // The framework passes the thumb's start and size already computed along the bar's long axis;
    // isScrollbarVertical says which side of the rectangle that is.
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont () override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    // Places the label that shows the selected item inside the box drawn by drawComboBox.
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    // sliderPos is already in pixels along the track; minSliderPos and maxSliderPos matter only
    // for the two-value and three-value styles.
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    // sliderPosProportional runs from 0 to 1, mapping onto the arc from rotaryStartAngle to
    // rotaryEndAngle in radians.
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    // The static font functions cannot reach these members, since they are per instance.
    juce::Font regularFont;
    juce::Font monospacedFont;
};
