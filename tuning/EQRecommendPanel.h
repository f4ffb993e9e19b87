#pragma once
// Page "eq_recommend": proposes a few peaking-EQ bands that would bring the last sweep
// measurement toward a target, on "Auto Calc EQ" only. The bands are listed on a card
// beside the chart with a "Predicted" curve; "Copy" puts them on the clipboard as CSV,
// "Apply" hands them to the live EQ through onApplyBands. The page measures and plays nothing.

#include "tuning/EQProposal.h"
#include "widgets/SpectrumDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class AudioEngine;

class EQRecommendPanel : public juce::Component
{
public:
    explicit EQRecommendPanel (AudioEngine& engine);
    ~EQRecommendPanel () override;

    using EQBand = EqProposalBand;

    std::function<void (const std::vector<EQBand>& bands)> onApplyBands;

    // The last measured channel: bin frequencies and dB per bin. Neither setter recalculates.
    void setMeasurement (const std::vector<float>& freqsHz, const std::vector<float>& magDb);
    void setTargetCurve (const std::vector<float>& freqsHz, const std::vector<float>& dB);

    void calculateEQ ();
    juce::String bandsCsvText () const { return eqBandsCsv (bands); }
    void copyBandsAsCsv ();
    void applyBands ();

    void paint (juce::Graphics& g) override;
    void resized () override;

    AudioEngine& engine;

    std::unique_ptr<SpectrumDisplay> chart;
    juce::ComboBox bandCountBox;
    juce::ComboBox targetBox;
    juce::Slider minSlider, maxSlider;
    juce::Label minLabel, maxLabel;
    juce::Label statusLabel;
    juce::TextButton calcButton{"Auto Calc EQ"};
    juce::TextButton copyButton{"Copy"};
    juce::TextButton applyButton{"Apply"};

    std::vector<float> measuredFreqs, measuredDb, targetFreqs, targetDb;
    std::vector<EQBand> bands; // ascending frequency

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQRecommendPanel)
};
