#include "engine/SlidingRms.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

TEST (SlidingRmsTest, NewMeterIgnoresPushesAndReadsMinus120)
{
    SlidingRms m;
    const float x[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    m.push (x, 4);
    EXPECT_EQ (m.levelDb.load (), -120.0f);
    EXPECT_EQ (m.count, 0);
}

TEST (SlidingRmsTest, NullOrEmptyBlockChangesNothing)
{
    SlidingRms m;
    m.reset (100);
    const float x[2] = {0.25f, 0.25f};
    m.push (x, 2);
    const float level = m.levelDb.load ();
    m.push (nullptr, 10);
    m.push (x, 0);
    m.push (x, -3);
    EXPECT_EQ (m.levelDb.load (), level);
    EXPECT_EQ (m.count, 2);
    EXPECT_EQ (m.writeIndex, 2);
}

// A sine of amplitude 0.1 reads -23.01 dB once the window is full, whatever
// the block size.
TEST (SlidingRmsTest, SineLevelIsBlockSizeInvariant)
{
    const int window = 48000;
    const auto sine = testsig::sine (3 * window, 48000.0, 1000.0, 0.1);
    for (int block : {1, 7, 64, 4095, 8192, 3 * window})
    {
        SlidingRms m;
        m.reset (window);
        for (int start = 0; start < (int) sine.size (); start += block)
            m.push (sine.data () + start, std::min (block, (int) sine.size () - start));
        EXPECT_NEAR (m.levelDb.load (), -23.0103f, 0.005f) << block;
        EXPECT_EQ (m.count, window);
    }
}

TEST (SlidingRmsTest, BeforeTheWindowFillsTheLevelUsesSamplesSoFar)
{
    SlidingRms m;
    m.reset (24000);
    std::vector<float> half (512, 0.5f);
    m.push (half.data (), 512);
    EXPECT_NEAR (m.levelDb.load (), -6.0206f, 1e-3f);
    EXPECT_EQ (m.count, 512);

    // 512 samples at 0.5 then 512 at 0.1: the RMS of the 1024 received.
    std::vector<float> tenth (512, 0.1f);
    m.push (tenth.data (), 512);
    EXPECT_NEAR (m.levelDb.load (), 20.0f * std::log10 (std::sqrt ((0.25f + 0.01f) / 2.0f)), 1e-3f);
}

TEST (SlidingRmsTest, LongBlockWrapsAndKeepsTheLastWindow)
{
    const int n = 1000;
    SlidingRms m;
    m.reset (n);
    std::vector<float> x (3 * n);
    for (int i = 0; i < 3 * n; ++i)
        x[(size_t) i] = i < 2 * n ? 0.9f : 0.2f;
    m.push (x.data (), 3 * n);
    EXPECT_EQ (m.count, n);
    EXPECT_EQ (m.writeIndex, 0);
    EXPECT_NEAR (m.levelDb.load (), 20.0f * std::log10 (0.2f), 1e-3f);
}

TEST (SlidingRmsTest, SilenceReadsMinus200AndOneSampleRingFollowsLastSample)
{
    SlidingRms m;
    m.reset (480);
    std::vector<float> zeros (960, 0.0f);
    m.push (zeros.data (), 960);
    EXPECT_NEAR (m.levelDb.load (), -200.0f, 1e-3f);

    for (int size : {0, 1, -5})
    {
        SlidingRms one;
        one.reset (size);
        ASSERT_EQ (one.ring.size (), 1u);
        const float block[3] = {0.9f, -0.3f, 0.5f};
        one.push (block, 3);
        EXPECT_NEAR (one.levelDb.load (), 20.0f * std::log10 (0.5f), 1e-4f);
    }
}

TEST (SlidingRmsTest, ResetZeroesEverythingButKeepsTheLevel)
{
    SlidingRms m;
    m.reset (10);
    const float x[5] = {1, 1, 1, 1, 1};
    m.push (x, 5);
    const float level = m.levelDb.load ();
    m.reset (20);
    EXPECT_EQ (m.ring, std::vector<float> (20, 0.0f));
    EXPECT_EQ (m.writeIndex, 0);
    EXPECT_EQ (m.count, 0);
    EXPECT_EQ (m.sumSquares, 0.0);
    EXPECT_EQ (m.levelDb.load (), level);
}

// The running sum is never recomputed; after 10^8 samples of noise it must
// still match a fresh sum of the window within a relative 1e-9, and silence
// afterwards must read the floor, not a level from a negative remainder.
TEST (SlidingRmsTest, RunningSumStaysAccurateOverLongRuns)
{
    const int window = 48000;
    const auto noise = testsig::whiteNoise (1 << 16, 1234u, 0.5);
    SlidingRms m;
    m.reset (window);
    const long long total = 100000000LL;
    long long fed = 0;
    int offset = 0;
    while (fed < total)
    {
        const int block = (int) std::min<long long> (480 + (offset % 61), total - fed);
        if (offset + block > (int) noise.size ())
            offset = (offset * 7 + 13) % 1000;
        m.push (noise.data () + offset, block);
        offset += block;
        fed += block;
    }
    double fresh = 0.0;
    for (float v : m.ring)
        fresh += (double) v * v;
    EXPECT_NEAR (m.sumSquares / fresh, 1.0, 1e-9);

    std::vector<float> zeros (window, 0.0f);
    m.push (zeros.data (), window);
    EXPECT_LE (std::abs (m.sumSquares), 1e-6);
    EXPECT_LT (m.levelDb.load (), -60.0f);
}

// One NaN or infinite input sample must not spoil the running sum for good: it counts as 0, so
// one window after it the meter reads the sine again. 0.5 s at 48 kHz is the level pages' window;
// it holds 500 whole periods of 1 kHz, so the sine's mean square is exactly 0.125 (-9.0309 dB)
// up to the samples' float rounding (< 1e-6 dB); 1e-3 dB leaves room for nothing else.
TEST (SlidingRmsTest, NonFiniteSampleCountsAsZeroAndLeavesTheWindowWithIt)
{
    const int window = 24000;
    const float nan = std::numeric_limits<float>::quiet_NaN ();
    const float inf = std::numeric_limits<float>::infinity ();
    const float sineDb = 20.0f * std::log10 (0.5f / std::sqrt (2.0f));
    struct Row
    {
        std::vector<float> bad;
        int block;
    };
    const Row rows[] = {{{nan}, 480}, {{inf}, 480}, {{-inf}, 480}, {{nan, inf, -inf}, 7}, {{inf, nan}, 1}};
    for (const auto& row : rows)
    {
        const int at = window + 333; // inside a block, one window in
        const int bad = (int) row.bad.size ();
        auto x = testsig::sine (at + bad + window, 48000.0, 1000.0, 0.5);
        std::copy (row.bad.begin (), row.bad.end (), x.begin () + at);
        SlidingRms m;
        m.reset (window);
        const auto feed = [&] (int from, int to)
        {
            for (int start = from; start < to; start += row.block)
                m.push (x.data () + start, std::min (row.block, to - start));
        };
        SCOPED_TRACE (testing::Message () << row.bad[0] << " x" << bad << ", block " << row.block);
        feed (0, at + bad);
        // Right after it the level is still a number: the sine less up to three zeroed samples.
        EXPECT_NEAR (m.levelDb.load (), sineDb, 0.01f);
        feed (at + bad, (int) x.size ());
        EXPECT_NEAR (m.levelDb.load (), sineDb, 1e-3f);
        double fresh = 0.0;
        for (float v : m.ring)
            fresh += (double) v * v;
        EXPECT_NEAR (m.sumSquares, fresh, 1e-9 * fresh);
    }
}
