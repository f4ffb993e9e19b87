#pragma once
// Page "Crossover / EQ": per channel a high-pass, a low-pass and parametric bands as the installer
// will dial them into the car's DSP, their combined response plotted, and an audible preview
// through the engine's output filters.

#include "engine/ChannelTarget.h"
#include "engine/OutputChain.h"
#include "tuning/XoverResponse.h"
#include "widgets/PanelActivity.h"
#include "widgets/SpectrumDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class AudioEngine;

class XoverPanel : public juce::Component, public PanelActivity
{
public:
    explicit XoverPanel (AudioEngine& engine);
    ~XoverPanel () override;

    void paint (juce::Graphics& g) override;
    void resized () override;

    // Switches the preview off.
    void stopActivity () override;

    void selectChannel (const juce::String& id);
    void setActiveChannels (const std::set<juce::String>& ids);

    // False when the channel has no stored settings or neither filter is above 0 Hz.
    bool getChannelBand (const juce::String& channelId, ChannelTarget::Band& out) const;

    void rebuildPEQRows ();
    // Recomputes and shows the selected record's response, keeps the preview in step and reports it.
    void updateFilterResponse ();
    void pushPreviewFilter ();

    // One parametric band's editor: "PEQn", frequency, gain, Q and a delete button.
    struct BandRow : public juce::Component
    {
        BandRow ();
        void resized () override;

        juce::Label label;
        juce::Slider frequencySlider, gainSlider, qSlider;
        juce::TextButton deleteButton{"x"};
    };

    std::function<void (const std::vector<float>& freqsHz, const std::vector<float>& dB)> onResponseChanged;

    AudioEngine& engine;
    std::unique_ptr<SpectrumDisplay> chart;
    juce::OwnedArray<juce::TextButton> channelButtons;
    juce::String selectedId;
    juce::Slider hpfSlider, lpfSlider;
    juce::Label hpfLabel, lpfLabel;
    juce::ComboBox hpfSlopeBox, lpfSlopeBox, hpfTypeBox, lpfTypeBox;
    juce::TextButton addBandButton{"+ EQ Band"}, resetButton{"Reset"}, previewButton{"Preview"};
    bool previewOn = false;
    // The preview started the engine's pink noise, so it stops it again.
    bool previewStartedSignal = false;
    juce::Viewport bandList;
    juce::Component rowsHolder;
    juce::OwnedArray<BandRow> rows;
    std::set<juce::String> activeChannels;
    // Test spy: called once the set is stored, so the order in which pages receive it can be checked.
    std::function<void ()> activeChannelsSpy;
    // How often the main component asked this page to stop.
    int stopActivityCalls = 0;
    std::map<juce::String, XoverSettings> settings;

    // The 19 channels in button order: button text and channel id.
    struct ChannelEntry
    {
        const char* text;
        const char* id;
    };
    static const std::vector<ChannelEntry>& channelTable ();

private:
    void setupFrequencySlider (juce::Slider& slider, juce::Label& label, bool highPass);
    void setupBoxes (juce::ComboBox& slopeBox, juce::ComboBox& typeBox, bool highPass);
    void resetSelected ();
    void addBand ();
    void removeBand (int index);
    void bandEdited (int index);
    void togglePreview ();
    void previewOff ();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XoverPanel)
};
