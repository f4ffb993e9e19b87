#include "live/LiveEQPanel.h"

LiveEQPanel::LiveEQPanel (AudioEngine& e) : PlaceholderPage ("Live EQ"), engine (e)
{
    juce::ignoreUnused (engine);
}
