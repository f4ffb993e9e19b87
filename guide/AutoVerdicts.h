#pragma once

#include "engine/ChannelTarget.h"
#include "guide/AutoSteps.h"
#include "measure/SweepChannelResult.h"
#include "session/Session.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

// What the main window sees of the whole system when it judges a step.
struct AutoFlowContext
{
    // One channel's level as the level-match page saved it.
    struct LevelRow
    {
        juce::String id;
        juce::String name;
        float levelDb = 0.0f;
    };

    bool deviceOpen = false;
    int inputChannels = 0;
    juce::String deviceName;
    double sampleRate = 0.0;
    float noiseSplDb = 0.0f;
    bool micCalibrated = false;
    float micCalOffset = 0.0f;
    float outputRefDBFS = 0.0f;
    bool calCurveLoaded = false;
    int selectedChannels = 0;
    int crossoverChannels = 0; // kept for the snapshot; the verdict counts crossovers instead
    std::map<juce::String, ChannelTarget::Band> crossovers; // active channels with a band
    std::vector<float> targetFreqs, targetDb;
    Session::Data session;
    std::vector<LevelRow> levelRows; // saved level-match rows, in the page's order
    std::vector<LevelRow> lrCards;   // saved cards of the left/right page, in the page's order
};

namespace AutoFlow
{
struct Verdict
{
    enum State : int
    {
        ok = 0,
        warning = 1,
        fail = 2,
        notJudged = 3
    };

    State state = notJudged;
    juce::String headline;
    juce::StringArray lines;
};

// Colour of a verdict state (anything unknown is grey).
juce::uint32 stateColour (int state);

// True when the verdict window's primary button moves on to the next step: every shown
// verdict except a fail of a required step, whose primary button opens the step's page.
bool primaryMovesOn (const Step& step, const Verdict& verdict);

// One scored channel of the channel-target check.
struct ChannelAdvice
{
    juce::String name;
    float score = 0.0f;
    bool hasCorrection = false; // the largest correction, when there is one
    float correctionHz = 0.0f;
    float correctionDb = 0.0f;
};

// The channel-target verdict from the scored channels (any order) and the number of
// channels left out as too quiet to score.
Verdict channelTargetVerdict (std::vector<ChannelAdvice> rows, int tooQuiet);
} // namespace AutoFlow

// Judges one step from the snapshot; changes nothing.
AutoFlow::Verdict evaluateStep (const AutoFlow::Step& step, const AutoFlowContext& context);

// Korean display name of a channel id; else the fallback, else the id.
juce::String channelDisplayName (const juce::String& id, const juce::String& fallbackName);
bool isLeftSideChannel (const juce::String& id);
bool isRightSideChannel (const juce::String& id);
float meanOf (const std::vector<float>& values);

// Mean power level of a measured channel between 200 Hz and 4 kHz; false when none can be formed.
bool bandLevelDb (const SweepChannelResult& channel, float& levelDb);
