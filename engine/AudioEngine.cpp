/*
 * Runs the program's audio engine. The constructor builds the analyzers, registers the file
 * formats and starts the read-ahead thread. Message-thread calls change state in two ways: they
 * store atomics (source, gain, file flags, seek requests), or they redesign filters while holding
 * eqMutex or filterMutex. The device callback clears every output and feeds the microphone
 * analyzer. While playing, it renders in pieces of at most pieceSize: the source (pink noise or
 * file) is scaled by the gain, analysed, sent through the graphic EQ and then the crossover/PEQ,
 * and copied to all outputs. audioDeviceAboutToStart redesigns everything at the device rate and
 * remembers the device, so that audioDeviceListChanged can reopen it when it reappears.
 */
#include "engine/AudioEngine.h"

#include "engine/ReferenceLevels.h"

#include <algorithm>

namespace
{
// White source of the engine's pink noise: one per process, randomly seeded on first use,
// used only by the engines' audio callbacks.
juce::Random& engineWhiteSource ()
{
    // A function-local static: built once, on the first call, by whichever engine gets there
    // first.
    static juce::Random source;
    return source;
}
} // namespace

AudioEngine::AudioEngine ()
{
    outputAnalyzer = std::make_unique<SpectrumAnalyzer> (16384);
    micAnalyzer = std::make_unique<SpectrumAnalyzer> (16384);

    liveAnalyzer = createTransferFunctionAnalyzer ();
    auto settings = liveAnalyzer->getSettings ();
    // Order 14 is a 2^14 = 16384-point transform.
    settings.fftOrder = 14;
    settings.averaging = 0.85f;
    settings.minFrames = 20;
    settings.preMs = 5.0f;
    settings.postMs = 150.0f;
    liveAnalyzer->setSettings (settings);

    formatManager.registerBasicFormats ();
    readAheadThread.startThread ();
    // With blockSize 0, pieceSize becomes minimumPieceSize (4096), so the buffers exist before any
    // device starts.
    prepareBuffers (0);
}

AudioEngine::~AudioEngine ()
{
    // The callback is detached first, so the audio thread stops before the sources and analyzers
    // it uses are freed. The transport drops its raw pointer to the read-ahead before that object
    // goes, and the thread stops last, once nothing buffers on it.
    closeDevice ();
    transport.setSource (nullptr);
    fileReadAhead.reset ();
    readerSource.reset ();
    readAheadThread.stopThread (2000);
    liveAnalyzer.reset ();
    micAnalyzer.reset ();
    outputAnalyzer.reset ();
}

void AudioEngine::openDevice (const DeviceOpener& openDefaultDevice)
{
    // A failure is not reported: the engine stays attached and runs once a device opens.
    if (openDefaultDevice)
        juce::ignoreUnused (openDefaultDevice (deviceManager, 2, 2));

    // A negative saved channel becomes 0.
    micInputChannel.store (std::max (0, getReferenceLevels ().micInputChannel.load ()));
    // The callback is attached after the opener has run, so it starts against the device that was
    // just opened.
    deviceManager.addAudioCallback (this);
    for (auto* type : deviceManager.getAvailableDeviceTypes ())
        type->addListener (this);
}

void AudioEngine::closeDevice ()
{
    for (auto* type : deviceManager.getAvailableDeviceTypes ())
        type->removeListener (this);
    deviceManager.removeAudioCallback (this);
    deviceManager.closeAudioDevice ();
}

bool AudioEngine::startEngineSource (int type)
{
    if (type == 2 && !fileLoaded.load ())
        return false;

    if (type != 2)
        filePulled.store (false); // the file keeps its position for its next start
    // The source is stored before playing is raised. The analyzers are reset so they do not mix
    // the previous signal with the new one.
    sourceType.store (type);
    outputAnalyzer->reset ();
    micAnalyzer->reset ();
    if (type == 2)
    {
        // Any stale seek request is dropped, so the file resumes where it stopped.
        seekRequestSeconds.store (-1.0);
        filePulled.store (true);
    }
    playing.exchange (true);
    return true;
}

void AudioEngine::stopEngineSource ()
{
    playing.store (false);
    filePulled.store (false);
}

