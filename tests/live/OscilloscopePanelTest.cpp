#include "live/OscilloscopePanel.h"

#include "engine/AudioEngine.h"
#include "live/ScopeCapture.h"
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"
#include "shell/VYRLookAndFeel.h"
#include "support/AllocationCounter.h"
#include "support/Gui.h"
#include "support/Signals.h"
#include "support/WidgetImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
// Feeds the page's callback as a device would: numInputs inputs (the given signals, block by
// block), two outputs that are kept for inspection.
struct Feed
{
    explicit Feed (OscilloscopePanel& p) : panel (p) {}

    void run (const std::vector<float>& in1, const std::vector<float>& in2, int numInputs, int blockSize = 480)
    {
        const size_t total = std::max (in1.size (), in2.size ());
        out1.clear ();
        out2.clear ();
        std::vector<float> a ((size_t) blockSize), b ((size_t) blockSize), o1 ((size_t) blockSize),
            o2 ((size_t) blockSize);
        for (size_t pos = 0; pos < total; pos += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, total - pos);
            for (int i = 0; i < n; ++i)
            {
                a[(size_t) i] = pos + (size_t) i < in1.size () ? in1[pos + (size_t) i] : 0.0f;
                b[(size_t) i] = pos + (size_t) i < in2.size () ? in2[pos + (size_t) i] : 0.0f;
            }
            const float* inputs[] = {a.data (), b.data ()};
            float* outputs[] = {o1.data (), o2.data ()};
            panel.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, 2, n, {});
            out1.insert (out1.end (), o1.begin (), o1.begin () + n);
            out2.insert (out2.end (), o2.begin (), o2.begin () + n);
        }
    }

    OscilloscopePanel& panel;
    std::vector<float> out1, out2;
};

class OscilloscopePanelTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        panel = std::make_unique<OscilloscopePanel> (engine);
        panel->setSize (1176, 728);
        panel->audioDeviceAboutToStart (nullptr); // 48 kHz rings, as a device start would size them
    }

    AudioEngine engine;
    std::unique_ptr<OscilloscopePanel> panel;
};
} // namespace

TEST_F (OscilloscopePanelTest, StartsIdleWithItsDefaults)
{
    auto& p = *panel;
    EXPECT_FALSE (p.running);
    EXPECT_FALSE (p.generatorOn.load ());
    EXPECT_FALSE (p.callbackAttached);
    EXPECT_FALSE (p.isTimerRunning ());
    EXPECT_EQ (p.startButton.getButtonText (), "Start");
    EXPECT_EQ (p.generatorButton.getButtonText (), "Gen:OFF");
    EXPECT_EQ (p.triggerLevelLabel.getText (), "T:0.00");
    EXPECT_EQ (p.timeBaseBox.getText (), "10 ms/div");
    EXPECT_EQ (p.ch1VoltsBox.getText (), "0.50 V");
    EXPECT_EQ (p.ch2VoltsBox.getText (), "0.50 V");
    EXPECT_EQ (p.mathBox.getText (), "CH1-CH2");
    EXPECT_EQ (p.triggerBox.getText (), "AUTO");
    EXPECT_EQ (p.waveformBox.getText (), "Sine");
    EXPECT_EQ (p.waveformBox.getNumItems (), 10);
    EXPECT_TRUE (p.ch1Button.getToggleState () && p.ch2Button.getToggleState ());
    EXPECT_FALSE (p.mathButton.getToggleState ());
    EXPECT_NEAR (p.frequencySlider.valueToProportionOfLength (1000.0), 0.5, 1e-6);
    EXPECT_TRUE (p.readoutLabel.getText ().isEmpty ());
    EXPECT_EQ (p.frequencyLabel.getText (), "1000 Hz");
    testgui::pump (30); // the sliders' start values arrive asynchronously
    EXPECT_EQ (p.frequencyLabel.getText (), "1.0kHz");
    EXPECT_FLOAT_EQ (p.frequency.load (), 1000.0f);
}

