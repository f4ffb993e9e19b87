#include "live/SpectrumAverager.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (SpectrumAverager, AveragesInDecibels)
{
    SpectrumAverager avg;
    avg.add (std::vector<float> (4, 0.0f));
    avg.add (std::vector<float> (4, -20.0f));
    EXPECT_EQ (avg.count (), 2);
    EXPECT_EQ (avg.mean (), std::vector<float> (4, -10.0f));
}

// "1s" is 30 ticks: after 31 spectra the mean is that of the newest 30.
TEST (SpectrumAverager, WindowSlidesAndAWindowChangeRestarts)
{
    SpectrumAverager avg;
    EXPECT_EQ (avg.getWindowFrames (), 150);
    avg.setWindowFrames (30);
    for (int t = 0; t < 31; ++t)
        avg.add ({(float) t, (float) -t});
    EXPECT_EQ (avg.count (), 30);
    EXPECT_EQ (avg.storedSpectra (), 30);
    EXPECT_FLOAT_EQ (avg.mean ()[0], 15.5f); // mean of 1..30
    EXPECT_FLOAT_EQ (avg.mean ()[1], -15.5f);
    for (int t = 31; t < 100; ++t)
        avg.add ({(float) t, 0.0f});
    EXPECT_FLOAT_EQ (avg.mean ()[0], 84.5f); // mean of 70..99

    avg.setWindowFrames (60);
    EXPECT_EQ (avg.count (), 0);
    EXPECT_TRUE (avg.mean ().empty ());
    avg.add ({7.0f, 3.0f});
    EXPECT_EQ (avg.count (), 1);
    EXPECT_EQ (avg.mean (), (std::vector<float>{7.0f, 3.0f}));
}

TEST (SpectrumAverager, AnotherSpectrumLengthRestarts)
{
    SpectrumAverager avg;
    avg.add ({10.0f, 10.0f});
    avg.add ({20.0f, 20.0f});
    avg.add ({-3.0f, -4.0f, -5.0f});
    EXPECT_EQ (avg.count (), 1);
    EXPECT_EQ (avg.mean (), (std::vector<float>{-3.0f, -4.0f, -5.0f}));
}

// An hour of 33 ms ticks with the continuous window holds no spectrum and still reads
// the plain mean of everything added.
TEST (SpectrumAverager, ContinuousStaysBoundedOverAnHour)
{
    SpectrumAverager avg;
    avg.setWindowFrames (100000);
    EXPECT_TRUE (avg.isCumulative ());
    const int ticks = 3600 * 30;
    std::vector<float> s (257);
    for (int t = 0; t < ticks; ++t)
    {
        // Bin b alternates between b and -b - 40 dB: a mean of -20.
        for (size_t b = 0; b < s.size (); ++b)
            s[b] = (t % 2 == 0) ? (float) b : (float) -(double) b - 40.0f;
        avg.add (s);
        ASSERT_EQ (avg.storedSpectra (), 0);
    }
    EXPECT_EQ (avg.count (), ticks);
    for (size_t b = 0; b < s.size (); ++b)
        EXPECT_NEAR (avg.mean ()[b], -20.0f, 1e-4f) << b;
}

// The longest ring window holds its 1800 spectra and slides without drifting.
TEST (SpectrumAverager, LongestRingWindowKeepsItsSpectraAndTheExactMean)
{
    SpectrumAverager avg;
    avg.setWindowFrames (SpectrumAverager::maxRingFrames);
    EXPECT_FALSE (avg.isCumulative ());
    for (int t = 0; t < 5000; ++t)
        avg.add ({(float) (t % 7) * 10.0f - 90.0f});
    EXPECT_EQ (avg.storedSpectra (), 1800);
    double expected = 0.0;
    for (int t = 5000 - 1800; t < 5000; ++t)
        expected += (t % 7) * 10.0 - 90.0;
    EXPECT_NEAR (avg.mean ()[0], expected / 1800.0, 1e-4);
}
