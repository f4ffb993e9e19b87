/*
 * Builds the full step-list dialog. Rows makes one button per entry of autoSteps, colours the
 * current one and paints a verdict dot beside each. show wraps Rows in a viewport that scrolls
 * vertically and hands it to launchContentDialog. A click ends the enclosing dialog's modal state
 * and then passes the row index to onPick.
 */
#include "guide/AutoStepList.h"

#include "guide/AutoSteps.h"
#include "widgets/ContentDialog.h"

namespace
{
// Vertical distance between rows; setSize, resized and paint all use it, so buttons and dots stay
// aligned.
constexpr int rowPitch = 40;
} // namespace

AutoStepList::Rows::Rows (int currentIndex, std::vector<AutoFlow::Verdict::State> stepStates,
                          std::function<void (int)> pick)
    : current (currentIndex), states (std::move (stepStates)), onPick (std::move (pick))
{
    const auto& steps = autoSteps ();
    for (int i = 0; i < (int) steps.size (); ++i)
    {
        auto text = juce::String (i + 1) + ".  " + juce::String::fromUTF8 (steps[(size_t) i].title);
        if (steps[(size_t) i].required)
            text << juce::String::fromUTF8 ("   (필수)");
        auto* button = rowButtons.add (new juce::TextButton (text));
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (i == current ? 0x470a84ffu : 0xff2c2c2eu));
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button->onClick = [this, i]
        {
            // Copy first: ending the modal state lets the framework delete the dialog and this list.
            auto pickCopy = onPick;
            // Without a DialogWindow parent the pick still runs.
            if (auto* dialog = findParentComponentOfClass<juce::DialogWindow> ())
                dialog->exitModalState (0);
            if (pickCopy)
                pickCopy (i);
        };
        addAndMakeVisible (button);
    }
    // Height is 16 plus 40 per step, so 18 steps give 736.
    setSize (700, 16 + rowPitch * (int) steps.size ());
}

AutoStepList::Rows::~Rows () = default;

void AutoStepList::Rows::resized ()
{
    for (int i = 0; i < rowButtons.size (); ++i)
        rowButtons[i]->setBounds (30, 8 + rowPitch * i, getWidth () - 42, 34);
}

void AutoStepList::Rows::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    for (int i = 0; i < rowButtons.size (); ++i)
    {
        // A state list shorter than the table leaves the missing rows grey.
        const int state = i < (int) states.size () ? (int) states[(size_t) i] : AutoFlow::Verdict::notJudged;
        g.setColour (juce::Colour (AutoFlow::stateColour (state)));
        g.fillEllipse (10.0f, (float) (rowPitch * i + 23), 10.0f, 10.0f);
    }
}

void AutoStepList::show (int currentIndex, const std::vector<AutoFlow::Verdict::State>& states,
                         std::function<void (int)> onPick)
{
    auto* rows = new Rows (currentIndex, states, std::move (onPick));

    auto* viewport = new juce::Viewport ();
    // The viewport takes ownership of rows and deletes it along with itself.
    viewport->setViewedComponent (rows, true);
    viewport->setScrollBarsShown (true, false);
    // For 736-high rows the viewport is 740 high, under the 760 cap; a longer list would scroll.
    const int width = 720, height = juce::jmin (rows->getHeight () + 4, 760);
    viewport->setSize (width, height);

    launchContentDialog (juce::String::fromUTF8 ("AUTO 모드 — 전체 단계"), viewport);
}
