#pragma once
// The program's one audio input/output object: owns the device manager, keeps its own
// callback attached while a device is open and plays the test signal (pink noise or a
// looped file) through the graphic EQ and the crossover/PEQ preview to every output.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/Biquad.h"
#include "engine/OutputChain.h"
#include "engine/PinkNoiseGenerator.h"
#include "engine/SpectrumAnalyzer.h"
#include "engine/TransferFunctionAnalyzer.h"

class AudioEngine : public juce::AudioIODeviceCallback, public juce::AudioIODeviceType::Listener
{
public:
    AudioEngine ();
    ~AudioEngine () override;

    // Opens the default device (2 in, 2 out) with the opener the caller passes (the shell's:
    // the platform's choice of device), copies the saved microphone channel, attaches the
    // engine's callback and listens to every device type.
    using DeviceOpener = std::function<juce::String (juce::AudioDeviceManager&, int numInputs, int numOutputs)>;
    void openDevice (const DeviceOpener& openDefaultDevice);
    void closeDevice ();

    // type 1 pink noise, 2 the loaded file; false (nothing changed) for 2 without a file.
    bool startEngineSource (int type);
    void stopEngineSource ();

    void acquireLiveAnalyzer ();
    void releaseLiveAnalyzer ();

    // False when no registered format reads the file or it holds no samples; the previous file then stays.
    bool loadFile (const juce::File& file);

    void setGraphicEQ (const float gainsDb[31]);
    void setOutputFilters (float hpHz, int hpSlope, int hpType, float lpHz, int lpSlope, int lpType,
                           const std::vector<PeqBand>& bands);

    // n samples of the engine's pink noise (scale 0.11, no output gain).
    void fillPinkNoise (float* block, int n);

    // Reseeds the process-wide white source of every engine's pink noise, so a test hears a
    // known sequence. Call only while no engine callback runs.
    static void seedNoise (juce::int64 seed);

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped () override;
    void audioDeviceListChanged () override;

    juce::AudioDeviceManager deviceManager;
    juce::AudioFormatManager formatManager;
    juce::TimeSliceThread readAheadThread{"VYR Audio File Reader"};
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    // The loaded file's read-ahead (32768 samples on readAheadThread), between readerSource and
    // the transport. A caller that drives the device itself can wait on it for buffered data.
    std::unique_ptr<juce::BufferingAudioSource> fileReadAhead;
    juce::AudioTransportSource transport;
    juce::String fileName;

    std::unique_ptr<SpectrumAnalyzer> outputAnalyzer;
    std::unique_ptr<SpectrumAnalyzer> micAnalyzer;
    std::unique_ptr<TransferFunctionAnalyzer> liveAnalyzer;
    int liveAnalyzerUsers = 0;

    std::atomic<bool> playing{false};
    std::atomic<bool> graphicEqOn{false};
    std::atomic<float> outputGain{1.0f};
    // Written before playing is raised; atomic so a switch between sources while
    // playing is never a torn read on the audio thread.
    std::atomic<int> sourceType{0};
    std::atomic<int> fileChannels{2};
    std::atomic<double> fileLengthSeconds{0.0};
    std::atomic<double> filePositionSeconds{0.0};
    std::atomic<double> seekRequestSeconds{-1.0};
    double sampleRate = 48000.0;
    // Index among the device's active inputs; the callbacks clamp it to the inputs present.
    std::atomic<int> micInputChannel{0};

    std::array<Biquad, graphicEqBandCount> graphicEq{};
    std::mutex eqMutex;
    std::atomic<bool> filtersOn{false};
    std::array<Biquad, maxCrossoverSections> highPass{};
    std::array<Biquad, maxCrossoverSections> lowPass{};
    int highPassCount = 0;
    int lowPassCount = 0;
    std::vector<Biquad> peq;
    std::mutex filterMutex;

    // Filter state of the engine's pink noise; its white source is process-wide.
    PinkNoiseGenerator pinkState;

    // Per-piece scratch. A block longer than pieceSize is rendered in pieces of at most pieceSize.
    std::vector<float> sourceBuffer, workBuffer;
    juce::AudioBuffer<float> fileBuffer;
    static constexpr int minimumPieceSize = 4096;
    int pieceSize = 0;

    // Set once a file is loaded: the audio thread tests this, never readerSource,
    // which loadFile replaces on the message thread.
    std::atomic<bool> fileLoaded{false};
    // The engine pulls the file's transport only while this is set. The transport itself runs from
    // loadFile on, so stopping never waits for a block from a device that may no longer pull it.
    std::atomic<bool> filePulled{false};

private:
    void prepareBuffers (int blockSize);
    void redesignOutputChain ();
    void renderPiece (float* const* outputChannelData, int numOutputChannels, const float* mic, int offset, int n);

    // What the two stages were last set to, so a device start at another rate designs them afresh
    // (coefficients alone would move every band and corner with the rate). Message thread, or while
    // the device does not stream.
    struct OutputFilterSettings
    {
        float hpHz = 0.0f;
        int hpSlope = 12, hpType = 0;
        float lpHz = 0.0f;
        int lpSlope = 12, lpType = 0;
        std::vector<PeqBand> bands;
    };
    std::array<float, graphicEqBandCount> graphicEqGainsDb{};
    OutputFilterSettings outputFilterSettings;

    // The device that ran last, kept here because JUCE forgets it when a restart is tried
    // while the device is missing from its type's list (unplugged).
    std::mutex lastDeviceMutex;
    juce::String lastDeviceType;
    juce::AudioDeviceManager::AudioDeviceSetup lastDeviceSetup;
};
