/*
 * Scores a selection of channels against a target curve. analyseSelection picks the source (a live
 * pink-noise recording, one channel's last stored sweep, or the power sum of several channels'
 * sweeps), works out each channel's crossover band, builds the target from those bands, and
 * derives the score, the signal-to-noise figure and a display curve moved to the target's level.
 * unitAverage scores each channel on its own and sums the scores. KeptInputs serialises a call's
 * inputs to bytes and compares them with the previous call's. StoredSweepBands, UnitAverageCache
 * and SelectionAnalysisCache use it to skip work whose inputs have not changed. The remaining
 * functions turn the results into UI texts and a colour.
 */
#include "tuning/ChannelTargetAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
double binSpacing (const std::vector<float>& spectrum, double sampleRate)
{
    // A spectrum of N values spans 0 to rate / 2, so the spacing is (rate / 2) / (N - 1). For 8193
    // values at 48 kHz that is 24000 / 8192 ≈ 2.93 Hz. With one value or none, the divisor is 1.
    return sampleRate * 0.5 / (double) std::max<int> ((int) spectrum.size () - 1, 1);
}

const ChannelTargetMeasured* lastMeasurement (const ChannelTargetSources& s, const juce::String& id)
{
    // The loop keeps overwriting `found`, so the last matching non-empty measurement wins. The
    // result is null when there is none or no list.
    const ChannelTargetMeasured* found = nullptr;
    if (s.measurements != nullptr)
        for (const auto& m : *s.measurements)
            if (m.id == id && !m.magDb.empty ())
                found = &m;
    return found;
}

const std::vector<float>& orEmpty (const std::vector<float>* v)
{
    // A function-local static, so the reference returned for a null pointer stays valid after the
    // call.
    static const std::vector<float> none;
    return v != nullptr ? *v : none;
}

// Mean of (signal - noise) band levels over the scoring band; the signal-to-noise figure of a live recording.
float meanBandDifference (const std::vector<float>& signal, const std::vector<float>& noise, double binHz, float lo,
                          float hi, int points)
{
    double sum = 0.0;
    for (int i = 0; i < points; ++i)
    {
        // `points` frequencies, log-spaced from lo to hi with both ends included. For 13 points
        // from 100 Hz to 10 kHz, each step is a factor of 10^(1/6).
        const float f = lo * std::pow (hi / lo, (float) i / (float) (points - 1));
        sum += bandPowerMeanDb (signal, binHz, f, 1.0f / 3.0f) - bandPowerMeanDb (noise, binHz, f, 1.0f / 3.0f);
    }
    return (float) (sum / points);
}

juce::String fromUtf8 (const char* s)
{
    return juce::String::fromUTF8 (s);
}

// A live recording is the data from its liveFramesNeeded-th signal frame on.
bool isLive (const SelectionMeasurement* record)
{
    // Both conditions matter: enough frames must be counted and the signal spectrum must not be
    // empty.
    return record != nullptr && record->signalFrames >= liveFramesNeeded && !record->signalDb.empty ();
}

bool bandFromStoredSweeps (const std::vector<ChannelTargetMeasured>* measurements, const juce::String& id,
                           ChannelTarget::Band& band)
{
    // Unlike lastMeasurement, this takes the first stored sweep of the channel from which a band
    // can be detected.
    if (measurements != nullptr)
        for (const auto& m : *measurements)
            if (m.id == id && !m.magDb.empty () && detectBandFromResponse (m.magDb, m.sampleRate, band))
                return true;
    return false;
}

// The selection's target from its channels' bands: one channel's target for the selection's band, or the
// power sum of the channels' targets.
void targetForBands (const ChannelTargetSources& sources, const std::vector<ChannelTarget::Band>& channelBands,
                     const ChannelTarget::Band& band, const TargetPreference& preference, double sampleRate,
                     std::vector<float>& freqsHz, std::vector<float>& dB)
{
    const auto& tf = orEmpty (sources.targetFreqs);
    const auto& td = orEmpty (sources.targetDb);
    // With one channel or none the selection's band is used; with several, each channel's own band
    // feeds the combined target.
    if (channelBands.size () <= 1)
        buildChannelTarget (tf, td, band, preference, sampleRate, freqsHz, dB);
    else
        buildMultiChannelTarget (tf, td, channelBands, preference, sampleRate, freqsHz, dB);
}
} // namespace