TEST_F (OscilloscopePanelTest, LayoutRowsOffsetsReadoutAndScreen)
{
    auto& p = *panel;
    EXPECT_EQ (p.ch1Button.getBounds (), juce::Rectangle<int> (6, 6, 48, 32));
    EXPECT_EQ (p.mathBox.getBounds (), juce::Rectangle<int> (330, 6, 96, 32));
    EXPECT_EQ (p.timeDownButton.getBounds (), juce::Rectangle<int> (6, 42, 24, 32));
    EXPECT_EQ (p.startButton.getBounds (), juce::Rectangle<int> (672, 42, 72, 32));
    EXPECT_EQ (p.generatorButton.getBounds (), juce::Rectangle<int> (410, 78, 80, 32));
    EXPECT_EQ (p.ch1OffsetSlider.getBounds (), juce::Rectangle<int> (4, 114, 20, 610));
    EXPECT_EQ (p.ch2OffsetSlider.getBounds (), juce::Rectangle<int> (1152, 114, 20, 610));
    EXPECT_EQ (p.readoutLabel.getBounds (), juce::Rectangle<int> (24, 706, 1128, 18));
    EXPECT_EQ (p.display->getBounds (), juce::Rectangle<int> (24, 114, 1128, 592));

    // A narrow page: the slot that no longer fits takes what is left of its row.
    p.setSize (300, 400);
    EXPECT_EQ (p.ch2VoltsBox.getBounds (), juce::Rectangle<int> (190, 6, 76, 32));
    EXPECT_EQ (p.mathButton.getBounds (), juce::Rectangle<int> (270, 6, 24, 32));
    EXPECT_EQ (p.mathBox.getWidth (), 0);
}

