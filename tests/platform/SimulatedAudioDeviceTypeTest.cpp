// The simulated interface through a real AudioDeviceManager, with a stepped clock:
// what a test callback plays must come back at the scene's delays and gains.
#include "platform/SimulatedAudioDeviceType.h"
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Plays a fixed signal on chosen outputs and records both inputs.
struct Probe : juce::AudioIODeviceCallback
{
    std::vector<float> play; // sample by sample from the first block
    int playOn = 0;          // output index, or -1 for all
    // Inputs 0 and 1 in arrival order; a missing input records zeros, so both grow by n on every
    // block.
    std::vector<float> in[2];
    // Channel counts of the last callback, and the block size when the device started.
    int numIns = 0, numOuts = 0, blockSize = 0;
    double rate = 0;
    // Samples played so far; play[pos + i] goes out at block position i. Setting it back to 0
    // replays the signal.
    int64_t pos = 0;
    bool stopped = false;

    // Records both inputs first, then writes play onto the chosen outputs, with silence on the
    // others and after the signal ends.
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int ni, float* const* outputs, int no, int n,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        numIns = ni;
        numOuts = no;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                in[c].push_back (c < ni ? inputs[c][i] : 0.0f);
        for (int c = 0; c < no; ++c)
            for (int i = 0; i < n; ++i)
            {
                const auto t = (size_t) (pos + i);
                // pos counts from the first callback, so play[0] leaves at sample 0 of the first
                // block and delays read directly as indices into in.
                outputs[c][i] = (playOn < 0 || playOn == c) && t < play.size () ? play[t] : 0.0f;
            }
        pos += n;
    }
    // Records the block size and rate the device actually opened with.
    void audioDeviceAboutToStart (juce::AudioIODevice* d) override
    {
        blockSize = d->getCurrentBufferSizeSamples ();
        rate = d->getCurrentSampleRate ();
    }
    void audioDeviceStopped () override { stopped = true; }
};

class SimulatedDevice : public ::testing::Test
{
protected:
    void SetUp () override
    {
        // With the stepped clock no block runs until the test calls sim.step, so every run records
        // the same samples.
        sim.setClock (SimClock::stepped);
        sim.setScene (SimScene::plainCar ());
        addPlatformAudioDeviceTypes (manager);
    }
    // Removes the probe before closing, then restores the shared simulator's scene, plug state and
    // real-time clock for the next test.
    void TearDown () override
    {
        manager.removeAudioCallback (&probe);
        manager.closeAudioDevice ();
        sim.resetScene ();
        sim.replug ();
        sim.setClock (SimClock::realTime);
    }
    // Opens two inputs and two outputs, then applies rate and block; JUCE returns an empty string
    // on success.
    void open (double rate = 48000, int block = 512)
    {
        ASSERT_EQ (openDefaultAudioDevice (manager, 2, 2), "");
        auto setup = manager.getAudioDeviceSetup ();
        setup.sampleRate = rate;
        setup.bufferSize = block;
        ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), "");
        manager.addAudioCallback (&probe);
    }

    // One simulator for the whole process, hence the full restore in TearDown.
    SimulatedAudio& sim = SimulatedAudio::get ();
    juce::AudioDeviceManager manager;
    Probe probe;
};

// Index of the largest |x|; the first wins on ties, and an empty vector gives 0.
int argMaxAbs (const std::vector<float>& x)
{
    int best = 0;
    for (size_t i = 0; i < x.size (); ++i)
        if (std::abs (x[i]) > std::abs (x[(size_t) best]))
            best = (int) i;
    return best;
}

// Amplitude of the component at hz (a whole number of periods fits the span).
double toneAmplitude (const std::vector<float>& x, size_t start, size_t length, double hz, double rate)
{
    // Correlates the span with cos and sin from its first sample; with whole periods the cross
    // terms cancel and 2|sum|/length is the peak amplitude, e.g. 500 periods of 1 kHz in 24000
    // samples at 48 kHz.
    double re = 0, im = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const double ph = 2.0 * testsig::pi * hz * (double) i / rate;
        re += x[start + i] * std::cos (ph);
        im += x[start + i] * std::sin (ph);
    }
    return 2.0 * std::sqrt (re * re + im * im) / (double) length;
}
} // namespace

