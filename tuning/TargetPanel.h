#pragma once
// Page "target": the target response the other pages judge against. One of ten fixed
// curves or a curve drawn on a 31-band editor, plus a tilt pivoting at 1 kHz, computed
// on a fixed 301-point grid and shown as the chart's target overlay. Only "Apply Curve"
// hands it on; the page plays and records nothing.

#include "widgets/EQ31Display.h"
#include "widgets/SpectrumDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class AudioEngine;

class TargetPanel : public juce::Component
{
public:
    explicit TargetPanel (AudioEngine& engine);
    ~TargetPanel () override;

    // Recomputes the curve from the selection, the tilt and (custom) the editor, and shows it.
    void rebuildTargetCurve ();

    void paint (juce::Graphics& g) override;
    void resized () override;

    std::function<void (const std::vector<float>& freqsHz, const std::vector<float>& dB)> onCurveApplied;

    AudioEngine& engine;

    std::unique_ptr<SpectrumDisplay> chart;
    juce::ComboBox curveBox;
    juce::Slider tiltSlider;
    juce::Label tiltLabel;
    juce::Label statusLabel;
    juce::TextButton applyButton{"Apply Curve"};
    std::unique_ptr<EQ31Display> customEditor;
    juce::TextButton resetButton{"Reset"};

    // The grid (20 Hz to 20 kHz, 301 points) and the current, not yet applied, curve on it.
    std::vector<float> curveFreqs, curveDb;

private:
    void applyCurve ();
    void resetCustomCurve ();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TargetPanel)
};
