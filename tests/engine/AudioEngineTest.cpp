// The engine's callback driven directly (as a device thread would drive it), and the
// engine end to end on the simulated car.
#include <gtest/gtest.h>

#include "engine/AudioEngine.h"
#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace
{
// Runs one callback with the given inputs and numOutputs outputs prefilled with garbage.
struct DirectBlock
{
    std::vector<std::vector<float>> outputs;

    void run (AudioEngine& engine, const std::vector<const float*>& inputs, int numOutputs, int n)
    {
        outputs.assign ((size_t) numOutputs, std::vector<float> ((size_t) n, 123.0f));
        std::vector<float*> out;
        for (auto& o : outputs)
            out.push_back (o.data ());
        juce::AudioIODeviceCallbackContext context{};
        engine.audioDeviceIOCallbackWithContext (inputs.data (), (int) inputs.size (), out.data (), numOutputs, n,
                                                 context);
    }
};

bool allZero (const std::vector<float>& v)
{
    return std::all_of (v.begin (), v.end (), [] (float s) { return s == 0.0f; });
}

double powerDb (double sumSquares, double count)
{
    return 10.0 * std::log10 (sumSquares / count + 1e-30);
}
} // namespace

TEST (AudioEngineDirect, IdleOutputsAreSilentAndOnlyTheMicrophoneIsAnalysed)
{
    AudioEngine engine;
    const auto mic = testsig::sine (16384, 48000.0, 1000.0, 0.5);
    DirectBlock block;
    const uint32_t before = engine.micAnalyzer->getPublishCount ();
    for (int offset = 0; offset < 16384; offset += 512)
    {
        block.run (engine, {mic.data () + offset, mic.data () + offset}, 2, 512);
        ASSERT_TRUE (allZero (block.outputs[0]));
        ASSERT_TRUE (allZero (block.outputs[1]));
    }
    std::vector<float> spectrum;
    EXPECT_TRUE (engine.micAnalyzer->readSpectrum (spectrum));
    EXPECT_GT (engine.micAnalyzer->getPublishCount (), before);
    EXPECT_FALSE (engine.outputAnalyzer->readSpectrum (spectrum));
    EXPECT_EQ (engine.outputAnalyzer->getPublishCount (), 0u);
}

TEST (AudioEngineDirect, PinkNoiseIsTheSameOnEveryOutputAtItsReferenceLevel)
{
    AudioEngine engine;
    engine.outputGain = 0.5f;
    ASSERT_TRUE (engine.startEngineSource (1));
    const std::vector<float> silence (480, 0.0f);
    DirectBlock block;
    double sum = 0.0;
    const int blocks = 1000; // 10 s at 48 kHz
    for (int b = 0; b < blocks; ++b)
    {
        block.run (engine, {silence.data ()}, 4, 480);
        for (int c = 1; c < 4; ++c)
            ASSERT_EQ (block.outputs[(size_t) c], block.outputs[0]);
        for (float s : block.outputs[0])
            sum += (double) s * s;
    }
    EXPECT_NEAR (powerDb (sum, blocks * 480.0), -20.27, 0.3);
}

TEST (AudioEngineDirect, MicrophoneChannelIsClampedToTheInputsPresent)
{
    const int N = 16384;
    const auto tone = testsig::sineAtBin (N, N, 1000.0);
    const std::vector<float> zeros ((size_t) N, 0.0f);
    struct Case
    {
        int channel;
        int inputs;
        int heard; // the input that carries the microphone
    };
    // A channel the device lacks is its last input; a negative one (a page's stale value) the first.
    for (const auto& c : {Case{1, 1, 0}, Case{0, 2, 0}, Case{1, 2, 1}, Case{-1, 2, 0}, Case{5, 2, 1}})
    {
        SCOPED_TRACE (testing::Message () << "channel " << c.channel << " of " << c.inputs);
        AudioEngine engine;
        engine.micInputChannel = c.channel;
        std::vector<const float*> inputs;
        for (int i = 0; i < c.inputs; ++i)
            inputs.push_back (i == c.heard ? tone.data () : zeros.data ());
        DirectBlock block;
        block.run (engine, inputs, 2, N);
        std::vector<float> spectrum;
        ASSERT_TRUE (engine.micAnalyzer->readSpectrum (spectrum));
        EXPECT_NEAR (spectrum[1000], -4.77, 0.2);
    }
}

TEST (AudioEngineDirect, ZeroGainSilencesTheOutputsAndFeedsZeros)
{
    AudioEngine engine;
    engine.outputGain = 0.0f;
    engine.startEngineSource (1);
    const std::vector<float> silence (16384, 0.0f);
    DirectBlock block;
    block.run (engine, {silence.data ()}, 2, 16384);
    EXPECT_TRUE (allZero (block.outputs[0]));
    std::vector<float> spectrum;
    ASSERT_TRUE (engine.outputAnalyzer->readSpectrum (spectrum));
    EXPECT_TRUE (std::all_of (spectrum.begin (), spectrum.end (), [] (float v) { return v <= -199.9f; }));
}

