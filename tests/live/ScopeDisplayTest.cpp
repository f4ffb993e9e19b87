#include "live/ScopeDisplay.h"

#include "support/Gui.h"
#include "support/Signals.h"
#include "support/WidgetImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
const juce::Colour plotBg (0xff121214);
const juce::Colour ch1 (ScopeDisplay::ch1Colour);
const juce::Colour ch2 (ScopeDisplay::ch2Colour);

// 800 x 436: a 720 x 400 plot at (40, 8), centre row 208, 100 px per full-scale unit at 0.5 V/div.
struct Screen
{
    Screen (int w = 800, int h = 436) { display.setSize (w, h); }
    juce::Image image () { return widgetimg::render (display); }
    ScopeDisplay display;
};

std::vector<float> constant (size_t n, float v)
{
    return std::vector<float> (n, v);
}

int pathPoints (const juce::Path& p)
{
    int n = 0;
    juce::Path::Iterator it (p);
    while (it.next ())
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            ++n;
    return n;
}

juce::Colour faded (juce::Colour c, int alpha)
{
    return testgui::over (plotBg, c.withAlpha ((juce::uint8) alpha));
}
} // namespace

TEST (ScopeDisplay, GeometryOfTheDefaultScreen)
{
    Screen s;
    auto& d = s.display;
    EXPECT_EQ (d.plotArea (), juce::Rectangle<int> (40, 8, 720, 400));
    EXPECT_FLOAT_EQ (d.levelToY (0.0f, 0.5f, 0.0f), 208.0f);
    EXPECT_FLOAT_EQ (d.levelToY (2.0f, 0.5f, 0.0f), 8.0f);
    EXPECT_FLOAT_EQ (d.levelToY (-2.0f, 0.5f, 0.0f), 408.0f);
    EXPECT_FLOAT_EQ (d.levelToY (0.0f, 0.5f, 1.0f), 108.0f); // the offset moves in value units
    EXPECT_FLOAT_EQ (d.levelToY (0.1f, 0.05f, 0.0f), 108.0f);
    // The zoom buttons sit inside the plot's corners.
    EXPECT_EQ (d.zoom.xPlus.getBounds (), juce::Rectangle<int> (716, 390, 20, 16));
    EXPECT_EQ (d.zoom.yMinus.getBounds (), juce::Rectangle<int> (64, 10, 20, 16));

    Screen tiny (50, 20);
    EXPECT_EQ (tiny.display.plotArea (), juce::Rectangle<int> (40, 8, 0, 0));
}

TEST (ScopeDisplay, TracePathsAreThinnedAboveTwoThousandFourHundredSamples)
{
    Screen s;
    const auto plot = s.display.plotArea ();
    for (auto [n, points] :
         {std::pair{1, 1}, {2399, 2399}, {2400, 1200}, {4800, 1200}, {96000, 1200}, {3599, 3599 / 2 + 1}})
        EXPECT_EQ (pathPoints (s.display.makeTracePath (constant ((size_t) n, 0.0f), plot, 0.5f, 0.0f)), points) << n;
    EXPECT_TRUE (s.display.makeTracePath ({}, plot, 0.5f, 0.0f).isEmpty ());

    // Beyond four divisions a sample is drawn at most 2 px outside the plot.
    const auto bounds = s.display.makeTracePath ({3.0f, -3.0f, 0.0f}, plot, 0.5f, 0.0f).getBounds ();
    EXPECT_FLOAT_EQ (bounds.getY (), 6.0f);
    EXPECT_FLOAT_EQ (bounds.getBottom (), 410.0f);
    EXPECT_FLOAT_EQ (bounds.getX (), 40.0f);
    EXPECT_FLOAT_EQ (bounds.getRight (), 40.0f + 2.0f / 3.0f * 720.0f);
}

