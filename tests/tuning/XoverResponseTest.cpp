/*
 * Checks the crossover response plot against closed-form analog filter levels. At the corner every
 * type and slope reads 20 log10 of the product of its section Qs, one octave below a 24 dB/oct
 * high-pass matches its closed form, and peaking bands add to the filters in dB. The plot has the
 * 8193 bins of a 16384-point FFT, and the engine's digital sections match the analog plot once
 * frequency is warped by tan (pi f / fs).
 */
#include "tuning/XoverResponse.h"

#include "engine/ChannelTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

namespace
{
// Used only in the tan warp of the last test.
constexpr double pi = 3.14159265358979323846;

// 20 log10 of the product of the section Qs: the level of a cascade at its corner.
double productOfQsDb (std::initializer_list<double> qs)
{
    // Starting at 1 makes an empty list read 0 dB; a single 0.70710678 gives 20 log10 0.7071 =
    // -3.01 dB.
    double product = 1.0;
    for (double q : qs)
        product *= q;
    return 20.0 * std::log10 (product);
}

// Every other field keeps its default, which the flat test below shows applies no filter.
XoverSettings highPassOnly (float hz, int slope, int type)
{
    XoverSettings s;
    s.hpHz = hz;
    s.hpSlope = slope;
    s.hpType = type;
    return s;
}
} // namespace

TEST (XoverResponse, EveryTypeAndSlopeAtItsCornerIsTheProductOfItsQs)
{
    struct Case
    {
        int type, slope;
        double stated;                    // the rounded figure installers quote
        std::initializer_list<double> qs; // the section Qs of the textbook designs
    };
    // Linkwitz-Riley stacks sections of Q 0.7071, so 24 dB/oct gives 0.5, or -6.02 dB. The
    // Butterworth Qs multiply to 0.7071 at every slope: 0.5412 x 1.3066 = 0.7071, or -3.01 dB.
    const Case cases[] = {
        {crossoverLinkwitzRiley, 12, -3.01, {0.70710678}},
        {crossoverLinkwitzRiley, 24, -6.02, {0.70710678, 0.70710678}},
        {crossoverLinkwitzRiley, 48, -12.04, {0.70710678, 0.70710678, 0.70710678, 0.70710678}},
        {crossoverButterworth, 12, -3.01, {0.70710678}},
        {crossoverButterworth, 24, -3.01, {0.54119610, 1.30656296}},
        {crossoverButterworth, 48, -3.01, {0.50979558, 0.60134489, 0.89997622, 2.56291545}},
        {crossoverBessel, 12, -4.77, {0.5774}},
        {crossoverBessel, 24, -7.53, {0.5219, 0.8055}},
        {crossoverBessel, 48, -12.15, {0.5060, 0.5596, 0.7109, 1.2258}},
    };
    // 1500 Hz is bin 512 at 48 kHz.
    const size_t corner = 512;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message () << "type " << c.type << ", " << c.slope << " dB/oct");
        const double truth = productOfQsDb (c.qs);
        // Holds the quoted figure to the Q product, so the table's Qs are what the plot is judged
        // by.
        EXPECT_NEAR (truth, c.stated, 0.006);

        const auto hp = xoverResponseDb (highPassOnly (1500.0f, c.slope, c.type), 48000.0);
        // 16384 / 2 + 1 bins, from 0 Hz to Nyquist.
        ASSERT_EQ (hp.size (), 8193u);
        EXPECT_NEAR (hp[corner], truth, 0.01);

        // The low-pass of the same design must read the same level at the same corner.
        XoverSettings lowPass;
        lowPass.lpHz = 1500.0f;
        lowPass.lpSlope = c.slope;
        lowPass.lpType = c.type;
        EXPECT_NEAR (xoverResponseDb (lowPass, 48000.0)[corner], truth, 0.01);
    }
}

TEST (XoverResponse, OneOctaveBelowAHighPassCorner)
{
    // Closed forms at half the corner (x = 1/4): Butterworth 10 log10 (1 / 257).
    struct Case
    {
        int type;
        double expected;
    };
    // Bin 256 is 750 Hz. Butterworth: (1/2)^8 = 1/256, so |H|^2 = 1/257, -24.10 dB. Linkwitz-Riley
    // is two 12 dB sections of (1/16) / (1 + 1/16) = 1/17 each, so 1/289, -24.61 dB.
    const Case cases[] = {{crossoverLinkwitzRiley, -24.61}, {crossoverButterworth, -24.10}, {crossoverBessel, -25.55}};
    for (const auto& c : cases)
        EXPECT_NEAR (xoverResponseDb (highPassOnly (1500.0f, 24, c.type), 48000.0)[256], c.expected, 0.01) << c.type;
    // Evaluated at exactly 750 Hz rather than at a bin, which allows the tighter 1e-4 tolerance.
    EXPECT_NEAR (analogCrossoverDb (750.0f, 1500.0f, 24, crossoverButterworth, true), 10.0 * std::log10 (1.0 / 257.0),
                 1e-4);
}

