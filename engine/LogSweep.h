#pragma once
// Exponential sine sweep with its inverse filter, and the deconvolution of a
// recorded sweep into an impulse response.

#include <vector>

class FftWorkspace;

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

// Sweep from f1 to f2 (f2 > f1 > 0) lasting durationMs, at least 16 samples long. Its last
// 1/20 octave fades out with a half cosine and the inverse filter's first samples carry the same
// taper: a sweep that stops at full amplitude leaves a copy of the inverse filter after the peak.
// The start stays unfaded, which would cost level at the bottom of the band.
// Unusable arguments give a sweep with empty vectors.
LogSweep makeLogSweep (double sampleRate, int durationMs, double f1, double f2);

// Length of that fade-out in samples: L ln2 / 20 seconds (L = T / ln(f2 / f1)), rounded, at most n.
int logSweepFadeOutSamples (double sampleRate, double durationSeconds, double f1, double f2, int n);

// Impulse response of a recording that starts when playback of `sweep` starts.
// The recording must be at least as long as the sweep.
SweepImpulse deconvolveSweep (const std::vector<float>& recording, const LogSweep& sweep);

// The same, with the transforms and buffers of `workspace` and the result written into `out`,
// whose impulse keeps its capacity: repeated at one size it touches no new memory.
void deconvolveSweep (const std::vector<float>& recording, const LogSweep& sweep, FftWorkspace& workspace,
                      SweepImpulse& out);
