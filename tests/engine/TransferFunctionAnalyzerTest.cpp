/*
 * Tests the per-frame transfer-function computation, the cross-correlation delay search, the
 * FFT-order clamp and the threaded analyzer. Per-frame tests use runFrames to feed frames with a
 * hop of N/2 and carry one TransferFunctionState across the calls. Worker tests use pushAndWait,
 * which waits for getWakeUpsServed to advance after each push, so every block is processed before
 * the next one arrives. Each test builds pink noise, passes it through a known path (gain, delay,
 * inversion or a peaking biquad), and compares magnitude, phase, coherence, delay and impulse peak
 * with the values that path implies.
 */
#include <gtest/gtest.h>

#include "engine/TransferFunctionAnalyzer.h"
#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

namespace
{
// Sample rate for every setting and for the bin and millisecond conversions; one sample is 1/48
// ms, about 0.0208 ms.
constexpr double fs = 48000.0;

// Order 14 gives N = 16384 and 8193 bins, and the first result comes on the 20th frame. Averaging
// 0.85 differs from the 0.95 default checked in DefaultResultBeforeAnyPublication.
TransferFunctionSettings engineSettings ()
{
    TransferFunctionSettings s;
    s.fftOrder = 14;
    s.averaging = 0.85f;
    s.minFrames = 20;
    s.sampleRate = fs;
    return s;
}

// Feeds the frames the worker would take (N samples, hop N/2) to the per-frame function.
// Returns the number of frames that produced a result; `out` holds the last one.
int runFrames (const std::vector<float>& x, const std::vector<float>& y, const TransferFunctionSettings& settings,
               int frames, TransferFunctionResult& out, TransferFunctionState* existing = nullptr)
{
    TransferFunctionState local;
    // A caller-supplied state lets a test preset fields such as foundDelay, or keep state across
    // calls; otherwise each call starts from a fresh local state.
    auto& state = existing != nullptr ? *existing : local;
    const int N = 1 << settings.clampedFftOrder ();
    int published = 0;
    for (int f = 0; f < frames; ++f)
    {
        // Frames overlap by half; with N = 16384, frame 3 starts at 3 * 8192 = 24576.
        const size_t offset = (size_t) f * (size_t) (N / 2);
        // Only the reference length is checked, so y must be at least as long as x.
        if (offset + (size_t) N > x.size ())
            break;
        // What the worker hands over: the reference with up to N/2 samples before the frame.
        const int history = (int) std::min (offset, (size_t) (N / 2));
        // History is 0 for the first frame and N/2 from the second frame on, because offset grows
        // by N/2 per frame and is capped there.
        if (computeTransferFunction (x.data () + offset, y.data () + offset, settings, state, out, history))
            ++published;
    }
    return published;
}

// With N = 16384 and 24 frames this is 16384 + 23 * 8192 = 204800 samples, exactly enough for
// runFrames to take all 24.
int framesLength (int N, int frames)
{
    return N + (frames - 1) * N / 2;
}

// Takes v by value and returns the scaled copy, so the caller's vector is left unchanged.
std::vector<float> scaled (std::vector<float> v, float g)
{
    for (auto& s : v)
        s *= g;
    return v;
}

// Nearest FFT bin for a frequency; for 1000 Hz at N = 16384, 1000 * 16384 / 48000 = 341.33 rounds
// to 341.
int binOf (double hz, int N)
{
    return (int) std::lround (hz * N / fs);
}

// One measurement path, applied to the reference, together with the results it should produce.
struct PathCase
{
    std::string name;
    std::function<std::vector<float> (const std::vector<float>&)> path;
    // 300 samples at 48 kHz is 6.25 ms; the 0.021 ms tolerance is just over one sample.
    double expectedDelayMs, delayTolerance;
    // The impulse is compared at its peak, which should be +1 or -1; 0 means only the magnitude of
    // the peak is checked.
    float expectedPeak;
    double gainDb; // expected |H| over 100 Hz..10 kHz; NaN: not checked here
};

std::vector<PathCase> pathCases ()
{
    // Gain 0.5 is 20 log10 0.5 = -6.0206 dB, and 300.5 samples is 6.2604 ms. The NaN gain skips
    // the per-bin checks for the fractional delay.
    return {
        {"half_delayed_300", [] (const auto& x) { return scaled (testsig::delayed (x, 300), 0.5f); }, 6.250, 0.021,
         1.0f, -6.0206},
        {"inverted_delayed_300", [] (const auto& x) { return scaled (testsig::delayed (x, 300), -0.5f); }, 6.250, 0.021,
         -1.0f, -6.0206},
        {"fractional_300_5", [] (const auto& x) { return scaled (testsig::delayedFractional (x, 300.5), 0.5f); },
         6.2604, 0.03, 0.0f, std::nan ("")},
    };
}
} // namespace