// The type lists two devices, three rates and four block sizes, opens two inputs and two outputs,
// and gives null for an unknown name.
TEST_F (SimulatedDevice, TypeListsItsDevicesRatesAndBlocks)
{
    SimulatedAudioDeviceType type;
    EXPECT_EQ (type.getTypeName (), "Simulated");
    EXPECT_EQ (type.getDeviceNames (), juce::StringArray ({"Simulated car", "Simulated impedance jig"}));
    std::unique_ptr<juce::AudioIODevice> dev (type.createDevice ("Simulated car", {}));
    ASSERT_NE (dev, nullptr);
    EXPECT_EQ (dev->getTypeName (), "Simulated");
    EXPECT_EQ (dev->getAvailableSampleRates (), juce::Array<double> ({44100.0, 48000.0, 96000.0}));
    EXPECT_EQ (dev->getAvailableBufferSizes (), juce::Array<int> ({256, 480, 512, 1024}));
    EXPECT_EQ (dev->getInputChannelNames ().size (), 2);
    EXPECT_EQ (dev->getOutputChannelNames ().size (), 2);
    EXPECT_EQ (type.createDevice ("No such device", {}), nullptr);

    // The manager keeps JUCE's own types and gains the simulated one exactly once.
    addPlatformAudioDeviceTypes (manager);
    int simulated = 0;
    for (auto* t : manager.getAvailableDeviceTypes ())
        simulated += t->getTypeName () == "Simulated" ? 1 : 0;
    EXPECT_EQ (simulated, 1);
    EXPECT_GE (manager.getAvailableDeviceTypes ().size (), 2);
}

TEST_F (SimulatedDevice, ForcedByEnvironmentOpensTheSimulatedCar)
{
    // The test environment forces the simulated device; "0" and an empty value turn that off, and
    // "1" is set back before opening.
    EXPECT_TRUE (isSimulatedAudioForced ());
    ::setenv ("VYR_SIMULATED_AUDIO", "0", 1);
    EXPECT_FALSE (isSimulatedAudioForced ());
    ::setenv ("VYR_SIMULATED_AUDIO", "", 1);
    EXPECT_FALSE (isSimulatedAudioForced ());
    ::setenv ("VYR_SIMULATED_AUDIO", "1", 1);

    open ();
    auto* d = manager.getCurrentAudioDevice ();
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->getName (), "Simulated car");
    EXPECT_EQ (d->getTypeName (), "Simulated");
    EXPECT_EQ (d->getActiveInputChannels ().countNumberOfSetBits (), 2);
    EXPECT_EQ (d->getActiveOutputChannels ().countNumberOfSetBits (), 2);
    // The probe saw the default 48 kHz and 512-sample block.
    EXPECT_EQ (probe.rate, 48000.0);
    EXPECT_EQ (probe.blockSize, 512);
}