// Must be called before a sequence of adds. The cursor returns to the start, and the new input is
// assumed to match the stored one until a byte differs.
void KeptInputs::begin ()
{
    position = 0;
    same = true;
}

void KeptInputs::addBytes (const void* data, size_t size)
{
    if (size == 0)
        return;
    const auto* from = static_cast<const unsigned char*> (data);
    // While the input matches, the stored bytes are only compared, so an unchanged prefix is never
    // copied. Example: stored "ABCD", then "AB" matches; "XD" differs, so the store is cut to "AB"
    // and becomes "ABXD".
    if (same && position + size <= bytes.size () && std::memcmp (bytes.data () + position, from, size) == 0)
    {
        position += size;
        return;
    }
    if (same)
    {
        same = false;
        // The stored bytes after the cursor belong to the old sequence, so they are dropped at the
        // first difference.
        bytes.resize (position);
    }
    bytes.resize (position + size);
    std::memcpy (bytes.data () + position, from, size);
    position += size;
}

void KeptInputs::add (const std::vector<float>& values)
{
    // The length goes in first, so [1,2] followed by [3] is stored differently from [1] followed
    // by [2,3].
    add (values.size ());
    addBytes (values.data (), values.size () * sizeof (float));
}

void KeptInputs::add (const juce::String& text)
{
    add (text.getNumBytesAsUTF8 ());
    addBytes (text.toRawUTF8 (), text.getNumBytesAsUTF8 ());
}

bool KeptInputs::end ()
{
    // Input shorter than the stored bytes also counts as a change, and the leftover tail is cut
    // off.
    if (position != bytes.size ())
    {
        same = false;
        bytes.resize (position);
    }
    // A sequence counts as unchanged only when every byte matched and an earlier sequence had
    // already been closed by end. kept is set true here, so only a call after a previous end can
    // report a match.
    const bool unchanged = same && kept;
    kept = true;
    return unchanged;
}

bool StoredSweepBands::band (const std::vector<ChannelTargetMeasured>* measurements, const juce::String& id,
                             ChannelTarget::Band& out)
{
    // Each channel id keeps its own KeptInputs and result. The map entry is created on the first
    // request.
    auto& c = channels[id];
    c.sweeps.begin ();
    if (measurements != nullptr)
        for (const auto& m : *measurements)
            if (m.id == id && !m.magDb.empty ())
            {
                c.sweeps.add (m.magDb);
                c.sweeps.add (m.sampleRate);
            }
    // The band is detected again only when this channel's sweeps or their sample rates changed.
    // bandsRead counts those detections.
    if (!c.sweeps.end ())
    {
        c.found = bandFromStoredSweeps (measurements, id, c.band);
        ++bandsRead;
    }
    out = c.band;
    return c.found;
}

ChannelTarget::Band combineSelectionBands (const std::vector<ChannelTarget::Band>& bands)
{
    ChannelTarget::Band band;
    if (bands.empty ())
        return band;
    band = bands.front ();
    for (size_t i = 1; i < bands.size (); ++i)
    {
        const auto& b = bands[i];
        // Zero stands for no filter. The combined high-pass is the lowest of the channels'
        // high-passes, but none at all as soon as one channel has none. The low-pass takes the
        // highest value in the same way. Example: high-passes 80 and 120 Hz give 80 Hz; low-passes
        // 3000 Hz and 0 give 0.
        band.hpHz = (band.hpHz > 0.0f && b.hpHz > 0.0f) ? std::min (band.hpHz, b.hpHz) : 0.0f;
        band.lpHz = (band.lpHz > 0.0f && b.lpHz > 0.0f) ? std::max (band.lpHz, b.lpHz) : 0.0f;
    }
    return band;
}

