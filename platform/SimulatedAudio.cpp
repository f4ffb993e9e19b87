/*
 * Process-wide hub of the simulated audio interface. It holds the scene under sceneLock, the open
 * devices and created device types under registryLock, and atomics for plug state, clock and block
 * count. Scene changes go through setScene or modifyScene, which edit under the lock and then
 * publish a snapshot to each open device. step drives devices directly, waitForBlocks polls the
 * block counter, and setPlugged tells each device type its list changed.
 */
#include "platform/SimulatedAudio.h"

#include "platform/SimulatedAudioDeviceType.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

SimulatedAudio& SimulatedAudio::get ()
{
    // Never destroyed: device types and managers that outlive other statics still reach it.
    static auto* instance = new SimulatedAudio ();
    return *instance;
}

// The hub starts from the default car, so a missing or unreadable VYR_SIM_SCENE still leaves a
// usable scene.
SimulatedAudio::SimulatedAudio () : scene (SimScene::defaultCar ())
{
    loadSceneFromEnvironment ();
}

bool SimulatedAudio::loadSceneFromEnvironment ()
{
    const char* path = std::getenv ("VYR_SIM_SCENE");
    if (path == nullptr || *path == 0)
        return false;

    SimScene loaded = SimScene::defaultCar ();
    juce::String error;
    // A relative path is resolved against the current working directory.
    if (!SimScene::fromJsonFile (juce::File::getCurrentWorkingDirectory ().getChildFile (path), loaded, error))
    {
        std::fprintf (stderr,
                      "VYR: simulated audio scene \"%s\" (VYR_SIM_SCENE) not loaded: %s; using the default car.\n",
                      path, error.toRawUTF8 ());
        // On failure the current scene stays as it was.
        return false;
    }
    setScene (loaded);
    return true;
}

SimScene SimulatedAudio::getScene () const
{
    std::lock_guard<std::mutex> lock (sceneLock);
    return scene;
}

void SimulatedAudio::setScene (const SimScene& s)
{
    {
        std::lock_guard<std::mutex> lock (sceneLock);
        scene = s;
    }
    // publish runs after the lock is released, because it calls getScene, which takes the same
    // non-recursive mutex and would deadlock.
    publish ();
}

void SimulatedAudio::modifyScene (const std::function<void (SimScene&)>& change)
{
    {
        std::lock_guard<std::mutex> lock (sceneLock);
        change (scene);
    }
    publish ();
}

void SimulatedAudio::resetScene ()
{
    setScene (SimScene::defaultCar ());
}

void SimulatedAudio::patchOutput (int output, int speaker)
{
    modifyScene (
        [=] (SimScene& s)
        {
            // Only outputs 0 and 1 can be patched. A speaker index outside the scene's list stores
            // −1, so speaker 5 with four speakers gives −1.
            if (output >= 0 && output < 2)
                s.outputSpeaker[(size_t) output] = (speaker >= 0 && speaker < (int) s.speakers.size ()) ? speaker : -1;
        });
}

void SimulatedAudio::setMicMuted (bool muted)
{
    modifyScene ([=] (SimScene& s) { s.micMuted = muted; });
}

void SimulatedAudio::setNoiseLevelDb (float rmsDbfs)
{
    modifyScene ([=] (SimScene& s) { s.noise.levelDb = rmsDbfs; });
}

void SimulatedAudio::setRoundTrip (int wholeBlocks, int extraSamples)
{
    modifyScene (
        [=] (SimScene& s)
        {
            // Both values are clamped: (0, −3) is stored as 1 block and 0 extra samples.
            s.latency.roundTripBlocks = std::max (1, wholeBlocks);
            s.latency.roundTripExtraSamples = std::max (0, extraSamples);
        });
}

void SimulatedAudio::setReportedLatency (int inputSamples, int outputSamples)
{
    modifyScene (
        [=] (SimScene& s)
        {
            s.latency.reportedInputSamples = inputSamples;
            s.latency.reportedOutputSamples = outputSamples;
        });
}

void SimulatedAudio::setCalibrator (bool enabled, float levelDbfs, double hz)
{
    modifyScene (
        [=] (SimScene& s)
        {
            s.calibrator.enabled = enabled;
            s.calibrator.levelDbfs = levelDbfs;
            s.calibrator.frequencyHz = hz;
        });
}

void SimulatedAudio::setClock (SimClock c, double s)
{
    speed.store (s);
    clock.store (c);
}

int SimulatedAudio::step (int numBlocks)
{
    std::lock_guard<std::recursive_mutex> lock (registryLock);
    // The loop walks a copy, so a device opening or closing inside processBlocks on this thread
    // does not disturb it; the recursive mutex allows relocking.
    const auto open = devices;
    for (auto* d : open)
        d->processBlocks (numBlocks);
    // The result is 0 when no device is open, else the requested count.
    return open.empty () ? 0 : numBlocks;
}

bool SimulatedAudio::waitForBlocks (int64_t total, int timeoutMs) const
{
    const auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (timeoutMs);
    // Polls every millisecond and gives false once the timeout passes before blocksProcessed
    // reaches total.
    while (blocksProcessed.load () < total)
    {
        if (std::chrono::steady_clock::now () > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

void SimulatedAudio::unplug ()
{
    setPlugged (false);
}

void SimulatedAudio::replug ()
{
    setPlugged (true);
}

void SimulatedAudio::setPlugged (bool isPlugged)
{
    plugged.store (isPlugged);
    std::vector<SimulatedAudioDeviceType*> copy;
    {
        std::lock_guard<std::recursive_mutex> lock (registryLock);
        // The types are notified from a copy after the lock is released, so their handlers do not
        // run under registryLock.
        copy = types;
    }
    for (auto* t : copy)
        t->notifyDeviceListChanged ();
}

std::vector<float> SimulatedAudio::impulseResponse (int output, int input, double sampleRate, int blockSize, int length,
                                                    bool impedanceJig) const
{
    // Renders from a snapshot of the scene, so a concurrent scene change cannot alter it
    // mid-render.
    return SimulatedRenderer::impulseResponse (
        getScene (), impedanceJig ? SimulatedRenderer::Kind::impedanceJig : SimulatedRenderer::Kind::car, sampleRate,
        blockSize, output, input, length);
}

void SimulatedAudio::publish ()
{
    // The scene is copied first, so sceneLock is no longer held when registryLock is taken.
    const auto s = getScene ();
    std::lock_guard<std::recursive_mutex> lock (registryLock);
    for (auto* d : devices)
        d->sceneChanged (s);
}

void SimulatedAudio::deviceOpened (SimulatedAudioDevice* device)
{
    std::lock_guard<std::recursive_mutex> lock (registryLock);
    // A device reported open twice is registered once.
    if (std::find (devices.begin (), devices.end (), device) == devices.end ())
        devices.push_back (device);
}

void SimulatedAudio::deviceClosed (SimulatedAudioDevice* device)
{
    std::lock_guard<std::recursive_mutex> lock (registryLock);
    devices.erase (std::remove (devices.begin (), devices.end (), device), devices.end ());
}

void SimulatedAudio::typeCreated (SimulatedAudioDeviceType* type)
{
    std::lock_guard<std::recursive_mutex> lock (registryLock);
    types.push_back (type);
}

void SimulatedAudio::typeDeleted (SimulatedAudioDeviceType* type)
{
    std::lock_guard<std::recursive_mutex> lock (registryLock);
    types.erase (std::remove (types.begin (), types.end (), type), types.end ());
}
