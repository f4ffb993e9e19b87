/*
 * Checks ManualPanel's layout and painting through its exposed members. These are the contents
 * viewport with one toggle button per chapter, the chapter viewport whose content height comes
 * from layoutChapter, and the page pictures fetched through the getPanelShot callback and kept in
 * pictureCache by page id. layoutChapter is called with a null Graphics to measure a chapter and
 * with a Graphics to paint it, so each expected height is rebuilt here from textHeight plus fixed
 * margins. The first fixture's callback records every picture request, so tests can count when a
 * page is pictured again. The second fixture runs the real MainComponent and compares its pictures
 * with the buttons on the real pages.
 */
#include "guide/ManualPanel.h"
#include "guide/ManualFigures.h"
#include "platform/SimulatedAudio.h"
#include "shell/MainComponent.h"
#include "support/Gui.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

namespace
{
// Background every chapter is painted over, so any pixel left untouched by the panel reads as
// black.
const juce::Colour black (0xff000000);
// Colour that frames and number badges are matched against.
const juce::Colour orange (0xffff9f0a);
// Fill of the fake page pictures, distinct from both the black background and the placeholder
// grey.
const juce::Colour shotColour (0xff203a5c);

// The Korean literals are UTF-8 bytes, so they go through fromUTF8 to become the right characters.
juce::String utf8 (const char* s)
{
    return juce::String::fromUTF8 (s);
}

// Height of a text as the manual lays it out: wrapped by word, 5.5 px line spacing.
float textHeight (const juce::String& text, juce::Font font, int width)
{
    juce::AttributedString s;
    s.setWordWrap (juce::AttributedString::byWord);
    s.setJustification (juce::Justification::left);
    s.setLineSpacing (5.5f);
    s.append (text, font, juce::Colours::white);
    juce::TextLayout layout;
    layout.createLayout (s, (float) juce::jmax (width, 40));
    // Returned as float; every caller truncates it with (int) before adding margins, in the same
    // order as the expected advances.
    return layout.getHeight ();
}

// Builds a block of any kind with only its text set; items, figure, pageId and rows keep their
// defaults.
ManualBlock block (int kind, const juce::String& text = {})
{
    ManualBlock b;
    b.kind = kind;
    b.text = text;
    return b;
}

// Page-picture block: pageId selects the page to picture, and each row pairs a button label, whose
// bounds the panel asks for, with the text listed under the picture.
ManualBlock picture (const juce::String& pageId, std::vector<std::pair<juce::String, juce::String>> rows)
{
    ManualBlock b;
    b.kind = ManualBlock::PagePicture;
    b.pageId = pageId;
    b.rows = std::move (rows);
    return b;
}

ManualChapter chapter (const juce::String& title, std::vector<ManualBlock> blocks)
{
    return {title, std::move (blocks)};
}

// A long Korean text that wraps differently at every width the tests use.
const juce::String longText = utf8 ("차량 실내는 좁고 반사가 많아서, 마이크를 10 cm만 옮겨도 중고역 그래프 모양이 "
                                    "눈에 띄게 바뀝니다. 그래서 '어디에 두었는지'를 매번 똑같이 재현하는 것이 "
                                    "측정 장비의 등급보다 결과에 더 큰 영향을 줍니다.");

// One recorded getPanelShot request: the page id, the asked size and the labels whose bounds were
// asked for, in row order.
struct ShotCall
{
    juce::String pageId;
    int width, height;
    juce::StringArray names;
};

class ManualPanelTest : public ::testing::Test
{
protected:
    // Fonts are installed once per suite so the heights measured by textHeight match the ones the
    // panel measures.
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }

    // A stand-in for the main window's page pictures: a plain picture of the asked size
    // and the given button bounds; every call is logged.
    void installShots (std::map<juce::String, juce::Rectangle<int>> bounds, bool validImage = true)
    {
        // bounds is captured by value and returned for every page id, including labels no row
        // names; calls grows by one per request, which is how tests see reuse of a cached picture.
        panel.getPanelShot =
            [this, bounds, validImage] (const juce::String& id, int w, int h, const juce::StringArray& names)
        {
            calls.push_back ({id, w, h, names});
            ManualPanel::PanelShot shot;
            // With validImage false the image stays null, standing for a page that could not be
            // pictured.
            if (validImage)
            {
                shot.image = juce::Image (juce::Image::RGB, w, h, false);
                shot.image.clear (shot.image.getBounds (), shotColour);
            }
            shot.childBounds = bounds;
            return shot;
        };
    }

