#pragma once

#include "measure/SweepChannelResult.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace Session
{
// Everything a session file holds about one job.
struct Data
{
    juce::String title, vehicle, engineer, notes;
    juce::String createdAt; // as the loaded file stores it; empty in a record assembled for saving

    float outputRefDBFS = 0.0f;
    float targetSPL = 0.0f;
    float inputTargetDBFS = 0.0f;
    float micCalOffset = 0.0f;
    bool micCalibrated = false;
    juce::String micCalFile;

    std::vector<SweepChannelResult> channels;

    bool hasDistortion = false;
    juce::String channelName;
    std::vector<float> freqs, thdPct, rubBuzzPct;
    float worstThdPct = 0.0f, worstThdHz = 0.0f, worstRubPct = 0.0f, worstRubHz = 0.0f, noiseFloorPct = 0.0f;

    bool hasAcoustics = false;
    float edtMs = 0.0f, t20Ms = 0.0f, t30Ms = 0.0f, c50Db = 0.0f, c80Db = 0.0f, d50Pct = 0.0f, tsMs = 0.0f, sti = 0.0f;
    std::vector<float> bandCentres, bandT20Ms;

    juce::String version;

    // Fills the record from a session file; on failure sets error, returns false
    // and leaves the record as it was.
    bool loadSessionFile (const juce::File& file, juce::String& error);
};
} // namespace Session
