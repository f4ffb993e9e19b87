#pragma once
// Transforms and scratch buffers kept between analyses. A large FFT object costs its plans and
// tables, and a fresh buffer costs a page fault per page on first touch; an analysis repeated at
// the same size through one workspace touches no new memory. Not thread-safe: one user at a time.

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace juce::dsp
{
class FFT;
}

class FftWorkspace
{
public:
    static constexpr int bufferSlots = 4;

    FftWorkspace ();
    ~FftWorkspace ();

    // The framework's FFT of the given order, made on first use and kept.
    juce::dsp::FFT& transform (int order);

    // Scratch slot 0..bufferSlots-1 holding at least `size` floats. Slots only grow; their
    // contents are whatever the last user left.
    float* buffer (int slot, size_t size);

private:
    std::map<int, std::unique_ptr<juce::dsp::FFT>> transforms;
    std::array<std::vector<float>, bufferSlots> buffers;
};
