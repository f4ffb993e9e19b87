#pragma once
// Speaker distances to the delays a DSP must add so that every channel arrives
// together with the reference channel, and the texts the delay calculator shows
// and copies. Distances in cm, delays in ms, speed of sound in metres per ms.

#include <juce_core/juce_core.h>

#include <vector>

// The fifteen channels of the calculator in table order; row i defaults to 100 + 5i cm.
const juce::StringArray& delayCalcChannelNames ();

// (T * 0.606 + 331.3) / 1000 in metres per millisecond, T in degrees Celsius.
float speedOfSoundMetresPerMs (float temperatureC);

struct ChannelDelays
{
    std::vector<float> delaysMs; // positive: the channel is nearer than the reference
    bool referenceIsFurthest = true;
    float speedMetresPerMs = 0.0f;
};

// The reference index is limited to the rows (none given means row 0). A channel
// further than the reference by more than 0.01 cm makes the reference not the furthest.
ChannelDelays computeChannelDelays (const std::vector<float>& distancesCm, int referenceIndex, float temperatureC);

// "120 cm  |  add +0.87 ms": the distance in the general form, the delay with 2 decimals.
juce::String delayRowText (float distanceCm, float delayMs);
// Green below 0.5 ms, orange below 3 ms, red from 3 ms on, by the unrounded |delay|.
juce::uint32 delayRowColour (float delayMs);
// "Sound: 343.42 m/s", with the hint that asks for the furthest channel as reference.
juce::String speedOfSoundText (float speedMetresPerMs, bool referenceIsFurthest);

// "Channel,Distance(cm),DelayToAdd(ms)" and one line per channel, delays with 3 decimals.
juce::String delaysCsv (const juce::StringArray& names, const std::vector<float>& distancesCm,
                        const std::vector<float>& delaysMs);
