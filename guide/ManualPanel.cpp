/*
 * Shows the manual as two cards: a scrollable contents column with one toggle button per chapter,
 * and a scrollable content component that renders the current chapter's blocks. layoutChapter both
 * measures and paints. With a null context it only returns the total height, which
 * updateContentSize uses to size the content component. Content::paint then calls it with a real
 * context, so the drawn positions match the measured ones. Chapter changes go through showChapter,
 * which updates the toggles, fills pictureCache for that chapter through getPanelShot, scrolls to
 * the top and resizes.
 */
#include "guide/ManualPanel.h"

#include "guide/ManualFigures.h"

#include <cmath>

namespace
{
// left is the x of all content text and boxes; contentsWidth caps the contents column; buttonPitch
// is the 32-pixel button height plus a 2-pixel gap.
constexpr int left = 22;
constexpr int contentsWidth = 258;
constexpr int buttonPitch = 34;

const juce::Colour grey (0xff9a9aa2);
const juce::Colour dim (0xff6e6e76);
const juce::Colour blue (0xff0a84ff);
const juce::Colour orange (0xffff9f0a);
const juce::Colour card (0xff1c1c1e);
const juce::Colour cardOutline (0x9938383a);

juce::TextLayout makeLayout (const juce::String& text, const juce::Font& font, juce::Colour colour, int width)
{
    juce::AttributedString s;
    s.setWordWrap (juce::AttributedString::byWord);
    s.setJustification (juce::Justification::left);
    s.setLineSpacing (5.5f);
    s.append (text, font, colour);

    juce::TextLayout layout;
    // Widths below 40 are raised to 40, so a very narrow column still wraps instead of producing
    // an empty layout.
    layout.createLayout (s, (float) juce::jmax (width, 40));
    return layout;
}

// Lays a text out at (x, y) and the given width, draws it when there is a context, and
// returns its height.
float placeText (juce::Graphics* g, const juce::String& text, const juce::Font& font, juce::Colour colour, int x,
                 float y, int width)
{
    // The same layout gives the height and does the drawing, so a measuring pass with a null
    // context returns exactly the height a painting pass uses.
    const auto layout = makeLayout (text, font, colour, width);
    const float h = layout.getHeight ();
    if (g != nullptr)
        layout.draw (*g, {(float) x, y, (float) juce::jmax (width, 40), h});
    return h;
}

// The number uses a bold font of height r, centred in the circle's 2r by 2r bounding square.
void drawNumberBadge (juce::Graphics& g, float cx, float cy, int number, juce::Colour colour, float r)
{
    g.setColour (colour);
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    g.setColour (juce::Colour (0xe6ffffff));
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.4f);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (r, juce::Font::bold));
    g.drawText (juce::String (number), juce::roundToInt (cx - r), juce::roundToInt (cy - r),
                juce::roundToInt (2.0f * r), juce::roundToInt (2.0f * r), juce::Justification::centred, false);
}

// A note or an example: a tinted box with a coloured bar, its label and its text.
int drawBox (juce::Graphics* g, const juce::String& label, const juce::String& text, juce::Colour accent, int y,
             int textWidth, int boxWidth)
{
    // Label and text are both wrapped at boxWidth, while the tinted box itself is textWidth wide.
    // The text starts at x 36, which is left plus a 14-pixel inset.
    const juce::Font labelFont (15.5f, juce::Font::bold), textFont (15.5f, juce::Font::plain);
    const auto labelLayout = makeLayout (label, labelFont, accent, boxWidth);
    const auto textLayout = makeLayout (text, textFont, grey, boxWidth);
    const float hl = labelLayout.getHeight (), ht = textLayout.getHeight ();
    // The box is s + 34 tall (14 above the label, 6 between label and text, 14 below) and the
    // advance is s + 50, leaving 16 before the next block. For example, hl 20 and ht 60 give a
    // 114-pixel box and an advance of 130.
    const int s = (int) (hl + ht);
    if (g != nullptr)
    {
        g->setColour (accent.withAlpha ((juce::uint8) 0x1a));
        g->fillRoundedRectangle ((float) left, (float) y, (float) textWidth, (float) (s + 34), 12.0f);
        g->setColour (accent.withAlpha ((juce::uint8) 0xd9));
        g->fillRoundedRectangle ((float) left, (float) y, 4.0f, (float) (s + 34), 2.0f);
        const float w = (float) juce::jmax (boxWidth, 40);
        labelLayout.draw (*g, {36.0f, (float) (y + 14), w, hl});
        textLayout.draw (*g, {36.0f, (float) y + 14.0f + hl + 6.0f, w, ht});
    }
    return s + 50;
}

