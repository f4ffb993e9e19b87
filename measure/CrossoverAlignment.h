#pragma once
// Alignment of two measured drivers around their crossover: both responses on a common
// log-frequency grid, the band where they overlap, the level of their complex sum there,
// and the search for the delay and polarity of the second driver that make that sum loudest.

#include <vector>

// One driver resampled for alignment; all three vectors have the same length (320, or 0 when
// the measurement was too short to use).
struct AlignResponse
{
    std::vector<float> freqsHz;
    std::vector<float> magnitude; // linear
    std::vector<float> phaseRad;
};

constexpr int alignGridPoints = 320;

// Nearest FFT bin (never bin 0) at 320 log-spaced frequencies from 20 Hz to 20 kHz.
// magDb and phaseDeg run over the linear bins 0 .. sampleRate / 2.
AlignResponse buildAlignResponse (const std::vector<float>& magDb, const std::vector<float>& phaseDeg,
                                  double sampleRate);

// First and last grid frequency where both drivers lie within 15 dB of their own maximum and
// within 10 dB of each other. Both 0 when no point qualifies; usable only when hiHz > loHz.
struct OverlapBand
{
    float loHz = 0.0f, hiHz = 0.0f;
    bool usable () const { return hiHz > loHz; }
};
OverlapBand findOverlapBand (const AlignResponse& a, const AlignResponse& b);

// Mean linear magnitude of a + b over the band, b delayed by delayMs and inverted when asked;
// -1e9 when nothing can be summed. Two results compare as 20 log10 of their ratio.
float overlapSumLevel (const AlignResponse& a, const AlignResponse& b, float delayMs, bool invert, float loHz,
                       float hiHz);

// Gain in dB of one sum level over another.
float sumGainDb (float level, float reference);

// The best delay (-3 .. +3 ms in 0.01 ms steps) and polarity of b over the band. On a tie the
// earlier candidate stays: normal polarity before inverted, the more negative delay first.
struct AlignSearchResult
{
    float delayMs = 0.0f;
    bool inverted = false;
    float level = -1e9f;
};
AlignSearchResult searchAlignment (const AlignResponse& a, const AlignResponse& b, float loHz, float hiHz);
