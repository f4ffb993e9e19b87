/*
 * Filters each pushed block through one of three weighting filters into a 65536-slot ring, then
 * reads back the RMS of the newest 50 ms. The ring's size equals the range of the uint16_t write
 * index, so the index wraps without masking.
 */
#include "engine/WeightedLevelMeter.h"

#include <algorithm>
#include <cmath>

WeightedLevelMeter::WeightedLevelMeter () : ring ((size_t) ringSize, 0.0f) {}

void WeightedLevelMeter::prepare (double sampleRate)
{
    designWeightingFilter (filters[0], WeightingFilter::z, sampleRate);
    designWeightingFilter (filters[1], WeightingFilter::a, sampleRate);
    designWeightingFilter (filters[2], WeightingFilter::c, sampleRate);
}

void WeightedLevelMeter::push (const float* samples, int n, int weighting) noexcept
{
    if (samples == nullptr || n <= 0)
        return;
    // Out-of-range weightings take the nearest filter: -1 uses Z and 5 uses C.
    auto& filter = filters[(size_t) std::clamp (weighting, 0, 2)];
    uint16_t index = writeIndex.load (std::memory_order_relaxed);
    float* const slots = ring.data ();
    for (int i = 0; i < n; ++i)
        slots[index++] = filter.processSample (samples[i]); // wraps at 65536
    writeIndex.store (index, std::memory_order_release);
}

float WeightedLevelMeter::readLevelDb (double sampleRate, float offsetDb) const
{
    // At 48 kHz the window is 2400 samples; a rate of 0 still reads one sample.
    const int w = std::clamp ((int) (sampleRate * 0.05), 1, ringSize);
    uint16_t index = writeIndex.load (std::memory_order_acquire);
    float sum = 0.0f;
    for (int i = 0; i < w; ++i)
    {
        // Pre-decrement walks backwards from the newest slot, and index 0 wraps to 65535.
        const float x = ring[(size_t) --index];
        sum += x * x;
    }
    return (float) (20.0 * std::log10 (std::sqrt (sum / (float) w) + 1e-10)) + offsetDb;
}