TEST_F (OscilloscopePanelTest, ControlsSetTheScreen)
{
    auto& p = *panel;
    auto& d = *p.display;
    p.ch1Button.triggerClick ();
    p.mathButton.triggerClick ();
    p.cursorButton.triggerClick ();
    p.persistButton.triggerClick ();
    testgui::pump (30);
    EXPECT_FALSE (d.ch1Visible);
    EXPECT_TRUE (d.mathVisible);
    EXPECT_TRUE (d.cursorsVisible);
    EXPECT_TRUE (d.persistence);

    p.mathBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (d.mathOp, 2);
    p.ch2VoltsBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (d.ch2VoltsPerDiv, 0.05f);
    p.ch1OffsetSlider.setValue (-1.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (d.ch1Offset, -1.25f);

    p.triggerLevelSlider.setValue (0.37, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p.triggerLevel, 0.37f);
    EXPECT_FLOAT_EQ (d.triggerLevel, 0.37f);
    EXPECT_EQ (p.triggerLevelLabel.getText (), "T:0.37");

    // The wheel over the screen moves the capture's level as well, snapped to the slider's step.
    widgetimg::wheel (d, {300.0f, 200.0f}, -2.0f);
    EXPECT_NEAR (p.triggerLevel, 0.27f, 1e-6);
    EXPECT_NEAR (d.triggerLevel, 0.27f, 1e-6);
    EXPECT_EQ (p.triggerLevelLabel.getText (), "T:0.27");

    // Persistence off clears the held frames.
    d.pushFrames (std::vector<float> (10, 0.1f), {});
    p.persistButton.triggerClick ();
    testgui::pump (30);
    EXPECT_FALSE (d.persistence);
    EXPECT_TRUE (d.ch1History.empty ());

    p.frequencySlider.setValue (440.0, juce::sendNotificationSync);
    EXPECT_EQ (p.frequencyLabel.getText (), "440Hz");
    p.frequencySlider.setValue (12345.0, juce::sendNotificationSync);
    EXPECT_EQ (p.frequencyLabel.getText (), "12.3kHz");
    p.waveformBox.setSelectedId (7, juce::sendNotificationSync);
    EXPECT_EQ (p.waveform.load (), scopegen::pinkNoise);
    p.vibratoButton.triggerClick ();
    testgui::pump (30);
    EXPECT_TRUE (p.vibratoOn.load ());
}

TEST_F (OscilloscopePanelTest, TimeBaseAndScaleStepWithinTheirTables)
{
    auto& p = *panel;
    auto& d = *p.display;
    d.zoom.xMinus.triggerClick (); // slower time base
    testgui::pump (30);
    EXPECT_EQ (p.timeBaseIndex, 6);
    EXPECT_FLOAT_EQ (p.timePerDivMs, 20.0f);
    EXPECT_EQ (p.timeBaseBox.getText (), "20 ms/div");

    for (int i = 0; i < 12; ++i)
        p.timeUpButton.triggerClick ();
    testgui::pump (30);
    EXPECT_EQ (p.timeBaseIndex, 9);
    EXPECT_FLOAT_EQ (p.timePerDivMs, 200.0f);
    for (int i = 0; i < 12; ++i)
        p.stepTimeBase (-1);
    EXPECT_EQ (p.timeBaseIndex, 0);
    EXPECT_EQ (p.timeBaseBox.getText (), "100 us/div");
    p.timeDownButton.triggerClick ();
    testgui::pump (30);
    EXPECT_EQ (p.timeBaseIndex, 0);

    // Both scales step together from their own positions; the math trace follows CH1.
    p.ch2VoltsBox.setSelectedId (2, juce::sendNotificationSync);
    d.zoom.yPlus.triggerClick ();
    testgui::pump (30);
    EXPECT_FLOAT_EQ (d.ch1VoltsPerDiv, 0.2f);
    EXPECT_FLOAT_EQ (d.ch2VoltsPerDiv, 0.05f);
    EXPECT_FLOAT_EQ (d.mathVoltsPerDiv, 0.2f);
    for (int i = 0; i < 8; ++i)
        p.stepVoltsPerDiv (+1);
    EXPECT_EQ (p.ch1VoltsBox.getText (), "2.00 V");
    EXPECT_EQ (p.ch2VoltsBox.getText (), "2.00 V");
    for (int i = 0; i < 8; ++i)
        p.stepVoltsPerDiv (-1);
    EXPECT_FLOAT_EQ (d.ch1VoltsPerDiv, 0.05f);
    EXPECT_FLOAT_EQ (d.mathVoltsPerDiv, 0.05f);
}

// A 1 kHz sine of amplitude 0.5 on input 1: the window starts on the rising crossing of the level.
TEST_F (OscilloscopePanelTest, TriggerCutsTheWindowOnTheRisingEdge)
{
    auto& p = *panel;
    Feed feed (p);
    const auto in1 = testsig::sine (9600, 48000.0, 1000.0, 0.5); // peaks on samples
    const auto in2 = testsig::sine (9600, 48000.0, 1000.0, 0.25, 0.0);
    feed.run (in1, in2, 2);

    p.timeBaseBox.setSelectedId (3, juce::sendNotificationSync); // 1 ms/div: 480 samples
    p.triggerLevelSlider.setValue (0.3, juce::sendNotificationSync);
    p.timerCallback ();
    ASSERT_EQ (p.lastCh1.size (), 480u);
    ASSERT_EQ (p.lastCh2.size (), 480u);
    const int start = scope::findTriggerIndex (in1, 480, 0.3f);
    EXPECT_GT (start, 9600 - 480 - 48); // the newest crossing that leaves a whole window
    EXPECT_EQ (p.lastCh1.front (), in1[(size_t) start]);
    EXPECT_LT (in1[(size_t) start - 1], 0.3f);
    EXPECT_GE (p.lastCh1.front (), 0.3f);
    EXPECT_EQ (p.lastCh2.front (), in2[(size_t) start]); // CH2 cut at the same positions
    EXPECT_EQ (p.display->ch1History.size (), 1u);
    EXPECT_EQ (p.readoutLabel.getText (), "CH1: Vpp=1.000  RMS=0.354  1.0ms/div");

    // Never crossed: the newest window; NORMAL behaves the same.
    p.triggerBox.setSelectedId (2, juce::sendNotificationSync);
    p.triggerLevelSlider.setValue (0.8, juce::sendNotificationSync);
    p.timerCallback ();
    EXPECT_EQ (p.lastCh1.front (), in1[9600 - 480]);
}

namespace
{
// What a tick showed when it copied both whole rings under the lock: the windows cut from those copies.
void windowsOfWholeCopies (const OscilloscopePanel& p, std::vector<float>& ch1, std::vector<float>& ch2)
{
    std::vector<float> a, c;
    p.ch1Ring.copyOut (a);
    p.ch2Ring.copyOut (c);
    const int window = scope::windowLength (p.timePerDivMs, p.sampleRate.load (), a.size ());
    scope::cutWindows (a, c, scope::findTriggerIndex (a, window, p.triggerLevel), window, ch1, ch2);
}
} // namespace

// The callback waits for the tick only while the tick holds the ring lock: that copy must not grow
// with the 4 s rings (192000 to 768000 samples each), and the windows stay those of whole copies.
TEST_F (OscilloscopePanelTest, TickHoldsTheLockForANewBlockWhateverTheRingLength)
{
    auto& p = *panel;
    for (double fs : {48000.0, 96000.0, 192000.0})
    {
        SCOPED_TRACE (fs);
        p.sampleRate.store (fs);
        p.audioDeviceAboutToStart (nullptr);
        ASSERT_EQ (p.ch1Ring.samples.size (), (size_t) (4.0 * fs));
        p.timeBaseBox.setSelectedId (1, juce::sendNotificationSync); // 0.1 ms/div: a few dozen samples
        p.triggerLevelSlider.setValue (0.2, juce::sendNotificationSync);

        // Five seconds: both rings full and wrapped.
        Feed feed (p);
        const int total = (int) (5.0 * fs);
        feed.run (testsig::sine (total, fs, 1000.0, 0.5), testsig::sine (total, fs, 250.0, 0.4), 2, 4800);
        p.timerCallback ();
        EXPECT_LE (p.mostSamplesUnderLock, 2 * OscilloscopePanel::samplesPerHold);

        // One block more: the tick copies that block of each ring under the lock, nothing else.
        for (int block : {480, 64, 1200})
        {
            feed.run (testsig::sine (block, fs, 1000.0, 0.5, 1.0), testsig::sine (block, fs, 250.0, 0.4, 0.3), 2,
                      block);
            p.timerCallback ();
            EXPECT_EQ (p.mostSamplesUnderLock, 2u * (size_t) block);
            std::vector<float> ch1, ch2;
            windowsOfWholeCopies (p, ch1, ch2);
            ASSERT_FALSE (ch1.empty ());
            EXPECT_EQ (p.lastCh1, ch1);
            EXPECT_EQ (p.lastCh2, ch2);
        }
    }
}

// Ticks after any amount of input (none, part of a window, several laps of the ring, a restart,
// one input only) show exactly the windows that whole copies of the rings give.
TEST_F (OscilloscopePanelTest, TicksShowTheWindowsOfWholeRingCopies)
{
    auto& p = *panel;
    Feed feed (p);
    struct Step
    {
        int samples, inputs, timeBaseId;
        float level;
        bool restart;
    };
    const Step steps[] = {{0, 2, 6, 0.0f, false},       {100, 2, 6, 0.0f, false},     {2000, 2, 6, 0.1f, false},
                          {4800, 2, 3, -0.3f, false},   {192000, 2, 10, 0.0f, false}, {500000, 2, 10, 0.45f, false},
                          {7, 2, 1, 0.9f, false},       {300, 1, 6, 0.0f, true},      {96000, 1, 9, 0.2f, false},
                          {250000, 2, 8, -0.1f, false}, {20000, 2, 5, 0.3f, true}};
    juce::uint32 seed = 1;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.samples);
        if (step.restart)
            p.audioDeviceAboutToStart (nullptr);
        p.timeBaseBox.setSelectedId (step.timeBaseId, juce::sendNotificationSync);
        p.triggerLevel = step.level;
        ++seed;
        const auto in1 = testsig::noisySine (step.samples, 48000.0, 700.0, 0.5, 0.05, seed, 0.1 * seed);
        feed.run (in1, testsig::sine (step.samples, 48000.0, 300.0, 0.3), step.inputs, 512);

        const auto before = p.lastCh1;
        p.timerCallback ();
        std::vector<float> ch1, ch2;
        windowsOfWholeCopies (p, ch1, ch2);
        if (ch1.empty ())
        {
            EXPECT_EQ (p.lastCh1, before); // nothing held: the tick shows nothing new
            continue;
        }
        EXPECT_EQ (p.lastCh1, ch1);
        EXPECT_EQ (p.lastCh2, ch2);
        EXPECT_EQ (p.display->ch1History.back (), ch1);
        EXPECT_EQ (p.readoutLabel.getText (), scope::readoutText (scope::measure (ch1), p.timePerDivMs));
    }
}

