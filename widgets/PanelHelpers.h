#pragma once

// Small stateless helpers that many pages share: button colouring, the
// square-law level fader's conversions, scoring and level matching of
// responses, and operations on per-bin phase curves.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// Start/stop button: toggles on click, green while idle, red while running.
void styleStartStopButton (juce::TextButton& button);
// Plain action button (measure, refresh, save...): green, no toggling.
void styleActionButton (juce::TextButton& button);
// A button while its measurement runs: red.
void styleStopButton (juce::TextButton& button);

// Square-law fader: gain = (percent / 100)^2, floored at -100 dB.
float percentToDb (double percent);
double gainToPercent (double linearGain);
// "50%  -12.0 dB", or "0%  mute" near the bottom of the fader.
juce::String levelPercentText (double percent);

// 0..100: how closely a per-bin response (n bins from 0 Hz to fs/2) follows
// the target in shape between 100 Hz and 10 kHz, both referred to 1 kHz.
float harmanScore (const std::vector<float>& responseDb, double sampleRate,
                   const std::function<float (float)>& targetDb);

// Shifts `response` so its 200 Hz..5 kHz band level equals the reference's.
void matchResponseLevel (std::vector<float>& response, double sampleRate, const std::vector<float>& reference,
                         double referenceSampleRate);

// Removes the phase of a delay (adds +360 f t degrees), wrapped to [-180, 180).
void shiftPhaseByDelay (std::vector<float>& phaseDeg, double sampleRate, double delayMs);

// Fractional-octave smoothing as a circular mean, optionally coherence-weighted.
void smoothPhase (std::vector<float>& phaseDeg, double sampleRate, float widthOctaves,
                  const std::vector<float>* coherence);
