#include "levels/RoomAcousticFigures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "support/Signals.h"

namespace
{
constexpr double fs = 48000.0;

// An analyser-like window: 20 ms before the peak, the tail, and the analyser's fade over
// the last min(n / 4, post / 4) samples.
struct Window
{
    std::vector<float> samples;
    float peak = 0.0f;
    float irLengthMs = 0.0f;
};

Window windowAround (const std::vector<float>& tail, float irLengthMs)
{
    Window w;
    const int pre = (int) (0.02 * fs);
    w.samples.assign ((size_t) pre, 0.0f);
    w.samples.insert (w.samples.end (), tail.begin (), tail.end ());
    w.peak = (float) pre;
    w.irLengthMs = irLengthMs;
    const int n = (int) w.samples.size ();
    const int fade = std::min (n / 4, (int) (irLengthMs * fs / 1000.0) / 4);
    for (int k = 0; k < fade; ++k)
        w.samples[(size_t) (n - fade + k)] *= (float) (0.5 * (1.0 + std::cos (testsig::pi * k / fade)));
    return w;
}
} // namespace

TEST (RoomAcousticFiguresTest, TailStartsAtThePeak)
{
    const std::vector<float> w18 (18, 0.5f);
    struct Case
    {
        const char* name;
        float peak;
        bool valid;
        size_t size;
        bool accepted;
        int start;
    };
    const Case cases[] = {
        {"16 samples from the peak", 2.0f, true, 18, true, 2}, {"15 samples from the peak", 3.0f, true, 18, false, 0},
        {"fraction truncated", 1.7f, true, 18, true, 1},       {"negative peak", -4.0f, true, 18, true, 0},
        {"peak past the end", 40.0f, true, 18, false, 0},      {"not a number", std::nanf (""), true, 18, true, 0},
        {"invalid result", 0.0f, false, 18, false, 0},         {"empty window", 0.0f, true, 0, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const std::vector<float> window (c.size, 0.5f);
        const auto tail = selectDecayTail (window, c.peak, c.valid);
        ASSERT_EQ (tail.has_value (), c.accepted);
        if (tail)
        {
            EXPECT_EQ (tail->start, c.start);
            EXPECT_EQ (tail->count, (int) c.size - c.start);
        }
    }
    // 3.7 in a long window: the tail starts at sample 3.
    const std::vector<float> long100 (100, 0.1f);
    EXPECT_EQ (selectDecayTail (long100, 3.7f, true)->start, 3);
}

TEST (RoomAcousticFiguresTest, FitLimitStopsBeforeTheFade)
{
    struct Case
    {
        int window, tail;
        float irMs;
        double rate;
        int limit;
    };
    const Case cases[] = {
        // min(55705 / 4, 54745 / 4) = 13686 samples of fade.
        {55705, 55705 - 960, 1140.5333f, 48000.0, 55705 - 960 - 13686},
        // A short window: its own quarter is the fade.
        {400, 300, 1000.0f, 48000.0, 200},
        // The fade is longer than the tail.
        {1000, 100, 1000.0f, 48000.0, 0},
        {1000, 0, 1000.0f, 48000.0, 0},
        // No rate: nothing faded.
        {1000, 900, 1000.0f, 0.0, 900},
    };
    for (const auto& c : cases)
        EXPECT_EQ (decayFitLimit (c.window, c.tail, c.irMs, c.rate), c.limit) << c.window << " " << c.tail;
}

// The page's chain on an exact-energy tail of T60 0.5 s in a window as the analyser cuts it
// at 2^16 points and "1500ms": every figure comes back as its closed form.
TEST (RoomAcousticFiguresTest, ExactDecayGivesItsFigures)
{
    const float irMs = 1140.5333f;
    const auto w = windowAround (testsig::exactDecayTail ((int) (irMs * fs / 1000.0), fs, 0.5, 7), irMs);
    ASSERT_EQ (w.samples.size (), 55705u);

    const auto tail = selectDecayTail (w.samples, w.peak, true);
    ASSERT_TRUE (tail.has_value ());
    EXPECT_EQ (tail->start, 960);
    const int limit = decayFitLimit ((int) w.samples.size (), tail->count, irMs, fs);
    EXPECT_EQ (limit, tail->count - 13686);
    const float* x = w.samples.data () + tail->start;

    const auto decay = computeDecayFigures (x, tail->count, fs, limit);
    ASSERT_EQ (decay.decayDb.size (), (size_t) tail->count);
    EXPECT_EQ (decay.decayDb[0], 0.0f);
    for (const auto* fit : {&decay.edt, &decay.t20, &decay.t30})
    {
        ASSERT_TRUE (fit->valid);
        EXPECT_NEAR (fit->decayMs, 500.0f, 10.0f);
        EXPECT_GT (fit->r2, 0.999f);
    }

    const auto clarity = computeClarity (x, tail->count, fs);
    EXPECT_NEAR (clarity.c50Db, 4.74f, 0.1f);
    EXPECT_NEAR (clarity.c80Db, 9.10f, 0.1f);
    EXPECT_NEAR (clarity.d50Pct, 74.9f, 0.5f);
    EXPECT_NEAR (clarity.tsMs, 36.2f, 0.5f);

    const auto sti = computeSti (x, tail->count, fs);
    EXPECT_NEAR (sti.sti, 0.736f, 0.03f);
    EXPECT_STREQ (sti.rating, "Good");

    const auto bands = computeBandDecays (x, tail->count, fs, limit);
    ASSERT_EQ (bands.size (), 8u);
    for (const auto& b : bands)
        EXPECT_TRUE (b.t20Valid) << b.centreHz;
}

// A constant noise floor bends the decay curve: the raw lines still fit but read far too long,
// so a broadband T20 or T30 that fits worse than r2 0.99 is refused while EDT keeps its time.
TEST (RoomAcousticFiguresTest, BentDecayGivesNoBroadbandTime)
{
    struct Case
    {
        float floor; // amplitude against the peak's 1
        bool t20Valid;
    };
    for (const auto& c : {Case{5e-3f, true}, Case{1e-2f, false}})
    {
        SCOPED_TRACE (c.floor);
        auto tail = testsig::exactDecayTail ((int) (1.2 * fs), fs, 0.5, 3);
        std::mt19937 rng (5);
        for (auto& v : tail)
            v += (rng () & 1u) ? c.floor : -c.floor;
        const int n = (int) tail.size ();
        const auto figures = computeDecayFigures (tail.data (), n, fs, n);

        const auto rawT30 = fitDecayLine (figures.decayDb, fs, -5, -35, n);
        ASSERT_TRUE (rawT30.valid);
        EXPECT_GT (rawT30.decayMs, 1500.0f);
        EXPECT_LT (rawT30.r2, 0.99f);
        EXPECT_FALSE (figures.t30.valid);
        EXPECT_EQ (figures.t30.decayMs, 0.0f);

        EXPECT_EQ (figures.t20.valid, c.t20Valid);
        if (c.t20Valid)
            EXPECT_NEAR (figures.t20.decayMs, 500.0f, 25.0f);
        else
            EXPECT_EQ (figures.t20.decayMs, 0.0f);

        ASSERT_TRUE (figures.edt.valid);
        EXPECT_NEAR (figures.edt.decayMs, 500.0f, 10.0f);
    }
}

TEST (RoomAcousticFiguresTest, ShortOrSilentTails)
{
    // T30 needs -35 dB inside the limit: 500 ms of T60 1 s reaches only -30 dB.
    const auto slow = testsig::exactDecayTail ((int) (2.0 * fs), fs, 1.0, 9);
    const auto cut = computeDecayFigures (slow.data (), (int) slow.size (), fs, (int) (0.55 * fs));
    EXPECT_TRUE (cut.edt.valid);
    EXPECT_TRUE (cut.t20.valid);
    EXPECT_NEAR (cut.t20.decayMs, 1000.0f, 20.0f);
    EXPECT_FALSE (cut.t30.valid);
    EXPECT_EQ (cut.t30.decayMs, 0.0f);

    const std::vector<float> silence (256, 0.0f);
    const auto quiet = computeDecayFigures (silence.data (), 256, fs, 256);
    EXPECT_EQ (quiet.decayDb.size (), 256u);
    EXPECT_FALSE (quiet.edt.valid);
    EXPECT_FALSE (quiet.t20.valid);
    EXPECT_FALSE (quiet.t30.valid);
}

// A cabin whose noise floor meets a 0.3 s decay early: the curve reaches -10 dB only by
// integrating the noise, so the raw EDT reads seconds. The noise limit sits where the decay
// falls to the floor (amplitude a: 20 log10(1 / a) dB down, at that fraction of 60 dB of the
// T60), give or take its 10 ms block, and EDT is refused when -10 dB comes later; where it
// comes earlier, and in a quiet cabin with a strong direct sound, EDT stays as it was.
TEST (RoomAcousticFiguresTest, EdtNeedsItsRangeAboveTheNoise)
{
    struct Case
    {
        const char* name;
        double t60;
        float floor;        // amplitude against the decay's start of 1
        float directEnergy; // extra energy of the first sample against the whole decay's
        bool edtValid;
    };
    const Case cases[] = {
        {"quiet cabin", 0.3, 0.0f, 0.0f, true},
        {"floor at -40 dB", 0.3, 0.01f, 0.0f, true},
        {"floor at -22 dB", 0.3, 0.08f, 0.0f, false},
        {"floor at -14 dB", 0.3, 0.2f, 0.0f, false},
        {"quiet cabin, direct sound 3x the decay", 0.1, 0.0f, 3.0f, true},
    };
    const float irMs = 1140.5333f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto decay = testsig::exactDecayTail ((int) (irMs * fs / 1000.0), fs, c.t60, 7);
        double decayEnergy = 0.0;
        for (float v : decay)
            decayEnergy += (double) v * v;
        decay[0] = (float) std::sqrt (1.0 + c.directEnergy * decayEnergy);
        std::mt19937 rng (5);
        for (auto& v : decay)
            v += (rng () & 1u) ? c.floor : -c.floor;
        const auto w = windowAround (decay, irMs);
        const auto tail = selectDecayTail (w.samples, w.peak, true);
        ASSERT_TRUE (tail.has_value ());
        const float* x = w.samples.data () + tail->start;
        const int limit = decayFitLimit ((int) w.samples.size (), tail->count, irMs, fs);

        const int noiseLimit = decayNoiseLimit (x, tail->count, fs, limit);
        if (c.floor > 0.0f)
            EXPECT_NEAR (noiseLimit, -20.0 * std::log10 (c.floor) / 60.0 * c.t60 * fs, 0.01 * fs);
        else
            EXPECT_GT (noiseLimit, (int) (0.8 * limit));

        const auto figures = computeDecayFigures (x, tail->count, fs, limit);
        const auto rawEdt = fitDecayLine (figures.decayDb, fs, 0.0f, -10.0f, limit);
        ASSERT_TRUE (rawEdt.valid);
        ASSERT_EQ (figures.edt.valid, c.edtValid) << rawEdt.decayMs;
        if (!c.edtValid)
        {
            EXPECT_GT (rawEdt.decayMs, 5000.0f);
            EXPECT_EQ (figures.edt.decayMs, 0.0f);
        }
        else
        {
            EXPECT_EQ (figures.edt.decayMs, rawEdt.decayMs);
            if (c.directEnergy == 0.0f)
                EXPECT_NEAR (figures.edt.decayMs, c.t60 * 1000.0, 0.03 * c.t60 * 1000.0);
        }
    }
}
