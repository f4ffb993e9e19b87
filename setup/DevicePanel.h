#pragma once

#include "engine/SlidingRms.h"
#include "widgets/PanelActivity.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

class AudioEngine;

// Page "device": the audio interface and its settings, the input that carries
// the measurement microphone, and a level monitor for a digital loopback
// signal on a second device (or on the engine's own device).
class DevicePanel : public juce::Component,
                    public juce::Timer,
                    public juce::AudioIODeviceCallback,
                    public juce::ChangeListener,
                    public PanelActivity
{
public:
    explicit DevicePanel (AudioEngine& engine);
    ~DevicePanel () override;

    void stopActivity () override;

    void paint (juce::Graphics&) override;
    void resized () override;
    void timerCallback () override;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped () override {}

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void refreshMicChannelList ();
    void startLoopbackMonitor ();
    void stopLoopbackMonitor ();

    juce::Rectangle<int> getLoopbackCardBounds () const;
    juce::Rectangle<int> getMeterTrackBounds () const;

    AudioEngine& engine;

    std::unique_ptr<juce::AudioDeviceSelectorComponent> selector;
    juce::ComboBox micChannelBox;
    juce::Label micChannelLabel;
    juce::Label micHintLabel;
    juce::Rectangle<int> micCardBounds;

    juce::ToggleButton loopbackToggle{"Enable Loopback (Level Monitor)"};
    juce::ComboBox loopbackDeviceBox;
    juce::ComboBox loopbackChannelBox;
    juce::TextButton monitorButton{"Monitor Loopback"};
    juce::Label loopbackInfoLabel;
    juce::Label loopbackLevelLabel;

    bool loopbackEnabled = false;
    std::atomic<int> loopbackChannel{0};
    bool monitoring = false;
    juce::AudioDeviceManager loopbackDeviceManager;
    bool usingLoopbackDevice = false;
    SlidingRms loopbackMeter;

private:
    // The selector sizes its own height to its rows; it scrolls here instead of
    // spilling over the cards below when the page is short.
    juce::Viewport selectorViewport;

    void showMonitorIdle ();
    void failLoopback (const juce::String& error);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DevicePanel)
};
