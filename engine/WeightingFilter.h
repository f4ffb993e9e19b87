#pragma once
// Z, A and C frequency weighting of a sound level meter (IEC 61672-1 pole frequencies) for any
// sample rate: a cascade of up to four bilinear-transformed sections with prewarped poles
// (unwarped up to just above twice the 12194 Hz pole's frequency, where the prewarped pole would
// sit too close to z = -1 for float coefficients), scaled to exactly 0 dB at 1 kHz.
// Runs sample by sample in float on the audio thread.

#include "engine/Biquad.h"

#include <array>

struct WeightingFilter
{
    enum Type
    {
        z = 0,
        a = 1,
        c = 2
    };

    std::array<Biquad, 4> sections{};
    int numSections = 0; // 0 passes the signal unchanged
    int type = z;

    // Appends b/a0 and a/a0 as floats; ignored when four sections are in use or |a0| < 1e-30.
    void addSection (double b0, double b1, double b2, double a0, double a1, double a2) noexcept;

    // One sample through the cascade. Allocation-free.
    float processSample (float x) noexcept
    {
        for (int k = 0; k < numSections; ++k)
        {
            auto& s = sections[(size_t) k];
            const float y = s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;
            s.x2 = s.x1;
            s.x1 = x;
            s.y2 = s.y1;
            s.y1 = y;
            x = y;
        }
        return x;
    }

    void resetState () noexcept;

    // Gain of the cascade (coefficients as stored) at hz, in dB.
    double magnitudeDb (double hz, double sampleRate) const noexcept;
};

// Rebuilds the filter for type (0 Z, 1 A, 2 C) at sampleRate and clears every state. Z, or a
// rate of 0 or less, leaves no section.
void designWeightingFilter (WeightingFilter& filter, int type, double sampleRate);
