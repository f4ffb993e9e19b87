/*
 * Once the ring is full, each push overwrites the oldest sample in place. After wrapping, writePos
 * is both the next slot and the oldest sample, which is why copyOut starts there. pushed counts
 * every sample, so a copy of the ring can tell what is new.
 */
#include "live/ScopeRingBuffer.h"

#include <algorithm>

void ScopeRingBuffer::reset (size_t capacity)
{
    samples.assign (capacity, 0.0f);
    writePos = 0;
    wrapped = false;
    pushed = 0;
    ++resets;
}

void ScopeRingBuffer::push (const float* x, int count) noexcept
{
    if (samples.empty () || x == nullptr)
        return;

    for (int i = 0; i < count; ++i)
    {
        samples[writePos] = x[i];
        if (++writePos == samples.size ())
        {
            writePos = 0;
            wrapped = true;
        }
    }
    // A negative count writes nothing and adds nothing to pushed.
    pushed += (std::uint64_t) std::max (count, 0);
}

void ScopeRingBuffer::copyOut (std::vector<float>& out) const
{
    const size_t n = held ();
    out.resize (n);
    const size_t start = wrapped ? writePos : 0;
    for (size_t i = 0; i < n; ++i)
        out[i] = samples[(start + i) % samples.size ()];
}