// One numbered row under a badge at the left edge; returns its advance.
int drawNumberedRow (juce::Graphics* g, const juce::String& text, float fontHeight, int number, juce::Colour badge,
                     int y, int width)
{
    // The text starts at x 56, and the badge of radius 11 is centred at x 34 and y + 11, so it
    // sits beside the first line.
    const float h = placeText (g, text, juce::Font (fontHeight, juce::Font::plain), grey, 56, (float) y, width);
    if (g != nullptr)
        drawNumberBadge (*g, 34.0f, (float) (y + 11), number, badge, 11.0f);
    return (int) h + 8;
}
} // namespace

// Content keeps a raw pointer to its panel and delegates all painting to layoutChapter.
ManualPanel::Content::Content (ManualPanel& owner) : panel (&owner) {}

void ManualPanel::Content::paint (juce::Graphics& g)
{
    panel->layoutChapter (&g, getWidth ());
}

ManualPanel::ManualPanel ()
{
    buildManualContent (chapters);

    for (size_t i = 0; i < chapters.size (); ++i)
    {
        auto* b = chapterButtons.add (new juce::TextButton (chapters[i].title));
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x380a84ff));
        b->setColour (juce::TextButton::textColourOffId, grey);
        b->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        // The chapter change sets the toggle states, so a click never flips them itself.
        b->setClickingTogglesState (false);
        b->setToggleable (true);
        // i is captured by value, so each button opens its own chapter index.
        b->onClick = [this, i] { showChapter ((int) i); };
        contentsList.addAndMakeVisible (b);
    }

    // Passing false means the viewports do not own the member components they display.
    contentsViewport.setViewedComponent (&contentsList, false);
    contentsViewport.setScrollBarsShown (true, false);
    contentsViewport.setScrollBarThickness (10);
    addAndMakeVisible (contentsViewport);

    contentViewport.setViewedComponent (&content, false);
    contentViewport.setScrollBarsShown (true, false);
    contentViewport.setScrollBarThickness (12);
    addAndMakeVisible (contentViewport);

    // The first button starts out selected; pictures for that chapter are prepared in resized, not
    // here.
    if (!chapterButtons.isEmpty ())
        chapterButtons[0]->setToggleState (true, juce::dontSendNotification);
}

ManualPanel::~ManualPanel ()
{
    // The components are detached from their viewports in the destructor body, before the members
    // are destroyed.
    contentViewport.setViewedComponent (nullptr, false);
    contentsViewport.setViewedComponent (nullptr, false);
}

void ManualPanel::showChapter (int index)
{
    // An out-of-range index leaves the chapter, toggles and scroll position unchanged.
    if (index < 0 || index >= (int) chapters.size ())
        return;

    currentChapter = index;
    for (int i = 0; i < chapterButtons.size (); ++i)
        chapterButtons[i]->setToggleState (i == index, juce::dontSendNotification);
    // Pictures are cached before the resize and repaint, so the next paint finds them. The view is
    // scrolled to the top before the content is sized to the new chapter's height.
    preparePictures ();
    contentViewport.setViewPosition (0, 0);
    updateContentSize ();
    content.repaint ();
}

void ManualPanel::preparePictures ()
{
    // Without a getPanelShot callback nothing is cached, and drawPagePicture shows its
    // placeholder.
    if (!getPanelShot || currentChapter < 0 || currentChapter >= (int) chapters.size ())
        return;

    for (const auto& block : chapters[(size_t) currentChapter].blocks)
    {
        // A page id already in the cache is never requested again, even if its stored image is
        // invalid.
        if (block.kind != ManualBlock::PagePicture || block.pageId.isEmpty () || pictureCache.count (block.pageId) > 0)
            continue;
        // The row labels passed here are the same keys drawPagePicture later looks up in the
        // shot's childBounds.
        juce::StringArray labels;
        for (const auto& row : block.rows)
            labels.add (row.first);
        pictureCache[block.pageId] = getPanelShot (block.pageId, shotWidth, shotHeight, labels);
    }
}

