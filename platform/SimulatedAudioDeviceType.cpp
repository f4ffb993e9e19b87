/*
 * Implements the simulated JUCE device and its device type. open picks the nearest supported rate
 * and block, records the active channels, builds a renderer from the current scene and registers
 * the device with SimulatedAudio; close undoes this. Each block runs under processLock: the
 * renderer fills both input channels, the callback sees only the active channels, inactive outputs
 * are silenced, and the outputs go back into the renderer. Blocks come either from the device's
 * own clock thread, started by start and joined by stop, or from processBlocks on the caller's
 * thread. sceneChanged swaps in a new renderer between two blocks, and the type lists its two
 * devices only while SimulatedAudio reports the interface plugged.
 */
#include "platform/SimulatedAudioDeviceType.h"

#include <chrono>

SimulatedAudioDevice::SimulatedAudioDevice (const juce::String& deviceName)
    : juce::AudioIODevice (deviceName, typeName),
      kind (deviceName == jigName ? SimulatedRenderer::Kind::impedanceJig : SimulatedRenderer::Kind::car)
{
}

SimulatedAudioDevice::~SimulatedAudioDevice ()
{
    close ();
}

juce::StringArray SimulatedAudioDevice::getOutputChannelNames ()
{
    return {"Output 1", "Output 2"};
}

juce::StringArray SimulatedAudioDevice::getInputChannelNames ()
{
    if (kind == SimulatedRenderer::Kind::impedanceJig)
        return {"Input 1 (speaker)", "Input 2 (resistor)"};
    return {"Input 1 (mic)", "Input 2 (loopback)"};
}

juce::Array<double> SimulatedAudioDevice::getAvailableSampleRates ()
{
    return {44100.0, 48000.0, 96000.0};
}

juce::Array<int> SimulatedAudioDevice::getAvailableBufferSizes ()
{
    return {256, 480, 512, 1024};
}

juce::String SimulatedAudioDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                         double rate, int bufferSize)
{
    // Reopening an open device first releases its renderer and its registration.
    close ();

    // The nearest supported rate and block, as a driver would pick.
    const auto rates = getAvailableSampleRates ();
    // The search starts at 48000 and a candidate must be strictly nearer to win. For example,
    // 50000 gives 48000, which is 2000 away against 5900 for 44100, and a rate of zero or less
    // keeps 48000.
    sampleRate = 48000.0;
    if (rate > 0)
        for (auto r : rates)
            if (std::abs (r - rate) < std::abs (sampleRate - rate))
                sampleRate = r;
    const auto sizes = getAvailableBufferSizes ();
    // Starts from 512 and keeps the nearest size. For example, 400 gives 480 (80 away against 112
    // for 512), and 500 stays at 512.
    blockSize = getDefaultBufferSize ();
    if (bufferSize > 0)
        for (auto b : sizes)
            if (std::abs (b - bufferSize) < std::abs (blockSize - bufferSize))
                blockSize = b;

    activeInputs.clear ();
    activeOutputs.clear ();
    // Only channels 0 and 1 are recorded; requested bits beyond them are dropped.
    for (int c = 0; c < 2; ++c)
    {
        activeInputs.setBit (c, inputChannels[c]);
        activeOutputs.setBit (c, outputChannels[c]);
    }

    inputBuffer.setSize (2, blockSize);
    outputBuffer.setSize (2, blockSize);
    inputBuffer.clear ();
    outputBuffer.clear ();

    auto& sim = SimulatedAudio::get ();
    // The renderer exists before the device is marked open and registered, so SimulatedAudio never
    // steps an open device that has no renderer. The reported latencies already use the chosen
    // block size.
    sceneChanged (sim.getScene ());
    opened = true;
    sim.deviceOpened (this);
    return {};
}

void SimulatedAudioDevice::close ()
{
    // Called from the destructor and from open, so it must accept a device that is not open.
    if (!opened)
        return;
    stop ();
    SimulatedAudio::get ().deviceClosed (this);
    opened = false;
    std::lock_guard<std::mutex> lock (processLock);
    // Reset under processLock, so a block running on another thread finishes before the renderer
    // is freed.
    renderer.reset ();
}

void SimulatedAudioDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (!opened)
        return;
    // The new callback is prepared outside the lock, before it can receive its first block.
    if (newCallback != nullptr)
        newCallback->audioDeviceAboutToStart (this);

    juce::AudioIODeviceCallback* old = nullptr;
    {
        std::lock_guard<std::mutex> lock (processLock);
        old = callback;
        callback = newCallback;
    }
    // Restarting with the same callback does not tell it that it stopped.
    if (old != nullptr && old != newCallback)
        old->audioDeviceStopped ();
    // Does nothing when the thread already runs, so start on a playing device only swaps the
    // callback.
    startThread ();
}

void SimulatedAudioDevice::stop ()
{
    // The thread is joined before the callback is cleared. audioDeviceStopped runs outside the
    // lock, after the swap, so no block can still be using that callback.
    stopThread ();
    juce::AudioIODeviceCallback* old = nullptr;
    {
        std::lock_guard<std::mutex> lock (processLock);
        old = callback;
        callback = nullptr;
    }
    if (old != nullptr)
        old->audioDeviceStopped ();
}

bool SimulatedAudioDevice::isPlaying ()
{
    std::lock_guard<std::mutex> lock (processLock);
    return callback != nullptr;
}

