#include "engine/SpectrumAnalyzer.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <limits>
#include <thread>
#include <vector>

namespace
{
std::vector<float> spectrumOf (SpectrumAnalyzer& analyzer)
{
    std::vector<float> out;
    EXPECT_TRUE (analyzer.readSpectrum (out));
    return out;
}

double powerSum (const std::vector<float>& spectrumDb)
{
    double sum = 0.0;
    for (float v : spectrumDb)
        sum += std::pow (10.0, v / 10.0);
    return sum;
}

// Mean square of the Hann-windowed frame over the window's mean square: the power the one-sided spectrum
// must add up to. The spectrum doubles every bin, so the DC and Nyquist bins (whose power is not mirrored)
// count twice; their share is added here.
double expectedPowerSum (const float* frame, int n)
{
    double num = 0.0, den = 0.0, dc = 0.0, nyquist = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double w = 0.5 * (1.0 - std::cos (2.0 * testsig::pi * i / (n - 1)));
        const double xw = frame[i] * w;
        num += xw * xw;
        den += w * w;
        dc += xw;
        nyquist += (i % 2 == 0) ? xw : -xw;
    }
    return num / den + (dc * dc + nyquist * nyquist) / (n * den);
}

// Plain iterative radix-2 transform in double precision, n a power of two.
std::vector<std::complex<double>> transformInDouble (std::vector<std::complex<double>> x)
{
    const size_t n = x.size ();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j |= bit;
        if (i < j)
            std::swap (x[i], x[j]);
    }
    std::vector<std::complex<double>> twiddles (n / 2);
    for (size_t k = 0; k < n / 2; ++k)
        twiddles[k] = std::polar (1.0, -2.0 * testsig::pi * (double) k / (double) n);
    for (size_t len = 2; len <= n; len <<= 1)
    {
        for (size_t start = 0; start < n; start += len)
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto a = x[start + k];
                const auto b = x[start + k + len / 2] * twiddles[k * (n / len)];
                x[start + k] = a + b;
                x[start + k + len / 2] = a - b;
            }
    }
    return x;
}
} // namespace

TEST (SpectrumAnalyzer, SizeRoundsUpToPowerOfTwo)
{
    struct Case
    {
        int requested, size;
    };
    const Case cases[] = {{10000, 16384}, {16384, 16384}, {16385, 32768}, {1000, 1024},
                          {5, 8},         {1, 4},         {0, 4},         {-7, 4}};
    for (const auto& c : cases)
    {
        SpectrumAnalyzer analyzer (c.requested);
        EXPECT_EQ (analyzer.size, c.size) << c.requested;
        EXPECT_EQ (analyzer.getNumBins (), c.size / 2 + 1);
        std::vector<float> out;
        analyzer.copyPublished (out);
        EXPECT_EQ ((int) out.size (), c.size / 2 + 1);
    }
    EXPECT_EQ (SpectrumAnalyzer (10000).getNumBins (), 8193);
}

TEST (SpectrumAnalyzer, FullScaleSineOnBinReadsItsLevelAndParsevalHolds)
{
    SpectrumAnalyzer analyzer (16384);
    const auto sine = testsig::sineAtBin (16384, 16384, 1000.0);
    analyzer.pushSamples (sine.data (), (int) sine.size ());
    const auto spectrum = spectrumOf (analyzer);
    ASSERT_EQ (spectrum.size (), 8193u);
    EXPECT_NEAR (spectrum[1000], -4.771, 0.01);
    EXPECT_NEAR (powerSum (spectrum), 0.5, 0.5 * 0.001);
    // Hann: the neighbours hold a quarter of the power each, far bins nothing.
    EXPECT_NEAR (spectrum[999], -4.771 - 6.02, 0.02);
    EXPECT_LT (spectrum[900], -100.0f);
}

TEST (SpectrumAnalyzer, ParsevalHoldsForAnyBlock)
{
    for (int size : {1024, 16384})
    {
        SpectrumAnalyzer analyzer (size);
        const auto noise = testsig::whiteNoise (size * 3 + 500, 99, 0.3);
        const auto pink = testsig::pinkNoise (size * 2, 5);
        for (const auto* signal : {&noise, &pink})
        {
            analyzer.reset ();
            analyzer.pushSamples (signal->data (), (int) signal->size ());
            const float* lastFrame = signal->data () + signal->size () - (size_t) size;
            EXPECT_NEAR (powerSum (spectrumOf (analyzer)) / expectedPowerSum (lastFrame, size), 1.0, 0.001) << size;
        }
    }
}