TEST_F (OscilloscopePanelTest, SingleShowsOneWindowUntilReArmed)
{
    auto& p = *panel;
    Feed feed (p);
    p.triggerBox.setSelectedId (3, juce::sendNotificationSync);
    p.timerCallback (); // nothing captured yet: no window, not spent
    EXPECT_FALSE (p.singleShotDone);

    feed.run (testsig::sine (960, 48000.0, 1000.0, 0.5), {}, 1);
    p.timerCallback (); // less than a window held: the window shrinks to what is there
    EXPECT_TRUE (p.singleShotDone);
    EXPECT_EQ (p.lastCh1.size (), 960u);
    EXPECT_TRUE (p.lastCh2.empty ()); // one input, no generator: CH2 has no source
    const auto frozen = p.readoutLabel.getText ();

    feed.run (testsig::sine (9600, 48000.0, 1000.0, 0.2), {}, 1);
    p.timerCallback ();
    EXPECT_EQ (p.lastCh1.size (), 960u);
    EXPECT_EQ (p.readoutLabel.getText (), frozen);

    p.triggerBox.setSelectedId (3, juce::sendNotificationSync); // the same selection: still spent
    p.timerCallback ();
    EXPECT_EQ (p.lastCh1.size (), 960u);

    p.triggerBox.setSelectedId (1, juce::sendNotificationSync);
    p.triggerBox.setSelectedId (3, juce::sendNotificationSync);
    p.timerCallback ();
    EXPECT_EQ (p.lastCh1.size (), 4800u);
    EXPECT_TRUE (p.readoutLabel.getText ().startsWith ("CH1: Vpp=0.400")) << p.readoutLabel.getText ();
}