TEST (AudioEngineDirect, SourceAndAnalyserBookkeeping)
{
    AudioEngine engine;
    EXPECT_FALSE (engine.startEngineSource (2)); // no file loaded
    EXPECT_FALSE (engine.playing.load ());

    engine.releaseLiveAnalyzer ();
    EXPECT_EQ (engine.liveAnalyzerUsers, 0);
    EXPECT_FALSE (engine.liveAnalyzer->enabled.load ());

    engine.acquireLiveAnalyzer ();
    engine.acquireLiveAnalyzer ();
    EXPECT_TRUE (engine.liveAnalyzer->enabled.load ());
    engine.releaseLiveAnalyzer ();
    EXPECT_TRUE (engine.liveAnalyzer->enabled.load ());
    engine.releaseLiveAnalyzer ();
    EXPECT_FALSE (engine.liveAnalyzer->enabled.load ());
    EXPECT_EQ (engine.liveAnalyzerUsers, 0);

    const auto s = engine.liveAnalyzer->getSettings ();
    EXPECT_EQ (s.fftOrder, 14);
    EXPECT_FLOAT_EQ (s.averaging, 0.85f);
    EXPECT_EQ (s.minFrames, 20);
    EXPECT_FLOAT_EQ (s.preMs, 5.0f);
    EXPECT_FLOAT_EQ (s.postMs, 150.0f);
    EXPECT_EQ (s.window, 0);
    EXPECT_EQ (s.sampleRate, 48000.0);

    EXPECT_TRUE (engine.startEngineSource (1));
    EXPECT_TRUE (engine.playing.load ());
    EXPECT_EQ (engine.sourceType.load (), 1);
    engine.stopEngineSource ();
    EXPECT_FALSE (engine.playing.load ());
    EXPECT_EQ (engine.sourceType.load (), 1);
}

TEST (AudioEngineDirect, GraphicEqLiftsTheOutputButNotThePlayedSpectrum)
{
    // The played-signal spectrum sees the noise before the EQ; the outputs carry the EQ's gain.
    AudioEngine engine;
    std::array<float, 31> gains{};
    gains[17] = 6.0f;
    engine.setGraphicEQ (gains.data ());
    engine.graphicEqOn = true;
    engine.startEngineSource (1);

    const int n = 1 << 16;
    const std::vector<float> silence ((size_t) n, 0.0f);
    DirectBlock block;
    block.run (engine, {silence.data ()}, 1, n);
    std::vector<float> played;
    ASSERT_TRUE (engine.outputAnalyzer->readSpectrum (played));

    // Output against the played signal at 1 kHz: the output spectrum's level is 6 dB above.
    SpectrumAnalyzer out (16384);
    out.pushSamples (block.outputs[0].data (), n);
    std::vector<float> outSpectrum;
    ASSERT_TRUE (out.readSpectrum (outSpectrum));
    const int bin1k = (int) std::lround (1000.0 * 16384 / 48000.0);
    double diff = 0;
    for (int k = bin1k - 20; k <= bin1k + 20; ++k)
        diff += outSpectrum[(size_t) k] - played[(size_t) k];
    EXPECT_NEAR (diff / 41.0, 6.0, 0.3);
}

TEST (AudioEngineDirect, OutputDoesNotDependOnTheBlockSize)
{
    // The same seeded noise through the graphic EQ and the preview filters, cut into blocks of
    // 1, 7, 64, 4095 and 8192 samples, must come out sample for sample the same.
    const int total = 12000; // below the spectrum size, so no spectrum is computed per block
    std::vector<float> reference;
    for (int blockSize : {8192, 1, 7, 64, 4095})
    {
        SCOPED_TRACE (blockSize);
        AudioEngine::seedNoise (77);
        AudioEngine engine;
        std::array<float, 31> gains{};
        gains[5] = 4.0f;
        gains[17] = -6.0f;
        gains[28] = 3.0f;
        engine.setGraphicEQ (gains.data ());
        engine.setOutputFilters (100.0f, 24, 0, 8000.0f, 48, 1, {{2500.0f, 5.0f, 3.0f}});
        engine.graphicEqOn = true;
        engine.filtersOn = true;
        engine.outputGain = 0.7f;
        ASSERT_TRUE (engine.startEngineSource (1));

        std::vector<float> out;
        const std::vector<float> silence ((size_t) blockSize, 0.0f);
        DirectBlock block;
        for (int done = 0; done < total; done += blockSize)
        {
            const int n = std::min (blockSize, total - done);
            block.run (engine, {silence.data ()}, 2, n);
            out.insert (out.end (), block.outputs[0].begin (), block.outputs[0].end ());
        }
        if (reference.empty ())
            reference = out;
        else
            ASSERT_EQ (out, reference);
    }
    EXPECT_GT (testsig::rms (reference), 0.01);
}

