#pragma once
// The room-acoustics page's steps from one analyser impulse window to its decay
// figures: which samples form the decay tail, how far the fits may reach before the
// analyser's fade-out, and the broadband Schroeder curve with EDT, T20 and T30.
// The curve, fit, clarity, band and STI formulas themselves live in engine/DecayAnalysis.

#include "engine/DecayAnalysis.h"

#include <optional>
#include <vector>

// The samples of an impulse window from its peak (the direct sound) to its end.
struct DecayTail
{
    int start = 0; // index of the peak in the window
    int count = 0; // samples from the peak to the window's end
};

// Tails shorter than this give no figures at all.
constexpr int minDecayTailSamples = 16;

// A broadband T20 or T30 whose line fits the decay curve worse than this is no
// figure: a high noise floor bends the curve and stretches the time.
constexpr float minBroadbandFitR2 = 0.99f;

// Nothing for an invalid result, an empty window or a tail under minDecayTailSamples.
// The peak position is truncated and clamped into the window.
std::optional<DecayTail> selectDecayTail (const std::vector<float>& window, float peakPosition, bool resultValid);

// Tail samples the fits may use: the tail less the analyser's fade-out of
// min(window / 4, post-peak samples / 4), clamped to 0..tail.
int decayFitLimit (int windowLength, int tailLength, float irLengthMs, double sampleRate);

// Tail samples before the decay sinks into the noise, within fitLimit: the noise is the
// mean energy of the last tenth of those samples, and the limit is the start of the first
// 10 ms block whose mean energy is no more than twice that (the decay no longer above the
// noise). fitLimit when no block gets there or no noise can be taken.
int decayNoiseLimit (const float* tail, int count, double sampleRate, int fitLimit);

struct DecayFigures
{
    std::vector<float> decayDb; // Schroeder curve of the tail, 0 dB at the peak
    DecayFit edt, t20, t30;
};

// EDT (0..-10 dB), T20 (-5..-25 dB) and T30 (-5..-35 dB) on the tail's Schroeder
// curve, each fit within fitLimit points; EDT also within decayNoiseLimit, so a curve that
// only reaches -10 dB in the noise gives no EDT. T20 and T30 below minBroadbandFitR2 are invalid.
DecayFigures computeDecayFigures (const float* tail, int count, double sampleRate, int fitLimit);
