/*
 * Tests a callback that writes seeded pink noise at gain 0.1, either to every output or to one
 * chosen output, while it is playing and a play row is set. The same callback meters the RMS level
 * in dB of a microphone input over a half-second window, which prepare sizes from the sample rate.
 * The unit tests call process directly with hand-built channel arrays and then read the atomic
 * readout. The fixture at the end adds the callback to an AudioEngine on the simulated car device
 * and steps its clock block by block, so the meter hears the noise through a speaker path of gain
 * 0.5.
 */
#include "levels/NoiseMeterCallback.h"

#include "engine/AudioEngine.h"
#include "engine/PinkNoiseGenerator.h"
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The callback's generator and the reference generator both start from this seed, so they produce
// sample-identical noise and outputs can be compared with exact equality.
constexpr juce::int64 seed = 777;

// Outputs and inputs of a block as the device hands them over.
struct Channels
{
    std::vector<std::vector<float>> data;
    // Each pointer addresses the start of one inner vector, which is the layout the callback
    // receives; tests overwrite an entry with nullptr to mimic a channel the device leaves out.
    std::vector<float*> pointers;

    Channels (int count, int n, float fill = 0.0f)
    {
        for (int c = 0; c < count; ++c)
            data.emplace_back ((size_t) n, fill);
        for (auto& d : data)
            pointers.push_back (d.data ());
    }
};

// Builds the samples the callback must produce: a fresh generator on the shared seed, filled at
// gain 0.1.
std::vector<float> referenceNoise (int n)
{
    PinkNoiseGenerator reference (seed);
    std::vector<float> v ((size_t) n);
    reference.fill (v.data (), n, 0.1f);
    return v;
}

struct Meter
{
    std::atomic<int> mic{0};
    // The callback keeps reading mic after construction, since tests change it later and see the
    // effect; mic is declared first so it is initialised before cb.
    NoiseMeterCallback cb{mic};

    Meter ()
    {
        cb.pink = PinkNoiseGenerator (seed);
        cb.prepare (48000.0);
    }

    // An output of -1 sends the noise to every output.
    void play (int output)
    {
        cb.outputChannel = output;
        cb.playRow = 0;
        cb.playing = true;
    }
};

bool silent (const std::vector<float>& v)
{
    for (auto x : v)
        if (x != 0.0f)
            return false;
    return true;
}
} // namespace

TEST (NoiseMeterCallback, PlaysTheSameNoiseWhateverTheBlockSizes)
{
    const int total = 20000;
    const auto expected = referenceNoise (total);
    // The generator must carry on across calls. For 4095 the run is four full blocks (16380
    // samples) and a last block of 3620; for 8192 it is two full blocks and a last block of 3616.
    for (int block : {1, 7, 64, 4095, 8192})
    {
        Meter m;
        m.play (-1);
        // Every output starts at 0.5, so any sample the callback skipped would break the equality.
        Channels out (3, total, 0.5f);
        for (int done = 0; done < total; done += block)
        {
            const int n = std::min (block, total - done);
            float* blockOut[3] = {out.pointers[0] + done, out.pointers[1] + done, out.pointers[2] + done};
            m.cb.process (nullptr, 0, blockOut, 3, n);
        }
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ (out.data[(size_t) c], expected) << "block " << block << " output " << c;
    }
}

TEST (NoiseMeterCallback, NoiseGoesToEveryOutputOrTheChosenOneAndNowhereElse)
{
    struct Case
    {
        bool playing;
        int row, output;
        bool nullSecond;
        std::vector<bool> carries;
    };
    // Each row gives: playing, play row, output, whether channel 1 is null, and the channels that
    // must hold the noise. An output of 3 or 8, past the three channels, gives silence; so does a
    // null chosen output, a play row of -1, or not playing.
    const Case cases[] = {{true, 0, -1, false, {true, true, true}},    {true, 2, 0, false, {true, false, false}},
                          {true, 0, 2, false, {false, false, true}},   {true, 0, 3, false, {false, false, false}},
                          {true, 0, 8, false, {false, false, false}},  {true, 0, -1, true, {true, false, true}},
                          {true, 0, 1, true, {false, false, false}},   {false, 0, -1, false, {false, false, false}},
                          {true, -1, -1, false, {false, false, false}}};
    const int n = 512;
    const auto expected = referenceNoise (n);
    for (const auto& k : cases)
    {
        Meter m;
        m.play (k.output);
        m.cb.playing = k.playing;
        m.cb.playRow = k.row;
        Channels out (3, n, 0.25f); // stale data the callback must clear
        if (k.nullSecond)
            out.pointers[1] = nullptr;
        m.cb.process (nullptr, 0, out.pointers.data (), 3, n);
        for (size_t c = 0; c < 3; ++c)
        {
            if (k.nullSecond && c == 1)
            {
                EXPECT_EQ (out.data[1], std::vector<float> ((size_t) n, 0.25f)) << "a null channel is not touched";
                continue;
            }
            if (k.carries[c])
                EXPECT_EQ (out.data[c], expected) << "output " << k.output << " channel " << c;
            else
                EXPECT_TRUE (silent (out.data[c])) << "output " << k.output << " channel " << c;
        }
    }
}

