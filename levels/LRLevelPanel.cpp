#include "levels/LRLevelPanel.h"

LRLevelPanel::LRLevelPanel (AudioEngine& e) : PlaceholderPage ("L/R Level"), engine (e)
{
    juce::ignoreUnused (engine);
}