TEST (AudioEngineDirect, BlocksLongerThanAnnouncedAllocateNothing)
{
    // Everything running: pink noise, graphic EQ, preview filters with PEQ bands and both
    // analysers' rings, after a first block of the 512 samples a device announces.
    const auto mic = testsig::pinkNoise (16384, 3);
    for (int n : {512, 4096, 4097, 8192, 15000})
    {
        SCOPED_TRACE (n);
        AudioEngine engine;
        std::array<float, 31> gains{};
        gains[3] = 5.0f;
        gains[20] = -4.0f;
        engine.setGraphicEQ (gains.data ());
        engine.setOutputFilters (80.0f, 24, 0, 6000.0f, 48, 1, {{250.0f, -4.0f, 2.0f}, {3000.0f, 3.0f, 1.0f}});
        engine.graphicEqOn = true;
        engine.filtersOn = true;
        engine.acquireLiveAnalyzer ();
        ASSERT_TRUE (engine.startEngineSource (1));
        DirectBlock first;
        first.run (engine, {mic.data (), mic.data ()}, 2, 512);

        std::vector<std::vector<float>> outputs (2, std::vector<float> ((size_t) n, 0.0f));
        float* out[] = {outputs[0].data (), outputs[1].data ()};
        const float* in[] = {mic.data (), mic.data ()};
        juce::AudioIODeviceCallbackContext context{};
        {
            testalloc::CountAllocations counter;
            engine.audioDeviceIOCallbackWithContext (in, 2, out, 2, n, context);
            EXPECT_EQ (counter.count (), 0u);
        }
        EXPECT_GT (testsig::rms (outputs[1]), 0.001);
        engine.releaseLiveAnalyzer ();
    }
}