    // The current chapter painted over black at content width a.
    juce::Image paintChapter (int a)
    {
        // The first call measures with a null Graphics to size the image; the second paints at the
        // same width, so the image is exactly the chapter's height.
        juce::Image img (juce::Image::ARGB, a, panel.layoutChapter (nullptr, a), true);
        juce::Graphics g (img);
        g.fillAll (black);
        panel.layoutChapter (&g, a);
        return img;
    }

    int orangeIn (const juce::Image& img, juce::Rectangle<int> area)
    {
        int n = 0;
        // The area is clipped to the image first, so callers may pass rectangles that overhang its
        // edges.
        area = area.getIntersection (img.getBounds ());
        for (int y = area.getY (); y < area.getBottom (); ++y)
            for (int x = area.getX (); x < area.getRight (); ++x)
                n += testgui::near (img.getPixelAt (x, y), orange, 40) ? 1 : 0;
        return n;
    }

    ManualPanel panel;
    std::vector<ShotCall> calls;
};
} // namespace

TEST_F (ManualPanelTest, LaysOutTheContentsAndTheChapterViewports)
{
    ASSERT_EQ (panel.chapterButtons.size (), (int) panel.chapters.size ());
    EXPECT_EQ (panel.contentsViewport.getViewedComponent (), &panel.contentsList);
    EXPECT_EQ (panel.contentViewport.getViewedComponent (), &panel.content);
    EXPECT_EQ (panel.contentsViewport.getScrollBarThickness (), 10);
    EXPECT_EQ (panel.contentViewport.getScrollBarThickness (), 12);
    for (auto* v : {&panel.contentsViewport, &panel.contentViewport})
    {
        EXPECT_TRUE (v->isVerticalScrollBarShown ());
        EXPECT_FALSE (v->isHorizontalScrollBarShown ());
    }

    struct Case
    {
        int W, H;
        juce::Rectangle<int> contents, chapter;
        int contentWidth;
    };
    // Each case gives a window size, the expected contents and chapter viewport bounds, and the
    // content width. The numbers fit content width = max(viewport width − 20, 200): 898 − 20 =
    // 878, while 122 − 20 and 0 − 20 both fall back to 200. Tiny windows give zero-sized
    // viewports, never negative ones.
    const Case cases[] = {
        {1176, 760, {12, 40, 234, 716}, {268, 10, 898, 740}, 878},
        {400, 300, {12, 40, 234, 256}, {268, 10, 122, 280}, 200}, // narrower than 220: still 200 wide
        {200, 30, {12, 26, 176, 0}, {210, 10, 0, 10}, 200},
        {20, 4, {12, 0, 0, 0}, {30, 10, 0, 0}, 200},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.W) + "x" + juce::String (c.H));
        panel.setSize (c.W, c.H);
        EXPECT_EQ (panel.contentsViewport.getBounds (), c.contents);
        // List width is the contents viewport width less 10, the scroll bar's thickness, and at
        // least 50: 234 − 10 = 224, and at 0 wide it is still 50.
        const int listWidth = juce::jmax (c.contents.getWidth () - 10, 50);
        EXPECT_EQ (panel.contentsList.getWidth (), listWidth);
        // Buttons are 32 high on a 34 px pitch, and the list leaves 8 px under the last one.
        EXPECT_EQ (panel.contentsList.getHeight (), 34 * (int) panel.chapters.size () + 8);
        for (int i = 0; i < panel.chapterButtons.size (); ++i)
            EXPECT_EQ (panel.chapterButtons[i]->getBounds (), juce::Rectangle<int> (0, 34 * i, listWidth, 32));
        EXPECT_EQ (panel.contentViewport.getBounds (), c.chapter);
        EXPECT_EQ (panel.content.getWidth (), c.contentWidth);
        // Content is never lower than its viewport, so a short chapter still fills it.
        EXPECT_EQ (panel.content.getHeight (),
                   juce::jmax (c.chapter.getHeight (), panel.layoutChapter (nullptr, c.contentWidth)));
    }
}

