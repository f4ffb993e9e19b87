/*
 * Tests reduceCurve, which maps samples onto a frequency and level axis, keeps at most a peak and
 * a dip per pixel column, and clamps rows into yLow to yHigh. It also breaks the curve into runs
 * at missing values and at jumps beyond wrapJump. CurvePathCache strokes the reduced curve and
 * counts as current only for the key it was built with. One test strokes every input point as a
 * single cubic path and requires the cached drawing to light nearly the same pixels.
 */
#include "widgets/CurveReducer.h"

#include "support/WidgetImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// NaN marks a missing sample.
const float missing = std::numeric_limits<float>::quiet_NaN ();
const juce::Colour green (0xff30d158);

// A frequency chart 996 x 222 with the sweep charts' plot (44, 4, 948, 200).
const ChartAxis freqAxis = ChartAxis::logarithmic (20.0f, 20000.0f, 44.0f, 992.0f);
// The plot spans pixel columns 44 to 991 and rows 4 to 204.
const ChartAxis dbAxis = ChartAxis::linear (-40.0f, 20.0f, 204.0f, 4.0f);

struct Curve
{
    std::vector<float> x, y;
};

// Two points in every other pixel column of the plot, one in the rest: nothing to reduce.
Curve sparse ()
{
    // One point at column + 0.25 and, in even columns, a second at + 0.75, so no column ever holds
    // more than two.
    Curve c;
    for (int col = 44; col < 992; ++col)
    {
        c.x.push_back (freqAxis.toValue ((float) col + 0.25f));
        c.y.push_back (-10.0f + 8.0f * std::sin ((float) col * 0.05f));
        if (col % 2 == 0)
        {
            c.x.push_back (freqAxis.toValue ((float) col + 0.75f));
            c.y.push_back (-10.0f + 8.0f * std::cos ((float) col * 0.07f));
        }
    }
    return c;
}

// A raw response: 65536 bins with 3 dB of scatter, up to 250 points in a pixel column.
Curve noisy ()
{
    Curve c;
    // A fixed seed makes the scatter the same on every run.
    std::mt19937 rng (11);
    std::normal_distribution<float> jitter (0.0f, 3.0f);
    for (int k = 1; k <= 65536; ++k)
    {
        // Bins run from about 0.37 Hz to 24 kHz, so the lowest ones fall left of the 20 Hz edge.
        const float f = (float) k * 24000.0f / 65536.0f;
        c.x.push_back (f);
        c.y.push_back (-6.0f * std::log10 (f / 1000.0f) + jitter (rng));
    }
    return c;
}

// A phase falling 360 degrees every 700 Hz, wrapped into [-180, 180).
Curve wrappedPhase ()
{
    Curve c;
    for (int k = 1; k <= 16384; ++k)
    {
        const float f = (float) k * 24000.0f / 16384.0f;
        // fmod keeps the sign of a negative argument, so 360 is added to land in [0, 360) before
        // the shift to [-180, 180).
        double p = std::fmod (-360.0 * f / 700.0 + 180.0, 360.0);
        if (p < 0.0)
            p += 360.0;
        c.x.push_back (f);
        c.y.push_back ((float) p - 180.0f);
    }
    return c;
}

ReducedCurve reduce (const Curve& c, const CurveReduction& how, const ChartAxis& y = dbAxis)
{
    ReducedCurve r;
    // Only as many samples as the shorter vector holds are passed.
    reduceCurve (c.x.data (), c.y.data (), std::min (c.x.size (), c.y.size ()), freqAxis, y, how, r);
    return r;
}