TEST (AudioEngineDirect, FullAnalyserRingsAllocateNothingOverThousandsOfBlocks)
{
    // Once a ring holds a whole frame, every block transforms it: 3000 blocks of 512 samples
    // are 3000 spectra for each of the two analysers, with the transfer function fed as well.
    const auto mic = testsig::pinkNoise (16384 + 512, 5);
    AudioEngine engine;
    engine.acquireLiveAnalyzer ();
    ASSERT_TRUE (engine.startEngineSource (1));
    DirectBlock block;
    for (int offset = 0; offset < 16384; offset += 512)
        block.run (engine, {mic.data () + offset, mic.data () + offset}, 2, 512);
    const uint32_t micBefore = engine.micAnalyzer->getPublishCount ();
    const uint32_t outBefore = engine.outputAnalyzer->getPublishCount ();

    constexpr int blocks = 3000;
    std::vector<std::vector<float>> outputs (2, std::vector<float> (512, 0.0f));
    float* out[] = {outputs[0].data (), outputs[1].data ()};
    juce::AudioIODeviceCallbackContext context{};
    std::size_t allocations = 0;
    {
        testalloc::CountAllocations counter;
        for (int b = 0; b < blocks; ++b)
        {
            const float* frame = mic.data () + (b % 32) * 16;
            const float* in[] = {frame, frame};
            engine.audioDeviceIOCallbackWithContext (in, 2, out, 2, 512, context);
        }
        allocations = counter.count ();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (engine.micAnalyzer->getPublishCount () - micBefore, (uint32_t) blocks);
    EXPECT_EQ (engine.outputAnalyzer->getPublishCount () - outBefore, (uint32_t) blocks);
    engine.releaseLiveAnalyzer ();
}

TEST (AudioEngineDirect, SubnormalSamplesAreFlushedToZero)
{
    // A gain so small that every played sample would be subnormal: the callback runs with
    // denormals off, so the outputs are exact zeros.
    AudioEngine engine;
    engine.outputGain = std::numeric_limits<float>::denorm_min () * 1000.0f;
    ASSERT_EQ (std::fpclassify (engine.outputGain.load ()), FP_SUBNORMAL);
    ASSERT_TRUE (engine.startEngineSource (1));
    const std::vector<float> silence (512, 0.0f);
    DirectBlock block;
    for (int b = 0; b < 4; ++b)
    {
        block.run (engine, {silence.data ()}, 2, 512);
        EXPECT_TRUE (allZero (block.outputs[0]));
    }
    // This thread's own arithmetic is untouched afterwards.
    volatile float tiny = std::numeric_limits<float>::min ();
    EXPECT_NE (tiny / 4.0f, 0.0f);
}

//==============================================================================
// End to end: the real engine on the simulated car, its clock stepped by the test.
#include "engine/ChannelTarget.h"
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"

#include <thread>

namespace
{
// A page-like callback attached after the engine: clears its outputs, records both inputs.
// Input 2 of the simulated car is output 1 after the device's round trip.
struct InputRecorder : juce::AudioIODeviceCallback
{
    std::vector<float> in[2];
    bool recording = true;

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int ni, float* const* outputs, int no, int n,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < no; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear (outputs[c], n);
        if (!recording)
            return;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                in[c].push_back (c < ni && inputs[c] != nullptr ? inputs[c][i] : 0.0f);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped () override {}
    void clear ()
    {
        in[0].clear ();
        in[1].clear ();
    }
};

class EngineOnSimulatedCar : public ::testing::Test
{
protected:
    void SetUp () override
    {
        sim.setClock (SimClock::stepped);
        sim.setScene (SimScene::defaultCar ());
        sim.setNoiseLevelDb (-200.0f);
        AudioEngine::seedNoise (20240101);
        engine = std::make_unique<AudioEngine> ();
        engine->openDevice (openDefaultAudioDevice);
        auto* device = engine->deviceManager.getCurrentAudioDevice ();
        ASSERT_NE (device, nullptr);
        ASSERT_EQ (device->getName (), "Simulated car");
        setRateAndBlock (48000.0, 512);
        engine->deviceManager.addAudioCallback (&recorder);
    }

    void TearDown () override
    {
        engine->deviceManager.removeAudioCallback (&recorder);
        engine.reset ();
        sim.resetScene ();
        sim.replug ();
        sim.setClock (SimClock::realTime);
    }

    void setRateAndBlock (double rate, int block)
    {
        auto setup = engine->deviceManager.getAudioDeviceSetup ();
        setup.sampleRate = rate;
        setup.bufferSize = block;
        ASSERT_EQ (engine->deviceManager.setAudioDeviceSetup (setup, true), "");
    }

    // One output driving a plain full-range path to the microphone, no cabin, no noise.
    void singlePlainPath (double delayMs, float gain)
    {
        auto scene = SimScene::plainCar ();
        scene.speakers[0] = SimSpeaker::plain ("Front Left", delayMs, gain);
        scene.outputSpeaker = {{0, -1}};
        scene.noise.levelDb = -200.0f;
        sim.setScene (scene);
    }

    // Steps the clock one block at a time until the live analyser publishes. After every
    // block the test waits until the worker has served it, so the worker analyses the same
    // frames (none skipped) however busy the machine is, and the result is the same number
    // on every run.
    bool stepUntilLiveResult (TransferFunctionResult& out, int maxBlocks = 4000)
    {
        auto& analyser = *engine->liveAnalyzer;
        for (int blocks = 0; blocks < maxBlocks; ++blocks)
        {
            const auto served = analyser.getWakeUpsServed ();
            sim.step (1);
            if (analyser.enabled.load () && engine->playing.load ())
                while (analyser.getWakeUpsServed () == served)
                    std::this_thread::yield ();
            if (analyser.resultReady.load ())
            {
                analyser.getResult (out);
                return out.valid;
            }
        }
        return false;
    }

    // Mean power of the played-signal spectrum between f0 and f1, over 16 spectra of
    // independent noise (32 blocks apart).
    double playedBandDb (double f0, double f1)
    {
        const int N = engine->outputAnalyzer->size;
        const double fs = engine->sampleRate;
        double sum = 0;
        int count = 0;
        std::vector<float> spectrum;
        for (int i = 0; i < 16; ++i)
        {
            sim.step (32);
            if (!engine->outputAnalyzer->readSpectrum (spectrum))
                return -999.0;
            for (int k = (int) (f0 * N / fs); k <= (int) (f1 * N / fs); ++k, ++count)
                sum += std::pow (10.0, spectrum[(size_t) k] / 10.0);
        }
        return 10.0 * std::log10 (sum / count);
    }

    // A fresh live result: the analyser restarts and averages a new run.
    bool freshLiveResult (TransferFunctionResult& out)
    {
        engine->liveAnalyzer->reset ();
        return stepUntilLiveResult (out);
    }

    SimulatedAudio& sim = SimulatedAudio::get ();
    std::unique_ptr<AudioEngine> engine;
    InputRecorder recorder;
};

double rmsDbOf (const std::vector<float>& v, size_t from)
{
    double sum = 0;
    for (size_t i = from; i < v.size (); ++i)
        sum += (double) v[i] * v[i];
    return powerDb (sum, (double) (v.size () - from));
}

// Magnitude in dB of an impulse response at hz.
double responseDb (const std::vector<float>& h, double hz, double fs)
{
    std::complex<double> acc;
    for (size_t i = 0; i < h.size (); ++i)
        acc += (double) h[i] * std::polar (1.0, -2.0 * testsig::pi * hz * (double) i / fs);
    return 20.0 * std::log10 (std::abs (acc) + 1e-30);
}

juce::File writeWav (const juce::String& name, const std::vector<std::vector<float>>& channels, double rate = 48000.0)
{
    auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vyr-engine-test");
    dir.createDirectory ();
    auto file = dir.getChildFile (name);
    file.deleteFile ();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned int) channels.size (), 32, {}, 0));
    if (writer == nullptr)
        return {};
    std::vector<const float*> pointers;
    for (auto& c : channels)
        pointers.push_back (c.data ());
    pointers.push_back (nullptr);
    writer->writeFromFloatArrays (pointers.data (), (int) channels.size (), (int) channels[0].size ());
    return file;
}

