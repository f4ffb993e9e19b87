#pragma once

#include "engine/SlidingRms.h"
#include "widgets/PanelActivity.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class AudioEngine;
class ReferenceLevels;

// Page "reflevel": both ends of the measurement chain. The output side plays
// pink noise at the test-signal level while the installer sets the head unit
// volume to the target SPL; the input side monitors the microphone, guides the
// interface gain, calibrates the microphone against an acoustic calibrator
// and loads its calibration file. Every value is saved as it changes.
class ReferenceLevelPanel : public juce::Component,
                            public juce::Timer,
                            public juce::AudioIODeviceCallback,
                            public PanelActivity
{
public:
    explicit ReferenceLevelPanel (AudioEngine& engine);
    ~ReferenceLevelPanel () override;

    std::function<void (float micCalOffset, bool calibrated)> onCalibrationChanged;

    void stopActivity () override;

    void paint (juce::Graphics&) override;
    void resized () override;
    void timerCallback () override;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped () override {}

    void startReference ();
    void stopReference ();
    void updateMonitor ();
    void resetMonitor ();
    void calibrateMic ();
    void resetReferenceLevels ();
    void notifyCalibrationChanged ();
    void updateCalibrationLabel ();
    void updateCalFileLabel ();
    // What happens once the user picked a calibration file (the chooser is async).
    void loadCalibrationFile (const juce::File& file);

    // Gain at which the engine's pink noise has the RMS level `dbfs`.
    static float referenceGain (float dbfs);

    struct Layout
    {
        juce::Rectangle<int> intro, outputCard, micCard, bottomBar;
        bool stacked = false;
    };
    Layout computeLayout () const;

    AudioEngine& engine;
    ReferenceLevels* levels;

    juce::Label introLabel, outputHeading, targetHeading;
    juce::Slider outputSlider, targetSlider;
    juce::TextButton playButton{"Play Reference Signal"};
    juce::Label referenceStatusLabel, helpLabel;
    juce::TextButton monitorButton{"Start Mic Monitor"};
    juce::Label inputReadoutLabel, calibratorHeading;
    juce::ComboBox calibratorBox;
    juce::Slider calibratorSlider;
    juce::TextButton calibrateButton{"Calibrate Mic"};
    juce::TextButton clearButton{"Clear"};
    juce::Label calibrationLabel, calFileHeading;
    juce::TextButton loadButton{"Load Cal File..."};
    juce::TextButton removeButton{"Remove"};
    juce::Label calFileLabel, inputTargetHeading;
    juce::Slider inputTargetSlider;
    juce::Label inputGuidanceLabel;
    juce::TextButton resetButton{"Reset to Defaults"};
    juce::Label footerLabel;

    std::unique_ptr<juce::FileChooser> calFileChooser;
    juce::Rectangle<int> meterBounds;

    bool referencePlaying = false;
    bool savedGraphicEqOn = false;
    bool savedFiltersOn = false;
    bool monitorRequested = false;
    bool monitorAttached = false;

    double monitorSampleRate = 48000.0;
    std::atomic<float> inputLevelDb{-120.0f};
    std::atomic<float> peakDb{-120.0f};
    std::atomic<bool> clipped{false};
    // The half-second RMS window of the microphone input.
    SlidingRms rms;
    // The window's samples and running sum of squares, by their page names.
    std::vector<float>& rmsRing = rms.ring;
    double& rmsSumSquares = rms.sumSquares;

private:
    void setCalibratorItemFor (double value);
    void drawCard (juce::Graphics&, juce::Rectangle<int> r, const juce::String& title, const juce::String& subtitle);
    void drawInputMeter (juce::Graphics&, juce::Rectangle<int> m);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReferenceLevelPanel)
};