TEST_F (OscilloscopePanelTest, GeneratorFillsMissingInputsAndPlaysEveryOutput)
{
    auto& p = *panel;
    p.generatorButton.triggerClick ();
    testgui::pump (30);
    ASSERT_TRUE (p.generatorOn.load ());
    EXPECT_EQ (p.generatorButton.getButtonText (), "Gen:ON");
    EXPECT_TRUE (p.callbackAttached);
    EXPECT_FALSE (p.isTimerRunning ()); // the screen stays frozen until Start

    // No inputs: both channels show the generator.
    Feed feed (p);
    feed.run (std::vector<float> (4800), {}, 0);
    EXPECT_EQ (feed.out1, feed.out2);
    EXPECT_NEAR (feed.out1[12], 0.5f, 1e-4); // a quarter period of 1 kHz
    p.timerCallback ();
    EXPECT_EQ (p.lastCh1, p.lastCh2);
    EXPECT_EQ (p.lastCh1.size (), 4800u);

    // Two inputs: the channels show the inputs, the generator only sounds.
    p.audioDeviceAboutToStart (nullptr);
    feed.run (std::vector<float> (4800, 0.1f), std::vector<float> (4800, -0.2f), 2);
    p.timerCallback ();
    EXPECT_EQ (p.lastCh1, std::vector<float> (4800, 0.1f));
    EXPECT_EQ (p.lastCh2, std::vector<float> (4800, -0.2f));
    EXPECT_NEAR (testsig::rms (feed.out1), 0.3536, 1e-3);

    // Off: the page writes zeros, and with no input the rings get nothing.
    p.generatorButton.triggerClick ();
    testgui::pump (30);
    EXPECT_EQ (p.generatorButton.getButtonText (), "Gen:OFF");
    EXPECT_FALSE (p.callbackAttached);
    p.audioDeviceAboutToStart (nullptr);
    feed.run (std::vector<float> (480), {}, 0);
    EXPECT_EQ (feed.out1, std::vector<float> (480, 0.0f));
    EXPECT_EQ (p.ch1Ring.held (), 0u);
}

