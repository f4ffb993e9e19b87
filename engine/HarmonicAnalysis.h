#pragma once
// Harmonic distortion of one exponential-sweep measurement: the k-th harmonic's
// impulse response lies ln(k) * L seconds before the linear one.

#include <vector>

#include "engine/LogSweep.h"

struct DistortionResult
{
    bool valid = false;
    std::vector<float> freqs; // kept analysis frequencies, ascending
    std::vector<float> thdPct;
    std::vector<float> h2Pct;
    std::vector<float> h3Pct;
    std::vector<float> h4Pct;
    std::vector<float> h5Pct;
    std::vector<float> rubBuzzPct; // harmonics 6 to 10
    float worstThdPct = 0.0f;
    float worstThdHz = 0.0f;
    float worstRubPct = 0.0f;
    float worstRubHz = 0.0f;
    float noiseFloorPct = 0.0f;
    float firstHz = 0.0f;
    float lastHz = 0.0f;
    float bandStartHz = 0.0f;
    bool insufficient = false; // analysed, but fewer than 5 frequencies kept
};

DistortionResult analyzeHarmonics (const SweepImpulse& impulse, const LogSweep& sweep);

// Unscaled magnitudes (fftSize / 2 + 1 bins) of a Hann-windowed excerpt of the
// impulse response around `centre`; empty when the excerpt holds 8 samples or fewer.
std::vector<float> segmentSpectrum (const SweepImpulse& impulse, int centre, int halfWidth, int fftSize);

// The larger of the two bins around hz; 0 outside the spectrum.
float spectrumValueAt (const std::vector<float>& spectrum, double hz, double binHz);
