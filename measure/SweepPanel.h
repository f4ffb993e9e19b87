#pragma once

#include "widgets/PlaceholderPage.h"
#include "widgets/PanelActivity.h"
#include "measure/SweepChannelResult.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>
#include <vector>

class AudioEngine;

// Page "Time Alignment": stand-in until the real page lands; it holds what the
// main component and the other pages already rely on.
class SweepPanel : public PlaceholderPage, public PanelActivity
{
public:
    explicit SweepPanel (AudioEngine& engine);

    void stopActivity() override { ++stopActivityCalls; }

    std::function<void (const std::vector<float>& ir, double sampleRate, const std::vector<float>& magDb,
                        const std::vector<float>& phaseDeg)>
        onResult;

    void setActiveChannels (const std::set<juce::String>& ids) { activeChannels = ids; }
    std::vector<SweepChannelResult> getSweepResults() const { return results; }
    void setSweepResults (const std::vector<SweepChannelResult>& loaded) { results = loaded; }

    std::set<juce::String> activeChannels;
    std::vector<SweepChannelResult> results;

private:
    AudioEngine& engine;
};
