#pragma once
// Exponential sine sweep with its inverse filter, and the deconvolution of a
// recorded sweep into an impulse response.

#include <vector>

struct LogSweep
{
    std::vector<float> sweep;   // N samples at peak amplitude 1
    std::vector<float> inverse; // N samples of the inverse filter
    double sampleRate = 48000.0;
    double durationSeconds = 0.0; // the requested duration, also when N was raised to its minimum
    double f1 = 0.0;
    double f2 = 0.0;
};

struct SweepImpulse
{
    std::vector<float> ir; // length = FFT size of the deconvolution; empty when invalid
    int peakIndex = 0;
    float refinedPeak = 0.0f;
    bool valid = false;
    double sampleRate = 48000.0;
};

// Sweep from f1 to f2 (f2 > f1 > 0) lasting durationMs, at least 16 samples long.
// Unusable arguments give a sweep with empty vectors.
LogSweep makeLogSweep (double sampleRate, int durationMs, double f1, double f2);

// Impulse response of a recording that starts when playback of `sweep` starts.
// The recording must be at least as long as the sweep.
SweepImpulse deconvolveSweep (const std::vector<float>& recording, const LogSweep& sweep);