TEST (NoiseMeterCallback, MetersTheMicrophoneChannelClampedToTheInputsPresent)
{
    struct Case
    {
        int mic, numInputs;
        bool nullInput;
        bool playing;
        float expectedDb;
    };
    const float halfDb = 20.0f * std::log10 (0.5f), tenthDb = -20.0f;
    // Inputs are 0.5 and -0.1. A mic index past the last input reads the last one (7 of 2 gives
    // -20 dB), and a negative index reads input 0. No inputs, or a null chosen input, read the
    // -120 dB floor, and playing noise does not change what the input reads.
    const Case cases[] = {{0, 2, false, false, halfDb},  {1, 2, false, true, tenthDb}, {7, 2, false, false, tenthDb},
                          {-2, 2, false, false, halfDb}, {5, 1, false, false, halfDb}, {0, 0, false, false, -120.0f},
                          {1, 2, true, false, -120.0f}};
    for (const auto& k : cases)
    {
        Meter m;
        m.mic = k.mic;
        m.cb.playing = k.playing;
        m.cb.playRow = 0;
        Channels in (2, 512);
        std::fill (in.data[0].begin (), in.data[0].end (), 0.5f);
        std::fill (in.data[1].begin (), in.data[1].end (), -0.1f);
        if (k.nullInput)
            in.pointers[1] = nullptr;
        Channels out (2, 512);
        m.cb.process (in.pointers.data (), k.numInputs, out.pointers.data (), 2, 512);
        EXPECT_NEAR (m.cb.meter.levelDb.load (), k.expectedDb, 1e-3) << "mic " << k.mic << " of " << k.numInputs;
    }
}

TEST (NoiseMeterCallback, DeviceStartSizesTheHalfSecondWindowAndClearsTheReadout)
{
    Meter m;
    // 0.5 s at 48000 Hz is 24000 samples.
    EXPECT_EQ (m.cb.meter.ring.size (), 24000u);
    std::vector<float> block (512, 0.5f);
    const float* in[] = {block.data ()};
    m.cb.process (in, 1, nullptr, 0, 512);
    // One 512-sample block of 0.5 reads 20 log10 0.5, so the level is taken over the samples
    // received so far, not over the whole zero-filled window.
    EXPECT_NEAR (m.cb.meter.levelDb.load (), -6.0206f, 1e-3); // not diluted by the empty window

    for (double rate : {44100.0, 96000.0, 8000.0})
    {
        // Each prepare resizes the window to half the new rate (4000 samples at 8000 Hz), resets
        // the readout to -120 dB and stores the rate.
        m.cb.prepare (rate);
        EXPECT_EQ (m.cb.meter.ring.size (), (size_t) (0.5 * rate));
        EXPECT_EQ (m.cb.meter.levelDb.load (), -120.0f);
        EXPECT_EQ (m.cb.sampleRate.load (), rate);
    }
}

TEST (NoiseMeterCallback, BlocksOfAnySizeAllocateNothing)
{
    // Blocks far longer than any device announced: the noise is generated straight into the outputs.
    for (int n : {1, 480, 4096, 65536})
    {
        Meter m;
        m.play (-1);
        Channels in (2, n, 0.25f), out (2, n);
        juce::AudioIODeviceCallbackContext context{};
        {
            testalloc::CountAllocations counter;
            // 65536 samples are far more than the 24000-sample window holds, yet the callback may
            // not allocate on the heap.
            m.cb.audioDeviceIOCallbackWithContext (in.pointers.data (), 2, out.pointers.data (), 2, n, context);
            EXPECT_EQ (counter.count (), 0u) << n;
        }
        EXPECT_EQ (out.data[0], out.data[1]);
        // Input 0.25 reads 20 log10 0.25, about -12.04 dB.
        EXPECT_NEAR (m.cb.meter.levelDb.load (), -12.04f, 1e-2);
    }
}