ChannelTarget::Band bandForChannel (const ChannelTargetSources& sources, const juce::String& id,
                                    const std::vector<float>* spectrum, double sampleRate, int& origin)
{
    ChannelTarget::Band band;
    // origin records where the band came from: 0 for a crossover setting, 1 for a band read from a
    // measurement (the given spectrum or stored sweeps), 2 for the channel's default.
    if (sources.getChannelBand && sources.getChannelBand (id, band))
    {
        origin = 0;
        return band;
    }
    if (spectrum != nullptr && detectBandFromResponse (*spectrum, sampleRate, band))
    {
        origin = 1;
        return band;
    }
    // The cached reader is used when the sources carry one; otherwise the stored sweeps are
    // scanned directly.
    if (sources.sweepBands != nullptr ? sources.sweepBands->band (sources.measurements, id, band)
                                      : bandFromStoredSweeps (sources.measurements, id, band))
    {
        origin = 1;
        return band;
    }
    origin = 2;
    return defaultBandForChannel (id);
}

void buildSelectionTarget (const ChannelTargetSources& sources, const std::vector<juce::String>& selection,
                           const ChannelTarget::Band& band, const TargetPreference& preference, double sampleRate,
                           std::vector<float>& freqsHz, std::vector<float>& dB)
{
    std::vector<ChannelTarget::Band> bands;
    // Per-channel bands are gathered only for a multi-channel selection. With one channel the list
    // stays empty, and the target uses `band` directly.
    if (selection.size () > 1)
        for (const auto& id : selection)
        {
            int origin = 2;
            bands.push_back (bandForChannel (sources, id, nullptr, sampleRate, origin));
        }
    targetForBands (sources, bands, band, preference, sampleRate, freqsHz, dB);
}