// Every point in view stroked as one cubic path, as a chart without reduction draws it.
juce::Image fullStroke (const Curve& c, const ChartAxis& y, const CurveReduction& how)
{
    juce::Image img (juce::Image::ARGB, 996, 222, true);
    juce::Graphics g (img);
    g.fillAll (juce::Colours::black);
    juce::Path path;
    bool started = false;
    float px = 0, py = 0;
    for (size_t i = 0; i < c.x.size (); ++i)
    {
        // Starts a new subpath at a jump beyond wrapJump, so a wrap is not drawn as a vertical
        // line.
        if (i > 0 && how.wrapJump > 0.0f && std::abs (c.y[i] - c.y[i - 1]) > how.wrapJump)
            started = false;
        const float sx = freqAxis.toPixel (c.x[i]);
        const float sy = juce::jlimit (how.yLow, how.yHigh, y.toPixel (c.y[i]));
        if (!started)
            path.startNewSubPath (sx, sy);
        else
            path.cubicTo ((px + sx) / 2.0f, py, (px + sx) / 2.0f, sy, sx, sy);
        started = true;
        px = sx;
        py = sy;
    }
    // Clipped to the plot rectangle only at stroke time, so points outside still shape the path.
    g.reduceClipRegion (44, 4, 948, 200);
    g.setColour (green);
    g.strokePath (path, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return img;
}

juce::Image cachedStroke (const ReducedCurve& r, bool united)
{
    juce::Image img (juce::Image::ARGB, 996, 222, true);
    juce::Graphics g (img);
    g.fillAll (juce::Colours::black);
    CurvePathCache cache;
    CurveStyle style;
    style.thickness = 1.8f;
    style.united = united;
    cache.build ({}, r, style);
    g.reduceClipRegion (44, 4, 948, 200);
    cache.draw (g, green, green);
    return img;
}

int lit (const juce::Image& img)
{
    return widgetimg::countNear (img, img.getBounds (), green, 40);
}

// Pixels clearly lit in one picture and clearly dark in the other.
int litOnlyIn (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight (); ++y)
        for (int x = 0; x < a.getWidth (); ++x)
            if (widgetimg::isNear (a.getPixelAt (x, y), green, 40) &&
                widgetimg::colourDistance (b.getPixelAt (x, y), green) > 140)
                ++n;
    return n;
}
} // namespace

