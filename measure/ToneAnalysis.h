#pragma once
// Steady-tone distortion analysis: THD from the 2nd to the 10th harmonic and
// SMPTE intermodulation sidebands, from a block of recorded samples.

#include <juce_core/juce_core.h>

#include <vector>

// One harmonic (THD) or one sideband pair (IMD).
struct ToneBar
{
    int32_t order = 0;     // harmonic k (2 … 10) or sideband order k (1 … 4)
    float frequencyHz = 0; // k × f1, or the upper sideband f_high + k × f_low
    float amplitude = 0;   // in spectrum units
    float levelDb = 0;     // against the reference tone
    float percent = 0;     // against the reference tone
};

struct ToneAnalysisResult
{
    float percent = 0; // total THD or IMD
    std::vector<ToneBar> bars;
};

// Hann-windowed, zero-padded magnitude spectrum of one analysis block.
struct ToneSpectrum
{
    std::vector<float> magnitude; // bins 0 … M/2, amplitude-scaled by 2 / N
    int fftSize = 0;              // M
    float binWidth = 0;           // fs / M
    float sampleRate = 0;
};

ToneSpectrum computeToneSpectrum (const float* samples, int numSamples, double sampleRate);

// Amplitude of a tone: root of the summed power of the bins within ±0.5 % of f
// (at least ±2 bins), bin 0 excluded.
float toneAmplitude (const ToneSpectrum& spectrum, float frequencyHz);

ToneAnalysisResult analyseTHD (const ToneSpectrum& spectrum, float frequencyHz);
ToneAnalysisResult analyseIMD (const ToneSpectrum& spectrum, float highHz, float lowHz);

// "THD = 0.123%  |  -58.2 dB" or "IMD(SMPTE) = …".
juce::String toneResultText (bool imd, float totalPercent);

// Linear peak for the output level choice (1 … 4 = -6, -12, -18, -24 dBFS); ids outside are clamped.
float toneLevelAmplitude (int levelId);
