/*
 * Checks how the output chain's biquad sections are designed and run: the 31 ISO third-octave
 * centres, graphic EQ bands, crossover Q tables and slope-to-section counts, parametric EQ bands,
 * and clamping of rates, frequencies and gains that are out of range. Designed magnitudes are
 * compared with double-precision RBJ references from the test signal helpers. The float cascades
 * are run on impulses and noise to show that they match those formulas, stay bit-transparent when
 * bands are pass-through, and give the same samples whatever the block size.
 */
#include "engine/OutputChain.h"

#include "support/Signals.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace
{
// The rate for every design here unless a test sets its own.
constexpr double fs = 48000.0;

// Frequency response of a float cascade measured the way it runs: an impulse through processSections,
// transformed at 2^15 points. Returns the complex bins 0..N/2.
std::vector<std::complex<double>> measuredResponse (std::vector<Biquad> sections, bool skipPassThrough)
{
    constexpr int order = 15;
    constexpr int n = 1 << order;
    // The buffer holds 2n floats because the real-only forward transform works in place on twice
    // its length; with its second argument true, it leaves bins 0..n/2 as interleaved real and
    // imaginary pairs. The impulse response is cut at n samples.
    std::vector<float> data ((size_t) n * 2, 0.0f);
    data[0] = 1.0f;
    // The sections are taken by value, so running them never changes the caller's copy;
    // skipPassThrough chooses processActiveSections over processSections.
    if (skipPassThrough)
        processActiveSections (sections.data (), (int) sections.size (), data.data (), n);
    else
        processSections (sections.data (), (int) sections.size (), data.data (), n);

    juce::dsp::FFT fft (order);
    fft.performRealOnlyForwardTransform (data.data (), true);
    std::vector<std::complex<double>> bins (n / 2 + 1);
    for (int k = 0; k <= n / 2; ++k)
        bins[(size_t) k] = {data[(size_t) (2 * k)], data[(size_t) (2 * k + 1)]};
    return bins;
}

double binHz (size_t bin)
{
    // The bin spacing is 48000 / 32768 = 1.4648 Hz.
    return (double) bin * fs / (double) (1 << 15);
}

double db (std::complex<double> h)
{
    // The 1e-30 floor turns an exact zero into -600 dB instead of minus infinity.
    return 20.0 * std::log10 (std::abs (h) + 1e-30);
}

size_t binOf (double hz)
{
    // Nearest bin: 1000 Hz is 682.67 bins, so 683.
    return (size_t) std::lround (hz / fs * (double) (1 << 15));
}
} // namespace

TEST (OutputChain, IsoBandCentresAndBandFrequencies)
{
    const auto& centres = isoBandCentres ();
    // 31 nominal centres from 20 Hz to 20 kHz; because they are rounded nominal values, neighbours
    // are a third of an octave apart only to within 0.03 octave.
    ASSERT_EQ (centres.size (), 31u);
    EXPECT_EQ (centres.front (), 20.0f);
    EXPECT_EQ (centres[2], 31.5f);
    EXPECT_EQ (centres[17], 1000.0f);
    EXPECT_EQ (centres.back (), 20000.0f);
    for (size_t i = 1; i < centres.size (); ++i)
        EXPECT_NEAR (std::log2 (centres[i] / centres[i - 1]), 1.0 / 3.0, 0.03) << i;

    // For 31 bands, makeBandFrequencies returns the same table, and isoBandCentres hands back the
    // same object on every call.
    EXPECT_EQ (makeBandFrequencies (31), centres);
    EXPECT_EQ (&isoBandCentres (), &centres);

    // Other counts space the bands evenly in log frequency from 20 Hz to 20 kHz: four bands are a
    // decade apart, two are the end points, and a zero or negative count gives none.
    const auto four = makeBandFrequencies (4);
    ASSERT_EQ (four.size (), 4u);
    const float expected[] = {20.0f, 200.0f, 2000.0f, 20000.0f};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR (four[i], expected[i], expected[i] * 1e-5f);

    const auto two = makeBandFrequencies (2);
    ASSERT_EQ (two.size (), 2u);
    EXPECT_FLOAT_EQ (two[0], 20.0f);
    EXPECT_FLOAT_EQ (two[1], 20000.0f);
    EXPECT_TRUE (makeBandFrequencies (0).empty ());
    EXPECT_TRUE (makeBandFrequencies (-3).empty ());
}