// A delta on output 1 reaches the mic at path delay + round trip with the path's gain and
// polarity, and the loopback input at the round trip alone, for every rate and block.
TEST_F (SimulatedDevice, DeltaArrivesAtPathDelayPlusRoundTrip)
{
    struct Case
    {
        double rate;
        int block, blocks, extra;
        double delaySamples;
        float gain;
        bool inverted;
    };
    // In the first case one 512-sample block plus 64 extra gives a round trip of 576, so the delta
    // reaches the loopback at 576 and the mic at 576 + 300 = 876.
    const Case cases[] = {
        {48000, 512, 1, 64, 300, 0.5f, false},  {48000, 512, 2, 17, 144, 0.25f, true},
        {44100, 256, 3, 0, 100, 1.0f, false},   {96000, 1024, 1, 5, 700, 0.125f, true},
        {48000, 480, 1, 33, 384, 0.75f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message () << c.rate << " Hz, block " << c.block << ", delay " << c.delaySamples);
        // Each case reopens the device with a fresh probe, so pos and the recordings start from
        // zero.
        manager.removeAudioCallback (&probe);
        manager.closeAudioDevice ();
        probe = Probe ();
        auto scene = SimScene::plainCar ();
        scene.speakers[0] = SimSpeaker::plain ("Front Left", 0, c.gain, c.inverted);
        scene.speakers[0].setDelaySamples (c.delaySamples, c.rate);
        scene.latency.roundTripBlocks = c.blocks;
        scene.latency.roundTripExtraSamples = c.extra;
        sim.setScene (scene);
        open (c.rate, c.block);
        probe.play.assign (1, 1.0f);
        probe.playOn = 0;
        const int roundTrip = c.blocks * c.block + c.extra;
        // Enough blocks for round trip plus delay with three to spare: (576 + 300) / 512 + 3 = 4
        // in the first case.
        sim.step ((int) ((roundTrip + c.delaySamples) / c.block) + 3);

        const auto& mic = probe.in[0];
        const int expected = roundTrip + (int) c.delaySamples;
        ASSERT_GT ((int) mic.size (), expected);
        EXPECT_EQ (argMaxAbs (mic), expected);
        // A whole-sample delay passes the delta unchanged except for the path's gain and sign.
        EXPECT_FLOAT_EQ (mic[(size_t) expected], c.inverted ? -c.gain : c.gain);
        double rest = 0;
        for (size_t i = 0; i < mic.size (); ++i)
            if ((int) i != expected)
                rest += std::abs (mic[i]);
        // Every other mic sample is exactly zero, so the path adds nothing besides the one delayed
        // sample.
        EXPECT_EQ (rest, 0.0);

        const auto& loop = probe.in[1];
        EXPECT_EQ (argMaxAbs (loop), roundTrip);
        // The loopback carries the played delta at unity gain.
        EXPECT_EQ (loop[(size_t) roundTrip], 1.0f);
        double loopRest = 0;
        for (size_t i = 0; i < loop.size (); ++i)
            if ((int) i != roundTrip)
                loopRest += std::abs (loop[i]);
        EXPECT_EQ (loopRest, 0.0);
    }
}

TEST_F (SimulatedDevice, FractionalDelayCentresBetweenSamples)
{
    auto scene = SimScene::plainCar ();
    scene.speakers[0] = SimSpeaker::plain ("Front Left", 0, 0.5f);
    scene.speakers[0].setDelaySamples (300.5, 48000);
    sim.setScene (scene);
    open ();
    // One second of 1 kHz at 0.5; the 0.5 path gain should bring it back at 0.25.
    probe.play = testsig::sine (48000, 48000, 1000.0, 0.5);
    sim.step (60);
    // Default round trip: one 512-sample block plus 64 samples.
    const int rt = 512 + 64;
    // A 1 kHz sine comes back half a sample later than 300 samples, at the path gain.
    const auto& mic = probe.in[0];
    // Starts 0.1 s in, past the arrival at 876 samples, and spans 400 whole periods inside the
    // played second.
    const size_t start = 4800, len = 19200;
    const double w = 2.0 * testsig::pi * 1000.0 / 48000.0;
    double re = 0, im = 0;
    for (size_t i = 0; i < len; ++i)
    {
        // The reference uses the absolute index start + i, so the phase found is relative to
        // sample 0.
        re += mic[start + i] * std::cos (w * (double) (start + i));
        im += mic[start + i] * std::sin (w * (double) (start + i));
    }
    const double amp = 2.0 * std::sqrt (re * re + im * im) / (double) len;
    EXPECT_NEAR (amp, 0.25, 0.25 * 1e-3);
    // 0.25 sin (w (t - D)) against sin (w t): the phase w D gives D modulo one period (48 samples).
    const double d = std::fmod (std::atan2 (-re, im) / w + 480.0, 48.0);
    EXPECT_NEAR (d, std::fmod (rt + 300.5, 48.0), 0.01);
}

TEST_F (SimulatedDevice, MutedMicIsDigitalSilenceWhileLoopbackStillCarries)
{
    sim.modifyScene ([] (SimScene& s) { s.noise.levelDb = -40; });
    // Noise raised to -40 dB so anything leaking through a muted mic would show.
    sim.setMicMuted (true);
    open ();
    probe.play = testsig::whiteNoise (48000, 3, 0.5);
    // -1 plays the noise on every output, so the loopback input gets it too.
    probe.playOn = -1;
    sim.step (40);
    for (float v : probe.in[0])
        ASSERT_EQ (v, 0.0f);
    EXPECT_GT (testsig::rms (probe.in[1]), 0.1);
}

