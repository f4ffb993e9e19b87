#pragma once
// Resonance of a loudspeaker from its impedance-magnitude curve.

#include <vector>

// Index of the impedance peak, or -1 when the curve is too short, not positive,
// or has no local maximum standing 15 % above its minimum.
int findResonancePeak (const std::vector<float>& magnitude);

// The same search on a curve sampled at linear frequencies (FFT bins). The window of
// findResonancePeak is a share of the points, so on linear bins it spans hundreds of hertz
// and hides every bass resonance; here the curve is first resampled to 1/48 octave, the peak
// is found there, and the largest point within 1/48 octave of it is reported.
// Index into freqs, or -1. freqs ascending and positive, both vectors of equal size.
int findResonanceOnLogGrid (const std::vector<float>& freqs, const std::vector<float>& magnitude);