TEST (OutputChain, GraphicEqBand17At6dBReads6dBAt1kHz)
{
    float gains[graphicEqBandCount] = {};
    // Band 17 is the 1000 Hz centre.
    gains[17] = 6.0f;
    std::vector<Biquad> eq (graphicEqBandCount);
    designGraphicEq (fs, gains, eq.data ());

    EXPECT_NEAR (cascadeMagnitudeDb (eq.data (), graphicEqBandCount, 1000.0, fs), 6.0, 0.01);

    // Run as the engine runs it; 1000 Hz is not on a bin, so evaluate the impulse response there directly.
    std::vector<float> impulse (8192, 0.0f);
    impulse[0] = 1.0f;
    processActiveSections (eq.data (), graphicEqBandCount, impulse.data (), (int) impulse.size ());
    std::complex<double> h;
    // h is the discrete-time Fourier transform of the first 8192 output samples, so any response
    // beyond that length is not counted.
    for (size_t i = 0; i < impulse.size (); ++i)
        h += (double) impulse[i] * std::polar (1.0, -2.0 * testsig::pi * 1000.0 * (double) i / fs);
    EXPECT_NEAR (db (h), 6.0, 0.01);

    // Only band 17 is active; it is the RBJ peaking filter at Q 1.41.
    const auto ref = testsig::rbjPeaking (fs, 1000.0, 1.41, 6.0);
    // Each other band is pass-through at 0 dB, so the 31-section cascade must follow the one
    // reference section within 0.01 dB from 20 Hz to 20 kHz.
    EXPECT_LT (testsig::maxDeviation ([&] (double f) { return cascadeMagnitudeDb (eq.data (), 31, f, fs); },
                                      [&] (double f) { return ref.magnitudeDb (f, fs); }, 20.0, 20000.0),
               0.01);
}

TEST (OutputChain, GraphicEqBelowThresholdIsBitTransparent)
{
    // Magnitudes under 0.05 dB, -0.0 included, applied with alternating sign across the bands.
    const float smallGains[] = {0.0f, 0.049f, -0.049f, 0.0499f, -0.0f};
    const auto input = testsig::whiteNoise (4096, 7, 0.5);
    for (float g : smallGains)
    {
        float gains[graphicEqBandCount];
        for (int i = 0; i < graphicEqBandCount; ++i)
            gains[i] = (i % 2 == 0) ? g : -g;
        std::vector<Biquad> eq (graphicEqBandCount);
        designGraphicEq (fs, gains, eq.data ());
        // Every band of such a set is designed as pass-through.
        for (const auto& s : eq)
            EXPECT_TRUE (s.isPassThrough ());

        auto data = input;
        processActiveSections (eq.data (), graphicEqBandCount, data.data (), (int) data.size ());
        // memcmp demands identical bits rather than closeness, so pass-through sections must leave
        // the samples exactly as they were.
        EXPECT_EQ (std::memcmp (data.data (), input.data (), input.size () * sizeof (float)), 0) << g;
    }

    // 0.05 dB itself is designed.
    EXPECT_FALSE (designGraphicEqBand (fs, 3, 0.05f).isPassThrough ());
    EXPECT_FALSE (designGraphicEqBand (fs, 3, -0.05f).isPassThrough ());
}

TEST (OutputChain, GraphicEqRedesignKeepsState)
{
    std::vector<Biquad> eq (graphicEqBandCount);
    for (auto& s : eq)
    {
        s.x1 = 0.1f;
        s.x2 = 0.2f;
        s.y1 = 0.3f;
        s.y2 = 0.4f;
    }
    float gains[graphicEqBandCount];
    for (int i = 0; i < graphicEqBandCount; ++i)
        gains[i] = (float) (i - 15) * 0.5f;
    // designGraphicEq writes coefficients only; the x1, x2, y1, y2 marker values set above must
    // come back unchanged.
    designGraphicEq (fs, gains, eq.data ());
    for (const auto& s : eq)
    {
        EXPECT_EQ (s.x1, 0.1f);
        EXPECT_EQ (s.x2, 0.2f);
        EXPECT_EQ (s.y1, 0.3f);
        EXPECT_EQ (s.y2, 0.4f);
    }
    // Gains run (i - 15) * 0.5 dB, so band 15 gets 0 dB and is pass-through, while band 14 gets
    // -0.5 dB and is designed.
    EXPECT_TRUE (eq[15].isPassThrough ());
    EXPECT_FALSE (eq[14].isPassThrough ());
}