TEST_F (ManualPanelTest, EveryBlockKindAdvancesByItsTextAtItsMinimumWidth)
{
    const juce::Font plain16 (16.0f, juce::Font::plain), box (15.5f, juce::Font::plain),
        boxLabel (15.5f, juce::Font::bold);
    ManualBlock list = block (ManualBlock::List);
    list.items = {longText, "Short", longText + longText};
    ManualBlock figure = block (ManualBlock::Figure);
    figure.figure = ManualFigure::DelayFromDistance;

    struct Widths
    {
        int a, d, e, f; // content, text, list and box widths
    };
    // Below a text width of 121 the widths hold at 120, 86 and 92.
    const Widths widths[] = {{50, 120, 86, 92}, {164, 120, 86, 92}, {165, 121, 87, 93}, {600, 556, 522, 528}};

    for (const auto& w : widths)
    {
        // Each text height is truncated on its own before a margin is added, so rounding matches
        // per-block truncation.
        const auto h = [] (float v) { return (int) v; };
        const auto boxHeight = [&] (const char* label)
        { return (int) (textHeight (utf8 (label), boxLabel, w.f) + textHeight (longText, box, w.f)) + 50; };
        // A list starts with 8 px, and each item adds its height at the list width e plus 8.
        int listHeight = 8;
        for (const auto& item : list.items)
            listHeight += h (textHeight (item, plain16, w.e)) + 8;

        // Each kind with the advance it must add: heading, subheading and paragraph add their text
        // height at d plus 26, 18 and 14; a figure adds its drawn height and its 13 px caption
        // plus 26.
        const std::pair<ManualBlock, int> kinds[] = {
            {block (ManualBlock::Heading, longText), h (textHeight (longText, {26.0f, juce::Font::bold}, w.d)) + 26},
            {block (ManualBlock::Subheading, longText), h (textHeight (longText, {19.0f, juce::Font::bold}, w.d)) + 18},
            {block (ManualBlock::Paragraph, longText), h (textHeight (longText, plain16, w.d)) + 14},
            {list, listHeight},
            {block (ManualBlock::Note, longText), boxHeight ("알아두기")},
            {block (ManualBlock::Example, longText), boxHeight ("예시")},
            {figure, figureHeightFor (figure.figure, w.d) +
                         h (textHeight (figureCaption (figure.figure), {13.0f, juce::Font::plain}, w.d)) + 26},
        };
        for (const auto& [b, advance] : kinds)
        {
            SCOPED_TRACE ("width " + juce::String (w.a) + " kind " + juce::String (b.kind));
            panel.chapters = {chapter ("1. A", {b})};
            // A chapter measures 18 above its blocks and 24 below. A second copy must add exactly
            // one more advance, so a block's advance does not depend on what precedes it.
            EXPECT_EQ (panel.layoutChapter (nullptr, w.a), 18 + advance + 24);
            panel.chapters = {chapter ("1. A", {b, b})};
            EXPECT_EQ (panel.layoutChapter (nullptr, w.a), 18 + 2 * advance + 24);
        }
    }

    // Nothing to show measures 42.
    panel.chapters = {chapter ("1. Empty", {})};
    // An empty chapter and, below, no chapters at all both measure just the 18 + 24 margins.
    EXPECT_EQ (panel.layoutChapter (nullptr, 600), 42);
    panel.chapters.clear ();
    EXPECT_EQ (panel.layoutChapter (nullptr, 600), 42);
}

TEST_F (ManualPanelTest, PicturesFollowTheTextWidthUpTo1040By660)
{
    // An empty bounds map means no frames are drawn, so only the picture and background are
    // sampled.
    installShots ({});
    panel.chapters = {chapter ("1. RTA", {picture ("rta", {})})};
    panel.setSize (1176, 760);
    // Setting the size lays out the first chapter, which pictures its page once.
    ASSERT_EQ (calls.size (), 1u);

    struct Case
    {
        int a, pw, ph;
    };
    // Each case pairs a content width a with the expected picture size: pw = min(max(a − 44, 120),
    // 1040) and ph = pw × 780 / 1230 rounded. That gives 600 → 380, 120 → 76 (76.1) and 1040 → 660
    // (659.5), and a = 2000 stays at the 1040 × 660 cap.
    const Case cases[] = {{644, 600, 380}, {100, 120, 76}, {1084, 1040, 660}, {2000, 1040, 660}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.a);
        // Picture, 12 px, no rows, 12 px.
        EXPECT_EQ (panel.layoutChapter (nullptr, c.a), 18 + c.ph + 12 + 12 + 24);
        const auto img = paintChapter (c.a);
        // The picture's top-left corner is at (22, 18), below the chapter's top margin.
        const int top = 18;
        // Samples near two opposite corners and near the top edge; at a = 100 the 120 px picture
        // overhangs the image, so points past its width are skipped.
        for (auto [x, y] : std::initializer_list<std::pair<int, int>>{
                 {22 + 12, top + 12}, {22 + c.pw - 12, top + c.ph - 12}, {22 + c.pw / 2, top + 3}})
        {
            if (x < c.a)
            {
                VYR_EXPECT_COLOUR (img.getPixelAt (x, y), shotColour, 2);
            }
        }
        // Just right of the picture must be background, when that column lies inside the image.
        if (22 + c.pw + 3 < c.a)
        {
            VYR_EXPECT_COLOUR (img.getPixelAt (22 + c.pw + 3, top + c.ph / 2), black, 2);
        }
        // Just below the picture is background; x is clamped to the last column for the narrow
        // case.
        VYR_EXPECT_COLOUR (img.getPixelAt (juce::jmin (22 + c.pw / 2, c.a - 1), top + c.ph + 3), black, 2);
    }
}

