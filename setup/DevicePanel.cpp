#include "setup/DevicePanel.h"

DevicePanel::DevicePanel (AudioEngine& e) : PlaceholderPage ("Device Settings"), engine (e)
{
    juce::ignoreUnused (engine);
}