TEST (OutputChain, TopBandIsClampedBelowNyquist)
{
    struct Case
    {
        double rate;
        float designHz;
    };
    // The limit is 0.98 of Nyquist. That is 21609 Hz at 44.1 kHz and 23520 Hz at 48 kHz, both of
    // which leave 20 kHz as it is; at 32 kHz it is 0.98 * 16000 = 15680 Hz.
    const Case cases[] = {{44100.0, 20000.0f}, {32000.0, 15680.0f}, {48000.0, 20000.0f}};
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (clampDesignFrequency (20000.0f, c.rate), c.designHz);
        // Band 30 is the 20 kHz band; it is designed at the clamped frequency with Q 1.41 and must
        // match a direct peaking design coefficient for coefficient.
        const auto band = designGraphicEqBand (c.rate, 30, 6.0f);
        const auto direct = designPeakingSection (c.rate, c.designHz, 6.0f, 1.41f);
        EXPECT_EQ (band.b0, direct.b0);
        EXPECT_EQ (band.b1, direct.b1);
        EXPECT_EQ (band.a2, direct.a2);
        EXPECT_NEAR (band.magnitudeDb (c.designHz, c.rate), 6.0, 0.02) << c.rate;
    }
}

TEST (OutputChain, SectionQTable)
{
    // The last argument counts second-order sections, so four sections make an eighth-order
    // Butterworth and one section is the second-order Q of 1/√2.
    const float butterworth4[] = {0.5098f, 0.6013f, 0.9000f, 2.5629f};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (sectionQ (crossoverButterworth, k, 4), butterworth4[k], 1e-4f) << k;
    EXPECT_NEAR (sectionQ (crossoverButterworth, 0, 1), 0.70710677f, 1e-6f);
    EXPECT_NEAR (sectionQ (crossoverButterworth, 0, 2), 0.5412f, 1e-4f);
    EXPECT_NEAR (sectionQ (crossoverButterworth, 1, 2), 1.3066f, 1e-4f);

    // Every Linkwitz-Riley section uses Q 1/√2, whatever the count.
    for (int n = 1; n <= 4; ++n)
        for (int k = 0; k < n; ++k)
            EXPECT_EQ (sectionQ (crossoverLinkwitzRiley, k, n), 0.70710677f);

    // The Bessel values are compared with EXPECT_EQ, so the table must hold exactly these float
    // constants.
    EXPECT_EQ (sectionQ (crossoverBessel, 0, 1), 0.5774f);
    EXPECT_EQ (sectionQ (crossoverBessel, 0, 2), 0.5219f);
    EXPECT_EQ (sectionQ (crossoverBessel, 1, 2), 0.8055f);
    const float bessel3[] = {0.506f, 0.5596f, 0.7109f};
    const float bessel4[] = {0.506f, 0.5596f, 0.7109f, 1.2258f};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (sectionQ (crossoverBessel, k, 3), bessel3[k]);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (sectionQ (crossoverBessel, k, 4), bessel4[k]);
        // Type codes other than the three named ones (7 and -1 here) fall back to the Bessel
        // table.
        EXPECT_EQ (sectionQ (7, k, 4), bessel4[k]); // any other type is Bessel
        EXPECT_EQ (sectionQ (-1, k, 4), bessel4[k]);
    }
}

TEST (OutputChain, SlopeToSectionCount)
{
    struct Case
    {
        int slope, sections;
    };
    // The section count is the slope divided by 12 dB, truncated and held to 1..4: 18 gives 1, 36
    // gives 3, 60 and 96 give 4, and zero or negative slopes give 1.
    const Case cases[] = {{-24, 1}, {0, 1}, {6, 1}, {12, 1}, {18, 1}, {24, 2}, {36, 3}, {48, 4}, {60, 4}, {96, 4}};
    for (const auto& c : cases)
    {
        EXPECT_EQ (crossoverSectionCount (c.slope), c.sections) << c.slope;
        Biquad sections[maxCrossoverSections];
        // designCrossover returns the same count that crossoverSectionCount gives.
        EXPECT_EQ (designCrossover (fs, 500.0f, c.slope, crossoverButterworth, true, sections), c.sections);
    }

    Biquad sections[maxCrossoverSections];
    // A corner of 0, a negative corner or NaN designs nothing and returns 0, and the
    // default-constructed sections are all still pass-through afterwards.
    EXPECT_EQ (designCrossover (fs, 0.0f, 24, 0, true, sections), 0);
    EXPECT_EQ (designCrossover (fs, -100.0f, 24, 0, false, sections), 0);
    EXPECT_EQ (designCrossover (fs, std::nanf (""), 24, 0, false, sections), 0);
    for (const auto& s : sections)
        EXPECT_TRUE (s.isPassThrough ());
    // The magnitude for such a corner reads a flat 0 dB.
    EXPECT_EQ (crossoverMagnitudeDb (100.0, fs, 0.0f, 24, 0, true), 0.0);
}