TEST_F (ManualPanelTest, WithoutPicturesEveryPagePictureIsThePlaceholderAndTheRowsStayListed)
{
    const std::vector<std::pair<juce::String, juce::String>> rows = {{"Play", longText}, {"Average", "x"}};
    // a = 644 gives the same 600 × 380 picture as in the previous test.
    const int a = 644, pw = 600, ph = 380, top = 18;
    const juce::Colour placeholder (0xff2c2c2e);

    // Two ways to have no picture: no callback at all, and a callback whose shot has a null image
    // but still reports bounds for Play.
    for (const bool withCallback : {false, true})
    {
        SCOPED_TRACE (withCallback ? "null image" : "no callback");
        ManualPanel p;
        p.chapters = {chapter ("1. RTA", {picture ("rta", rows)})};
        if (withCallback)
            p.getPanelShot = [] (const juce::String&, int, int, const juce::StringArray&)
            {
                ManualPanel::PanelShot shot; // a page that could not be pictured
                shot.childBounds["Play"] = {100, 100, 200, 50};
                return shot;
            };
        p.setSize (1176, 760);
        // A shot with a null image is still cached under its page id; without a callback nothing
        // is cached.
        EXPECT_EQ (p.pictureCache.size (), withCallback ? 1u : 0u);

        juce::Image img (juce::Image::ARGB, a, p.layoutChapter (nullptr, a), true);
        {
            juce::Graphics g (img);
            g.fillAll (black);
            p.layoutChapter (&g, a);
        }
        VYR_EXPECT_COLOUR (img.getPixelAt (22 + 20, top + ph / 2), placeholder, 2);
        // Two centred lines of grey text, and no frame marks.
        const int ink = testgui::countInk (img, {22 + 20, top + ph / 2 - 30, pw - 40, 60}, placeholder);
        EXPECT_GT (ink, 300);
        EXPECT_EQ (testgui::countInk (img, {22 + 20, top + 20, pw - 40, ph / 2 - 60}, placeholder), 0);
        // No orange anywhere on the placeholder, even though the shot reported bounds for Play.
        EXPECT_EQ (orangeIn (img, {22, top, pw, ph}), 0);

        // Both rows numbered under the picture: orange badges at the left edge.
        const int row1 = top + ph + 12;
        // The second row begins below the first row's line: the quoted label, two spaces, a dash,
        // two spaces and the text, wrapped at 566 = 600 − 34, plus 8.
        const int row2 = row1 + (int) textHeight ("\"Play\"  -  " + longText, {15.5f, juce::Font::plain}, 566) + 8;
        for (int y : {row1, row2})
            VYR_EXPECT_COLOUR (img.getPixelAt (34 - 7, y + 11), testgui::over (black, juce::Colour (0xe6ff9f0a)), 4);
        // The row text itself is drawn to the right of the badge.
        EXPECT_GT (testgui::countInk (img, {56, row1, 300, 20}, black), 50);
    }
}

