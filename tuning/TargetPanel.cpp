#include "tuning/TargetPanel.h"

#include <cmath>

TargetPanel::TargetPanel (AudioEngine& e) : PlaceholderPage ("Target Curve"), engine (e)
{
    juce::ignoreUnused (engine);
    for (int i = 0; i <= 300; ++i)
        curveFreqs.push_back ((float) (20.0 * std::pow (1000.0, i / 300.0)));
    curveDb.assign (curveFreqs.size (), 0.0f);
}
