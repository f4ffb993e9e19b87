#include "tuning/EQProposal.h"

#include "live/LiveEQMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
constexpr double fs = 48000.0;
constexpr int bins = 8193;
constexpr float binHz = 24000.0f / 8192.0f;

std::vector<float> binFrequencies (int n = bins)
{
    std::vector<float> f ((size_t) n);
    for (int i = 0; i < n; ++i)
        f[(size_t) i] = (float) ((double) i * fs * 0.5 / (n - 1));
    return f;
}

// Magnitude of an RBJ cookbook peaking biquad at fs, in dB.
double peakingDb (double hz, double f0, double q, double gainDb)
{
    const double a = std::pow (10.0, gainDb / 40.0), w0 = 2.0 * M_PI * f0 / fs, alpha = std::sin (w0) / (2.0 * q);
    const std::complex<double> z = std::polar (1.0, -2.0 * M_PI * hz / fs);
    const auto num = (1.0 + alpha * a) - 2.0 * std::cos (w0) * z + (1.0 - alpha * a) * z * z;
    const auto den = (1.0 + alpha / a) - 2.0 * std::cos (w0) * z + (1.0 - alpha / a) * z * z;
    return 20.0 * std::log10 (std::abs (num / den));
}

EqProposalSettings flatTarget (int maxBands = 7, float minDb = 1.0f, float maxDb = 6.0f)
{
    EqProposalSettings s;
    s.maxBands = maxBands;
    s.minDeviationDb = minDb;
    s.maxGainDb = maxDb;
    s.target = EqProposalTarget::flat;
    return s;
}

// A flat measurement with single-bin dips and peaks: bin -> level.
std::vector<float> withSpikes (std::initializer_list<std::pair<int, float>> spikes, int n = bins)
{
    std::vector<float> m ((size_t) n, 0.0f);
    for (const auto& [bin, db] : spikes)
        m[(size_t) bin] = db;
    return m;
}
} // namespace

TEST (EQProposal, SixDecibelBellAtOneKilohertzGivesOneModerateCut)
{
    const auto freqs = binFrequencies ();
    std::vector<float> measured (bins);
    for (int i = 0; i < bins; ++i)
        measured[(size_t) i] = (float) peakingDb (freqs[(size_t) i], 1000.0, 2.0, 6.0);

    // Default settings: 7 bands, Min 1, Max 6, the Harman line (nothing selected).
    const auto p = proposeEqBands (freqs, measured, {}, {}, EqProposalSettings{});
    ASSERT_EQ (p.bands.size (), 1u);
    EXPECT_NEAR (p.bands[0].freqHz, 999.02f, 0.01f); // bin 341, the bin nearest the peak
    EXPECT_NEAR (p.bands[0].gainDb, -6.0f, 0.001f);
    EXPECT_EQ (eqBandsCsv (p.bands), "Freq(Hz),Gain(dB),Q,Note\n999,-6.00,1.50,Moderate\n");
    EXPECT_EQ (eqBandCardText (p.bands[0]), "999  -6.0dB  Q1.5");

    // The prediction is the measurement with one bin stepped down.
    ASSERT_EQ (p.predictedDb.size (), measured.size ());
    for (size_t i = 0; i < measured.size (); ++i)
        EXPECT_FLOAT_EQ (p.predictedDb[i], measured[i] + (i == 341 ? p.bands[0].gainDb : 0.0f)) << i;
}

TEST (EQProposal, StrengthFollowsTheLimitedGain)
{
    struct Case
    {
        float deviation, maxDb;
        float gain, q;
        const char* note;
    };
    // Deviation = target - measured: a dip of d dB asks for +d.
    for (const auto& c : {Case{3.0f, 6.0f, 3.0f, 1.0f, "Minor"}, Case{3.5f, 6.0f, 3.5f, 1.5f, "Moderate"},
                          Case{6.0f, 6.0f, 6.0f, 1.5f, "Moderate"}, Case{-9.0f, 6.0f, -6.0f, 1.5f, "Moderate"},
                          Case{8.0f, 12.0f, 8.0f, 2.0f, "Major correction"}, Case{-11.0f, 3.0f, -3.0f, 1.0f, "Minor"}})
    {
        const auto p = proposeEqBands (binFrequencies (), withSpikes ({{500, -c.deviation}}), {}, {},
                                       flatTarget (7, 1.0f, c.maxDb));
        ASSERT_EQ (p.bands.size (), 1u) << c.deviation;
        EXPECT_EQ (p.bands[0].gainDb, c.gain);
        EXPECT_EQ (p.bands[0].q, c.q);
        EXPECT_EQ (p.bands[0].note, c.note);
    }
}

TEST (EQProposal, MinimumDeviationQualifiesAndJustBelowDoesNot)
{
    const auto f = binFrequencies ();
    EXPECT_EQ (proposeEqBands (f, withSpikes ({{500, -1.5f}}), {}, {}, flatTarget (7, 1.5f)).bands.size (), 1u);
    EXPECT_EQ (proposeEqBands (f, withSpikes ({{500, -1.49f}}), {}, {}, flatTarget (7, 1.5f)).bands.size (), 0u);
}

