/*
 * Holds the audio-thread half of the level pages. The device callback forwards each block to
 * process. process silences the outputs, writes pink noise to the chosen output (or all outputs)
 * when both playing and playRow allow it, and feeds the selected microphone channel to the sliding
 * RMS meter. prepare runs from audioDeviceAboutToStart and sizes the meter for the device rate
 * before blocks arrive. The GUI talks to this code only through the public atomics.
 */
#include "levels/NoiseMeterCallback.h"

#include <algorithm>

NoiseMeterCallback::NoiseMeterCallback (const std::atomic<int>& micInputChannel) : micChannel (micInputChannel) {}

void NoiseMeterCallback::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                           float* const* outputChannelData, int numOutputChannels,
                                                           int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // The callback context is not needed.
    process (inputChannelData, numInputChannels, outputChannelData, numOutputChannels, numSamples);
}

void NoiseMeterCallback::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // With a null device, the previous rate and meter window stay as they were.
    if (device != nullptr)
        prepare (device->getCurrentSampleRate ());
}

void NoiseMeterCallback::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // A 0.5 s window at 48 kHz is 24000 samples; at 44.1 kHz it is 22050.
    meter.reset ((int) (windowSeconds * newSampleRate));
    // A tick that comes before any block therefore reads -120 dB rather than a level left from the
    // last run.
    meter.levelDb = -120.0f;
}

void NoiseMeterCallback::process (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                  int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (outputs != nullptr)
    {
        // Every output is cleared first. Channels the noise skips, and every channel while nothing
        // plays, then carry silence.
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear (outputs[c], numSamples);

        if (playing.load () && playRow.load () >= 0)
        {
            const int chosen = outputChannel.load ();
            const int first = chosen < 0 ? 0 : chosen;
            // Examples of the range. chosen -1 with two outputs covers 0..1. chosen 1 with four
            // outputs covers only 1. chosen 3 with two outputs gives first 3 and last 1, so the
            // loop never runs and all outputs stay silent.
            const int last = chosen < 0 ? numOutputs - 1 : std::min (chosen, numOutputs - 1);
            // The noise is generated once, into the first output it goes to, and copied to the rest.
            float* source = nullptr;
            for (int c = first; c <= last; ++c)
            {
                if (outputs[c] == nullptr)
                    continue;
                if (source == nullptr)
                {
                    source = outputs[c];
                    // The generator advances once per block, so every copied channel carries the
                    // same samples.
                    pink.fill (source, numSamples, noiseGain);
                }
                else
                {
                    juce::FloatVectorOperations::copy (outputs[c], source, numSamples);
                }
            }
        }
    }

    if (inputs != nullptr && numInputs > 0)
    {
        // An out-of-range channel is clamped. Channel 5 on a two-input device meters input 1, and
        // -1 meters input 0.
        const int ch = juce::jlimit (0, numInputs - 1, micChannel.load ());
        if (inputs[ch] != nullptr)
            meter.push (inputs[ch], numSamples);
    }
}
