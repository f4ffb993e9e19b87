#pragma once
// The peaking-EQ proposal from one measured response: the bins where the deviation
// from a target peaks, the largest few kept as bands with a gain limit, a Q and a
// note by strength, and the texts the proposal page copies and lists.

#include <juce_core/juce_core.h>

#include <vector>

struct EqProposalBand
{
    float freqHz = 0.0f; // the bin where the deviation peaks
    float gainDb = 0.0f; // positive boosts; already within the gain limit
    float q = 1.0f;
    juce::String note;
};

// The proposal page's target choice: 1 its own Harman In-Car line, 2 flat, 3 the received curve.
enum class EqProposalTarget
{
    harmanInCar = 1,
    flat = 2,
    currentTarget = 3
};

struct EqProposalSettings
{
    int maxBands = 7;
    float minDeviationDb = 1.0f; // smallest |deviation| that earns a band
    float maxGainDb = 6.0f;      // largest |gain| of a band
    EqProposalTarget target = EqProposalTarget::harmanInCar;
};

struct EqProposal
{
    std::vector<EqProposalBand> bands; // ascending frequency
    std::vector<float> predictedDb;    // the measurement with each band's gain added at its bin
};

// Bands 5, 7, 10, 15 or 31 for the band-count ids 1..5; 7 for any other id.
int eqProposalBandCount (int countId);

// Q and note by |gain|: above 6 dB 2.0 "Major correction", above 3 dB 1.5 "Moderate", else 1.0 "Minor".
void eqBandStrength (float gainDb, float& q, juce::String& note);

// The target level at bin frequency hz. The Harman line is 0 dB to 2 kHz and -3 dB/oct above;
// the received curve (read linearly in frequency) is used only when its lists match and are not empty.
float eqProposalTargetDb (EqProposalTarget target, float hz, const std::vector<float>& targetFreqs,
                          const std::vector<float>& targetDb);

// Bin i stands for i * (binFreqs[1] - binFreqs[0]) Hz (48000 / 16384 with fewer than two).
// Bins 2 .. n-3 between 30 Hz and 18 kHz are candidates where |deviation| >= the minimum and
// is not below either neighbour; strongest first, one within a third of an octave of a kept one
// is dropped (one band per peak), and the largest ones up to the band count are kept.
EqProposal proposeEqBands (const std::vector<float>& binFreqs, const std::vector<float>& measuredDb,
                           const std::vector<float>& targetFreqs, const std::vector<float>& targetDb,
                           const EqProposalSettings& settings);

// "Freq(Hz),Gain(dB),Q,Note" and one line per band: "1234,-4.25,1.50,Moderate".
juce::String eqBandsCsv (const std::vector<EqProposalBand>& bands);

// A band as the page's band card lists it: "1.5k -4.2dB  Q1.5", "999  3.0dB  Q1.0".
juce::String eqBandCardText (const EqProposalBand& band);
