#pragma once

// Small stateless helpers that many pages share: button colouring and the
// square-law level fader's conversions. The response math the pages share
// (scores, level matching, phase curves) is in engine/ResponseCurves.h.

#include <juce_gui_basics/juce_gui_basics.h>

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

// The output choice of the pages that play their own test signal: "Out: All" (id 1) and
// "Out: 1" .. "Out: 8" (ids 2..9), "Out: All" selected, with the tooltip that explains it.
void fillOutputChoiceBox (juce::ComboBox& box);
// -1 (every output) for id 1 or below, else the zero-based output id - 2.
int outputIndexForChoiceId (int id);
