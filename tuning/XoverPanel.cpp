#include "tuning/XoverPanel.h"

XoverPanel::XoverPanel (AudioEngine& e) : PlaceholderPage ("Crossover / EQ"), engine (e)
{
    juce::ignoreUnused (engine);
}
