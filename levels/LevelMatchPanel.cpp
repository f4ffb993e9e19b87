#include "levels/LevelMatchPanel.h"

LevelMatchPanel::LevelMatchPanel (AudioEngine& e) : PlaceholderPage ("Channel Level Match"), engine (e)
{
    juce::ignoreUnused (engine);
}