TEST (TransferFunctionAnalyzer, KnownPathsPerFrame)
{
    const auto settings = engineSettings ();
    const int N = 1 << 14;
    const int frames = 24;
    const auto reference = testsig::pinkNoise (framesLength (N, frames), 11);

    for (const auto& c : pathCases ())
    {
        SCOPED_TRACE (c.name);
        const auto measurement = c.path (reference);
        TransferFunctionResult r;
        // With 24 frames and minFrames 20, frames 20 through 24 each publish: 24 - 20 + 1 = 5
        // results.
        ASSERT_EQ (runFrames (reference, measurement, settings, frames, r), frames - settings.minFrames + 1);
        ASSERT_TRUE (r.valid);
        // One-sided spectrum: N/2 + 1 = 8193 bins, DC through Nyquist.
        ASSERT_EQ ((int) r.magnitudeDb.size (), N / 2 + 1);
        EXPECT_NEAR (r.delayMs, c.expectedDelayMs, c.delayTolerance);
        EXPECT_DOUBLE_EQ (r.sampleRate, fs);

        // peakIndex is held as a float and is truncated here to index the impulse.
        const auto peak = (size_t) r.peakIndex;
        ASSERT_LT (peak, r.impulse.size ());
        if (c.expectedPeak != 0.0f)
            EXPECT_EQ (r.impulse[peak], c.expectedPeak);
        else
            EXPECT_EQ (std::abs (r.impulse[peak]), 1.0f);
        // The cut keeps 150 ms after the peak.
        EXPECT_GE ((int) r.impulse.size () - (int) peak, 7200 - 1);

        if (!std::isnan (c.gainDb))
        {
            // An inverted path reads 180 degrees; wrapping with std::remainder lets -180 compare
            // equal to 180.
            const double expectedPhase = c.expectedPeak < 0 ? 180.0 : 0.0;
            // Bins 34 through 3413 cover 100 Hz to 10 kHz at N = 16384.
            for (int k = binOf (100, N); k <= binOf (10000, N); ++k)
            {
                ASSERT_NEAR (r.magnitudeDb[(size_t) k], c.gainDb, 0.05) << "bin " << k;
                ASSERT_GE (r.coherence[(size_t) k], 0.99f) << "bin " << k;
                // std::remainder folds the difference into -180..180; for example, -179 - 180 =
                // -359 becomes 1.
                double phaseError = std::remainder ((double) r.phaseDeg[(size_t) k] - expectedPhase, 360.0);
                ASSERT_NEAR (phaseError, 0.0, 2.0) << "bin " << k;
                // Group delay near zero shows that the 300-sample delay has been removed before
                // the phase is formed.
                ASSERT_NEAR (r.groupDelayMs[(size_t) k], 0.0, 0.05) << "bin " << k;
            }
        }
    }
}

// findDelayGccPhat returns the lag in samples and writes the sign of the correlation peak through
// the optional pointer.
TEST (TransferFunctionAnalyzer, DelaySearchAndPolarity)
{
    const auto x = testsig::pinkNoise (16384, 5);
    struct Case
    {
        int delay;
        float gain;
        int polarity;
    };
    // The lags cover zero, just under 2048, 4 * 1024 + 64 = 4160, and 8000, just under half of the
    // 16384-sample frame.
    for (const auto& c : {Case{0, 1.0f, 1}, Case{300, 0.5f, 1}, Case{300, -0.5f, -1}, Case{2047, 0.3f, 1},
                          Case{1000, -1.0f, -1}, Case{4 * 1024 + 64, 0.5f, 1}, Case{8000, -0.5f, -1}})
    {
        SCOPED_TRACE (c.delay);
        const auto y = scaled (testsig::delayed (x, c.delay), c.gain);
        int polarity = 0;
        EXPECT_EQ (findDelayGccPhat (x.data (), y.data (), (int) x.size (), fs, &polarity), c.delay);
        EXPECT_EQ (polarity, c.polarity);
    }
    // The search ends at half the frame (and at 0.3 s): beyond it the best lag is elsewhere.
    const auto far = testsig::delayed (x, 8300);
    EXPECT_NE (findDelayGccPhat (x.data (), far.data (), (int) x.size (), fs), 8300);
    // The half frame, 8192, binds before 0.3 s, which is 14400 samples at 48 kHz.
    EXPECT_LT (findDelayGccPhat (x.data (), far.data (), (int) x.size (), fs), 8192);
    // Frames shorter than 512 samples are not searched.
    EXPECT_EQ (findDelayGccPhat (x.data (), x.data () + 10, 500, fs), 0);
}

