#include "live/ScopeRingBuffer.h"

void ScopeRingBuffer::reset (size_t capacity)
{
    samples.assign (capacity, 0.0f);
    writePos = 0;
    wrapped = false;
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
}

void ScopeRingBuffer::copyOut (std::vector<float>& out) const
{
    const size_t n = held ();
    out.resize (n);
    const size_t start = wrapped ? writePos : 0;
    for (size_t i = 0; i < n; ++i)
        out[i] = samples[(start + i) % samples.size ()];
}
