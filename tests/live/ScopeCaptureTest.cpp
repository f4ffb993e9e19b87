#include "live/ScopeCapture.h"
#include "live/ScopeRingBuffer.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

TEST (ScopeRingBuffer, KeepsTheNewestSamplesOldestFirst)
{
    ScopeRingBuffer ring;
    std::vector<float> out{1.0f};
    const float x[] = {1, 2, 3, 4, 5, 6, 7};
    ring.push (x, 7); // no storage yet: nothing happens
    ring.copyOut (out);
    EXPECT_TRUE (out.empty ());

    ring.reset (5);
    ring.push (x, 3);
    ring.copyOut (out);
    EXPECT_EQ (out, (std::vector<float>{1, 2, 3}));
    EXPECT_FALSE (ring.wrapped);

    ring.push (x + 3, 2); // exactly full: the write index wraps to 0
    EXPECT_TRUE (ring.wrapped);
    EXPECT_EQ (ring.writePos, 0u);
    ring.copyOut (out);
    EXPECT_EQ (out, (std::vector<float>{1, 2, 3, 4, 5}));

    ring.push (x + 5, 2);
    ring.copyOut (out);
    EXPECT_EQ (out, (std::vector<float>{3, 4, 5, 6, 7}));

    ring.reset (5); // a device restart: holds nothing again
    ring.copyOut (out);
    EXPECT_TRUE (out.empty ());
}

TEST (ScopeCapture, WindowSpansTenDivisionsAndShrinksToTheHistory)
{
    struct Case
    {
        float msPerDiv;
        size_t held;
        int window;
    };
    for (auto c : {Case{0.1f, 200000, 48}, Case{10.0f, 200000, 4800}, Case{200.0f, 200000, 96000},
                   Case{10.0f, 1000, 1000}, Case{10.0f, 0, 0}})
        EXPECT_EQ (scope::windowLength (c.msPerDiv, 48000.0, c.held), c.window) << c.msPerDiv << " " << c.held;
}

// A 1 kHz sine of known phase: the rising crossings of a level sit where asin says.
TEST (ScopeCapture, TriggerFindsTheNewestRisingCrossingThatLeavesAWholeWindow)
{
    constexpr double fs = 48000.0;
    const auto a = testsig::sine (9600, fs, 1000.0, 0.5, 0.3);
    const int window = 4800;
    for (float level : {0.0f, 0.25f, -0.4f, 0.49f})
    {
        const int start = scope::findTriggerIndex (a, window, level);
        ASSERT_GE (start, 1);
        EXPECT_LE (start, (int) a.size () - window);
        EXPECT_LT (a[(size_t) start - 1], level);
        EXPECT_GE (a[(size_t) start], level);
        // Sample where the phase passes asin(level / 0.5) on the rising side, in the last
        // period before the newest possible start.
        const double crossPhase = std::asin (level / 0.5);
        const double samplesPerPeriod = fs / 1000.0;
        double t = (crossPhase - 0.3) / (2.0 * testsig::pi) * samplesPerPeriod;
        while (t + samplesPerPeriod <= (double) (a.size () - (size_t) window))
            t += samplesPerPeriod;
        EXPECT_EQ (start, (int) std::ceil (t)) << level;
        EXPECT_GT (start, (int) a.size () - window - 48); // within one period of the newest window
    }

    // Never crossed upwards: the newest window.
    EXPECT_EQ (scope::findTriggerIndex (a, window, 0.6f), 4800);
    // A constant at the level never rises through it.
    EXPECT_EQ (scope::findTriggerIndex (std::vector<float> (100, 0.0f), 10, 0.0f), 90);
    // History of at most one sample more than a window: start 0.
    EXPECT_EQ (scope::findTriggerIndex (a, 9599, 0.0f), 0);
    EXPECT_EQ (scope::findTriggerIndex (a, 9600, 0.0f), 0);
}