TEST (OutputChain, CrossoverDesignZeroesStateAndLeavesUnusedSections)
{
    Biquad sections[maxCrossoverSections];
    for (auto& s : sections)
    {
        s.x1 = s.y1 = 0.5f;
        s.b0 = 0.25f;
    }
    // A 24 dB slope designs two sections, which get new coefficients with x1 and y1 back at 0;
    // sections 2 and 3 keep their markers, so only the returned count holds this design.
    EXPECT_EQ (designCrossover (fs, 1000.0f, 24, crossoverLinkwitzRiley, false, sections), 2);
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_EQ (sections[k].x1, 0.0f);
        EXPECT_EQ (sections[k].y1, 0.0f);
        EXPECT_NE (sections[k].b0, 0.25f);
    }
    for (int k = 2; k < 4; ++k)
    {
        EXPECT_EQ (sections[k].x1, 0.5f);
        EXPECT_EQ (sections[k].b0, 0.25f);
    }
}

// At its corner a second-order section of quality Q reads exactly Q, so a cascade reads the product of its Qs.
TEST (OutputChain, CascadeAtCornerIsProductOfSectionQs)
{
    struct Case
    {
        int type, slope;
        double expectedDb;
    };
    // One Linkwitz-Riley section of Q 1/√2 reads 20 log10(0.7071) = -3.01 dB, and two read -6.02.
    // The Butterworth Q product is 1/√2 at every order (0.5412 * 1.3066 = 0.7071), so -3.01
    // throughout. Bessel at 12 dB reads 20 log10(0.5774) = -4.77.
    const Case cases[] = {
        {crossoverLinkwitzRiley, 12, -3.01}, {crossoverLinkwitzRiley, 24, -6.02}, {crossoverLinkwitzRiley, 48, -12.04},
        {crossoverButterworth, 12, -3.01},   {crossoverButterworth, 24, -3.01},   {crossoverButterworth, 48, -3.01},
        {crossoverBessel, 12, -4.77},        {crossoverBessel, 24, -7.53},        {crossoverBessel, 48, -12.15}};
    const float corners[] = {80.0f, 1000.0f, 2500.0f};
    for (const auto& c : cases)
        for (float corner : corners)
            for (bool highPass : {true, false})
            {
                // The expected product is built from sectionQ itself, so both the table and the
                // designed cascade are checked, high-pass and low-pass alike.
                const int n = crossoverSectionCount (c.slope);
                double productDb = 0.0;
                for (int k = 0; k < n; ++k)
                    productDb += 20.0 * std::log10 ((double) sectionQ (c.type, k, n));
                const double got = crossoverMagnitudeDb (corner, fs, corner, c.slope, c.type, highPass);
                EXPECT_NEAR (got, productDb, 0.01) << c.type << " " << c.slope << " " << corner << " " << highPass;
                EXPECT_NEAR (got, c.expectedDb, 0.01) << c.type << " " << c.slope << " " << corner;
            }
}