TEST_F (SimulatedDevice, NonlinearityGivesTheExpectedHarmonics)
{
    struct Case
    {
        float a2, a3;
        int harmonic;
        double expectedRatio; // harmonic amplitude / fundamental amplitude
    };
    const double a = 0.5;
    // With x = A sin and y = x + a2 x² + a3 x³, a2 gives a second harmonic of a2 A²/2 and a3 gives
    // a third of a3 A³/4 while adding 3 a3 A³/4 to the fundamental; with a2 = 0.1 and A = 0.5 the
    // first ratio is 0.025.
    const Case cases[] = {
        {0.1f, 0.0f, 2, 0.1 * a / 2.0},                                         // a2 A^2/2 over A
        {0.0f, 0.2f, 3, (0.2 * a * a / 4.0) / (1.0 + 3.0 * 0.2 * a * a / 4.0)}, // a3 A^3/4 over A(1 + 3 a3 A^2/4)
    };
    for (const auto& c : cases)
    {
        manager.removeAudioCallback (&probe);
        manager.closeAudioDevice ();
        probe = Probe ();
        sim.modifyScene (
            [&] (SimScene& s)
            {
                s.speakers[0] = SimSpeaker::plain ("Front Left", 2.0, 1.0f);
                s.speakers[0].a2 = c.a2;
                s.speakers[0].a3 = c.a3;
            });
        open ();
        probe.play = testsig::sine (48000, 48000, 1000.0, a);
        sim.step (90);
        // 24000 samples hold 500 periods of 1 kHz and whole periods of both harmonics.
        const double h1 = toneAmplitude (probe.in[0], 4800, 24000, 1000.0, 48000);
        const double hn = toneAmplitude (probe.in[0], 4800, 24000, 1000.0 * c.harmonic, 48000);
        EXPECT_NEAR (hn / h1, c.expectedRatio, c.expectedRatio * 1e-3) << "harmonic " << c.harmonic;
    }
}

TEST_F (SimulatedDevice, ClippingLimitsThePeak)
{
    sim.modifyScene (
        [] (SimScene& s)
        {
            s.speakers[0] = SimSpeaker::plain ("Front Left", 2.0, 1.0f);
            // A clip level of 0.3 under a 0.5 sine at unity path gain cuts every peak.
            s.speakers[0].clip = 0.3f;
        });
    open ();
    probe.play = testsig::sine (48000, 48000, 1000.0, 0.5);
    sim.step (40);
    float peak = 0;
    for (float v : probe.in[0])
        peak = std::max (peak, std::abs (v));
    // The clipping runs band-limited (oversampled), so the flat top may ring by a hair.
    EXPECT_NEAR (peak, 0.3f, 0.0015f);
}

TEST_F (SimulatedDevice, NoiseLevelIsAsSet)
{
    for (bool pink : {false, true})
        for (float level : {-60.0f, -30.0f})
        {
            manager.removeAudioCallback (&probe);
            manager.closeAudioDevice ();
            probe = Probe ();
            sim.modifyScene (
                [&] (SimScene& s)
                {
                    s.noise.levelDb = level;
                    s.noise.pink = pink;
                    // A fixed seed makes each level and colour read the same on every run.
                    s.noise.seed = 7;
                });
            open ();
            // 200 blocks of 512 are 102400 samples, about 2.13 s at 48 kHz.
            sim.step (200); // about 2.1 s
            EXPECT_NEAR (testsig::rmsDb (probe.in[0]), level, pink ? 0.4 : 0.1) << (pink ? "pink" : "white");
        }
}

TEST_F (SimulatedDevice, ReportedLatenciesAreAsSetAndApartFromTheTruth)
{
    open ();
    auto* d = manager.getCurrentAudioDevice ();
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->getOutputLatencyInSamples (), 512); // the truth: one block out, 64 samples in
    EXPECT_EQ (d->getInputLatencyInSamples (), 64);
    sim.setReportedLatency (10, 300);
    // setReportedLatency takes the input latency first, then the output.
    EXPECT_EQ (d->getInputLatencyInSamples (), 10);
    EXPECT_EQ (d->getOutputLatencyInSamples (), 300);
    // The true round trip is unchanged by what is reported.
    probe.play.assign (1, 1.0f);
    sim.step (4);
    // The loopback still peaks at the true 512 + 64.
    EXPECT_EQ (argMaxAbs (probe.in[1]), 512 + 64);
}