void SimulatedAudioDevice::sceneChanged (const SimScene& scene)
{
    reportedInput.store (scene.latency.reportedInput ());
    reportedOutput.store (scene.latency.reportedOutput (blockSize));

    // Built outside the lock, including its allocations and the tail energy measurement, so a
    // running block waits only for the swap.
    auto fresh = std::make_unique<SimulatedRenderer> (scene, kind, sampleRate, blockSize);
    {
        std::lock_guard<std::mutex> lock (processLock);
        // Carries the sample counter and the sound already in flight into the new renderer.
        if (renderer != nullptr)
            fresh->takeOverFrom (*renderer);
        // After the swap, fresh owns the old renderer.
        std::swap (renderer, fresh);
    }
    // The replaced renderer is freed here, off the audio thread.
}

void SimulatedAudioDevice::processBlocks (int n)
{
    for (int i = 0; i < n; ++i)
        processOneBlock ();
}

void SimulatedAudioDevice::processOneBlock ()
{
    std::lock_guard<std::mutex> lock (processLock);
    if (renderer == nullptr)
        return;
    juce::ScopedNoDenormals noDenormals;

    renderer->readInputs (inputBuffer.getArrayOfWritePointers (), 2, blockSize);
    outputBuffer.clear ();

    // Callbacks see only the active channels, in order, as JUCE's own devices hand them.
    const float* ins[2] = {nullptr, nullptr};
    float* outs[2] = {nullptr, nullptr};
    int numIns = 0, numOuts = 0;
    for (int c = 0; c < 2; ++c)
    {
        if (activeInputs[c])
            ins[numIns++] = inputBuffer.getReadPointer (c);
        if (activeOutputs[c])
            outs[numOuts++] = outputBuffer.getWritePointer (c);
    }

    if (callback != nullptr)
    {
        juce::AudioIODeviceCallbackContext context;
        callback->audioDeviceIOCallbackWithContext (ins, numIns, outs, numOuts, blockSize, context);
    }

    // Inactive outputs stay silent.
    for (int c = 0; c < 2; ++c)
        if (!activeOutputs[c])
            outputBuffer.clear (c, 0, blockSize);
    // writeOutputs advances the renderer's sample counter, so it must follow readInputs within the
    // same block.
    renderer->writeOutputs (outputBuffer.getArrayOfReadPointers (), 2, blockSize);

    // Counted even when no callback is installed.
    SimulatedAudio::get ().blockDone ();
}

void SimulatedAudioDevice::startThread ()
{
    if (clockThread.joinable ())
        return;
    threadShouldStop.store (false);
    clockThread = std::thread ([this] { run (); });
}

void SimulatedAudioDevice::stopThread ()
{
    if (!clockThread.joinable ())
        return;
    threadShouldStop.store (true);
    clockThread.join ();
}

void SimulatedAudioDevice::run ()
{
    using clock = std::chrono::steady_clock;
    auto& sim = SimulatedAudio::get ();
    // For example, 512 samples at 48000 Hz give a period of about 10.67 ms.
    const auto period = std::chrono::duration<double> (blockSize / sampleRate);
    auto next = clock::now ();

    while (!threadShouldStop.load ())
    {
        const auto mode = sim.getClock ();
        if (mode == SimClock::stepped)
        {
            // A stepped clock leaves the thread polling. Resetting next prevents a burst of
            // catch-up blocks when the clock changes back.
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            next = clock::now ();
            continue;
        }

        processOneBlock ();

        // For example, fast with speed 4 waits a quarter period; a speed of zero or less only
        // yields between blocks.
        const double factor = mode == SimClock::realTime ? 1.0 : sim.getClockSpeed ();
        if (factor <= 0.0)
        {
            std::this_thread::yield ();
            next = clock::now ();
            continue;
        }
        next += std::chrono::duration_cast<clock::duration> (period / factor);
        const auto now = clock::now ();
        // When more than eight periods behind, the schedule restarts from now.
        if (now - next > std::chrono::duration_cast<clock::duration> (period * 8.0))
            next = now; // fell far behind: do not burst to catch up
        std::this_thread::sleep_until (next);
    }
}

//==============================================================================
SimulatedAudioDeviceType::SimulatedAudioDeviceType () : juce::AudioIODeviceType (SimulatedAudioDevice::typeName)
{
    SimulatedAudio::get ().typeCreated (this);
}

SimulatedAudioDeviceType::~SimulatedAudioDeviceType ()
{
    SimulatedAudio::get ().typeDeleted (this);
}

juce::StringArray SimulatedAudioDeviceType::getDeviceNames (bool) const
{
    // An unplugged interface lists no devices; this also makes createDevice refuse every name and
    // getIndexOfDevice return -1.
    if (!SimulatedAudio::get ().isPlugged ())
        return {};
    return {SimulatedAudioDevice::carName, SimulatedAudioDevice::jigName};
}

int SimulatedAudioDeviceType::getDefaultDeviceIndex (bool) const
{
    return SimulatedAudio::get ().isPlugged () ? 0 : -1;
}

int SimulatedAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    return device != nullptr ? getDeviceNames (asInput).indexOf (device->getName ()) : -1;
}

juce::AudioIODevice* SimulatedAudioDeviceType::createDevice (const juce::String& outputDeviceName,
                                                             const juce::String& inputDeviceName)
{
    // The input name is used only when the output name is empty.
    const auto name = outputDeviceName.isNotEmpty () ? outputDeviceName : inputDeviceName;
    if (!getDeviceNames ().contains (name))
        return nullptr;
    return new SimulatedAudioDevice (name);
}
