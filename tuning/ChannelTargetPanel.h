#pragma once

#include "engine/ChannelTarget.h"
#include "engine/PinkNoiseGenerator.h"
#include "setup/ChannelBtn.h"
#include "setup/ChannelGroupBox.h"
#include "tuning/ChannelTargetAnalysis.h"
#include "widgets/HarmanGaugeComponent.h"
#include "widgets/PanelActivity.h"
#include "widgets/SpectrumDisplay.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class AudioEngine;

// Page "channel_target": scores one channel, or several playing together, against the
// target inside the band they are meant to cover, from a live pink-noise recording or
// the stored sweeps, and lists the corrections to send to the live EQ.
class ChannelTargetPanel : public juce::Component,
                           public juce::AudioIODeviceCallback,
                           public juce::Timer,
                           public PanelActivity
{
public:
    using Measured = ChannelTargetMeasured;

    struct ChannelEntry
    {
        juce::String id;
        juce::String name;
        juce::uint32 colour = 0xff64d2ff;
        int outputIndex = -1; // -1 none, else 0 .. 7
    };

    explicit ChannelTargetPanel (AudioEngine& engine);
    ~ChannelTargetPanel () override;

    std::function<std::vector<Measured> ()> getMeasurements;
    std::function<bool (const juce::String& channelId, ChannelTarget::Band& out)> getChannelBand;
    std::function<void (const std::vector<std::pair<float, float>>& bands)> onSendToLiveEQ;

    void stopActivity () override;

    // Rebuilds the channel buttons from the active channels and the stored measurements.
    void rebuildChannels ();
    // Recomputes score, curves, labels and guidance from the stored data.
    void updateAnalysis ();

    juce::String selectionKey () const;
    juce::String selectionName () const;
    int outputMaskForSelection () const;
    void refreshOutputCombo ();
    ChannelTarget::Band bandForChannel (const juce::String& id, const std::vector<float>* spectrum, double sampleRate,
                                        int& origin) const;
    void buildSelectionTarget (const ChannelTarget::Band& band, const TargetPreference& preference, double sampleRate,
                               std::vector<float>& freqsHz, std::vector<float>& dB) const;

    void startPlayback ();
    void stopPlayback ();
    void toggleChannel (const juce::String& id);

    void paint (juce::Graphics& g) override;
    void resized () override;
    void timerCallback () override;
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped () override {}

    AudioEngine& engine;
    std::unique_ptr<SpectrumDisplay> chart;
    std::unique_ptr<HarmanGaugeComponent> gauge;
    juce::OwnedArray<ChannelBtn> channelButtons;
    juce::OwnedArray<ChannelGroupBox> groupBoxes;
    int groupRowHeight = 0;
    juce::Label hintLabel, infoLabel, statusLabel, unitLabel;
    juce::ComboBox tiltBox, outputBox;
    juce::Slider levelSlider;
    juce::Label tiltCaption, levelCaption;
    juce::TextButton playButton, clearButton, liveEQButton;
    std::vector<ChannelEntry> channelList;
    std::set<juce::String> selection;
    std::set<juce::String> activeChannels;
    std::vector<Measured> measurements;
    std::vector<float> targetFreqs, targetDb;
    std::map<juce::String, SelectionMeasurement> liveRecords;
    std::map<juce::String, TargetPreference> preferences;
    SelectionAnalysis analysis;           // the last result of the selection
    SelectionAnalysisCache analysisCache; // analyses the selection again only when what it reads changed
    UnitAverage unit;
    UnitAverageCache unitCache; // rescores only the channels whose data changed

    std::atomic<bool> playing{false};
    std::atomic<bool> measuringNoise{true};
    std::atomic<int> outputMask{-1};
    bool callbackAttached = false;
    double sampleRate = 48000.0;
    std::vector<float> noiseBuffer;
    PinkNoiseGenerator pinkNoise;
    std::vector<float> scratchSpectrum;

    int rebuildCount = 0;
    // Test spy: called by every rebuild, after the count went up.
    std::function<void ()> rebuildSpy;
    // How often the main component asked this page to stop.
    int stopActivityCalls = 0;

private:
    ChannelTargetSources sources () const;
    std::vector<juce::String> selectedIds () const;
    void drawGuidance (juce::Graphics& g, juce::Rectangle<int> box);

    juce::Rectangle<int> chartRowArea; // the chart card's row, as the last layout placed it
};