TEST (ScopeDisplay, HistoryKeepsFourFramesAndFormsMathOnlyFromMatchingPairs)
{
    Screen s;
    auto& d = s.display;
    for (int i = 0; i < 6; ++i)
        d.pushFrames (constant (10, (float) i), constant (10, 1.0f));
    ASSERT_EQ (d.ch1History.size (), 4u);
    EXPECT_EQ (d.ch1History.front ()[0], 2.0f); // oldest first
    EXPECT_EQ (d.ch1History.back ()[0], 5.0f);
    EXPECT_TRUE (d.mathHistory.empty ()); // no math frames while the math trace is hidden

    d.mathVisible = true;
    d.mathOp = 0;
    d.pushFrames (constant (10, 0.75f), constant (10, 0.25f));
    ASSERT_EQ (d.mathHistory.size (), 1u);
    EXPECT_EQ (d.mathHistory.back (), constant (10, 0.5f));
    d.mathOp = 2;
    d.pushFrames (constant (10, 0.75f), constant (10, 0.5f));
    EXPECT_EQ (d.mathHistory.back (), constant (10, 0.375f));

    d.pushFrames (constant (10, 0.75f), {}); // CH2 empty: no math frame, the held ones stay
    d.pushFrames (constant (10, 0.75f), constant (9, 0.5f));
    EXPECT_EQ (d.mathHistory.size (), 2u);
    EXPECT_EQ (d.ch2History.back ().size (), 9u);

    d.pushFrames ({}, {}); // nothing to add
    EXPECT_EQ (d.ch1History.size (), 4u);
    d.clearHistory ();
    EXPECT_TRUE (d.ch1History.empty () && d.ch2History.empty () && d.mathHistory.empty ());
}

// Levels chosen so a line's centre lies on a pixel row's middle (y = 113.5), between grid lines:
// a 1 px line then covers that row alone.
TEST (ScopeDisplay, PersistenceFadesOlderFramesAndSnapshotsFollowCh1Scale)
{
    Screen s;
    auto& d = s.display;
    d.ch2Visible = false;
    const float rowA = 0.945f;  // y 113.5
    const float rowB = 0.445f;  // y 163.5
    const float rowC = -0.555f; // y 263.5
    d.pushFrames (constant (100, rowA), {});
    d.pushFrames (constant (100, rowB), {});

    // Persistence off: the older frame fully opaque, 1 px.
    auto img = s.image ();
    VYR_EXPECT_COLOUR (img.getPixelAt (300, 113), ch1, 6);
    VYR_EXPECT_COLOUR (img.getPixelAt (300, 163), ch1, 6);
    VYR_EXPECT_COLOUR (img.getPixelAt (300, 164), faded (ch1, 128), 12); // newest 2 px wide: half rows beside it

    // Persistence on with two frames: the older at alpha 64 (a = 0.25), the newest opaque.
    d.persistence = true;
    img = s.image ();
    VYR_EXPECT_COLOUR (img.getPixelAt (300, 113), faded (ch1, 64), 6);
    VYR_EXPECT_COLOUR (img.getPixelAt (300, 163), ch1, 6);

    // Four frames: 32, 64, 96, then 255.
    d.pushFrames (constant (100, rowC), {});
    d.pushFrames (constant (100, -0.055f), {}); // y 213.5
    img = s.image ();
    VYR_EXPECT_COLOUR (img.getPixelAt (300, 113), faded (ch1, 32), 6);
    VYR_EXPECT_COLOUR (img.getPixelAt (300, 163), faded (ch1, 64), 6);
    VYR_EXPECT_COLOUR (img.getPixelAt (300, 263), faded (ch1, 96), 6);
    VYR_EXPECT_COLOUR (img.getPixelAt (300, 213), ch1, 6);

    // A snapshot is drawn on CH1's scale in its colour at alpha 0xbf; its CH2 is not drawn.
    d.clearHistory ();
    const juce::Colour amber (0xfff59e0b);
    d.setSnapshots ({{constant (100, rowB), constant (100, rowA), amber.getARGB ()}});
    img = s.image ();
    VYR_EXPECT_COLOUR (img.getPixelAt (300, 163), faded (amber, 0xbf), 8);
    VYR_EXPECT_COLOUR (img.getPixelAt (300, 113), plotBg, 4);

    // Halving CH1's scale doubles the snapshot's height above the centre: 0.445 at 0.25 V/div is y 119.
    d.ch1VoltsPerDiv = 0.25f;
    img = s.image ();
    EXPECT_NEAR (widgetimg::findInColumn (img, 300, 8, 400, faded (amber, 0xbf), 60), 119, 1);
}