TEST (ScopeCapture, ChannelsAreCutAtTheSamePositions)
{
    std::vector<float> a (100), c (60);
    std::iota (a.begin (), a.end (), 0.0f);
    std::iota (c.begin (), c.end (), 1000.0f);
    std::vector<float> ch1, ch2;

    scope::cutWindows (a, c, 40, 30, ch1, ch2);
    ASSERT_EQ (ch1.size (), 30u);
    ASSERT_EQ (ch2.size (), 20u); // CH2 holds less: cut short, not shifted
    EXPECT_EQ (ch1.front (), 40.0f);
    EXPECT_EQ (ch2.front (), 1040.0f);
    EXPECT_EQ (ch2.back (), 1059.0f);

    scope::cutWindows (a, c, 80, 30, ch1, ch2);
    EXPECT_EQ (ch1.size (), 20u);
    EXPECT_TRUE (ch2.empty ());

    scope::cutWindows (a, {}, 0, 30, ch1, ch2);
    EXPECT_EQ (ch1.size (), 30u);
    EXPECT_TRUE (ch2.empty ());
}

TEST (ScopeCapture, MathTraceOfTwoWindows)
{
    const std::vector<float> x{0.5f, -0.25f, 1.0f}, y{0.25f, 0.5f, -2.0f};
    EXPECT_EQ (scope::mathFrame (x, y, scope::difference), (std::vector<float>{0.25f, -0.75f, 3.0f}));
    EXPECT_EQ (scope::mathFrame (x, y, scope::sum), (std::vector<float>{0.75f, 0.25f, -1.0f}));
    EXPECT_EQ (scope::mathFrame (x, y, scope::product), (std::vector<float>{0.125f, -0.125f, -2.0f}));
    EXPECT_EQ (scope::mathFrame (x, y, 7), scope::mathFrame (x, y, scope::product));
    EXPECT_TRUE (scope::mathFrame (x, {0.0f, 1.0f}, scope::sum).empty ());
    EXPECT_TRUE (scope::mathFrame ({}, {}, scope::sum).empty ());
}

TEST (ScopeCapture, ReadoutOfASine)
{
    // Ten periods of 48 samples, amplitude 0.5, phase 0: the peaks fall on samples.
    const auto x = testsig::sine (480, 48000.0, 1000.0, 0.5);
    const auto r = scope::measure (x);
    EXPECT_NEAR (r.vpp, 1.0f, 1e-5);
    EXPECT_NEAR (r.rms, 0.5f / std::sqrt (2.0f), 1e-5);
    EXPECT_EQ (scope::readoutText (r, 10.0f), "CH1: Vpp=1.000  RMS=0.354  10.0ms/div");
    EXPECT_EQ (scope::readoutText ({0.0f, 0.0f}, 0.1f), "CH1: Vpp=0.000  RMS=0.000  0.1ms/div");

    // Samples that are no number are left out: the same sine with a NaN and two infinities among
    // its samples reads as the sine; a window with nothing finite reads as silence.
    const float nan = std::numeric_limits<float>::quiet_NaN (), inf = std::numeric_limits<float>::infinity ();
    auto glitched = x;
    glitched.insert (glitched.begin () + 100, nan);
    glitched.insert (glitched.begin () + 7, inf);
    glitched.push_back (-inf);
    const auto g = scope::measure (glitched);
    EXPECT_NEAR (g.vpp, 1.0f, 1e-5);
    EXPECT_NEAR (g.rms, 0.5f / std::sqrt (2.0f), 1e-5);
    const auto none = scope::measure ({nan, inf, nan});
    EXPECT_EQ (none.vpp, 0.0f);
    EXPECT_EQ (none.rms, 0.0f);
}

TEST (ScopeCapture, ItemTexts)
{
    juce::StringArray times, volts;
    for (float ms : scope::timePerDivTable)
        times.add (scope::timePerDivText (ms));
    for (float v : scope::voltsPerDivTable)
        volts.add (scope::voltsPerDivText (v));
    EXPECT_EQ (times.joinIntoString (","), "100 us/div,500 us/div,1 ms/div,2 ms/div,5 ms/div,10 ms/div,20 ms/div,"
                                           "50 ms/div,100 ms/div,200 ms/div");
    EXPECT_EQ (volts.joinIntoString (","), "0.05 V,0.10 V,0.20 V,0.50 V,1.00 V,2.00 V");
}