// A round trip of four 1024-sample blocks and 64 samples: the whole frame is searched, and the
// reference read that much earlier compares the very samples the measurement holds.
TEST (TransferFunctionAnalyzer, LongRoundTripIsFoundAndFullyAligned)
{
    const auto settings = engineSettings ();
    const int N = 1 << 14;
    const int frames = 24;
    // 4160 samples, which is 86.667 ms at 48 kHz.
    const int lag = 4 * 1024 + 64;
    const auto reference = testsig::pinkNoise (framesLength (N, frames), 21);
    const auto measurement = scaled (testsig::delayed (reference, lag), 0.5f);
    TransferFunctionResult r;
    // runFrames passes up to N/2 samples of history, which covers the 4160-sample lag from the
    // second frame on.
    ASSERT_GT (runFrames (reference, measurement, settings, frames, r), 0);
    // The expected delay is 4160 * 1000 / 48000 = 86.667 ms, with a tolerance of about one sample.
    EXPECT_NEAR (r.delayMs, lag * 1000.0 / fs, 0.021);
    for (int k = binOf (100, N); k <= binOf (10000, N); ++k)
    {
        ASSERT_NEAR (r.magnitudeDb[(size_t) k], -6.0206, 0.05) << "bin " << k;
        ASSERT_GE (r.coherence[(size_t) k], 0.99f) << "bin " << k;
    }

    // Without the samples before the frame, the unaligned start of each frame shows.
    TransferFunctionState state;
    TransferFunctionResult cut;
    // No history argument is given here, so each reference frame starts at the same offset as its
    // measurement frame.
    for (int f = 0; f < frames; ++f)
        computeTransferFunction (reference.data () + f * N / 2, measurement.data () + f * N / 2, settings, state, cut);
    ASSERT_TRUE (cut.valid);
    EXPECT_NEAR (cut.delayMs, lag * 1000.0 / fs, 0.021);
    float lowest = 1.0f;
    for (int k = binOf (100, N); k <= binOf (10000, N); ++k)
        lowest = std::min (lowest, cut.coherence[(size_t) k]);
    // With a 4160-sample lag, about a quarter of each 16384-sample measurement frame has no
    // matching reference sample in its frame.
    EXPECT_LT (lowest, 0.95f);
}

TEST (TransferFunctionAnalyzer, PeakingFilterInPathMatchesClosedForm)
{
    const auto settings = engineSettings ();
    const int N = 1 << 14;
    const int frames = 30;
    // 30 frames give 11 results with minFrames 20.
    const auto reference = testsig::pinkNoise (framesLength (N, frames), 3);
    // The filter object supplies its own closed-form magnitude and phase, which are compared
    // against the measured ones below.
    const auto filter = testsig::rbjPeaking (fs, 1000.0, 1.41, 6.0);
    const auto measurement = testsig::applyBiquad (reference, filter);

    TransferFunctionResult r;
    ASSERT_GT (runFrames (reference, measurement, settings, frames, r), 0);
    double worstDb = 0, worstDeg = 0;
    // Bins 17 through 5120 cover 50 Hz to 15 kHz at N = 16384.
    for (int k = binOf (50, N); k <= binOf (15000, N); ++k)
    {
        const double f = k * fs / N;
        worstDb = std::max (worstDb, std::abs (r.magnitudeDb[(size_t) k] - filter.magnitudeDb (f, fs)));
        worstDeg =
            std::max (worstDeg, std::abs (std::remainder (r.phaseDeg[(size_t) k] - filter.phaseDeg (f, fs), 360.0)));
    }
    EXPECT_LT (worstDb, 0.05);
    EXPECT_LT (worstDeg, 0.5);
    // Bin 341, at 1000 Hz, must read the 6 dB peak.
    EXPECT_NEAR (r.magnitudeDb[(size_t) binOf (1000, N)], 6.0, 0.05);
}

