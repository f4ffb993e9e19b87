#pragma once
// Plain math on responses given per linear FFT bin (n bins from 0 Hz to fs/2) that
// several pages share: a score against a target, the level match of two responses,
// and two operations on phase curves.

#include <functional>
#include <vector>

// 0..100: how closely a per-bin response (n bins from 0 Hz to fs/2) follows
// the target in shape between 100 Hz and 10 kHz, both referred to 1 kHz.
float harmanScore (const std::vector<float>& responseDb, double sampleRate,
                   const std::function<float (float)>& targetDb);

// Pink noise carries equal energy per octave, so its per-bin spectrum falls 3 dB per
// octave; adding +10 log10(f / 1 kHz) to every bin but bin 0 makes a flat path read flat.
void compensatePinkTilt (std::vector<float>& spectrumDb, double sampleRate);

// Shifts `response` so its 200 Hz..5 kHz band level equals the reference's.
void matchResponseLevel (std::vector<float>& response, double sampleRate, const std::vector<float>& reference,
                         double referenceSampleRate);

// Removes the phase of a delay (adds +360 f t degrees), wrapped to [-180, 180).
void shiftPhaseByDelay (std::vector<float>& phaseDeg, double sampleRate, double delayMs);

// Fractional-octave smoothing as a circular mean, optionally coherence-weighted.
void smoothPhase (std::vector<float>& phaseDeg, double sampleRate, float widthOctaves,
                  const std::vector<float>* coherence);