TEST_F (ManualPanelTest, LabelledButtonsAreFramedAndNumberedAtTheirScaledBounds)
{
    // Besides the normal buttons, the map has a zero-width one and one that no row names.
    installShots ({{"Play", {100, 200, 300, 60}},
                   {"Zero", {400, 400, 0, 30}},
                   {"Second", {800, 600, 200, 100}},
                   {"Not asked", {10, 10, 100, 100}}});
    panel.chapters = {
        chapter ("1. RTA", {block (ManualBlock::Heading, "RTA"),
                            picture ("rta", {{"Play", "a"}, {"Missing", "b"}, {"Zero", "c"}, {"Second", "d"}})}),
        chapter ("2. RTA again", {picture ("rta", {{"Other", "e"}})}),
        chapter ("3. THD", {picture ("thd", {{"Start", "f"}}), picture ("", {})})};
    // Assigning chapters alone asks for no picture; requests come only with layout.
    EXPECT_TRUE (calls.empty ());
    panel.setSize (1176, 760);

    // The first layout pictures the first chapter's page at 1230 x 780, naming its rows.
    ASSERT_EQ (calls.size (), 1u);
    EXPECT_EQ (calls[0].pageId, "rta");
    EXPECT_EQ (calls[0].width, 1230);
    EXPECT_EQ (calls[0].height, 780);
    // Labels are asked in row order, including Missing, for which no bounds come back.
    EXPECT_EQ (calls[0].names, juce::StringArray ({"Play", "Missing", "Zero", "Second"}));

    const int a = 644;
    // Scale from the 1230 px page to the 600 px picture at a = 644.
    const float s = 600.0f / 1230.0f;
    // The heading comes first, so the picture starts below the heading's height plus 26.
    const int top = 18 + (int) textHeight ("RTA", {26.0f, juce::Font::bold}, 600) + 26;
    const auto img = paintChapter (a);
    testgui::saveScreenshot (img, "manual_marks.png");

    for (const auto& b : {juce::Rectangle<int> (100, 200, 300, 60), juce::Rectangle<int> (800, 600, 200, 100)})
    {
        SCOPED_TRACE (b.toString ());
        // Each frame spans the scaled button grown by 2 px on every side, from mx − 2 to mx − 2 +
        // fw; Play's scaled x is about 48.8, so mx is about 70.8.
        const float mx = 22 + b.getX () * s, my = (float) top + b.getY () * s;
        const float fw = b.getWidth () * s + 4, fh = b.getHeight () * s + 4;
        // The frame's lower and right edges, the picture inside it, and the badge on its corner.
        EXPECT_GT (orangeIn (img, juce::Rectangle<float> (mx + 20, my - 2 + fh - 2, fw - 40, 3).toNearestInt ()),
                   (int) fw - 50);
        EXPECT_GT (orangeIn (img, juce::Rectangle<float> (mx - 2 + fw - 2, my + 10, 3, fh - 24).toNearestInt ()),
                   (int) fh - 30);
        VYR_EXPECT_COLOUR (img.getPixelAt ((int) (mx + fw / 2), (int) (my + fh / 2)), shotColour, 2);
        // The badge is centred on the frame's top-left corner and counted over a 22 px square
        // there.
        EXPECT_GT (orangeIn (img, juce::Rectangle<float> (mx - 2 - 11, my - 2 - 11, 22, 22).toNearestInt ()), 150);
    }
    // No mark for a zero-width button, nor for one that was not asked for.
    EXPECT_EQ (orangeIn (img, juce::Rectangle<float> (22 + 400 * s - 20, top + 400 * s - 20, 40, 40).toNearestInt ()),
               0);
    // Not asked, at (10, 10, 100, 100), would scale to roughly x 27–76 and y top+5–top+54, all
    // inside this empty region.
    EXPECT_EQ (orangeIn (img, {22, top, 80, 60}), 0);

    // The same page again reuses its picture; another page is pictured once when shown.
    panel.showChapter (1);
    EXPECT_EQ (calls.size (), 1u);
    // Chapter 3 pictures thd once; its second picture block, with an empty page id, adds no
    // request.
    panel.showChapter (2);
    ASSERT_EQ (calls.size (), 2u);
    EXPECT_EQ (calls[1].pageId, "thd");
    EXPECT_EQ (calls[1].names, juce::StringArray ("Start"));
    // Switching back and forth adds no calls, and the cache holds exactly one entry per pictured
    // page.
    panel.showChapter (0);
    panel.showChapter (2);
    EXPECT_EQ (calls.size (), 2u);
    EXPECT_EQ (panel.pictureCache.size (), 2u);
}

TEST_F (ManualPanelTest, ShowChapterScrollsToTheTopAndIgnoresUnknownIndexes)
{
    std::vector<ManualBlock> tall;
    // Sixty long paragraphs make the chapter far taller than the viewport, so it can scroll to
    // 900.
    for (int i = 0; i < 60; ++i)
        tall.push_back (block (ManualBlock::Paragraph, longText));
    panel.chapters = {chapter ("1. Tall", tall), chapter ("2. Short", {block (ManualBlock::Heading, "Short")})};
    panel.setSize (1176, 700);

    EXPECT_EQ (panel.currentChapter, 0);
    EXPECT_GT (panel.content.getHeight (), 2000);
    panel.contentViewport.setViewPosition (0, 900);
    ASSERT_EQ (panel.contentViewport.getViewPositionY (), 900);
    // Showing the chapter that is already current still resets the scroll to the top.
    panel.showChapter (0);
    EXPECT_EQ (panel.contentViewport.getViewPositionY (), 0);

    panel.showChapter (1);
    EXPECT_EQ (panel.currentChapter, 1);
    EXPECT_EQ (panel.content.getHeight (), panel.contentViewport.getHeight ()); // short: the viewport's height
    // Negative and past-the-end indexes leave the current chapter unchanged.
    for (int bad : {-1, 2, 99})
    {
        panel.showChapter (bad);
        EXPECT_EQ (panel.currentChapter, 1);
    }
}

