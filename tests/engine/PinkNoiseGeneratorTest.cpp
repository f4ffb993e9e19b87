#include "engine/PinkNoiseGenerator.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>
#include <thread>
#include <vector>

namespace
{
constexpr double fs = 48000.0;
const double octaveCentres[] = {31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

// Least-squares slope of y over x.
double slope (const std::vector<double>& x, const std::vector<double>& y)
{
    double mx = 0, my = 0;
    for (size_t i = 0; i < x.size (); ++i)
    {
        mx += x[i];
        my += y[i];
    }
    mx /= (double) x.size ();
    my /= (double) y.size ();
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < x.size (); ++i)
    {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    return sxy / sxx;
}

// Mean power density (Hann-windowed Welch, 50 % overlap) in each octave band around the centres, in dB.
std::vector<double> octaveDensityDb (const std::vector<float>& x, int order)
{
    const int n = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<double> psd ((size_t) n / 2 + 1, 0.0);
    std::vector<float> buffer ((size_t) n * 2);
    int segments = 0;
    for (size_t start = 0; start + (size_t) n <= x.size (); start += (size_t) n / 2, ++segments)
    {
        std::fill (buffer.begin (), buffer.end (), 0.0f);
        for (int i = 0; i < n; ++i)
            buffer[(size_t) i] = x[start + (size_t) i] * (float) (0.5 - 0.5 * std::cos (2.0 * M_PI * i / n));
        fft.performRealOnlyForwardTransform (buffer.data (), true);
        for (int k = 0; k <= n / 2; ++k)
            psd[(size_t) k] +=
                std::norm (std::complex<double> (buffer[(size_t) (2 * k)], buffer[(size_t) (2 * k + 1)]));
    }

    std::vector<double> bands;
    for (double fc : octaveCentres)
    {
        const int lo = (int) std::ceil (fc / std::sqrt (2.0) * n / fs);
        const int hi = (int) std::floor (fc * std::sqrt (2.0) * n / fs);
        double sum = 0;
        for (int k = lo; k <= hi; ++k)
            sum += psd[(size_t) k];
        bands.push_back (10.0 * std::log10 (sum / (hi - lo + 1) / segments));
    }
    return bands;
}
} // namespace

TEST (PinkNoiseGenerator, SeededSequenceIsKnown)
{
    juce::Random source (20240101);
    EXPECT_NEAR (PinkNoiseGenerator::nextWhite (source), -0.7295020013, 1e-10);

    PinkNoiseGenerator generator (20240101);
    EXPECT_NEAR (generator.nextSample (), -0.13217877f, 1e-8f);

    // From a zero state the first output is the sum of the white coefficients times the white sample.
    PinkNoiseGenerator fresh (1);
    EXPECT_NEAR (fresh.filter (0.5), 1.6471856 * 0.5, 1e-12);
    EXPECT_DOUBLE_EQ (fresh.b6, 0.115926 * 0.5);
    // b6 enters the sum one sample late.
    const double second = fresh.filter (0.0);
    EXPECT_NEAR (second,
                 0.5 * (0.99886 * 0.0555179 + 0.99332 * 0.0750759 + 0.969 * 0.153852 + 0.8665 * 0.3104856 +
                        0.55 * 0.5329522 + 0.7616 * 0.016898 + 0.115926),
                 1e-12);
}

TEST (PinkNoiseGenerator, ReferenceLevelIsRepeatable)
{
    const float first = measurePinkNoiseRms ();
    EXPECT_NEAR (first, -14.146f, 0.001f);
    EXPECT_EQ (measurePinkNoiseRms (), first);
    EXPECT_EQ (pinkNoiseRmsDb (), first);

    // The cached value is the same from any thread.
    float fromThread = 0.0f;
    std::thread t ([&] { fromThread = pinkNoiseRmsDb (); });
    t.join ();
    EXPECT_EQ (fromThread, first);
}

TEST (PinkNoiseGenerator, FillMatchesSampleBySampleAndAppliesGain)
{
    PinkNoiseGenerator a (42), b (42), c (42);
    std::vector<float> block (1000);
    a.fill (block.data (), (int) block.size ());
    std::vector<float> scaled (1000);
    c.fill (scaled.data (), (int) scaled.size (), 0.5f);
    for (size_t i = 0; i < block.size (); ++i)
    {
        ASSERT_EQ (block[i], b.nextSample ());
        ASSERT_NEAR (scaled[i], 0.5f * block[i], 1e-7f);
    }

    // An external white source gives the same noise as an own source with the same seed.
    juce::Random external (42);
    PinkNoiseGenerator d (7);
    std::vector<float> fromExternal (1000);
    d.fill (external, fromExternal.data (), (int) fromExternal.size ());
    EXPECT_EQ (fromExternal, block);

    // Block sizes do not matter.
    PinkNoiseGenerator e (42);
    std::vector<float> pieces (1000);
    int pos = 0;
    for (int size : {1, 7, 64, 500, 428})
    {
        e.fill (pieces.data () + pos, size);
        pos += size;
    }
    EXPECT_EQ (pieces, block);
}

TEST (PinkNoiseGenerator, EmptyOrNullBlocksChangeNothing)
{
    PinkNoiseGenerator a (5), b (5);
    a.fill (nullptr, 64);
    float x = 3.0f;
    a.fill (&x, 0);
    a.fill (&x, -4);
    EXPECT_EQ (x, 3.0f);
    EXPECT_EQ (a.nextSample (), b.nextSample ());
}

TEST (PinkNoiseGenerator, UnseededGeneratorsDiffer)
{
    PinkNoiseGenerator a, b;
    std::vector<float> x (64), y (64);
    a.fill (x.data (), 64);
    b.fill (y.data (), 64);
    EXPECT_NE (x, y);

    a.resetState ();
    EXPECT_EQ (a.b0, 0.0);
    EXPECT_EQ (a.b6, 0.0);
}

// The filter itself, free of estimation noise: -3.01 dB per octave.
TEST (PinkNoiseGenerator, FilterFallsThreeDbPerOctave)
{
    constexpr int order = 17;
    constexpr int n = 1 << order;
    PinkNoiseGenerator generator (1);
    std::vector<float> h ((size_t) n * 2, 0.0f);
    h[0] = (float) generator.filter (1.0);
    for (int i = 1; i < n; ++i)
        h[(size_t) i] = (float) generator.filter (0.0);
    juce::dsp::FFT fft (order);
    fft.performRealOnlyForwardTransform (h.data (), true);
    auto magnitudeDb = [&] (double hz)
    {
        const auto k = (size_t) std::lround (hz * n / fs);
        return 10.0 * std::log10 (std::norm (std::complex<double> (h[2 * k], h[2 * k + 1])));
    };
    for (size_t i = 1; i < std::size (octaveCentres); ++i)
    {
        const double perOctave = (magnitudeDb (octaveCentres[i]) - magnitudeDb (octaveCentres[i - 1])) /
                                 std::log2 (octaveCentres[i] / octaveCentres[i - 1]);
        EXPECT_NEAR (perOctave, -3.01, 0.1) << octaveCentres[i];
    }
}

// Ten seconds of the seeded noise, as an analyser would see it.
TEST (PinkNoiseGenerator, TenSecondsFallThreeDbPerOctave)
{
    PinkNoiseGenerator generator (20240101);
    std::vector<float> noise ((size_t) (10 * fs));
    generator.fill (noise.data (), (int) noise.size ());

    const auto bands = octaveDensityDb (noise, 15);
    std::vector<double> octaves;
    for (double fc : octaveCentres)
        octaves.push_back (std::log2 (fc / 1000.0));
    EXPECT_NEAR (slope (octaves, bands), -3.0, 0.1);

    // No band strays from the fitted line by more than the estimate's own scatter (about 0.3 dB for the
    // lowest octave, which holds only ten seconds times 22 Hz of data).
    const double s = slope (octaves, bands);
    double meanX = 0, meanY = 0;
    for (size_t i = 0; i < bands.size (); ++i)
    {
        meanX += octaves[i] / (double) bands.size ();
        meanY += bands[i] / (double) bands.size ();
    }
    for (size_t i = 0; i < bands.size (); ++i)
    {
        EXPECT_NEAR (bands[i], meanY + s * (octaves[i] - meanX), 0.4) << octaveCentres[i];
    }
}
