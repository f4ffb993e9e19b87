#include "measure/ImpedancePanel.h"

ImpedancePanel::ImpedancePanel (AudioEngine& e) : PlaceholderPage ("Impedance"), engine (e)
{
    juce::ignoreUnused (engine);
}