TEST_F (ManualPanelTest, PaintsTwoCardsAndTheContentsLabel)
{
    panel.chapters = {chapter ("1. A", {block (ManualBlock::Heading, "A")})};
    panel.setSize (1176, 760);
    const auto img = testgui::render (panel);
    const juce::Colour card (0xff1c1c1e);
    // Samples along y = 380: black margin, left card, the black gap at 256, the right card from
    // 264, and black again at 1174.
    VYR_EXPECT_COLOUR (img.getPixelAt (1, 380), black, 2);
    VYR_EXPECT_COLOUR (img.getPixelAt (8, 380), card, 2);
    VYR_EXPECT_COLOUR (img.getPixelAt (256, 380), black, 2); // between the cards
    VYR_EXPECT_COLOUR (img.getPixelAt (264, 380), card, 2);
    VYR_EXPECT_COLOUR (img.getPixelAt (1174, 380), black, 2);
    // Ink of the contents label near the left card's top.
    EXPECT_GT (testgui::countInk (img, {18, 12, 40, 18}, card), 20); // "목차"
    // Nothing else is drawn to the right of the label in the same band.
    EXPECT_EQ (testgui::countInk (img, {60, 12, 180, 18}, card), 0);
}

TEST_F (ManualPanelTest, ScreenshotOfEveryBlockKind)
{
    // Only Play gets bounds, so Missing stays unframed beside a framed row.
    installShots ({{"Play", {100, 200, 300, 60}}});
    ManualBlock list = block (ManualBlock::List);
    list.items = {longText, utf8 ("두 번째 항목.")};
    ManualBlock figure = block (ManualBlock::Figure);
    figure.figure = ManualFigure::SignalPath;
    panel.chapters = {chapter (
        "1. A", {block (ManualBlock::Heading, utf8 ("시작하기 -- 처음 한 번만 읽으면 되는 장")),
                 block (ManualBlock::Paragraph, longText), block (ManualBlock::Subheading, utf8 ("준비물")), list,
                 block (ManualBlock::Note, longText), block (ManualBlock::Example, utf8 ("예시)\n· 한 줄\n· 두 줄")),
                 figure, picture ("rta", {{"Play", longText}, {"Missing", "b"}})})};
    panel.setSize (1176, 760);
    const auto img = testgui::render (panel);
    // Only checks that both screenshots are written: the whole panel, and the chapter alone at
    // width 700.
    EXPECT_TRUE (testgui::saveScreenshot (img, "manual_blocks.png").existsAsFile ());
    EXPECT_TRUE (testgui::saveScreenshot (paintChapter (700), "manual_blocks_full.png").existsAsFile ());
}

namespace
{
// The manual inside the real main window, its pictures taken from the real pages.
class ManualInMainWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }

    void SetUp () override
    {
        // Sets the simulated audio's clock before MainComponent is built.
        SimulatedAudio::get ().setClock (SimClock::realTime);
        mc = std::make_unique<MainComponent> ();
    }

    // The first page-picture block of a chapter, or null.
    static const ManualBlock* pictureOf (const ManualChapter& c)
    {
        for (const auto& b : c.blocks)
            if (b.kind == ManualBlock::PagePicture)
                return &b;
        return nullptr;
    }

    // Same count as the first fixture's, with a tighter tolerance of 30.
    int orangeIn (const juce::Image& img, juce::Rectangle<int> area)
    {
        int n = 0;
        area = area.getIntersection (img.getBounds ());
        for (int y = area.getY (); y < area.getBottom (); ++y)
            for (int x = area.getX (); x < area.getRight (); ++x)
                n += testgui::near (img.getPixelAt (x, y), orange, 30) ? 1 : 0;
        return n;
    }

    std::unique_ptr<MainComponent> mc;
};
} // namespace

