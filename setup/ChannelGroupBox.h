#pragma once

#include "setup/ChannelBtn.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A titled box of channel tiles for one speaker position. It shows the tiles
// but never owns them.
class ChannelGroupBox : public juce::Component
{
public:
    explicit ChannelGroupBox (const juce::String& title);

    void addButton (ChannelBtn* button);
    int getPreferredHeight () const;

    void resized () override;
    void paint (juce::Graphics& g) override;

    const juce::String title;
    std::vector<ChannelBtn*> buttons;
};
