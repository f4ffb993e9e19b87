/*
 * Tests for renderScopeGenerator. Each test builds a ScopeGeneratorState, a seeded juce::Random
 * and settings from settingsFor, renders a block through render, and compares the samples with
 * values worked out from the shapes at 48 kHz. The state is kept between render calls, so a later
 * call continues the phase of the earlier one. Noise takes its draws from the caller's Random, so
 * the order of calls that share one Random decides which numbers each call gets.
 */
#include "live/ScopeGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Fills n samples in a single renderScopeGenerator call. The call advances both state and random,
// so a second render on the same objects continues from where the first stopped.
std::vector<float> render (ScopeGeneratorState& state, const ScopeGeneratorSettings& settings, juce::Random& random,
                           int n)
{
    std::vector<float> out ((size_t) n);
    renderScopeGenerator (state, settings, random, out.data (), n);
    return out;
}

// The sum is kept in double so that 100000 squared samples keep their precision. An empty vector
// would give 0/0, but every caller passes at least one sample.
double rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return std::sqrt (sum / (double) x.size ());
}

// Only the waveform is set. Frequency and amplitude stay at their defaults, which the first test's
// comment gives as 1 kHz and 0.5.
ScopeGeneratorSettings settingsFor (int waveform)
{
    ScopeGeneratorSettings s;
    s.waveform = waveform;
    return s;
}
} // namespace

// 1 kHz at 48 kHz, amplitude 0.5: 48 samples per period, so one second holds 1000 whole periods.
// First samples, RMS and extremes worked out from the shapes' definitions at t = i / 48.
TEST (ScopeGenerator, PeriodicWaveformsAtOneKilohertz)
{
    struct Case
    {
        int waveform;
        float first[4];
        double rms, min, max;
    };
    // The saws never reach both ±0.5 within a period. For example, sawUp starts at 0.5 and falls
    // 1/48 per sample, so sample 47 is 0.5 − 47/48 ≈ −0.4792, and sample 48 wraps back to 0.5.
    const Case cases[] = {
        {scopegen::sine, {0.0f, 0.0653f, 0.1294f, 0.1913f}, 0.3536, -0.5, 0.5},
        {scopegen::square, {0.5f, 0.5f, 0.5f, 0.5f}, 0.5, -0.5, 0.5},
        {scopegen::triangle, {0.5f, 0.4583f, 0.4167f, 0.3750f}, 0.2892, -0.5, 0.5},
        {scopegen::sawUp, {0.5f, 0.4792f, 0.4583f, 0.4375f}, 0.2888, -0.4792, 0.5},
        {scopegen::sawDown, {-0.5f, -0.4792f, -0.4583f, -0.4375f}, 0.2888, -0.5, 0.4792},
        {scopegen::mountain, {0.3067f, 0.3096f, 0.3029f, 0.2527f}, 0.2239, -0.3715, 0.3662},
        {scopegen::ocean, {0.0f, 0.0085f, 0.0335f, 0.0732f}, 0.3096, -0.5, 0.6057},
        {scopegen::volcano, {-0.5f, -0.4074f, -0.3148f, -0.2222f}, 0.3887, -0.5530, 0.2031},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (scopegen::waveformNames ()[c.waveform]);
        ScopeGeneratorState state;
        juce::Random random (1);
        // One second is exactly 1000 whole periods, so the RMS and the extremes are not skewed by
        // a partial period.
        const auto out = render (state, settingsFor (c.waveform), random, 48000);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR (out[(size_t) i], c.first[i], 1e-4) << i;
        EXPECT_NEAR (rms (out), c.rms, 5e-4);
        EXPECT_NEAR (*std::min_element (out.begin (), out.end ()), c.min, 1e-3);
        EXPECT_NEAR (*std::max_element (out.begin (), out.end ()), c.max, 1e-3);
    }
}

TEST (ScopeGenerator, SquareAndTriangleHalvesOfThePeriod)
{
    ScopeGeneratorState state;
    juce::Random random (1);
    const auto square = render (state, settingsFor (scopegen::square), random, 480);
    // Away from the edges (the float phase may land either side of pi on the edge sample itself).
    for (int i = 0; i < 480; ++i)
    {
        // k is the sample's place within its 48-sample period. Places 0–23 are the high half and
        // 24–47 the low half.
        const int k = i % 48;
        if (k != 0 && k != 24)
        {
            EXPECT_FLOAT_EQ (square[(size_t) i], k < 24 ? 0.5f : -0.5f) << i;
        }
    }

    ScopeGeneratorState triState;
    // A fresh state restarts the phase at zero. Reusing random has no effect here, because
    // periodic shapes draw nothing from it.
    const auto tri = render (triState, settingsFor (scopegen::triangle), random, 480);
    for (int period = 0; period < 10; ++period)
    {
        EXPECT_NEAR (tri[(size_t) period * 48], 0.5f, 1e-3) << period; // every period starts at the top
        EXPECT_NEAR (tri[(size_t) period * 48 + 24], -0.5f, 1e-3) << period;
    }
}

