/*
 * Each ring sample is stored at pos and again at pos + capacity, so capacity samples starting at
 * count % capacity read in order without wrapping. catchUp advances its own count toward the
 * ring's pushed total.
 */
#include "live/ScopeRingMirror.h"

#include <algorithm>

void ScopeRingMirror::resize (size_t newCapacity)
{
    storage.assign (2 * newCapacity, 0.0f);
    capacity = newCapacity;
    count = 0;
}

size_t ScopeRingMirror::catchUp (const ScopeRingBuffer& ring, size_t maxSamples) noexcept
{
    if (!fits (ring) || capacity == 0)
        return 0;
    if (resets != ring.resets)
    {
        resets = ring.resets;
        count = 0;
    }
    // Anything older than a capacity behind the newest sample has been overwritten in the ring.
    const std::uint64_t total = ring.pushed;
    // Example: capacity 1000, ring pushed 2500, mirror count 1200. Then from = max (1200, 1500) =
    // 1500, so samples 1200 .. 1499, already overwritten in the ring, are skipped.
    const std::uint64_t from = std::max (count, total > capacity ? total - capacity : 0);
    const std::uint64_t to = std::min (total, from + maxSamples);
    for (std::uint64_t k = from; k < to;)
    {
        const size_t pos = (size_t) (k % capacity);
        // Each copy stops where the ring position wraps back to 0.
        const size_t n = (size_t) std::min<std::uint64_t> (to - k, capacity - pos); // up to the ring's end
        const float* src = ring.samples.data () + pos;
        std::copy (src, src + n, storage.data () + pos);
        std::copy (src, src + n, storage.data () + pos + capacity);
        k += n;
    }
    count = to;
    return (size_t) (to - from);
}

const float* ScopeRingMirror::data () const noexcept
{
    // Before the first wrap the oldest sample is at index 0; after it, the oldest is at count %
    // capacity (count 2500 with capacity 1000 starts at 500).
    return capacity > 0 && count >= capacity ? storage.data () + (size_t) (count % capacity) : storage.data ();
}

size_t ScopeRingMirror::held () const noexcept
{
    return (size_t) std::min<std::uint64_t> (count, capacity);
}