SelectionAnalysis analyseSelection (const ChannelTargetSources& sources, const std::vector<juce::String>& selection,
                                    SelectionMeasurement* record, const TargetPreference& preference)
{
    SelectionAnalysis a;
    if (selection.empty ())
        return a;

    // Source.
    float sweepSnr = 0.0f;
    // A live recording takes priority over stored sweeps. Its spectrum is tilt-compensated before
    // scoring.
    if (isLive (record))
    {
        a.data = record->signalDb;
        a.sampleRate = record->sampleRate;
        compensatePinkTilt (a.data, a.sampleRate);
        a.liveSource = true;
    }
    else if (selection.size () == 1)
    {
        if (const auto* m = lastMeasurement (sources, selection.front ()))
        {
            a.data = m->magDb;
            a.sampleRate = m->sampleRate;
            sweepSnr = m->snrDb;
        }
    }
    else if (sources.measurements != nullptr)
    {
        // Sweeps are summed as power: each dB value goes to 10^(dB / 10), the values are added,
        // and the sum is turned back into dB. Two channels at -10 dB give 0.1 + 0.1 = 0.2, which
        // is -6.99 dB. The first sweep found fixes the length and the sample rate; sweeps of
        // another length are skipped and not counted.
        std::vector<double> acc;
        int count = 0;
        for (const auto& id : selection)
            for (const auto& m : *sources.measurements)
            {
                if (m.id != id || m.magDb.empty ())
                    continue;
                if (acc.empty ())
                {
                    acc.assign (m.magDb.size (), 0.0);
                    a.sampleRate = m.sampleRate;
                }
                if (acc.size () != m.magDb.size ())
                    continue;
                for (size_t k = 0; k < acc.size (); ++k)
                    acc[k] += std::pow (10.0, m.magDb[k] / 10.0);
                // The summed sweep's SNR is the lowest of the SNRs of the sweeps that went into
                // it.
                sweepSnr = count == 0 ? m.snrDb : std::min (sweepSnr, m.snrDb);
                ++count;
            }
        if (!acc.empty () && count == (int) selection.size ())
        {
            a.data.resize (acc.size ());
            for (size_t k = 0; k < acc.size (); ++k)
                a.data[k] = (float) (10.0 * std::log10 (acc[k] + 1e-30));
            a.summed = true;
        }
        else
        {
            a.sampleRate = 48000.0;
        }
    }
    // No usable source leaves hasData false, and the analysis returns with no band or score.
    if (a.data.empty ())
        return a;
    a.hasData = true;

    // Band.
    std::vector<ChannelTarget::Band> bands;
    a.bandOrigin = 0;
    for (const auto& id : selection)
    {
        int origin = 2;
        // The band is detected from the data only for a single channel, because summed data mixes
        // several channels' bands.
        bands.push_back (
            bandForChannel (sources, id, selection.size () == 1 ? &a.data : nullptr, a.sampleRate, origin));
        // The reported origin is the weakest among the channels: any default band makes it 2.
        a.bandOrigin = std::max (a.bandOrigin, origin);
    }
    a.band = combineSelectionBands (bands);

    // A band read from a live recording stays as first read until Play starts the recording anew.
    if (a.bandOrigin == 1 && a.liveSource && record != nullptr)
    {
        if (record->bandFrozen)
            a.band = record->band;
        else
        {
            record->band = a.band;
            record->bandFrozen = true;
        }
    }

    // Target and score; the level preference moves the scoring target only. Several channels' target is
    // the sum of their own bands' targets, as buildSelectionTarget reads them.
    std::vector<float> tf, td;
    // The scoring target includes the level preference. The display target is built with the tilt
    // only and a level of 0, so the level preference never moves the drawn curves.
    targetForBands (sources, bands, a.band, preference, a.sampleRate, tf, td);
    a.result = scoreAgainstTarget (a.data, a.sampleRate, tf, td, a.band);
    targetForBands (sources, bands, a.band, {preference.tiltDbPerOct, 0.0f}, a.sampleRate, a.displayFreqs, a.displayDb);

    const double w = binSpacing (a.data, a.sampleRate);
    const float lo = a.result.loHz, hi = a.result.hiHz;
    if (a.result.valid)
    {
        if (a.liveSource)
        {
            // Level and signal-to-noise from the recording as heard, before the tilt compensation.
            if (record->noiseDb.size () == a.data.size () && record->noiseFrames > 0)
            {
                double s = 0.0, n = 0.0;
                for (int i = 0; i < 25; ++i)
                {
                    const float f = lo * std::pow (hi / lo, (float) i / 24.0f);
                    s += bandPowerMeanDb (record->signalDb, w, f, 1.0f / 3.0f);
                    n += bandPowerMeanDb (record->noiseDb, w, f, 1.0f / 3.0f);
                }
                a.signalLevelDb = (float) (s / 25.0);
                a.snrDb = (float) ((s - n) / 25.0);
                a.tooQuiet = a.snrDb < minimumSnrDb;
            }
        }
        else if (sweepSnr > 0.0f)
        {
            a.snrDb = sweepSnr;
            a.tooQuiet = a.snrDb < minimumSnrDb;
        }
        // A recording that is too quiet keeps its score but loses its corrections.
        if (a.tooQuiet)
            a.result.corrections.clear ();
    }

    // The measured curve drawn at the target's level.
    a.displayCurve = a.data;
    if (a.result.valid)
    {
        double t = 0.0, m = 0.0;
        for (int i = 0; i < 25; ++i)
        {
            const float f = lo * std::pow (hi / lo, (float) i / 24.0f);
            t += interpolateCurve (a.displayFreqs, a.displayDb, f);
            m += bandPowerMeanDb (a.data, w, f, 1.0f / 3.0f);
        }
        // The shift is the mean difference between the display target and the data over the same
        // 25 bands, so the measured curve lies over the target. Example: target mean -20 dB and
        // data mean -35 dB give +15 dB.
        const float shift = (float) ((t - m) / 25.0);
        for (auto& v : a.displayCurve)
            v += shift;
    }
    return a;
}

