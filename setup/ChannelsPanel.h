#pragma once

#include "setup/ActiveChannelSet.h"
#include "setup/ChannelBtn.h"
#include "setup/ChannelGroupBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <set>

class AudioEngine;

// Page "channels": the installer switches on the speaker channels the car has.
// The page owns the active-channel set and announces every change.
class ChannelsPanel : public juce::Component
{
public:
    explicit ChannelsPanel (AudioEngine& engine);

    // Called with the set after every toggle, "All ON" and "All OFF".
    std::function<void (const std::set<juce::String>&)> onActiveChannelsChanged;

    std::set<juce::String> getActiveChannels () const { return activeChannels; }

    void allOn ();
    void allOff ();
    void updateActiveLabel ();

    void resized () override;
    void paint (juce::Graphics& g) override;

    AudioEngine& engine;
    juce::Label hintLabel;
    juce::TextButton allOnButton{"All ON"};
    juce::TextButton allOffButton{"All OFF"};
    juce::Label activeLabel;
    std::array<std::unique_ptr<ChannelGroupBox>, 6> groupBoxes;
    juce::OwnedArray<ChannelBtn> channelButtons;

private:
    void channelToggled (const juce::String& id, bool on);
    void announce ();

    ActiveChannelSet activeChannels;
};
