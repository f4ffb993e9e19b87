#pragma once
// Page "spl": plays the engine's pink noise (graphic EQ and preview filters off while it
// runs), reads the last second of the measurement microphone as a level in dBFS and, with
// the calibration offset, in dB SPL, and scores the smoothed, time-averaged response (the
// microphone spectrum, or the engine's transfer function levelled to it) against the target.

#include "widgets/HarmanGaugeComponent.h"
#include "widgets/PanelActivity.h"
#include "widgets/SpectrumDisplay.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class AudioEngine;

class SPLPanel : public juce::Component, public juce::Timer, public juce::AudioIODeviceCallback, public PanelActivity
{
public:
    // Sets the engine's output gain from the level slider.
    explicit SPLPanel (AudioEngine& engine);
    ~SPLPanel () override;

    // The offset first, then the flag.
    void setSplCalibration (float offsetDb, bool calibrated);
    void setTargetCurve (const std::vector<float>& freqsHz, const std::vector<float>& dB);
    void stopActivity () override;

    // 0..100: the response's shape against the custom target, or a curve flat to 2 kHz
    // and falling 3 dB per octave above, both referred to 1 kHz.
    float calcHarmanScore (const std::vector<float>& responseDb) const;

    void paint (juce::Graphics& g) override;
    void resized () override;
    void timerCallback () override;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped () override {}

    AudioEngine& engine;
    std::unique_ptr<SpectrumDisplay> chart;
    std::unique_ptr<HarmanGaugeComponent> gauge;

    juce::TextButton startButton{"Start"};
    juce::Slider levelSlider;
    juce::Label levelLabel;
    juce::Slider refSplSlider;
    juce::Label refSplLabel;
    juce::TextButton calibrateButton{"Calibrate"};
    juce::Label calibrationLabel;
    juce::Label readoutLabel;
    juce::Slider targetLevelSlider;
    juce::Label targetLevelLabel;
    juce::TextButton fitButton{"Fit"};
    juce::ComboBox smoothingBox;
    juce::TextButton barsButton{"Bars"}, transferButton{"Transfer Fn"};
    juce::Label statusLabel;

    bool transferMode = false;
    bool targetLevelSet = false;
    float smoothingFraction = 1.0f / 6.0f;
    bool running = false;
    float splOffsetDb = 0.0f;
    bool splCalibrated = false;
    float measuredDbfs = -120.0f;
    float score = 0.0f;
    // Written when the device starts, read by the callback and the ticks.
    std::atomic<double> sampleRate{48000.0};

    // Custom target handed over by the target page; used when both have the same, non-zero length.
    std::vector<float> customTargetFreqs, customTargetDb;
    std::vector<float> response;

    bool savedGraphicEqOn = false, savedFiltersOn = false;

    // Samples the one-second window holds.
    int windowCount () const;

private:
    void start ();
    void calibrate ();
    void fitTargetLevel (juce::NotificationType notification);
    bool hasCustomTarget () const;
    float responseLevelAt1k () const;
    void showTargetLevel ();

    // The last second of the microphone: a ring sized when the device starts, guarded by
    // sampleLock, which the audio thread holds only to copy one block in.
    mutable std::mutex sampleLock;
    std::vector<float> sampleWindow;
    int windowWrite = 0;
    int windowFill = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SPLPanel)
};
