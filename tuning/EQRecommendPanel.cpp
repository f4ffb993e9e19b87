#include "tuning/EQRecommendPanel.h"

EQRecommendPanel::EQRecommendPanel (AudioEngine& e) : PlaceholderPage ("EQ Recommend"), engine (e)
{
    juce::ignoreUnused (engine);
}
