#pragma once
// Room-acoustic figures from an impulse response that starts at its direct
// sound: Schroeder decay curve, decay-line fits (EDT, T20, T30), clarity and
// definition, per-octave decay times and an approximate speech transmission index.
// Times are milliseconds.

#include <vector>

struct DecayFit
{
    float decayMs = 0.0f; // extrapolated to -60 dB
    bool valid = false;
    float r2 = 0.0f;
};

struct ClarityFigures
{
    float c50Db = 0.0f;
    float c80Db = 0.0f;
    float d50Pct = 0.0f;
    float tsMs = 0.0f;
};

struct BandDecayResult
{
    float centreHz = 0.0f;
    float t20Ms = 0.0f;
    float t30Ms = 0.0f;
    bool t20Valid = false;
    bool t30Valid = false;
};

struct StiResult
{
    float sti = 0.0f;
    const char* rating = "N/A"; // "Excellent", "Good", "Fair", "Poor", "Bad" or "N/A"
};

// Backward-integrated energy in dB relative to the total; starts at exactly 0 dB.
// Empty for no samples or non-finite ones; all zeros for silence.
std::vector<float> schroederDecayDb (const float* ir, int count);

// Least-squares line over the stretch of the curve from its first value at or
// below startDb to its first value at or below endDb, within maxCount values.
DecayFit fitDecayLine (const std::vector<float>& decayDb, double sampleRate, float startDb, float endDb, int maxCount);

ClarityFigures computeClarity (const float* ir, int count, double sampleRate);

// T20 and T30 per octave band from 63 Hz up to 0.45 of the sample rate.
std::vector<BandDecayResult> computeBandDecays (const float* ir, int count, double sampleRate, int maxCount);

StiResult computeSti (const float* ir, int count, double sampleRate);

// The rating word for an index: Excellent from 0.75, Good from 0.6, Fair from
// 0.45, Poor from 0.3, else Bad.
const char* stiRating (double sti);