TEST (CurveReducer, ReducesOnlyWhatAPixelColumnCannotShow)
{
    struct Case
    {
        const char* what;
        Curve curve;
        CurveReduction how;
        size_t expectedPoints; // 0: compare with the input instead
        size_t expectedRuns;
        int wrapCuts;
    };
    CurveReduction clamped;
    clamped.yLow = 20.0f;
    clamped.yHigh = 150.0f;
    CurveReduction phase;
    phase.wrapJump = 160.0f;

    // A 179 to -179 step is a jump of 358, beyond 160, so the run ends at the wrap. A jump of
    // exactly 160 stays joined, so a cut needs strictly more than the limit. A missing value
    // splits four points into two runs holding three, and frequencies at or below 0 are dropped.
    const Case cases[] = {
        {"two points at most per column: unchanged", sparse (), {}, 0, 1, 0},
        {"noisy: two points per column at most", noisy (), {}, 2 * 953 + 4, 1, 0},
        {"clamped rows", noisy (), clamped, 2 * 953 + 4, 1, 0},
        {"empty", Curve{}, {}, 0, 0, 0},
        {"all missing", Curve{{100.0f, 200.0f, 300.0f}, {missing, missing, missing}}, {}, 0, 0, 0},
        {"a missing value leaves a gap",
         Curve{{100.0f, 200.0f, 300.0f, 400.0f}, {0.0f, -5.0f, missing, 3.0f}},
         {},
         3,
         2,
         0},
        {"zero and negative frequencies are not on the axis",
         Curve{{-1.0f, 0.0f, 100.0f, 200.0f}, {0, 0, 0, 0}},
         {},
         2,
         1,
         0},
        {"a wrap cuts the line", Curve{{100, 1000, 1001, 10000}, {170, 179, -179, -170}}, phase, 4, 2, 1},
        {"a jump of exactly the limit is joined", Curve{{100, 1000, 1001, 10000}, {80, 80, -80, -80}}, phase, 4, 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Wrap cases use a -180 to 180 axis over the same rows as the level axis.
        const auto r = reduce (c.curve, c.how, c.how.wrapJump > 0.0f ? ChartAxis::linear (-180, 180, 204, 4) : dbAxis);
        ASSERT_EQ (r.runs.size (), c.expectedRuns);
        int cuts = 0;
        for (const auto& run : r.runs)
            cuts += run.endsAtWrap ? 1 : 0;
        EXPECT_EQ (cuts, c.wrapCuts);
        for (const auto& p : r.points)
        {
            EXPECT_GE (p.y, c.how.yLow);
            EXPECT_LE (p.y, c.how.yHigh);
        }
        // The sparse case is checked point by point, so it must come through unchanged.
        if (c.expectedPoints > 0)
            EXPECT_LE (r.points.size (), c.expectedPoints);
        else if (!c.curve.x.empty () && c.expectedRuns > 0)
        {
            ASSERT_EQ (r.points.size (), c.curve.x.size ());
            for (size_t i = 0; i < r.points.size (); ++i)
            {
                EXPECT_FLOAT_EQ (r.points[i].x, freqAxis.toPixel (c.curve.x[i]));
                EXPECT_FLOAT_EQ (r.points[i].y, dbAxis.toPixel (c.curve.y[i]));
            }
        }
    }
}

TEST (CurveReducer, KeepsEachColumnsPeakAndDipInTheirOrder)
{
    Curve c;
    // From pixel 500.2 to 500.794, all inside column 500.
    for (int i = 0; i < 100; ++i) // 100 points inside one pixel column
    {
        c.x.push_back (freqAxis.toValue (500.2f + 0.006f * (float) i));
        c.y.push_back (i == 30 ? 15.0f : (i == 70 ? -35.0f : -10.0f));
    }
    const auto r = reduce (c, {});
    // Only the 15 dB peak at sample 30 and the -35 dB dip at sample 70 survive, in input order,
    // each at its own sample's x.
    ASSERT_EQ (r.points.size (), 2u);
    EXPECT_FLOAT_EQ (r.points[0].y, dbAxis.toPixel (15.0f));
    EXPECT_FLOAT_EQ (r.points[1].y, dbAxis.toPixel (-35.0f));
    EXPECT_FLOAT_EQ (r.points[0].x, freqAxis.toPixel (c.x[30]));

    // Outside the plot only what enters it counts: the points far left shrink to their two ends.
    Curve wide;
    for (int i = 0; i < 1000; ++i)
    {
        wide.x.push_back (2.0f + 0.01f * (float) i); // 2 ... 12 Hz, left of the 20 Hz edge
        wide.y.push_back ((float) (i % 7));
    }
    wide.x.push_back (25.0f);
    wide.y.push_back (0.0f);
    const auto w = reduce (wide, {});
    // The 1000 points left of the plot shrink to the first, the last at sample 999 and the 25 Hz
    // point after them.
    ASSERT_EQ (w.points.size (), 3u);
    EXPECT_FLOAT_EQ (w.points[1].x, freqAxis.toPixel (wide.x[999]));

    CurveReduction inRange;
    inRange.onlyInRange = true;
    // onlyInRange drops every sample off the axis.
    EXPECT_EQ (reduce (wide, inRange).points.size (), 1u) << "only the point in view";
}

// The reduced, cached drawing lights the pixels a full stroke of every point lights.
TEST (CurveReducer, StrokesCoverWhatTheFullStrokeCovers)
{
    CurveReduction phase;
    phase.wrapJump = 160.0f;
    struct Case
    {
        const char* what;
        Curve curve;
        CurveReduction how;
        ChartAxis y;
    };
    const Case cases[] = {{"noisy magnitude", noisy (), {}, dbAxis},
                          {"wrapped phase", wrappedPhase (), phase, ChartAxis::linear (-180, 180, 204, 4)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto full = fullStroke (c.curve, c.y, c.how);
        ReducedCurve r;
        reduceCurve (c.curve.x.data (), c.curve.y.data (), c.curve.x.size (), freqAxis, c.y, c.how, r);
        const int litPixels = lit (full);
        // Guards against comparing nearly empty images.
        ASSERT_GT (litPixels, 3000);
        // Drawn piece by piece, steep smooth lines come out a little bolder than one stroke: only the
        // united drawing is held to the full stroke there.
        for (bool united : {false, true})
        {
            // The phase curve is checked only with the united drawing.
            if (!united && c.how.wrapJump > 0.0f)
                continue;
            const auto drawn = cachedStroke (r, united);
            if (united)
                widgetimg::saveScreenshot (drawn,
                                           juce::String ("curve_reducer_") + (c.how.wrapJump > 0 ? "phase" : "noisy"));
            // Both directions must stay under 2 % of the lit pixels.
            EXPECT_LT (litOnlyIn (full, drawn), litPixels / 50) << "united " << united;
            EXPECT_LT (litOnlyIn (drawn, full), litPixels / 50) << "united " << united;
        }
    }
}

TEST (CurveReducer, CacheRebuildsOnlyForANewKey)
{
    const auto c = sparse ();
    const auto r = reduce (c, {});
    CurvePathCache cache;
    CurvePathCache::Key key{1, freqAxis, dbAxis, 0.0f, 300.0f, 1.0f, 1.8f};
    // A fresh cache is current for no key.
    EXPECT_FALSE (cache.isCurrentFor (key));
    cache.build (key, r, {});
    EXPECT_TRUE (cache.isCurrentFor (key));
    EXPECT_FALSE (cache.isEmpty ());

    auto newData = key;
    newData.dataVersion = 2;
    auto newView = key;
    newView.x = freqAxis.withRange ({20.0f, 19999.0f});
    auto newScale = key;
    newScale.pixelScale = 2.0f;
    // A new data version, x range or pixel scale each makes the cache stale.
    for (const auto& k : {newData, newView, newScale})
        EXPECT_FALSE (cache.isCurrentFor (k));
    cache.invalidate ();
    EXPECT_FALSE (cache.isCurrentFor (key));

    // Nothing to draw: an empty outline.
    cache.build (key, reduce (Curve{{100.0f}, {missing}}, {}), {});
    EXPECT_TRUE (cache.isEmpty ());
}