namespace
{
// What one channel's part of the unit average is computed from: its live recording (keyed by its id
// alone) or its last stored sweep, and its crossover band when it has one.
struct UnitSource
{
    const std::vector<float>* data = nullptr;  // the recording as heard, or the stored magnitude
    const std::vector<float>* noise = nullptr; // live only, when background noise was recorded
    bool live = false;
    // The rate stays at this default only when no source was found; callers skip that case.
    double rate = 48000.0;
    float sweepSnr = 0.0f;
    // True only when getChannelBand supplied a band for the channel.
    bool crossover = false;
    ChannelTarget::Band crossoverBand;
};

UnitSource unitSource (const ChannelTargetSources& sources, const juce::String& id,
                       const std::map<juce::String, SelectionMeasurement>& records)
{
    UnitSource u;
    // Live records are found by channel id alone; without a live record the channel's last stored
    // sweep is used.
    const auto it = records.find (id);
    if (it != records.end () && isLive (&it->second))
    {
        const auto& live = it->second;
        u.data = &live.signalDb;
        u.noise = live.noiseFrames > 0 ? &live.noiseDb : nullptr;
        u.live = true;
        u.rate = live.sampleRate;
    }
    else if (const auto* m = lastMeasurement (sources, id))
    {
        u.data = &m->magDb;
        u.rate = m->sampleRate;
        u.sweepSnr = m->snrDb;
    }
    // The crossover lookup runs only for a channel that has data.
    if (u.data != nullptr && sources.getChannelBand)
        u.crossover = sources.getChannelBand (id, u.crossoverBand);
    return u;
}

// The channel's single-channel score against the target without preference; false when it does not
// count (unscorable, or too quiet).
bool unitScore (const UnitSource& u, const juce::String& id, const std::vector<float>& tf, const std::vector<float>& td,
                float& score)
{
    // A live recording is scored tilt-compensated; a stored sweep as it is.
    std::vector<float> compensated;
    if (u.live)
    {
        compensated = *u.data;
        compensatePinkTilt (compensated, u.rate);
    }
    // Refers either to the compensated copy made above or straight to the stored data, which
    // avoids copying a stored sweep.
    const auto& data = u.live ? compensated : *u.data;

    ChannelTarget::Band band = u.crossoverBand;
    // Band precedence: the crossover setting, then detection from the (compensated) data, then the
    // channel's default. Unlike bandForChannel, stored sweeps are not searched separately here.
    if (!u.crossover && !detectBandFromResponse (data, u.rate, band))
        band = defaultBandForChannel (id);

    std::vector<float> freqs, levels;
    // The target is built without tilt or level preference, so every channel is scored against the
    // same plain target.
    buildChannelTarget (tf, td, band, {0.0f, 0.0f}, u.rate, freqs, levels);
    const auto result = scoreAgainstTarget (data, u.rate, freqs, levels, band);
    if (!result.valid)
        return false;

    if (u.live)
    {
        // The live check uses the uncompensated signal against the noise, over 13 bands between
        // the scoring limits.
        if (u.noise != nullptr && u.noise->size () == data.size () &&
            meanBandDifference (*u.data, *u.noise, binSpacing (data, u.rate), result.loHz, result.hiHz, 13) <
                minimumSnrDb)
            return false;
    }
    else if (u.sweepSnr > 0.0f && u.sweepSnr < minimumSnrDb)
        return false;

    score = result.score;
    return true;
}
} // namespace

UnitAverage unitAverage (const ChannelTargetSources& sources, const std::vector<juce::String>& channelIds,
                         const std::map<juce::String, SelectionMeasurement>& records)
{
    UnitAverage u;
    const auto& tf = orEmpty (sources.targetFreqs);
    const auto& td = orEmpty (sources.targetDb);
    for (const auto& id : channelIds)
    {
        // Channels without data or without a valid, loud enough score add nothing to sum or count.
        const auto source = unitSource (sources, id, records);
        float score = 0.0f;
        if (source.data == nullptr || source.data->empty () || !unitScore (source, id, tf, td, score))
            continue;
        u.sum += score;
        ++u.count;
    }
    return u;
}

UnitAverage UnitAverageCache::update (const ChannelTargetSources& sources, const std::vector<juce::String>& channelIds,
                                      const std::map<juce::String, SelectionMeasurement>& records)
{
    const auto& tf = orEmpty (sources.targetFreqs);
    const auto& td = orEmpty (sources.targetDb);
    // A changed target invalidates every channel's cached score.
    target.begin ();
    target.add (tf);
    target.add (td);
    if (!target.end ())
        channels.clear ();

    // Only the offered channels are kept; a channel offered again later is scored anew.
    std::map<juce::String, Channel> kept;
    UnitAverage u;
    for (const auto& id : channelIds)
    {
        const auto source = unitSource (sources, id, records);
        if (source.data == nullptr || source.data->empty ())
            continue;

        // A cached entry is moved across, so its KeptInputs can compare the new inputs against the
        // previous call's.
        auto& c = kept[id];
        const auto found = channels.find (id);
        if (found != channels.end ())
            c = std::move (found->second);
        c.inputs.begin ();
        c.inputs.add (source.live);
        c.inputs.add (source.rate);
        c.inputs.add (source.sweepSnr);
        c.inputs.add (source.crossover);
        // Optional values are preceded by a flag, so a missing crossover or noise spectrum can
        // never match bytes that happen to look the same.
        if (source.crossover)
            c.inputs.add (source.crossoverBand);
        c.inputs.add (source.noise != nullptr);
        if (source.noise != nullptr)
            c.inputs.add (*source.noise);
        c.inputs.add (*source.data);
        // The channel is scored again only when some input changed. channelsScored counts those
        // scorings.
        if (!c.inputs.end ())
        {
            c.counts = unitScore (source, id, tf, td, c.score);
            ++channelsScored;
        }
        // The stored result is used whether or not it was recomputed on this call.
        if (c.counts)
        {
            u.sum += c.score;
            ++u.count;
        }
    }
    channels = std::move (kept);
    return u;
}

