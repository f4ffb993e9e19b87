#pragma once

#include <juce_core/juce_core.h>

#include <set>

// The speaker channels the car actually has, by id, in id order. Never saved:
// every start begins with no active channel.
using ActiveChannelSet = std::set<juce::String>;
