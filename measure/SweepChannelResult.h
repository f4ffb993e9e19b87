#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One measured speaker channel as the time-alignment page hands it to the
// other pages and the session file.
struct SweepChannelResult
{
    juce::String id;
    juce::String name;
    juce::uint32 colour = 0xffffffff;
    std::vector<float> ir;
    std::vector<float> magDb;
    std::vector<float> phaseDeg;
    double sampleRate = 48000.0;
    float delayMs = 0.0f;
    float snrDb = 0.0f;
    bool polarityPositive = true;
    bool polarityCertain = false;
};
