#pragma once

#include "widgets/PanelActivity.h"
#include "widgets/PlaceholderPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class AudioEngine;

// Page "Room Acoustics": stand-in until the real page lands; it holds what the
// main component and the other pages already rely on.
class AcousticsPanel : public PlaceholderPage, public PanelActivity
{
public:
    explicit AcousticsPanel (AudioEngine& engine);

    void stopActivity () override { ++stopActivityCalls; }

    // The last room-acoustic figures, read by the main component as one copy.
    struct Figures
    {
        bool valid = false;
        float edtMs = 0.0f, t20Ms = 0.0f, t30Ms = 0.0f, c50Db = 0.0f, c80Db = 0.0f, d50Pct = 0.0f, tsMs = 0.0f,
              sti = 0.0f;
        std::vector<float> bandCentres, bandT20Ms;
    };

    Figures getFigures () const { return figures; }

    Figures figures;

private:
    AudioEngine& engine;
};