// Every bin against the same frame windowed and transformed in double precision. A float transform of
// log2 N stages may be off in any bin by up to log2 N float epsilons of the frame's absolute sum; the
// readings in dB carry a float's relative rounding besides.
TEST (SpectrumAnalyzer, EveryBinMatchesADoublePrecisionTransformOfTheFrame)
{
    for (int size : {4, 8, 1024, 16384, 1 << 17, 1 << 20})
    {
        // A loud sine between two bins over quiet noise; the second push leaves the newest sample mid-ring.
        const int first = size + 77, second = size / 2 + 1;
        auto signal = testsig::whiteNoise (first + second, 11, 0.01);
        const auto sine = testsig::sineAtBin (first + second, size, size / 8.0 + 0.5, 0.7);
        for (size_t i = 0; i < signal.size (); ++i)
            signal[i] += sine[i];
        SpectrumAnalyzer analyzer (size);
        analyzer.pushSamples (signal.data (), first);
        analyzer.pushSamples (signal.data () + first, second);
        const auto spectrum = spectrumOf (analyzer);
        ASSERT_EQ ((int) spectrum.size (), size / 2 + 1);

        const float* frame = signal.data () + first + second - size;
        std::vector<std::complex<double>> windowed ((size_t) size);
        double sumSquares = 0.0, absoluteSum = 0.0;
        for (int i = 0; i < size; ++i)
        {
            const double w = 0.5 * (1.0 - std::cos (2.0 * testsig::pi * i / (size - 1)));
            windowed[(size_t) i] = frame[i] * w;
            sumSquares += w * w;
            absoluteSum += std::abs (frame[i] * w);
        }
        const auto bins = transformInDouble (windowed);
        const double scale = 1.0 / std::sqrt (2.0 * sumSquares / size) / (size / 2.0);
        const double rounding = std::log2 ((double) size) * std::pow (2.0, -24) * absoluteSum * scale;

        double worst = 0.0;
        for (int i = 0; i <= size / 2; ++i)
        {
            const double expected = std::abs (bins[(size_t) i]) * scale;
            const double measured = std::pow (10.0, spectrum[(size_t) i] / 20.0);
            worst = std::max (worst, std::abs (measured - expected) / (rounding + 1e-6 * expected));
        }
        EXPECT_LE (worst, 1.0) << size;
    }
}

// Once the ring is full every push transforms a whole frame; at none of the sizes the analyser accepts may
// that touch the heap.
TEST (SpectrumAnalyzer, FullAnalyserAllocatesNothingAtAnySize)
{
    for (int size : {1 << 14, 1 << 17, 1 << 19, 1 << 20})
    {
        SpectrumAnalyzer analyzer (size);
        const auto signal = testsig::pinkNoise (size + 10 * 512, 2);
        analyzer.pushSamples (signal.data (), size - 1);
        std::size_t allocations = 0;
        {
            testalloc::CountAllocations counter;
            analyzer.pushSamples (signal.data () + size - 1, 1);
            for (int b = 0; b < 10; ++b)
                analyzer.pushSamples (signal.data () + size + b * 512, 512);
            allocations = counter.count ();
        }
        EXPECT_EQ (allocations, 0u) << size;
        EXPECT_EQ (analyzer.getPublishCount (), 11u) << size;
    }
}