TEST_F (ManualInMainWindow, PageChaptersPictureTheirPagesWithTheirLabelledButtons)
{
    auto& manual = *mc->manualPanel;
    // 31 chapters, each with one contents button labelled by the chapter's title.
    ASSERT_EQ (manual.chapters.size (), 31u);
    ASSERT_EQ (manual.chapterButtons.size (), 31);
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ (manual.chapterButtons[i]->getButtonText (), manual.chapters[(size_t) i].title);
    mc->showPanel ("manual");
    ASSERT_TRUE (manual.isVisible ());

    juce::StringArray pages, withoutButton;
    int framed = 0;
    // Chapters 7 to 29, 23 of them, each carry a page picture.
    for (int i = 7; i < 30; ++i)
    {
        const auto& chapter = manual.chapters[(size_t) i];
        SCOPED_TRACE (chapter.title);
        const auto* block = pictureOf (chapter);
        ASSERT_NE (block, nullptr);
        pages.add (block->pageId);
        manual.showChapter (i);

        // Showing the chapter must have cached its page's picture at the full 1230 × 780.
        const auto cached = manual.pictureCache.find (block->pageId);
        ASSERT_NE (cached, manual.pictureCache.end ());
        const auto& shot = cached->second;
        ASSERT_TRUE (shot.image.isValid ());
        EXPECT_EQ (shot.image.getBounds (), juce::Rectangle<int> (0, 0, 1230, 780));

        auto* page = mc->panelForId (block->pageId);
        ASSERT_NE (page, nullptr);
        EXPECT_FALSE (page->isVisible ()); // pictured while hidden
        int marks = 0;
        for (const auto& [label, text] : block->rows)
        {
            const bool hasButton = testgui::findButton (*page, label) != nullptr;
            const auto bounds = shot.childBounds.find (label);
            // A label has bounds exactly when the real page has a button with that text; labels
            // with no button are collected for the report.
            EXPECT_EQ (bounds != shot.childBounds.end (), hasButton) << label;
            if (!hasButton)
            {
                withoutButton.add (block->pageId + ": " + label);
                continue;
            }
            // Every reported rectangle lies within the page, and an empty one counts as no mark.
            EXPECT_TRUE (juce::Rectangle<int> (0, 0, 1230, 780).contains (bounds->second)) << label;
            marks += bounds->second.isEmpty () ? 0 : 1;
        }
        framed += marks;

        // The chapter as shown: the picture is not the placeholder, and each framed button is orange-edged.
        const int a = manual.content.getWidth ();
        juce::Image img (juce::Image::ARGB, a, manual.layoutChapter (nullptr, a), true);
        {
            juce::Graphics g (img);
            g.fillAll (black);
            manual.layoutChapter (&g, a);
        }
        // Same geometry as the layout tests: d = max(a − 44, 120), pw = min(d, 1040), and the
        // picture lies under the first block's heading.
        const int d = juce::jmax (a - 44, 120), pw = juce::jmin (d, 1040);
        const int top = 18 + (int) textHeight (chapter.blocks[0].text, {26.0f, juce::Font::bold}, d) + 26;
        const juce::Rectangle<int> pictureArea (22, top, pw, (int) std::lround (pw * 780.0 / 1230.0));
        // Inside a 14 px margin, more than half the pixels must differ from the placeholder grey,
        // so a real page was drawn.
        const auto inner = pictureArea.reduced (14);
        EXPECT_GT (testgui::countInk (img, inner, juce::Colour (0xff2c2c2e), 3),
                   inner.getWidth () * inner.getHeight () / 2);
        if (marks > 0)
        {
            // At least 60 orange pixels per framed button, searched 14 px beyond the picture so
            // frames and badges at its edges count.
            EXPECT_GT (orangeIn (img, pictureArea.expanded (14)), 60 * marks);
        }
    }
    EXPECT_EQ (pages.size (), 23);
    // Neither of these ids is pictured by any of the checked chapters.
    EXPECT_FALSE (pages.contains ("channel_target"));
    EXPECT_FALSE (pages.contains ("manual"));

    std::cout << "[ manual ] framed buttons: " << framed << "; labels without a button (" << withoutButton.size ()
              << "): " << withoutButton.joinIntoString (", ") << std::endl;
    // The labels without a button are also recorded as a test property.
    RecordProperty ("labelsWithoutButton", withoutButton.joinIntoString (", ").toStdString ());
}