TEST_F (SimulatedDevice, RepatchingAnOutputMovesTheCable)
{
    auto scene = SimScene::plainCar ();
    // An added speaker with its own delay, gain and inversion, so its arrival cannot be mistaken
    // for the first speaker's.
    scene.speakers.push_back (SimSpeaker::plain ("Subwoofer", 0, 0.8f, true));
    scene.speakers.back ().setDelaySamples (250, 48000);
    sim.setScene (scene);
    open ();
    probe.play.assign (1, 1.0f);
    sim.step (4);
    // Before the patch output 0 reaches a path 2.6 ms long: 576 + lround (124.8) = 701.
    EXPECT_EQ (argMaxAbs (probe.in[0]), 576 + (int) std::lround (2.6 * 48));

    // After patching output 0 to speaker index 2, the peak at 250 samples with -0.8 shows the
    // added speaker now answers.
    sim.patchOutput (0, 2);
    // Rewinding pos replays the single-sample delta from the next block.
    probe.pos = 0; // play the delta again
    probe.in[0].clear ();
    sim.step (4);
    EXPECT_EQ (argMaxAbs (probe.in[0]), 576 + 250);
    EXPECT_FLOAT_EQ (probe.in[0][576 + 250], -0.8f);
}

TEST_F (SimulatedDevice, CalibratorToneAtSetLevel)
{
    sim.setCalibrator (true, SimCalibrator::levelForOffset (120.0f)); // -26 dBFS
    open ();
    sim.step (100);
    EXPECT_NEAR (testsig::rmsDb (probe.in[0]), -26.0, 0.01);
    // A sine at -26 dBFS RMS has a peak √2 times that, about 0.0709.
    EXPECT_NEAR (toneAmplitude (probe.in[0], 0, 48000, 1000.0, 48000), std::sqrt (2.0) * std::pow (10.0, -26.0 / 20),
                 1e-4);
}

TEST_F (SimulatedDevice, ImpedanceJigReadsItsLoudspeaker)
{
    SimJig jig;
    jig.reOhms = 6.0;
    jig.fsHz = 50.0;
    jig.qms = 4.0;
    jig.qes = 0.5;
    jig.leMilliHenry = 0.4;
    jig.referenceOhms = 10.0;
    sim.modifyScene ([&] (SimScene& s) { s.jig = jig; });

    ASSERT_EQ (openDefaultAudioDevice (manager, 2, 2), "");
    auto setup = manager.getAudioDeviceSetup ();
    // Both directions switch from the car to the jig device.
    setup.inputDeviceName = setup.outputDeviceName = "Simulated impedance jig";
    ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), "");
    manager.addAudioCallback (&probe);

    for (double hz : {20.0, 50.0, 200.0, 1000.0, 8000.0})
    {
        probe.in[0].clear ();
        probe.in[1].clear ();
        probe.pos = 0;
        // Two seconds of tone per frequency; 188 blocks of 512 are 96256 samples, just past it.
        probe.play = testsig::sine (96000, 48000, hz, 0.5);
        sim.step (188);
        // Skips the first second so the resonance settles; 48000 samples at 48 kHz hold whole
        // periods of each test frequency.
        const size_t start = 48000, len = 48000; // settled, whole periods
        double re1 = 0, im1 = 0, re2 = 0, im2 = 0;
        for (size_t i = 0; i < len; ++i)
        {
            const double ph = 2.0 * testsig::pi * hz * (double) i / 48000.0;
            re1 += probe.in[0][start + i] * std::cos (ph);
            // The minus sign gives each sum the e^(-jωt) convention, so both inputs share one
            // phase reference.
            im1 -= probe.in[0][start + i] * std::sin (ph);
            re2 += probe.in[1][start + i] * std::cos (ph);
            im2 -= probe.in[1][start + i] * std::sin (ph);
        }
        // Impedance as referenceOhms, 10 here, times the ratio of input 0 to input 1 at the test
        // frequency.
        const auto z = 10.0 * std::complex<double> (re1, im1) / std::complex<double> (re2, im2);
        const auto truth = SimulatedRenderer::jigImpedance (jig, hz, 48000);
        EXPECT_NEAR (std::abs (z), std::abs (truth), std::abs (truth) * 2e-3) << hz << " Hz";
        EXPECT_NEAR (std::arg (z), std::arg (truth), 2e-3) << hz << " Hz";
    }
    // Well below the band edge the realised impedance is the analogue model's.
    EXPECT_NEAR (std::abs (SimulatedRenderer::jigImpedance (jig, 50.0, 48000)), 6.0 + 6.0 * 4.0 / 0.5, 0.01);
}

