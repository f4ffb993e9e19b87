/*
 * Tests the manual figures: figureHeightFor maps a kind and a width to a clamped height,
 * figureCaption returns each kind's caption, and drawFigure paints a kind into a rectangle.
 * GlyphRecorder sits between juce::Graphics and a software renderer and tags every glyph with the
 * text run it belongs to. Tests can then redraw each run alone, measure its ink, and prove that
 * runs never overlap and stay inside the figure. Other tests probe pixels at computed chart
 * coordinates, check that unknown kinds draw nothing and that tiny areas still get a frame, and
 * save screenshots.
 */
#include "guide/ManualFigures.h"
#include "support/Gui.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

TEST (ManualFigures, HeightsFollowTheClampedWidth)
{
    struct Case
    {
        int kind, width, height;
    };
    // For kind 0, widths 300 and 520 both give 202, 800 and anything wider give 230, and 799 gives
    // 229, so the height grows between the two clamps; kinds outside 0 to 7 always give 200.
    const Case cases[] = {
        {0, 300, 202},  {0, 520, 202}, {0, 799, 229},  {0, 800, 230},  {0, 1100, 230}, {0, 4000, 230},
        {1, 520, 212},  {1, 899, 249}, {1, 900, 250},  {1, 2000, 250}, {2, 100, 265},  {2, 700, 287},
        {2, 799, 299},  {2, 800, 300}, {2, 900, 300},  {3, 520, 210},  {3, 1100, 210}, {4, 520, 242},
        {4, 899, 279},  {4, 900, 280}, {5, 520, 262},  {5, 800, 290},  {5, 1100, 300}, {6, 600, 270},
        {6, 1000, 300}, {7, 700, 260}, {7, 1200, 280}, {-1, 800, 200}, {8, 800, 200},  {100, 300, 200},
    };
    for (const auto& c : cases)
        EXPECT_EQ (figureHeightFor (c.kind, c.width), c.height) << "kind " << c.kind << " width " << c.width;
}

TEST (ManualFigures, CaptionsAsShownUnderTheFigures)
{
    const char* expected[] = {
        "그림 1. 측정 신호가 지나가는 경로 -- 이 고리 중 한 곳이라도 끊기면 측정이 되지 않습니다.",
        "그림 2. 권장 작업 순서 -- 앞 단계를 건너뛰면 뒤 단계의 값이 전부 다시 틀어집니다.",
        "그림 3. 측정 마이크 설치 위치와 지켜야 할 조건.",
        "그림 4. 마이크 입력 레벨 구간과 권장 목표값.",
        "그림 5. 같은 차량의 보정 전/후 주파수 응답 예시 (주황 점선 = 목표 곡선).",
        "그림 6. 크로스오버가 겹치는 방식 (예: 2.5 kHz, Linkwitz-Riley 24 dB/oct).",
        "그림 7. 좌우 거리 차이로 지연값을 계산하는 방법.",
        "유닛별 확인용 근접 측정: 유닛 정면 30 cm, 축 위.",
    };
    // Kinds 0 to 6 carry numbered captions 1 to 7, kind 7 has an unnumbered one, and kinds outside
    // 0 to 7 have none.
    for (int kind = 0; kind < 8; ++kind)
        EXPECT_EQ (figureCaption (kind), juce::String::fromUTF8 (expected[kind])) << "kind " << kind;
    EXPECT_TRUE (figureCaption (-1).isEmpty ());
    EXPECT_TRUE (figureCaption (8).isEmpty ());
}

namespace
{
// Background of every test image; ink is measured as a distance from this colour.
const juce::Colour black (0xff000000);

// Passes every call to a software renderer and remembers each glyph with the text it belongs to.
// Every text drawn through juce::Graphics asks the context for its font before its glyphs, so a
// font query starts a new text.
class GlyphRecorder : public juce::LowLevelGraphicsContext
{
public:
    // text is the run index counted by font queries, and number is the glyph index in the font;
    // the font and transform are kept so the glyph can be redrawn exactly.
    struct Glyph
    {
        int text, number;
        juce::Font font;
        juce::AffineTransform transform;
    };

    // juce::Image shares its pixel data, so the software renderer draws straight into the caller's
    // image.
    explicit GlyphRecorder (const juce::Image& image) : target (image) {}

    std::vector<Glyph> glyphs;

