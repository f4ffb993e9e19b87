#pragma once
// Helpers for GUI tests: pump the message loop, render a component and probe
// its pixels, and save screenshots to the test-output folder.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace testgui
{
// Runs the message loop for at least ms milliseconds and until every message queued before
// the call has run.
void pump (int ms);

// Runs the message loop until every message posted so far, and those they post in turn, has run.
void settle ();

// Runs the message loop until the condition holds (a timer has ticked, a label has changed);
// a condition that never holds ends in the test runner's time-out.
void pumpUntil (const std::function<bool ()>& done);

// The component rendered at scale 1 into an ARGB image of its own size.
juce::Image render (juce::Component& c);

// True when every channel of a and b differs by at most tolerance.
bool near (juce::Colour a, juce::Colour b, int tolerance = 2);

// The colour c drawn over an opaque background at c's alpha.
juce::Colour over (juce::Colour background, juce::Colour c);

// Writes the image as PNG into VYR_TEST_OUTPUT_DIR; returns the file.
juce::File saveScreenshot (const juce::Image& image, const juce::String& name);

// The first child (depth-first) that is a juce::Button with this text.
juce::Button* findButton (juce::Component& root, const juce::String& text);

// Counts pixels that differ from the background by more than tolerance.
int countInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background, int tolerance = 24);

// Counts pixels of a rectangle that are within tolerance of a colour.
int countColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance);
} // namespace testgui

#define VYR_EXPECT_COLOUR(actual, expected, tol)                                                                       \
    EXPECT_TRUE (testgui::near ((actual), (expected), (tol)))                                                          \
        << "got " << (actual).toDisplayString (true) << " expected " << (expected).toDisplayString (true)
