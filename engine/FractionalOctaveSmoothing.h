#pragma once
// Fractional-octave smoothing of a dB curve given per linear FFT bin, averaged in power.

#include <array>
#include <vector>

// Smoothing choices of the live pages' combo boxes (ids 1..5): 1/3, 1/6, 1/12, 1/24 octave, off.
extern const std::array<float, 5> octaveFractionChoices;

// The choice for a combo box id; ids outside 1..5 are clamped into that range.
float octaveFractionForId (int id);

// Smooths `dB` in place over a window of `octaveFraction` octaves centred (geometrically) on each bin.
// Bin 0 is left alone; a fraction <= 0 or fewer than 4 values leave the curve unchanged.
void smoothFractionalOctave (std::vector<float>& dB, double sampleRate, float octaveFraction);

// The sweep page's form: the same smoothing, then bin 1 copied into bin 0 (only when it smoothed).
void smoothFractionalOctave (std::vector<float>& dB, float octaveFraction);
