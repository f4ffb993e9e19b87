#pragma once
// The oscilloscope's screen: a 10 x 8 division graticule with the CH1, CH2 and math traces
// (the newest four frames of each, older ones faded under persistence), snapshots, trigger and
// zero markers, cursors and CH1's voltage labels. It draws what the page pushes and sets; the
// zoom buttons only ask the page to step its time base or scale.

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
    // The frame spread over the plot width; long frames thinned to at most 2399 points.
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
    void drawTraces (juce::Graphics& g, const std::deque<std::vector<float>>& history, juce::uint32 colour,
                     float voltsPerDiv, float offset) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopeDisplay)
};
