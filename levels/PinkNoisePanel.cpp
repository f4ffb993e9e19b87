#include "levels/PinkNoisePanel.h"

PinkNoisePanel::PinkNoisePanel (AudioEngine& e) : PlaceholderPage ("Pink Noise"), engine (e)
{
    juce::ignoreUnused (engine);
}