TEST (TransferFunctionAnalyzer, NoResultBeforeMinFramesThenEveryFrame)
{
    auto settings = engineSettings ();
    settings.fftOrder = 12;
    settings.minFrames = 5;
    // Order 12 gives frames of 4096 samples with a hop of 2048.
    const int N = 1 << 12;
    const auto x = testsig::pinkNoise (framesLength (N, 8), 9);
    const auto y = testsig::delayed (x, 40);
    TransferFunctionState state;
    TransferFunctionResult r;
    for (int f = 0; f < 8; ++f)
    {
        const bool published =
            computeTransferFunction (x.data () + f * N / 2, y.data () + f * N / 2, settings, state, r);
        // With minFrames 5, frames 0 to 3 publish nothing and frames 4 to 7 each publish.
        EXPECT_EQ (published, f + 1 >= settings.minFrames) << "frame " << f;
        // r stays invalid until the first publication and remains valid from then on.
        EXPECT_EQ (r.valid, published || f + 1 > settings.minFrames);
    }
    // A new FFT order restarts the average by itself; the delay found stays.
    settings.fftOrder = 13;
    // The same state is reused with order 13; the order change alone drops the average back to one
    // frame.
    EXPECT_FALSE (computeTransferFunction (x.data (), y.data (), settings, state, r));
    EXPECT_EQ (state.framesAveraged, 1);
    EXPECT_EQ (state.foundDelay, 40);
}

TEST (TransferFunctionAnalyzer, AllZeroInput)
{
    auto settings = engineSettings ();
    // Two of the three frames publish.
    settings.minFrames = 2;
    const int N = 1 << 14;
    const std::vector<float> zeros ((size_t) framesLength (N, 3), 0.0f);
    TransferFunctionResult r;
    ASSERT_GT (runFrames (zeros, zeros, settings, 3, r), 0);
    for (size_t k = 0; k < r.magnitudeDb.size (); ++k)
    {
        // A zero spectrum reads as a floor of -200 dB instead of minus infinity, and coherence
        // reads 0, not NaN.
        ASSERT_NEAR (r.magnitudeDb[k], -200.0f, 1e-3f);
        ASSERT_EQ (r.coherence[k], 0.0f);
    }
    // With no peak, the index stays at the start of the impulse, and delay and impulse are all
    // zero.
    EXPECT_EQ (r.peakIndex, 0.0f);
    EXPECT_TRUE (std::all_of (r.impulse.begin (), r.impulse.end (), [] (float v) { return v == 0.0f; }));
    EXPECT_EQ (r.delayMs, 0.0f);
}

TEST (TransferFunctionAnalyzer, FadeInSparesThePeakAndFadesOnlyWhatPrecedesIt)
{
    // A measurement that trails the aligned reference by 100 samples puts the impulse peak at
    // index 100 of the frame: the cut keeps 100 samples before it, faded in from zero.
    auto settings = engineSettings ();
    // Four frames with minFrames 4 publish exactly once.
    settings.minFrames = 4;
    const int N = 1 << 14;
    const auto x = testsig::pinkNoise (framesLength (N, 4), 21);
    const auto y = testsig::delayed (x, 100);
    TransferFunctionState state;
    state.foundDelay = 0; // as if searched already: no alignment
    TransferFunctionResult r;
    ASSERT_EQ (runFrames (x, y, settings, 4, r, &state), 1);
    ASSERT_EQ (r.peakIndex, 100.0f);
    // The peak is normalized to +1, and the fade reaches zero at index 0.
    EXPECT_EQ (r.impulse[100], 1.0f);
    EXPECT_EQ (r.impulse[0], 0.0f);
    // 100 samples at 48 kHz is 2.0833 ms.
    EXPECT_NEAR (r.delayMs, 100 * 1000.0 / fs, 1e-4);
    EXPECT_NEAR (r.peakMs, 100 * 1000.0 / fs, 1e-3);
}