// Steps one block at a time, each once the read-ahead thread has buffered what the block will
// read of the loaded file (the block and the resampler's look-ahead).
void stepBuffered (SimulatedAudio& sim, AudioEngine& engine, int blocks)
{
    juce::AudioBuffer<float> probe (2, 1024);
    const juce::AudioSourceChannelInfo next (&probe, 0, probe.getNumSamples ());
    for (int b = 0; b < blocks; ++b)
    {
        if (engine.fileReadAhead != nullptr)
            engine.fileReadAhead->waitForNextAudioBlockReady (next, (juce::uint32) std::numeric_limits<int>::max ());
        sim.step (1);
    }
}
} // namespace

TEST_F (EngineOnSimulatedCar, IdleOutputsAreExactlyZeroWhileTheMicrophoneSpectrumUpdates)
{
    sim.setNoiseLevelDb (-60.0f);
    sim.step (40);
    const auto published = engine->micAnalyzer->getPublishCount ();
    EXPECT_GT (published, 0u);
    sim.step (5);
    EXPECT_EQ (engine->micAnalyzer->getPublishCount (), published + 5);
    std::vector<float> spectrum;
    ASSERT_TRUE (engine->micAnalyzer->readSpectrum (spectrum));
    EXPECT_FALSE (engine->outputAnalyzer->readSpectrum (spectrum));
    ASSERT_EQ (recorder.in[1].size (), 45u * 512u);
    EXPECT_TRUE (allZero (recorder.in[1])); // the loopback of output 1
}

TEST_F (EngineOnSimulatedCar, PinkNoiseAtHalfGainPlaysAtItsMeanLevel)
{
    engine->outputGain = 0.5f;
    ASSERT_TRUE (engine->startEngineSource (1));
    sim.step (950); // a little over 10 s
    const size_t roundTrip = 2048;
    ASSERT_GT (recorder.in[1].size (), roundTrip + 480000);
    recorder.in[1].resize (roundTrip + 480000);
    EXPECT_NEAR (rmsDbOf (recorder.in[1], roundTrip), -20.27, 0.3);
}

TEST_F (EngineOnSimulatedCar, GraphicEqBand17LiftsTheLiveResponseAt1kHzBySixDecibels)
{
    const double fs = 48000.0;
    const int N = 16384;
    const int bin = 341; // 999.0 Hz
    const double binHz = bin * fs / N;
    auto truth = sim.impulseResponse (0, 0, fs, 512, 16384);
    const auto second = sim.impulseResponse (1, 0, fs, 512, 16384);
    for (size_t i = 0; i < truth.size (); ++i)
        truth[i] += second[i];
    const double pathDb = responseDb (truth, binHz, fs);

    engine->outputGain = 0.3f;
    engine->acquireLiveAnalyzer ();
    ASSERT_TRUE (engine->startEngineSource (1));
    TransferFunctionResult flat, lifted;
    ASSERT_TRUE (stepUntilLiveResult (flat));
    const double playedFlat = playedBandDb (700, 1400);

    std::array<float, 31> gains{};
    gains[17] = 6.0f;
    engine->setGraphicEQ (gains.data ());
    engine->graphicEqOn = true;
    ASSERT_TRUE (freshLiveResult (lifted));
    const double playedLifted = playedBandDb (700, 1400);

    EXPECT_NEAR (flat.magnitudeDb[bin], pathDb, 0.2);
    EXPECT_NEAR (lifted.magnitudeDb[bin], pathDb + 6.0, 0.2);
    // The played-signal spectrum is taken before the EQ: the band around 1 kHz does not rise.
    EXPECT_NEAR (playedLifted, playedFlat, 0.5);
    engine->releaseLiveAnalyzer ();
}

TEST_F (EngineOnSimulatedCar, PreviewFiltersMeasureAsTheirDesign)
{
    const double fs = 48000.0;
    const float gain = 0.5f;
    singlePlainPath (2.0, gain);
    const std::vector<PeqBand> bands{{1000.0f, -6.0f, 2.0f}};
    engine->setOutputFilters (80.0f, 24, 0, 6000.0f, 12, 1, bands);
    engine->filtersOn = true;
    // Long frames and a long average: 24 dB/oct below 80 Hz puts 40 Hz near -27 dB, where
    // the estimate of the engine's default 16384-point frames scatters by half a decibel.
    const int order = 16;
    auto settings = engine->liveAnalyzer->getSettings ();
    settings.fftOrder = order;
    settings.averaging = 0.95f;
    settings.minFrames = 30;
    engine->liveAnalyzer->setSettings (settings);
    engine->acquireLiveAnalyzer ();
    ASSERT_TRUE (engine->startEngineSource (1));
    TransferFunctionResult r;
    ASSERT_TRUE (stepUntilLiveResult (r, 40000));
    engine->releaseLiveAnalyzer ();

    const auto peq = designPeq (fs, bands);
    const int N = 1 << order;
    double worst = 0, worstHz = 0;
    for (int k = (int) std::ceil (40.0 * N / fs); k <= (int) (10000.0 * N / fs); ++k)
    {
        const double hz = k * fs / N;
        const double expected = 20.0 * std::log10 (gain) + filterMagnitudeDb (hz, fs, 80.0f, 24, 0, true) +
                                filterMagnitudeDb (hz, fs, 6000.0f, 12, 1, false) + peq[0].magnitudeDb (hz, fs);
        const double error = std::abs (r.magnitudeDb[(size_t) k] - expected);
        if (error > worst)
        {
            worst = error;
            worstHz = hz;
        }
    }
    EXPECT_LT (worst, 0.3) << "at " << worstHz << " Hz";
}

