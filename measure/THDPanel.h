#pragma once
// Page "THD / IMD": plays a steady sine (THD) or the SMPTE two-tone signal (IMD)
// on every output, records the measurement microphone and analyses the newest
// half second every 500 ms.

#include "measure/THDBarDisplay.h"
#include "measure/ToneAnalysis.h"
#include "widgets/PanelActivity.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class AudioEngine;

class THDPanel : public juce::Component, public juce::Timer, public juce::AudioIODeviceCallback, public PanelActivity
{
public:
    using AnalysisResult = ToneAnalysisResult;

    explicit THDPanel (AudioEngine& engine);
    ~THDPanel () override;

    void stopActivity () override;

    void paint (juce::Graphics& g) override;
    void resized () override;
    void timerCallback () override;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped () override {}

    bool isRunning () const noexcept { return running; }

    AudioEngine& engine;
    std::unique_ptr<THDBarDisplay> barDisplay;
    juce::ComboBox modeBox;
    juce::Slider frequency1Slider;
    juce::Slider frequency2Slider;
    juce::Label frequency1Label;
    juce::Label frequency2Label;
    juce::Label resultLabel;
    juce::ComboBox levelBox;
    juce::TextButton startButton{"Start"};

private:
    void start ();
    void publish (const AnalysisResult& result);
    // The bars under the current mode's title and prefix.
    void showBars (const std::vector<ToneBar>& bars, float totalPercent);

    bool running = false;
    std::atomic<int> mode{0};
    std::atomic<float> frequency1{1000.0f};
    std::atomic<float> frequency2{60.0f};
    std::atomic<float> amplitude{0.25f};
    float phase1 = 0.0f, phase2 = 0.0f;
    // Written when the device starts (device thread), read by the timer.
    std::atomic<double> sampleRate{48000.0};
    // The microphone, audio thread to timer without a lock; both sized when the device starts.
    juce::AbstractFifo captureFifo{1};
    std::vector<float> captureBuffer;
    // The timer's copy of the newest two seconds.
    std::vector<float> captureRing;
    int writePos = 0;
    int captured = 0;
    std::mutex captureLock; // device start against the timer; never taken on the audio thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (THDPanel)
};
