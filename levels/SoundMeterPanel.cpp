#include "levels/SoundMeterPanel.h"

SoundMeterPanel::SoundMeterPanel (AudioEngine& e) : PlaceholderPage ("Sound Meter"), engine (e)
{
    juce::ignoreUnused (engine);
}
