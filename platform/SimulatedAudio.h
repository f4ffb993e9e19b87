#pragma once
// The process-wide controller of the simulated audio interface: the scene it is
// cabled to, its clock and its plug state. Tests and users drive it; every open
// simulated device follows it.
//
//   auto& sim = SimulatedAudio::get();
//   sim.setClock (SimClock::stepped);            // blocks run only in sim.step (n)
//   sim.setScene (SimScene::plainCar());         // or modifyScene ([] (SimScene& s) { ... })
//   sim.modifyScene ([] (SimScene& s) { s.speakers[0].setDelaySamples (300, 48000); });
//   sim.patchOutput (0, s.speakerIndex ("Subwoofer"));   // move a cable
//   sim.setRoundTrip (2, 17); sim.setReportedLatency (0, 1024);
//   sim.step (100);                              // 100 blocks of every open device, on this thread
//   auto ir = sim.impulseResponse (0, 0, 48000, 512, 4096);   // truth: output 1 -> input 1, round trip included
//
// Devices ("Simulated car", "Simulated impedance jig") are made by SimulatedAudioDeviceType;
// addPlatformAudioDeviceTypes (PlatformAudio.h) puts that type into an AudioDeviceManager.
//
// Clock: SimClock::realTime (default) runs each open device on its own thread, one block
// per block period; SimClock::fast runs it `speed` times faster (speed <= 0: as fast as
// it can); SimClock::stepped runs nothing until step() is called. Scene changes reach a
// running device at its next block; sound already on its way to the inputs is kept.
//
// Car device: input 1 = microphone (sum of the paths of the speakers the outputs drive,
// cabin tail, noise; or the calibrator tone; digital zero when muted), input 2 = output 1
// after the round trip only. Jig device: input 1 = voltage across the loudspeaker, input 2
// = across the reference resistor, output 1 drives both in series. Round trip = whole
// blocks x block size + extra samples, identical for every path and the loopback.
//
// On first use the scene comes from the JSON file named by VYR_SIM_SCENE when that is set
// (a message on stderr and the default car when it does not load), else the default car.

#include "platform/SimulatedRenderer.h"
#include "platform/SimulatedScene.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class SimulatedAudioDevice;
class SimulatedAudioDeviceType;

enum class SimClock
{
    realTime,
    fast,
    stepped
};

class SimulatedAudio
{
public:
    static SimulatedAudio& get ();

    SimScene getScene () const;
    void setScene (const SimScene& scene);
    void modifyScene (const std::function<void (SimScene&)>& change);
    void resetScene (); // the built-in default car
    // Loads VYR_SIM_SCENE when it is set; false (with a message on stderr, scene unchanged) when it fails.
    bool loadSceneFromEnvironment ();

    // Shortcuts for one field each.
    void patchOutput (int output, int speaker); // speaker -1 unplugs the cable
    void setMicMuted (bool muted);
    void setNoiseLevelDb (float rmsDbfs);
    void setRoundTrip (int wholeBlocks, int extraSamples);
    void setReportedLatency (int inputSamples, int outputSamples); // -1: report the truth
    void setCalibrator (bool enabled, float levelDbfs, double hz = 1000.0);

    void setClock (SimClock clock, double speed = 0.0);
    SimClock getClock () const { return clock.load (); }
    double getClockSpeed () const { return speed.load (); }
    // Runs numBlocks blocks of every open simulated device on the calling thread (any
    // clock; meant for SimClock::stepped). Returns the blocks run per device (0: none open).
    int step (int numBlocks = 1);
    // Blocks delivered by all simulated devices since the process started.
    int64_t getBlocksProcessed () const { return blocksProcessed.load (); }
    // Polls until getBlocksProcessed() reaches total; false on timeout.
    bool waitForBlocks (int64_t total, int timeoutMs) const;

    // The interface disappears from (and comes back to) every simulated device type's
    // list; their listeners hear of it at once on the calling thread (the message thread).
    // An AudioDeviceManager closes its open simulated device on unplug. Note: JUCE clears
    // the manager's device names when restartLastAudioDevice runs while the device is gone,
    // so whoever retries during the unplug must keep the setup to reopen it after replug.
    void unplug ();
    void replug ();
    bool isPlugged () const { return plugged.load (); }

    // Ground truth of the current scene (no noise, no calibrator, not muted).
    std::vector<float> impulseResponse (int output, int input, double sampleRate, int blockSize, int length,
                                        bool impedanceJig = false) const;

    // Device bookkeeping, used by the device classes.
    void deviceOpened (SimulatedAudioDevice* device);
    void deviceClosed (SimulatedAudioDevice* device);
    void typeCreated (SimulatedAudioDeviceType* type);
    void typeDeleted (SimulatedAudioDeviceType* type);
    void blockDone () noexcept { blocksProcessed.fetch_add (1); }

private:
    SimulatedAudio ();
    void publish ();
    void setPlugged (bool isPlugged);

    mutable std::mutex sceneLock;
    SimScene scene;
    std::recursive_mutex registryLock;
    std::vector<SimulatedAudioDevice*> devices;
    std::vector<SimulatedAudioDeviceType*> types;
    std::atomic<SimClock> clock{SimClock::realTime};
    std::atomic<double> speed{0.0};
    std::atomic<bool> plugged{true};
    std::atomic<int64_t> blocksProcessed{0};
};