void ManualPanel::resized ()
{
    // For example, W 800 and H 600 give sw 258 and top 36. The contents viewport is then (12, 40,
    // 234, 556) with a list width of 224, and the content viewport is (268, 10, 522, 580).
    const int W = getWidth (), H = getHeight ();
    const int sw = juce::jmin (W, contentsWidth);

    // top reserves room for the contents title drawn in paint and shrinks when the panel is very
    // short.
    const int top = juce::jmin (H - 8, 36);
    contentsViewport.setBounds (12, 4 + top, juce::jmax (sw - 24, 0), juce::jmax (H - 8 - top, 0));

    const int listWidth = juce::jmax (contentsViewport.getWidth () - 10, 50);
    contentsList.setSize (listWidth, buttonPitch * chapterButtons.size () + 8);
    for (int i = 0; i < chapterButtons.size (); ++i)
        chapterButtons[i]->setBounds (0, buttonPitch * i, listWidth, 32);

    contentViewport.setBounds (sw + 10, 10, juce::jmax (W - sw - 20, 0), juce::jmax (H - 20, 0));

    // The first chapter has not been through showChapter, so its pictures are prepared the first
    // time the panel has a width; the flag keeps this to one call.
    if (W > 0 && !chapters.empty () && !firstPicturesPrepared)
    {
        firstPicturesPrepared = true;
        preparePictures ();
    }
    updateContentSize ();
}

void ManualPanel::updateContentSize ()
{
    // 12 pixels are left for the vertical scrollbar plus an 8-pixel margin, with a floor of 200.
    // The height is at least the viewport's, so short chapters still fill it.
    const int cw = juce::jmax (contentViewport.getWidth () - 12 - 8, 200);
    content.setSize (cw, juce::jmax (contentViewport.getHeight (), layoutChapter (nullptr, cw)));
}

void ManualPanel::paint (juce::Graphics& g)
{
    const int W = getWidth (), H = getHeight ();
    const int sw = juce::jmin (W, contentsWidth);
    g.fillAll (juce::Colour (0xff000000));

    g.setColour (card);
    g.fillRoundedRectangle (4.0f, 4.0f, (float) juce::jmax (sw - 8, 0), (float) juce::jmax (H - 8, 0), 16.0f);
    g.setColour (cardOutline);
    g.drawRoundedRectangle (4.5f, 4.5f, (float) juce::jmax (sw - 9, 0), (float) juce::jmax (H - 9, 0), 16.0f, 1.0f);

    g.setColour (dim);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (juce::String::fromUTF8 ("목차"), 18, 12, sw - 36, 18, juce::Justification::centredLeft, true);

    g.setColour (card);
    g.fillRoundedRectangle ((float) (sw + 4), 4.0f, (float) juce::jmax (W - sw - 8, 0), (float) juce::jmax (H - 8, 0),
                            16.0f);
    g.setColour (cardOutline);
    g.drawRoundedRectangle ((float) sw + 4.5f, 4.5f, (float) juce::jmax (W - sw - 9, 0), (float) juce::jmax (H - 9, 0),
                            16.0f, 1.0f);
}

int ManualPanel::layoutChapter (juce::Graphics* g, int width)
{
    if (chapters.empty ())
        return 42;

    // c is the width minus 22 pixels on each side. d is the text width, e the wrap width for
    // numbered rows that start at x 56, and f the wrap width inside boxes that start at x 36. For
    // example, width 500 gives d 456, e 422 and f 428; once c is 120 or less, fixed values are
    // used.
    const int a = width, c = a - 44;
    const int d = juce::jmax (c, 120);
    const int e = c > 120 ? a - 78 : 86;
    const int f = c > 120 ? a - 72 : 92;
    // The index is clamped, so an out-of-range currentChapter still draws a valid chapter.
    const auto& chapter = chapters[(size_t) juce::jlimit (0, (int) chapters.size () - 1, currentChapter)];

    int y = 18;
    for (const auto& block : chapter.blocks)
    {
        switch (block.kind)
        {
        case ManualBlock::Heading:
        {
            const float h = placeText (g, block.text, juce::Font (26.0f, juce::Font::bold), juce::Colours::white, left,
                                       (float) y, d);
            if (g != nullptr)
            {
                g->setColour (juce::Colour (0x8c0a84ff));
                // The underline sits 8 pixels below the heading and is at most 120 pixels wide.
                g->fillRect (left, y + (int) h + 8, juce::jmin (d, 120), 3);
            }
            y += (int) h + 26;
            break;
        }
        case ManualBlock::Subheading:
            y += (int) placeText (g, block.text, juce::Font (19.0f, juce::Font::bold), blue, left, (float) (y + 8), d) +
                 18;
            break;
        case ManualBlock::Paragraph:
            y += (int) placeText (g, block.text, juce::Font (16.0f, juce::Font::plain), grey, left, (float) y, d) + 14;
            break;
        case ManualBlock::List:
            // Items are numbered from 1 in their stored order, and each row advances by its own
            // wrapped height.
            for (int k = 0; k < block.items.size (); ++k)
                y += drawNumberedRow (g, block.items[k], 16.0f, k + 1, juce::Colour (0xd90a84ff), y, e);
            y += 8;
            break;
        case ManualBlock::Note:
            y += drawBox (g, juce::String::fromUTF8 ("알아두기"), block.text, orange, y, d, f);
            break;
        case ManualBlock::Example:
            y += drawBox (g, juce::String::fromUTF8 ("예시"), block.text, juce::Colour (0xff30d158), y, d, f);
            break;
        case ManualBlock::PagePicture:
            y = drawPagePicture (g, block, y, d, e);
            break;
        case ManualBlock::Figure:
        {
            // The figure height depends on the width, and the caption is placed 6 pixels below it.
            // The caption is also measured in the null-context pass, so the height is counted even
            // when nothing is drawn.
            const int hf = figureHeightFor (block.figure, d);
            if (g != nullptr)
                drawFigure (*g, block.figure, {left, y, d, hf});
            const float h = placeText (g, figureCaption (block.figure), juce::Font (13.0f, juce::Font::plain), dim,
                                       left, (float) (y + hf + 6), d);
            y += hf + (int) h + 26;
            break;
        }
        default:
            break;
        }
    }
    // 24 pixels of bottom padding follow the last block; an empty chapter list measures as 42.
    return y + 24;
}