TEST (ScopeDisplay, MarkersCursorsAndTheirDrag)
{
    Screen s;
    auto& d = s.display;
    d.triggerLevel = 0.45f; // y 163
    d.ch2Offset = 1.0f;     // CH2's zero at y 108
    d.cursorsVisible = true;
    auto img = s.image ();

    // Trigger line across the plot and the arrow on its left edge.
    VYR_EXPECT_COLOUR (img.getPixelAt (300, 163), testgui::over (plotBg, juce::Colour (0xaaf59e0b)), 6);
    VYR_EXPECT_COLOUR (img.getPixelAt (42, 163), juce::Colour (0xffff9f0a), 6);
    // Zero markers on the right edge.
    VYR_EXPECT_COLOUR (img.getPixelAt (758, 206), ch1, 6);
    VYR_EXPECT_COLOUR (img.getPixelAt (758, 106), ch2, 6);
    // Time cursors at a quarter and three quarters of the width; a level cursor on CH1's zero.
    const auto cursor = testgui::over (plotBg, juce::Colour (0x80ffffff));
    VYR_EXPECT_COLOUR (img.getPixelAt (220, 50), cursor, 6);
    VYR_EXPECT_COLOUR (img.getPixelAt (580, 50), cursor, 6);
    VYR_EXPECT_COLOUR (img.getPixelAt (221, 50), plotBg, 4);
    EXPECT_GT (img.getPixelAt (300, 208).getBrightness (), juce::Colour (0xff6b6b6c).getBrightness ());

    // A press halfway between the cursors picks the second; dragging moves it.
    widgetimg::press (d, {400.0f, 200.0f});
    EXPECT_EQ (d.dragCursor, 1);
    widgetimg::drag (d, {560.0f, 200.0f}, {130.0f, 200.0f});
    EXPECT_EQ (d.dragCursor, 1);
    EXPECT_FLOAT_EQ (d.timeCursor2, 0.125f);
    widgetimg::drag (d, {230.0f, 200.0f}, {-50.0f, 200.0f}); // nearer the first; limited to the plot
    EXPECT_EQ (d.dragCursor, 0);
    EXPECT_FLOAT_EQ (d.timeCursor1, 0.0f);
    img = s.image ();
    VYR_EXPECT_COLOUR (img.getPixelAt (130, 50), cursor, 6);

    // Without cursors the mouse does nothing.
    d.cursorsVisible = false;
    widgetimg::drag (d, {130.0f, 200.0f}, {700.0f, 200.0f});
    EXPECT_FLOAT_EQ (d.timeCursor2, 0.125f);
    img = s.image ();
    VYR_EXPECT_COLOUR (img.getPixelAt (130, 50), plotBg, 4);
}

TEST (ScopeDisplay, VoltageLabelsInsideThePlotOnly)
{
    // Ink in the label box of a value on CH1's scale (left margin only, clear of the trigger arrow).
    const auto labelInk = [] (Screen& s, float v)
    {
        const int y = (int) s.display.levelToY (v, s.display.ch1VoltsPerDiv, s.display.ch1Offset);
        return testgui::countInk (s.image (), juce::Rectangle<int> (0, y - 7, 36, 14), juce::Colours::black);
    };

    Screen even;
    for (int i = -4; i <= 4; ++i)
        EXPECT_GT (labelInk (even, 0.5f * (float) i), 0) << i;

    Screen odd (800, 437); // H 401: the line of 2.00 lies half a pixel above the plot
    EXPECT_EQ (labelInk (odd, 2.0f), 0);
    EXPECT_GT (labelInk (odd, 1.5f), 0);
    EXPECT_GT (labelInk (odd, -2.0f), 0);

    even.display.ch1Offset = 0.05f; // 2.00 moves 5 px above the plot: skipped, though its box would show
    EXPECT_EQ (testgui::countInk (even.image (), {0, 0, 36, 9}, juce::Colours::black), 0);
    EXPECT_GT (labelInk (even, 1.5f), 0);
    EXPECT_GT (labelInk (even, -2.0f), 0);
}

