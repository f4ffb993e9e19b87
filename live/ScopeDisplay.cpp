/*
 * Draws the oscilloscope screen: the grid, the CH1, CH2 and math traces with their recent history,
 * the snapshots, the trigger and zero markers, the cursors and the level labels. Frames arrive
 * through pushFrames, and each history deque grows and shrinks in step with its TraceInk cache.
 * paint calls composeTraces, which redraws an offscreen layer at device resolution only when the
 * LayerState has changed. A frame is inked once per view in one of two forms: a stroked image kept
 * as runs of inked pixels, or per-column vertical covers that blendColumns composes together.
 */
#include "live/ScopeDisplay.h"

#include "live/ScopeCapture.h"
#include "live/ScopeEnvelope.h"
#include "widgets/ChartAxis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace
{
// Plot margins in component pixels; plotArea also holds back 80 across and 36 down for labels and
// markers.
constexpr int left = 40, top = 8;

// Opacities outside 0..1 are clamped; 0.25 gives roundToInt (63.75) = 64.
juce::uint8 alphaByte (float a)
{
    if (a <= 0.0f)
        return 0;
    if (a >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt (a * 255.0f);
}

// The trace path's step through a frame of n samples: every sample up to 2399, else every
// (n / 1200)th, so that a path never has more than 2399 points.
size_t pathStep (size_t n)
{
    // For example, n = 5000 gives 5000 / 1200 = 4, so every fourth sample is kept, 1250 points.
    const size_t thinned = n / 1200;
    return thinned >= 2 ? thinned : 1;
}
} // namespace

ScopeDisplay::ScopeDisplay ()
{
    // Zoom gestures on both axes are passed on only as factors; nothing happens when the owner has
    // set no callback.
    zoom.attachTo (*this, ChartZoom::Both);
    zoom.onZoomX = [this] (float factor)
    {
        if (onTimeZoom)
            onTimeZoom (factor);
    };
    zoom.onZoomY = [this] (float factor)
    {
        if (onVoltZoom)
            onVoltZoom (factor);
    };
}

ScopeDisplay::~ScopeDisplay () = default;

void ScopeDisplay::append (std::deque<std::vector<float>>& history, TraceInk& ink, const std::vector<float>& frame)
{
    // A frame and its ink leave together, so a new frame never meets a dropped frame's ink.
    ink.follow (history.size (), ink.plot, ink.voltsPerDiv, ink.offset, ink.pixelScale);
    history.push_back (frame);
    ink.frames.emplace_back ();
    // Once maxFrames is passed, the oldest frames are dropped from both deques in step, so ink
    // index i still belongs to frame i.
    while (history.size () > maxFrames)
    {
        history.pop_front ();
        ink.frames.pop_front ();
    }
}

void ScopeDisplay::pushFrames (const std::vector<float>& ch1, const std::vector<float>& ch2)
{
    // An empty channel adds nothing, so the histories may differ in length.
    if (!ch1.empty ())
        append (ch1History, ch1Ink, ch1);
    if (!ch2.empty ())
        append (ch2History, ch2Ink, ch2);
    if (mathVisible)
    {
        // No math frame is added unless both channels are non-empty and of one length.
        auto m = scope::mathFrame (ch1, ch2, mathOp);
        if (!m.empty ())
            append (mathHistory, mathInk, m);
    }
    // The new version makes the next paint's LayerState differ from the stored one, so the layer
    // is recomposed.
    ++version;
    repaint ();
}

void ScopeDisplay::setSnapshots (const std::vector<ScopeSnapshot>& list)
{
    snapshots = list;
    // All snapshot ink is dropped, so each snapshot is drawn anew rather than matched by buffer
    // pointer and size.
    snapshotInk.frames.clear ();
    ++version;
    repaint ();
}

void ScopeDisplay::clearHistory ()
{
    ch1History.clear ();
    ch2History.clear ();
    mathHistory.clear ();
    ch1Ink.frames.clear ();
    ch2Ink.frames.clear ();
    mathInk.frames.clear ();
    ++version;
    repaint ();
}

juce::Rectangle<int> ScopeDisplay::plotArea () const
{
    return {left, top, juce::jmax (0, getWidth () - 80), juce::jmax (0, getHeight () - 36)};
}

namespace
{
// Eight divisions over the plot height about the (whole-pixel) centre row; values grow upwards.
ChartAxis levelAxis (int plotHeight, float voltsPerDiv)
{
    // Integer halving keeps the zero line on a whole pixel: a height of 301 puts it at top + 150.
    const float centre = (float) (top + plotHeight / 2);
    const float half = (float) plotHeight * 0.5f;
    // Plus or minus four divisions span the height; the lowest value maps to the bottom pixel
    // because y grows downwards.
    return ChartAxis::linear (-4.0f * voltsPerDiv, 4.0f * voltsPerDiv, centre + half, centre - half);
}

// The plot width as a fraction 0..1: frames and time cursors are placed along it.
ChartAxis widthAxis (int plotWidth)
{
    return ChartAxis::linear (0.0f, 1.0f, (float) left, (float) (left + plotWidth));
}
} // namespace

float ScopeDisplay::levelToY (float value, float voltsPerDiv, float offset) const
{
    // The offset is added to the value before mapping, so a positive offset raises the trace.
    return levelAxis (plotArea ().getHeight (), voltsPerDiv).toPixel (value + offset);
}

juce::Path ScopeDisplay::makeTracePath (const std::vector<float>& frame, juce::Rectangle<int> plot, float voltsPerDiv,
                                        float offset) const
{
    juce::Path path;
    const size_t n = frame.size ();
    if (n == 0)
        return path;

    const size_t step = pathStep (n);
    const auto xAxis = widthAxis (plot.getWidth ());
    const auto yAxis = levelAxis (plot.getHeight (), voltsPerDiv);
    // Points are clamped to 2 pixels beyond the plot, so a clipped trace runs along the border
    // rather than vanishing.
    const float yMin = (float) top - 2.0f, yMax = (float) (top + plot.getHeight () + 2);
    bool joined = false; // the last point taken was finite
    for (size_t i = 0; i < n; i += step)
    {
        // A non-finite sample breaks the line, and the next finite sample starts a new subpath
        // rather than bridging the gap.
        if (!std::isfinite (frame[i]))
        {
            joined = false;
            continue;
        }
        // Sample i of n sits at i / n of the width, so the last sample lands one step short of the
        // right edge.
        const float x = xAxis.toPixel ((float) i / (float) n);
        const float y = juce::jlimit (yMin, yMax, yAxis.toPixel (frame[i] + offset));
        if (joined)
            path.lineTo (x, y);
        else
            path.startNewSubPath (x, y);
        joined = true;
    }
    return path;
}

bool ScopeDisplay::FrameInk::isOf (const std::vector<float>& frame) const
{
    // Ink counts as a frame's ink only when it was drawn from the same buffer with the same
    // length; an equal copy in another buffer is drawn again.
    return data == frame.data () && size == frame.size ();
}

void ScopeDisplay::TraceInk::follow (size_t held, juce::Rectangle<int> newPlot, float newVoltsPerDiv, float newOffset,
                                     float newPixelScale)
{
    // Any change of plot, scale, offset or pixel scale makes every cached frame stale, so all of
    // them are dropped before the resize.
    if (newPlot != plot || newVoltsPerDiv != voltsPerDiv || newOffset != offset || newPixelScale != pixelScale)
    {
        frames.clear ();
        plot = newPlot;
        voltsPerDiv = newVoltsPerDiv;
        offset = newOffset;
        pixelScale = newPixelScale;
    }
    // New entries hold no data pointer, so isOf fails on them and they are drawn on first use.
    frames.resize (held);
}

bool ScopeDisplay::LayerState::operator== (const LayerState& o) const
{
    // Compares every field composeTraces fills in; a difference in any one of them causes a
    // recompose.
    const auto tie = [] (const LayerState& s)
    {
        return std::tie (s.version, s.w, s.h, s.ch1Visible, s.ch2Visible, s.mathVisible, s.persistence,
                         s.ch1VoltsPerDiv, s.ch2VoltsPerDiv, s.mathVoltsPerDiv, s.ch1Offset, s.ch2Offset, s.pixelScale);
    };
    return tie (*this) == tie (o);
}

ScopeDisplay::FrameInk ScopeDisplay::drawFrame (const std::vector<float>& frame, juce::Colour colour, float width,
                                                bool roundEnds, float voltsPerDiv, float offset, float pixelScale) const
{
    FrameInk ink;
    ink.data = frame.data ();
    ink.size = frame.size ();
    const auto plot = plotArea ();
    const int W = plot.getWidth ();
    if (frame.empty ())
        return ink;

    // The plot's width in device pixels.
    const double extent = (double) W * (double) pixelScale;
    // A plot of zero or negative width also takes this branch, so the column branch below never
    // works with W <= 0.
    if (((double) frame.size () <= extent && pathStep (frame.size ()) == 1) || W <= 0)
    {
        // No more samples than device pixel columns, and few enough that the trace path keeps
        // every one: the line through the samples, stroked. A thinned path could step over a
        // one-sample glitch, so such a frame is drawn from its column spans like a longer one.
        const auto path = makeTracePath (frame, plot, voltsPerDiv, offset);
        if (path.isEmpty ())
            return ink;
        // The image is sized in device pixels: the path's bounds are scaled by pixelScale, grown
        // by half the stroke plus one pixel and rounded outward.
        const auto toDevice = juce::AffineTransform::scale (pixelScale);
        const auto area = path.getBoundsTransformed (toDevice)
                              .expanded (width * pixelScale * 0.5f + 1.0f)
                              .getSmallestIntegerContainer ();
        // origin places the image in the layer; drawing is shifted back by it so the path lands
        // inside the image.
        ink.origin = area.getPosition ();
        ink.image = juce::Image (juce::Image::ARGB, area.getWidth (), area.getHeight (), true);
        juce::Graphics g (ink.image);
        g.setOrigin (-ink.origin);
        if (pixelScale != 1.0f)
            g.addTransform (toDevice);
        g.setColour (colour);
        g.strokePath (path,
                      juce::PathStrokeType (width, juce::PathStrokeType::curved,
                                            roundEnds ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt));
        // Premultiplied: an uninked pixel is all zero, so blank stretches are skipped eight at a time.
        const juce::Image::BitmapData pixels (ink.image, juce::Image::BitmapData::readOnly);
        // Each row is reduced to runs [x0, x1) of inked pixels, so blending visits only those
        // pixels.
        for (int y = 0; y < pixels.height; ++y)
        {
            const auto* row = reinterpret_cast<const juce::uint32*> (pixels.getLinePointer (y));
            for (int x = 0; x < pixels.width;)
            {
                if (x + 8 <= pixels.width && (row[x] | row[x + 1] | row[x + 2] | row[x + 3] | row[x + 4] | row[x + 5] |
                                              row[x + 6] | row[x + 7]) == 0)
                {
                    x += 8;
                    continue;
                }
                if (row[x] == 0)
                {
                    ++x;
                    continue;
                }
                const int x0 = x;
                while (x < pixels.width && row[x] != 0)
                    ++x;
                ink.runs.push_back ({y, x0, x});
            }
        }
        return ink;
    }

    // More samples than device columns, or too many to stroke unthinned: per column the span the
    // stroked line covers there, reaching as far into the neighbouring columns as the line's width,
    // widened by half the width above and below. The plot's left edge may fall inside a device column.
    const double x0 = (double) left * (double) pixelScale;
    // With scale 2 and a plot 500 wide, x0 = 80, extent = 1000, firstColumn = 80 and columns =
    // 1080 - 80 = 1000.
    ink.firstColumn = (int) std::floor (x0);
    const int columns = (int) std::ceil (x0 + extent) - ink.firstColumn;
    const float deviceWidth = width * pixelScale;
    // The reach is the distance beyond its own column that the stroke covers: a 2-pixel line at
    // scale 2 gives (4 - 1) / 2 = 1.5 columns.
    const auto spans = scope::columnSpans (frame.data (), frame.size (), columns, x0 - (double) ink.firstColumn, extent,
                                           std::max (0.0f, (deviceWidth - 1.0f) * 0.5f));
    const auto yAxis = levelAxis (plot.getHeight (), voltsPerDiv);
    const float yMin = (float) top - 2.0f, yMax = (float) (top + plot.getHeight () + 2);
    const float half = deviceWidth * 0.5f;
    ink.columns.resize (spans.size ());
    // A column the line does not reach gets a cover whose top lies below its bottom: no row is
    // inside it, so it adds nothing to any row's composite.
    for (size_t c = 0; c < spans.size (); ++c)
        ink.columns[c] =
            spans[c].empty ()
                ? std::pair{std::numeric_limits<float>::max (), std::numeric_limits<float>::lowest ()}
                : std::pair{juce::jlimit (yMin, yMax, yAxis.toPixel (spans[c].hi + offset)) * pixelScale - half,
                            juce::jlimit (yMin, yMax, yAxis.toPixel (spans[c].lo + offset)) * pixelScale + half};
    return ink;
}

void ScopeDisplay::blendImage (juce::Image::BitmapData& pixels, const Stroke& stroke) const
{
    const auto& ink = *stroke.ink;
    const juce::Image::BitmapData src (ink.image, juce::Image::BitmapData::readOnly);
    // Runs are clipped to the part of the image that falls within the layer.
    const auto area = juce::Rectangle<int> (ink.origin.x, ink.origin.y, src.width, src.height)
                          .getIntersection ({pixels.width, pixels.height});
    if (area.isEmpty ())
        return;
    for (const auto& run : ink.runs)
    {
        const int y = run.y + ink.origin.y;
        const int x0 = std::max (run.x0 + ink.origin.x, area.getX ());
        const int x1 = std::min (run.x1 + ink.origin.x, area.getRight ());
        if (y < area.getY () || y >= area.getBottom () || x1 <= x0)
            continue;
        const auto* from = reinterpret_cast<const juce::PixelARGB*> (src.getPixelPointer (x0 - ink.origin.x, run.y));
        auto* to = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x0, y));
        for (int i = 0; i < x1 - x0; ++i)
        {
            auto p = from[i];
            // The stroke's opacity scales each premultiplied pixel before it is blended over the
            // layer, so earlier strokes show through.
            p.multiplyAlpha (stroke.alpha);
            to[i].blend (p);
        }
    }
    // inked grows to cover everything drawn, so the next compose clears only that region and paint
    // copies only it.
    inked = inked.getUnion (area);
}

