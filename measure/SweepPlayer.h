#pragma once
// Plays one test signal (a sweep) on the engine's device and records input channels at the same time,
// as an extra callback of the device manager. When the recording is complete it detaches itself on the
// audio thread and reports on the message thread. Shared by the pages that measure with a sweep.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <vector>

class SweepPlayer : public juce::AudioIODeviceCallback, private juce::AsyncUpdater
{
public:
    // micInputChannel: the engine's microphone channel, read on the audio thread and clamped to the inputs.
    SweepPlayer (juce::AudioDeviceManager& deviceManager, const std::atomic<int>& micInputChannel);
    ~SweepPlayer () override;

    // Message thread. Attaches the callback; with a device open this refreshes the sample rate and the
    // latencies first. Until begin() the callback only writes silence.
    void attach ();

    // Message thread, after attach(): plays signal x gain from the next block and records until the signal
    // has ended and captureTarget samples are held. Ignored while a recording runs.
    void begin (std::vector<float> signal, float gain, int captureTarget);

    // Message thread: stops playing and recording and detaches (waits for a callback in progress).
    // The capture is kept; a completion not yet delivered is dropped if begin() runs before it arrives.
    void stop ();

    // Message thread: runs onComplete now when a finished recording's report is still queued, so a start
    // that follows at once does not discard a recording that was never analysed.
    void deliverPendingCompletion ();

    bool isRunning () const { return running.load (); }
    // A finished recording whose report has not reached onComplete yet.
    bool hasPendingCompletion () const { return completed.load (); }
    bool isPlaying () const { return playing.load (); }

    // True when the last recording completed without an input to record (a device without inputs):
    // the signal and its tail were played, the capture stays empty.
    bool recordedNothing () const { return noInput.load (); }

    // Which inputs to record: -1 is the microphone channel; other values are input indices (clamped).
    // Set before begin(); at most maxCaptureChannels.
    void setCaptureInputs (const std::vector<int>& inputs);
    static constexpr int maxCaptureChannels = 2;

    // Copy of what is recorded so far of one channel (index into the capture inputs).
    std::vector<float> copyCapture (int channel = 0) const;

    double getSampleRate () const { return sampleRate.load (); }
    int getInputLatency () const { return inputLatency.load (); }
    int getOutputLatency () const { return outputLatency.load (); }

    // The output that gets the signal; -1 means every output. An index beyond the device's outputs plays nothing.
    std::atomic<int> outputChannel{-1};
    // Linear gain on the signal, read every block: a level change takes effect during the sweep.
    std::atomic<float> gain{1.0f};

    // Input channels the device delivered in the last recorded block. An input index beyond them is
    // clamped to the last one, so with fewer inputs than asked for a channel records a copy of another.
    int getInputsPresent () const { return inputsPresent.load (); }
    // Samples recorded so far on the first capture channel (message thread).
    int capturedSamples () const;

    // Message thread, once per completed recording.
    std::function<void ()> onComplete;

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped () override {}
    void audioDeviceError (const juce::String&) override {}

private:
    void handleAsyncUpdate () override;
    void complete (); // audio thread: detach and report

    juce::AudioDeviceManager& manager;
    const std::atomic<int>& micChannel;

    std::vector<float> signal;
    int playPosition = 0;
    int captureTarget = 0;
    int silentElapsed = 0; // samples passed with nothing to record, audio thread
    std::vector<int> captureInputs{-1};
    // Sized by begin(); while running only the audio thread writes it, behind `captured`: the
    // samples of every channel below that count are complete. No lock on either side.
    std::vector<std::vector<float>> capture;
    std::atomic<int> captured{0};

    std::atomic<bool> running{false};
    std::atomic<bool> playing{false};
    std::atomic<bool> completed{false};
    std::atomic<bool> noInput{false};
    std::atomic<double> sampleRate{48000.0};
    std::atomic<int> inputLatency{0};
    std::atomic<int> outputLatency{0};
    std::atomic<int> inputsPresent{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SweepPlayer)
};
