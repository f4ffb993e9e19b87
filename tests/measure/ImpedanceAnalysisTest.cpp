/*
 * Checks the impedance curve computed from a speaker channel and a reference channel recorded
 * while a log sweep plays, and the resonance search run on such a curve. Each input is the sweep
 * scaled per channel, so the expected impedance is known exactly. The curve must span 20 Hz to 20
 * kHz at the FFT's bin spacing, report how many samples it used and the reference channel's peak
 * level, and come back empty on bad input. The resonance tests build Thiele-Small magnitude curves
 * on linear bins and require the log-grid search to find peaks that the plain linear-bin search
 * misses.
 */
#include "measure/ImpedanceAnalysis.h"
#include "engine/LogSweep.h"
#include "measure/ResonancePeak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
// The impedance sweep: 2 s from 20 Hz to 20 kHz at amplitude 0.5.
std::vector<float> sweepAt (double rate, float amplitude = 0.5f)
{
    // The sweep lasts 2000 ms, so it has 96000 samples at 48 kHz and 88200 at 44.1 kHz, the counts
    // the tests below assert.
    auto s = makeLogSweep (rate, 2000, 20.0, 20000.0).sweep;
    for (auto& x : s)
        x *= amplitude;
    return s;
}

std::vector<float> scaled (const std::vector<float>& x, float k)
{
    auto y = x;
    for (auto& v : y)
        v *= k;
    return y;
}

// |Z| of a Thiele-Small loudspeaker without voice-coil inductance on the bins 20 Hz..20 kHz.
struct TsCurve
{
    std::vector<float> freqs, z;
};
// With motional resistance res = re * qms / qes, the imaginary term vanishes at f = fs and the
// magnitude peaks at re + res; with re 6, qms 5 and qes 1.25 that is 6 + 24 = 30 Ohm, the height
// the resonance tests expect.
TsCurve thieleSmall (double fs, double re, double qms, double qes, double binHz)
{
    TsCurve c;
    const double res = re * qms / qes;
    // Starting at ceil(20 / binHz) puts the first point at or just above 20 Hz, like the lowest
    // point of the analysed curve.
    for (int j = (int) std::ceil (20.0 / binHz); j * binHz <= 20000.0; ++j)
    {
        const double f = j * binHz;
        const auto z = re + res / std::complex<double> (1.0, qms * (f / fs - fs / f));
        c.freqs.push_back ((float) f);
        c.z.push_back ((float) std::abs (z));
    }
    return c;
}
} // namespace

TEST (ImpedanceAnalysis, ResistorsGiveFlatMagnitudeAndZeroPhase)
{
    const auto sweep = sweepAt (48000);
    struct Case
    {
        const char* name;
        float speakerGain, referenceGain, refOhms, ohms;
    };
    // Every case expects refOhms * speakerGain / referenceGain: 10 * 1 / 0.5 = 20 Ohm, and 10 *
    // (8/18) / (10/18) = 8 Ohm, which is what an 8 Ohm speaker in series with a 10 Ohm reference
    // divides to.
    const Case cases[] = {
        {"equal voltages, 10 Ohm reference", 1.0f, 1.0f, 10.0f, 10.0f},
        {"speaker voltage twice the reference's", 1.0f, 0.5f, 10.0f, 20.0f},
        {"8 Ohm against 10 Ohm", 8.0f / 18.0f, 10.0f / 18.0f, 10.0f, 8.0f},
        {"reference set to 8.2 Ohm", 1.0f, 1.0f, 8.2f, 8.2f},
    };
    for (const auto& c : cases)
    {
        const auto curve = computeImpedanceCurve (scaled (sweep, c.speakerGain), scaled (sweep, c.referenceGain), 96000,
                                                  48000, c.refOhms);
        ASSERT_EQ (curve.samplesAnalysed, 96000) << c.name;
        // M = 2^18: a point every 0.1831 Hz from 20 Hz to 20 kHz.
        EXPECT_NEAR ((double) curve.freqs.size (), (20000.0 - 20.0) / (48000.0 / 262144.0), 2.0) << c.name;
        // The first point lies less than one bin above 20 Hz, and the last lies at or below 20
        // kHz.
        EXPECT_GE (curve.freqs.front (), 20.0f);
        EXPECT_LT (curve.freqs.front (), 20.0f + 48000.0f / 262144.0f);
        EXPECT_LE (curve.freqs.back (), 20000.0f);
        float worstZ = 0.0f, worstPhase = 0.0f;
        for (size_t i = 0; i < curve.freqs.size (); ++i)
        {
            worstZ = std::max (worstZ, std::abs (curve.zOhms[i] - c.ohms));
            worstPhase = std::max (worstPhase, std::abs (curve.phaseDeg[i]));
        }
        // The magnitude tolerance is relative, 0.1 % of the expected resistance; the phase must
        // stay within a hundredth of a degree because both channels carry the same waveform.
        EXPECT_LT (worstZ, 1e-3f * c.ohms) << c.name;
        EXPECT_LT (worstPhase, 0.01f) << c.name;
        EXPECT_GT (curve.referencePeakDbfs, -90.0f) << c.name;
    }
}

