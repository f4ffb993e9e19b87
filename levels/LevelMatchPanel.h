#pragma once

#include "levels/MicMonitorPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class AudioEngine;

// One listed speaker channel of the level-match page.
struct LevelMatchRow
{
    juce::String id;
    juce::String name;
    juce::uint32 colour = 0xffffffff;
    float liveDb = -120.0f;  // last level copied while this row played, dBFS
    float savedDb = -120.0f; // level stored by Save, dBFS
    bool saved = false;
    std::unique_ptr<juce::TextButton> playButton;
    std::unique_ptr<juce::TextButton> saveButton;
    std::unique_ptr<juce::TextButton> refButton;
};

// Page "levelmatch": plays pink noise for one speaker channel at a time, reads
// its broadband level at the microphone, saves it per channel and shows every
// saved channel's difference to the chosen reference channel.
class LevelMatchPanel : public MicMonitorPage
{
public:
    explicit LevelMatchPanel (AudioEngine& engine);
    ~LevelMatchPanel () override;

    // The Channels page's set: the rows are rebuilt, saved levels and the reference discarded.
    void setActiveChannels (const std::set<juce::String>& ids);

    void rebuildChannelList ();

    // Row actions, looked up by channel id.
    void playChannel (const juce::String& id);
    void saveChannel (const juce::String& id);
    void toggleReference (const juce::String& id);
    void clearSaved ();
    int rowIndex (const juce::String& id) const;

    void paint (juce::Graphics& g) override;
    void resized () override;

    // The row list inside the viewport: parent of the row buttons, paints the row cards.
    class ListContent : public juce::Component
    {
    public:
        explicit ListContent (LevelMatchPanel& owner) : page (owner) {}
        void paint (juce::Graphics& g) override;

    private:
        LevelMatchPanel& page;
    };

    std::vector<LevelMatchRow> rows;
    juce::Viewport viewport;
    std::unique_ptr<ListContent> listContent;
    juce::TextButton clearButton{"Clear"};
    juce::Label refLabel;
    juce::ComboBox outputCombo;
    int refRow = -1;
    std::set<juce::String> activeChannels;
    // Test spy: called once the set is stored, so the order in which pages receive it can be checked.
    std::function<void ()> activeChannelsSpy;

private:
    juce::TextButton* rowPlayButton (int row) override;
    juce::String playButtonText (int row, bool playingRow) const override;
    void takeLevel (int row, float levelDb) override;
    void showLevels () override;
};
