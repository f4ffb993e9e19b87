#pragma once
// Bar chart of harmonics (THD) or intermodulation sidebands (IMD) with the total.

#include "measure/ToneAnalysis.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class THDBarDisplay : public juce::Component
{
public:
    using Bar = ToneBar;

    void setResults (const std::vector<Bar>& newBars, float newTotalPercent, const juce::String& newTitle,
                     const juce::String& newPrefix);

    void paint (juce::Graphics& g) override;

    const std::vector<Bar>& getBars () const noexcept { return bars; }
    float getTotalPercent () const noexcept { return totalPercent; }
    const juce::String& getTitle () const noexcept { return title; }
    const juce::String& getPrefix () const noexcept { return prefix; }

    // What the display says while it has no bars.
    juce::String promptText () const;

    static juce::Colour barColour (int index);

private:
    std::vector<Bar> bars;
    float totalPercent = 0.0f;
    juce::String title{"THD"};
    juce::String prefix{"H"};
};

static_assert (sizeof (THDBarDisplay::Bar) == 20, "a bar is five 4-byte fields");
