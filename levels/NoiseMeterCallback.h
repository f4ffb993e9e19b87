#pragma once

#include "engine/PinkNoiseGenerator.h"
#include "engine/SlidingRms.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

// The audio side of the level pages: while a row plays, pink noise at gain 0.1
// goes to every output or to the one chosen output; whether or not anything
// plays, the measurement microphone feeds a 0.5 s sliding RMS meter. A page
// derives from it and attaches itself to the device manager while it monitors.
class NoiseMeterCallback : public juce::AudioIODeviceCallback
{
public:
    static constexpr float noiseGain = 0.1f;
    static constexpr double windowSeconds = 0.5;

    // micInputChannel: the engine's microphone input, read on every block.
    explicit NoiseMeterCallback (const std::atomic<int>& micInputChannel);

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped () override {}

    // Sizes the meter's window for the rate and clears its readout to -120 dB.
    // Only while no block is being processed (device start).
    void prepare (double newSampleRate);

    // One block. Clears every output, writes the noise where it belongs and
    // meters the microphone input; null channel pointers are skipped.
    // Allocates nothing and takes no lock.
    void process (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                  int numSamples) noexcept;

    // -1: every output; 0..: that output alone; an output the device lacks stays silent.
    std::atomic<int> outputChannel{-1};
    // The noise sounds only while playing is set and playRow is 0 or more.
    std::atomic<bool> playing{false};
    std::atomic<int> playRow{-1};
    // Rate of the last device start; read by the page's timer.
    std::atomic<double> sampleRate{48000.0};

    // Touched only by the audio thread once the page is attached.
    PinkNoiseGenerator pink;
    SlidingRms meter;

private:
    const std::atomic<int>& micChannel;
};