// Column by column, the rows are cut where any stroke's cover starts or ends. A row holding such
// an end is composed from every stroke's share of it; between two such rows each stroke covers
// all rows or none, so their composite is formed once and laid over the whole run of rows.
void ScopeDisplay::blendColumns (juce::Image::BitmapData& pixels, const Stroke* strokes, size_t count) const
{
    // Every stroke here is column ink drawn for the same plot and pixel scale in this compose, so
    // all share one column count and first column.
    const size_t columns = strokes[0].ink->columns.size ();
    const int firstColumn = strokes[0].ink->firstColumn;
    std::vector<int> cuts;
    cuts.reserve (2 * count);
    for (size_t c = 0; c < columns; ++c)
    {
        const int x = firstColumn + (int) c;
        if (x < 0 || x >= pixels.width)
            continue;
        cuts.clear ();
        for (size_t k = 0; k < count; ++k)
        {
            const auto [y0, y1] = strokes[k].ink->columns[c];
            if (y0 >= y1)
                continue; // the line does not reach this column
            // A cover is cut at the floor of each end: a cover of 10.4..20.7 gives cuts 10 and 20.
            cuts.push_back ((int) std::floor (y0));
            cuts.push_back ((int) std::floor (y1));
        }
        std::sort (cuts.begin (), cuts.end ());
        cuts.erase (std::unique (cuts.begin (), cuts.end ()), cuts.end ());

        // The strokes' composite over rows [r0, r1), given each stroke's cover of them.
        const auto composite = [&] (int r0, int r1, bool partial)
        {
            juce::PixelARGB sum (0, 0, 0, 0);
            for (size_t k = 0; k < count; ++k)
            {
                const auto [y0, y1] = strokes[k].ink->columns[c];
                if (!partial)
                {
                    // Between two cuts each cover spans all rows or none, so full cover of the
                    // first row decides the whole run.
                    if (y0 <= (float) r0 && y1 >= (float) r1)
                        sum.blend (strokes[k].colour);
                    continue;
                }
                // The share of the row the stroke covers: 10.4..20.7 gives 0.6 in row 10, so the
                // colour is blended at roundToInt (0.6 * 255) = 153.
                const float cover = std::min ((float) r1, y1) - std::max ((float) r0, y0);
                if (cover >= 1.0f)
                    sum.blend (strokes[k].colour);
                else if (cover > 0.0f)
                {
                    auto p = strokes[k].colour;
                    p.multiplyAlpha (juce::roundToInt (cover * 255.0f));
                    sum.blend (p);
                }
            }
            return sum;
        };
        const auto lay = [&] (int r0, int r1, juce::PixelARGB p)
        {
            // Rows are clipped to the layer; a transparent composite or an empty range is skipped.
            r0 = std::max (r0, 0);
            r1 = std::min (r1, pixels.height);
            if (p.getAlpha () == 0 || r1 <= r0)
                return;
            auto* line = pixels.getPixelPointer (x, r0);
            for (int r = r0; r < r1; ++r, line += pixels.lineStride)
            {
                auto* dest = reinterpret_cast<juce::PixelARGB*> (line);
                // An opaque composite replaces the pixel; a partly transparent one is blended over
                // it.
                if (p.getAlpha () == 255)
                    dest->set (p);
                else
                    dest->blend (p);
            }
        };
        // Each cut row gets its own partial composite, and the rows up to the next cut share a
        // single full-cover composite.
        for (size_t i = 0; i < cuts.size (); ++i)
        {
            const int r = cuts[i];
            lay (r, r + 1, composite (r, r + 1, true));
            if (i + 1 < cuts.size () && cuts[i + 1] > r + 1)
                lay (r + 1, cuts[i + 1], composite (r + 1, r + 2, false));
        }
        if (!cuts.empty ())
            inked = inked.getUnion ({x, cuts.front (), 1, cuts.back () + 1 - cuts.front ()});
    }
}

