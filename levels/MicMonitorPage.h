#pragma once

#include "levels/NoiseMeterCallback.h"
#include "widgets/PanelActivity.h"
#include "widgets/SpectrumDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class AudioEngine;

// The microphone monitor both level pages run around their NoiseMeterCallback: Start Mic attaches the
// page to the engine's device manager and starts a 100 ms tick, Stop Mic or leaving the page silences
// the noise and detaches it again. Each tick the playing row takes the meter's level and the chart shows
// the calibrated microphone spectrum. A page adds its rows: their Play buttons, where a level goes and
// what a tick shows besides.
class MicMonitorPage : public juce::Component, public juce::Timer, public NoiseMeterCallback, public PanelActivity
{
public:
    explicit MicMonitorPage (AudioEngine& engine);
    ~MicMonitorPage () override;

    // Start Mic: starts the monitor, or stops it when it runs.
    void startMicMonitor ();
    // Noise off, then the monitor; levels and the last spectrum stay on screen.
    void stopActivity () override;
    void timerCallback () override;
    // The playing row's button reads "Stop" in red, every other one "Play" in green.
    void updatePlayButtons ();

    AudioEngine& engine;
    std::unique_ptr<SpectrumDisplay> display; // the microphone spectrum, 48 kHz and 16384 points until a tick
    juce::TextButton startMicButton{"Start Mic"};
    bool monitoring = false;

protected:
    // Row i plays, in place of any other. The row goes first: the audio thread plays only once both are
    // set. An idle monitor starts a moment later through Start Mic's own handler.
    void startNoise (int row);
    // Nothing plays any more; the monitor runs on.
    void stopNoise ();

    // Row i's Play button, nullptr past the last row.
    virtual juce::TextButton* rowPlayButton (int row) = 0;
    virtual juce::String playButtonText (int row, bool playingRow) const = 0;
    // The level the meter reads while row `row` (0 or more) plays; a row the page no longer has is ignored.
    virtual void takeLevel (int row, float levelDb) = 0;
    // What a tick shows besides the spectrum (value labels, the reference line).
    virtual void showLevels () = 0;

private:
    void setMonitor (bool on);
    // Play toggles on for that row alone (none for -1), then the buttons' texts and colours.
    void showPlayingRow (int row);

    std::vector<float> spectrum;
};