TEST_F (OscilloscopePanelTest, ABlockLongerThanAnnouncedAllocatesNothingAndPlaysOnWithoutASeam)
{
    auto& p = *panel;
    p.generatorButton.triggerClick ();
    testgui::pump (30);
    ASSERT_TRUE (p.generatorOn.load ());

    // Started without a device: the block was sized for 64 samples, and 8192 arrive at once.
    const int n = 8192;
    std::vector<float> o1 ((size_t) n), o2 ((size_t) n);
    float* outputs[] = {o1.data (), o2.data ()};
    {
        testalloc::CountAllocations counter;
        p.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, n, {});
        EXPECT_EQ (counter.count (), 0u);
    }
    double worst = 0.0;
    for (int i = 0; i < n; ++i)
        worst = std::max (worst, std::abs (o1[(size_t) i] - 0.5 * std::sin (2.0 * M_PI * 1000.0 * i / 48000.0)));
    EXPECT_LT (worst, 1e-3);
    EXPECT_EQ (o1, o2);
    EXPECT_EQ (p.ch1Ring.held (), (size_t) n);
}

TEST_F (OscilloscopePanelTest, SnapshotsCycleFourColoursAndClear)
{
    auto& p = *panel;
    p.snapButton.triggerClick (); // nothing captured: nothing happens
    testgui::pump (30);
    EXPECT_TRUE (p.snapshots.empty ());

    Feed feed (p);
    feed.run (testsig::sine (9600, 48000.0, 1000.0, 0.5), testsig::sine (9600, 48000.0, 500.0, 0.5), 2);
    p.timerCallback ();
    for (int i = 0; i < 5; ++i)
        p.takeSnapshot ();
    ASSERT_EQ (p.snapshots.size (), 5u);
    EXPECT_EQ (p.snapshots[0].colour, 0xfff59e0bu);
    EXPECT_EQ (p.snapshots[3].colour, 0xffc084fcu);
    EXPECT_EQ (p.snapshots[4].colour, 0xfff59e0bu);
    EXPECT_EQ (p.snapshots[1].ch1, p.lastCh1);
    EXPECT_EQ (p.snapshots[1].ch2, p.lastCh2);
    EXPECT_EQ (p.display->snapshots.size (), 5u);

    p.clearSnapButton.triggerClick ();
    testgui::pump (30);
    EXPECT_TRUE (p.snapshots.empty ());
    EXPECT_TRUE (p.display->snapshots.empty ());
    p.takeSnapshot ();
    EXPECT_EQ (p.snapshots[0].colour, 0xfff59e0bu);
}

