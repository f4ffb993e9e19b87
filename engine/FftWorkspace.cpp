/*
 * Keeps FFT objects per order and scratch buffers per slot, each created on first request and
 * reused by later calls.
 */
#include "engine/FftWorkspace.h"

#include <juce_dsp/juce_dsp.h>

FftWorkspace::FftWorkspace () = default;
FftWorkspace::~FftWorkspace () = default;

juce::dsp::FFT& FftWorkspace::transform (int order)
{
    auto& fft = transforms[order];
    if (fft == nullptr)
        fft = std::make_unique<juce::dsp::FFT> (order);
    return *fft;
}

float* FftWorkspace::buffer (int slot, size_t size)
{
    auto& b = buffers[(size_t) slot];
    // A buffer only grows; a smaller request gets the existing, larger storage.
    if (b.size () < size)
        b.resize (size);
    return b.data ();
}
