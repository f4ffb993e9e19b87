/*
 * Implements the scope's capture math as free functions that share no state. The time base sets
 * how many held samples a window spans, and the trigger search picks where that window starts in
 * the first channel's samples. cutWindows then cuts both channels at that one start. The math
 * trace and the readout are computed from the windows it cuts.
 */
#include "live/ScopeCapture.h"

#include <algorithm>
#include <cmath>

namespace scope
{
// Below 1 ms the text is in microseconds, and both branches truncate rather than round: 0.5 gives
// "500 us/div" and 2.0 gives "2 ms/div".
juce::String timePerDivText (float ms)
{
    if (ms < 1.0f)
        return juce::String ((int) (ms * 1000.0f)) + " us/div";
    return juce::String ((int) ms) + " ms/div";
}

juce::String voltsPerDivText (float volts)
{
    return juce::String (volts, 2) + " V";
}

int windowLength (float timePerDivMs, double sampleRate, size_t held)
{
    // Ten divisions' worth of samples: 10 ms/div at 48000 Hz gives 0.01 * 48000 * 10 = 4800. A
    // negative result is raised to 0 before the cap by held.
    const int window = (int) (timePerDivMs * 0.001 * sampleRate * 10.0);
    return (int) std::min ((size_t) std::max (window, 0), held);
}

int findTriggerIndex (const std::vector<float>& a, int window, float level)
{
    return findTriggerIndex (a.data (), a.size (), window, level);
}

int findTriggerIndex (const float* a, size_t n, int window, float level)
{
    // The last start at which a whole window still fits: with n = 5000 and window = 4800, latest =
    // 200.
    const int latest = (int) n - window;
    if (latest <= 1)
        return 0;
    // Walks backwards so the newest crossing wins; b stops at 1 because each test reads the sample
    // before b.
    for (int b = latest; b >= 1; --b)
        if (a[(size_t) b - 1] < level && level <= a[(size_t) b])
            return b;
    return latest;
}

void cutWindows (const std::vector<float>& a, const std::vector<float>& c, int start, int window,
                 std::vector<float>& ch1, std::vector<float>& ch2)
{
    cutWindows (a.data (), a.size (), c.data (), c.size (), start, window, ch1, ch2);
}

void cutWindows (const float* a, size_t aSize, const float* c, size_t cSize, int start, int window,
                 std::vector<float>& ch1, std::vector<float>& ch2)
{
    ch1.clear ();
    ch2.clear ();
    // n is clipped so the cut never runs past a's end; a start at or past that end, or a negative
    // start, leaves both outputs empty.
    const int n = std::min (window, (int) aSize - start);
    if (n <= 0 || start < 0)
        return;
    ch1.assign (a + start, a + start + n);
    // ch2 is cut only where c reaches start, and it ends early when c is shorter than a.
    if (start < (int) cSize)
    {
        const int n2 = std::min (n, (int) cSize - start);
        ch2.assign (c + start, c + start + n2);
    }
}

std::vector<float> mathFrame (const std::vector<float>& ch1, const std::vector<float>& ch2, int op)
{
    std::vector<float> m;
    if (ch1.empty () || ch1.size () != ch2.size ())
        return m;
    m.resize (ch1.size ());
    for (size_t i = 0; i < m.size (); ++i)
        m[i] = op == difference ? ch1[i] - ch2[i] : op == sum ? ch1[i] + ch2[i] : ch1[i] * ch2[i];
    return m;
}

Readout measure (const std::vector<float>& ch1)
{
    // A sample that is not a finite number (a driver's glitch) is left out, as the screen leaves
    // it out of the trace.
    Readout r;
    float lo = 0.0f, hi = 0.0f, sumSquares = 0.0f;
    size_t count = 0;
    for (float v : ch1)
    {
        if (!std::isfinite (v))
            continue;
        // The first finite sample seeds both lo and hi, so a window of all-negative samples still
        // gets its true maximum.
        lo = count == 0 ? v : std::min (lo, v);
        hi = count == 0 ? v : std::max (hi, v);
        sumSquares += v * v;
        ++count;
    }
    // With no finite sample both values stay at zero.
    if (count == 0)
        return r;
    r.vpp = hi - lo;
    r.rms = std::sqrt (sumSquares / (float) count);
    return r;
}

juce::String readoutText (const Readout& r, float timePerDivMs)
{
    return "CH1: Vpp=" + juce::String (r.vpp, 3) + "  RMS=" + juce::String (r.rms, 3) + "  " +
           juce::String (timePerDivMs, 1) + "ms/div";
}
} // namespace scope
