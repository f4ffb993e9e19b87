#pragma once
// The oscilloscope's test-signal generator: ten waveforms computed sample by sample from a
// running phase. Plain state in, samples out, so it runs on the audio thread and in tests alike.

#include "engine/PinkNoiseGenerator.h"

#include <juce_core/juce_core.h>

namespace scopegen
{
enum Waveform
{
    sine = 0,
    square,
    triangle,
    sawUp,
    sawDown,
    whiteNoise,
    pinkNoise,
    mountain,
    ocean,
    volcano,
    count
};

// The combo texts, by waveform index.
const juce::StringArray& waveformNames ();
} // namespace scopegen

// What the user sets; read once per block.
struct ScopeGeneratorSettings
{
    int waveform = scopegen::sine;
    float frequency = 1000.0f; // Hz
    bool vibratoOn = false;    // +-0.5 % at 5 Hz
    float amplitude = 0.5f;    // output scale
    double sampleRate = 48000.0;
};

// What the generator carries from sample to sample. Nothing resets it: phases and the pink
// filter continue across start, stop, waveform and frequency changes.
struct ScopeGeneratorState
{
    float phase = 0.0f;         // radians, [0, 2 pi)
    float vibratoPhase = 0.0f;  // radians, [0, 2 pi)
    PinkNoiseGenerator pink{0}; // only its filter states are used; the white comes from the caller
};

// Writes n samples into out and advances the state and, for the two noise waveforms, the white
// source. Allocation-free.
void renderScopeGenerator (ScopeGeneratorState& state, const ScopeGeneratorSettings& settings,
                           juce::Random& whiteSource, float* out, int n) noexcept;