TEST (ImpedanceAnalysis, AnalysesNoMoreThanTheSweepAndTheShorterCapture)
{
    const auto sweep = sweepAt (44100);
    auto longer = sweep;
    longer.resize (sweep.size () + 13230, 0.0f); // the 0.3 s tail
    // At 44.1 kHz: 88200 samples, M = 2^18 again.
    auto curve = computeImpedanceCurve (longer, longer, (int) sweep.size (), 44100, 10.0f);
    // The count is capped by the sweep length passed in, not by the 101430-sample captures.
    EXPECT_EQ (curve.samplesAnalysed, 88200);
    EXPECT_NEAR (curve.freqs[1] - curve.freqs[0], 44100.0f / 262144.0f, 1e-3f);

    // A 1000-sample reference caps the analysis at the shorter of the two captures.
    curve = computeImpedanceCurve (longer, std::vector<float> (1000, 0.1f), (int) sweep.size (), 44100, 10.0f);
    EXPECT_EQ (curve.samplesAnalysed, 1000);

    // An empty speaker capture, a zero sweep length and a zero rate each give an empty curve with
    // the reference level at its -240 dBFS floor.
    for (const auto& empty : {computeImpedanceCurve ({}, longer, 88200, 44100, 10.0f),
                              computeImpedanceCurve (longer, longer, 0, 44100, 10.0f),
                              computeImpedanceCurve (longer, longer, 88200, 0.0, 10.0f)})
    {
        EXPECT_TRUE (empty.freqs.empty ());
        EXPECT_EQ (empty.samplesAnalysed, 0);
        EXPECT_EQ (empty.referencePeakDbfs, -240.0f);
    }
}

TEST (ImpedanceAnalysis, ReferenceLevelTellsASilentChannel)
{
    const auto sweep = sweepAt (48000);
    std::vector<float> silent (sweep.size (), 0.0f);
    // An all-zero reference reads below silentReferenceDbfs, the level callers can compare against
    // to reject the curve.
    auto curve = computeImpedanceCurve (sweep, silent, 96000, 48000, 10.0f);
    EXPECT_LT (curve.referencePeakDbfs, silentReferenceDbfs);
    EXPECT_GT (curve.zOhms[1000], 1e6f); // the division alone would read a huge impedance

    // Low-level hiss on an unconnected input stays below the line too.
    std::vector<float> hiss (sweep.size ());
    // A linear congruential generator seeded at 7: the top 24 bits divided by 2^23 span 0..2, so
    // after subtracting 1 and scaling, each sample lies within +-3e-5.
    uint32_t seed = 7;
    for (auto& v : hiss)
    {
        seed = seed * 1664525u + 1013904223u;
        v = 3e-5f * ((float) (seed >> 8) / 8388608.0f - 1.0f);
    }
    EXPECT_LT (computeImpedanceCurve (sweep, hiss, 96000, 48000, 10.0f).referencePeakDbfs, silentReferenceDbfs);

    // A reference 40 dB below the sweep (a 0.1 Ohm reference against 10 Ohm) is still a reading.
    curve = computeImpedanceCurve (sweep, scaled (sweep, 0.01f), 96000, 48000, 0.1f);
    EXPECT_GT (curve.referencePeakDbfs, silentReferenceDbfs);
    EXPECT_NEAR (curve.zOhms[5000], 10.0f, 1e-3f);
}

