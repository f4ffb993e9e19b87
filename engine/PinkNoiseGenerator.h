#pragma once
// Pink noise: a 48-bit linear congruential white source (juce::Random) through Paul Kellet's refined
// seven-term pinking filter, scaled by 0.11 and the owner's gain.

#include <juce_core/juce_core.h>

class PinkNoiseGenerator
{
public:
    static constexpr double outputScale = 0.11;

    // Randomly seeded white source, zero filter state.
    PinkNoiseGenerator ();
    // Fixed seed, zero filter state: a repeatable sequence.
    explicit PinkNoiseGenerator (juce::int64 seed);

    // One white sample in [-1, 1) from the source's next 32 bits.
    static double nextWhite (juce::Random& source) noexcept;

    // One step of the pinking filter on a white sample, without the 0.11 scale. Double throughout.
    double filter (double white) noexcept;

    // The next sample from the own white source: filter output x 0.11 x gain, as float.
    float nextSample (float gain = 1.0f) noexcept;

    // n samples from the own white source, or from an external one that the owner keeps elsewhere.
    // Allocation-free; a null block or n <= 0 does nothing.
    void fill (float* block, int n, float gain = 1.0f) noexcept;
    void fill (juce::Random& whiteSource, float* block, int n, float gain = 1.0f) noexcept;

    void resetState () noexcept;

    // Filter state.
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, b3 = 0.0, b4 = 0.0, b5 = 0.0, b6 = 0.0;

    // The own white source.
    juce::Random random;
};

// RMS in dBFS of 96000 samples from seed 20240101 with zero state: the level of the engine's noise at gain 1.
float measurePinkNoiseRms ();

// measurePinkNoiseRms, computed once per process on first use.
float pinkNoiseRmsDb ();