// Set at 48 kHz, played at 96 kHz: both stages are designed again for the new rate, so the
// band and the corner stay where they were set instead of moving up an octave.
TEST_F (EngineOnSimulatedCar, EqAndFiltersKeepTheirFrequenciesAfterASampleRateChange)
{
    const float gain = 0.5f;
    singlePlainPath (2.0, gain);
    std::array<float, 31> gains{};
    gains[17] = 6.0f; // 1 kHz
    engine->setGraphicEQ (gains.data ());
    engine->setOutputFilters (80.0f, 24, 0, 0.0f, 12, 0, {});
    engine->graphicEqOn = true;
    engine->filtersOn = true;

    const double fs = 96000.0;
    setRateAndBlock (fs, 1024);
    ASSERT_EQ (engine->sampleRate, fs);
    const int order = 16;
    auto settings = engine->liveAnalyzer->getSettings ();
    settings.fftOrder = order;
    settings.averaging = 0.95f;
    settings.minFrames = 30;
    engine->liveAnalyzer->setSettings (settings);
    engine->acquireLiveAnalyzer ();
    ASSERT_TRUE (engine->startEngineSource (1));
    TransferFunctionResult r;
    ASSERT_TRUE (stepUntilLiveResult (r, 40000));
    engine->releaseLiveAnalyzer ();

    const int N = 1 << order;
    const double pathDb = 20.0 * std::log10 (gain);
    const auto band = designGraphicEqBand (fs, 17, 6.0f);
    const int k1 = (int) std::lround (1000.0 * N / fs);
    const double at1k = k1 * fs / N;
    EXPECT_NEAR (r.magnitudeDb[(size_t) k1] - pathDb - filterMagnitudeDb (at1k, fs, 80.0f, 24, 0, true), 6.0, 0.2);

    double worst = 0, worstHz = 0;
    for (int k = (int) std::ceil (40.0 * N / fs); k <= (int) (10000.0 * N / fs); ++k)
    {
        const double hz = k * fs / N;
        const double expected = pathDb + filterMagnitudeDb (hz, fs, 80.0f, 24, 0, true) + band.magnitudeDb (hz, fs);
        const double error = std::abs (r.magnitudeDb[(size_t) k] - expected);
        if (error > worst)
        {
            worst = error;
            worstHz = hz;
        }
    }
    EXPECT_LT (worst, 0.3) << "at " << worstHz << " Hz";
}

TEST_F (EngineOnSimulatedCar, LiveDelayIsThePathPlusTheRoundTrip)
{
    const double fs = 48000.0;
    singlePlainPath (2.5, 0.4f); // 120 samples
    sim.setRoundTrip (2, 17);    // 2 x 512 + 17 samples
    engine->acquireLiveAnalyzer ();
    ASSERT_TRUE (engine->startEngineSource (1));
    TransferFunctionResult r;
    ASSERT_TRUE (stepUntilLiveResult (r));
    engine->releaseLiveAnalyzer ();
    EXPECT_NEAR (r.delayMs, (120 + 1024 + 17) * 1000.0 / fs, 1000.0 / fs);
    EXPECT_NEAR (r.impulse[(size_t) r.peakIndex], 1.0f, 1e-6f);
}

// A real interface at 1024-sample blocks: a round trip of four blocks and 64 samples, beyond a
// search of the frame's first 4096 samples. The live response must still be the plain path.
TEST_F (EngineOnSimulatedCar, LongRoundTripGivesThePlainPathAndFullCoherence)
{
    const double fs = 48000.0;
    setRateAndBlock (fs, 1024);
    singlePlainPath (2.5, 0.4f); // 120 samples
    sim.setRoundTrip (4, 64);
    engine->acquireLiveAnalyzer ();
    ASSERT_TRUE (engine->startEngineSource (1));
    TransferFunctionResult r;
    ASSERT_TRUE (stepUntilLiveResult (r));
    engine->releaseLiveAnalyzer ();

    EXPECT_NEAR (r.delayMs, (120 + 4 * 1024 + 64) * 1000.0 / fs, 1000.0 / fs);
    const int N = 16384;
    const double gainDb = 20.0 * std::log10 (0.4);
    double worstDb = 0;
    float lowestCoherence = 1.0f;
    for (int k = (int) std::ceil (100.0 * N / fs); k <= (int) (10000.0 * N / fs); ++k)
    {
        worstDb = std::max (worstDb, std::abs (r.magnitudeDb[(size_t) k] - gainDb));
        lowestCoherence = std::min (lowestCoherence, r.coherence[(size_t) k]);
    }
    EXPECT_LT (worstDb, 0.3);
    EXPECT_GT (lowestCoherence, 0.95f);
}

