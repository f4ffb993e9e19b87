#pragma once
// The live EQ's measurement math as plain functions: band deviations against a target
// (both referred to the 1 kHz band), the Auto EQ's correction step and coherence weight,
// the band a proposed (Hz, dB) pair lands on, and the reduction of a per-bin spectrum to
// the 100-point grid the page draws.

#include <array>
#include <functional>
#include <utility>
#include <vector>

constexpr int liveEqBands = 31;
using LiveEqGains = std::array<float, liveEqBands>;

// The built-in target: flat to 2 kHz, then 3 dB per octave down; 0 for f <= 0.
float defaultLiveEqTarget (float hz);

// The band window on a per-bin curve of n values with the given bin width: the centre bin
// (f / binHz, kept within 1..n-1) plus/minus 8 % of its index, at least one bin each side.
std::pair<int, int> liveEqBandWindow (float centreHz, double binHz, int n);

// Per ISO band, how far the curve stands above the target, both relative to the 1 kHz band
// (positive: too loud). The band level is the arithmetic mean of the dB values in its window.
// All zeros for fewer than 4 values or a bin width that is not positive.
LiveEqGains computeBandDeviations (const std::vector<float>& curveDb, double binHz,
                                   const std::function<float (float)>& targetDb);

// One Auto EQ correction of a band at `gainDb` that deviates by `deviationDb`, scaled by `weight`:
// nothing within 0.8 dB, else -0.7 x the deviation limited to 1.5 dB, the gain kept within +-12 dB.
float autoEqCorrectedGain (float gainDb, float deviationDb, float weight = 1.0f);

// Step weight from a band's mean coherence: none at 0.3 or less, full at 0.7 or more.
float coherenceWeight (float meanCoherence);

// Mean of `values` over the band window of each ISO band (per-bin vector, bins of binHz);
// the transfer-function Auto EQ weighs its steps with it.
LiveEqGains bandWindowMeans (const std::vector<float>& values, double binHz);

// Index of the ISO band nearest in octaves (lowest index on ties); -1 when the frequency is
// not a positive finite number.
int nearestIsoBand (float hz);

// Gains from proposed (Hz, dB) pairs: each pair adds to its nearest band, kept within +-12 dB
// after every addition; pairs with a frequency that is not positive or a value that is not
// finite are skipped.
LiveEqGains recommendedBandGains (const std::vector<std::pair<float, float>>& frequencyAndGain);

// The 100 frequencies every live EQ curve is drawn on: 20 Hz x 1000^(i/99).
const std::vector<float>& liveEqDisplayGrid ();

// A per-bin dB spectrum (n bins from 0 Hz to fs/2) reduced to the display grid: each point is
// the power mean of the bins between the geometric midpoints to its neighbours. -200 dB
// everywhere for an empty input.
std::vector<float> resampleToDisplayGrid (const std::vector<float>& dB, double sampleRate);
