// The room-acoustics page measuring a reverberant simulated cabin through the real engine device.

#include "levels/AcousticsPanel.h"
#include "levels/RoomAcousticFigures.h"

#include "engine/AudioEngine.h"
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"
#include "shell/VYRLookAndFeel.h"
#include "support/Gui.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
constexpr double cabinT60Ms = 300.0;

// One plain path on output 1 into a cabin of T60 0.3 s; output 2 unpatched, no microphone noise.
SimScene reverberantCabin ()
{
    SimScene s = SimScene::plainCar ();
    s.speakers = {SimSpeaker::plain ("Front", 3.0, 0.5f)};
    s.outputSpeaker = {{0, -1}};
    s.cabin.enabled = true;
    s.cabin.t60Ms = cabinT60Ms;
    s.noise.levelDb = -200.0f;
    return s;
}

class AcousticsPanelEndToEnd : public ::testing::Test
{
protected:
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }

    void SetUp () override
    {
        sim.setClock (SimClock::stepped);
        sim.setScene (reverberantCabin ());
        engine = std::make_unique<AudioEngine> ();
        engine->openDevice (openDefaultAudioDevice);
        auto* device = engine->deviceManager.getCurrentAudioDevice ();
        ASSERT_NE (device, nullptr);
        ASSERT_EQ (device->getName (), "Simulated car");
        auto setup = engine->deviceManager.getAudioDeviceSetup ();
        setup.sampleRate = 48000.0;
        setup.bufferSize = 512;
        ASSERT_EQ (engine->deviceManager.setAudioDeviceSetup (setup, true), "");

        panel = std::make_unique<AcousticsPanel> (*engine);
        panel->setLookAndFeel (&lookAndFeel);
        panel->setSize (1230, 700);
        panel->pinkNoise.random.setSeed (20240101);
    }

    void TearDown () override
    {
        panel->setLookAndFeel (nullptr);
        panel.reset ();
        engine.reset ();
        sim.resetScene ();
        sim.setClock (SimClock::realTime);
    }

    // Steps the device one block at a time, waiting after each block until the page's analyser
    // has served it (so it sees the same frames on any machine), and lets the page's timer take
    // every published result. Returns the number of accepted results.
    int runUntilResults (int wanted, int maxBlocks = 6000)
    {
        auto& analyser = *panel->analyser;
        int accepted = 0;
        for (int blocks = 0; blocks < maxBlocks && accepted < wanted; ++blocks)
        {
            const auto served = analyser.getWakeUpsServed ();
            sim.step (1);
            const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (10);
            while (analyser.getWakeUpsServed () == served && std::chrono::steady_clock::now () < until)
                std::this_thread::sleep_for (std::chrono::microseconds (50));
            if (analyser.resultReady.load ())
            {
                const auto before = panel->resultCounter;
                panel->timerCallback ();
                accepted += panel->resultCounter != before ? 1 : 0;
            }
        }
        return accepted;
    }

    SimulatedAudio& sim = SimulatedAudio::get ();
    std::unique_ptr<AudioEngine> engine;
    VYRLookAndFeel lookAndFeel;
    std::unique_ptr<AcousticsPanel> panel;
};
} // namespace

TEST_F (AcousticsPanelEndToEnd, ReverberantCabinGivesItsDecayAndClarity)
{
    panel->startButton.triggerClick ();
    testgui::pump (10);
    ASSERT_TRUE (panel->isMeasuring ());
    EXPECT_EQ (panel->startButton.getButtonText (), "Stop");
    EXPECT_TRUE (panel->startButton.getToggleState ());
    EXPECT_EQ (panel->analyser->getSettings ().fftOrder, 16);

    ASSERT_EQ (runUntilResults (10), 10);
    const auto f = panel->getFigures ();
    ASSERT_TRUE (f.valid);

    // The truth: the scene's own impulse response from its peak on.
    const auto ir = sim.impulseResponse (0, 0, 48000.0, 512, 48000);
    const auto peak = (size_t) std::distance (
        ir.begin (),
        std::max_element (ir.begin (), ir.end (), [] (float a, float b) { return std::abs (a) < std::abs (b); }));
    const auto truth = computeClarity (ir.data () + peak, (int) (ir.size () - peak), 48000.0);
    const auto truthDecay =
        computeDecayFigures (ir.data () + peak, (int) (ir.size () - peak), 48000.0, (int) (ir.size () - peak));
    ASSERT_TRUE (truthDecay.t30.valid);
    EXPECT_NEAR (truthDecay.t30.decayMs, cabinT60Ms, 0.02 * cabinT60Ms);
    // The direct sound dominates this cabin: its curve drops past -10 dB at once, so neither
    // the truth nor the measurement has an EDT.
    EXPECT_EQ (f.edtMs > 0.0f, truthDecay.edt.valid);

    EXPECT_NEAR (f.t20Ms, cabinT60Ms, 0.05 * cabinT60Ms);
    EXPECT_NEAR (f.t30Ms, cabinT60Ms, 0.05 * cabinT60Ms);
    EXPECT_NEAR (f.c80Db, truth.c80Db, 1.0f);
    EXPECT_NEAR (f.d50Pct, truth.d50Pct, 5.0f);

    // Five more results: the 15th brings the STI estimate and T20 per octave band.
    ASSERT_EQ (runUntilResults (5), 5);
    const auto g = panel->getFigures ();
    const int tailCount = (int) (ir.size () - peak);
    EXPECT_NEAR (g.sti, computeSti (ir.data () + peak, tailCount, 48000.0).sti, 0.03f);
    const auto truthBands = computeBandDecays (ir.data () + peak, tailCount, 48000.0, tailCount);
    const std::vector<float> centres = {63, 125, 250, 500, 1000, 2000, 4000, 8000};
    ASSERT_EQ (g.bandCentres, centres);
    ASSERT_EQ (truthBands.size (), 8u);
    for (size_t i = 0; i < 8; ++i)
    {
        ASSERT_TRUE (truthBands[i].t20Valid) << centres[i];
        EXPECT_NEAR (g.bandT20Ms[i], truthBands[i].t20Ms, 0.06f * truthBands[i].t20Ms) << centres[i];
    }
    EXPECT_EQ (panel->bandStrip->bands.size (), 8u);
    testgui::saveScreenshot (testgui::render (*panel), "acoustics_simulated_cabin.png");

    // Leaving the page: the callback is detached, so the page's noise no longer runs.
    panel->stopActivity ();
    EXPECT_FALSE (panel->isMeasuring ());
    EXPECT_EQ (panel->startButton.getButtonText (), "Start");
    EXPECT_FALSE (panel->startButton.getToggleState ());
    EXPECT_FALSE (panel->analyser->enabled.load ());
    const auto seed = panel->pinkNoise.random.getSeed ();
    sim.step (4);
    EXPECT_EQ (panel->pinkNoise.random.getSeed (), seed);
    EXPECT_TRUE (panel->getFigures ().valid);
}