void ScopeDisplay::addTrace (std::vector<Stroke>& strokes, const std::deque<std::vector<float>>& history, TraceInk& ink,
                             juce::uint32 colour, float voltsPerDiv, float offset, float pixelScale) const
{
    // The cache is resized to the history, and cleared if the view changed, before any index is
    // read.
    ink.follow (history.size (), plotArea (), voltsPerDiv, offset, pixelScale);
    const size_t n = history.size ();
    for (size_t i = 0; i < n; ++i)
    {
        const bool newest = i == n - 1;
        auto& held = ink.frames[i];
        // The newest frame is drawn 2 pixels wide into thick and older ones 1 pixel wide into
        // thin; once a frame is no longer newest its thick ink is dropped.
        auto& drawn = newest ? held.thick : held.thin;
        if (!drawn.isOf (history[i]))
            drawn = drawFrame (history[i], juce::Colour (colour), newest ? 2.0f : 1.0f, true, voltsPerDiv, offset,
                               pixelScale);
        if (!newest)
            held.thick = {};
        // With persistence, older frames fade by age: with 4 frames the oldest gets 1/4 * 0.5 =
        // 0.125 and the third gets 0.375, while the newest stays opaque.
        const float a = (persistence && !newest) ? (float) (i + 1) / (float) n * 0.5f : 1.0f;
        const int alpha = alphaByte (a);
        auto p = juce::Colour (colour).getPixelARGB ();
        // The premultiplied colour at this alpha is what blendColumns composes; blendImage applies
        // the alpha to the image's own pixels instead.
        p.multiplyAlpha (alpha);
        strokes.push_back ({&drawn, p, alpha});
    }
}

