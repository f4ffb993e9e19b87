#include "measure/SweepPanel.h"

SweepPanel::SweepPanel (AudioEngine& e) : PlaceholderPage ("Time Alignment"), engine (e)
{
    juce::ignoreUnused (engine);
}