TEST (TransferFunctionAnalyzer, WindowsGiveTheSameFlatPath)
{
    const int N = 1 << 13;
    const auto x = testsig::pinkNoise (framesLength (N, 6), 17);
    // Gain 0.25 is 20 log10 0.25 = -12.0412 dB at every bin, whatever the window.
    const auto y = scaled (x, 0.25f);
    // Each window index is tried, including 9, and all must give the same flat result.
    for (int window : {0, 1, 2, 3, 9})
    {
        SCOPED_TRACE (window);
        auto settings = engineSettings ();
        settings.fftOrder = 13;
        settings.minFrames = 6;
        settings.window = window;
        TransferFunctionResult r;
        ASSERT_EQ (runFrames (x, y, settings, 6, r), 1);
        // An undelayed path must report exactly zero delay.
        EXPECT_EQ (r.delayMs, 0.0f);
        EXPECT_EQ (r.impulse[(size_t) r.peakIndex], 1.0f);
        // At N = 8192 this runs over bins 3 through 3413 (20 Hz to 20 kHz), checking every seventh
        // bin.
        for (int k = binOf (20, N); k <= binOf (20000, N); k += 7)
        {
            ASSERT_NEAR (r.magnitudeDb[(size_t) k], -12.0412, 0.01) << "bin " << k;
            ASSERT_GE (r.coherence[(size_t) k], 0.999f) << "bin " << k;
        }
    }
}

TEST (TransferFunctionAnalyzer, FftOrderIsClamped)
{
    TransferFunctionSettings s;
    s.fftOrder = 30;
    // Orders above 17 are clamped to 17, and negative orders to minFftOrder.
    EXPECT_EQ (s.clampedFftOrder (), 17);
    s.fftOrder = -3;
    EXPECT_EQ (s.clampedFftOrder (), TransferFunctionSettings::minFftOrder);
}

//==============================================================================
namespace
{
// Pushes one block and waits until the worker has served it, as a device would hand over
// block after block; the worker then sees every frame on any machine.
void pushAndWait (TransferFunctionAnalyzer& analyzer, const float* x, const float* y, int n)
{
    // Take a snapshot of the served count before pushing. The loop spins with yield until the
    // worker advances it, and it never returns if the worker does not serve the push.
    const auto served = analyzer.getWakeUpsServed ();
    analyzer.pushSamples (x, y, n);
    while (analyzer.getWakeUpsServed () == served)
        std::this_thread::yield ();
}

// Pushes a looping stationary signal pair in blocks, each served before the next, until a
// result is published or maxSamples are pushed.
bool pushUntilResult (TransferFunctionAnalyzer& analyzer, const std::vector<float>& x, const std::vector<float>& y,
                      int block, int maxSamples)
{
    int position = 0;
    std::vector<float> a ((size_t) block), b ((size_t) block);
    // Stops as soon as resultReady is set, or when the next block would exceed maxSamples.
    for (int pushed = 0; pushed + block <= maxSamples && !analyzer.resultReady.load (); pushed += block)
    {
        for (int i = 0; i < block; ++i)
        {
            a[(size_t) i] = x[(size_t) position];
            b[(size_t) i] = y[(size_t) position];
            // The read position wraps, so the pair repeats for as long as pushing continues.
            position = (position + 1) % (int) x.size ();
        }
        pushAndWait (analyzer, a.data (), b.data (), block);
    }
    return analyzer.resultReady.load ();
}

// A circularly delayed copy, so the looped pair stays consistent across the wrap.
std::vector<float> circularDelay (const std::vector<float>& x, int delay, float gain)
{
    // Each sample moves forward by delay, with wrap; for size 8 and delay 3, x[6] lands in y[1].
    std::vector<float> y (x.size ());
    for (size_t i = 0; i < x.size (); ++i)
        y[(i + (size_t) delay) % x.size ()] = gain * x[i];
    return y;
}
} // namespace

