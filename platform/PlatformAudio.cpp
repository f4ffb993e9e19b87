/*
 * Registers the simulated device type next to JUCE's own types and opens a default device,
 * preferring hardware unless an environment variable forces the simulation.
 */
#include "platform/PlatformAudio.h"

#include "platform/SimulatedAudioDeviceType.h"

#include <cstdlib>
#include <cstring>

void addPlatformAudioDeviceTypes (juce::AudioDeviceManager& manager)
{
    const auto& types = manager.getAvailableDeviceTypes (); // creates JUCE's defaults when the list is empty
    // The function returns when the type is already present, so repeated calls add it only once.
    for (auto* t : types)
        if (t->getTypeName () == SimulatedAudioDevice::typeName)
            return;
    manager.addAudioDeviceType (std::make_unique<SimulatedAudioDeviceType> ());
}

bool isSimulatedAudioForced ()
{
    const char* v = std::getenv ("VYR_SIMULATED_AUDIO");
    // Unset, empty or "0" all mean not forced.
    return v != nullptr && *v != 0 && std::strcmp (v, "0") != 0;
}

juce::String openDefaultAudioDevice (juce::AudioDeviceManager& manager, int numInputChannels, int numOutputChannels)
{
    addPlatformAudioDeviceTypes (manager);

    juce::String error;
    if (!isSimulatedAudioForced ())
    {
        // Success is judged by whether a device is open, not by the error text.
        error = manager.initialise (numInputChannels, numOutputChannels, nullptr, true);
        if (manager.getCurrentAudioDevice () != nullptr)
            return {};
    }
    // The name picks the simulated type; with no saved state nothing else is tried.
    error = manager.initialise (numInputChannels, numOutputChannels, nullptr, true, SimulatedAudioDevice::carName);
    // The error returned is from the simulated attempt, replacing any hardware error.
    return manager.getCurrentAudioDevice () != nullptr ? juce::String () : error;
}