TEST (XoverResponse, PeakingBandHasItsGainAtTheCentreAndFadesAway)
{
    // As the centre readings show, the first two fields act as centre frequency and gain in dB.
    const PeqBand lift{1000.0f, 6.0f, 1.0f};
    EXPECT_NEAR (analogPeakingDb (1000.0f, lift), 6.00, 1e-4);
    // 707.1 Hz is half an octave below the centre; 500 and 2000 Hz, an octave either side, read
    // the same 1.88 dB.
    EXPECT_NEAR (analogPeakingDb (707.1f, lift), 3.97, 0.005);
    EXPECT_NEAR (analogPeakingDb (500.0f, lift), 1.88, 0.005);
    EXPECT_NEAR (analogPeakingDb (2000.0f, lift), 1.88, 0.005);
    EXPECT_NEAR (analogPeakingDb (20.0f, lift), 0.0, 0.01);
    EXPECT_NEAR (analogPeakingDb (1000.0f, {1000.0f, -6.0f, 1.0f}), -6.00, 1e-4);
    // A band with zero gain is flat whatever its third field.
    EXPECT_NEAR (analogPeakingDb (1000.0f, {1000.0f, 0.0f, 4.0f}), 0.0, 1e-6);

    // Bands and filters add in dB.
    XoverSettings s = highPassOnly (80.0f, 24, crossoverLinkwitzRiley);
    // The low-pass slope and type stay at their defaults. The expected sum passes 24 dB/oct and
    // type 0 for both filters, and type 0 also matches the Linkwitz-Riley high-pass.
    s.lpHz = 6000.0f;
    s.peq = {lift, {3000.0f, -4.0f, 2.0f}};
    const auto db = xoverResponseDb (s, 48000.0);
    const auto f = xoverResponseFrequencies (48000.0);
    // At 48 kHz these bins are about 29 Hz, 999 Hz, 3000 Hz (the second band's centre), 11.7 kHz
    // and 24 kHz.
    for (size_t k : {10u, 341u, 1024u, 4000u, 8192u})
        EXPECT_NEAR (db[k],
                     analogCrossoverDb (f[k], 80.0f, 24, 0, true) + analogCrossoverDb (f[k], 6000.0f, 24, 0, false) +
                         analogPeakingDb (f[k], s.peq[0]) + analogPeakingDb (f[k], s.peq[1]),
                     1e-4)
            << k;
}

TEST (XoverResponse, FrequenciesAreTheBinsOfA16384PointFft)
{
    struct Case
    {
        double rate, spacing, last;
    };
    // A rate of 0 or -1 falls back to the 48 kHz grid: 48000 / 16384 = 2.9296875 Hz per bin, and
    // 44100 / 16384 = 2.69165.
    for (const auto& c : {Case{48000.0, 2.9296875, 24000.0}, Case{44100.0, 2.69165, 22050.0},
                          Case{0.0, 2.9296875, 24000.0}, Case{-1.0, 2.9296875, 24000.0}})
    {
        const auto f = xoverResponseFrequencies (c.rate);
        ASSERT_EQ (f.size (), 8193u);
        EXPECT_EQ (f[0], 0.0f);
        EXPECT_NEAR (f[1], c.spacing, 1e-5);
        EXPECT_NEAR (f[8192], c.last, 0.01);
    }

    // Default settings give exactly 0 dB in every bin.
    const auto flat = xoverResponseDb (XoverSettings{}, 48000.0);
    ASSERT_EQ (flat.size (), 8193u);
    for (float v : flat)
        ASSERT_EQ (v, 0.0f);
    // Nothing but the 0 Hz point, which reads 0 dB even under a high-pass.
    EXPECT_EQ (xoverResponseDb (highPassOnly (80.0f, 48, crossoverBessel), 48000.0)[0], 0.0f);
}

// The plot is the analog response; the engine runs the digital sections, whose frequency axis is
// the analog one warped by tan (pi f / fs). They agree at the corner and part above it.
TEST (XoverResponse, EngineResponseIsThePlotOnAWarpedFrequencyAxis)
{
    const double fs = 48000.0;
    const float fc = 2500.0f;
    // The warp maps fc onto itself, so analog and digital agree at the corner.
    const double analogCorner = analogCrossoverDb (fc, fc, 24, crossoverLinkwitzRiley, false);
    const double digitalCorner = filterMagnitudeDb (fc, fs, fc, 24, crossoverLinkwitzRiley, false);
    EXPECT_NEAR (analogCorner, digitalCorner, 0.01);

    const double analog10k = analogCrossoverDb (10000.0f, fc, 24, crossoverLinkwitzRiley, false);
    const double digital10k = filterMagnitudeDb (10000.0, fs, fc, 24, crossoverLinkwitzRiley, false);
    // x = 16: two sections of 10 log10 (1 / 257); warped, x = 21.6.
    EXPECT_NEAR (analog10k, 20.0 * std::log10 (1.0 / 257.0), 0.01);
    // 10 kHz warps to about 11.6 kHz, so x = (11.6 / 2.5)^2 = 21.6 and 20 log10 (1 / 467.6) =
    // -53.4 dB against -48.2 analog, which leaves 5.2 dB.
    EXPECT_NEAR (analog10k - digital10k, 5.2, 0.1);
    // Printed for inspection only; nothing here is asserted.
    std::cout << "LR 24 dB/oct low-pass 2500 Hz: corner analog " << analogCorner << " dB, digital " << digitalCorner
              << " dB; 10 kHz analog " << analog10k << " dB, digital " << digital10k << " dB\n";

    // Sweeps every type, both directions and 100 Hz to 18 kHz at 48 dB/oct, within 0.02 dB.
    for (int type : {crossoverLinkwitzRiley, crossoverButterworth, crossoverBessel})
        for (bool highPass : {true, false})
            for (double hz : {100.0, 1000.0, 2500.0, 5000.0, 10000.0, 18000.0})
            {
                // Bilinear warp scaled so fc stays at fc; for example 10 kHz becomes about 11.6
                // kHz, and 18 kHz moves much further.
                const double warped = fc * std::tan (pi * hz / fs) / std::tan (pi * fc / fs);
                EXPECT_NEAR (filterMagnitudeDb (hz, fs, fc, 48, type, highPass),
                             analogCrossoverDb ((float) warped, fc, 48, type, highPass), 0.02)
                    << type << " " << highPass << " " << hz;
            }
}
