#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// One speaker-channel tile that switches on and off with a click.
class ChannelBtn : public juce::Component
{
public:
    ChannelBtn (const juce::String& id, const juce::String& name, juce::Colour colour, const juce::String& band);

    std::function<void (const juce::String& id, bool on)> onToggle;

    const juce::String id, name, band;
    const juce::Colour colour;
    bool on = false;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
};
