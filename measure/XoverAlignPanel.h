#pragma once

#include "widgets/PanelActivity.h"
#include "widgets/PlaceholderPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// Page "Crossover Align": stand-in until the real page lands; it holds what the
// main component and the other pages already rely on.
class XoverAlignPanel : public PlaceholderPage, public PanelActivity
{
public:
    XoverAlignPanel ();

    void stopActivity () override { ++stopActivityCalls; }

    // The page pulls the stored measurements each time it is shown.
    void visibilityChanged () override;
    // Names how many measured channels the page holds, below the stand-in's title.
    void paint (juce::Graphics& g) override;

    struct Measured
    {
        juce::String id;
        juce::String name;
        juce::uint32 colour = 0xffffffff;
        std::vector<float> magDb;
        std::vector<float> phaseDeg;
        double sampleRate = 48000.0;
        float delayMs = 0.0f;
    };

    std::function<std::vector<Measured> ()> getMeasurements;

    // Pulls the measurements again and refills the channel selectors.
    void refreshAlignChannels () { measured = getMeasurements ? getMeasurements () : std::vector<Measured> (); }

    std::vector<Measured> measured;
    // How many channels the last picture of the page showed.
    int paintedChannels = -1;
};
