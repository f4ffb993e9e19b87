#pragma once
// The oscilloscope's screen: a 10 x 8 division graticule with the CH1, CH2 and math traces
// (the newest four frames of each, older ones faded under persistence), snapshots, trigger and
// zero markers, cursors and CH1's voltage labels. It draws what the page pushes and sets; the
// zoom buttons only ask the page to step its time base or scale. A frame with more samples than
// the plot has device pixel columns, or more than the trace path keeps, is drawn from each
// column's span of the line through every sample, so no sample is stepped over. Each frame is
// drawn once, at the display's pixel scale, and later repaints only compose it at its fade. A
// sample that is not a finite number is a gap in its own trace.

#include "widgets/ChartZoom.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <vector>

struct ScopeSnapshot
{
    std::vector<float> ch1, ch2;
    juce::uint32 colour = 0;
};

class ScopeDisplay : public juce::Component
{
public:
    ScopeDisplay ();
    ~ScopeDisplay () override;

    // Appends the windows (empty ones are skipped), forms the math frame while the math trace
    // is shown, and repaints.
    void pushFrames (const std::vector<float>& ch1, const std::vector<float>& ch2);
    void setSnapshots (const std::vector<ScopeSnapshot>& list);
    void clearHistory ();

    // Plot rectangle: 40 px left and right for labels and markers, 8 px above, 28 px below.
    juce::Rectangle<int> plotArea () const;
    // y of a value on a channel's scale: eight divisions over the plot height, centred.
    float levelToY (float value, float voltsPerDiv, float offset) const;
    // The frame spread over the plot width; long frames thinned to at most 2399 points. A sample
    // that is not finite breaks the path: the next finite one starts a new sub-path. The screen
    // strokes it only for frames it does not thin, no longer than the plot is wide in device
    // pixels.
    juce::Path makeTracePath (const std::vector<float>& frame, juce::Rectangle<int> plot, float voltsPerDiv,
                              float offset) const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    // Moves the trigger level by 0.05 x deltaY within -1..1 and tells the page.
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized () override;

    std::function<void (float factor)> onTimeZoom;
    std::function<void (float factor)> onVoltZoom;
    // The level the wheel set, so the page's capture, slider and label follow the marker.
    std::function<void (float level)> onTriggerLevelChanged;

    static constexpr size_t maxFrames = 4;
    std::deque<std::vector<float>> ch1History, ch2History, mathHistory;
    bool ch1Visible = true, ch2Visible = true;
    bool mathVisible = false;
    int mathOp = 0;
    float ch1VoltsPerDiv = 0.5f, ch2VoltsPerDiv = 0.5f, mathVoltsPerDiv = 0.5f;
    float ch1Offset = 0.0f, ch2Offset = 0.0f;
    float triggerLevel = 0.0f;
    bool persistence = false;
    bool cursorsVisible = false;
    float timeCursor1 = 0.25f, timeCursor2 = 0.75f;
    float levelCursor1 = 0.0f, levelCursor2 = 0.0f;
    int dragCursor = -1;
    std::vector<ScopeSnapshot> snapshots;
    ChartZoom zoom;

    static constexpr juce::uint32 ch1Colour = 0xff64d2ff;
    static constexpr juce::uint32 ch2Colour = 0xffffd60a;
    static constexpr juce::uint32 mathColour = 0xffa78bfa;

private:
    // A frame as drawn once in device pixels, opaque in its colour: per pixel column of the plot
    // the rows its line covers (frames with more samples than the plot has columns, or than the
    // trace path keeps), or else its stroked line in a small image placed at origin. Repaints
    // only blend it in at its fade.
    struct FrameInk
    {
        const float* data = nullptr; // the frame it was drawn from
        size_t size = 0;
        // Top and bottom y of each column's cover, from column x firstColumn on; top >= bottom
        // where the line does not reach the column.
        std::vector<std::pair<float, float>> columns;
        int firstColumn = 0;
        juce::Image image;
        juce::Point<int> origin;
        // The image's runs of inked pixels, row by row: a stroked line covers a small part of its box.
        struct Run
        {
            int y, x0, x1; // pixels [x0, x1) of row y, in the image
        };
        std::vector<Run> runs;
        bool isOf (const std::vector<float>& frame) const;
    };
    // The ink of a trace's held frames, oldest first: 1 px for older frames, 2 px for the newest.
    // It is drawn again when the plot, the scale, the offset or the display's pixel scale changes.
    struct TraceInk
    {
        struct Held
        {
            FrameInk thin, thick;
        };
        std::deque<Held> frames;
        juce::Rectangle<int> plot;
        float voltsPerDiv = 0.0f, offset = 0.0f, pixelScale = 1.0f;
        void follow (size_t held, juce::Rectangle<int> newPlot, float newVoltsPerDiv, float newOffset,
                     float newPixelScale);
    };
    // What the composed traces depend on besides the frames themselves.
    struct LayerState
    {
        juce::uint64 version = 0;
        int w = 0, h = 0;
        bool ch1Visible = false, ch2Visible = false, mathVisible = false, persistence = false;
        float ch1VoltsPerDiv = 0.0f, ch2VoltsPerDiv = 0.0f, mathVoltsPerDiv = 0.0f, ch1Offset = 0.0f, ch2Offset = 0.0f;
        float pixelScale = 1.0f;
        bool operator== (const LayerState& o) const;
    };

    void append (std::deque<std::vector<float>>& history, TraceInk& ink, const std::vector<float>& frame);
    FrameInk drawFrame (const std::vector<float>& frame, juce::Colour colour, float width, bool roundEnds,
                        float voltsPerDiv, float offset, float pixelScale) const;
    // One frame's ink in the order of drawing, with the alpha it is drawn at.
    struct Stroke
    {
        const FrameInk* ink;
        juce::PixelARGB colour; // premultiplied by alpha
        int alpha;
    };
    void composeTraces (float pixelScale) const;
    void addTrace (std::vector<Stroke>& strokes, const std::deque<std::vector<float>>& history, TraceInk& ink,
                   juce::uint32 colour, float voltsPerDiv, float offset, float pixelScale) const;
    void blendImage (juce::Image::BitmapData& pixels, const Stroke& stroke) const;
    void blendColumns (juce::Image::BitmapData& pixels, const Stroke* strokes, size_t count) const;

    juce::uint64 version = 0; // counts pushes, snapshot lists and clears
    mutable TraceInk ch1Ink, ch2Ink, mathInk, snapshotInk;
    // Every trace and snapshot composed over transparency in device pixels, drawn over the grid;
    // inked marks the part that holds anything.
    mutable juce::Image layer;
    mutable juce::Rectangle<int> inked;
    mutable LayerState layerState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopeDisplay)
};
