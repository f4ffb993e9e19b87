#include "tuning/DelayCalcPanel.h"

DelayCalcPanel::DelayCalcPanel (AudioEngine& e) : PlaceholderPage ("Delay Calculator"), engine (e)
{
    juce::ignoreUnused (engine);
}
