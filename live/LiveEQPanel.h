#pragma once
// Page "liveeq": plays pink noise or a looped audio file through the engine's 31-band
// graphic EQ, draws the played signal against the microphone (or the engine's transfer
// function with phase and coherence), scores the response against the target curve and
// sets the band gains by hand, from another page's proposal, or automatically (Auto EQ).
// Band gains are remembered per speaker channel. The page has no audio callback: it plays
// and measures only through the engine.

#include "engine/TransferFunctionAnalyzer.h"
#include "live/LiveEQMath.h"
#include "widgets/EQ31Display.h"
#include "widgets/HarmanGaugeComponent.h"
#include "widgets/PanelActivity.h"
#include "widgets/PhaseCoherenceStrip.h"
#include "widgets/SpectrumDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class AudioEngine;

struct LiveEqChannel
{
    const char* id;
    const char* label;
};
// The channel combo's 19 rows (ids 2.. in this order when every channel is listed).
extern const std::array<LiveEqChannel, 19> liveEqChannelTable;

// Whole minutes, a colon and two-digit seconds ("1:15" for 75.9 s); negative or not finite counts as 0.
juce::String formatMinutesSeconds (double seconds);

class LiveEQPanel : public juce::Component, public juce::Timer, public PanelActivity
{
public:
    explicit LiveEQPanel (AudioEngine& engine);
    ~LiveEQPanel () override;

    void stopActivity () override;
    void setActiveChannels (const std::set<juce::String>& ids);
    // (Hz, dB) pairs from the EQ proposal or the channel-target page: replace the gains, EQ on.
    void applyRecommendedEQ (const std::vector<std::pair<float, float>>& frequencyAndGain);
    void setTargetCurve (const std::vector<float>& freqsHz, const std::vector<float>& dB);
    // The crossover page's combined response per linear FFT bin.
    void setXoverCurve (const std::vector<float>& freqsHz, const std::vector<float>& dB);

    void browseForFile ();
    // The chooser's answer; an empty file means it was cancelled.
    void fileChosen (const juce::File& file);
    void updatePlaybackDisplay ();
    void rebuildChannelCombo ();
    void storeChannelGains ();
    bool isFileSource () const;
    void applyOutputGain ();

    // Target in dB at a frequency: the handed-over curve, or the built-in one.
    float targetAt (float hz) const;
    LiveEqGains computeBandDeviations (const std::vector<float>& curveDb, double binHz) const;
    // One transfer-function Auto EQ pass over a fetched result, each band's step weighted by its coherence.
    void autoEqTransfer (const TransferFunctionResult& result, bool haveSignal);

    void visibilityChanged () override;
    void paint (juce::Graphics& g) override;
    void resized () override;
    void timerCallback () override;

    AudioEngine& engine;

    bool tfView = false;
    std::vector<float> targetFreqs, targetDb;
    float smoothedScore = 0.0f;
    bool hasScore = false;
    std::unique_ptr<juce::FileChooser> fileChooser;
    bool draggingPosition = false;
    int displayDelayMs = 0;
    std::deque<std::pair<juce::int64, std::vector<float>>> originHistory;
    float smoothingFraction = 1.0f / 6.0f;
    bool xoverOn = false;
    std::vector<float> xoverFreqs, xoverDb;
    juce::String currentChannel;
    std::map<juce::String, std::array<float, 31>> channelGains;
    std::set<juce::String> activeChannels;
    // Test spy: called once the set is stored, so the order in which pages receive it can be checked.
    std::function<void ()> activeChannelsSpy;
    bool eqOn = false;
    bool autoEq = false;
    std::deque<std::vector<float>> autoMicHistory, autoOriginHistory;
    float bandGains[31] = {};
    // This page holds one of the engine's live-analyser users. Kept apart from the engine's
    // playing flag, which a device stop clears behind the page's back.
    bool analyzerHeld = false;
    // Millisecond clock of the display-delay history and of the load-failure hold; tests may replace it.
    std::function<juce::int64 ()> clock;
    // How long a "Load failed" text stays before the refresh shows the playing file's name again.
    static constexpr juce::int64 loadFailureHoldMs = 3000;

    std::unique_ptr<SpectrumDisplay> chart;
    std::unique_ptr<HarmanGaugeComponent> gauge;
    std::unique_ptr<PhaseCoherenceStrip> strip;
    juce::TextButton viewButton{"Transfer Fn"};
    juce::ComboBox sourceBox;
    juce::TextButton browseButton{"..."};
    juce::Label fileLabel;
    juce::Slider levelSlider;
    juce::Label levelLabel;
    juce::Slider positionSlider;
    juce::Label positionCaption, timeLabel, delayCaption;
    juce::ComboBox delayBox, smoothingBox;
    juce::TextButton barsButton{"Bars"}, xoverButton{"Xover"};
    juce::ComboBox channelBox;
    juce::TextButton playButton{"Play"};
    std::unique_ptr<EQ31Display> editor;
    juce::TextButton eqButton{"EQ: OFF"}, autoButton{"Auto EQ"}, resetButton{"Reset"};

private:
    void startPlayback ();
    void holdAnalyzer ();
    void letGoOfAnalyzer ();
    void setEqOn (bool on);
    void applyGainsToEngine ();
    void showBandGains ();
    void toggleTransferView ();
    void toggleXover ();
    void toggleAutoEq ();
    void resetBands ();
    void chooseChannel ();
    void showXoverCurve ();
    void autoEqSpectrum (const std::vector<float>& origin, const std::vector<float>& mic, double fs);
    // Applies one correction pass; true when any band moved.
    bool correctBands (const LiveEqGains& deviations, const LiveEqGains& weights);
    std::vector<juce::String> listedChannelIds; // channel id per combo item id - 2
    // When the last refused load was shown; held until the next load or the hold has passed.
    std::optional<juce::int64> loadFailedAt;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveEQPanel)
};
