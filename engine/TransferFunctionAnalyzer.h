#pragma once
// Dual-channel transfer function (played reference against the microphone): the audio
// thread pushes both streams into lock-free rings, a worker thread analyses overlapping
// frames and publishes magnitude, phase, coherence, group delay and a windowed impulse.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <semaphore.h>

namespace juce::dsp
{
class FFT;
}

struct TransferFunctionResult
{
    std::vector<float> impulse;     // cut around its peak, largest magnitude 1 (sign kept)
    std::vector<float> magnitudeDb; // N/2 + 1 bins, bin k at k * fs / N Hz
    std::vector<float> phaseDeg;    // -180..180
    std::vector<float> coherence;   // 0..1
    std::vector<float> groupDelayMs;
    float delayMs = 0.0f;   // the measurement's delay behind the reference
    float peakMs = 0.0f;    // refined peak position within the aligned frame (negative when it leads)
    float peakIndex = 0.0f; // index of the peak inside `impulse`
    double sampleRate = 48000.0;
    bool valid = false;
};

// The analysis settings, handed to the worker as one set.
struct TransferFunctionSettings
{
    static constexpr int minFftOrder = 4;
    static constexpr int maxFftOrder = 17;

    int fftOrder = 14;       // N = 2^fftOrder, clamped to minFftOrder..maxFftOrder when used
    float averaging = 0.95f; // weight of the old average once two frames are averaged
    int minFrames = 20;      // frames averaged before the first result
    float preMs = 5.0f;      // impulse window before the peak
    float postMs = 150.0f;   // impulse window after the peak
    int window = 0;          // 0 Hann, 1 Hamming, 2 Blackman, 3 rectangular, other Hann
    double sampleRate = 48000.0;

    int clampedFftOrder () const noexcept;
};

// The running state of one analysis: averaged spectra, frame count, the delay found,
// and cached transforms and scratch buffers. Owned by whoever calls computeTransferFunction.
struct TransferFunctionState
{
    TransferFunctionState ();
    ~TransferFunctionState ();

    std::vector<double> crossRe, crossIm, referencePower, measurementPower;
    int framesAveraged = 0;
    int foundDelay = -1; // lag in samples, -1 = not searched yet

    // Restarts the average and the delay search.
    void reset ();

    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> bufferX, bufferY, bufferW, windowTable, magnitude;
    int windowKind = -1;
};

// Analyses one frame pair of N = 2^settings.clampedFftOrder() samples each (x reference,
// y measurement, taken at the same time). Returns true and fills `out` once `minFrames`
// frames are averaged. x[-referenceHistory .. -1] are the reference samples before the frame:
// the reference is aligned by reading it the found lag earlier, so a long round trip still
// compares whole frames; only a lag beyond that history leaves the frame's start unaligned.
bool computeTransferFunction (const float* x, const float* y, const TransferFunctionSettings& settings,
                              TransferFunctionState& state, TransferFunctionResult& out, int referenceHistory = 0);

// Lag (0 or more samples) by which y follows x, from a phase-transform cross-correlation
// of the whole frame (the largest power of two within length), searched up to
// min(0.3 s, half the frame). The peak is searched by magnitude so an inverted path is
// found too; its sign goes to `polarity` (+1 or -1) when given.
int findDelayGccPhat (const float* x, const float* y, int length, double sampleRate, int* polarity = nullptr);

class TransferFunctionAnalyzer
{
public:
    static constexpr int ringSize = 1 << 18;

    ~TransferFunctionAnalyzer ();

    // Audio thread: copies the block into the rings (only while enabled) and wakes the worker.
    void pushSamples (const float* reference, const float* measurement, int n) noexcept;

    // Clears resultReady and copies the last published result.
    void getResult (TransferFunctionResult& out);

    // Restarts counting, averaging and the delay search. Carried out by the worker before
    // its next frame; a frame already in analysis publishes nothing afterwards.
    void reset ();

    // Stops and joins the worker.
    void stop ();

    // Settings reach the worker as one consistent set, read once per frame.
    void setSettings (const TransferFunctionSettings& newSettings);
    TransferFunctionSettings getSettings () const;

    // Wake-ups with new samples that the worker has finished (analysed, skipped or published).
    // A caller that drives the audio itself can wait for it to advance after each block, so
    // the worker sees every frame at the same point on any machine.
    uint64_t getWakeUpsServed () const noexcept { return wakeUpsServed.load (std::memory_order_acquire); }

    std::atomic<bool> resultReady{false};
    std::atomic<bool> enabled{false};

private:
    TransferFunctionAnalyzer ();
    friend std::unique_ptr<TransferFunctionAnalyzer> createTransferFunctionAnalyzer ();

    void workerLoop ();

    mutable std::mutex settingsMutex;
    TransferFunctionSettings settings;

    std::vector<float> referenceRing, measurementRing;
    std::atomic<int64_t> writeCount{0};
    int64_t analysedCount = 0;

    TransferFunctionState state;
    TransferFunctionResult result;
    std::mutex resultMutex;
    uint64_t resetGeneration = 0; // guarded by resultMutex
    int64_t resetPosition = 0;    // writeCount at the last reset, guarded by resultMutex

    std::atomic<bool> running{true};
    // Raised by a push; the push that raises it from false posts one wake-up. The semaphore keeps
    // a post made before the worker waits, so no wake-up is lost and the audio thread takes no lock.
    std::atomic<bool> newData{false};
    std::atomic<uint64_t> wakeUpsServed{0};
    sem_t wakeUp;
    std::thread worker;
};

// A new analyser with the default settings, its rings allocated and its worker running.
std::unique_ptr<TransferFunctionAnalyzer> createTransferFunctionAnalyzer ();
