#include "tuning/ChannelTargetPanel.h"

ChannelTargetPanel::ChannelTargetPanel (AudioEngine& e) : PlaceholderPage ("Channel Target"), engine (e)
{
    juce::ignoreUnused (engine);
}
