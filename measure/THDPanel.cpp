#include "measure/THDPanel.h"

THDPanel::THDPanel (AudioEngine& e) : PlaceholderPage ("THD / IMD"), engine (e)
{
    juce::ignoreUnused (engine);
}
