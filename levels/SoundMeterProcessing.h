#pragma once
// The sound meter's plain math between the analysers and its charts: averaging of the
// microphone spectrum, the analyser settings its boxes choose, the processing of each
// transfer-function result for display, and the banding of a spectrum into a spectrogram row.

#include "engine/TransferFunctionAnalyzer.h"

#include <deque>
#include <vector>

class MicCalibration;

// Averaging of successive microphone spectra (dB per linear bin). Mode ids: 1 LPF, 2 FIFO, 3 Off;
// amount ids 1..6: "0.25Hz/4", "0.5Hz/8", "1Hz/16", "FIFO 32", "FIFO 64", "FIFO 100".
class SpectrumAveraging
{
public:
    // The one-pole smoother's weight of a new spectrum at 15 updates a second.
    static float lpfAlpha (int amountId);
    // Spectra in the moving mean.
    static int fifoLength (int amountId);

    void clear ();
    // Adds one spectrum and returns the average to show.
    const std::vector<float>& add (const std::vector<float>& spectrumDb, int modeId, int amountId);

private:
    std::vector<float> lpf, latest;
    std::deque<std::vector<float>> fifo;
};

// The analyser settings of the FFT-size box (ids 1..5 for orders 12..16), the averaging-mode box
// and the window box (ids 1..4: Hann, Hamming, Blackman, rectangular) at a rate.
TransferFunctionSettings soundMeterAnalyserSettings (int fftSizeId, int averagingModeId, int windowId,
                                                     double sampleRate);

// Points per octave of the smoothing box ("ppo:off", "ppo:6", "ppo:12", "ppo:24"); 0 = none.
int smoothingPointsPerOctave (int smoothingId);

// One transfer-function result as the charts show it.
struct SoundMeterCurves
{
    std::vector<float> impulse, magnitude, phase, coherence, groupDelay;
    float delayMs = 0.0f;
    float peakSample = 0.0f;
};

// Magnitude corrected by the microphone calibration, smoothed to 1/N octave and offset; phase
// with the impulse peak's linear phase removed and, with smoothing, smoothed weighted by the
// coherence. Nothing is written for an invalid result (false).
bool processTransferResult (const TransferFunctionResult& result, int pointsPerOctave, float magnitudeOffsetDb,
                            const MicCalibration& calibration, double sampleRate, SoundMeterCurves& out);

// A spectrogram row: with bandsPerOctave > 0 and more than 8 bins, the largest value of each
// log band from 20 Hz to 20 kHz (bins of sampleRate / 2 / (n - 1) Hz); otherwise the first 512 values.
std::vector<float> spectrogramRow (const std::vector<float>& spectrumDb, int bandsPerOctave, double sampleRate);
