#pragma once
// The sound meter's level: the microphone through the chosen Z, A or C weighting into a ring
// of the last 65536 samples; a reading is the RMS of the newest 50 ms, with no further time
// weighting. One writer (the audio thread) and one reader (the page's timer), no lock: the
// write index is published after each block.

#include "engine/WeightingFilter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class WeightedLevelMeter
{
public:
    static constexpr int ringSize = 65536;

    WeightedLevelMeter ();

    // Designs A and C for the rate and resets Z. Only while no block is pushed (device start).
    void prepare (double sampleRate);

    // Audio thread: n samples through filter clamp(weighting, 0, 2) into the ring. Each filter
    // keeps its own state, so switching resumes where that weighting left off. Allocates nothing.
    void push (const float* samples, int n, int weighting) noexcept;

    // RMS of the newest trunc(sampleRate x 0.05) samples (at most the ring), summed in float,
    // in dB (floor 1e-10) plus offsetDb. A silent input reads -200 dB plus the offset.
    float readLevelDb (double sampleRate, float offsetDb) const;

    // Z, A, C.
    std::array<WeightingFilter, 3> filters{};

private:
    std::vector<float> ring;
    std::atomic<uint16_t> writeIndex{0};
};