void ScopeDisplay::composeTraces (float pixelScale) const
{
    LayerState now;
    now.version = version;
    now.w = getWidth ();
    now.h = getHeight ();
    now.ch1Visible = ch1Visible;
    now.ch2Visible = ch2Visible;
    now.mathVisible = mathVisible;
    now.persistence = persistence;
    now.ch1VoltsPerDiv = ch1VoltsPerDiv;
    now.ch2VoltsPerDiv = ch2VoltsPerDiv;
    now.mathVoltsPerDiv = mathVoltsPerDiv;
    now.ch1Offset = ch1Offset;
    now.ch2Offset = ch2Offset;
    now.pixelScale = pixelScale;
    // Nothing has changed since the last compose, so the layer is reused as it stands.
    if (layer.isValid () && now == layerState)
        return;
    layerState = now;
    if (now.w <= 0 || now.h <= 0)
    {
        layer = {};
        inked = {};
        return;
    }
    // The layer is in device pixels: 300 by 200 at scale 1.5 gives 450 by 300.
    const int layerW = (int) std::ceil ((float) now.w * pixelScale);
    const int layerH = (int) std::ceil ((float) now.h * pixelScale);
    // A new size gets a fresh transparent image; otherwise only the region inked last time is
    // cleared.
    if (layer.getWidth () != layerW || layer.getHeight () != layerH)
        layer = juce::Image (juce::Image::ARGB, layerW, layerH, true);
    else if (!inked.isEmpty ())
        layer.clear (inked);
    inked = {};

    std::vector<Stroke> strokes;
    if (ch1Visible)
        addTrace (strokes, ch1History, ch1Ink, ch1Colour, ch1VoltsPerDiv, ch1Offset, pixelScale);
    if (ch2Visible)
        addTrace (strokes, ch2History, ch2Ink, ch2Colour, ch2VoltsPerDiv, ch2Offset, pixelScale);
    if (mathVisible)
        addTrace (strokes, mathHistory, mathInk, mathColour, mathVoltsPerDiv, 0.0f, pixelScale);
    // Snapshots are drawn on CH1's scale and offset, so a change to either also redraws them.
    snapshotInk.follow (snapshots.size (), plotArea (), ch1VoltsPerDiv, ch1Offset, pixelScale);
    for (size_t i = 0; i < snapshots.size (); ++i)
    {
        const auto& s = snapshots[i];
        if (s.ch1.empty ())
            continue;
        // The snapshot's own alpha is replaced by full opacity, and the stroke gets 0xbf instead.
        const auto colour = juce::Colour (s.colour).withAlpha ((juce::uint8) 0xff);
        auto& drawn = snapshotInk.frames[i].thin;
        if (!drawn.isOf (s.ch1))
            drawn = drawFrame (s.ch1, colour, 1.5f, false, ch1VoltsPerDiv, ch1Offset, pixelScale);
        auto p = colour.getPixelARGB ();
        p.multiplyAlpha (0xbf);
        strokes.push_back ({&drawn, p, 0xbf});
    }

    // In order; strokes drawn as column spans are composed together, a run at a time.
    juce::Image::BitmapData pixels (layer, juce::Image::BitmapData::readWrite);
    for (size_t i = 0; i < strokes.size ();)
    {
        // Image ink is blended on its own, and ink with neither an image nor columns is skipped.
        if (strokes[i].ink->image.isValid () || strokes[i].ink->columns.empty ())
        {
            if (strokes[i].ink->image.isValid ())
                blendImage (pixels, strokes[i]);
            ++i;
            continue;
        }
        size_t j = i + 1;
        // Consecutive column strokes are gathered so that their overlap in each column is resolved
        // in a single pass.
        while (j < strokes.size () && !strokes[j].ink->columns.empty ())
            ++j;
        blendColumns (pixels, strokes.data () + i, j - i);
        i = j;
    }
    // Keeping inked within the layer lets the next clear and getClippedImage stay in bounds.
    inked = inked.getIntersection (layer.getBounds ());
}

