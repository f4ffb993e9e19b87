#include "measure/SweepPlayer.h"

#include <algorithm>
#include <cstring>

SweepPlayer::SweepPlayer (juce::AudioDeviceManager& dm, const std::atomic<int>& mic) : manager (dm), micChannel (mic)
{
    capture.resize ((size_t) maxCaptureChannels);
}

SweepPlayer::~SweepPlayer ()
{
    running.store (false);
    playing.store (false);
    manager.removeAudioCallback (this);
    cancelPendingUpdate ();
}

void SweepPlayer::attach ()
{
    manager.addAudioCallback (this);
}

void SweepPlayer::setCaptureInputs (const std::vector<int>& inputs)
{
    if (running.load () || inputs.empty ())
        return;
    captureInputs.assign (inputs.begin (), inputs.begin () + std::min ((int) inputs.size (), maxCaptureChannels));
}

void SweepPlayer::begin (std::vector<float> newSignal, float newGain, int newCaptureTarget)
{
    if (running.load ())
        return;
    completed.store (false);
    inputsPresent.store (0);
    signal = std::move (newSignal);
    gain.store (newGain);
    captureTarget = std::max (newCaptureTarget, 0);
    captured.store (0);
    // Room for the target and one more large block; the audio thread only writes into it.
    for (size_t c = 0; c < capture.size (); ++c)
    {
        if (c < captureInputs.size ())
            capture[c].resize ((size_t) captureTarget + 16384);
        else
            capture[c].clear ();
    }
    playPosition = 0;
    silentElapsed = 0;
    noInput.store (false);
    playing.exchange (true);
    running.exchange (true);
}

void SweepPlayer::stop ()
{
    running.exchange (false);
    playing.exchange (false);
    // Detaching waits for a callback in progress, so the play position is no longer in use below.
    manager.removeAudioCallback (this);
    playPosition = 0;
}

std::vector<float> SweepPlayer::copyCapture (int channel) const
{
    if (channel < 0 || channel >= (int) capture.size ())
        return {};
    const auto& c = capture[(size_t) channel];
    const int n = std::min (captured.load (std::memory_order_acquire), (int) c.size ());
    return std::vector<float> (c.begin (), c.begin () + n);
}

int SweepPlayer::capturedSamples () const
{
    return captured.load (std::memory_order_acquire);
}

void SweepPlayer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;
    sampleRate.store (device->getCurrentSampleRate ());
    outputLatency.store (device->getOutputLatencyInSamples ());
    inputLatency.store (device->getInputLatencyInSamples ());
}

void SweepPlayer::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                                    int numOutputs, int numSamples,
                                                    const juce::AudioIODeviceCallbackContext&)
{
    for (int ch = 0; ch < numOutputs; ++ch)
        if (outputs[ch] != nullptr)
            std::memset (outputs[ch], 0, sizeof (float) * (size_t) numSamples);

    if (!running.load ())
        return;

    if (playing.load ())
    {
        const int out = outputChannel.load ();
        const float g = gain.load ();
        const int length = (int) signal.size ();
        for (int i = 0; i < numSamples && playPosition < length; ++i)
        {
            const float x = signal[(size_t) playPosition] * g;
            if (out < 0)
            {
                for (int ch = 0; ch < numOutputs; ++ch)
                    if (outputs[ch] != nullptr)
                        outputs[ch][i] = x;
            }
            else if (out < numOutputs && outputs[out] != nullptr)
            {
                outputs[out][i] = x;
            }
            ++playPosition;
        }
        if (playPosition >= length)
            playing.exchange (false);
    }

    inputsPresent.store (inputs == nullptr ? 0 : std::max (numInputs, 0));
    const int mic = numInputs > 0 ? std::clamp (micChannel.load (), 0, numInputs - 1) : 0;
    if (numInputs <= 0 || inputs == nullptr || inputs[mic] == nullptr)
    {
        // Nothing to record: finish once the signal and its tail have had their time, and say so.
        silentElapsed += numSamples;
        if (silentElapsed >= captureTarget && !playing.load ())
        {
            noInput.store (true);
            complete ();
        }
        return;
    }

    const int written = captured.load (std::memory_order_relaxed);
    const int n = std::min (numSamples, (int) capture[0].size () - written);
    for (size_t c = 0; c < captureInputs.size (); ++c)
    {
        const int in = captureInputs[c] < 0 ? mic : std::clamp (captureInputs[c], 0, numInputs - 1);
        float* dest = capture[c].data () + written;
        if (inputs[in] != nullptr)
            std::copy (inputs[in], inputs[in] + n, dest);
        else
            std::fill (dest, dest + n, 0.0f);
    }
    captured.store (written + n, std::memory_order_release);

    if (written + n >= captureTarget && !playing.load ())
        complete ();
}

void SweepPlayer::complete ()
{
    completed.store (true);
    // Removing itself during the manager's dispatch is safe: the dispatch walks its list backwards.
    // Detached before `running` clears, so a start that sees the player idle attaches it afresh
    // instead of finding it still listed and then losing it to this removal.
    manager.removeAudioCallback (this);
    running.exchange (false);
    triggerAsyncUpdate ();
}

void SweepPlayer::deliverPendingCompletion ()
{
    // The flag is raised before the player reads as idle, so this also catches a report not yet posted.
    handleAsyncUpdate ();
}

void SweepPlayer::handleAsyncUpdate ()
{
    if (completed.exchange (false) && onComplete)
        onComplete ();
}
