#pragma once
// Page "delay_calc": the distances of fifteen speaker channels from the listening
// position, the air temperature and a reference channel turn into the delay the DSP
// must add to each channel; every change recalculates at once, "Copy" puts the table
// on the clipboard. The page measures and plays nothing.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class AudioEngine;

class DelayCalcPanel : public juce::Component
{
public:
    explicit DelayCalcPanel (AudioEngine& engine);
    ~DelayCalcPanel () override;

    struct Row
    {
        juce::String name;
        float distance = 0.0f; // cm
        float delay = 0.0f;    // ms to add, from the last recalculation
        std::unique_ptr<juce::Slider> distanceSlider;
        std::unique_ptr<juce::Label> nameLabel;
        std::unique_ptr<juce::Label> valueLabel;
    };

    void recalculateDelays ();
    // The table as CSV text, and that text put on the system clipboard.
    juce::String delaysCsvText () const;
    void copyDelaysAsCsv ();

    void paint (juce::Graphics& g) override;
    void resized () override;

    AudioEngine& engine;

    juce::Slider temperatureSlider;
    juce::Label temperatureLabel;
    juce::Label speedLabel;
    juce::ComboBox referenceBox;
    juce::TextButton calculateButton{"Calculate"};
    juce::TextButton copyButton{"Copy"};
    std::vector<Row> rows;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayCalcPanel)
};
