#pragma once

#include "engine/PinkNoiseGenerator.h"
#include "widgets/PanelActivity.h"
#include "widgets/SpectrumDisplay.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

class AudioEngine;

// Page "pinknoise": plays pink noise on every output and shows the microphone
// spectrum as the engine's analyser hears it, live, averaged over the last
// 1, 3, 5 or 10 spectra, and as frozen snapshots.
class PinkNoisePanel : public juce::Component,
                       public juce::Timer,
                       public juce::AudioIODeviceCallback,
                       public PanelActivity
{
public:
    static constexpr int averagingCounts[4] = {1, 3, 5, 10};
    static constexpr juce::uint32 snapshotColours[5] = {0xfff87171, 0xfffbbf24, 0xff6bcb77, 0xff60a5fa, 0xffc084fc};
    // Chart slots 0 and 1 hold "Live" and "Avg"; snapshots cycle through the rest.
    static constexpr int firstSnapshotSlot = 2;
    static constexpr int snapshotSlots = SpectrumDisplay::numCurves - firstSnapshotSlot;

    explicit PinkNoisePanel (AudioEngine& engine);
    ~PinkNoisePanel () override;

    void paint (juce::Graphics& g) override;
    void resized () override;
    void timerCallback () override;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped () override {}

    void stopActivity () override;

    void startPinkNoise ();
    void takeSnapshot ();
    // Spectra averaged for the combo's current choice.
    int averagingCount () const;

    AudioEngine& engine;
    std::unique_ptr<SpectrumDisplay> display;
    juce::TextButton startButton{"Start"};
    juce::TextButton snapshotButton{"Snapshot"};
    juce::Slider levelSlider;
    juce::Label levelLabel;
    juce::ComboBox averagingCombo;
    juce::Label statusLabel;
    bool running = false;
    // Written at device start, read by the timer.
    std::atomic<double> sampleRate{48000.0};
    // Audio thread only once attached.
    PinkNoiseGenerator pink;
    std::atomic<float> gain{0.1f};
    std::vector<float> averaged;
    std::deque<std::vector<float>> history;
    int frameCount = 0;
    std::vector<float> live;
    std::vector<std::vector<float>> snapshots;

private:
    void levelChanged ();
};