TEST_F (EngineOnSimulatedCar, FilesPlayTheirFirstTwoChannelsMixed)
{
    const int length = 48000;
    const auto tone = testsig::sine (length, 48000.0, 1000.0, 0.5);
    std::vector<float> negated (tone), half (tone), other ((size_t) length, 0.9f);
    for (auto& s : negated)
        s = -s;
    for (auto& s : half)
        s *= 0.5f;

    struct Case
    {
        juce::String name;
        std::vector<std::vector<float>> channels;
        double expectedPeak; // of the played signal
        int expectedChannels;
    };
    const std::vector<Case> cases{
        {"mono.wav", {tone}, 0.5, 1},
        {"stereo.wav", {tone, negated}, 0.0, 2},
        {"quad.wav", {tone, half, other, other}, 0.75 * 0.5, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeWav (c.name, c.channels);
        ASSERT_TRUE (engine->loadFile (file));
        EXPECT_EQ (engine->fileName, c.name);
        EXPECT_EQ (engine->fileChannels.load (), c.expectedChannels);
        EXPECT_NEAR (engine->fileLengthSeconds.load (), 1.0, 1e-9);
        ASSERT_TRUE (engine->startEngineSource (2));
        recorder.clear ();
        stepBuffered (sim, *engine, 60);
        engine->stopEngineSource ();
        // Skip the round trip. A block that the read-ahead thread had not filled in time plays
        // silence (a busy machine steps faster than it reads), so only sounding stretches count:
        // every one must carry the tone at the mixed amplitude.
        auto& played = recorder.in[1];
        ASSERT_GT (played.size (), 20000u);
        int sounding = 0;
        for (size_t start = 4096; start + 512 <= played.size (); start += 512)
        {
            float peak = 0.0f;
            for (size_t i = start; i < start + 512; ++i)
                peak = std::max (peak, std::abs (played[i]));
            if (peak == 0.0f)
                continue;
            ++sounding;
            ASSERT_NEAR (peak, c.expectedPeak, 0.005) << "at sample " << start;
        }
        if (c.expectedPeak == 0.0)
            EXPECT_EQ (sounding, 0);
        else
            EXPECT_GE (sounding, 20);
    }
}

TEST_F (EngineOnSimulatedCar, UnreadableFileLeavesThePreviousOneLoaded)
{
    const auto good = writeWav ("good.wav", {testsig::sine (4800, 48000.0, 500.0, 0.5)});
    ASSERT_TRUE (engine->loadFile (good));
    auto bad = good.getSiblingFile ("not-audio.wav");
    bad.replaceWithText ("this is not a wave file");
    EXPECT_FALSE (engine->loadFile (bad));
    EXPECT_FALSE (engine->loadFile (good.getSiblingFile ("missing.wav")));
    EXPECT_EQ (engine->fileName, "good.wav");
    EXPECT_TRUE (engine->startEngineSource (2));
}

TEST_F (EngineOnSimulatedCar, SeekIsAppliedAtTheNextBlockAndWrapsAtTheEnd)
{
    const double fs = 48000.0;
    const auto file = writeWav ("long.wav", {testsig::sine (15 * 48000, fs, 250.0, 0.25)});
    ASSERT_TRUE (engine->loadFile (file));
    ASSERT_TRUE (engine->startEngineSource (2));
    // The resampler in the transport reads a few samples ahead of what it has played.
    const double lookAhead = 4 / fs;
    stepBuffered (sim, *engine, 3);
    EXPECT_GE (engine->filePositionSeconds.load (), 3 * 512 / fs);
    EXPECT_LE (engine->filePositionSeconds.load (), 3 * 512 / fs + lookAhead);

    // The seek lands at the start of the next block, which then plays; its data comes from the
    // read-ahead thread, so a block that finds nothing buffered yet stays silent and the
    // position waits for it.
    engine->seekRequestSeconds = 12.5;
    sim.step (1);
    EXPECT_EQ (engine->seekRequestSeconds.load (), -1.0);
    const double afterSeek = engine->filePositionSeconds.load ();
    EXPECT_TRUE (std::abs (afterSeek - 12.5) < 1e-9 ||
                 (afterSeek >= 12.5 + 512 / fs && afterSeek <= 12.5 + 512 / fs + lookAhead))
        << afterSeek;
    stepBuffered (sim, *engine, 1);
    const double next = engine->filePositionSeconds.load ();
    EXPECT_GE (next, 12.5 + 512 / fs);
    EXPECT_LE (next, 12.5 + 1024 / fs + lookAhead);
    if (afterSeek > 12.5)
    {
        EXPECT_NEAR (next - afterSeek, 512 / fs, 1e-9);
    }

    // Past the end the position wraps to the start.
    engine->seekRequestSeconds = 15.0 - 256 / fs;
    sim.step (1);
    stepBuffered (sim, *engine, 2);
    EXPECT_GT (engine->filePositionSeconds.load (), 0.0);
    EXPECT_LT (engine->filePositionSeconds.load (), 0.05);
}

TEST_F (EngineOnSimulatedCar, SampleRateChangeStopsTheSourceAndResetsTheAnalysers)
{
    engine->acquireLiveAnalyzer ();
    ASSERT_TRUE (engine->startEngineSource (1));
    TransferFunctionResult r;
    ASSERT_TRUE (stepUntilLiveResult (r));
    ASSERT_TRUE (engine->liveAnalyzer->resultReady.load () || r.valid);
    engine->liveAnalyzer->resultReady = true; // stands for an unread result

    setRateAndBlock (96000.0, 1024);
    EXPECT_FALSE (engine->playing.load ());
    EXPECT_EQ (engine->sampleRate, 96000.0);
    EXPECT_EQ (engine->liveAnalyzer->getSettings ().sampleRate, 96000.0);
    EXPECT_FALSE (engine->liveAnalyzer->resultReady.load ());
    std::vector<float> spectrum;
    EXPECT_FALSE (engine->outputAnalyzer->readSpectrum (spectrum));
    EXPECT_FALSE (engine->micAnalyzer->readSpectrum (spectrum));
    EXPECT_GE (engine->sourceBuffer.size (), 1024u);

    // Playing again at the new rate, the live result carries it.
    ASSERT_TRUE (engine->startEngineSource (1));
    ASSERT_TRUE (stepUntilLiveResult (r));
    EXPECT_EQ (r.sampleRate, 96000.0);
    engine->releaseLiveAnalyzer ();
}

TEST_F (EngineOnSimulatedCar, ReplugWithNoDeviceOpenReopensTheLastDevice)
{
    engine->deviceManager.closeAudioDevice ();
    ASSERT_EQ (engine->deviceManager.getCurrentAudioDevice (), nullptr);
    sim.unplug ();
    EXPECT_EQ (engine->deviceManager.getCurrentAudioDevice (), nullptr);
    sim.replug ();
    auto* device = engine->deviceManager.getCurrentAudioDevice ();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName (), "Simulated car");
    EXPECT_EQ (device->getCurrentSampleRate (), 48000.0);

    // The engine's callback runs again.
    const auto before = engine->micAnalyzer->getPublishCount ();
    sim.step (40);
    EXPECT_GT (engine->micAnalyzer->getPublishCount (), before);
}