// The float cascade as it runs must match the RBJ formulas in double.
TEST (OutputChain, ImpulseThroughCascadeMatchesRbj)
{
    // The allowed error in dB where the reference is above -30 dB and where it is above -40 dB.
    struct Filter
    {
        float hz;
        bool highPass;
        double toleranceAbove30Db, toleranceAbove40Db;
    };
    // Float rounding in the recursion grows where a high-pass pole sits close to z = 1, so the lower corners
    // drift further deep in the stop band.
    const Filter filters[] = {
        {3000.0f, false, 0.01, 0.01}, {2500.0f, true, 0.01, 0.01}, {300.0f, true, 0.01, 0.05}, {80.0f, true, 1.0, 1.0}};
    // Type codes 0 to 2, each at 12, 24 and 48 dB per octave.
    for (const auto& f : filters)
        for (int type : {0, 1, 2})
            for (int slope : {12, 24, 48})
            {
                std::vector<Biquad> sections (maxCrossoverSections);
                const int n = designCrossover (fs, f.hz, slope, type, f.highPass, sections.data ());
                // Cut to the count actually designed before measuring.
                sections.resize ((size_t) n);
                const auto measured = measuredResponse (sections, false);

                double worst30 = 0.0, worst40 = 0.0;
                int compared = 0;
                for (size_t bin = binOf (20.0); bin <= binOf (20000.0); ++bin)
                {
                    const double hz = binHz (bin);
                    // The reference is the sum in dB of independent RBJ sections with the same Qs
                    // and corner, computed in double.
                    double refDb = 0.0;
                    for (int k = 0; k < n; ++k)
                    {
                        const double q = sectionQ (type, k, n);
                        const auto rbj =
                            f.highPass ? testsig::rbjHighPass (fs, f.hz, q) : testsig::rbjLowPass (fs, f.hz, q);
                        refDb += rbj.magnitudeDb (hz, fs);
                    }
                    // Bins where the reference is below -40 dB are left out of both worst cases;
                    // those from -40 to -30 dB count only toward worst40.
                    if (refDb < -40.0)
                        continue;
                    const double error = std::abs (db (measured[bin]) - refDb);
                    worst40 = std::max (worst40, error);
                    if (refDb >= -30.0)
                        worst30 = std::max (worst30, error);
                    ++compared;
                }
                // More than 100 compared bins are required, so a filter that sends nearly
                // everything below -40 dB cannot pass by comparing nothing.
                EXPECT_GT (compared, 100);
                EXPECT_LT (worst30, f.toleranceAbove30Db)
                    << f.hz << (f.highPass ? " HP" : " LP") << " type " << type << " slope " << slope;
                EXPECT_LT (worst40, f.toleranceAbove40Db)
                    << f.hz << (f.highPass ? " HP" : " LP") << " type " << type << " slope " << slope;
            }
}

TEST (OutputChain, ProcessingIsInvariantToBlockSizes)
{
    const auto input = testsig::whiteNoise (20000, 3, 0.5);
    std::vector<Biquad> design (maxCrossoverSections);
    // A 48 dB slope gives four sections, which is why both calls below pass 4.
    designCrossover (fs, 120.0f, 48, crossoverButterworth, true, design.data ());

    auto reference = input;
    auto refSections = design;
    // The reference runs all 20000 samples in one call.
    processSections (refSections.data (), 4, reference.data (), (int) reference.size ());

    // Uneven splits are included: 7 leaves a single last sample (20000 = 2857 * 7 + 1), 4095
    // leaves 3620, and 8192 leaves 3616.
    for (int block : {1, 7, 64, 4095, 8192})
    {
        auto data = input;
        auto sections = design;
        // The same copy of the sections carries over from block to block, so each call continues
        // where the last one stopped, and the output must match the one-call run bit for bit.
        for (int start = 0; start < (int) data.size (); start += block)
            processSections (sections.data (), 4, data.data () + start, std::min (block, (int) data.size () - start));
        EXPECT_EQ (std::memcmp (data.data (), reference.data (), data.size () * sizeof (float)), 0) << block;
    }
}

TEST (OutputChain, PeqDesign)
{
    // No bands give no sections.
    EXPECT_TRUE (designPeq (fs, {}).empty ());

    // Each band is frequency, gain, Q. The 0.04 dB band is below the 0.05 dB threshold, and the
    // bands with Q 0.01, NaN and -1 are all designed with Q 0.05.
    const std::vector<PeqBand> bands{{100.0f, 3.0f, 2.0f},
                                     {1000.0f, 0.04f, 1.0f},
                                     {5000.0f, -6.0f, 0.01f},
                                     {200.0f, 4.0f, std::nanf ("")},
                                     {300.0f, 2.0f, -1.0f}};
    const auto peq = designPeq (fs, bands);
    ASSERT_EQ (peq.size (), bands.size ());
    EXPECT_FALSE (peq[0].isPassThrough ());
    EXPECT_TRUE (peq[1].isPassThrough ());

    const auto q005 = designPeakingSection (fs, 5000.0f, -6.0f, 0.05f);
    EXPECT_EQ (peq[2].b0, q005.b0);
    EXPECT_EQ (peq[2].a1, q005.a1);
    EXPECT_EQ (peq[2].a2, q005.a2);
    EXPECT_EQ (peq[3].b0, designPeakingSection (fs, 200.0f, 4.0f, 0.05f).b0);
    EXPECT_EQ (peq[4].b0, designPeakingSection (fs, 300.0f, 2.0f, 0.05f).b0);

    // Every designed section starts with x1 and y2 at 0.
    for (const auto& s : peq)
    {
        EXPECT_EQ (s.x1, 0.0f);
        EXPECT_EQ (s.y2, 0.0f);
    }

    // The first band, 3 dB at 100 Hz with Q 2, must follow the double-precision RBJ peaking
    // response within 0.01 dB.
    const auto ref = testsig::rbjPeaking (fs, 100.0, 2.0, 3.0);
    EXPECT_LT (testsig::maxDeviation ([&] (double f) { return peq[0].magnitudeDb (f, fs); },
                                      [&] (double f) { return ref.magnitudeDb (f, fs); }, 20.0, 20000.0),
               0.01);
}