const SelectionAnalysis& SelectionAnalysisCache::update (const ChannelTargetSources& sources,
                                                         const std::vector<juce::String>& selection,
                                                         SelectionMeasurement* record,
                                                         const TargetPreference& preference)
{
    // Everything analyseSelection reads, the live recording apart; what changes least goes first, so a
    // change copies only what follows it.
    inputs.begin ();
    inputs.add (selection.size ());
    for (const auto& id : selection)
    {
        inputs.add (id);
        ChannelTarget::Band crossover;
        const bool hasCrossover = sources.getChannelBand && sources.getChannelBand (id, crossover);
        // Each selected channel's entry is its id, a crossover flag and band, and one `true`
        // before each stored sweep, ended by `false`. This keeps variable-length lists from
        // running together.
        inputs.add (hasCrossover);
        if (hasCrossover)
            inputs.add (crossover);
        if (sources.measurements != nullptr)
            for (const auto& m : *sources.measurements)
                if (m.id == id && !m.magDb.empty ())
                {
                    inputs.add (true);
                    inputs.add (m.magDb);
                    inputs.add (m.sampleRate);
                    inputs.add (m.snrDb);
                }
        inputs.add (false);
    }
    inputs.add (orEmpty (sources.targetFreqs));
    inputs.add (orEmpty (sources.targetDb));
    inputs.add (preference.tiltDbPerOct);
    inputs.add (preference.levelDb);
    const bool unchanged = inputs.end ();
    // sameRecording is evaluated first, so the recording's KeptInputs is updated on every call,
    // even when the selection changed.
    if (sameRecording (record) && unchanged)
        return last;

    // A copy of the sources that points at this cache's StoredSweepBands, so bands detected from
    // stored sweeps are reused between analyses.
    auto withKeptBands = sources;
    withKeptBands.sweepBands = &sweepBands;
    last = analyseSelection (withKeptBands, selection, record, preference);
    ++selectionsAnalysed;
    // The analysis may have just frozen a band into the record. Recording the state again now
    // keeps the next call from seeing that as a change.
    sameRecording (record); // the band the analysis may just have frozen
    return last;
}

bool SelectionAnalysisCache::sameRecording (const SelectionMeasurement* record)
{
    // Only live recordings are serialised, and each optional part is preceded by its flag. The
    // function returns true when the recording matches the previous call.
    recording.begin ();
    const bool live = isLive (record);
    recording.add (live);
    if (live)
    {
        recording.add (record->signalDb);
        recording.add (record->sampleRate);
        recording.add (record->noiseFrames > 0);
        if (record->noiseFrames > 0)
            recording.add (record->noiseDb);
        recording.add (record->bandFrozen);
        if (record->bandFrozen)
            recording.add (record->band);
    }
    return recording.end ();
}

juce::String formatFrequency (float hz)
{
    // Values of 1 kHz and above use a k suffix with 2 decimals below 10 kHz and 1 above. 1234
    // gives "1.23k", 12500 gives "12.5k", and 850.4 gives "850".
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, hz < 10000.0f ? 2 : 1) + "k";
    return juce::String ((long long) std::llround (hz));
}

juce::String bandOriginText (int origin)
{
    // The three cases match the origin codes set by bandForChannel; any other value is shown with
    // the default text.
    switch (origin)
    {
    case 0:
        return fromUtf8 ("크로스오버 설정 기준");
    case 1:
        return fromUtf8 ("측정에서 읽은 대역");
    default:
        return fromUtf8 ("기본값 기준");
    }
}

