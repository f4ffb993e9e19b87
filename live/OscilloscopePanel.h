#pragma once
// Page "scope": a two-channel oscilloscope on the engine's device (inputs 1 and 2) with a
// rising-edge trigger, math trace, cursors, persistence, snapshots, a Vpp/RMS readout and a
// ten-waveform generator that plays on every output. The page attaches its own callback only
// while the capture runs or the generator is on.

#include "live/ScopeDisplay.h"
#include "live/ScopeGenerator.h"
#include "live/ScopeRingBuffer.h"
#include "live/ScopeRingMirror.h"
#include "widgets/PanelActivity.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class AudioEngine;

class OscilloscopePanel : public juce::Component,
                          public juce::Timer,
                          public juce::AudioIODeviceCallback,
                          public PanelActivity
{
public:
    enum TriggerMode
    {
        autoTrigger = 0,
        normalTrigger = 1, // behaves as AUTO: the newest crossing, else the newest window
        singleTrigger = 2
    };

    explicit OscilloscopePanel (AudioEngine& engine);
    ~OscilloscopePanel () override;

    void paint (juce::Graphics& g) override;
    void resized () override;
    void timerCallback () override;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped () override {}

    // Stops the capture and the generator and detaches; snapshots and settings stay.
    void stopActivity () override;

    // n generator samples from the page's own state, on the calling (audio) thread.
    void renderGeneratorBlock (float* out, int n) noexcept;

    void stepTimeBase (int delta);
    void stepVoltsPerDiv (int delta);
    void takeSnapshot ();
    void clearSnapshots ();
    void updateCallbackAttachment ();

    AudioEngine& engine;
    std::unique_ptr<ScopeDisplay> display;

    bool running = false;
    std::atomic<bool> generatorOn{false};
    float timePerDivMs = 10.0f;
    int timeBaseIndex = 5;
    float triggerLevel = 0.0f;
    int triggerMode = autoTrigger;
    bool singleShotDone = false;

    // Generator settings (message thread writes, audio thread reads) and state (audio thread only).
    std::atomic<int> waveform{scopegen::sine};
    const float amplitude = 0.5f;
    std::atomic<bool> vibratoOn{false};
    std::atomic<float> frequency{1000.0f};
    ScopeGeneratorState generatorState;

    std::atomic<double> sampleRate{48000.0};
    ScopeRingBuffer ch1Ring, ch2Ring;
    std::vector<float> generatorBlock;
    bool callbackAttached = false;
    std::mutex ringLock;
    // The most samples (both rings) one tick copied in one hold of ringLock: the longest the
    // callback can have waited for the tick.
    size_t mostSamplesUnderLock = 0;
    // Samples per ring that the tick copies in one hold of the lock.
    static constexpr size_t samplesPerHold = 8192;

    std::vector<ScopeSnapshot> snapshots;
    std::vector<float> lastCh1, lastCh2;
    int snapshotCount = 0;

    juce::TextButton ch1Button{"CH1"}, ch2Button{"CH2"}, mathButton{"Math"};
    juce::ComboBox mathBox, ch1VoltsBox, ch2VoltsBox;
    juce::Slider ch1OffsetSlider, ch2OffsetSlider;
    juce::ComboBox timeBaseBox;
    juce::TextButton timeDownButton{"<"}, timeUpButton{">"};
    juce::ComboBox triggerBox;
    juce::Slider triggerLevelSlider;
    juce::Label triggerLevelLabel;
    juce::TextButton cursorButton{"Cursor"}, persistButton{"Persist"}, snapButton{"Snap"}, clearSnapButton{"Clr Snap"},
        startButton{"Start"};
    juce::ComboBox waveformBox;
    juce::TextButton generatorButton{"Gen:OFF"}, vibratoButton{"Vibrato"};
    juce::Slider frequencySlider;
    juce::Label frequencyLabel;
    juce::Label readoutLabel;

private:
    void buildControls ();
    void toggleCapture ();
    void toggleGenerator ();
    // Brings the timer's copies level with the rings, holding ringLock for a bounded copy at a time.
    void takeNewSamples ();

    // The timer's copies of the rings, brought level with what was pushed since the last tick.
    ScopeRingMirror ch1Copy, ch2Copy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscilloscopePanel)
};
