#pragma once
// The crossover page's record of one channel and the magnitude response it plots: the analog
// prototype of the engine's preview filters (same section counts and Qs, engine/OutputChain.h).
// The engine's digital sections follow it at the corner and fall faster towards Nyquist.

#include "engine/OutputChain.h"

#include <vector>

// A channel's crossover record: high-pass and low-pass filter (0 Hz: none),
// slopes 12, 24 or 48 dB/oct, types as CrossoverType, and its parametric bands.
struct XoverSettings
{
    float hpHz = 0.0f;
    int hpSlope = 24;
    int hpType = crossoverLinkwitzRiley;
    float lpHz = 0.0f;
    int lpSlope = 24;
    int lpType = crossoverLinkwitzRiley;
    std::vector<PeqBand> peq;
};

// The response is drawn on the bins of a 16384-point FFT: 8193 points from 0 Hz to half the rate.
constexpr int xoverResponseFftSize = 16384;
constexpr int xoverResponsePoints = xoverResponseFftSize / 2 + 1;

// Level in dB at hz of a high-pass or low-pass cascade of second-order analog sections sharing the corner
// cutoffHz, with the engine's section count and Qs for the slope and type. 0 dB when cutoffHz <= 0.
float analogCrossoverDb (float hz, float cutoffHz, int slopeDbPerOct, int type, bool highPass) noexcept;

// Level in dB at hz of an analog peaking band: exactly its gain at the centre, 0 dB far from it.
float analogPeakingDb (float hz, const PeqBand& band) noexcept;

// The rate the response is drawn for: the given one when above 0, else 48000.
double xoverResponseRate (double sampleRate) noexcept;

// The 8193 frequencies k * rate / 16384.
std::vector<float> xoverResponseFrequencies (double sampleRate);

// The 8193 levels of high-pass, low-pass and every band together at those frequencies; 0 dB at 0 Hz.
std::vector<float> xoverResponseDb (const XoverSettings& settings, double sampleRate);