// Analysers are made and dropped on some threads while the framework's transforms are made and dropped on
// others; both plan through the one FFTW planner. Every transform must still give what it gives alone.
TEST (SpectrumAnalyzer, PlansOnManyThreadsAtOnceWithTheFrameworksTransforms)
{
    constexpr int firstOrder = 8, orders = 6, threads = 6, rounds = 100;
    const auto signal = testsig::whiteNoise (1 << (firstOrder + orders - 1), 21);
    auto analyse = [&] (int order)
    {
        SpectrumAnalyzer analyzer (1 << order);
        analyzer.pushSamples (signal.data (), 1 << order);
        std::vector<float> out;
        analyzer.readSpectrum (out);
        return out;
    };
    auto transform = [&] (int order)
    {
        juce::dsp::FFT fft (order);
        std::vector<float> data ((size_t) 2 << order, 0.0f);
        std::copy (signal.begin (), signal.begin () + (1 << order), data.begin ());
        fft.performRealOnlyForwardTransform (data.data (), true);
        return data;
    };
    std::vector<std::vector<float>> analysed, transformed;
    for (int k = 0; k < orders; ++k)
    {
        analysed.push_back (analyse (firstOrder + k));
        transformed.push_back (transform (firstOrder + k));
    }

    std::atomic<int> mismatches{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back (
            [&, t]
            {
                for (int r = 0; r < rounds; ++r)
                {
                    const int k = (t + r) % orders;
                    const bool same = (t % 2 == 0) ? analyse (firstOrder + k) == analysed[(size_t) k]
                                                   : transform (firstOrder + k) == transformed[(size_t) k];
                    mismatches += same ? 0 : 1;
                }
            });
    for (auto& w : workers)
        w.join ();
    EXPECT_EQ (mismatches.load (), 0);
}

TEST (SpectrumAnalyzer, SilenceAndTheEmptyState)
{
    SpectrumAnalyzer analyzer (1024);
    std::vector<float> out;
    EXPECT_FALSE (analyzer.readSpectrum (out));

    const std::vector<float> silence (1023, 0.0f);
    analyzer.pushSamples (silence.data (), 1023);
    EXPECT_FALSE (analyzer.readSpectrum (out));
    EXPECT_EQ (analyzer.getPublishCount (), 0u);
    analyzer.copyPublished (out);
    for (float v : out)
        ASSERT_EQ (v, -120.0f);

    analyzer.pushSamples (silence.data (), 1);
    ASSERT_TRUE (analyzer.readSpectrum (out));
    EXPECT_EQ (analyzer.getPublishCount (), 1u);
    for (float v : out)
        ASSERT_NEAR (v, -200.0f, 1e-3f);
}

TEST (SpectrumAnalyzer, LongBlockPublishesOneSpectrumOfItsLastSamples)
{
    const auto signal = testsig::whiteNoise (20000, 4, 0.5);
    SpectrumAnalyzer analyzer (10000);
    analyzer.pushSamples (signal.data (), (int) signal.size ());
    EXPECT_EQ (analyzer.getPublishCount (), 1u);

    SpectrumAnalyzer lastOnly (16384);
    lastOnly.pushSamples (signal.data () + (20000 - 16384), 16384);
    EXPECT_EQ (spectrumOf (analyzer), spectrumOf (lastOnly));
}

TEST (SpectrumAnalyzer, InvariantToBlockSizes)
{
    constexpr int size = 2048;
    const auto signal = testsig::pinkNoise (9001, 8);
    SpectrumAnalyzer reference (size);
    reference.pushSamples (signal.data () + signal.size () - size, size);
    const auto expected = spectrumOf (reference);

    for (int block : {1, 7, 64, 4095, 8192})
    {
        SpectrumAnalyzer analyzer (size);
        int pushes = 0, pushesAfterFill = 0, total = 0;
        for (int start = 0; start < (int) signal.size (); start += block)
        {
            const int n = std::min (block, (int) signal.size () - start);
            analyzer.pushSamples (signal.data () + start, n);
            total += n;
            ++pushes;
            if (total >= size)
                ++pushesAfterFill;
        }
        EXPECT_EQ (spectrumOf (analyzer), expected) << block;
        // One spectrum per push once the window is full, however short the push.
        EXPECT_EQ ((int) analyzer.getPublishCount (), pushesAfterFill) << block;
    }
}

TEST (SpectrumAnalyzer, ResetForgetsOldSamples)
{
    constexpr int size = 1024;
    const auto loud = testsig::whiteNoise (size, 1, 1.0);
    const auto quiet = testsig::sineAtBin (size - 100, size, 30.0, 0.01);

    SpectrumAnalyzer analyzer (size);
    analyzer.pushSamples (loud.data (), size);
    analyzer.reset ();
    std::vector<float> out;
    EXPECT_FALSE (analyzer.readSpectrum (out));
    analyzer.copyPublished (out);
    for (float v : out)
        ASSERT_EQ (v, -120.0f);

    // The new window holds zeros where the old samples were, not the old noise.
    analyzer.pushSamples (quiet.data (), (int) quiet.size ());
    EXPECT_FALSE (analyzer.readSpectrum (out));
    const std::vector<float> zeros (100, 0.0f);
    analyzer.pushSamples (zeros.data (), 100);

    SpectrumAnalyzer fresh (size);
    fresh.pushSamples (quiet.data (), (int) quiet.size ());
    fresh.pushSamples (zeros.data (), 100);
    EXPECT_EQ (spectrumOf (analyzer), spectrumOf (fresh));

    analyzer.reset ();
    analyzer.reset (); // twice in a row is harmless
    EXPECT_FALSE (analyzer.readSpectrum (out));
}

TEST (SpectrumAnalyzer, EmptyOrNullBlocksChangeNothing)
{
    constexpr int size = 256;
    const auto signal = testsig::whiteNoise (size, 6);
    SpectrumAnalyzer analyzer (size), reference (size);
    analyzer.pushSamples (signal.data (), size - 1);
    analyzer.pushSamples (nullptr, 100);
    analyzer.pushSamples (signal.data (), 0);
    analyzer.pushSamples (signal.data (), -5);
    std::vector<float> out;
    EXPECT_FALSE (analyzer.readSpectrum (out));
    analyzer.pushSamples (signal.data () + size - 1, 1);
    reference.pushSamples (signal.data (), size);
    EXPECT_EQ (spectrumOf (analyzer), spectrumOf (reference));
    EXPECT_EQ (analyzer.getPublishCount (), 1u);
}

// A NaN or infinite sample from upstream counts as silence instead of spoiling a whole window of spectra,
// and a loud but finite signal still reads its level.
TEST (SpectrumAnalyzer, NonFiniteSamplesEnterAsZeroAndLoudSignalsStayFinite)
{
    constexpr int size = 1024;
    auto signal = testsig::sineAtBin (size, size, 40.0, 0.5);
    auto zeroed = signal;
    for (int i : {0, 17, 500, 1023})
    {
        signal[(size_t) i] =
            (i % 2 == 0) ? std::numeric_limits<float>::quiet_NaN () : -std::numeric_limits<float>::infinity ();
        zeroed[(size_t) i] = 0.0f;
    }
    for (int block : {1, 7, 1024})
    {
        SpectrumAnalyzer analyzer (size), reference (size);
        for (int start = 0; start < size; start += block)
            analyzer.pushSamples (signal.data () + start, std::min (block, size - start));
        reference.pushSamples (zeroed.data (), size);
        const auto spectrum = spectrumOf (analyzer);
        for (float v : spectrum)
            ASSERT_TRUE (std::isfinite (v)) << block;
        EXPECT_EQ (spectrum, spectrumOf (reference)) << block;
    }

    // 1e17 full scale: the bin's squared magnitude is beyond float range.
    const auto loud = testsig::sineAtBin (size, size, 40.0, 1e17);
    SpectrumAnalyzer analyzer (size);
    analyzer.pushSamples (loud.data (), size);
    const auto spectrum = spectrumOf (analyzer);
    EXPECT_NEAR (spectrum[40], 340.0 - 4.771, 0.01);
    for (float v : spectrum)
        ASSERT_TRUE (std::isfinite (v));
}

// The writer alternates between two frames whose spectra differ in every region; readers copying while
// spectra are published must only ever see one or the other, never a mix. More readers than cores, so some
// are preempted in the middle of a copy while the writer keeps publishing.
TEST (SpectrumAnalyzer, HammeringReaderNeverSeesAMixedFrame)
{
    constexpr int size = 4096;
    const auto frameA = testsig::sineAtBin (size, size, 100.0, 1.0);
    const auto frameB = testsig::whiteNoise (size, 3, 0.001);

    SpectrumAnalyzer refA (size), refB (size);
    refA.pushSamples (frameA.data (), size);
    refB.pushSamples (frameB.data (), size);
    const auto spectrumA = spectrumOf (refA);
    const auto spectrumB = spectrumOf (refB);

    SpectrumAnalyzer analyzer (size);
    analyzer.pushSamples (frameA.data (), size);

    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, mixed{0};
    auto readLoop = [&]
    {
        std::vector<float> out;
        while (!done.load ())
        {
            if (!analyzer.readSpectrum (out))
                continue;
            int matchA = 0, matchB = 0;
            for (size_t i = 0; i < out.size (); ++i)
            {
                matchA += std::abs (out[i] - spectrumA[i]) < 0.01f;
                matchB += std::abs (out[i] - spectrumB[i]) < 0.01f;
            }
            if (matchA != (int) out.size () && matchB != (int) out.size ())
                ++mixed;
            ++reads;
        }
    };
    std::vector<std::thread> readers;
    const int readerCount = (int) std::max (2u, std::thread::hardware_concurrency ()) + 2;
    for (int r = 0; r < readerCount; ++r)
        readers.emplace_back (readLoop);

    for (int i = 0; i < 2500 || reads.load () < 100; ++i)
    {
        // A period of three, so each slot is refilled with either frame in turn.
        const auto& frame = (i % 3 == 0) ? frameB : frameA;
        analyzer.pushSamples (frame.data (), size);
    }
    done = true;
    for (auto& t : readers)
        t.join ();

    EXPECT_GE (reads.load (), 100);
    EXPECT_EQ (mixed.load (), 0);
}

// A reset from another thread while the audio thread pushes never breaks the analyser.
TEST (SpectrumAnalyzer, ResetWhilePushing)
{
    constexpr int size = 1024;
    const auto signal = testsig::sineAtBin (size, size, 50.0, 0.5);
    SpectrumAnalyzer analyzer (size);
    std::atomic<bool> done{false};
    std::thread writer (
        [&]
        {
            while (!done.load ())
                analyzer.pushSamples (signal.data (), 333);
        });
    for (int i = 0; i < 200; ++i)
    {
        analyzer.reset ();
        std::this_thread::yield ();
    }
    done = true;
    writer.join ();

    analyzer.reset ();
    analyzer.pushSamples (signal.data (), size);
    EXPECT_NEAR (spectrumOf (analyzer)[50], 20.0 * std::log10 (0.5) - 4.771, 0.01);
}
