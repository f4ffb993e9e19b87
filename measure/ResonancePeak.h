#pragma once
// Resonance of a loudspeaker from its impedance-magnitude curve.

#include <vector>

// Index of the impedance peak, or -1 when the curve is too short, not positive,
// or has no local maximum standing 15 % above its minimum.
int findResonancePeak (const std::vector<float>& magnitude);
