/*
 * Builds the modal guide dialog for one automatic-flow step. A painted header shows the step
 * number and title, and a scrolling Body paints the description, an optional figure with its
 * caption and a coloured verdict box. A footer holds up to three buttons. bodyHeightFor measures
 * the same text at the same widths that Body::paint uses, so resized can size the body to the
 * exact scroll range. Each button closes the dialog first and then runs its callback.
 */
#include "guide/AutoGuideWindow.h"

#include "guide/ManualFigures.h"
#include "widgets/ContentDialog.h"
#include "widgets/PanelHelpers.h"

#include <algorithm>

namespace
{
constexpr int guideWidth = 1020;
constexpr int guideHeight = 860;
// The header band; paint draws its divider at y 72, so the 73rd row is that line.
constexpr int headerHeight = 73;
constexpr int footerHeight = 66;
// Width kept back from the body for the vertical scroll bar, the only one shown.
constexpr int scrollBarRoom = 12;
// Left margin of all body text; the text width subtracts it on both sides.
constexpr int textInset = 24;

juce::String u8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::Font descriptionFont ()
{
    return juce::Font (16.0f);
}

juce::Font headlineFont ()
{
    return juce::Font (16.0f, juce::Font::bold);
}

// Wrapped text anchored top-left; a width of zero lays out nothing.
juce::GlyphArrangement fittedText (const juce::String& text, const juce::Font& font, int x, int y, int width,
                                   int maxLines)
{
    juce::GlyphArrangement glyphs;
    // The 10000-pixel height leaves the line count, not the height, to bound the layout.
    if (width > 0 && text.isNotEmpty ())
        glyphs.addFittedText (font, text, (float) x, (float) y, (float) width, 10000.0f, juce::Justification::topLeft,
                              maxLines, 0.0f);
    return glyphs;
}

int heightOf (const juce::GlyphArrangement& glyphs)
{
    // Height of the whole arrangement including whitespace; an empty arrangement gives 0.
    return (int) glyphs.getBoundingBox (0, -1, true).getHeight ();
}

// Width of the description inside a body of the given width; the headline is 28 narrower.
int textWidthFor (int bodyWidth)
{
    // A 1008-wide body (1020 minus 12) gives 960 for the description and 932 for the headline.
    return std::max (bodyWidth - 2 * textInset, 0);
}

bool hasVerdict (const AutoFlow::Verdict& verdict)
{
    // A notJudged verdict that still carries a headline gets its box too.
    return verdict.state != AutoFlow::Verdict::notJudged || verdict.headline.isNotEmpty ();
}

bool hasBack (const AutoFlow::Step& step)
{
    // A null pointer and an empty string both hide the back button.
    return step.back != nullptr && *step.back != 0;
}

void styleCommandButton (juce::TextButton& button)
{
    // Dark fill with white text in both toggle states, for the secondary and back buttons.
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2c2c2e));
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
}
} // namespace

