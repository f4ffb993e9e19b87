/*
 * Produces pink noise one sample at a time: uniform white values from juce::Random pass through a
 * bank of one-pole filters whose summed outputs approximate a −3 dB per octave slope, then take
 * the fixed scale and the gain. The filter state lives in the object, so nextSample and both fill
 * overloads advance the same filter. measurePinkNoiseRms fixes the seed and starts from zero
 * state, so the level it returns is repeatable.
 */
#include "engine/PinkNoiseGenerator.h"

#include <cmath>

PinkNoiseGenerator::PinkNoiseGenerator () = default;

PinkNoiseGenerator::PinkNoiseGenerator (juce::int64 seed) : random (seed) {}

double PinkNoiseGenerator::nextWhite (juce::Random& source) noexcept
{
    return source.nextDouble () * 2.0 - 1.0;
}

double PinkNoiseGenerator::filter (double white) noexcept
{
    // Each of b0 to b5 is a one-pole low-pass of the white input with its own pole; b5's pole is
    // negative.
    b0 = 0.99886 * b0 + 0.0555179 * white;
    b1 = 0.99332 * b1 + 0.0750759 * white;
    b2 = 0.969 * b2 + 0.153852 * white;
    b3 = 0.8665 * b3 + 0.3104856 * white;
    b4 = 0.55 * b4 + 0.5329522 * white;
    b5 = -0.7616 * b5 - 0.016898 * white;
    // b6 still holds the previous sample's term here.
    const double y = b0 + b1 + b2 + b3 + b4 + b5 + b6 + 0.5362 * white;
    b6 = 0.115926 * white;
    return y;
}

float PinkNoiseGenerator::nextSample (float gain) noexcept
{
    return (float) (filter (nextWhite (random)) * outputScale * (double) gain);
}

void PinkNoiseGenerator::fill (float* block, int n, float gain) noexcept
{
    fill (random, block, n, gain);
}

void PinkNoiseGenerator::fill (juce::Random& whiteSource, float* block, int n, float gain) noexcept
{
    if (block == nullptr)
        return;

    // An external source supplies only the white values; the filter state is still this object's,
    // so switching sources carries on the same filter.
    for (int i = 0; i < n; ++i)
        block[i] = (float) (filter (nextWhite (whiteSource)) * outputScale * (double) gain);
}

void PinkNoiseGenerator::resetState () noexcept
{
    b0 = b1 = b2 = b3 = b4 = b5 = b6 = 0.0;
}

float measurePinkNoiseRms ()
{
    PinkNoiseGenerator generator (20240101);
    constexpr int count = 96000;
    double sumSquares = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double sample = (double) generator.nextSample ();
        sumSquares += sample * sample;
    }
    // The 1e-12 keeps the logarithm finite even if every sample were zero.
    return (float) (20.0 * std::log10 (std::sqrt (sumSquares / count) + 1e-12));
}

float pinkNoiseRmsDb ()
{
    // A function-local static, so the 96000-sample measurement runs once even when several threads
    // make the first call together.
    static const float level = measurePinkNoiseRms ();
    return level;
}
