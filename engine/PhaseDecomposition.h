#pragma once
// Minimum phase of a magnitude curve (real cepstrum) and the excess phase of a
// measurement with the pure delay it hides.

#include <vector>

struct PhaseDecomposition
{
    std::vector<float> minPhaseDeg;        // wrapped to [-180, 180)
    std::vector<float> excessPhaseDeg;     // measured minus minimum, wrapped to [-180, 180)
    std::vector<float> excessGroupDelayMs; // of the unwrapped excess phase
    float delayMs = 0.0f;                  // median excess group delay, 200 Hz to 5 kHz
    bool valid = false;
};

// Minimum phase in radians for a dB curve on linear bins from 0 Hz to fs/2;
// empty with fewer than 4 bins or no finite value. Non-finite bins count as the
// floor (320 dB below the top).
std::vector<float> computeMinimumPhase (const std::vector<float>& magnitudeDb);

PhaseDecomposition computePhaseDecomposition (const std::vector<float>& magnitudeDb, const std::vector<float>& phaseDeg,
                                              double sampleRate);