// Draws a page picture block from y and returns the top of the next block.
int ManualPanel::drawPagePicture (juce::Graphics* g, const ManualBlock& block, int y, int textWidth, int listWidth)
{
    // The picture is capped at 1040 pixels wide and keeps the shot's aspect ratio. s maps shot
    // coordinates onto the drawn picture. For example, a 1040 by 650 shot drawn at width 520 gives
    // ph 325 and s 0.5.
    const int pw = juce::jmin (textWidth, 1040);
    const int ph = (int) std::lround ((double) pw * shotHeight / shotWidth);
    const float s = (float) pw / (float) shotWidth;

    if (g != nullptr)
    {
        const auto found = pictureCache.find (block.pageId);
        const PanelShot* shot =
            found != pictureCache.end () && found->second.image.isValid () ? &found->second : nullptr;

        if (shot != nullptr)
        {
            g->setOpacity (1.0f); // images take the context's opacity
            g->drawImage (shot->image, {(float) left, (float) y, (float) pw, (float) ph},
                          juce::RectanglePlacement::stretchToFit);
        }
        else
        {
            g->setColour (juce::Colour (0xff2c2c2e));
            g->fillRoundedRectangle ((float) left, (float) y, (float) pw, (float) ph, 12.0f);
            g->setColour (dim);
            g->setFont (juce::Font (16.0f, juce::Font::plain));
            g->drawFittedText (juce::String::fromUTF8 ("화면 그림을 준비하지 못했습니다.\n사이드바에서 해당 "
                                                       "메뉴를 직접 열어 확인하세요."),
                               left, y, pw, ph, juce::Justification::centred, 2);
        }
        g->setColour (juce::Colour (0xff38383a));
        g->drawRoundedRectangle ((float) left + 0.5f, (float) y + 0.5f, (float) juce::jmax (pw - 1, 0),
                                 (float) juce::jmax (ph - 1, 0), 12.0f, 1.0f);

        if (shot != nullptr)
        {
            for (size_t k = 0; k < block.rows.size (); ++k)
            {
                // A row is highlighted only when its label has non-empty bounds in the shot.
                // Skipped rows still keep their number in the list below, so badge numbers and
                // list numbers match.
                const auto bounds = shot->childBounds.find (block.rows[k].first);
                if (bounds == shot->childBounds.end () || bounds->second.getWidth () < 1 ||
                    bounds->second.getHeight () < 1)
                    continue;
                const auto& b = bounds->second;
                // The highlight is the scaled bounds grown by 2 pixels on each side. Its badge is
                // centred on the outline's top-left corner.
                const float mx = (float) left + (float) b.getX () * s, my = (float) y + (float) b.getY () * s;
                g->setColour (orange);
                g->drawRoundedRectangle (mx - 2.0f, my - 2.0f, (float) b.getWidth () * s + 4.0f,
                                         (float) b.getHeight () * s + 4.0f, 8.0f, 2.0f);
                drawNumberBadge (*g, mx - 2.0f, my - 2.0f, (int) k + 1, orange, 13.0f);
            }
        }
    }

    // The row list starts 12 pixels below the picture. Each row reads as the quoted label, a dash
    // and the description.
    y += ph + 12;
    for (size_t k = 0; k < block.rows.size (); ++k)
    {
        const auto& row = block.rows[k];
        const auto text = "\"" + row.first + "\"  -  " + row.second;
        y += drawNumberedRow (g, text, 15.5f, (int) k + 1, juce::Colour (0xe6ff9f0a), y, listWidth);
    }
    return y + 12;
}