AutoGuideContent::AutoGuideContent (const AutoFlow::Step& s, int i, int n, AutoFlow::Verdict v)
    : step (&s), index (i), total (n), verdict (std::move (v))
{
    // false: the viewport does not delete body, which is a member of this content.
    viewport.setViewedComponent (&body, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    // After a verdict that lets the step go, the primary button moves on (as the bar's own button does).
    primaryButton.setButtonText (AutoFlow::primaryMovesOn (s, verdict) ? u8 ("확인하고 다음 ▶")
                                 : *s.panel != 0                       ? u8 ("이 화면으로 이동")
                                                                       : u8 ("확인했습니다"));
    styleActionButton (primaryButton);
    addAndMakeVisible (primaryButton);

    // Required steps get a different label on the same secondary button, which is shown either
    // way.
    secondaryButton.setButtonText (s.required ? u8 ("나중에 (필수 단계)") : u8 ("건너뛰기"));
    styleCommandButton (secondaryButton);
    addAndMakeVisible (secondaryButton);

    backButton.setButtonText (u8 ("크로스오버로 돌아가기"));
    styleCommandButton (backButton);
    // Added hidden, so resized, which checks isVisible, only leaves room for it when the step
    // names a place to go back to.
    addChildComponent (backButton);
    backButton.setVisible (hasBack (s));

    // Each click runs through dismissThen, which copies the callback before the dialog can delete
    // the content.
    primaryButton.onClick = [this] { dismissThen (onPrimary); };
    secondaryButton.onClick = [this] { dismissThen (onSecondary); };
    backButton.onClick = [this] { dismissThen (onBack); };

    // Body::paint reads step and verdict through this pointer and paints nothing while it is null.
    body.owner = this;
    // setSize from zero triggers resized, which lays out the viewport, body and buttons.
    setSize (guideWidth, guideHeight);
}

AutoGuideContent::~AutoGuideContent ()
{
    // Cleared before the viewport lets go of body, so a late paint finds no owner and draws
    // nothing.
    body.owner = nullptr;
    viewport.setViewedComponent (nullptr, false);
}

void AutoGuideContent::dismissThen (const std::function<void ()>& callback)
{
    // The copy outlives the content, which the dialog deletes once it is dismissed.
    const auto copy = callback;
    // Without a DialogWindow parent the callback still runs; only the dismissal is skipped.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow> ())
        window->exitModalState (0);
    // An empty std::function is skipped rather than called.
    if (copy)
        copy ();
}

int AutoGuideContent::bodyHeightFor (int bodyWidth) const
{
    // Measured at the widths the body paints at, so wrapped lines never push the verdict out.
    const int width = textWidthFor (bodyWidth);
    // Up to 200 lines, at the same font and width Body::paint uses.
    const int d = heightOf (fittedText (u8 (step->description), descriptionFont (), 0, 0, width, 200));
    // A 100-pixel description gives 124 without a figure, and 458 with a 300-pixel figure. A
    // negative figure height counts as 0.
    int h = step->showFigure ? d + 58 + std::max (figureHeightFor (step->figure, width), 0) : d + 24;
    if (hasVerdict (verdict))
        h += heightOf (fittedText (verdict.headline, headlineFont (), 0, 0, width - 28, 20)) +
             27 * verdict.lines.size () + 40;
    return h + 20;
}

void AutoGuideContent::resized ()
{
    // Header and footer shrink to fit a short window: at height 100 the header takes 73 and the
    // footer 27, leaving the viewport 0.
    const int W = std::max (getWidth (), 0), H = std::max (getHeight (), 0);
    const int header = std::min (H, headerHeight);
    const int footer = std::min (H - header, footerHeight);
    viewport.setBounds (0, header, W, H - header - footer);

    const int bodyWidth = std::max (W - scrollBarRoom, 0);
    // The height is measured at the body's own width, so a narrower window wraps more lines and
    // scrolls further.
    body.setSize (bodyWidth, bodyHeightFor (bodyWidth));

    // Buttons fill the footer from the right: primary 190, a 10 gap, then back 200 if shown. The
    // secondary takes 190 at the left edge.
    auto row = juce::Rectangle<int> (0, H - footer, W, footer).reduced (22, 12);
    primaryButton.setBounds (row.removeFromRight (190));
    row.removeFromRight (10);
    if (backButton.isVisible ())
    {
        backButton.setBounds (row.removeFromRight (200));
        row.removeFromRight (10);
    }
    secondaryButton.setBounds (row.removeFromLeft (190));
}

void AutoGuideContent::paint (juce::Graphics& g)
{
    const int W = getWidth (), H = getHeight ();
    g.fillAll (juce::Colour (0xff000000));

    // The header text sits in a 72-pixel band inset 22 by 12: a 20-pixel step line, then the title
    // in the rest.
    auto text = juce::Rectangle<int> (0, 0, W, std::min (H, 72)).reduced (22, 12);
    // index is zero-based, so the third of five steps reads 3 / 5.
    juce::String stepText = u8 ("단계 ") + juce::String (index + 1) + " / " + juce::String (total);
    if (step->required)
        stepText += u8 ("   ·   필수");
    g.setColour (juce::Colour (0xff0a84ff));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (stepText, text.removeFromTop (20), juce::Justification::centredLeft, true);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    g.drawText (u8 (step->title), text, juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0xff38383a));
    g.fillRect (0, 72, W, 1);
}