TEST_F (OscilloscopePanelTest, StartStopAndLeavingThePage)
{
    auto& p = *panel;
    p.startButton.triggerClick ();
    testgui::pump (30);
    EXPECT_TRUE (p.running);
    EXPECT_TRUE (p.callbackAttached);
    EXPECT_TRUE (p.isTimerRunning ());
    EXPECT_EQ (p.getTimerInterval (), 25);
    EXPECT_EQ (p.startButton.getButtonText (), "Stop");
    EXPECT_TRUE (p.startButton.getToggleState ());

    p.generatorButton.triggerClick ();
    testgui::pump (30);
    p.display->pushFrames (std::vector<float> (10, 0.1f), {});
    p.lastCh1 = {0.5f};
    p.takeSnapshot ();

    p.stopActivity (); // leaving the page: capture and generator both stop
    EXPECT_FALSE (p.running);
    EXPECT_FALSE (p.generatorOn.load ());
    EXPECT_FALSE (p.callbackAttached);
    EXPECT_FALSE (p.isTimerRunning ());
    EXPECT_EQ (p.startButton.getButtonText (), "Start");
    EXPECT_FALSE (p.startButton.getToggleState ());
    EXPECT_EQ (p.generatorButton.getButtonText (), "Gen:OFF");
    EXPECT_FALSE (p.generatorButton.getToggleState ());
    EXPECT_TRUE (p.display->ch1History.empty ());
    EXPECT_EQ (p.snapshots.size (), 1u); // snapshots and settings stay

    // Only the generator on: leaving switches it off too.
    p.generatorButton.triggerClick ();
    testgui::pump (30);
    EXPECT_TRUE (p.callbackAttached);
    p.stopActivity ();
    EXPECT_FALSE (p.generatorOn.load ());
    EXPECT_FALSE (p.callbackAttached);
    EXPECT_EQ (p.generatorButton.getButtonText (), "Gen:OFF");
}

namespace
{
// The page on the real engine and the simulated car, one plain path patched: the generator
// drives output 1 into "Front Left" (gain 0.5, 2.6 ms), input 2 is output 1's loopback tap.
class OscilloscopeOnTheCar : public ::testing::Test
{
protected:
    void SetUp () override
    {
        auto& sim = SimulatedAudio::get ();
        sim.setClock (SimClock::stepped);
        sim.setScene (SimScene::plainCar ());
        sim.patchOutput (1, -1);
        ASSERT_EQ (openDefaultAudioDevice (engine.deviceManager, 2, 2), "");
        auto* device = engine.deviceManager.getCurrentAudioDevice ();
        ASSERT_NE (device, nullptr);
        ASSERT_EQ (device->getName (), "Simulated car");
        engine.deviceManager.addAudioCallback (&engine);
        panel = std::make_unique<OscilloscopePanel> (engine);
        panel->setLookAndFeel (&lookAndFeel);
        panel->setSize (1176, 728);
        testgui::pump (30);
    }

    void TearDown () override
    {
        panel->setLookAndFeel (nullptr);
        panel.reset ();
        engine.deviceManager.removeAudioCallback (&engine);
        engine.deviceManager.closeAudioDevice ();
        auto& sim = SimulatedAudio::get ();
        sim.resetScene ();
        sim.setClock (SimClock::realTime);
    }

    // Runs the device for about ms of audio, then one display tick.
    void runAndTick (int ms)
    {
        auto* device = engine.deviceManager.getCurrentAudioDevice ();
        const int blocks =
            (int) std::ceil (ms * 0.001 * device->getCurrentSampleRate () / device->getCurrentBufferSizeSamples ());
        SimulatedAudio::get ().step (blocks);
        panel->timerCallback ();
    }

    AudioEngine engine;
    VYRLookAndFeel lookAndFeel;
    std::unique_ptr<OscilloscopePanel> panel;
};
} // namespace

