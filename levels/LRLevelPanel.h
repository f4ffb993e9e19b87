#pragma once

#include "levels/MicMonitorPage.h"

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
class LRLevelPanel : public MicMonitorPage
{
public:
    explicit LRLevelPanel (AudioEngine& engine);
    ~LRLevelPanel () override;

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

    std::vector<LRChannelRow> rows;
    juce::TextButton clearButton{"Clear"};
    juce::ComboBox outputCombo;

private:
    juce::TextButton* rowPlayButton (int row) override;
    juce::String playButtonText (int row, bool playingRow) const override;
    void takeLevel (int row, float levelDb) override;
    void showLevels () override;
};
