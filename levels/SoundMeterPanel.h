#pragma once

#include "widgets/PanelActivity.h"
#include "widgets/PlaceholderPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class AudioEngine;

// Page "Sound Meter": stand-in until the real page lands; it holds what the
// main component and the other pages already rely on.
class SoundMeterPanel : public PlaceholderPage, public PanelActivity
{
public:
    explicit SoundMeterPanel (AudioEngine& engine);

    void stopActivity () override { ++stopActivityCalls; }

    void setCalibrationOffset (float offsetDb, bool calibrated)
    {
        splOffsetDb = calibrated ? offsetDb : 0.0f;
        magnitudeOffsetDb = splOffsetDb;
    }

    float splOffsetDb = 0.0f;
    float magnitudeOffsetDb = 0.0f;
    // The level the meter shows, dB; 0 until the meter has run.
    float displayedLevelDb = 0.0f;

private:
    AudioEngine& engine;
};
