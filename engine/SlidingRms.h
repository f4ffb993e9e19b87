#pragma once

#include <atomic>
#include <vector>

// Broadband level of the last N samples of one input, kept with a running sum
// of squares so a block costs one subtract and one add per sample. The audio
// thread pushes; any thread reads `levelDb` without a lock.
class SlidingRms
{
public:
    // Sizes the window (at least one sample) and zeroes it. Call while no
    // audio thread pushes (from audioDeviceAboutToStart). The published level
    // stays; owners that want the readout cleared store -120 themselves.
    void reset (int windowSamples);

    // Audio thread: feeds one block; a non-finite sample counts as 0. Allocates nothing.
    void push (const float* samples, int numSamples);

    std::vector<float> ring;
    int writeIndex = 0;
    int count = 0;
    double sumSquares = 0.0;
    std::atomic<float> levelDb{-120.0f};
};
