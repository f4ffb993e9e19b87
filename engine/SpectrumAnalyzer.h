#pragma once
// Single-channel magnitude spectrum in dB per linear FFT bin (Hann window), computed on the audio thread for
// every pushed block once a full window is held, and handed to readers on other threads without a lock.
//
// Hand-over: two slots, each guarded by a sequence counter that is odd while the slot is being written. The
// writer fills the unpublished slot, then flips `front`; a reader copies the slot that `front` names and keeps
// the copy only when that slot's counter was even and unchanged across the copy, otherwise it copies again.
// A reader therefore never keeps a frame that the writer was refilling underneath it.

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct fftwf_plan_s;

class SpectrumAnalyzer
{
public:
    // The size is rounded up to a power of two, at least 4 and at most 2^20.
    // Plans the transform: message thread (or any thread but the audio thread).
    explicit SpectrumAnalyzer (int requestedSize);
    ~SpectrumAnalyzer ();

    // Audio thread. Allocation-free and lock-free; a null block or n <= 0 does nothing. Only the newest N
    // samples of a block count; once N samples are held, each call publishes one spectrum of the newest N.
    void pushSamples (const float* data, int n) noexcept;

    // Any thread: false while nothing has been published since construction or the last reset; otherwise
    // copies the published spectrum (N/2 + 1 values) into out and returns true.
    bool readSpectrum (std::vector<float>& out) const;

    // Any thread: copies the published slot whether or not a spectrum has arrived (-120 dB after a reset).
    void copyPublished (std::vector<float>& out) const;

    // Back to empty: ring cleared, nothing published, both slots -120 dB. Waits (briefly) for a push that is
    // running; a push that arrives meanwhile is dropped.
    void reset () noexcept;

    int getNumBins () const noexcept { return size / 2 + 1; }

    // Spectra published since construction; a reader can tell from it whether a new one arrived.
    uint32_t getPublishCount () const noexcept { return publishCount.load (std::memory_order_acquire); }

    // N, the transform size.
    const int size;

private:
    struct Slot
    {
        std::unique_ptr<std::atomic<float>[]> values;
        std::atomic<uint32_t> sequence{0};
    };

    // Hands FFTW's buffers and plans back to it.
    struct FftwRelease
    {
        void operator() (float* buffer) const noexcept;
        void operator() (fftwf_plan_s* plan) const noexcept;
    };

    // Transforms the windowed frame and publishes its spectrum.
    void computeSpectrum () noexcept;
    void beginWrite (Slot& slot) noexcept;
    void endWrite (Slot& slot) noexcept;

    juce::AudioBuffer<float> ring;
    bool ringClear = true;
    int writeIndex = 0;
    int filled = 0;
    std::vector<float> window;
    float windowGain = 1.0f;
    // The windowed frame (N floats, oldest sample first) and its transform (N/2 + 1 complex values,
    // interleaved), both aligned as FFTW's vector code wants; the plan is made once for exactly these two.
    std::unique_ptr<float, FftwRelease> windowed;
    std::unique_ptr<float, FftwRelease> bins;
    std::unique_ptr<fftwf_plan_s, FftwRelease> plan;
    Slot slots[2]; // spectrumA, spectrumB
    std::atomic<bool> ready{false};
    std::atomic<bool> front{false};   // false: slot A is published; true: slot B
    std::atomic<bool> writing{false}; // held by a push or a reset, never waited for by a push
    std::atomic<uint32_t> publishCount{0};
};
