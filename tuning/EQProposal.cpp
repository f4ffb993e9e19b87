/*
 * Turns one measured response into a short list of peaking-EQ bands. proposeEqBands takes each
 * bin's deviation from the level eqProposalTargetDb gives, keeps the local peaks of that
 * deviation, thins them to one per third of an octave and cuts them to the band count. Each band
 * then gets the gain limit and, through eqBandStrength, its Q and note. eqBandsCsv and
 * eqBandCardText only format the finished bands.
 */
#include "tuning/EQProposal.h"

#include "engine/ChannelTarget.h"

#include <algorithm>
#include <cmath>

// Id 2 has no case of its own and takes the default, which is also 7.
int eqProposalBandCount (int countId)
{
    switch (countId)
    {
    case 1:
        return 5;
    case 3:
        return 10;
    case 4:
        return 15;
    case 5:
        return 31;
    default:
        return 7;
    }
}

void eqBandStrength (float gainDb, float& q, juce::String& note)
{
    const float a = std::abs (gainDb);
    // Both thresholds are strict: exactly 6 dB is Moderate and exactly 3 dB is Minor. With the
    // default 6 dB gain limit, no band reaches Major correction.
    if (a > 6.0f)
    {
        q = 2.0f;
        note = "Major correction";
    }
    else if (a > 3.0f)
    {
        q = 1.5f;
        note = "Moderate";
    }
    else
    {
        q = 1.0f;
        note = "Minor";
    }
}

float eqProposalTargetDb (EqProposalTarget target, float hz, const std::vector<float>& targetFreqs,
                          const std::vector<float>& targetDb)
{
    if (target == EqProposalTarget::flat)
        return 0.0f;
    // Current Target with an empty or mismatched curve falls through to the Harman line below.
    if (target == EqProposalTarget::currentTarget && !targetDb.empty () && targetDb.size () == targetFreqs.size ())
        return interpolateCurve (targetFreqs, targetDb, hz);
    if (hz <= 0.0f)
        return 0.0f;
    // Example: 8 kHz is two octaves above 2 kHz, so it gives -6 dB; any bin at or below 2 kHz
    // gives 0.
    return -3.0f * std::log2 (std::max (hz, 2000.0f) / 2000.0f);
}

EqProposal proposeEqBands (const std::vector<float>& binFreqs, const std::vector<float>& measuredDb,
                           const std::vector<float>& targetFreqs, const std::vector<float>& targetDb,
                           const EqProposalSettings& settings)
{
    EqProposal out;
    out.predictedDb = measuredDb;
    const int n = (int) measuredDb.size ();
    if (n == 0)
        return out;

    // Bin frequencies come from the first spacing alone, not from each entry of binFreqs: with
    // 2.93 Hz bins, bin 341 is about 999 Hz.
    const float w = binFreqs.size () < 2 ? 2.9296875f : binFreqs[1] - binFreqs[0];
    std::vector<float> deviation ((size_t) n);
    for (int i = 0; i < n; ++i)
        deviation[(size_t) i] =
            eqProposalTargetDb (settings.target, (float) i * w, targetFreqs, targetDb) - measuredDb[(size_t) i];

    struct Candidate
    {
        float freq, dev;
    };
    std::vector<Candidate> candidates;
    // Bins 0, 1 and the last two never qualify, so i - 1 and i + 1 stay in range. With 2.93 Hz
    // bins the 30 Hz floor first admits bin 11 (32.2 Hz).
    for (int i = 2; i <= n - 3; ++i)
    {
        const float f = (float) i * w;
        if (f < 30.0f || f > 18000.0f)
            continue;
        const float a = std::abs (deviation[(size_t) i]);
        if (a >= settings.minDeviationDb && a >= std::abs (deviation[(size_t) i - 1]) &&
            a >= std::abs (deviation[(size_t) i + 1]))
            candidates.push_back ({f, deviation[(size_t) i]});
    }

    // Stable, so among equal deviations the lower frequencies come first.
    std::stable_sort (candidates.begin (), candidates.end (),
                      [] (const Candidate& a, const Candidate& b) { return std::abs (a.dev) > std::abs (b.dev); });
    // One band per deviation peak: the neighbouring bins of a broad peak are candidates too, and
    // each band would correct the whole peak again. A candidate within a third of an octave of a
    // stronger kept one is dropped before the cut.
    std::vector<Candidate> kept;
    for (const auto& c : candidates)
    {
        const bool nearKept =
            std::any_of (kept.begin (), kept.end (),
                         [&c] (const Candidate& k) { return std::abs (std::log2 (c.freq / k.freq)) <= 1.0f / 3.0f; });
        if (!nearKept)
            kept.push_back (c);
    }
    candidates = std::move (kept);
    if ((int) candidates.size () > settings.maxBands)
        candidates.resize ((size_t) std::max (settings.maxBands, 0));
    std::sort (candidates.begin (), candidates.end (),
               [] (const Candidate& a, const Candidate& b) { return a.freq < b.freq; });

    for (const auto& c : candidates)
    {
        EqProposalBand band;
        band.freqHz = c.freq;
        // The gain is the deviation itself, target minus measured: measured -4 dB against a 0 dB
        // target gives +4 dB, Q 1.5, Moderate.
        band.gainDb = juce::jlimit (-settings.maxGainDb, settings.maxGainDb, c.dev);
        eqBandStrength (band.gainDb, band.q, band.note);
        out.bands.push_back (band);

        // The prediction is a single-bin step: no filter shape, only the band's gain where it sits.
        const int k = juce::jlimit (1, n - 1, (int) (band.freqHz / w));
        out.predictedDb[(size_t) k] += band.gainDb;
    }
    return out;
}

juce::String eqBandsCsv (const std::vector<EqProposalBand>& bands)
{
    juce::String csv = "Freq(Hz),Gain(dB),Q,Note\n";
    for (const auto& b : bands)
        csv << juce::String ((int) b.freqHz) << "," << juce::String (b.gainDb, 2) << "," << juce::String (b.q, 2) << ","
            << b.note << "\n";
    return csv;
}

juce::String eqBandCardText (const EqProposalBand& b)
{
    // Below 1 kHz two spaces follow the whole-hertz number, so it lines up with the one-space
    // kilohertz form in the monospaced card.
    const juce::String freq =
        b.freqHz >= 1000.0f ? juce::String (b.freqHz / 1000.0f, 1) + "k " : juce::String ((int) b.freqHz) + "  ";
    return freq + juce::String (b.gainDb, 1) + "dB  Q" + juce::String (b.q, 1);
}