TEST (EQProposal, OnlyBinsInsideThirtyHertzToEighteenKilohertzAndAwayFromTheEnds)
{
    // 30 Hz lies between bins 10 and 11; 18 kHz is bin 6144 exactly.
    const auto f = binFrequencies ();
    const auto p = proposeEqBands (
        f, withSpikes ({{1, 20.0f}, {2, 20.0f}, {10, 20.0f}, {12, 2.0f}, {6144, -2.0f}, {6146, 20.0f}, {8191, 20.0f}}),
        {}, {}, flatTarget (31));
    ASSERT_EQ (p.bands.size (), 2u);
    EXPECT_NEAR (p.bands[0].freqHz, 12 * binHz, 1e-3f);
    EXPECT_EQ (p.bands[1].freqHz, 18000.0f);

    // Short curves: only bins 2 .. n-3.
    std::vector<float> shortFreqs{0.0f, 100.0f, 200.0f, 300.0f, 400.0f, 500.0f};
    const auto s = proposeEqBands (shortFreqs, {5, 5, 5, 5, 5, 5}, {}, {}, flatTarget ());
    ASSERT_EQ (s.bands.size (), 2u);
    EXPECT_EQ (s.bands[0].freqHz, 200.0f);
    EXPECT_EQ (s.bands[1].freqHz, 300.0f);
}

TEST (EQProposal, LargestDeviationsKeptThenListedByFrequency)
{
    const auto f = binFrequencies ();
    // Five dips and peaks; three bands keep the largest, whatever their order in frequency.
    const auto m = withSpikes ({{3000, -2.0f}, {100, 4.0f}, {2000, -5.0f}, {700, 1.5f}, {5000, 3.0f}});
    const auto p = proposeEqBands (f, m, {}, {}, flatTarget (3, 1.0f, 6.0f));
    ASSERT_EQ (p.bands.size (), 3u);
    EXPECT_NEAR (p.bands[0].freqHz, 100 * binHz, 1e-3f);
    EXPECT_NEAR (p.bands[1].freqHz, 2000 * binHz, 1e-3f);
    EXPECT_NEAR (p.bands[2].freqHz, 5000 * binHz, 1e-3f);
    EXPECT_EQ (p.bands[0].gainDb, -4.0f);
    EXPECT_EQ (p.bands[1].gainDb, 5.0f);
    EXPECT_EQ (eqBandsCsv (p.bands), "Freq(Hz),Gain(dB),Q,Note\n"
                                     "292,-4.00,1.50,Moderate\n"
                                     "5859,5.00,1.50,Moderate\n"
                                     "14648,-3.00,1.00,Minor\n");

    // Fewer candidates than bands: all of them.
    EXPECT_EQ (proposeEqBands (f, m, {}, {}, flatTarget (31)).bands.size (), 5u);
    EXPECT_EQ (eqBandsCsv ({}), "Freq(Hz),Gain(dB),Q,Note\n");
}

