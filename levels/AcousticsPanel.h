#pragma once
// Page "Room Acoustics": plays pink noise on every output, measures the room's impulse
// response against it with its own transfer-function analyser, and turns each new
// result into EDT, T20, T30, C50, C80, D50 and Ts (every 15th also an STI estimate and
// T20 per octave band), shown in labels, the decay chart and the band strip.

#include "engine/DecayAnalysis.h"
#include "engine/PinkNoiseGenerator.h"
#include "engine/TransferFunctionAnalyzer.h"
#include "widgets/BandRTStrip.h"
#include "widgets/DecayChart.h"
#include "widgets/PanelActivity.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class AudioEngine;

class AcousticsPanel : public juce::Component,
                       public juce::Timer,
                       public juce::AudioIODeviceCallback,
                       public PanelActivity
{
public:
    explicit AcousticsPanel (AudioEngine& engine);
    ~AcousticsPanel () override;

    void paint (juce::Graphics& g) override;
    void resized () override;
    void timerCallback () override;
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped () override {}
    void stopActivity () override;

    // The last room-acoustic figures, read by the main component as one copy. `valid` from
    // the first accepted result on; a time whose fit failed is 0.
    struct Figures
    {
        bool valid = false;
        float edtMs = 0.0f, t20Ms = 0.0f, t30Ms = 0.0f, c50Db = 0.0f, c80Db = 0.0f, d50Pct = 0.0f, tsMs = 0.0f,
              sti = 0.0f;
        std::vector<float> bandCentres, bandT20Ms;
    };

    Figures getFigures () const { return figures; }
    // Results accepted so far, so a reader can tell figures newer than what it has seen.
    unsigned resultCount () const noexcept { return acceptedResults; }

    // One analyser result through figures, chart, strip and labels. False, with nothing
    // changed, when the result gives no decay tail.
    bool acceptResult (const TransferFunctionResult& result);

    // Start while idle, stop while measuring.
    void startMeasurement ();
    bool isMeasuring () const noexcept { return measuring; }

    // Post-peak window in ms for an FFT order and an IR-length choice: at most 85 % of the
    // FFT length less 20 ms, and never under 20 ms.
    static float irLengthMs (int fftOrder, int irChoiceMs, double sampleRate);

    AudioEngine& engine;
    std::unique_ptr<TransferFunctionAnalyzer> analyser;
    std::unique_ptr<DecayChart> decayChart;
    std::unique_ptr<BandRTStrip> bandStrip;
    Figures figures;

    juce::ComboBox fftSizeBox;
    juce::ComboBox irLengthBox;
    juce::TextButton startButton{"Start"};
    juce::Slider levelSlider;
    juce::Label levelLabel;
    juce::Label hintLabel;
    juce::Label edtLabel, t20Label, t30Label, c50Label, c80Label, d50Label, tsLabel, stiLabel;

    int resultCounter = 0;
    StiResult stiEstimate;

    // The page's own noise; tests may seed it.
    PinkNoiseGenerator pinkNoise{1};

    // The analyser's settings as last handed over.
    TransferFunctionSettings getAnalyserSettings () const;

private:
    void configureAnalyser ();
    void showFitLine (int index, const DecayFit& fit, juce::uint32 colour, const juce::String& label);

    bool measuring = false;
    unsigned acceptedResults = 0;
    std::atomic<double> sampleRate{48000.0};
    std::atomic<int> fftSizeId{5}, irLengthId{4};
    std::atomic<float> noiseGain{0.16f};
    std::vector<float> noiseBuffer;

    mutable std::mutex settingsLock; // the device may restart off the message thread
    TransferFunctionSettings analyserSettings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AcousticsPanel)
};