    bool isVectorDevice () const override { return false; }
    void setOrigin (juce::Point<int> o) override { target.setOrigin (o); }
    void addTransform (const juce::AffineTransform& t) override { target.addTransform (t); }
    float getPhysicalPixelScaleFactor () override { return target.getPhysicalPixelScaleFactor (); }
    bool clipToRectangle (const juce::Rectangle<int>& r) override { return target.clipToRectangle (r); }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override { return target.clipToRectangleList (r); }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override { target.excludeClipRectangle (r); }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override { target.clipToPath (p, t); }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override
    {
        target.clipToImageAlpha (i, t);
    }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return target.clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds () const override { return target.getClipBounds (); }
    bool isClipEmpty () const override { return target.isClipEmpty (); }
    void saveState () override { target.saveState (); }
    void restoreState () override { target.restoreState (); }
    void beginTransparencyLayer (float o) override { target.beginTransparencyLayer (o); }
    void endTransparencyLayer () override { target.endTransparencyLayer (); }
    void setFill (const juce::FillType& f) override { target.setFill (f); }
    void setOpacity (float o) override { target.setOpacity (o); }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { target.setInterpolationQuality (q); }
    void fillRect (const juce::Rectangle<int>& r, bool replace) override { target.fillRect (r, replace); }
    void fillRect (const juce::Rectangle<float>& r) override { target.fillRect (r); }
    void fillRectList (const juce::RectangleList<float>& r) override { target.fillRectList (r); }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override { target.fillPath (p, t); }
    void drawImage (const juce::Image& i, const juce::AffineTransform& t) override { target.drawImage (i, t); }
    void drawLine (const juce::Line<float>& l) override { target.drawLine (l); }
    void setFont (const juce::Font& f) override { target.setFont (f); }
    // text starts at 0 and is incremented before any glyph of a run, so the first run is numbered
    // 1, and a query with no glyphs after it leaves a gap in the numbering.
    const juce::Font& getFont () override
    {
        ++text;
        return target.getFont ();
    }
    void drawGlyph (int number, const juce::AffineTransform& t) override
    {
        // The font is read at draw time, so each glyph keeps the font of its own run.
        glyphs.push_back ({text, number, target.getFont (), t});
        target.drawGlyph (number, t);
    }

private:
    juce::LowLevelGraphicsSoftwareRenderer target;
    int text = 0;
};

// A figure drawn at the given width with room above and below it.
struct Drawn
{
    juce::Image image;
    juce::Rectangle<int> area;
    std::vector<GlyphRecorder::Glyph> glyphs;
};

// The figure area starts 20 px down and the image extends 20 px below it, leaving margins for ink
// that strays outside; a negative height means the figure's own height for that width.
Drawn drawAt (int kind, int width, int height = -1)
{
    Drawn d;
    d.area = {0, 20, width, height < 0 ? figureHeightFor (kind, width) : height};
    // The width is kept at least 1 so that a zero-width area still yields a valid image.
    d.image = juce::Image (juce::Image::ARGB, std::max (width, 1), d.area.getBottom () + 20, true);
    d.image.clear (d.image.getBounds (), black);
    GlyphRecorder recorder (d.image);
    {
        juce::Graphics g (recorder);
        drawFigure (g, kind, d.area);
    }
    d.glyphs = recorder.glyphs;
    return d;
}

// The glyphs of the given texts alone, in white on black.
juce::Image inkOf (const Drawn& d, std::initializer_list<int> texts)
{
    // A fresh black canvas with only the chosen runs in white, so any non-black pixel belongs to
    // those runs.
    juce::Image img (juce::Image::ARGB, d.image.getWidth (), d.image.getHeight (), true);
    img.clear (img.getBounds (), black);
    juce::LowLevelGraphicsSoftwareRenderer r (img);
    r.setFill (juce::Colours::white);
    for (const auto& gl : d.glyphs)
        if (std::find (texts.begin (), texts.end (), gl.text) != texts.end ())
        {
            r.setFont (gl.font);
            r.drawGlyph (gl.number, gl.transform);
        }
    return img;
}

// Where a text's glyph outlines lie, with a margin for smoothing.
juce::Rectangle<int> outlineBounds (const Drawn& d, int text)
{
    // Glyph outlines come in font units; scaling by height and horizontal scale and then applying
    // the glyph's transform gives image pixels. The 2 px margin covers antialiasing. The result is
    // empty for a run with no glyphs.
    juce::Rectangle<int> r;
    for (const auto& gl : d.glyphs)
        if (gl.text == text)
        {
            juce::Path p;
            gl.font.getTypefacePtr ()->getOutlineForGlyph (gl.number, p);
            const auto h = gl.font.getHeight ();
            p.applyTransform (
                juce::AffineTransform::scale (h * gl.font.getHorizontalScale (), h).followedBy (gl.transform));
            const auto box = p.getBounds ().getSmallestIntegerContainer ().expanded (2);
            r = r.isEmpty () ? box : r.getUnion (box);
        }
    return r;
}

// The smallest rectangle holding every inked pixel of the image inside the search area.
juce::Rectangle<int> inkBounds (const juce::Image& img, juce::Rectangle<int> search)
{
    search = search.getIntersection (img.getBounds ());
    // x1 stays -1 while no pixel beyond the tolerance of 24 from black is found, which yields an
    // empty rectangle.
    int x0 = img.getWidth (), y0 = img.getHeight (), x1 = -1, y1 = -1;
    for (int y = search.getY (); y < search.getBottom (); ++y)
        for (int x = search.getX (); x < search.getRight (); ++x)
            if (!testgui::near (img.getPixelAt (x, y), black, 24))
            {
                x0 = std::min (x0, x), y0 = std::min (y0, y), x1 = std::max (x1, x), y1 = std::max (y1, y);
            }
    return x1 < 0 ? juce::Rectangle<int> () : juce::Rectangle<int> (x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}
} // namespace

TEST (ManualFigures, GlyphsOfDifferentTextsNeverShareAPixel)
{
    for (int width : {800, 1000, 1200})
        for (int kind = 0; kind < 8; ++kind)
        {
            const auto d = drawAt (kind, width);
            // Glyphs of one run are recorded together, so skipping consecutive repeats lists each
            // run once, in drawing order.
            std::vector<int> texts;
            for (const auto& gl : d.glyphs)
                if (texts.empty () || texts.back () != gl.text)
                    texts.push_back (gl.text);
            ASSERT_GE (texts.size (), 3u) << "kind " << kind;

            std::vector<juce::Image> ink;
            std::vector<juce::Rectangle<int>> bounds;
            for (int t : texts)
            {
                ink.push_back (inkOf (d, {t}));
                // Ink is only searched within the run's own outline bounds, so stray pixels
                // elsewhere are not credited to it.
                bounds.push_back (inkBounds (ink.back (), outlineBounds (d, t)));
                // Every text stays on the figure; the target label of the input-level bar reaches
                // 10 px above it on purpose.
                const auto allowed = d.area.withTop (d.area.getY () - (kind == ManualFigure::InputLevel ? 10 : 0));
                EXPECT_TRUE (allowed.contains (bounds.back ()))
                    << "kind " << kind << " width " << width << " text " << t << " ink " << bounds.back ().toString ();
            }

            for (size_t a = 0; a < texts.size (); ++a)
                for (size_t b = a + 1; b < texts.size (); ++b)
                {
                    const auto both = bounds[a].getIntersection (bounds[b]);
                    if (both.isEmpty ())
                        continue;
                    // Inclusion–exclusion: ink of a, plus ink of b, minus ink of both drawn
                    // together counts the pixels both touch. For example, 10 + 8 − 18 = 0, while a
                    // union of 15 would mean 3 shared pixels.
                    const int shared = testgui::countInk (ink[a], both, black) +
                                       testgui::countInk (ink[b], both, black) -
                                       testgui::countInk (inkOf (d, {texts[a], texts[b]}), both, black);
                    EXPECT_EQ (shared, 0) << "kind " << kind << " width " << width << " texts " << texts[a] << " and "
                                          << texts[b] << " at " << both.toString ();
                }
        }
}

TEST (ManualFigures, UnknownKindsDrawNothingNotEvenTheFrame)
{
    for (int kind : {-1, 8, 42})
    {
        const auto d = drawAt (kind, 800, 200);
        // A tolerance of 0 fails on even one pixel that differs from black, frame included.
        EXPECT_EQ (testgui::countInk (d.image, d.image.getBounds (), black, 0), 0) << "kind " << kind;
    }
}

TEST (ManualFigures, TinyAreasDrawTheFrameAndNothingBreaks)
{
    for (int kind = 0; kind < 8; ++kind)
        for (auto size : {juce::Point<int> (0, 0), juce::Point<int> (10, 10), juce::Point<int> (60, 40)})
        {
            const auto d = drawAt (kind, size.x, size.y);
            // A zero-size area has no ink to check, but drawing into it must still not crash.
            if (!d.area.isEmpty ())
            {
                EXPECT_GT (testgui::countInk (d.image, d.area, black, 8), 0) << "kind " << kind;
            }
        }
}

TEST (ManualFigures, CrossoverCurvesMeetAtTheMarkedPoint)
{
    const auto d = drawAt (ManualFigure::CrossoverOverlap, 1000);
    // The chart as laid out inside the 20 px inset, above the 52 px text band and 18 px of labels.
    const float cx = 20.0f, cy = (float) d.area.getY () + 20.0f, cw = 960.0f;
    const float ch = (float) d.area.getHeight () - 40.0f - 52.0f - 18.0f;
    const float fc = 2500.0f;
    // The x axis spans three decades from 20 Hz across 960 px, and the y axis runs from +6 dB at
    // the top down 36 dB. The 2.5 kHz crossover lands at x = 20 + 960 · log10(125) / 3 ≈ 691.
    auto xOf = [&] (float f) { return cx + cw * std::log10 (f / 20.0f) / 3.0f; };
    auto yOf = [&] (float db) { return cy + ch * (6.0f - db) / 36.0f; };
    // Fourth-order Linkwitz-Riley magnitude in dB for a frequency ratio r; at r = 1 it is −6.02
    // dB, where both curves meet.
    auto lr = [] (float r) { return -20.0f * std::log10 (1.0f + std::pow (r, 4.0f)); };

    const float xc = xOf (fc);
    // The marker dot must sit at the crossover frequency and −6 dB, within a colour tolerance of
    // 2.
    VYR_EXPECT_COLOUR (d.image.getPixelAt (juce::roundToInt (xc), juce::roundToInt (yOf (-6.0f))),
                       juce::Colour (0xffff9f0a), 2);

    // Either side of the dot each curve is where the Linkwitz-Riley magnitude puts it.
    auto rowOfColour = [&] (int x, juce::Colour c, float expectedY)
    {
        // Looks up to 2 rows either side of the predicted row, allowing for rounding and line
        // width.
        for (int y = juce::roundToInt (expectedY) - 2; y <= juce::roundToInt (expectedY) + 2; ++y)
            if (testgui::near (d.image.getPixelAt (x, y), c, 40))
                return true;
        return false;
    };
    for (int dx : {-40, -12, 12, 40})
    {
        const int x = juce::roundToInt (xc) + dx;
        // Inverts xOf at the pixel centre (x + 0.5) to get the frequency that this column shows.
        const float f = 20.0f * std::pow (1000.0f, ((float) x + 0.5f - cx) / cw);
        EXPECT_TRUE (rowOfColour (x, juce::Colour (0xff64d2ff), yOf (lr (f / fc)))) << "low-pass at dx " << dx;
        EXPECT_TRUE (rowOfColour (x, juce::Colour (0xffbf5af2), yOf (lr (fc / f)))) << "high-pass at dx " << dx;
    }
    EXPECT_NEAR (lr (1.0f), -6.02f, 0.01f);
}

TEST (ManualFigures, EqPanelsSplitAnOddWidthWithTheExtraPixelOnTheRight)
{
    // 1001 - 36 = 965 inner pixels: the left chart is 482 - 12 wide, the right one 483 - 12.
    const auto d = drawAt (ManualFigure::EqBeforeAfter, 1001);
    // The chart bottom is the area top plus the 18 px inset plus the inner height (height − 36),
    // less the 18 px label band.
    const int chartBottom = d.area.getY () + 18 + (d.area.getHeight () - 36) - 18;
    const int row = chartBottom - 4; // below every curve
    const juce::Colour chart (0xff0d0d0f);

    auto interior = [&] (int from, int to)
    {
        int first = -1, last = -1;
        for (int x = from; x < to; ++x)
            if (testgui::near (d.image.getPixelAt (x, row), chart, 1))
            {
                if (first < 0)
                    first = x;
                last = x;
            }
        // An empty search leaves first and last at -1, giving Range(-1, 0); otherwise the end is
        // one past the last matching column.
        return juce::Range<int> (first, last + 1);
    };
    // Inside the 1 px outline of each chart.
    EXPECT_EQ (interior (0, 500), juce::Range<int> (25, 24 + 470 - 1));
    EXPECT_EQ (interior (500, 1001), juce::Range<int> (24 + 482 + 1, 24 + 482 + 471 - 1));
}

TEST (ManualFigures, ScreenshotsOfAllEight)
{
    for (int kind = 0; kind < 8; ++kind)
    {
        const auto d = drawAt (kind, 1000);
        // Each figure must paint more than 1000 pixels that differ from the panel colour inside
        // the 20 px inset, so no kind is drawn blank.
        EXPECT_GT (testgui::countInk (d.image, d.area.reduced (20), juce::Colour (0xff121214)), 1000) << kind;
        testgui::saveScreenshot (d.image, "manual-figure-" + juce::String (kind) + ".png");
        for (int w : {800, 1200})
            testgui::saveScreenshot (drawAt (kind, w).image,
                                     "manual-figure-" + juce::String (kind) + "-" + juce::String (w) + ".png");
    }
}
