/*
 * Checks the free functions behind the delay calculator: the speed of sound from temperature, each
 * channel's delay relative to a chosen reference, and the row text, row colour and CSV built from
 * them. computeChannelDelays takes distances in cm, a reference index and a temperature in
 * Celsius, and returns delays in ms plus a flag that is set when no channel lies beyond the
 * reference. The text, colour and CSV helpers only format those results. Expected values are
 * traced by hand, for example 50 cm at 34.342 cm per ms is 1.456 ms.
 */
#include "tuning/DelayCalc.h"

#include <gtest/gtest.h>

namespace
{
// Fifteen distances from 100 cm in 5 cm steps, so channel 0 is the nearest and channel 14 the
// furthest at 170 cm.
std::vector<float> defaultDistances ()
{
    std::vector<float> d;
    for (int i = 0; i < 15; ++i)
        d.push_back (100.0f + 5.0f * (float) i);
    return d;
}
} // namespace

TEST (DelayCalc, SpeedOfSoundFollowsTheTemperature)
{
    struct Case
    {
        float celsius;
        const char* text;
    };
    // Every case fits 331.3 + 0.606 * T m/s, e.g. 0.606 * 20.5 = 12.423 gives 343.723; the text
    // drops trailing zeros, as in 331.3.
    for (const auto& c :
         {Case{20.0f, "Sound: 343.42 m/s"}, Case{0.0f, "Sound: 331.3 m/s"}, Case{-20.0f, "Sound: 319.18 m/s"},
          Case{60.0f, "Sound: 367.66 m/s"}, Case{20.5f, "Sound: 343.723 m/s"}})
        EXPECT_EQ (speedOfSoundText (speedOfSoundMetresPerMs (c.celsius), true), c.text) << c.celsius;

    // Passing false as the furthest flag appends the hint to the same speed text.
    const auto hinted = speedOfSoundText (speedOfSoundMetresPerMs (20.0f), false);
    EXPECT_EQ (hinted,
               "Sound: 343.42 m/s   (pick the furthest channel as Ref -- negative delays cannot be dialled in)");
    EXPECT_EQ (hinted.length (), 94);
}

TEST (DelayCalc, FurthestReferenceGivesEveryNearerChannelItsTravelTimeDifference)
{
    // A path shorter by d cm arrives d / 34342 s earlier at 20 C; the reference waits for none.
    std::vector<float> d (15, 150.0f);
    d[0] = 100.0f;                                      // FL Tweeter
    d[4] = 120.0f;                                      // FR Tweeter
    const auto r = computeChannelDelays (d, 10, 20.0f); // RR Tweeter
    EXPECT_TRUE (r.referenceIsFurthest);
    EXPECT_NEAR (r.delaysMs[0], 0.50 / 343.42 * 1000.0, 1e-5);
    EXPECT_NEAR (r.delaysMs[4], 0.30 / 343.42 * 1000.0, 1e-5);
    EXPECT_EQ (r.delaysMs[10], 0.0f);
    EXPECT_EQ (juce::String (r.delaysMs[0], 3), "1.456");
    EXPECT_EQ (juce::String (r.delaysMs[4], 3), "0.874");
    EXPECT_EQ (delayRowText (d[10], r.delaysMs[10]), "150 cm  |  add +0.00 ms");
    EXPECT_EQ (delayRowText (d[0], r.delaysMs[0]), "100 cm  |  add +1.46 ms");

    const auto csv = delaysCsv (delayCalcChannelNames (), d, r.delaysMs);
    EXPECT_EQ (csv, "Channel,Distance(cm),DelayToAdd(ms)\n"
                    "FL Tweeter,100,1.456\n"
                    "FL Midrange,150,0.000\n"
                    "FL Midwoofer,150,0.000\n"
                    "FL Woofer,150,0.000\n"
                    "FR Tweeter,120,0.874\n"
                    "FR Midrange,150,0.000\n"
                    "FR Midwoofer,150,0.000\n"
                    "FR Woofer,150,0.000\n"
                    "RL Tweeter,150,0.000\n"
                    "RL Woofer,150,0.000\n"
                    "RR Tweeter,150,0.000\n"
                    "RR Woofer,150,0.000\n"
                    "Sub L,150,0.000\n"
                    "Sub R,150,0.000\n"
                    "Center,150,0.000\n");
}