TEST (TransferFunctionAnalyzer, ThroughTheWorkerForAnyBlockSize)
{
    // 131072 samples of reference, looped by pushUntilResult.
    const auto x = testsig::pinkNoise (1 << 17, 31);
    for (float gain : {0.5f, -0.5f})
    {
        const auto y = circularDelay (x, 300, gain);
        // Block sizes include 7 (tiny), 4095 (not a power of two) and 8192 (equal to the frame).
        for (int block : {7, 64, 4095, 8192})
        {
            SCOPED_TRACE (testing::Message () << "block " << block << " gain " << gain);
            auto analyzer = createTransferFunctionAnalyzer ();
            auto settings = engineSettings ();
            settings.fftOrder = 13;
            settings.minFrames = 6;
            analyzer->setSettings (settings);
            analyzer->enabled = true;
            // Allows up to 4194304 samples before giving up.
            ASSERT_TRUE (pushUntilResult (*analyzer, x, y, block, 1 << 22));
            TransferFunctionResult r;
            analyzer->getResult (r);
            // getResult takes the result and clears the ready flag.
            EXPECT_FALSE (analyzer->resultReady.load ());
            ASSERT_TRUE (r.valid);
            EXPECT_NEAR (r.delayMs, 6.25, 0.021);
            // The sign of the impulse peak follows the sign of the path gain.
            EXPECT_EQ (r.impulse[(size_t) r.peakIndex], gain > 0 ? 1.0f : -1.0f);
            const int N = 1 << 13;
            for (int k = binOf (100, N); k <= binOf (10000, N); k += 5)
                ASSERT_NEAR (r.magnitudeDb[(size_t) k], -6.0206, 0.05) << "bin " << k;
        }
    }
}

TEST (TransferFunctionAnalyzer, WorkerPublishesNothingBeforeTheFirstFrameCount)
{
    auto analyzer = createTransferFunctionAnalyzer ();
    auto settings = engineSettings ();
    settings.fftOrder = 12;
    settings.minFrames = 4;
    analyzer->setSettings (settings);
    const int N = 1 << 12;
    const auto x = testsig::pinkNoise (1 << 16, 2);
    const auto y = circularDelay (x, 10, 1.0f);

    // Disabled: nothing is accepted (the frame count below starts from zero regardless).
    analyzer->pushSamples (x.data (), y.data (), 1 << 15);
    // Nothing is pushed while the analyzer is disabled, so no result can be ready.
    EXPECT_FALSE (analyzer->resultReady.load ());

    // 1.25 N + (minFrames - 2) * N/2 samples allow at most minFrames - 1 frames.
    analyzer->enabled = true;
    // With N = 4096 and minFrames 4: 4096 + 1024 + 2 * 2048 = 9216 samples, or 36 blocks of 256.
    // Frames ending at 4096, 6144 and 8192 fit, but the fourth would need 10240.
    const int tooFew = N + N / 4 + (settings.minFrames - 2) * N / 2;
    EXPECT_FALSE (pushUntilResult (*analyzer, x, y, 256, tooFew));
    // The second call keeps pushing from a continued stream until the fourth frame completes.
    EXPECT_TRUE (pushUntilResult (*analyzer, x, y, 256, 1 << 20));

    // A reset withdraws the result flag and restarts the frame count.
    analyzer->reset ();
    EXPECT_FALSE (analyzer->resultReady.load ());
    // After the reset the same too-short count again gives no result, which shows the frame count
    // restarted.
    EXPECT_FALSE (pushUntilResult (*analyzer, x, y, 256, tooFew));
    EXPECT_TRUE (pushUntilResult (*analyzer, x, y, 256, 1 << 20));
}

TEST (TransferFunctionAnalyzer, OversizedOrderRunsAtSeventeen)
{
    auto analyzer = createTransferFunctionAnalyzer ();
    auto settings = engineSettings ();
    // Order 21 clamps to 17, so N = 131072.
    settings.fftOrder = 21;
    settings.minFrames = 1;
    analyzer->setSettings (settings);
    analyzer->enabled = true;
    const auto x = testsig::pinkNoise (1 << 18, 4);
    // The reference is passed as both channels, which makes a unity path.
    ASSERT_TRUE (pushUntilResult (*analyzer, x, x, 8192, 1 << 20));
    TransferFunctionResult r;
    analyzer->getResult (r);
    // 65536 + 1 = 65537 bins for the clamped order 17.
    EXPECT_EQ ((int) r.magnitudeDb.size (), (1 << 16) + 1);
}

TEST (TransferFunctionAnalyzer, DefaultResultBeforeAnyPublication)
{
    auto analyzer = createTransferFunctionAnalyzer ();
    TransferFunctionResult r;
    // valid is set beforehand to show that getResult overwrites it with the default result.
    r.valid = true;
    analyzer->getResult (r);
    EXPECT_FALSE (r.valid);
    EXPECT_TRUE (r.magnitudeDb.empty ());
    EXPECT_EQ (r.sampleRate, 48000.0);
    const auto s = analyzer->getSettings ();
    // Default settings: order 14, averaging 0.95, minFrames 20, 5 ms before and 150 ms after the
    // peak, window 0.
    EXPECT_EQ (s.fftOrder, 14);
    EXPECT_FLOAT_EQ (s.averaging, 0.95f);
    EXPECT_EQ (s.minFrames, 20);
    EXPECT_FLOAT_EQ (s.preMs, 5.0f);
    EXPECT_FLOAT_EQ (s.postMs, 150.0f);
    EXPECT_EQ (s.window, 0);
}