TEST (ScopeGenerator, NoiseComesFromTheCallersSourceAndTheSharedPinkFilter)
{
    constexpr juce::int64 seed = 987654321;
    constexpr int n = 100000;

    // White: one draw per sample, r / 2^32 x 2 - 1 times the amplitude.
    {
        ScopeGeneratorState state;
        juce::Random random (seed), truth (seed);
        const auto out = render (state, settingsFor (scopegen::whiteNoise), random, n);
        for (size_t i = 0; i < out.size (); ++i)
        {
            // The draw as uint32 divided by 2^32 lies in [0, 1). Times 2 minus 1 gives [−1, 1),
            // and the 0.5 amplitude scales that to [−0.5, 0.5).
            const double w = (double) (juce::uint32) truth.nextInt () / 4294967296.0 * 2.0 - 1.0;
            ASSERT_NEAR (out[i], 0.5 * w, 1e-7) << i;
            ASSERT_GE (out[i], -0.5f);
            ASSERT_LT (out[i], 0.5f);
        }
        EXPECT_NEAR (rms (out), 0.5 / std::sqrt (3.0), 0.003); // uniform on [-0.5, 0.5)
        EXPECT_EQ (random.nextInt (), truth.nextInt ());       // the source advanced exactly n draws
    }

    // Pink: the engine's own pink noise at gain 0.5 from the same white sequence.
    {
        ScopeGeneratorState state;
        juce::Random random (seed);
        // Seeding this reference with the same value gives it the same white sequence, so its
        // output must match sample for sample.
        PinkNoiseGenerator reference (seed);
        const auto out = render (state, settingsFor (scopegen::pinkNoise), random, n);
        for (size_t i = 0; i < out.size (); ++i)
            ASSERT_NEAR (out[i], reference.nextSample (0.5f), 1e-6) << i;
    }

    // The periodic shapes draw nothing.
    {
        ScopeGeneratorState state;
        juce::Random random (seed), truth (seed);
        // Indices 5 and 6 are left out because they are White Noise and Pink Noise in the name
        // order. One state is shared by all eight shapes.
        for (int w : {0, 1, 2, 3, 4, 7, 8, 9})
            render (state, settingsFor (w), random, 100);
        EXPECT_EQ (random.nextInt (), truth.nextInt ());
    }
}

TEST (ScopeGenerator, WaveformAndFrequencyChangesContinueThePhase)
{
    ScopeGeneratorState state;
    juce::Random random (1);
    render (state, settingsFor (scopegen::sine), random, 12); // a quarter period
    EXPECT_NEAR (state.phase, juce::MathConstants<float>::halfPi, 1e-5);
    // The sample is read at the phase left by the sine, π/2, which is a quarter cycle. 2 × 0.25 −
    // 1 = −0.5, halved to −0.25. The phase then moves on to 13/48 of a cycle.
    auto out = render (state, settingsFor (scopegen::sawDown), random, 1);
    EXPECT_NEAR (out[0], -0.25f, 1e-5); // 2 x 0.25 - 1, halved

    auto slow = settingsFor (scopegen::sawDown);
    slow.frequency = 500.0f; // from here on 96 samples per period
    // The first 500 Hz sample still reads phase 13/48. Only the next one has moved on, by 1/96.
    out = render (state, slow, random, 1);
    EXPECT_NEAR (out[0], 0.5f * (2.0f * (13.0f / 48.0f) - 1.0f), 1e-5);
    out = render (state, slow, random, 1);
    EXPECT_NEAR (out[0], 0.5f * (2.0f * (13.0f / 48.0f + 1.0f / 96.0f) - 1.0f), 1e-5);
}

// Period by period, from interpolated rising zero crossings of the sine: the frequency swings
// between 995 and 1005 Hz, five times a second.
TEST (ScopeGenerator, VibratoSwingsHalfAPercentFiveTimesASecond)
{
    ScopeGeneratorState state;
    juce::Random random (1);
    auto settings = settingsFor (scopegen::sine);
    settings.vibratoOn = true;
    const auto out = render (state, settings, random, 48000);

    std::vector<double> crossings;
    for (size_t i = 1; i < out.size (); ++i)
        if (out[i - 1] < 0.0f && out[i] >= 0.0f)
            crossings.push_back ((double) (i - 1) + out[i - 1] / (out[i - 1] - out[i]));
    // 1000 Hz for one second gives about 1000 rising crossings.
    ASSERT_GT (crossings.size (), 990u);

    std::vector<double> freq;
    for (size_t i = 1; i < crossings.size (); ++i)
        freq.push_back (48000.0 / (crossings[i] - crossings[i - 1]));
    EXPECT_NEAR (*std::max_element (freq.begin (), freq.end ()), 1005.0, 0.3);
    EXPECT_NEAR (*std::min_element (freq.begin (), freq.end ()), 995.0, 0.3);

    // Downward passes through 1000 Hz, one per vibrato cycle: at 0.1, 0.3, 0.5, 0.7 and 0.9 s.
    std::vector<double> downward;
    for (size_t i = 1; i < freq.size (); ++i)
        if (freq[i - 1] >= 1000.0 && freq[i] < 1000.0)
            downward.push_back (crossings[i] / 48000.0);
    // A 5 Hz vibrato passes down through its centre once per cycle, so one second holds five such
    // passes.
    ASSERT_EQ (downward.size (), 5u);
    for (size_t k = 0; k < downward.size (); ++k)
        EXPECT_NEAR (downward[k], 0.1 + 0.2 * (double) k, 0.002) << k;

    // The vibrato phase is expected to stay wrapped within [0, 2π).
    EXPECT_GE (state.vibratoPhase, 0.0f);
    EXPECT_LT (state.vibratoPhase, juce::MathConstants<float>::twoPi);
}

TEST (ScopeGenerator, NamesInComboOrder)
{
    const juce::StringArray expected{"Sine",        "Square",     "Triangle", "Saw Up", "Saw Down",
                                     "White Noise", "Pink Noise", "Mountain", "Ocean",  "Volcano"};
    // The names' positions match the scopegen waveform indices used above, for example 5 for White
    // Noise and 6 for Pink Noise.
    EXPECT_EQ (scopegen::waveformNames (), expected);
}