TEST_F (OscilloscopeOnTheCar, GeneratorSineThroughThePathTriggersAndReadsItsLevel)
{
    auto& p = *panel;
    ASSERT_DOUBLE_EQ (p.sampleRate.load (), 48000.0);
    p.generatorButton.triggerClick ();
    p.startButton.triggerClick ();
    p.mathButton.triggerClick ();
    testgui::pump (30);
    ASSERT_TRUE (p.callbackAttached);
    p.triggerLevelSlider.setValue (0.1, juce::sendNotificationSync);

    runAndTick (300);
    runAndTick (100);
    ASSERT_EQ (p.lastCh1.size (), 4800u); // 10 ms/div
    ASSERT_EQ (p.lastCh2.size (), 4800u);

    // CH1: the microphone, 0.5 x 0.5 peak. Triggered on the rising edge at the set level:
    // the first sample is at or above it and within one sample's rise (0.25 x 2 pi / 48).
    const float peak = 0.5f * 0.5f;
    EXPECT_GE (p.lastCh1[0], 0.1f);
    EXPECT_LT (p.lastCh1[0], 0.1f + peak * 2.0f * juce::MathConstants<float>::pi / 48.0f);
    EXPECT_GT (p.lastCh1[1], p.lastCh1[0]);
    const auto r1 = scope::measure (p.lastCh1);
    EXPECT_NEAR (r1.vpp, 2.0f * peak, 2.0f * peak * 0.005f);
    EXPECT_NEAR (r1.rms, peak / std::sqrt (2.0f), 1e-3f);
    const auto text = p.readoutLabel.getText ();
    EXPECT_TRUE (text.startsWith ("CH1: Vpp=0.49") || text.startsWith ("CH1: Vpp=0.50")) << text;
    EXPECT_TRUE (text.endsWith ("RMS=0.177  10.0ms/div")) << text;

    // CH2: the loopback tap, the generator itself at 0.5 peak.
    const auto r2 = scope::measure (p.lastCh2);
    EXPECT_NEAR (r2.vpp, 1.0f, 0.005f);
    EXPECT_NEAR (r2.rms, 0.5f / std::sqrt (2.0f), 1e-3f);

    // Math CH1-CH2 of the two windows just shown.
    ASSERT_FALSE (p.display->mathHistory.empty ());
    const auto& m = p.display->mathHistory.back ();
    ASSERT_EQ (m.size (), 4800u);
    for (size_t i = 0; i < m.size (); i += 97)
        EXPECT_FLOAT_EQ (m[i], p.lastCh1[i] - p.lastCh2[i]) << i;
    // The tap leads the microphone by the path's 2.6 ms, 2.6 periods: CH1 - CH2 is the phasor
    // 0.25 e^(-j lag) - 0.5.
    const double lag = 2.0 * testsig::pi * 2.6;
    const double expectedMathPeak =
        std::abs (std::complex<double> (0.25 * std::cos (lag) - 0.5, -0.25 * std::sin (lag)));
    EXPECT_NEAR (scope::measure (m).vpp, 2.0 * expectedMathPeak, 0.01);

    p.triggerLevelSlider.setValue (-0.2, juce::sendNotificationSync);
    runAndTick (50);
    EXPECT_GE (p.lastCh1[0], -0.2f);
    EXPECT_LT (p.lastCh1[0], -0.2f + peak * 2.0f * juce::MathConstants<float>::pi / 48.0f);

    p.timeBaseBox.setSelectedId (3, juce::sendNotificationSync); // 1 ms/div: ten periods across
    for (int tick = 0; tick < 4; ++tick)                         // every held frame a 1 ms window
        runAndTick (30);
    ASSERT_EQ (p.lastCh1.size (), 480u);
    const auto shot = widgetimg::render (p);
    testgui::saveScreenshot (shot, "OscilloscopePanel_car.png");
    // Both traces are on the screen: CH1 blue and CH2 yellow pixels inside the plot.
    const auto plot =
        p.display->getBounds ().withTrimmedLeft (40).withTrimmedRight (40).withTrimmedTop (8).withTrimmedBottom (28);
    EXPECT_GT (widgetimg::countNear (shot, plot, juce::Colour (ScopeDisplay::ch1Colour), 30), 500);
    EXPECT_GT (widgetimg::countNear (shot, plot, juce::Colour (ScopeDisplay::ch2Colour), 30), 500);
    EXPECT_GT (widgetimg::countNear (shot, plot, juce::Colour (ScopeDisplay::mathColour), 30), 500);

    p.stopActivity ();
    EXPECT_FALSE (p.callbackAttached);
}