namespace
{
class NoiseMeterOnSimulatedCar : public ::testing::Test
{
protected:
    void SetUp () override
    {
        sim.setClock (SimClock::stepped);
        auto scene = SimScene::plainCar ();
        scene.speakers[0] = SimSpeaker::plain ("Front Left", 2.0, pathGain);
        scene.outputSpeaker = {{0, -1}};
        sim.setScene (scene);
        engine = std::make_unique<AudioEngine> ();
        engine->openDevice (openDefaultAudioDevice);
        ASSERT_NE (engine->deviceManager.getCurrentAudioDevice (), nullptr);
        auto setup = engine->deviceManager.getAudioDeviceSetup ();
        setup.sampleRate = 48000.0;
        setup.bufferSize = 480;
        // An empty string means the device accepted the setup; with 480-sample blocks at 48000 Hz,
        // 100 blocks make one second.
        ASSERT_EQ (engine->deviceManager.setAudioDeviceSetup (setup, true), "");
        engine->micInputChannel = 0;
        // The callback reads the engine's micInputChannel, so changing that field later moves the
        // meter to another input.
        cb = std::make_unique<NoiseMeterCallback> (engine->micInputChannel);
        cb->pink = PinkNoiseGenerator (seed);
    }

    void TearDown () override
    {
        // The callback is removed from the device before it is destroyed, so no audio block can
        // reach a freed object. The simulator is a shared singleton, so its scene and clock are
        // restored for later tests.
        engine->deviceManager.removeAudioCallback (cb.get ());
        cb.reset ();
        engine.reset ();
        sim.resetScene ();
        sim.setClock (SimClock::realTime);
    }

    // One second of blocks; the meter then holds the last half second.
    float second ()
    {
        sim.step (100);
        return cb->meter.levelDb.load ();
    }

    static constexpr float pathGain = 0.5f;
    SimulatedAudio& sim = SimulatedAudio::get ();
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<NoiseMeterCallback> cb;
};
} // namespace

TEST_F (NoiseMeterOnSimulatedCar, ReadsThePatchedPathAndPlaysOnlyWhereItIsSent)
{
    // Sentinel values: the device start must overwrite both, which shows that adding the callback
    // prepares it.
    cb->meter.levelDb = 3.0f;
    cb->sampleRate = 1.0;
    engine->deviceManager.addAudioCallback (cb.get ());
    EXPECT_EQ (cb->sampleRate.load (), 48000.0);
    EXPECT_EQ (cb->meter.ring.size (), 24000u);
    EXPECT_EQ (cb->meter.levelDb.load (), -120.0f);

    // Monitoring without noise: the quiet car reads digital silence.
    EXPECT_LT (second (), -150.0f);

    // Noise at gain 0.1 through a path of gain 0.5 (-6.02 dB).
    const float expected = pinkNoiseRmsDb () - 20.0f + 20.0f * std::log10 (pathGain);
    cb->outputChannel = -1;
    cb->playRow = 3;
    cb->playing = true;
    EXPECT_NEAR (second (), expected, 1.5f);

    // Output 2 drives nothing; output 1 the path again.
    cb->outputChannel = 1;
    EXPECT_LT (second (), -150.0f);
    cb->outputChannel = 0;
    EXPECT_NEAR (second (), expected, 1.5f);

    // An output the device lacks: silence, and the meter still runs.
    cb->outputChannel = 5;
    // The count of processed blocks must keep rising, which shows the device still runs the
    // callback while the output is out of range.
    const auto blocks = sim.getBlocksProcessed ();
    EXPECT_LT (second (), -150.0f);
    EXPECT_GT (sim.getBlocksProcessed (), blocks);

    // Input 2 is output 1 cabled back: the noise itself, at gain 0.1.
    cb->outputChannel = -1;
    // Switching this shared atomic moves the meter to another input without touching the callback.
    engine->micInputChannel = 1;
    EXPECT_NEAR (second (), pinkNoiseRmsDb () - 20.0f, 1.5f);
}
