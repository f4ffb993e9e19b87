/*
 * Produces the generator's samples one at a time from a running phase. For each sample it takes
 * the set frequency, bent by vibrato when that is on, and picks the waveform's value from the
 * phase and from t, the phase as a fraction of the period. It then scales the value by the
 * amplitude and advances the phase modulo 2 pi. The two noise waveforms draw from the caller's
 * random source, and pink noise passes that white value through the state's filter. The three
 * shaped waveforms are the helpers below, each a function of phase and t only.
 */
#include "live/ScopeGenerator.h"

#include <cmath>

namespace scopegen
{
const juce::StringArray& waveformNames ()
{
    static const juce::StringArray names{"Sine",        "Square",     "Triangle", "Saw Up", "Saw Down",
                                         "White Noise", "Pink Noise", "Mountain", "Ocean",  "Volcano"};
    return names;
}
} // namespace scopegen

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float pi = juce::MathConstants<float>::pi;

struct Harmonic
{
    int k;
    float a;
};

// Harmonic number and amplitude pairs that mountain sums.
constexpr Harmonic mountainHarmonics[] = {{1, 0.5f}, {2, 0.3f}, {3, 0.2f}, {5, 0.12f}, {7, 0.07f}, {11, 0.04f}};

// Each listed harmonic gets a phase shift proportional to its number, and two small sines at
// non-integer multiples are added. The result is not normalised: its size is bounded by the sum of
// every amplitude, 1.23 + 0.028 = 1.258.
double mountain (float phase) noexcept
{
    const double p = (double) phase;
    double v = 0.0;
    for (const auto& h : mountainHarmonics)
        v += (double) h.a * std::sin (h.k * p + h.k * 0.31415 * juce::MathConstants<double>::pi);
    return v + 0.01 * std::sin (41.3 * p) + 0.018 * std::sin (23.7 * p);
}

float ocean (float phase, float t) noexcept
{
    const float s = std::sin (phase);
    // Squaring while keeping the sign flattens the sine near its zero crossings: s = 0.5 gives
    // 0.25, and s = -0.5 gives -0.25.
    const float o = s < 0.0f ? -(s * s) : s * s;
    if (t > 0.2f && t < 0.45f)
        return o + 0.25f * std::sin (8.0f * phase + 0.9424779f);
    return o;
}

float volcano (float phase, float t) noexcept
{
    // One period is a linear rise to 1 over t < 0.15, then a decay from 1 by a factor of e^-4.5
    // over the next 0.75 (about 0.011 at t = 0.9), then a small ripple, with a spike that overlaps
    // the peak.
    const float rise = t < 0.15f ? t / 0.15f : 0.0f;
    const float decay = (t >= 0.15f && t < 0.9f) ? std::exp ((t - 0.15f) * -4.5f / 0.75f) : 0.0f;
    const float tail = t >= 0.9f ? 0.08f * std::sin (11.0f * phase + 1.2f) : 0.0f;
    const float spike = (t > 0.14f && t < 0.22f) ? 0.35f * std::sin (6.0f * phase) : 0.0f;
    // Maps a sum of 0 .. 1.5 onto -1 .. 1. For example, t = 0.1 gives rise 0.667 and no spike, so
    // (0.667 / 1.5) x 2 - 1 is about -0.111.
    return (rise + decay + tail + spike) / 1.5f * 2.0f - 1.0f;
}
} // namespace

void renderScopeGenerator (ScopeGeneratorState& state, const ScopeGeneratorSettings& settings,
                           juce::Random& whiteSource, float* out, int n) noexcept
{
    // Returns with the state untouched, so the phases do not advance.
    if (out == nullptr)
        return;

    const float rate = (float) settings.sampleRate;
    for (int i = 0; i < n; ++i)
    {
        float f = settings.frequency;
        if (settings.vibratoOn)
        {
            // Vibrato scales the frequency by 1 +- 0.005. Its phase steps by 10 pi / rate per
            // sample, which is one full turn every rate / 5 samples.
            f *= std::sin (state.vibratoPhase) * 0.005f + 1.0f;
            state.vibratoPhase = std::fmod (state.vibratoPhase + 10.0f * pi / rate, twoPi);
        }
        const float increment = f * twoPi / rate;
        const float phase = state.phase;
        const float t = phase / twoPi;

        float v = 0.0f;
        switch (settings.waveform)
        {
        case scopegen::sine:
            v = std::sin (phase);
            break;
        case scopegen::square:
            // High for the first half of the period.
            v = phase < pi ? 1.0f : -1.0f;
            break;
        case scopegen::triangle:
            // Runs from 1 at t = 0 down to -1 at t = 0.5 and back up to 1.
            v = 2.0f * std::abs (2.0f * t - 1.0f) - 1.0f;
            break;
        case scopegen::sawUp: // falls over the period, as the name has always meant on this page
            v = 1.0f - 2.0f * t;
            break;
        case scopegen::sawDown: // rises over the period
            v = 2.0f * t - 1.0f;
            break;
        case scopegen::whiteNoise:
            v = (float) PinkNoiseGenerator::nextWhite (whiteSource);
            break;
        case scopegen::pinkNoise:
            v = (float) (state.pink.filter (PinkNoiseGenerator::nextWhite (whiteSource)) *
                         PinkNoiseGenerator::outputScale);
            break;
        case scopegen::mountain:
            v = (float) mountain (phase);
            break;
        case scopegen::ocean:
            v = ocean (phase, t);
            break;
        case scopegen::volcano:
            v = volcano (phase, t);
            break;
        default:
            break;
        }

        out[i] = v * settings.amplitude;
        state.phase = std::fmod (phase + increment, twoPi);
    }
}
