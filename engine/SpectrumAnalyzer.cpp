#include "engine/SpectrumAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
constexpr float emptyDb = -120.0f;

int roundUpToPowerOfTwo (int requested)
{
    int order = 2;
    while (order < 20 && (1 << order) < requested)
        ++order;
    return 1 << order;
}

// fftData as complex values: the transform's input (size values) followed by its output.
juce::dsp::Complex<float>* complexView (std::vector<float>& data) noexcept
{
    return reinterpret_cast<juce::dsp::Complex<float>*> (data.data ());
}

int orderOf (int size)
{
    int order = 0;
    while ((1 << order) < size)
        ++order;
    return order;
}
} // namespace

SpectrumAnalyzer::SpectrumAnalyzer (int requestedSize)
    : size (roundUpToPowerOfTwo (requestedSize)), ring (1, size), window ((size_t) size),
      fft (std::make_unique<juce::dsp::FFT> (orderOf (size))), fftData ((size_t) size * 4, 0.0f)
{
    ring.clear ();

    double sumSquares = 0.0;
    for (int i = 0; i < size; ++i)
    {
        const double w = 0.5 * (1.0 - std::cos (2.0 * juce::MathConstants<double>::pi * i / (size - 1)));
        window[(size_t) i] = (float) w;
        sumSquares += w * w;
    }
    windowGain = (float) (1.0 / std::sqrt (2.0 * sumSquares / size));

    for (auto& slot : slots)
    {
        slot.values = std::make_unique<std::atomic<float>[]> ((size_t) getNumBins ());
        for (int i = 0; i < getNumBins (); ++i)
            slot.values[(size_t) i].store (emptyDb, std::memory_order_relaxed);
    }
}

void SpectrumAnalyzer::pushSamples (const float* data, int n) noexcept
{
    if (data == nullptr || n <= 0)
        return;

    // A reset owns the analyser right now: drop this block rather than wait on the audio thread.
    if (writing.exchange (true, std::memory_order_acquire))
        return;

    ringClear = false;

    const int m = std::min (size, n);
    const float* source = data + (n - m);
    float* dest = ring.getWritePointer (0);
    // A NaN or infinite sample from upstream would spoil every spectrum for a whole window: it enters as 0.
    for (int i = 0; i < m; ++i)
    {
        const float x = source[i];
        dest[writeIndex] = std::isfinite (x) ? x : 0.0f;
        writeIndex = (writeIndex + 1) & (size - 1);
    }
    filled = std::min (size, filled + m);

    if (filled == size)
    {
        // Oldest sample first, windowed straight into the transform's input as real parts.
        auto* frame = complexView (fftData);
        const int tail = size - writeIndex;
        for (int j = 0; j < tail; ++j)
            frame[j] = {dest[writeIndex + j] * window[(size_t) j], 0.0f};
        for (int j = tail; j < size; ++j)
            frame[j] = {dest[j - tail] * window[(size_t) j], 0.0f};
        computeSpectrum ();
    }

    writing.store (false, std::memory_order_release);
}

void SpectrumAnalyzer::computeSpectrum () noexcept
{
    // The complex transform from one half of fftData into the other: the FFT library's in-place
    // real transform takes scratch memory on every call, which the audio thread must not do.
    const auto* frame = complexView (fftData);
    auto* bins = complexView (fftData) + size;
    fft->perform (frame, bins, false);

    const bool publishB = !front.load (std::memory_order_relaxed);
    Slot& slot = slots[publishB ? 1 : 0];
    const float scale = windowGain / ((float) size * 0.5f);

    beginWrite (slot);
    for (int i = 0; i < getNumBins (); ++i)
    {
        // Scaled before squaring, so only a bin louder than 1e19 full scale could overflow. The 1e-20 power
        // floor is the 1e-10 amplitude floor.
        const float re = bins[i].real () * scale;
        const float im = bins[i].imag () * scale;
        slot.values[(size_t) i].store (10.0f * std::log10 (std::max (1e-20f, re * re + im * im)),
                                       std::memory_order_relaxed);
    }
    endWrite (slot);

    front.exchange (publishB, std::memory_order_acq_rel);
    publishCount.fetch_add (1, std::memory_order_release);
    ready.store (true, std::memory_order_release);
}

void SpectrumAnalyzer::beginWrite (Slot& slot) noexcept
{
    slot.sequence.store (slot.sequence.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
}

void SpectrumAnalyzer::endWrite (Slot& slot) noexcept
{
    slot.sequence.store (slot.sequence.load (std::memory_order_relaxed) + 1, std::memory_order_release);
}

bool SpectrumAnalyzer::readSpectrum (std::vector<float>& out) const
{
    if (!ready.load (std::memory_order_acquire))
        return false;

    copyPublished (out);
    return true;
}

void SpectrumAnalyzer::copyPublished (std::vector<float>& out) const
{
    const int bins = getNumBins ();
    out.resize ((size_t) bins);

    for (;;)
    {
        const Slot& slot = slots[front.load (std::memory_order_acquire) ? 1 : 0];
        const uint32_t before = slot.sequence.load (std::memory_order_acquire);
        if ((before & 1u) == 0)
        {
            for (int i = 0; i < bins; ++i)
                out[(size_t) i] = slot.values[(size_t) i].load (std::memory_order_relaxed);
            std::atomic_thread_fence (std::memory_order_acquire);
            if (slot.sequence.load (std::memory_order_relaxed) == before)
                return;
        }
        // The writer refilled this slot while we copied it: take the newer one.
        std::this_thread::yield ();
    }
}

void SpectrumAnalyzer::reset () noexcept
{
    // A push holds the analyser for at most one transform.
    while (writing.exchange (true, std::memory_order_acquire))
        std::this_thread::yield ();

    ready.store (false, std::memory_order_release);

    if (!ringClear)
    {
        ring.clear ();
        ringClear = true;
    }
    writeIndex = 0;
    filled = 0;

    for (auto& slot : slots)
    {
        beginWrite (slot);
        for (int i = 0; i < getNumBins (); ++i)
            slot.values[(size_t) i].store (emptyDb, std::memory_order_relaxed);
        endWrite (slot);
    }

    writing.store (false, std::memory_order_release);
}
