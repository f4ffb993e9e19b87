#pragma once
// The channel-target page's analysis as plain functions: which data a selection is
// judged on (its live pink-noise recording, one stored sweep or the power sum of
// several), the band it is judged in, its target, score, signal-to-noise verdict and
// the texts that describe the result. No component, device or timer.

#include "engine/ChannelTarget.h"
#include "engine/ResponseCurves.h" // compensatePinkTilt, applied to live recordings

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <vector>

// One stored sweep result as the channel-target page receives it.
struct ChannelTargetMeasured
{
    juce::String id;
    juce::String name;
    juce::uint32 colour = 0xffffffff;
    std::vector<float> magDb;
    double sampleRate = 48000.0;
    float snrDb = 0.0f;
};

// The live recording of one selection: averaged microphone spectra of the background
// noise and of the played noise, and the band frozen at its first analysis.
struct SelectionMeasurement
{
    std::vector<float> signalDb;
    std::vector<float> noiseDb;
    double sampleRate = 48000.0;
    int signalFrames = 0;
    int noiseFrames = 0;
    bool bandFrozen = false;
    ChannelTarget::Band band;
};

// What the analysis reads besides the selection itself.
struct ChannelTargetSources
{
    const std::vector<ChannelTargetMeasured>* measurements = nullptr;
    std::function<bool (const juce::String& id, ChannelTarget::Band& out)> getChannelBand;
    const std::vector<float>* targetFreqs = nullptr; // the applied target curve (may be empty)
    const std::vector<float>* targetDb = nullptr;
};

struct SelectionAnalysis
{
    bool hasData = false;
    TargetScore result;
    int bandOrigin = 2; // 0 crossover settings, 1 read from a measurement, 2 default
    ChannelTarget::Band band;
    bool liveSource = false;
    bool summed = false;
    bool tooQuiet = false;
    float signalLevelDb = -120.0f;
    float snrDb = 0.0f;
    double sampleRate = 48000.0;
    std::vector<float> data;         // what was scored (live spectra tilt-compensated)
    std::vector<float> displayCurve; // data at the display target's level when the result is valid
    std::vector<float> displayFreqs, displayDb;
};

struct UnitAverage
{
    float sum = 0.0f;
    int count = 0;
};

// The live recording is used from this many signal frames on.
constexpr int liveFramesNeeded = 30;
// Below this signal-to-noise ratio (dB) no correction is offered.
constexpr float minimumSnrDb = 12.0f;

// The band of a selection: the first band whole; every further one sets the high-pass to the
// lower of both corners (none when either has none) and the low-pass to the higher.
ChannelTarget::Band combineSelectionBands (const std::vector<ChannelTarget::Band>& bands);

// A channel's band: its crossover settings (origin 0), else read from the given spectrum or from
// its first stored sweep on which detection succeeds (origin 1), else its driver kind's default (2).
ChannelTarget::Band bandForChannel (const ChannelTargetSources& sources, const juce::String& id,
                                    const std::vector<float>* spectrum, double sampleRate, int& origin);

// The target of a selection (ids in set order): one channel's target for its band, or the power sum
// of the selected channels' targets.
void buildSelectionTarget (const ChannelTargetSources& sources, const std::vector<juce::String>& selection,
                           const ChannelTarget::Band& band, const TargetPreference& preference, double sampleRate,
                           std::vector<float>& freqsHz, std::vector<float>& dB);

// Scores a non-empty selection. The record (may be null) freezes the band read from a live recording.
SelectionAnalysis analyseSelection (const ChannelTargetSources& sources, const std::vector<juce::String>& selection,
                                    SelectionMeasurement* record, const TargetPreference& preference);

// The average single-channel score over the offered channels, each judged alone on its live
// recording (keyed by its id) or its last stored sweep; quiet and unscorable channels are skipped.
UnitAverage unitAverage (const ChannelTargetSources& sources, const std::vector<juce::String>& channelIds,
                         const std::map<juce::String, SelectionMeasurement>& records);

// The unit average as unitAverage gives it, bit for bit, kept between calls: each offered channel's
// score is kept with a copy of what it was computed from (its recording or stored sweep, its crossover
// band, the target), so a call rescores only the channels whose inputs changed. While one channel
// records, that is the one channel; the tilt and level preferences do not enter the unit average.
class UnitAverageCache
{
public:
    UnitAverage update (const ChannelTargetSources& sources, const std::vector<juce::String>& channelIds,
                        const std::map<juce::String, SelectionMeasurement>& records);

    // Channels scored by all calls so far; a kept score does not count.
    int channelsScored = 0;

private:
    struct Channel
    {
        bool live = false;
        double rate = 48000.0;
        float sweepSnr = 0.0f;
        bool crossover = false;
        ChannelTarget::Band crossoverBand;
        bool hasNoise = false;
        std::vector<float> data, noise;
        bool counts = false;
        float score = 0.0f;
    };
    std::map<juce::String, Channel> channels;
    std::vector<float> targetFreqs, targetDb;
};

// "2.50k", "12.5k", "63"; callers append "Hz".
juce::String formatFrequency (float hz);

juce::String bandOriginText (int origin);

// The info line under the chart (empty without data).
juce::String selectionInfoText (const SelectionAnalysis& a, const TargetPreference* preference);

// The status line of a non-empty selection.
juce::String selectionStatusText (const SelectionAnalysis& a, bool playing, bool measuringNoise,
                                  const SelectionMeasurement* record);

// "유닛 평균 ..." or empty, with its colour.
juce::String unitAverageText (const UnitAverage& u);
juce::uint32 unitAverageColour (const UnitAverage& u);