void AudioEngine::acquireLiveAnalyzer ()
{
    // A plain use count: only the first acquirer resets and enables the analyzer. For example, two
    // acquires and one release leave it enabled, and the second release disables it.
    if (liveAnalyzerUsers++ == 0)
    {
        liveAnalyzer->reset ();
        liveAnalyzer->enabled.store (true);
    }
}

void AudioEngine::releaseLiveAnalyzer ()
{
    // An unmatched release is ignored, so the count never goes below 0.
    if (liveAnalyzerUsers <= 0)
        return;
    if (--liveAnalyzerUsers == 0)
        liveAnalyzer->enabled.store (false);
}

bool AudioEngine::loadFile (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
    // A file without samples is refused: looped, its read position would be taken modulo 0.
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return false;

    const double rate = reader->sampleRate;
    const int channels = (int) reader->numChannels;
    const auto lengthInSamples = reader->lengthInSamples;

    // The source takes over the reader (true) and deletes it when the source itself is deleted.
    auto source = std::make_unique<juce::AudioFormatReaderSource> (reader.release (), true);
    source->setLooping (true);

    filePulled.store (false);
    // The transport's lock keeps the audio thread out while the source changes. The transport
    // runs at once, but the engine leaves it unpulled (silent, at 0) until startEngineSource (2).
    auto readAhead = std::make_unique<juce::BufferingAudioSource> (source.get (), readAheadThread, false, 32768,
                                                                   std::max (channels, 1));
    // The transport moves to the new read-ahead before the members holding the old one are
    // replaced. The old source is therefore never freed while the transport still points at it.
    // Passing the file's rate lets the transport correct for a device running at another rate.
    transport.setSource (readAhead.get (), 0, nullptr, rate, channels);
    transport.start ();
    fileReadAhead = std::move (readAhead);
    readerSource = std::move (source);

    fileName = file.getFileName ();
    // Rendering uses at most two channels. A 6-channel file counts as 2 and plays the average of
    // its first two channels.
    fileChannels.store (std::clamp (channels, 1, 2));
    // For example, 480000 samples at 48000 Hz give 10 s.
    fileLengthSeconds.store (rate > 0.0 ? (double) lengthInSamples / rate : 0.0);
    filePositionSeconds.store (0.0);
    seekRequestSeconds.store (-1.0);
    fileLoaded.store (true);
    return true;
}

void AudioEngine::setGraphicEQ (const float gainsDb[31])
{
    // The gains are kept so that redesignOutputChain can redesign the EQ after a rate change.
    std::copy (gainsDb, gainsDb + graphicEqBandCount, graphicEqGainsDb.begin ());
    std::lock_guard<std::mutex> lock (eqMutex);
    designGraphicEq (sampleRate, gainsDb, graphicEq.data ());
}

void AudioEngine::setOutputFilters (float hpHz, int hpSlope, int hpType, float lpHz, int lpSlope, int lpType,
                                    const std::vector<PeqBand>& bands)
{
    outputFilterSettings = {hpHz, hpSlope, hpType, lpHz, lpSlope, lpType, bands};
    // The PEQ is designed before the lock is taken, so the audio thread waits only for the
    // crossover design and the swap.
    auto newPeq = designPeq (sampleRate, bands);
    std::lock_guard<std::mutex> lock (filterMutex);
    highPassCount = designCrossover (sampleRate, hpHz, hpSlope, hpType, true, highPass.data ());
    lowPassCount = designCrossover (sampleRate, lpHz, lpSlope, lpType, false, lowPass.data ());
    // Swapped under the lock; the old sections are freed after it is released.
    std::swap (peq, newPeq);
}

void AudioEngine::redesignOutputChain ()
{
    // Both stages at the new rate, with the state of the old stream cleared.
    {
        std::lock_guard<std::mutex> lock (eqMutex);
        designGraphicEq (sampleRate, graphicEqGainsDb.data (), graphicEq.data ());
        // The old stream's filter history would otherwise ring into the new one.
        for (auto& section : graphicEq)
            section.resetState ();
    }
    const auto& f = outputFilterSettings;
    auto newPeq = designPeq (sampleRate, f.bands);
    std::lock_guard<std::mutex> lock (filterMutex);
    highPassCount = designCrossover (sampleRate, f.hpHz, f.hpSlope, f.hpType, true, highPass.data ());
    lowPassCount = designCrossover (sampleRate, f.lpHz, f.lpSlope, f.lpType, false, lowPass.data ());
    std::swap (peq, newPeq);
}