TEST (TransferFunctionAnalyzer, ResetDuringARunPublishesOnlyTheNewRun)
{
    auto analyzer = createTransferFunctionAnalyzer ();
    auto settings = engineSettings ();
    settings.fftOrder = 12;
    settings.minFrames = 2;
    analyzer->setSettings (settings);
    analyzer->enabled = true;
    const auto x = testsig::pinkNoise (1 << 16, 8);
    // Before the reset the delay is 100 samples and after it 300, so a stale result would show
    // about 2.08 ms instead of 6.25 ms.
    const auto early = circularDelay (x, 100, 1.0f);
    const auto late = circularDelay (x, 300, 1.0f);
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_TRUE (pushUntilResult (*analyzer, x, early, 512, 1 << 20));
        // Keep the worker busy while the reset arrives.
        for (int i = 0; i < 20; ++i)
            analyzer->pushSamples (x.data () + i * 512, early.data () + i * 512, 512);
        analyzer->reset ();
        ASSERT_TRUE (pushUntilResult (*analyzer, x, late, 512, 1 << 20));
        TransferFunctionResult r;
        analyzer->getResult (r);
        // 300 * 1000 / 48000 = 6.25 ms.
        EXPECT_NEAR (r.delayMs, 300 * 1000.0 / fs, 1e-4);
        // Resets again so that the next round starts with the 100-sample path from nothing.
        analyzer->reset ();
    }
}

TEST (TransferFunctionAnalyzer, SettingsChangedWhileRunningArriveAsOneSet)
{
    // A page rewrites the settings while the worker runs (the sound meter does every 66 ms):
    // every published result is built from one of the two sets, never a mixture.
    auto analyzer = createTransferFunctionAnalyzer ();
    TransferFunctionSettings small = engineSettings (), large = engineSettings ();
    // Order 11 gives 1025 bins and order 12 gives 2049, so the bin count tells which set built a
    // result.
    small.fftOrder = 11;
    small.minFrames = 1;
    // At 48 kHz, 10 ms is 480 samples and 20 ms is 960 samples after the peak.
    small.postMs = 10.0f;
    large.fftOrder = 12;
    large.minFrames = 1;
    large.postMs = 20.0f;
    analyzer->setSettings (small);
    analyzer->enabled = true;
    const auto x = testsig::pinkNoise (1 << 16, 12);
    const auto y = circularDelay (x, 50, 0.5f);
    int position = 0, results = 0;
    std::vector<float> a (256), b (256);
    for (int i = 0; i < 3000 && results < 40; ++i)
    {
        // The set alternates on every block, faster than one frame can complete.
        analyzer->setSettings (i % 2 == 0 ? small : large);
        for (int k = 0; k < 256; ++k)
        {
            a[(size_t) k] = x[(size_t) position];
            b[(size_t) k] = y[(size_t) position];
            position = (position + 1) % (int) x.size ();
        }
        pushAndWait (*analyzer, a.data (), b.data (), 256);
        if (analyzer->resultReady.load ())
        {
            TransferFunctionResult r;
            analyzer->getResult (r);
            ++results;
            const bool isSmall = r.magnitudeDb.size () == 1025;
            const bool isLarge = r.magnitudeDb.size () == 2049;
            ASSERT_TRUE (isSmall || isLarge) << r.magnitudeDb.size ();
            // The cut ends post samples after the peak (10 ms or 20 ms), capped by the frame.
            const int post = (int) r.impulse.size () - (int) r.peakIndex;
            // The post length must match the same set as the bin count, which shows the result was
            // not built from a mixture.
            EXPECT_EQ (post, isSmall ? 480 : 960);
            // 50 samples at 48 kHz is 1.0417 ms.
            EXPECT_NEAR (r.delayMs, 50 * 1000.0 / fs, 1e-4);
        }
    }
    // At least 10 results within the 3000 blocks.
    EXPECT_GE (results, 10);
}
