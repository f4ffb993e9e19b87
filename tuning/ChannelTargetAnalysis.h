#pragma once
// The channel-target page's analysis as plain functions: which data a selection is
// judged on (its live pink-noise recording, one stored sweep or the power sum of
// several), the band it is judged in, its target, score, signal-to-noise verdict and
// the texts that describe the result. No component, device or timer.

#include "engine/ChannelTarget.h"
#include "engine/ResponseCurves.h" // compensatePinkTilt, applied to live recordings

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <map>
#include <type_traits>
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

// A bit-exact copy of what a result was computed from, to tell whether it must be computed again. Each
// check feeds the inputs in the same order, between begin and end; where they agree with the copy nothing
// is copied, from the first difference on the copy is rewritten. Values are kept as their bytes, so a type
// added whole must have no padding.
class KeptInputs
{
public:
    void begin ();
    void add (const std::vector<float>& values); // its length and its values
    void add (const juce::String& text);
    template <typename T> void add (const T& value)
    {
        static_assert (std::is_trivially_copyable_v<T>, "kept as its bytes");
        addBytes (&value, sizeof (T));
    }
    // True when the inputs since begin were those of the last check, bit for bit (never on the first).
    bool end ();

private:
    void addBytes (const void* data, size_t size);

    std::vector<unsigned char> bytes;
    size_t position = 0;
    bool same = false;
    bool kept = false;
};

// The band read from each channel's stored sweeps (from the first on which detection succeeds), kept per
// channel with a copy of the sweeps it was read from, and read again only when they change.
class StoredSweepBands
{
public:
    bool band (const std::vector<ChannelTargetMeasured>* measurements, const juce::String& id,
               ChannelTarget::Band& out);

    // Bands read from the sweeps by all calls so far; a kept band does not count.
    int bandsRead = 0;

private:
    struct Channel
    {
        KeptInputs sweeps;
        bool found = false;
        ChannelTarget::Band band;
    };
    std::map<juce::String, Channel> channels;
};

// What the analysis reads besides the selection itself.
struct ChannelTargetSources
{
    const std::vector<ChannelTargetMeasured>* measurements = nullptr;
    std::function<bool (const juce::String& id, ChannelTarget::Band& out)> getChannelBand;
    const std::vector<float>* targetFreqs = nullptr; // the applied target curve (may be empty)
    const std::vector<float>* targetDb = nullptr;
    StoredSweepBands* sweepBands = nullptr; // keeps the bands read from stored sweeps between calls (may be null)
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
        KeptInputs inputs;
        bool counts = false;
        float score = 0.0f;
    };
    std::map<juce::String, Channel> channels;
    KeptInputs target;
};

// The selection's analysis as analyseSelection gives it, bit for bit, kept between calls: the selection is
// analysed again only when something it reads changed (its channels, their stored sweeps and crossover
// bands, the target, the preference, its live recording), and the band each channel's stored sweeps give
// is kept per channel. While the selection records, only the recording is new on each call.
class SelectionAnalysisCache
{
public:
    const SelectionAnalysis& update (const ChannelTargetSources& sources, const std::vector<juce::String>& selection,
                                     SelectionMeasurement* record, const TargetPreference& preference);

    // Analyses run by all calls so far; a kept result does not count.
    int selectionsAnalysed = 0;
    int storedSweepBandsRead () const { return sweepBands.bandsRead; }

private:
    bool sameRecording (const SelectionMeasurement* record);

    KeptInputs inputs, recording; // the recording apart: the analysis itself freezes its band
    StoredSweepBands sweepBands;
    SelectionAnalysis last;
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