void AudioEngine::fillPinkNoise (float* block, int n)
{
    pinkState.fill (engineWhiteSource (), block, n);
}

void AudioEngine::seedNoise (juce::int64 seed)
{
    engineWhiteSource ().setSeed (seed);
}

void AudioEngine::prepareBuffers (int blockSize)
{
    // Generous, so a device that delivers more than it announced is served in a few pieces
    // instead of growing buffers on the audio thread.
    pieceSize = std::max (blockSize, minimumPieceSize);
    // assign also zeroes the contents. fileBuffer is resized only when its shape differs.
    sourceBuffer.assign ((size_t) pieceSize, 0.0f);
    workBuffer.assign ((size_t) pieceSize, 0.0f);
    if (fileBuffer.getNumChannels () != 2 || fileBuffer.getNumSamples () != pieceSize)
        fileBuffer.setSize (2, pieceSize);
}

void AudioEngine::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                    float* const* outputChannelData, int numOutputChannels,
                                                    int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // Filter tails decaying through the subnormal range would cost many times a normal sample.
    juce::ScopedNoDenormals noDenormals;

    const int n = numSamples;
    if (n <= 0)
        return;

    // Clearing happens first, so every early return below leaves silence on non-null outputs.
    for (int c = 0; c < numOutputChannels; ++c)
        if (outputChannelData[c] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[c], n);

    const bool haveInput = numInputChannels > 0 && inputChannelData != nullptr && inputChannelData[0] != nullptr;
    const float* mic = nullptr;
    if (haveInput)
    {
        // For example, channel 3 on a device with 2 inputs is clamped to 1. If that pointer is
        // null, input 0 is used instead.
        const int channel = std::clamp (micInputChannel.load (), 0, numInputChannels - 1);
        mic = inputChannelData[channel] != nullptr ? inputChannelData[channel] : inputChannelData[0];
        // The microphone is analysed even while nothing plays.
        micAnalyzer->pushSamples (mic, n);
    }

    if (!playing.load ())
        return;

    // For example, n = 10000 with pieceSize 4096 renders pieces of 4096, 4096 and 1808 samples,
    // each writing at its own offset.
    for (int done = 0; done < n;)
    {
        const int piece = std::min (n - done, pieceSize);
        renderPiece (outputChannelData, numOutputChannels, mic != nullptr ? mic + done : nullptr, done, piece);
        done += piece;
    }
}

void AudioEngine::renderPiece (float* const* outputChannelData, int numOutputChannels, const float* mic, int offset,
                               int n)
{
    float* source = sourceBuffer.data ();
    juce::FloatVectorOperations::clear (source, n);

    // Any other type leaves the source zeroed, and silence still passes through the chain.
    const int type = sourceType.load ();
    if (type == 1)
    {
        fillPinkNoise (source, n);
    }
    else if (type == 2 && fileLoaded.load () && filePulled.load ())
    {
        // exchange consumes the request, so each seek is applied once.
        const double seek = seekRequestSeconds.exchange (-1.0);
        if (seek >= 0.0)
            transport.setPosition (seek);

        juce::AudioSourceChannelInfo info (&fileBuffer, 0, n);
        transport.getNextAudioBlock (info);

        const int files = fileChannels.load ();
        // A channel count of 0 is treated as mono.
        const int c = files > 0 ? std::min (2, files) : 1;
        const float* left = fileBuffer.getReadPointer (0);
        // fileBuffer always has two channels, so the right pointer exists even for mono files.
        const float* right = fileBuffer.getReadPointer (1);
        if (c < 2)
        {
            juce::FloatVectorOperations::copy (source, left, n);
        }
        else
        {
            // The mean of both channels: L = 1, R = 0 gives 0.5.
            for (int i = 0; i < n; ++i)
                source[i] = (left[i] + right[i]) / 2.0f;
        }
        filePositionSeconds.store (transport.getCurrentPosition ());
    }

    // Both the gain and the output analyzer act on the source before any EQ or filter. The
    // unfiltered source is also what the live analyzer compares with the microphone.
    juce::FloatVectorOperations::multiply (source, outputGain.load (), n);
    outputAnalyzer->pushSamples (source, n);

    float* work = workBuffer.data ();
    juce::FloatVectorOperations::copy (work, source, n);

    // The audio thread blocks here while the message thread is redesigning the same sections.
    if (graphicEqOn.load ())
    {
        std::lock_guard<std::mutex> lock (eqMutex);
        processActiveSections (graphicEq.data (), (int) graphicEq.size (), work, n);
    }
    if (filtersOn.load ())
    {
        std::lock_guard<std::mutex> lock (filterMutex);
        processSections (highPass.data (), highPassCount, work, n);
        processSections (lowPass.data (), lowPassCount, work, n);
        processActiveSections (peq.data (), (int) peq.size (), work, n);
    }

    // Every output gets the same filtered signal at this piece's offset.
    for (int c = 0; c < numOutputChannels; ++c)
        if (outputChannelData[c] != nullptr)
            juce::FloatVectorOperations::copy (outputChannelData[c] + offset, work, n);

    if (mic != nullptr)
        liveAnalyzer->pushSamples (source, mic, n);
}

void AudioEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // A device that reports no rate is treated as 48000 Hz. The block size is at least 1.
    sampleRate = device->getCurrentSampleRate () > 0.0 ? device->getCurrentSampleRate () : 48000.0;
    const int block = std::max (1, device->getCurrentBufferSizeSamples ());

    outputAnalyzer->reset ();
    micAnalyzer->reset ();

    auto settings = liveAnalyzer->getSettings ();
    settings.sampleRate = sampleRate;
    liveAnalyzer->setSettings (settings);
    liveAnalyzer->reset ();

    pinkState.resetState ();
    redesignOutputChain ();
    prepareBuffers (block);
    // renderPiece never asks the transport for more than pieceSize samples, so that is the size it
    // is prepared for.
    transport.prepareToPlay (pieceSize, sampleRate);

    // Runs inside the device manager's open or restart, whose setup then names this device.
    std::lock_guard<std::mutex> lock (lastDeviceMutex);
    // This is stored under a lock because audioDeviceListChanged reads it. The actual rate and
    // block size replace whatever the setup requested.
    lastDeviceType = device->getTypeName ();
    lastDeviceSetup = deviceManager.getAudioDeviceSetup ();
    lastDeviceSetup.sampleRate = sampleRate;
    lastDeviceSetup.bufferSize = block;
}

void AudioEngine::audioDeviceStopped ()
{
    // A restarted device stays silent until startEngineSource is called again.
    playing.store (false);
    filePulled.store (false);
    transport.releaseResources ();
}

void AudioEngine::audioDeviceListChanged ()
{
    // The engine reopens a device only when none is open.
    if (deviceManager.getCurrentAudioDevice () != nullptr)
        return;

    juce::String typeName;
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    {
        std::lock_guard<std::mutex> lock (lastDeviceMutex);
        typeName = lastDeviceType;
        setup = lastDeviceSetup;
    }
    // If no device has run yet, there is nothing to reopen.
    if (typeName.isEmpty ())
        return;

    // Reopen the last device once its type lists it again. Trying while it is still missing
    // (the unplug itself is a list change) would make the manager drop its name for good.
    for (auto* type : deviceManager.getAvailableDeviceTypes ())
    {
        if (type->getTypeName () != typeName)
            continue;
        // The device counts as back once either its saved output name or its saved input name is
        // listed.
        const bool listed =
            (setup.outputDeviceName.isNotEmpty () && type->getDeviceNames (false).contains (setup.outputDeviceName)) ||
            (setup.inputDeviceName.isNotEmpty () && type->getDeviceNames (true).contains (setup.inputDeviceName));
        // Only the first type with the saved name is considered; the loop returns either way.
        if (!listed)
            return;
        if (deviceManager.getCurrentAudioDeviceType () != typeName)
            deviceManager.setCurrentAudioDeviceType (typeName, true);
        // The setup is applied only when the open device is not already the saved output.
        if (deviceManager.getCurrentAudioDevice () == nullptr ||
            deviceManager.getCurrentAudioDevice ()->getName () != setup.outputDeviceName)
            deviceManager.setAudioDeviceSetup (setup, true);
        return;
    }
}