TEST_F (ManualInMainWindow, ContentsButtonsChangeTheChapterAndTheCurrentOneScrollsToTheTop)
{
    auto& manual = *mc->manualPanel;
    mc->showPanel ("manual");
    testgui::settle ();
    // The manual fills the main window's page area.
    EXPECT_EQ (manual.getBounds (), mc->pageArea ());
    EXPECT_EQ (manual.currentChapter, 0);
    ASSERT_EQ (manual.chapterButtons.size (), 31);
    EXPECT_TRUE (manual.chapterButtons[0]->getToggleState ());
    EXPECT_EQ (manual.chapters[15].title, "16. Time Alignment");

    // triggerClick is asynchronous, so settle lets the click run before anything is checked.
    const auto click = [] (juce::Button& b)
    {
        b.triggerClick ();
        testgui::settle ();
    };
    // Indexes of every toggled-on button; exactly one is expected at a time.
    const auto toggled = [&manual]
    {
        juce::Array<int> on;
        for (int i = 0; i < manual.chapterButtons.size (); ++i)
            if (manual.chapterButtons[i]->getToggleState ())
                on.add (i);
        return on;
    };

    click (*manual.chapterButtons[15]);
    EXPECT_EQ (manual.currentChapter, 15);
    EXPECT_EQ (toggled (), juce::Array<int> (15));
    // Chapter 16 pictures the sweep page.
    EXPECT_EQ (manual.pictureCache.count ("sweep"), 1u);
    const int a = manual.content.getWidth ();
    EXPECT_EQ (manual.content.getHeight (),
               juce::jmax (manual.contentViewport.getHeight (), manual.layoutChapter (nullptr, a)));
    // Content is tall enough to scroll by 300 below.
    EXPECT_GT (manual.content.getHeight (), manual.contentViewport.getHeight () + 300);
    testgui::saveScreenshot (testgui::render (*mc), "manual_time_alignment.png");

    // Scrolled down, the same chapter's button scrolls back to the top and stays selected.
    manual.contentViewport.setViewPosition (0, 300);
    ASSERT_EQ (manual.contentViewport.getViewPositionY (), 300);
    // Clicking the current chapter's button again returns to the top and keeps it selected.
    click (*manual.chapterButtons[15]);
    EXPECT_EQ (manual.contentViewport.getViewPositionY (), 0);
    EXPECT_EQ (manual.currentChapter, 15);
    EXPECT_EQ (toggled (), juce::Array<int> (15));

    // Another chapter from further down the list also opens at its top.
    manual.contentViewport.setViewPosition (0, 300);
    click (*manual.chapterButtons[30]);
    EXPECT_EQ (manual.currentChapter, 30);
    EXPECT_EQ (toggled (), juce::Array<int> (30));
    EXPECT_EQ (manual.contentViewport.getViewPositionY (), 0);

    click (*manual.chapterButtons[0]);
    EXPECT_EQ (manual.currentChapter, 0);
    testgui::saveScreenshot (testgui::render (*mc), "manual_start.png");
    manual.contentViewport.setViewPosition (0, 700);
    testgui::saveScreenshot (testgui::render (*mc), "manual_start_figures.png");
}

TEST_F (ManualInMainWindow, ThePageOpenedFirstDecidesWhichLabelsOfASharedPictureHaveBounds)
{
    auto& manual = *mc->manualPanel;
    int levels = -1, reference = -1;
    for (int i = 0; i < (int) manual.chapters.size (); ++i)
    {
        if (manual.chapters[(size_t) i].title.startsWith ("4. "))
            levels = i;
        if (manual.chapters[(size_t) i].title == "11. Reference Level")
            reference = i;
    }
    ASSERT_GE (levels, 0);
    ASSERT_GE (reference, 0);
    // The reflevel page does have a Reset to Defaults button.
    ASSERT_NE (testgui::findButton (*mc->panelForId ("reflevel"), "Reset to Defaults"), nullptr);

    // Chapter 11 first: its rows name no reset button, and chapter 4 reuses that picture.
    manual.showChapter (reference);
    manual.showChapter (levels);
    // Bounds exist only for labels of the chapter that pictured the page first; chapter 4 reuses
    // the cached picture without asking for its extra label.
    EXPECT_EQ (manual.pictureCache.at ("reflevel").childBounds.count ("Reset to Defaults"), 0u);
    EXPECT_EQ (manual.pictureCache.at ("reflevel").childBounds.count ("Calibrate Mic"), 1u);

    // Chapter 4 first (in a fresh window): the reset button is framed, in chapter 11 too.
    mc = std::make_unique<MainComponent> ();
    auto& fresh = *mc->manualPanel;
    fresh.showChapter (levels);
    fresh.showChapter (reference);
    EXPECT_EQ (fresh.pictureCache.at ("reflevel").childBounds.count ("Reset to Defaults"), 1u);
}