// One band per deviation peak: every bin of a broad peak that is a local maximum (ripple, or a
// run of equal values) is a candidate, and each band would correct the whole peak again; the
// live EQ adds bands that land on one of its bands. Truth: one band per peak, applied once.
TEST (EQProposal, OneBandPerDeviationPeakAppliedOnceByTheLiveEq)
{
    const auto f = binFrequencies ();
    // A broad bump of +4.5 dB at 420 Hz, 0.15 octave wide, with a ripple that peaks every 5 bins.
    const auto bump = [] (float hz, float db)
    {
        const double x = std::log2 (std::max (hz, 1.0f) / 420.0) / 0.15;
        return (float) (db * std::exp (-0.5 * x * x));
    };
    std::vector<float> rippled (bins), run (bins), loudTop (bins);
    for (int i = 0; i < bins; ++i)
    {
        rippled[(size_t) i] = bump (f[(size_t) i], 4.5f) + 0.1f * (float) std::cos (2.0 * M_PI * i / 5.0);
        // 4.5 dB low from 391 to 447 Hz (bins 134..152), sloping to 0 dB a third of an octave out.
        const double below = std::log2 (391.0 / std::max (f[(size_t) i], 1.0f)) * 3.0,
                     above = std::log2 (f[(size_t) i] / 447.0) * 3.0;
        run[(size_t) i] = -4.5f * (float) std::clamp (1.0 - std::max (below, above), 0.0, 1.0);
        // 6 dB above the Harman line from 17.2 to 17.4 kHz.
        loudTop[(size_t) i] = eqProposalTargetDb (EqProposalTarget::harmanInCar, f[(size_t) i], {}, {}) +
                              (f[(size_t) i] >= 17200.0f && f[(size_t) i] <= 17400.0f ? 6.0f : 0.0f);
    }
    rippled[683] = -3.0f; // a second, weaker peak at 2 kHz

    struct Band
    {
        float hz, gain;
    };
    struct Case
    {
        const char* name;
        std::vector<float> measured;
        EqProposalSettings settings;
        std::vector<Band> expected; // within a sixth of an octave, 0.15 dB
    };
    auto harman = flatTarget ();
    harman.target = EqProposalTarget::harmanInCar;
    const Case cases[] = {
        // Five bands (the fewest offered): the bump's ripple would take all five.
        {"rippled bump and a dip", rippled, flatTarget (5), {{420.0f, -4.5f}, {2000.0f, 3.0f}}},
        {"run of equal bins", run, flatTarget (), {{391.0f, 4.5f}}},
        {"run at the top, Harman line", loudTop, harman, {{17200.0f, -6.0f}}},
        // 1.2 kHz lies within a third of an octave of the stronger 1 kHz and goes; 1.41 kHz stays.
        {"a third of an octave apart",
         withSpikes ({{341, -6.0f}, {410, 3.0f}, {483, 2.0f}}),
         flatTarget (),
         {{999.0f, 6.0f}, {1415.0f, -2.0f}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto p = proposeEqBands (f, c.measured, {}, {}, c.settings);
        EXPECT_EQ (p.bands.size (), c.expected.size ());
        if (p.bands.size () != c.expected.size ())
            continue;
        std::vector<std::pair<float, float>> pairs;
        for (size_t b = 0; b < p.bands.size (); ++b)
        {
            EXPECT_LT (std::abs (std::log2 (p.bands[b].freqHz / c.expected[b].hz)), 1.0f / 6.0f) << p.bands[b].freqHz;
            EXPECT_NEAR (p.bands[b].gainDb, c.expected[b].gain, 0.15f);
            pairs.emplace_back (p.bands[b].freqHz, p.bands[b].gainDb);
        }
        // Applied to the live EQ, each band is lifted (or cut) by its gain once.
        const auto gains = recommendedBandGains (pairs);
        LiveEqGains expected{};
        for (const auto& band : p.bands)
            expected[(size_t) nearestIsoBand (band.freqHz)] = band.gainDb;
        EXPECT_EQ (gains, expected);
    }
}

TEST (EQProposal, TargetChoices)
{
    // A flat measurement at 0 dB against the three targets.
    EXPECT_EQ (eqProposalTargetDb (EqProposalTarget::harmanInCar, 0.0f, {}, {}), 0.0f);
    EXPECT_EQ (eqProposalTargetDb (EqProposalTarget::harmanInCar, 2000.0f, {}, {}), 0.0f);
    EXPECT_NEAR (eqProposalTargetDb (EqProposalTarget::harmanInCar, 18000.0f, {}, {}), -9.51f, 0.005f);
    EXPECT_EQ (eqProposalTargetDb (EqProposalTarget::flat, 18000.0f, {}, {}), 0.0f);

    const std::vector<float> tf{100.0f, 1000.0f}, td{4.0f, -2.0f};
    EXPECT_EQ (eqProposalTargetDb (EqProposalTarget::currentTarget, 50.0f, tf, td), 4.0f);
    EXPECT_NEAR (eqProposalTargetDb (EqProposalTarget::currentTarget, 550.0f, tf, td), 1.0f, 1e-5f);
    EXPECT_EQ (eqProposalTargetDb (EqProposalTarget::currentTarget, 5000.0f, tf, td), -2.0f);
    // No curve, or mismatched lists: the Harman line.
    EXPECT_NEAR (eqProposalTargetDb (EqProposalTarget::currentTarget, 8000.0f, {}, {}), -6.0f, 1e-5f);
    EXPECT_NEAR (eqProposalTargetDb (EqProposalTarget::currentTarget, 8000.0f, tf, {1.0f}), -6.0f, 1e-5f);

    // A measurement that follows the received curve needs no band against it.
    const auto f = binFrequencies ();
    std::vector<float> m (bins);
    for (int i = 0; i < bins; ++i)
        m[(size_t) i] = eqProposalTargetDb (EqProposalTarget::currentTarget, (float) i * binHz, tf, td);
    auto s = flatTarget ();
    s.target = EqProposalTarget::currentTarget;
    EXPECT_TRUE (proposeEqBands (f, m, tf, td, s).bands.empty ());
}

TEST (EQProposal, BinWidthDefaultsToTheAnalyserGrid)
{
    // Without bin frequencies bin i stands for i * 48000 / 16384 Hz.
    const auto p = proposeEqBands ({}, withSpikes ({{512, -3.0f}}), {}, {}, flatTarget ());
    ASSERT_EQ (p.bands.size (), 1u);
    EXPECT_EQ (p.bands[0].freqHz, 1500.0f);
    EXPECT_EQ (eqBandCardText (p.bands[0]), "1.5k 3.0dB  Q1.0");
    EXPECT_TRUE (proposeEqBands ({}, {}, {}, {}, flatTarget ()).bands.empty ());
}

TEST (EQProposal, BandCountIds)
{
    const int expected[] = {7, 5, 7, 10, 15, 31, 7};
    for (int id = 0; id <= 6; ++id)
        EXPECT_EQ (eqProposalBandCount (id), expected[id]) << id;
}