TEST (ImpedanceAnalysis, ResonanceOnLinearBinsIsFoundThroughTheLogGrid)
{
    // 48 kHz, 2 s: 0.1831 Hz bins. The search on the bins themselves spans +-200 Hz and cannot
    // see a bass resonance; on the log grid it finds every one down to the bottom of the band.
    const double binHz = 48000.0 / 262144.0;
    for (double fs : {25.0, 30.0, 50.0, 80.0, 300.0, 1000.0, 5000.0})
    {
        // Resonances from 25 Hz to 5 kHz: the point found must lie within one bin of fs and read
        // the 30 Ohm peak.
        const auto c = thieleSmall (fs, 6.0, 5.0, 1.25, binHz);
        const int i = findResonanceOnLogGrid (c.freqs, c.z);
        ASSERT_GE (i, 0) << fs;
        EXPECT_LE (std::abs (c.freqs[(size_t) i] - fs), binHz) << fs;
        EXPECT_NEAR (c.z[(size_t) i], 30.0f, 0.05f) << fs;
    }
    // The same 50 Hz curve searched on its linear bins gives no peak, which is the failure the log
    // grid avoids.
    EXPECT_LT (findResonancePeak (thieleSmall (50.0, 6.0, 5.0, 1.25, binHz).z), 0);
}

TEST (ImpedanceAnalysis, ResonanceEdgeCasesOnTheLogGrid)
{
    const double binHz = 48000.0 / 262144.0;
    // Only its frequency grid is kept; every magnitude is overwritten with 8 Ohm.
    auto flat = thieleSmall (300.0, 6.0, 5.0, 1.25, binHz);
    std::fill (flat.z.begin (), flat.z.end (), 8.0f);

    // Gaussian bump on a 6 Ohm floor, centred at 400 Hz with a width of 0.05 octave; heights 6.6
    // and 7.2 are 10 % and 20 % above the floor, and the cases below expect only the second to be
    // found.
    auto bump = [&] (float height)
    {
        auto c = flat;
        for (size_t i = 0; i < c.freqs.size (); ++i)
            c.z[i] =
                6.0f + (height - 6.0f) * std::exp (-0.5f * std::pow (std::log2 (c.freqs[i] / 400.0f) / 0.05f, 2.0f));
        return c;
    };
    auto rising = flat; // a voice coil's inductance: |Z| grows with frequency, no peak
    // |6 + j 2 pi f L| with L = 0.5 mH rises monotonically, so there is no maximum to report.
    for (size_t i = 0; i < rising.freqs.size (); ++i)
        rising.z[i] = (float) std::abs (std::complex<double> (6.0, 2.0 * 3.14159265 * rising.freqs[i] * 0.5e-3));

    struct Case
    {
        const char* name;
        TsCurve c;
        bool found;
    };
    // Two points, mismatched sizes and an empty curve must each return a negative index.
    const Case cases[] = {
        {"flat", flat, false},
        {"bump 10 % above the minimum", bump (6.6f), false},
        {"bump 20 % above the minimum", bump (7.2f), true},
        {"rising with inductance", rising, false},
        {"too few points", {{20.0f, 40.0f}, {6.0f, 9.0f}}, false},
        {"sizes differ", {flat.freqs, {1.0f}}, false},
        {"empty", {}, false},
    };
    for (const auto& c : cases)
    {
        const int i = findResonanceOnLogGrid (c.c.freqs, c.c.z);
        EXPECT_EQ (i >= 0, c.found) << c.name;
        // The returned index is used only when a peak is expected and one was returned, so a wrong
        // negative result fails the check above without indexing.
        if (c.found && i >= 0)
        {
            EXPECT_NEAR (c.c.freqs[(size_t) i], 400.0f, binHz) << c.name;
        }
    }
}
