#pragma once
// How the program's AudioDeviceManagers meet this platform: JUCE's own types
// (ALSA, JACK) plus the simulated interface, and the choice of the default device.

#include <juce_audio_devices/juce_audio_devices.h>

// Puts the "Simulated" type into the manager beside JUCE's own types (creating
// those first, since JUCE adds its defaults only to an empty list). Safe to call
// more than once.
void addPlatformAudioDeviceTypes (juce::AudioDeviceManager& manager);

// VYR_SIMULATED_AUDIO set, non-empty and not "0": only the simulated interface is opened.
bool isSimulatedAudioForced ();

// Opens the default device with the given channel counts, no saved state: a hardware
// device when one opens (and the simulated one is not forced), else the "Simulated car".
// Adds the platform's types first. Returns the last error text (empty when a device opened).
juce::String openDefaultAudioDevice (juce::AudioDeviceManager& manager, int numInputChannels, int numOutputChannels);