TEST (OutputChain, OutOfRangeSettingsAreClampedNeverBroken)
{
    // Frequencies beyond 0.98 x Nyquist design at 0.98 x Nyquist; below 1 Hz at 1 Hz.
    EXPECT_FLOAT_EQ (clampDesignFrequency (30000.0f, fs), 23520.0f);
    EXPECT_FLOAT_EQ (clampDesignFrequency (0.5f, fs), 1.0f);
    EXPECT_FLOAT_EQ (clampDesignFrequency (-5.0f, fs), 1.0f);
    EXPECT_FLOAT_EQ (clampDesignFrequency (std::nanf (""), fs), 1.0f);
    // Infinity goes to the top limit, 0.98 * 24000 = 23520 Hz.
    EXPECT_FLOAT_EQ (clampDesignFrequency (INFINITY, fs), 23520.0f);
    // Because the frequency is clamped before the design, a 30 kHz section has the same
    // coefficients as one at 23520 Hz.
    EXPECT_EQ (designHighPassSection (fs, 30000.0f, 0.7f).b0, designHighPassSection (fs, 23520.0f, 0.7f).b0);
    EXPECT_EQ (designLowPassSection (fs, 0.2f, 0.7f).a1, designLowPassSection (fs, 1.0f, 0.7f).a1);

    // A rate that is not positive, or not a positive float, designs as 48 kHz.
    EXPECT_EQ (designLowPassSection (0.0, 1000.0f, 0.7f).a1, designLowPassSection (fs, 1000.0f, 0.7f).a1);
    // 1e-300 becomes 0 as a float and 1e300 overflows to infinity, so neither is a positive float
    // and both design as 48 kHz.
    EXPECT_EQ (designLowPassSection (1e-300, 1000.0f, 0.7f).a1, designLowPassSection (fs, 1000.0f, 0.7f).a1);
    EXPECT_EQ (designHighPassSection (1e300, 1000.0f, 0.7f).a1, designHighPassSection (fs, 1000.0f, 0.7f).a1);
    // crossoverMagnitudeDb stays finite at such a rate too.
    EXPECT_TRUE (std::isfinite (crossoverMagnitudeDb (100.0, 1e-300, 1000.0f, 24, 0, true)));
    EXPECT_EQ (designPeakingSection (-1.0, 1000.0f, 3.0f, 1.0f).b0, designPeakingSection (fs, 1000.0f, 3.0f, 1.0f).b0);

    // Absurd gains never give a broken section.
    EXPECT_TRUE (designPeakingSection (fs, 1000.0f, std::nanf (""), 1.0f).isPassThrough ());
    EXPECT_TRUE (designGraphicEqBand (fs, 5, std::nanf ("")).isPassThrough ());
    // Band indices 31 and -1 lie outside 0..30 and give pass-through.
    EXPECT_TRUE (designGraphicEqBand (fs, 31, 6.0f).isPassThrough ());
    EXPECT_TRUE (designGraphicEqBand (fs, -1, 6.0f).isPassThrough ());
    // With gains of ±5000 dB and infinity, 256 samples of a constant signal must still come out
    // finite.
    for (float g : {5000.0f, -5000.0f, INFINITY})
    {
        auto s = designPeakingSection (fs, 1000.0f, g, 1.0f);
        std::vector<float> data (256, 0.25f);
        s.process (data.data (), (int) data.size ());
        for (float v : data)
            ASSERT_TRUE (std::isfinite (v)) << g;
    }

    // Null pointers change nothing.
    designGraphicEq (fs, nullptr, nullptr);
    // With no output array, designCrossover designs nothing and returns 0.
    EXPECT_EQ (designCrossover (fs, 100.0f, 24, 0, true, nullptr), 0);
}
