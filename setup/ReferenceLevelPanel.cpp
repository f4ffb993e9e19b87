#include "setup/ReferenceLevelPanel.h"

ReferenceLevelPanel::ReferenceLevelPanel (AudioEngine& e) : PlaceholderPage ("Reference Level"), engine (e)
{
    juce::ignoreUnused (engine);
}
