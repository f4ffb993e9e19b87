#pragma once
// Short-time spectra of an impulse response for the waterfall view.

#include <juce_core/juce_core.h>

#include <vector>

struct WaterfallSizes
{
    int hop = 0;        // samples between slice starts
    int fftSize = 1024; // N
    float minHz = 20;   // lowest analysis frequency F
};

// Hop, FFT size (smallest power of two ≥ 4 × hop, 1024 … 8192) and lowest frequency.
WaterfallSizes waterfallSizes (float sliceMs, double sampleRate);

struct WaterfallData
{
    std::vector<std::vector<float>> slices; // dB per analysis frequency, strongest cell 0 dB
    std::vector<float> freqs;               // 61 log-spaced frequencies F … 20 kHz
    float sliceMs = 0;
    WaterfallSizes sizes;
};

// At most spanMs / sliceMs slices, fewer when the impulse response ends sooner; none for an empty one.
WaterfallData computeWaterfall (const std::vector<float>& ir, double sampleRate, float sliceMs, float spanMs);

// "50 slices  |  10 ms/slice  |  2048-pt window (47 Hz min)".
juce::String waterfallStatusText (const WaterfallData& data);

// What the phase strip and the info label show for a phase mode
// (1 measured, 2 minimum, 3 excess).
struct PhaseView
{
    bool clearStrip = false;     // no phase at all: the strip is emptied
    std::vector<float> phaseDeg; // otherwise the curve to show
    bool updateInfo = false;     // false: the info label keeps its text
    juce::String info;           // "지연 보정 +1.250 ms" in modes 2 and 3, else empty
};

PhaseView computePhaseView (const std::vector<float>& magDb, const std::vector<float>& phaseDeg, double sampleRate,
                            int phaseMode);
