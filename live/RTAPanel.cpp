#include "live/RTAPanel.h"

RTAPanel::RTAPanel (AudioEngine& e) : PlaceholderPage ("RTA Spectrum"), engine (e)
{
    juce::ignoreUnused (engine);
}
