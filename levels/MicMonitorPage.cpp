/*
 * Runs the microphone monitor for the level pages. Start Mic toggles between two states: attached
 * to the engine's device manager with a 100 ms timer, or detached. startNoise and stopNoise write
 * the atomic playRow and playing flags that the audio thread reads. Each tick passes the meter's
 * reading to the playing row through takeLevel, lets the page refresh its own labels, and draws
 * the calibrated microphone spectrum. Play-button looks are rebuilt from the same atomics, so the
 * screen follows the state the audio thread acts on.
 */
#include "levels/MicMonitorPage.h"

#include "engine/AudioEngine.h"
#include "engine/MicCalibration.h"
#include "widgets/PanelHelpers.h"

// The base keeps a reference to the engine's channel atomic, so a new microphone channel takes
// effect on the next audio block without re-attaching.
MicMonitorPage::MicMonitorPage (AudioEngine& e) : NoiseMeterCallback (e.micInputChannel), engine (e)
{
    display = std::make_unique<SpectrumDisplay> ();
    display->setSampleRate (48000.0);
    display->setFftSize (16384);
    // This is the same dB range and FFT size as the pink-noise page, so both pages draw the
    // microphone on one scale.
    display->setDbRange (-90.0f, 15.0f);

    styleStartStopButton (startMicButton);
    // One button both starts and stops. startNoise also depends on this handler, through
    // triggerClick.
    startMicButton.onClick = [this] { startMicMonitor (); };
}

MicMonitorPage::~MicMonitorPage ()
{
    // A page stops its monitor in its own destructor, while its rows still exist; this only makes sure
    // the device never calls into a page that is gone.
    if (monitoring)
        engine.deviceManager.removeAudioCallback (this);
}

void MicMonitorPage::startMicMonitor ()
{
    if (monitoring)
        stopActivity ();
    else
        setMonitor (true);
}

void MicMonitorPage::stopActivity ()
{
    if (!monitoring)
        return;
    // The noise flags are cleared first, so the Play buttons already read "Play" when the device
    // detaches.
    stopNoise ();
    setMonitor (false);
}

void MicMonitorPage::setMonitor (bool on)
{
    monitoring = on;
    startMicButton.setButtonText (on ? "Stop Mic" : "Start Mic");
    startMicButton.setToggleState (on, juce::dontSendNotification);
    if (on)
    {
        // The framework starts the callback (audioDeviceAboutToStart) before the first tick.
        engine.deviceManager.addAudioCallback (this);
        // A 100 ms tick gives ten level readings a second from the meter's 0.5 s window.
        startTimer (100);
    }
    else
    {
        engine.deviceManager.removeAudioCallback (this);
        stopTimer ();
    }
}

void MicMonitorPage::startNoise (int row)
{
    playRow.exchange (row);
    playing.exchange (true);
    showPlayingRow (row);
    // Until Start Mic's handler attaches the page, the flags are set but no block runs, so nothing
    // sounds yet.
    if (!monitoring)
        startMicButton.triggerClick ();
}

void MicMonitorPage::stopNoise ()
{
    playing.exchange (false);
    playRow.exchange (-1);
    showPlayingRow (-1);
}

void MicMonitorPage::showPlayingRow (int row)
{
    // The loop ends when rowPlayButton returns nullptr. A row of -1 matches no index, so every
    // toggle goes off.
    for (int i = 0; auto* b = rowPlayButton (i); ++i)
        b->setToggleState (i == row, juce::dontSendNotification);
    updatePlayButtons ();
}

void MicMonitorPage::updatePlayButtons ()
{
    // This is the condition the audio thread uses for sounding noise, so a button reads "Stop"
    // only while noise is actually output.
    const int active = playing.load () ? playRow.load () : -1;
    for (int i = 0; auto* b = rowPlayButton (i); ++i)
    {
        b->setButtonText (playButtonText (i, i == active));
        if (i == active)
        {
            // The active button gets red for both its off and on colours, so its look does not
            // depend on its toggle state.
            b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffff453a));
            b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffff453a));
            b->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        }
        else
        {
            // Only idle buttons are set to toggle on click; the active one keeps its current
            // setting.
            b->setClickingTogglesState (true);
            b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1e8638));
            b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff30d158));
            b->setColour (juce::TextButton::textColourOffId, juce::Colour (0xff70df8b));
        }
        b->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    }
}

void MicMonitorPage::timerCallback ()
{
    // Only playRow is checked. stopNoise resets it to -1, so no level is taken once the noise is
    // off.
    const int p = playRow.load ();
    if (p >= 0)
        takeLevel (p, meter.levelDb.load ());
    showLevels ();

    // When the analyser gives no spectrum, setCurve is not called and the chart keeps its last
    // curve.
    if (engine.micAnalyzer != nullptr && engine.micAnalyzer->readSpectrum (spectrum))
    {
        const double rate = sampleRate.load ();
        // The rate is the one stored at the last device start, so calibration and frequency axis
        // match the running device.
        getMicCalibration ().applyToSpectrum (spectrum, rate);
        display->setSampleRate (rate);
        display->setCurve (0, spectrum, juce::Colour (0xff64d2ff), "Mic", true, false);
    }
    repaint ();
}
