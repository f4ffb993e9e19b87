#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

// Titled chart pictures that the reports embed, in report order.
using ReportSnapshots = std::vector<std::pair<juce::String, juce::Image>>;
