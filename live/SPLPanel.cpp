#include "live/SPLPanel.h"

SPLPanel::SPLPanel (AudioEngine& e) : PlaceholderPage ("SPL / Harman"), engine (e)
{
    juce::ignoreUnused (engine);
}
