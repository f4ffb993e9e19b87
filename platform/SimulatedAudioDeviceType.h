#pragma once
// The simulated audio interface as a JUCE device type ("Simulated") with the
// devices "Simulated car" and "Simulated impedance jig": 2 inputs, 2 outputs,
// 44100/48000/96000 Hz, blocks of 256/480/512/1024. What they play and hear is
// set through SimulatedAudio.

#include "platform/SimulatedAudio.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class SimulatedAudioDevice : public juce::AudioIODevice
{
public:
    static constexpr const char* typeName = "Simulated";
    static constexpr const char* carName = "Simulated car";
    static constexpr const char* jigName = "Simulated impedance jig";

    explicit SimulatedAudioDevice (const juce::String& deviceName);
    ~SimulatedAudioDevice () override;

    juce::StringArray getOutputChannelNames () override;
    juce::StringArray getInputChannelNames () override;
    juce::Array<double> getAvailableSampleRates () override;
    juce::Array<int> getAvailableBufferSizes () override;
    int getDefaultBufferSize () override { return 512; }
    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                       int bufferSizeSamples) override;
    void close () override;
    bool isOpen () override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop () override;
    bool isPlaying () override;
    juce::String getLastError () override { return {}; }
    int getCurrentBufferSizeSamples () override { return blockSize; }
    double getCurrentSampleRate () override { return sampleRate; }
    int getCurrentBitDepth () override { return 24; }
    juce::BigInteger getActiveOutputChannels () const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels () const override { return activeInputs; }
    int getOutputLatencyInSamples () override { return reportedOutput.load (); }
    int getInputLatencyInSamples () override { return reportedInput.load (); }

    // Runs n blocks on the calling thread (SimulatedAudio::step).
    void processBlocks (int n);
    // A new scene: builds the renderer here and swaps it in between two blocks.
    void sceneChanged (const SimScene& scene);

private:
    void processOneBlock ();
    void run ();
    void startThread ();
    void stopThread ();

    SimulatedRenderer::Kind kind;
    double sampleRate = 48000.0;
    int blockSize = 512;
    bool opened = false;
    juce::BigInteger activeInputs, activeOutputs;
    std::atomic<int> reportedInput{0}, reportedOutput{0};

    std::mutex processLock; // held for one block, and to swap the renderer or the callback
    juce::AudioIODeviceCallback* callback = nullptr;
    std::unique_ptr<SimulatedRenderer> renderer;
    juce::AudioBuffer<float> inputBuffer, outputBuffer;

    std::thread clockThread;
    std::atomic<bool> threadShouldStop{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimulatedAudioDevice)
};

class SimulatedAudioDeviceType : public juce::AudioIODeviceType
{
public:
    SimulatedAudioDeviceType ();
    ~SimulatedAudioDeviceType () override;

    void scanForDevices () override {}
    juce::StringArray getDeviceNames (bool wantInputNames = false) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs () const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

    // Tells this type's listeners (e.g. AudioDeviceManager) that the device list changed.
    void notifyDeviceListChanged () { callDeviceChangeListeners (); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimulatedAudioDeviceType)
};
