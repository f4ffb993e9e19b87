/*
 * Builds the strip shown while AUTO mode runs: two labels for the step and its title, five buttons
 * that forward clicks to the public callbacks, and a rounded background whose left edge shows the
 * current verdict state. The owner pushes the position with setStep and the verdict with setState,
 * and each call repaints. The layout fills from the right edge, so the buttons keep their widths
 * before the labels do.
 */
#include "guide/AutoStatusBar.h"

#include "widgets/PanelHelpers.h"

namespace
{
// Binds the button to the callback member by reference, so the member must live as long as the
// button; here both belong to the same bar. An empty callback makes the click do nothing.
void wire (juce::TextButton& button, std::function<void ()>& callback)
{
    // Reads the member at click time, so callbacks filled later are used.
    button.onClick = [&callback]
    {
        if (callback)
            callback ();
    };
}

void styleCommandButton (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2c2c2e));
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
}
} // namespace

AutoStatusBar::AutoStatusBar ()
{
    stepLabel.setColour (juce::Label::textColourId, juce::Colour (0xff0a84ff));
    stepLabel.setFont (juce::Font (13.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    titleLabel.setFont (juce::Font (16.0f, juce::Font::bold));

    prevButton.setButtonText (juce::String::fromUTF8 ("◀ 이전"));
    nextButton.setButtonText (juce::String::fromUTF8 ("확인하고 다음 ▶"));
    guideButton.setButtonText (juce::String::fromUTF8 ("안내 다시 보기"));
    stepsButton.setButtonText (juce::String::fromUTF8 ("전체 단계"));
    exitButton.setButtonText (juce::String::fromUTF8 ("AUTO 종료"));

    // The next button takes the action style from the shared panel helpers, and the other four
    // share the plain command style defined above.
    styleActionButton (nextButton);
    for (auto* b : {&prevButton, &guideButton, &stepsButton, &exitButton})
        styleCommandButton (*b);

    wire (prevButton, onPrevious);
    wire (nextButton, onNext);
    wire (guideButton, onShowGuide);
    wire (stepsButton, onShowSteps);
    wire (exitButton, onExit);

    addAndMakeVisible (stepLabel);
    addAndMakeVisible (titleLabel);
    for (auto* b : {&guideButton, &stepsButton, &prevButton, &nextButton, &exitButton})
        addAndMakeVisible (*b);
}

AutoStatusBar::~AutoStatusBar () = default;

void AutoStatusBar::setStep (int index, int total, const juce::String& title, bool isRequired)
{
    // index is zero-based, so index 2 with total 18 reads "단계 3 / 18".
    auto text = juce::String::fromUTF8 ("단계 ") + juce::String (index + 1) + " / " + juce::String (total);
    if (isRequired)
        text << juce::String::fromUTF8 ("  ·  필수");
    stepLabel.setText (text, juce::dontSendNotification);
    titleLabel.setText (title, juce::dontSendNotification);
    required = isRequired;
    // The first step has nothing before it, so the back button is disabled there.
    prevButton.setEnabled (index > 0);
    repaint ();
}

void AutoStatusBar::setState (AutoFlow::Verdict::State newState)
{
    state = newState;
    repaint ();
}

void AutoStatusBar::resized ()
{
    auto area = getLocalBounds ().reduced (16, 8);
    // Cut from the right; on a narrow bar the labels give way before the buttons.
    auto cut = [&area] (int width) { return area.removeFromRight (juce::jmin (width, area.getWidth ())); };
    // Example: a 400-wide bar leaves 368 after the margins. Exit takes 104, next takes 170 and the
    // two gaps take 12, which leaves 82 for the guide button and 0 for steps, previous and both
    // labels.
    exitButton.setBounds (cut (104));
    cut (6);
    nextButton.setBounds (cut (170));
    cut (6);
    guideButton.setBounds (cut (136));
    cut (6);
    stepsButton.setBounds (cut (100));
    cut (6);
    prevButton.setBounds (cut (86));
    cut (14);
    stepLabel.setBounds (area.removeFromLeft (juce::jmin (140, area.getWidth ())));
    titleLabel.setBounds (area);
}

void AutoStatusBar::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds ().toFloat ();
    g.setColour (juce::Colour (0xff1c1c1e));
    g.fillRoundedRectangle (bounds, 12.0f);

    g.setColour (juce::Colour (0xff38383a));
    // The outline is inset by half a pixel so its one-pixel stroke lands inside the bounds, and
    // jmax keeps the sizes non-negative on a tiny bar.
    g.drawRoundedRectangle (bounds.getX () + 0.5f, bounds.getY () + 0.5f, juce::jmax (0.0f, bounds.getWidth () - 1.0f),
                            juce::jmax (0.0f, bounds.getHeight () - 1.0f), 12.0f, 1.0f);

    // A 4-pixel bar on the left edge, 8 pixels short of the top and bottom, carries the colour of
    // the current state.
    g.setColour (juce::Colour (AutoFlow::stateColour (state)));
    g.fillRoundedRectangle (0.0f, 8.0f, 4.0f, juce::jmax (0.0f, bounds.getHeight () - 16.0f), 2.0f);
}
