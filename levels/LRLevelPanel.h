#pragma once

#include "levels/NoiseMeterCallback.h"
#include "widgets/PanelActivity.h"
#include "widgets/SpectrumDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class AudioEngine;

// One of the six fixed speaker positions of the left/right page.
struct LRChannelRow
{
    juce::String id;
    juce::String name;
    juce::uint32 colour = 0xffffffff;
    float liveDb = -120.0f;  // last level copied while the card played, dBFS
    float savedDb = -120.0f; // level stored by Save, dBFS
    bool saved = false;
    int outputIndex = -1; // output the card plays to: -1 every output, else zero-based
    std::unique_ptr<juce::TextButton> playButton;
    std::unique_ptr<juce::TextButton> saveButton;
    std::unique_ptr<juce::Label> valueLabel;
};

// Page "lr_level": plays pink noise for one of six positions at a time (each to
// its own output) and shows the six microphone levels side by side on one scale.
class LRLevelPanel : public juce::Component, public juce::Timer, public NoiseMeterCallback, public PanelActivity
{
public:
    explicit LRLevelPanel (AudioEngine& engine);
    ~LRLevelPanel () override;

    void stopActivity () override;

    void startMicMonitor ();
    void updatePlayButtons ();
    void playCard (const juce::String& id);
    void saveCard (const juce::String& id);
    void clearLevels ();
    int cardIndex (const juce::String& id) const;
    // The level card i shows: live while it plays, else saved when saved, else live; -120 for no card.
    float displayedLevel (int i) const;

    // Geometry of card i (its top) and of its level bar, from the current size.
    int cardTop (int i) const;
    juce::Rectangle<float> levelBar (int i) const;

    void paint (juce::Graphics& g) override;
    void resized () override;
    void timerCallback () override;

    AudioEngine& engine;
    std::unique_ptr<SpectrumDisplay> display;
    std::vector<LRChannelRow> rows;
    juce::TextButton startMicButton{"Start Mic"};
    juce::TextButton clearButton{"Clear"};
    juce::ComboBox outputCombo;
    bool monitoring = false;

private:
    std::vector<float> spectrum;
};