TEST (ScopeDisplay, ZoomButtonsAndWheelReachThePage)
{
    Screen s;
    auto& d = s.display;
    std::vector<float> time, volt, levels;
    d.onTimeZoom = [&] (float f) { time.push_back (f); };
    d.onVoltZoom = [&] (float f) { volt.push_back (f); };
    d.onTriggerLevelChanged = [&] (float l) { levels.push_back (l); };
    d.zoom.xPlus.triggerClick ();
    d.zoom.xMinus.triggerClick ();
    d.zoom.yPlus.triggerClick ();
    d.zoom.yMinus.triggerClick ();
    testgui::pump (30);
    EXPECT_EQ (time, (std::vector<float>{0.8f, 1.25f}));
    EXPECT_EQ (volt, (std::vector<float>{0.8f, 1.25f}));

    widgetimg::wheel (d, {400.0f, 200.0f}, 4.0f);
    ASSERT_EQ (levels.size (), 1u);
    EXPECT_FLOAT_EQ (levels[0], 0.2f);
    EXPECT_FLOAT_EQ (d.triggerLevel, 0.2f);
    widgetimg::wheel (d, {400.0f, 200.0f}, 40.0f);
    EXPECT_FLOAT_EQ (d.triggerLevel, 1.0f);
}

namespace
{
// The line through every sample, placed as the screen places a frame; a sample that is no number
// is a gap in it, or with `bridged` is skipped, the line running straight across it.
juce::Path everySample (const ScopeDisplay& d, const std::vector<float>& frame, float voltsPerDiv, float offset,
                        bool bridged = false)
{
    const auto plot = d.plotArea ();
    juce::Path p;
    bool joined = false;
    for (size_t i = 0; i < frame.size (); ++i)
    {
        if (!std::isfinite (frame[i]))
        {
            joined = joined && bridged;
            continue;
        }
        const float x = (float) plot.getX () + (float) i / (float) frame.size () * (float) plot.getWidth ();
        const float y = juce::jlimit ((float) plot.getY () - 2.0f, (float) plot.getBottom () + 2.0f,
                                      d.levelToY (frame[i], voltsPerDiv, offset));
        joined ? p.lineTo (x, y) : p.startNewSubPath (x, y);
        joined = true;
    }
    return p;
}

// Whether pixel p lies at least `share` of the way from background b towards the trace colour.
bool isLit (juce::Colour p, juce::Colour b, juce::Colour trace, float share)
{
    const auto full = testgui::over (b, trace);
    const float d[] = {(float) full.getRed () - (float) b.getRed (), (float) full.getGreen () - (float) b.getGreen (),
                       (float) full.getBlue () - (float) b.getBlue ()};
    const float e[] = {(float) p.getRed () - (float) b.getRed (), (float) p.getGreen () - (float) b.getGreen (),
                       (float) p.getBlue () - (float) b.getBlue ()};
    return d[0] * e[0] + d[1] * e[1] + d[2] * e[2] >= share * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Pixels at least `share` of the way from the empty screen towards the trace colour (by default
// half way), column by column.
std::vector<std::vector<bool>> litPixels (const juce::Image& img, const juce::Image& empty, juce::Colour trace,
                                          float share = 0.5f)
{
    std::vector<std::vector<bool>> lit ((size_t) img.getWidth (), std::vector<bool> ((size_t) img.getHeight ()));
    for (int x = 0; x < img.getWidth (); ++x)
        for (int y = 0; y < img.getHeight (); ++y)
            lit[(size_t) x][(size_t) y] = isLit (img.getPixelAt (x, y), empty.getPixelAt (x, y), trace, share);
    return lit;
}

// Pixels of column x lit in a with no lit pixel of b within one pixel (the 3 x 3 around it).
int strays (const std::vector<std::vector<bool>>& a, const std::vector<std::vector<bool>>& b, int x)
{
    int n = 0;
    const int h = (int) a[(size_t) x].size ();
    for (int y = 0; y < h; ++y)
    {
        if (!a[(size_t) x][(size_t) y])
            continue;
        bool near = false;
        for (int dx = -1; dx <= 1 && !near; ++dx)
            for (int dy = -1; dy <= 1 && !near; ++dy)
            {
                const int u = x + dx, v = y + dy;
                near = u >= 0 && v >= 0 && u < (int) b.size () && v < h && b[(size_t) u][(size_t) v];
            }
        n += near ? 0 : 1;
    }
    return n;
}

// Two images' lit pixels in the device columns of the plot clear of the markers at its ends (the
// trigger arrow and the zero marker cover its first and last nine columns): the most of one column
// lit in one image with none lit within one pixel in the other, with that column, and how many each
// image lights.
struct Lit
{
    int worst = 0, worstX = -1, got = 0, want = 0;
};

Lit compareLit (const juce::Image& got, const juce::Image& want, const juce::Image& empty, juce::Colour trace,
                juce::Rectangle<int> plot, float scale, float share = 0.5f)
{
    const auto a = litPixels (got, empty, trace, share), b = litPixels (want, empty, trace, share);
    Lit lit;
    for (int x = (int) std::ceil ((float) (plot.getX () + 9) * scale),
             end = (int) std::floor ((float) (plot.getRight () - 9) * scale);
         x < end; ++x)
    {
        if (const int n = strays (a, b, x) + strays (b, a, x); n > lit.worst)
        {
            lit.worst = n;
            lit.worstX = x;
        }
        lit.got += (int) std::count (a[(size_t) x].begin (), a[(size_t) x].end (), true);
        lit.want += (int) std::count (b[(size_t) x].begin (), b[(size_t) x].end (), true);
    }
    return lit;
}

std::vector<float> noisySine (int n, double hz, double amplitude, unsigned seed)
{
    return testsig::noisySine (n, 48000.0, hz, amplitude, 0.05, seed);
}

std::vector<float> square (int n, double hz, float amplitude)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = std::fmod ((double) i * hz / 48000.0, 1.0) < 0.5 ? amplitude : -amplitude;
    return v;
}
} // namespace

// A long frame is drawn from each pixel column's span, joined to its neighbours: every pixel it
// lights lies within one pixel of a pixel that stroking every sample lights, and the other way
// round. (A pixel is lit when at least half way to the trace colour; within one pixel rather than
// exactly, as antialiasing puts a steep line's half-covered edge a fraction of a pixel either way.)
TEST (ScopeDisplay, LongFramesLightThePixelsOfEverySampleWithinOnePixel)
{
    enum Kind
    {
        newest,  // 2 px, opaque
        older,   // 1 px, opaque (persistence off)
        faded,   // 1 px at alpha 64 (persistence on, two frames)
        snapshot // 1.5 px, flat ends, alpha 0xbf
    };
    struct Case
    {
        const char* signal;
        int samples, width;
        Kind kind;
    };
    const Case cases[] = {
        {"sine", 4800, 800, newest},     {"sine", 4800, 800, older},     {"sine", 9600, 800, faded},
        {"sine", 96000, 800, newest},    {"sine", 96000, 800, snapshot}, {"sine", 4800, 401, older},
        {"slow", 4800, 800, newest},     {"slow", 4800, 1176, older},    {"square", 9600, 800, newest},
        {"square", 4800, 401, snapshot}, {"clipped", 4800, 800, newest}, {"sine", 2000, 1176, newest},
    };
    const juce::Colour amber (0xfff59e0b);
    for (const auto& c : cases)
    {
        const juce::String name = juce::String (c.signal) + " " + juce::String (c.samples) + " samples, width " +
                                  juce::String (c.width) + ", kind " + juce::String ((int) c.kind);
        const juce::String sig (c.signal);
        std::vector<float> frame;
        if (sig == "sine")
            frame = noisySine (c.samples, 1000.0, 0.8, 3u);
        else if (sig == "slow")
            frame = testsig::sine (c.samples, 48000.0, 50.0, 0.6);
        else if (sig == "square")
            frame = square (c.samples, 200.0, 0.7f);
        else
            frame = testsig::sine (c.samples, 48000.0, 300.0, 2.5); // beyond the plot: held 2 px outside

        Screen s (c.width, 436);
        auto& d = s.display;
        d.ch2Visible = false;
        d.triggerLevel = -2.0f; // marker on the plot's bottom edge
        const auto empty = s.image ();
        const juce::Colour off = juce::Colour (ScopeDisplay::ch1Colour);
        const std::vector<float> aboveThePlot (8, 3.0f); // a newest frame drawn outside the plot

        auto ref = empty.createCopy ();
        juce::Graphics g (ref);
        juce::Colour trace = off;
        if (c.kind == snapshot)
        {
            trace = amber.withAlpha ((juce::uint8) 0xbf);
            d.setSnapshots ({{frame, {}, amber.getARGB ()}});
            g.setColour (trace);
            g.strokePath (everySample (d, frame, 0.5f, 0.0f),
                          juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        }
        else if (c.kind == newest)
        {
            d.pushFrames (frame, {});
            g.setColour (trace);
            g.strokePath (everySample (d, frame, 0.5f, 0.0f),
                          juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        else
        {
            d.persistence = c.kind == faded;
            if (c.kind == faded)
                trace = trace.withAlpha ((juce::uint8) 64);
            d.pushFrames (frame, {});
            d.pushFrames (aboveThePlot, {});
            g.setColour (trace);
            g.strokePath (everySample (d, frame, 0.5f, 0.0f),
                          juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.setColour (off);
            g.strokePath (everySample (d, aboveThePlot, 0.5f, 0.0f),
                          juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        const auto lit = compareLit (s.image (), ref, empty, trace, d.plotArea (), 1.0f);
        // At alpha 64 a half-covered pixel lies within rounding of the halfway mark: one may flip.
        EXPECT_LE (lit.worst, c.kind == faded ? 1 : 0)
            << name << ", " << lit.worst << " pixels astray in column " << lit.worstX;
    }

    // The whole screen as a page shows it, for a look: persistence, math, a snapshot and cursors.
    Screen busy;
    auto& d = busy.display;
    d.persistence = d.mathVisible = d.cursorsVisible = true;
    d.triggerLevel = 0.2f;
    for (int k = 0; k < 4; ++k)
        d.pushFrames (testsig::sine (4800, 48000.0, 1000.0, 0.8, 0.4 * k),
                      testsig::sine (4800, 48000.0, 200.0, 0.5, 0.3 * k));
    d.setSnapshots ({{testsig::sine (96000, 48000.0, 1000.0, 0.3), {}, 0xff34d399}});
    widgetimg::saveScreenshot (busy.image (), "scope_screen_busy");
}

// A sample that is no number (a driver's glitch) is a gap in its own trace and nothing more: the
// other traces, the snapshots and the frames that follow it draw as if it had never come.
TEST (ScopeDisplay, SamplesThatAreNoNumberAreGapsInTheirOwnTraceOnly)
{
    const float nan = std::numeric_limits<float>::quiet_NaN (), inf = std::numeric_limits<float>::infinity ();
    // `run` samples of NaN from a third of the way and of inf from two thirds.
    const auto glitched = [&] (std::vector<float> v, size_t run)
    {
        std::fill_n (v.begin () + (std::ptrdiff_t) (v.size () / 3), run, nan);
        std::fill_n (v.begin () + (std::ptrdiff_t) (2 * v.size () / 3), run, inf);
        return v;
    };
    const auto longSine = noisySine (4800, 1000.0, 0.8, 3u), shortSine = noisySine (300, 2000.0, 0.8, 4u);
    const std::vector<float> allNan (4800, nan);
    std::vector<std::vector<float>> good, bad;
    for (int k = 0; k < 4; ++k)
    {
        good.push_back (testsig::sine (4800, 48000.0, 1000.0, 0.7, 0.5 * k));
        auto b = testsig::sine (4800, 48000.0, 700.0, 0.9, 0.3 * k);
        for (size_t i = 100 + 37 * (size_t) k; i < b.size (); i += 997)
            b[i] = i % 2 ? nan : -inf;
        bad.push_back (std::move (b));
    }

    // Either a screen showing the same without the bad data, or (no reference screen) the newest
    // CH1 frame's samples stroked with their gaps.
    struct Case
    {
        const char* name;
        std::function<void (ScopeDisplay&)> withBadData, reference;
        std::vector<float> stroked;
    };
    const Case cases[] = {
        {"an all-NaN CH2 frame beside a CH1 sine",
         [&] (ScopeDisplay& d) { d.pushFrames (longSine, allNan); },
         [&] (ScopeDisplay& d) { d.pushFrames (longSine, {}); },
         {}},
        {"an all-NaN snapshot",
         [&] (ScopeDisplay& d)
         {
             d.setSnapshots ({{allNan, allNan, 0xff34d399}});
             d.pushFrames (longSine, {});
         },
         [&] (ScopeDisplay& d) { d.pushFrames (longSine, {}); },
         {}},
        // At 6.7 samples per pixel a single bad sample hides in its column: runs of 40 leave gaps
        // of six pixels, where a line bridging them would show.
        {"a run of NaN and a run of inf inside a long CH1 frame",
         [&] (ScopeDisplay& d) { d.pushFrames (glitched (longSine, 40), {}); }, nullptr, glitched (longSine, 40)},
        {"a NaN and an inf inside a short CH1 frame",
         [&] (ScopeDisplay& d) { d.pushFrames (glitched (shortSine, 1), {}); }, nullptr, glitched (shortSine, 1)},
        {"frames that held NaN replaced by good ones",
         [&] (ScopeDisplay& d)
         {
             for (const auto& b : bad)
                 d.pushFrames (b, allNan);
             d.setSnapshots ({{bad[0], {}, 0xff34d399}});
             widgetimg::render (d); // drawn with the bad frames first
             d.setSnapshots ({});
             for (const auto& f : good)
                 d.pushFrames (f, f);
         },
         [&] (ScopeDisplay& d)
         {
             for (const auto& f : good)
                 d.pushFrames (f, f);
         },
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto prepare = [] (ScopeDisplay& d)
        {
            d.persistence = d.mathVisible = true;
            d.triggerLevel = -2.0f; // marker on the plot's bottom edge
        };
        Screen s, reference;
        prepare (s.display);
        prepare (reference.display);
        const auto empty = reference.image ();
        c.withBadData (s.display);
        const auto got = s.image ();
        if (c.reference)
        {
            c.reference (reference.display);
            EXPECT_EQ (widgetimg::countDifferent (got, reference.image (), 0), 0);
            continue;
        }
        const auto stroke = [&] (bool bridged)
        {
            auto img = empty.createCopy ();
            juce::Graphics g (img);
            g.setColour (ch1);
            g.strokePath (everySample (s.display, c.stroked, 0.5f, 0.0f, bridged),
                          juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            return img;
        };
        const auto want = stroke (false);
        EXPECT_EQ (compareLit (got, want, empty, ch1, s.display.plotArea (), 1.0f).worst, 0);
        // The gaps show at this size: a line bridging them would fail the comparison above.
        EXPECT_GT (compareLit (stroke (true), want, empty, ch1, s.display.plotArea (), 1.0f).worst, 0);
    }
}

namespace
{
// The topmost pixel of columns [x0, x1) and rows [y0, y1) at least half way from the plot's
// background to the trace colour, scanning row by row; {-1, -1} when there is none.
juce::Point<int> topmostLit (const juce::Image& img, int x0, int x1, int y0, int y1, juce::Colour trace)
{
    const juce::Image::BitmapData pixels (img, juce::Image::BitmapData::readOnly);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (isLit (pixels.getPixelColour (x, y), plotBg, trace, 0.5f))
                return {x, y};
    return {-1, -1};
}
} // namespace

// A one-sample glitch shows on a scaled display as it does at scale 1, wherever it falls in the
// frame: a frame that the trace path would thin to every second or third sample is drawn from
// every sample at any scale, even where the plot has more device pixel columns than it has samples.
TEST (ScopeDisplay, AOneSampleSpikeShowsOnEveryDisplayScale)
{
    struct Display
    {
        int width;
        float scale;
    };
    // Plots 2880, 3088 and 4240 device pixels wide.
    const Display displays[] = {{2000, 1.5f}, {1624, 2.0f}, {2200, 2.0f}};
    for (const int samples : {2400, 2880, 4000})
        for (const auto& display : displays)
            // 1000 lies on every second sample, 1001 on neither every second nor every third,
            // 1002 on both.
            for (const int at : {1000, 1001, 1002})
            {
                SCOPED_TRACE (juce::String (samples) + " samples, spike at " + juce::String (at) + ", width " +
                              juce::String (display.width) + " at scale " + juce::String (display.scale));
                Screen s (display.width, 300);
                auto& d = s.display;
                d.triggerLevel = -2.0f; // marker on the plot's bottom edge
                auto frame = constant ((size_t) samples, 0.0f);
                frame[(size_t) at] = 1.6f;
                d.pushFrames (frame, {});
                const auto plot = d.plotArea ();
                const float x = (float) plot.getX () + (float) at / (float) samples * (float) plot.getWidth ();
                const float peak = d.levelToY (1.6f, 0.5f, 0.0f), flat = d.levelToY (0.0f, 0.5f, 0.0f);

                // The spike's top and its column in component pixels, and whether that column is
                // lit all the way down towards the flat line.
                struct Spike
                {
                    float top = -1.0f, x = -1.0f;
                    bool whole = false;
                };
                const auto spikeAt = [&] (float scale)
                {
                    const auto img = widgetimg::render (d, scale);
                    const int bottom = (int) ((flat - 4.0f) * scale);
                    const auto p = topmostLit (img, (int) ((x - 8.0f) * scale), (int) std::ceil ((x + 8.0f) * scale),
                                               (int) ((float) plot.getY () * scale), bottom, ch1);
                    Spike spike;
                    if (p.x < 0)
                        return spike;
                    spike.top = (float) p.y / scale;
                    spike.x = ((float) p.x + 0.5f) / scale;
                    // Below the top's antialiased row, every pixel down to the flat line.
                    const juce::Image::BitmapData pixels (img, juce::Image::BitmapData::readOnly);
                    spike.whole = true;
                    for (int y = p.y + (int) std::ceil (scale); y < bottom; ++y)
                        spike.whole = spike.whole && isLit (pixels.getPixelColour (p.x, y), plotBg, ch1, 0.5f);
                    return spike;
                };
                const auto one = spikeAt (1.0f);
                EXPECT_NEAR (one.top, peak - 1.0f, 1.0f); // a 2 px line's top edge
                EXPECT_NEAR (one.x, x, 1.5f);
                EXPECT_TRUE (one.whole);
                const auto scaled = spikeAt (display.scale);
                EXPECT_NEAR (scaled.top, one.top, 1.0f);
                EXPECT_NEAR (scaled.x, one.x, 1.0f);
                EXPECT_TRUE (scaled.whole);
                if (samples == 2400 && at == 1001 && display.width == 1624) // for a look
                    widgetimg::saveScreenshot (widgetimg::render (d, display.scale), "scope_spike_scale_2");
            }
}

// On a display scaled 1.5 or 2 times the traces are drawn in its own pixels: every pixel the screen
// lights lies within one device pixel of one that stroking the samples at that scale lights, and
// the other way round, both half way to the trace colour and in full colour (a stretched picture
// of the trace meets the first and fails the second). A change of scale draws them again.
TEST (ScopeDisplay, ScaledDisplaysShowTheTracesAsSharpAsStrokingThere)
{
    struct Frame
    {
        const char* name;
        std::vector<float> samples;
        bool stroked;
    };
    const Frame frames[] = {
        {"short sine", noisySine (300, 1500.0, 0.8, 5u), true},
        {"flat line", constant (500, 0.3025f), true}, // centred on y 177.75: its edges fall inside device rows
        {"long sine", noisySine (4800, 1000.0, 0.8, 6u), false},
    };
    for (const auto& f : frames)
    {
        Screen s, blank;
        for (auto* d : {&s.display, &blank.display})
        {
            d->ch2Visible = false;
            d->triggerLevel = -2.0f;
        }
        s.display.pushFrames (f.samples, {});
        const auto firstAtOne = widgetimg::render (s.display, 1.0f);
        for (const float scale : {1.0f, 1.5f, 2.0f, 1.0f})
        {
            SCOPED_TRACE (juce::String (f.name) + " at scale " + juce::String (scale));
            const auto empty = widgetimg::render (blank.display, scale);
            auto want = empty.createCopy ();
            {
                juce::Graphics g (want);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.setColour (ch1);
                g.strokePath (everySample (s.display, f.samples, 0.5f, 0.0f),
                              juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }
            const auto got = widgetimg::render (s.display, scale);
            const auto plot = s.display.plotArea ();
            EXPECT_EQ (compareLit (got, want, empty, ch1, plot, scale).worst, 0);
            const auto full = compareLit (got, want, empty, ch1, plot, scale, 0.9f);
            EXPECT_EQ (full.worst, 0);
            // A stroked frame is the stroke itself, so it lights as many pixels in full colour: a
            // line a device pixel too soft lies within one pixel of the right one, but lights fewer.
            // (A long frame fills each column's span, so it lights more of a steep line fully.)
            if (f.stroked)
            {
                EXPECT_NEAR (full.got, full.want, 0.02 * full.want);
            }
        }
        EXPECT_EQ (widgetimg::countDifferent (widgetimg::render (s.display, 1.0f), firstAtOne, 0), 0);
    }

    // For a look: the busy screen on a display at 200 %.
    Screen busy;
    auto& d = busy.display;
    d.persistence = d.mathVisible = true;
    for (int k = 0; k < 4; ++k)
        d.pushFrames (testsig::sine (4800, 48000.0, 1000.0, 0.8, 0.4 * k),
                      testsig::sine (480, 48000.0, 200.0, 0.5, 0.3 * k));
    widgetimg::saveScreenshot (widgetimg::render (d, 2.0f), "scope_screen_scale_2");
}