void ScopeDisplay::paint (juce::Graphics& g)
{
    const auto plot = plotArea ();
    const int W = plot.getWidth (), H = plot.getHeight ();
    const int R = left + W;
    const int B = top + H / 2;

    g.fillAll (juce::Colour (0xff000000));
    g.setColour (juce::Colour (0xff121214));
    g.fillRect (plot);

    // Fine grid: five steps per division.
    g.setColour (juce::Colour (0x10ffffff));
    // 49 inner lines across and 39 down: ten divisions by five, and eight by five.
    for (int k = 1; k <= 49; ++k)
        g.fillRect ((int) ((float) k * (float) W / 50.0f + left), top, 1, H);
    for (int k = 1; k <= 39; ++k)
        g.fillRect (left, (int) ((float) k * (float) H / 40.0f + top), W, 1);

    g.setColour (juce::Colour (0x20ffffff));
    for (int k = 1; k <= 9; ++k)
        g.fillRect ((int) ((float) k * (float) W / 10.0f + left), top, 1, H);
    for (int k = 1; k <= 7; ++k)
        g.fillRect (left, (int) ((float) k * (float) H / 8.0f + top), W, 1);

    g.setColour (juce::Colour (0x40ffffff));
    g.fillRect (left, B, W, 1);
    g.fillRect (left + W / 2, top, 1, H);

    g.setColour (juce::Colour (0x9938383a));
    g.drawRect (plot, 1);

    // Traces (CH1, CH2, math; older frames first) and then snapshots, composed once per change in
    // the display's own pixels, so a scaled display shows them as sharp as it strokes lines.
    const float pixelScale = std::max (1.0f, g.getInternalContext ().getPhysicalPixelScaleFactor ());
    composeTraces (pixelScale);
    g.setOpacity (1.0f);
    if (!inked.isEmpty ())
    {
        // One device pixel per layer pixel: copied, never resampled.
        juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        // The region is placed at its device position and scaled down by pixelScale, so each layer
        // pixel falls on one device pixel.
        g.drawImageTransformed (layer.getClippedImage (inked),
                                juce::AffineTransform::translation ((float) inked.getX (), (float) inked.getY ())
                                    .scaled (1.0f / pixelScale));
    }

    const float plotTop = (float) top, plotBottom = (float) (top + H);

    // Trigger marker: a line across the plot and an arrow on its left edge.
    const float yT = juce::jlimit (plotTop, plotBottom, levelToY (triggerLevel, ch1VoltsPerDiv, ch1Offset));
    g.setColour (juce::Colour (0xaaf59e0b));
    g.fillRect (left, (int) yT, W, 1);
    juce::Path arrow;
    arrow.addTriangle (38.0f, yT - 5.0f, 38.0f, yT + 5.0f, 48.0f, yT);
    g.setColour (juce::Colour (0xffff9f0a));
    g.fillPath (arrow);

    // Zero markers on the right edge, pointing into the plot.
    const auto zeroMarker = [&] (juce::uint32 colour, float voltsPerDiv, float offset)
    {
        const float yZ = juce::jlimit (plotTop, plotBottom, levelToY (0.0f, voltsPerDiv, offset));
        juce::Path p;
        p.addTriangle ((float) R + 2.0f, yZ - 5.0f, (float) R + 2.0f, yZ + 5.0f, (float) R - 8.0f, yZ);
        g.setColour (juce::Colour (colour));
        g.fillPath (p);
    };
    if (ch1Visible)
        zeroMarker (ch1Colour, ch1VoltsPerDiv, ch1Offset);
    if (ch2Visible)
        zeroMarker (ch2Colour, ch2VoltsPerDiv, ch2Offset);

    if (cursorsVisible)
    {
        g.setColour (juce::Colour (0x80ffffff));
        const auto xAxis = widthAxis (W);
        // Time cursors are fractions 0..1 of the width; level cursors are volts on CH1's scale.
        for (float c : {timeCursor1, timeCursor2})
            g.fillRect ((int) xAxis.toPixel (c), top, 1, H);
        for (float c : {levelCursor1, levelCursor2})
            g.fillRect (left, (int) levelToY (c, ch1VoltsPerDiv, ch1Offset), W, 1);
    }

    g.setColour (juce::Colour (0xff6e6e76));
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName (), 8.5f, juce::Font::plain));
    // Labels for plus or minus four divisions on CH1's scale; any that the offset pushes off the
    // plot are skipped.
    for (int i = -4; i <= 4; ++i)
    {
        const float v = (float) i * ch1VoltsPerDiv;
        const float y = levelToY (v, ch1VoltsPerDiv, ch1Offset);
        if (y >= plotTop && y <= plotBottom)
            g.drawText (juce::String (v, 2), juce::Rectangle<int> (0, (int) y - 7, 38, 14),
                        juce::Justification::centredRight, true);
    }
}

