#include "engine/SpectrumAnalyzer.h"

#include "engine/FftwPlanner.h"

#include <fftw3.h>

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

float* allocateZeroed (size_t count)
{
    auto* buffer = fftwf_alloc_real (count);
    if (buffer == nullptr)
        throw std::bad_alloc ();
    std::fill (buffer, buffer + count, 0.0f);
    return buffer;
}
} // namespace

SpectrumAnalyzer::SpectrumAnalyzer (int requestedSize)
    : size (roundUpToPowerOfTwo (requestedSize)), ring (1, size), window ((size_t) size),
      windowed (allocateZeroed ((size_t) size)), bins (allocateZeroed ((size_t) size + 2))
{
    ring.clear ();

    // A real-to-complex plan between the analyser's own two buffers: out of place, it runs without taking
    // memory at any size, and it is executed only on these buffers, so it may rely on their alignment.
    makeFftwPlannerThreadSafe ();
    plan.reset (
        fftwf_plan_dft_r2c_1d (size, windowed.get (), reinterpret_cast<fftwf_complex*> (bins.get ()), FFTW_ESTIMATE));
    if (plan == nullptr)
        throw std::bad_alloc ();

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

SpectrumAnalyzer::~SpectrumAnalyzer () = default;

void SpectrumAnalyzer::FftwRelease::operator() (float* buffer) const noexcept
{
    fftwf_free (buffer);
}

void SpectrumAnalyzer::FftwRelease::operator() (fftwf_plan_s* p) const noexcept
{
    fftwf_destroy_plan (p);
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
        // Oldest sample first, windowed straight into the transform's input.
        float* frame = windowed.get ();
        const int tail = size - writeIndex;
        for (int j = 0; j < tail; ++j)
            frame[j] = dest[writeIndex + j] * window[(size_t) j];
        for (int j = tail; j < size; ++j)
            frame[j] = dest[j - tail] * window[(size_t) j];
        computeSpectrum ();
    }

    writing.store (false, std::memory_order_release);
}

void SpectrumAnalyzer::computeSpectrum () noexcept
{
    // Executing a plan is thread-safe and, for this out-of-place plan, allocation-free.
    fftwf_execute_dft_r2c (plan.get (), windowed.get (), reinterpret_cast<fftwf_complex*> (bins.get ()));
    const float* spectrum = bins.get ();

    const bool publishB = !front.load (std::memory_order_relaxed);
    Slot& slot = slots[publishB ? 1 : 0];
    const float scale = windowGain / ((float) size * 0.5f);

    beginWrite (slot);
    for (int i = 0; i < getNumBins (); ++i)
    {
        // Scaled before squaring, so only a bin louder than 1e19 full scale could overflow. The 1e-20 power
        // floor is the 1e-10 amplitude floor.
        const float re = spectrum[2 * i] * scale;
        const float im = spectrum[2 * i + 1] * scale;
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
