#pragma once
// The display timer's own copy of a ScopeRingBuffer. catchUp copies only what was pushed since the
// copy was last brought level, at most a given number of samples per call, so whoever guards the
// ring holds its lock for a bounded copy and never for the whole history. Every sample is kept
// twice, one capacity apart, so the history reads oldest first as one contiguous run. When level,
// data() and held() give exactly what ScopeRingBuffer::copyOut would.

#include "live/ScopeRingBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ScopeRingMirror
{
public:
    // Storage for a ring of this capacity, holding nothing yet. Allocates: call it without the lock.
    void resize (size_t capacity);

    // Whether the storage matches the ring's capacity; catchUp copies nothing until it does.
    bool fits (const ScopeRingBuffer& ring) const noexcept { return storage.size () == 2 * ring.samples.size (); }

    // Copies at most maxSamples of what the ring got since the last call (everything held after a
    // reset of the ring or of this copy); returns the number copied. Allocation-free.
    size_t catchUp (const ScopeRingBuffer& ring, size_t maxSamples) noexcept;

    bool isLevelWith (const ScopeRingBuffer& ring) const noexcept
    {
        return fits (ring) && (ring.samples.empty () || (resets == ring.resets && count == ring.pushed));
    }

    // The held samples, oldest first.
    const float* data () const noexcept;
    size_t held () const noexcept;

private:
    std::vector<float> storage;
    size_t capacity = 0;
    std::uint64_t count = 0; // ring samples copied since the ring's last reset
    std::uint32_t resets = 0;
};
