#pragma once
// Page "rta": the real-time analyser. Shows the engine's microphone spectrum
// (calibration-corrected, smoothed, in dB SPL once an offset is set) with peak hold,
// two snapshots, a moving average, octave bands and a noise-criterion rating; its
// "Transfer Function" view plays the engine's pink noise and shows the engine's
// transfer function with a phase/coherence strip.

#include "live/NoiseCriterion.h"
#include "live/SpectrumAverager.h"
#include "widgets/PanelActivity.h"
#include "widgets/PhaseCoherenceStrip.h"
#include "widgets/SpectrumDisplay.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class AudioEngine;

struct RtaRangeChoice
{
    const char* text;
    float minDb, maxDb;
};
// The range combo's items, ids 1..8: five dBFS ranges, then three dB SPL ranges.
extern const std::array<RtaRangeChoice, 8> rtaRangeChoices;
// Averaging windows of the ids 1..6; id 7 "Continuous" stands for rtaContinuousFrames ticks.
extern const std::array<int, 6> rtaAverageSeconds;
constexpr int rtaContinuousFrames = 100000;
constexpr int rtaTicksPerSecond = 30;

class RTAPanel : public juce::Component, public juce::Timer, public juce::AudioIODeviceCallback, public PanelActivity
{
public:
    explicit RTAPanel (AudioEngine& engine);
    ~RTAPanel () override;

    // The flag first, then the offset (dB SPL = dBFS + offset).
    void setSplCalibration (bool calibrated, float offsetDb);
    void setTargetCurve (const std::vector<float>& freqsHz, const std::vector<float>& dB);
    void stopActivity () override;

    void paint (juce::Graphics& g) override;
    void resized () override;
    void timerCallback () override;

    // Plays silence; it is attached only to learn the device's sample rate.
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped () override {}

    AudioEngine& engine;
    // Written when the device starts, read by the ticks.
    std::atomic<double> sampleRate{48000.0};
    float smoothingFraction = 1.0f / 12.0f;

    std::unique_ptr<SpectrumDisplay> chart;
    std::unique_ptr<PhaseCoherenceStrip> strip;

    juce::ComboBox viewBox;
    bool transferView = false;

    juce::ComboBox smoothingBox, rangeBox;
    juce::TextButton playButton{"Play"}, peakHoldButton{"Peak Hold"}, resetPeakButton{"Reset Peak"},
        averageButton{"Average"};
    juce::ComboBox averageWindowBox;
    juce::TextButton snapAButton{"Snap A"}, snapBButton{"Snap B"}, resetViewButton{"Reset View"};
    juce::Slider refSplSlider;
    juce::Label refSplLabel, calibrationLabel;
    juce::TextButton calibrateButton{"Calibrate"};

    float splOffsetDb = 0.0f;
    // Broadband level of the corrected spectrum, without any offset.
    float measuredLevelDb = -120.0f;
    bool splCalibrated = false;

    std::vector<float> currentSpectrum;

    juce::ComboBox ncBox;
    juce::Label ncLabel;

    bool playing = false, peakHold = false, averaging = false;

    SpectrumAverager averageHistory;
    int averageFrames = 5 * rtaTicksPerSecond;
    std::vector<float> averageSpectrum;

    std::vector<float> snapshotA, snapshotB;

    // Octave-band levels of the last analyser tick (with the offset when calibrated).
    OctaveBandLevels bandLevels{};

private:
    void togglePlay ();
    void switchView ();
    void updateViewVisibility ();
    void analyserTick ();
    void transferTick ();
    void takeSnapshot (bool a);
    void calibrate ();
    void syncRangeToCalibration ();
    void chooseNcCurve ();
    void toggleAverage ();
    void chooseAverageWindow ();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RTAPanel)
};
