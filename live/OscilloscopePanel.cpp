#include "live/OscilloscopePanel.h"

OscilloscopePanel::OscilloscopePanel (AudioEngine& e) : PlaceholderPage ("Oscilloscope"), engine (e)
{
    juce::ignoreUnused (engine);
}