void ScopeDisplay::resized ()
{
    // Zoom hit areas follow the plot whenever the size changes.
    zoom.layout (plotArea ());
}

void ScopeDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (!cursorsVisible)
        return;
    const auto xAxis = widthAxis (plotArea ().getWidth ());
    const float x = (float) e.getPosition ().x;
    // The nearer time cursor is taken for dragging, and a tie goes to cursor 2.
    dragCursor = std::abs (x - xAxis.toPixel (timeCursor2)) <= std::abs (x - xAxis.toPixel (timeCursor1)) ? 1 : 0;
}

void ScopeDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (!cursorsVisible || dragCursor < 0)
        return;
    const int W = plotArea ().getWidth ();
    // The pointer is mapped back to a fraction of the width and clamped, so a cursor never leaves
    // the plot.
    const float c = W > 0 ? juce::jlimit (0.0f, 1.0f, widthAxis (W).toValue ((float) e.getPosition ().x)) : 0.0f;
    (dragCursor == 0 ? timeCursor1 : timeCursor2) = c;
    repaint ();
}

void ScopeDisplay::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Each wheel unit moves the trigger by 0.05 and keeps it within -1..1, and then the owner is
    // told the new level.
    triggerLevel = juce::jlimit (-1.0f, 1.0f, triggerLevel + 0.05f * wheel.deltaY);
    repaint ();
    if (onTriggerLevelChanged)
        onTriggerLevelChanged (triggerLevel);
}