TEST_F (SimulatedDevice, UnplugClosesAnOpenDevice)
{
    open ();
    ASSERT_NE (manager.getCurrentAudioDevice (), nullptr);
    // Unplugging empties the device list, refuses createDevice and closes the device the manager
    // had open.
    sim.unplug ();
    EXPECT_FALSE (sim.isPlugged ());
    SimulatedAudioDeviceType type;
    EXPECT_TRUE (type.getDeviceNames ().isEmpty ());
    EXPECT_EQ (type.createDevice ("Simulated car", {}), nullptr);
    EXPECT_EQ (manager.getCurrentAudioDevice (), nullptr);
}

TEST_F (SimulatedDevice, ReplugLetsTheLastDeviceReopen)
{
    open ();
    const auto lastSetup = manager.getAudioDeviceSetup ();
    manager.closeAudioDevice ();
    sim.unplug ();
    sim.replug ();
    // After a replug, restartLastAudioDevice finds the same device again.
    manager.restartLastAudioDevice ();
    ASSERT_NE (manager.getCurrentAudioDevice (), nullptr);
    EXPECT_EQ (manager.getCurrentAudioDevice ()->getName (), "Simulated car");

    // JUCE forgets the device names when a restart is tried while the device is gone, so a
    // caller that retries during the unplug must keep the setup itself.
    manager.closeAudioDevice ();
    sim.unplug ();
    manager.restartLastAudioDevice ();
    EXPECT_EQ (manager.getCurrentAudioDevice (), nullptr);
    sim.replug ();
    // Reopening with the setup saved before the unplug works once the device is back.
    EXPECT_EQ (manager.setAudioDeviceSetup (lastSetup, true), "");
    ASSERT_NE (manager.getCurrentAudioDevice (), nullptr);
    EXPECT_EQ (manager.getCurrentAudioDevice ()->getName (), "Simulated car");
}

TEST_F (SimulatedDevice, ListenersHearTheDeviceListChange)
{
    struct Counter : juce::AudioIODeviceType::Listener
    {
        int calls = 0;
        void audioDeviceListChanged () override { ++calls; }
    } counter;
    addPlatformAudioDeviceTypes (manager);
    // The simulated type is the last one added to the manager.
    auto* type = manager.getAvailableDeviceTypes ().getLast ();
    type->addListener (&counter);
    sim.unplug ();
    sim.replug ();
    type->removeListener (&counter);
    // The unplug and the replug each notify listeners once.
    EXPECT_EQ (counter.calls, 2);
}

TEST_F (SimulatedDevice, FastAndRealTimeClocksDeliverBlocksOnTheirOwn)
{
    open ();
    sim.setClock (SimClock::fast, 0.0);
    const auto before = sim.getBlocksProcessed ();
    // In fast and real-time modes blocks run without step calls; waitForBlocks waits up to 10 s
    // for the count.
    EXPECT_TRUE (sim.waitForBlocks (before + 200, 10000));
    sim.setClock (SimClock::realTime);
    const auto mid = sim.getBlocksProcessed ();
    EXPECT_TRUE (sim.waitForBlocks (mid + 3, 10000));
    sim.setClock (SimClock::stepped);
    manager.removeAudioCallback (&probe);
    // At least 200 blocks of 512 reached the probe, more than 100 x 512 samples.
    EXPECT_GT (probe.in[0].size (), 100u * 512u);
}

TEST_F (SimulatedDevice, DefaultCarSpeakersSitTwoToEightMillisecondsAway)
{
    // Two to eight milliseconds at 48 kHz are 96 to 384 samples.
    const auto scene = SimScene::defaultCar ();
    ASSERT_GE (scene.speakers.size (), 2u);
    for (size_t s = 0; s < scene.speakers.size (); ++s)
    {
        const double d = scene.speakers[s].delaySamples (48000);
        EXPECT_GE (d, 96.0) << scene.speakers[s].name;
        EXPECT_LE (d, 384.0) << scene.speakers[s].name;
    }
}
