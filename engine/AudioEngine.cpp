#include "engine/AudioEngine.h"

void AudioEngine::SpectrumAnalyzerDeleter::operator() (SpectrumAnalyzer*) const noexcept {}

AudioEngine::AudioEngine()
{
    liveAnalyzer = createTransferFunctionAnalyzer();
    auto settings = liveAnalyzer->getSettings();
    settings.fftOrder = 14;
    settings.averaging = 0.85f;
    settings.minFrames = 20;
    settings.preMs = 5.0f;
    settings.postMs = 150.0f;
    liveAnalyzer->setSettings (settings);

    formatManager.registerBasicFormats();
    readAheadThread.startThread();
}

AudioEngine::~AudioEngine()
{
    closeDevice();
    transport.setSource (nullptr);
    readerSource.reset();
    readAheadThread.stopThread (2000);
    liveAnalyzer.reset();
}

void AudioEngine::openDevice()
{
    deviceManager.initialise (2, 2, nullptr, true);
    deviceManager.addAudioCallback (this);
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        type->addListener (this);
}

void AudioEngine::closeDevice()
{
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        type->removeListener (this);
    deviceManager.removeAudioCallback (this);
    deviceManager.closeAudioDevice();
}

bool AudioEngine::startEngineSource (int type)
{
    if (type == 2 && readerSource == nullptr)
        return false;
    sourceType.store (type);
    playing.store (true);
    return true;
}

void AudioEngine::stopEngineSource()
{
    playing.store (false);
    transport.stop();
}

void AudioEngine::acquireLiveAnalyzer()
{
    if (liveAnalyzerUsers++ == 0)
    {
        liveAnalyzer->reset();
        liveAnalyzer->enabled.store (true);
    }
}

void AudioEngine::releaseLiveAnalyzer()
{
    if (liveAnalyzerUsers <= 0)
        return;
    if (--liveAnalyzerUsers == 0)
        liveAnalyzer->enabled.store (false);
}

bool AudioEngine::loadFile (const juce::File&) { return false; }

void AudioEngine::setGraphicEQ (const float*) {}

void AudioEngine::setOutputFilters (float, int, int, float, int, int, const std::vector<PeqBand>&) {}

void AudioEngine::fillPinkNoise (float* block, int n)
{
    for (int i = 0; i < n; ++i)
        block[i] = 0.0f;
}

void AudioEngine::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputChannelData,
                                                    int numOutputChannels, int numSamples,
                                                    const juce::AudioIODeviceCallbackContext&)
{
    for (int c = 0; c < numOutputChannels; ++c)
        if (outputChannelData[c] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[c], numSamples);
}

void AudioEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    sampleRate = device->getCurrentSampleRate();
}

void AudioEngine::audioDeviceStopped()
{
    playing.store (false);
    transport.releaseResources();
}

void AudioEngine::audioDeviceListChanged()
{
    if (deviceManager.getCurrentAudioDevice() == nullptr)
        deviceManager.restartLastAudioDevice();
}
