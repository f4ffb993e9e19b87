#pragma once
// From one recorded log sweep to a channel's impulse excerpt, arrival delay, polarity, SNR and
// calibrated magnitude and phase. Plain functions: no device, no component, callable from tests.

#include "engine/FftWorkspace.h"
#include "engine/LogSweep.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// One measured channel as the sweep page stores it.
struct SweepResult
{
    std::vector<float> ir;          // excerpt from 5 ms before the peak to 250 ms after it, peak sample +-1
    std::vector<float> magDb;       // displayed magnitude (from rawMagDb by the page's display settings)
    std::vector<float> phaseDeg;    // displayed phase
    std::vector<float> rawMagDb;    // calibrated magnitude per FFT bin, 0 dB at the bin at or below 1 kHz
    std::vector<float> rawPhaseDeg; // phase per bin with the peak's position in the excerpt removed, [-180, 180)
    float arrivalMs = 0.0f;         // refined peak position inside ir
    float delayMs = 0.0f;           // arrival at the microphone after the latency correction
    float snrDb = 0.0f;
    bool polarityNormal = true;
    float polarityConfidence = 0.0f;
    double sampleRate = 48000.0;
    bool visible = true;
};

// The loopback calibration: the round trip of the interface itself, measured with output cabled to input.
// Kept in memory only: lost when the application ends.
struct LoopbackCalibration
{
    bool loopbackValid = false;
    float loopbackLatencyMs = 0.0f;
    double loopbackSampleRate = 0.0;
    juce::String loopbackDeviceName;
};

// The latency to subtract from a raw arrival: the loopback calibration when it was made on this device at
// this sample rate, otherwise the driver's reported input plus output latency.
float chooseLatencyMs (const LoopbackCalibration& loopback, double sampleRate, const juce::String& currentDeviceName,
                       int inputLatencySamples, int outputLatencySamples);

// Samples to record for a sweep of lengthMs: the sweep plus at least half a second of tail.
int sweepCaptureTarget (double sampleRate, int lengthMs);

// Polarity of the peak at index q of an excerpt, and how sure it is: 1 - (largest opposite-sign sample
// from 1 ms before to 2 ms after the peak) / |peak|; 0 when the peak is about 0.
void measurePolarity (const std::vector<float>& excerpt, int q, double sampleRate, bool& normal, float& confidence);

// How clearly a sweep stands out of its recording: the deconvolved peak h[peakIndex] against the RMS
// of the response where the recording covers the whole inverse filter (indices sweepLength - 1 to
// recordingLength - 1), the 250 ms around the peak left out. Noise alone reads about 12 to 15 dB
// (its peak is only the largest of many noise samples); a heard sweep reads about its SNR.
// Infinity when no such samples remain to compare with.
float sweepDetectionDb (const std::vector<float>& h, int peakIndex, int recordingLength, int sweepLength,
                        double sampleRate);

// Below this detection figure, and with a page SNR below sweepAlwaysHeardSnrDb, the sweep was not heard.
constexpr float sweepHeardDetectionDb = 17.0f;
constexpr float sweepAlwaysHeardSnrDb = 20.0f;

// Adds the microphone correction to a dB curve given per linear FFT bin (0 .. sampleRate / 2).
using MicCorrection = std::function<void (std::vector<float>& magnitudeDb, double sampleRate)>;

struct SweepAnalysis
{
    enum class Status
    {
        ok,
        recordingTooShort, // fewer samples than the sweep
        noSignal           // a silent or unplugged microphone, or a recording where the sweep was not heard
    };

    Status status = Status::recordingTooShort;
    float detectionDb = 0.0f;  // sweepDetectionDb of the recording
    float rawArrivalMs = 0.0f; // arrival with nothing subtracted (what a loopback calibration keeps)
    int fftSize = 0;
    int peakIndex = 0;
    float refinedPeak = 0.0f;
    int excerptStart = 0;
    int kiloHertzBin = 0;
    SweepResult result; // raw curves; magDb and phaseDeg start as copies of them

    bool ok () const { return status == Status::ok; }
};

// The analysis of one recording that starts when playback of `sweep` starts. latencyMs comes from
// chooseLatencyMs; correction may be empty (no microphone calibration).
SweepAnalysis analyseSweepRecording (const std::vector<float>& recording, const LogSweep& sweep, double sampleRate,
                                     float latencyMs, const MicCorrection& correction);

// What the analysis keeps between recordings: its transforms, scratch buffers and the full impulse.
// Repeated analyses of one size through the same workspace touch no new memory beyond their result.
struct SweepAnalysisWorkspace
{
    FftWorkspace fft;
    SweepImpulse impulse;
};

SweepAnalysis analyseSweepRecording (const std::vector<float>& recording, const LogSweep& sweep, double sampleRate,
                                     float latencyMs, const MicCorrection& correction,
                                     SweepAnalysisWorkspace& workspace);
