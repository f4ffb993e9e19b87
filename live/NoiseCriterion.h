#pragma once
// Octave-band levels of a per-bin spectrum (63 Hz .. 8 kHz) and their noise-criterion
// rating against the standard NC-15 .. NC-65 curves.

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

constexpr int octaveBandCount = 8;
using OctaveBandLevels = std::array<float, octaveBandCount>;

// 63, 125, 250, 500, 1000, 2000, 4000, 8000 Hz.
extern const std::array<float, octaveBandCount> octaveBandCentres;

struct NcCurve
{
    int nc;
    std::array<float, octaveBandCount> limitsDb; // dB SPL per octave band
};

// NC-15 .. NC-65 in steps of 5, ascending.
extern const std::array<NcCurve, 11> ncCurves;

// Power sum (not mean) of the bins from centre/sqrt2 to centre*sqrt2 of a dB spectrum
// given per linear bin from 0 Hz to fs/2; a band narrower than two bins, a spectrum of
// fewer than 4 bins or a rate not above 0 reads -120.
OctaveBandLevels computeOctaveBandLevels (const std::vector<float>& spectrumDb, double sampleRate);

// The lowest NC value none of whose limits a level exceeds (equal passes); 0 when every
// curve is exceeded somewhere.
int rateNoiseCriterion (const OctaveBandLevels& levelsDbSpl);

// The rating as the RTA page shows it: "Measured: NC-30", "Measured: > NC-65", or
// "Measured: -- (calibrate first)" for uncalibrated levels.
juce::String noiseCriterionText (bool calibrated, const OctaveBandLevels& levels);
