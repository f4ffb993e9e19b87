#pragma once
// A fixed-size float ring for the oscilloscope's captured input: the audio thread pushes, the
// display timer copies the whole history out, oldest sample first. Not thread-safe by itself:
// the owner guards it.

#include <cstddef>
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
};
