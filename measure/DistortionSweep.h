#pragma once
// Distortion against frequency from one recorded sweep, and the texts the distortion page
// shows for a result.

#include "engine/HarmonicAnalysis.h"
#include "engine/LogSweep.h"
#include "measure/SweepAnalysis.h"

#include <juce_core/juce_core.h>

#include <vector>

struct DistortionSweepOutcome
{
    bool recorded = false; // false: the recording is shorter than the sweep, or there is no sweep
    DistortionResult result;
};

// The recording starts with the sweep's first sample; it is deconvolved and its harmonics separated.
DistortionSweepOutcome analyseDistortionRecording (const std::vector<float>& recording, const LogSweep& sweep);
// The same through a workspace kept between recordings: a repeated analysis of one size touches no new
// memory for its deconvolution. The workspace's impulse holds this recording's afterwards.
DistortionSweepOutcome analyseDistortionRecording (const std::vector<float>& recording, const LogSweep& sweep,
                                                   SweepAnalysisWorkspace& workspace);

// "최대 THD (사용 대역) ...": the worst THD and, when there is any, the worst Rub & Buzz.
juce::String distortionHeadline (const DistortionResult& r);
// Three rows (frequency, THD %, Rub & Buzz %) at 31.5 Hz .. 4 kHz in octaves; "-" where there is no value.
juce::String distortionTable (const DistortionResult& r);
// Usable band, shown band and noise floor, with the Rub & Buzz warning; for an invalid result the
// text that says why nothing could be computed.
juce::String distortionGuidance (const DistortionResult& r);
// The frequencies of the table.
const std::vector<float>& distortionTableFrequencies ();