void AutoGuideContent::Body::paint (juce::Graphics& g)
{
    // No owner means the content is being torn down, so nothing is painted.
    if (owner == nullptr)
        return;
    const auto& step = *owner->step;
    const auto& verdict = owner->verdict;

    const int D = textWidthFor (getWidth ());
    // R is the height still free, so each part is clipped to what is left instead of spilling past
    // the body.
    int R = std::max (getHeight () - 24, 0);

    const auto description = fittedText (u8 (step.description), descriptionFont (), textInset, 12, D, 200);
    g.setColour (juce::Colours::white);
    description.draw (g);
    // k, the text height plus a 14 gap, is capped by R; y is where the figure starts.
    const int k = std::min (R, heightOf (description) + 14);
    const int y = 12 + k;
    int A = y;

    if (step.showFigure)
    {
        // The figure, the caption (at most 20) and a 10 gap each take what R allows, and A ends as
        // the top of the verdict box.
        R -= k;
        const int f = std::min (R, std::max (figureHeightFor (step.figure, D), 0));
        {
            // Restores whatever state drawFigure changes before the caption is drawn.
            juce::Graphics::ScopedSaveState saved (g);
            drawFigure (g, step.figure, {textInset, y, D, f});
        }
        R -= f;
        const int c = std::min (R, 20);
        g.setColour (juce::Colour (0xff6e6e76));
        g.setFont (juce::Font (12.5f));
        g.drawText (figureCaption (step.figure), textInset, y + f, D, c, juce::Justification::centredLeft, true);
        R -= c;
        A = y + f + c + std::min (R, 10);
    }

    if (!hasVerdict (verdict))
        return;

    const auto colour = juce::Colour (AutoFlow::stateColour (verdict.state));
    // Inset 14 inside the box and 12 below its top, and 28 narrower overall.
    const auto headline = fittedText (verdict.headline, headlineFont (), textInset + 14, A + 12, D - 28, 20);
    const int e = heightOf (headline);
    const int n = verdict.lines.size ();
    // With two lines and a 20-pixel headline the box is 20 + 54 + 32 = 106; with no lines it is
    // the headline plus 24.
    const int J = std::max (n > 0 ? e + 27 * n + 32 : e + 24, 0);

    // Fill and outline use the state's colour at two alphas; the outline is offset half a pixel to
    // sit on pixel centres.
    g.setColour (colour.withAlpha ((juce::uint8) 0x1f));
    g.fillRoundedRectangle ((float) textInset, (float) A, (float) D, (float) J, 12.0f);
    g.setColour (colour.withAlpha ((juce::uint8) 0x8c));
    g.drawRoundedRectangle (textInset + 0.5f, A + 0.5f, (float) std::max (D - 1, 0), (float) std::max (J - 1, 0), 12.0f,
                            1.2f);

    g.setColour (colour);
    headline.draw (g);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (15.0f));
    // Each line is 25 high on a 27 step, starting 8 below the headline's bottom.
    for (int i = 0; i < n; ++i)
        g.drawText (u8 ("· ") + verdict.lines[i], textInset + 16, A + e + 20 + 27 * i, D - 32, 25,
                    juce::Justification::centredLeft, true);
}

void showAutoGuideWindow (const AutoFlow::Step& step, int index, int total, AutoFlow::Verdict verdict,
                          std::function<void ()> onPrimary, std::function<void ()> onSecondary,
                          std::function<void ()> onBack)
{
    // The verdict is moved into the content, which keeps it for layout and painting.
    auto content = std::make_unique<AutoGuideContent> (step, index, total, std::move (verdict));
    content->onPrimary = std::move (onPrimary);
    content->onSecondary = std::move (onSecondary);
    content->onBack = std::move (onBack);

    // release hands over the raw pointer, so this function no longer deletes the content.
    launchContentDialog (u8 ("AUTO 모드 안내"), content.release ());
}
