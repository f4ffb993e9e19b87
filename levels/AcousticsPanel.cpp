#include "levels/AcousticsPanel.h"

AcousticsPanel::AcousticsPanel (AudioEngine& e) : PlaceholderPage ("Room Acoustics"), engine (e)
{
    juce::ignoreUnused (engine);
}