TEST (DelayCalc, DefaultsWithTheNearestChannelAsReferenceNeedNegativeDelays)
{
    const auto d = defaultDistances ();
    const auto r = computeChannelDelays (d, 0, 20.0f);
    EXPECT_FALSE (r.referenceIsFurthest);
    ASSERT_EQ (r.delaysMs.size (), 15u);
    // With the nearest channel as reference every other channel is further away, so each of their
    // delays is negative.
    for (size_t i = 1; i < 15; ++i)
        EXPECT_LT (r.delaysMs[i], 0.0f);
    const auto lines = juce::StringArray::fromLines (delaysCsv (delayCalcChannelNames (), d, r.delaysMs));
    EXPECT_EQ (lines.size (), 17); // header, 15 rows and the empty text after the last line feed
    EXPECT_EQ (lines[2], "FL Midrange,105,-0.146");
    EXPECT_EQ (delayRowText (d[1], r.delaysMs[1]), "105 cm  |  add -0.15 ms");

    // Out-of-range references fall back to the table's ends.
    EXPECT_EQ (computeChannelDelays (d, -1, 20.0f).delaysMs, r.delaysMs);
    EXPECT_TRUE (computeChannelDelays (d, 99, 20.0f).referenceIsFurthest);
}

TEST (DelayCalc, HintNeedsAChannelFurtherThanTheReference)
{
    struct Case
    {
        float refCm, otherCm;
        bool furthest;
    };
    // Equal distance still counts as furthest, so only the 151 cm case clears the flag; each case
    // also runs with the two channels swapped and the reference index following.
    for (const auto& c : {Case{150, 151, false}, Case{150, 150, true}, Case{150, 149, true}})
    {
        const auto r = computeChannelDelays ({c.refCm, c.otherCm}, 0, 20.0f);
        EXPECT_EQ (r.referenceIsFurthest, c.furthest) << c.otherCm;
        EXPECT_EQ (computeChannelDelays ({c.otherCm, c.refCm}, 1, 20.0f).referenceIsFurthest, c.furthest);
    }
}

TEST (DelayCalc, ColourFollowsTheUnroundedDelay)
{
    // 17 cm further needs -0.49502 ms: shown as -0.50 yet still green; 18 cm gives -0.524 ms, orange.
    const auto r = computeChannelDelays ({100.0f, 117.0f, 118.0f}, 0, 20.0f);
    EXPECT_NEAR (r.delaysMs[1], -0.49502f, 1e-5f);
    EXPECT_EQ (delayRowText (117.0f, r.delaysMs[1]), "117 cm  |  add -0.50 ms");
    // The colour comes from the unrounded value: green below 0.5 ms in magnitude, orange from 0.5
    // up to just under 3, red from 3 up, for either sign.
    EXPECT_EQ (delayRowColour (r.delaysMs[1]), 0xff30d158u);
    EXPECT_EQ (delayRowColour (r.delaysMs[2]), 0xffff9f0au);

    struct Case
    {
        float ms;
        juce::uint32 colour;
    };
    for (const auto& c :
         {Case{0.0f, 0xff30d158}, Case{0.4999f, 0xff30d158}, Case{0.5f, 0xffff9f0a}, Case{-0.5f, 0xffff9f0a},
          Case{2.999f, 0xffff9f0a}, Case{3.0f, 0xffff453a}, Case{-3.0f, 0xffff453a}})
        EXPECT_EQ (delayRowColour (c.ms), c.colour) << c.ms;
}

TEST (DelayCalc, ExtremeTemperaturesAndZeroDistance)
{
    // 100 cm at -20 C is 100 / 31.918 = 3.13 ms and at 60 C 100 / 36.766 = 2.72 ms, so a warmer
    // car needs less delay.
    EXPECT_NEAR (computeChannelDelays ({200.0f, 100.0f}, 0, -20.0f).delaysMs[1], 3.13f, 0.005f);
    EXPECT_NEAR (computeChannelDelays ({200.0f, 100.0f}, 0, 60.0f).delaysMs[1], 2.72f, 0.005f);
    const auto r = computeChannelDelays ({150.0f, 0.0f}, 0, 20.0f);
    EXPECT_NEAR (r.delaysMs[1], 1.5 / 343.42 * 1000.0, 1e-4);
    // A 0 cm channel against a 150 cm reference gets the full 150 / 34.342 = 4.37 ms.
    EXPECT_EQ (delayRowText (0.0f, r.delaysMs[1]), "0 cm  |  add +4.37 ms");
}
