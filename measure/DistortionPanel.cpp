#include "measure/DistortionPanel.h"

DistortionPanel::DistortionPanel (AudioEngine& e) : PlaceholderPage ("Distortion Sweep"), engine (e)
{
    juce::ignoreUnused (engine);
    outputSelector.addItem ("Out: All", 1);
    for (int i = 1; i <= 8; ++i)
        outputSelector.addItem ("Out: " + juce::String (i), i + 1);
    outputSelector.setSelectedItemIndex (0, juce::dontSendNotification);
}
