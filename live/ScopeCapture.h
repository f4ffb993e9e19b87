#pragma once
// The oscilloscope's capture math: time base and scale tables, the trigger search, cutting the
// two channels' windows, the math trace and the readout. Plain functions over sample vectors.

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace scope
{
inline constexpr std::array<float, 10> timePerDivTable{0.1f,  0.5f,  1.0f,  2.0f,   5.0f,
                                                       10.0f, 20.0f, 50.0f, 100.0f, 200.0f};
inline constexpr std::array<float, 6> voltsPerDivTable{0.05f, 0.1f, 0.2f, 0.5f, 1.0f, 2.0f};
inline constexpr std::array<juce::uint32, 4> snapshotColours{0xfff59e0b, 0xff34d399, 0xfff87171, 0xffc084fc};

// Combo item texts: "100 us/div", "10 ms/div"; "0.50 V".
juce::String timePerDivText (float ms);
juce::String voltsPerDivText (float volts);

// Samples across the ten divisions of the screen, never more than the history holds.
int windowLength (float timePerDivMs, double sampleRate, size_t held);

// Start of the newest window that begins on a rising crossing of level on a
// (a[b-1] < level <= a[b]); the newest window when there is none; 0 when a holds at most one
// sample more than a window.
int findTriggerIndex (const std::vector<float>& a, int window, float level);
// The same over the n samples at a.
int findTriggerIndex (const float* a, size_t n, int window, float level);

// The two channels cut at the same sample positions; ch2 may come out shorter or empty.
void cutWindows (const std::vector<float>& a, const std::vector<float>& c, int start, int window,
                 std::vector<float>& ch1, std::vector<float>& ch2);
// The same from the aSize samples at a and the cSize samples at c.
void cutWindows (const float* a, size_t aSize, const float* c, size_t cSize, int start, int window,
                 std::vector<float>& ch1, std::vector<float>& ch2);

enum MathOp
{
    difference = 0,
    sum = 1,
    product = 2 // any other value as well
};

// CH1-CH2, CH1+CH2 or CH1xCH2 sample by sample; empty unless both are non-empty and of one length.
std::vector<float> mathFrame (const std::vector<float>& ch1, const std::vector<float>& ch2, int op);

struct Readout
{
    float vpp = 0.0f;
    float rms = 0.0f;
};

// Peak-to-peak and RMS (summed in float) of a non-empty window.
Readout measure (const std::vector<float>& ch1);

// "CH1: Vpp=1.000  RMS=0.354  10.0ms/div"
juce::String readoutText (const Readout& r, float timePerDivMs);
} // namespace scope
