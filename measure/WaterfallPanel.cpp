#include "measure/WaterfallPanel.h"

WaterfallPanel::WaterfallPanel (AudioEngine& e) : PlaceholderPage ("Waterfall / Phase"), engine (e)
{
    juce::ignoreUnused (engine);
}
