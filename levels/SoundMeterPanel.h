#pragma once
// Page "soundmeter": a dual-channel sound meter. Reads the measurement microphone through the
// Z, A or C weighting (its level is also the AUTO mode's background-noise reading) and, while
// its pink-noise generator plays, measures the transfer function from the generated noise (or a
// looped-back reference input) to the microphone, shown in three chart panes with stored
// measurements to compare against.

#include "engine/PinkNoiseGenerator.h"
#include "engine/TransferFunctionAnalyzer.h"
#include "engine/WeightedLevelMeter.h"
#include "levels/SMChart.h"
#include "levels/SoundMeterProcessing.h"
#include "widgets/PanelActivity.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class AudioEngine;

struct StoredMeasurement
{
    std::vector<float> impulse, magnitude, phase, coherence, groupDelay;
    float delayMs = 0.0f;
    float peakSample = 0.0f;
    double sampleRate = 48000.0;
    juce::uint32 colour = 0;
    juce::String name;
    bool visible = true;
};

class SoundMeterPanel : public juce::Component,
                        public juce::Timer,
                        public juce::AudioIODeviceCallback,
                        public PanelActivity
{
public:
    explicit SoundMeterPanel (AudioEngine& engine);
    ~SoundMeterPanel () override;

    void visibilityChanged () override;
    void paint (juce::Graphics& g) override;
    void resized () override;
    void parentSizeChanged () override { resized (); }
    void timerCallback () override;
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped () override {}
    void stopActivity () override;

    // The saved microphone calibration: both offsets, or 0 when not calibrated.
    void setCalibrationOffset (float offsetDb, bool calibrated);

    void startMeasurement ();
    bool isRunning () const noexcept { return running; }
    void refreshInputChannels ();
    void calibrate ();
    void applyRefGain ();
    void toggleReferenceDelay ();
    void setPaneCount (int n);
    void storeMeasurement ();
    void rebuildSourceRows ();

    // Row actions of the source list; an index outside the list does nothing.
    void setLiveShown (bool shown);
    void setStoredShown (int index, bool shown);
    void cycleStoredColour (int index);
    // False (the old name stays) for an empty name or one another stored measurement has.
    bool renameStored (int index, const juce::String& newName);
    void deleteStored (int index);

    // Colours of new stored measurements, and the cycle of the colour swatch.
    static const std::array<juce::uint32, 6> storeColours;
    static const std::array<juce::uint32, 10> traceColourCycle;

    AudioEngine& engine;
    std::array<std::unique_ptr<SMChart>, 3> charts;
    int paneCount = 3;
    std::atomic<int> outputIndex{-1};
    std::vector<StoredMeasurement> storedMeasurements;
    int storeColourCounter = 0;
    std::atomic<int> refInputChannel{1};
    std::atomic<bool> refOn{false};
    std::atomic<bool> generatorOn{false};
    std::atomic<int> weightingIndex{1};
    bool liveVisible = true;

    // The weighted level last shown, dB (dBFS + splOffsetDb); 0 until the first tick. The AUTO
    // mode reads it as the background noise.
    float displayedLevelDb = 0.0f;
    float splOffsetDb = 0.0f;
    float magnitudeOffsetDb = 0.0f;
    float refGainDb = 0.0f;
    std::atomic<float> refGainLinear{1.0f};
    float refDelayMs = -1.0f;

    // The page's own noise; tests may seed it.
    PinkNoiseGenerator pink{1};
    std::unique_ptr<TransferFunctionAnalyzer> analyser;
    WeightedLevelMeter levelMeter;

    // The microphone spectrum as averaged, and the last valid transfer-function curves.
    std::vector<float> spectrum;
    SoundMeterCurves curves;

    // Controls, in the order of construction.
    juce::ComboBox layoutBox;
    juce::ToggleButton generatorToggle{"Generator"};
    juce::Label generatorCaption;
    juce::ComboBox outBox;
    juce::Viewport sourceList;
    juce::Component sourceContent;
    juce::ComboBox averagingModeBox, averagingAmountBox;
    juce::TextButton calibrateButton{"calibrate..."};
    juce::ComboBox weightingBox;
    juce::TextButton offsetMinus{"-"}, offsetPlus{"+"};
    juce::Label offsetLabel;
    juce::TextButton refGainMinus{"-"}, refGainPlus{"+"};
    juce::Label refGainLabel;
    juce::Label levelLabel;
    juce::TextButton delayButton{"---.--ms"};
    juce::Label delayDiffLabel;
    juce::ComboBox fftSizeBox, windowBox, smoothingBox;
    juce::ComboBox measurementInputBox, referenceInputBox;
    juce::TextButton refButton{"Ref: OFF"};
    juce::TextButton storeButton{"STORE"};
    juce::TextButton startButton{"Start"};

    double getSampleRate () const noexcept { return sampleRate.load (); }

private:
    // A label's edit finishes inside the label's own call: the rename (which rebuilds the list and
    // so deletes that label) runs afterwards, from the message loop.
    struct Deferred : public juce::AsyncUpdater
    {
        std::function<void ()> action;
        void handleAsyncUpdate () override
        {
            if (auto a = std::move (action))
                a ();
        }
    };

    void updateDelayDifference ();
    juce::Component* makeRow (const juce::String& name, juce::uint32 colour, const juce::String& detail, bool isLive,
                              int index, int width);

    bool running = false;
    std::atomic<double> sampleRate{48000.0};
    std::vector<float> pinkBlock, refScaled;
    SpectrumAveraging averaging;
    std::vector<float> scratch;
    Deferred deferredRename;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundMeterPanel)
};
