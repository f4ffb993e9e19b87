#pragma once
// A fixed-size float ring for the oscilloscope's captured input: the audio thread pushes, the
// display timer brings its own copy (ScopeRingMirror) level with it. Not thread-safe by itself:
// the owner guards it.

#include <cstddef>
#include <cstdint>
#include <vector>

class ScopeRingBuffer
{
public:
    // Storage of capacity samples, all zero, holding nothing yet. Allocates: not for the audio thread.
    void reset (size_t capacity);

    // Allocation-free; does nothing while the storage is empty.
    void push (const float* x, int count) noexcept;

    // The held samples, oldest first (all of the storage once the ring has wrapped).
    void copyOut (std::vector<float>& out) const;

    size_t held () const noexcept { return wrapped ? samples.size () : writePos; }

    std::vector<float> samples;
    size_t writePos = 0;
    bool wrapped = false;
    // Samples pushed since the last reset, and the number of resets: a copy of the ring takes only
    // what was pushed since it was last brought level.
    std::uint64_t pushed = 0;
    std::uint32_t resets = 0;
};