juce::String selectionInfoText (const SelectionAnalysis& a, const TargetPreference* preference)
{
    if (!a.hasData)
        return {};
    // One line of information: the source kind, the band origin, the HP and LP frequencies, the
    // scoring range when valid, the level and SNR when a level was measured, and the level
    // preference when it differs from 0 by more than 0.05 dB.
    juce::String s = a.liveSource ? fromUtf8 ("핑크노이즈 실시간")
                     : a.summed   ? fromUtf8 ("스윕 합산(추정)")
                                  : fromUtf8 ("스윕 측정값");
    s << fromUtf8 (" · ") << bandOriginText (a.bandOrigin);
    s << "   " << (a.band.hpHz > 0.0f ? "HP " + formatFrequency (a.band.hpHz) + "Hz" : fromUtf8 ("HP 없음"));
    s << fromUtf8 (" · ") << (a.band.lpHz > 0.0f ? "LP " + formatFrequency (a.band.lpHz) + "Hz" : fromUtf8 ("LP 없음"));
    if (a.result.valid)
        s << "   " << fromUtf8 ("채점 구간 ") << formatFrequency (a.result.loHz) << " ~ "
          << formatFrequency (a.result.hiHz) << "Hz";
    if (a.signalLevelDb > -119.0f)
        s << "   " << juce::String (a.signalLevelDb, 1) << " dBFS" << fromUtf8 ("  ·  신호 대 잡음 ")
          << juce::String (a.snrDb, 0) << " dB";
    if (preference != nullptr && std::abs (preference->levelDb) > 0.05f)
        s << "   " << fromUtf8 ("·  목표 레벨 ") << (preference->levelDb > 0.0f ? "+" : "")
          << juce::String (preference->levelDb, 1) << " dB";
    return s;
}

juce::String selectionStatusText (const SelectionAnalysis& a, bool playing, bool measuringNoise,
                                  const SelectionMeasurement* record)
{
    // Messages are chosen in priority order: too quiet, then a moderate SNR between 0 and 20 dB,
    // then no message for a valid result, then noise measurement in progress, then waiting for
    // enough live frames, and otherwise a prompt to start playback.
    const bool valid = a.hasData && a.result.valid;
    if (valid && a.tooQuiet)
        return fromUtf8 ("소리가 너무 작습니다 — 소음보다 ") + juce::String (a.snrDb, 0) +
               fromUtf8 (" dB 클 뿐입니다 (채점에는 ") + juce::String (12) +
               fromUtf8 (" dB 이상 필요). 출력을 올리고 다시 재세요.");
    if (valid && a.snrDb > 0.0f && a.snrDb < 20.0f)
        return fromUtf8 ("신호가 소음보다 ") + juce::String (a.snrDb, 0) +
               fromUtf8 (" dB 큽니다. 점수는 나오지만, 출력을 조금 더 올리면 더 정확합니다.");
    if (valid)
        return {};
    if (playing && measuringNoise)
        return fromUtf8 ("차 안 소음을 먼저 재고 있습니다. 조용히 해주세요...");
    if (playing && record != nullptr && record->signalFrames < liveFramesNeeded)
        return fromUtf8 ("측정 중입니다. 잠시만 기다려 주세요...");
    return fromUtf8 ("'핑크노이즈 재생'을 눌러 고른 채널을 측정하세요.");
}

juce::String unitAverageText (const UnitAverage& u)
{
    if (u.count < 1)
        return {};
    // The mean is rounded to a whole number: a sum of 250 over 3 channels shows 83. With no
    // counted channel the text is empty.
    const auto avg = std::lround (u.sum / (float) u.count);
    return fromUtf8 ("유닛 평균 ") + juce::String ((int) avg) + fromUtf8 ("점  ·  측정된 유닛 ") +
           juce::String (u.count) + fromUtf8 ("개");
}

juce::uint32 unitAverageColour (const UnitAverage& u)
{
    // A mean of 85 or more, of 70 or more, or below 70 picks one of three colours. No counted
    // channel gives a mean of 0, so the last colour is used.
    const float avg = u.count > 0 ? u.sum / (float) u.count : 0.0f;
    return avg >= 85.0f ? 0xff30d158u : avg >= 70.0f ? 0xffffd60au : 0xffff453au;
}