TEST_F (EngineOnSimulatedCar, LoadingWhileAFilePlaysIsSilentUntilStartedAgainFromTheTop)
{
    const double fs = 48000.0;
    const auto first = writeWav ("first.wav", {testsig::sine (5 * 48000, fs, 500.0, 0.5)});
    const auto second = writeWav ("second.wav", {testsig::sine (5 * 48000, fs, 700.0, 0.5)});
    ASSERT_TRUE (engine->loadFile (first));
    ASSERT_TRUE (engine->startEngineSource (2));
    stepBuffered (sim, *engine, 20);

    EXPECT_TRUE (engine->loadFile (second));
    EXPECT_TRUE (engine->playing.load ());
    EXPECT_EQ (engine->filePositionSeconds.load (), 0.0);
    sim.step (4); // the round trip drains
    recorder.clear ();
    stepBuffered (sim, *engine, 10);
    EXPECT_TRUE (allZero (recorder.in[1]));

    ASSERT_TRUE (engine->startEngineSource (2));
    stepBuffered (sim, *engine, 10);
    EXPECT_LE (engine->filePositionSeconds.load (), 10 * 512 / fs + 4 / fs);
    EXPECT_GT (rmsDbOf (recorder.in[1], 0), -20.0);
}

TEST (AudioEngineDevice, OpensADeviceWithoutBeingForced)
{
    // With no sound card the engine falls back to the simulated car; with one, a hardware
    // device opens. Either way a device runs the engine.
    const juce::String forced = juce::SystemStats::getEnvironmentVariable ("VYR_SIMULATED_AUDIO", {});
    ::unsetenv ("VYR_SIMULATED_AUDIO");
    SimulatedAudio::get ().setClock (SimClock::stepped);
    {
        AudioEngine engine;
        engine.openDevice (openDefaultAudioDevice);
        auto* device = engine.deviceManager.getCurrentAudioDevice ();
        ASSERT_NE (device, nullptr);
        if (device->getTypeName () == "Simulated")
        {
            EXPECT_EQ (device->getName (), "Simulated car");
        }
        EXPECT_EQ (engine.micInputChannel.load (), 0);
        engine.closeDevice ();
        EXPECT_EQ (engine.deviceManager.getCurrentAudioDevice (), nullptr);
    }
    SimulatedAudio::get ().setClock (SimClock::realTime);
    ::setenv ("VYR_SIMULATED_AUDIO", forced.toRawUTF8 (), 1);
}
