/*
 * Drives the impedance measurement page against a simulated audio device. Plain tests check the
 * idle controls, the reference slider and the layout. The ImpedanceOnJig fixture puts a simulated
 * jig, either a resistor or a loudspeaker, alongside a reference resistor on a device whose clock
 * only moves when the test steps it. A measurement is a click followed by device steps and
 * message-loop turns until the page stops both measuring and analysing. The tests then compare the
 * status text, the result text and the curve handed to the display with the jig's own impedance.
 */
#include "measure/ImpedancePanel.h"
#include "engine/AudioEngine.h"
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"
#include "support/Gui.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (ImpedancePanel, StartsIdle)
{
    AudioEngine engine;
    ImpedancePanel page (engine);
    EXPECT_TRUE (page.measureButton.isEnabled ());
    EXPECT_FALSE (page.stopButton.isEnabled ());
    // The slider starts at 10 Ohm within a range of 1..100, and the label shows one decimal.
    EXPECT_EQ (page.refLabel.getText (), "R_ref: 10.0 Ohm");
    EXPECT_EQ (page.refSlider.getValue (), 10.0);
    EXPECT_EQ (page.refSlider.getMinimum (), 1.0);
    EXPECT_EQ (page.refSlider.getMaximum (), 100.0);
    EXPECT_TRUE (page.statusLabel.getText ().isEmpty ());
    EXPECT_FALSE (page.display->hasData ());

    page.refSlider.setValue (8.2, juce::sendNotificationSync);
    EXPECT_EQ (page.refLabel.getText (), "R_ref: 8.2 Ohm");

    // Leaving a page that never recorded says so.
    page.stopActivity ();
    EXPECT_EQ (page.statusLabel.getText (), "No input signal recorded -- check the input device and channels");
    EXPECT_TRUE (page.resultLabel.getText ().isEmpty ());
}

TEST (ImpedancePanel, LayoutFollowsTheStrip)
{
    AudioEngine engine;
    ImpedancePanel page (engine);
    // At 1000 x 600, the display fills everything above y 518 inside a 6-pixel margin, with a
    // 30-pixel control row at y 520 and a 38-pixel result row at y 554 below it.
    page.setSize (1000, 600);
    EXPECT_EQ (page.display->getBounds (), juce::Rectangle<int> (6, 6, 988, 512));
    EXPECT_EQ (page.measureButton.getBounds (), juce::Rectangle<int> (8, 520, 86, 30));
    EXPECT_EQ (page.stopButton.getBounds (), juce::Rectangle<int> (98, 520, 68, 30));
    EXPECT_EQ (page.refSlider.getBounds (), juce::Rectangle<int> (170, 520, 126, 30));
    EXPECT_EQ (page.refLabel.getBounds (), juce::Rectangle<int> (300, 520, 136, 30));
    EXPECT_EQ (page.statusLabel.getBounds (), juce::Rectangle<int> (440, 520, 552, 30));
    EXPECT_EQ (page.resultLabel.getBounds (), juce::Rectangle<int> (8, 554, 984, 38));
}

namespace
{
// The simulated impedance jig on a stepped clock.
class ImpedanceOnJig : public ::testing::Test
{
protected:
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }
    // On a stepped clock, audio blocks run only on SimulatedAudio::step, so each test decides
    // exactly how much gets recorded.
    void SetUp () override { SimulatedAudio::get ().setClock (SimClock::stepped); }
    // The page is destroyed first, while its device is still open. Then the device closes, and the
    // shared simulator's scene and real-time clock are restored for later tests.
    void TearDown () override
    {
        page.reset ();
        engine.deviceManager.closeAudioDevice ();
        auto& sim = SimulatedAudio::get ();
        sim.resetScene ();
        sim.setClock (SimClock::realTime);
    }

    void open (const SimJig& jig, int inputs = 2, double rate = 48000)
    {
        // The jig goes into the shared scene; the device is then reopened on the simulated jig
        // with only the first `inputs` input channels enabled, so inputs = 1 leaves no reference
        // channel.
        SimulatedAudio::get ().modifyScene ([&] (SimScene& s) { s.jig = jig; });
        ASSERT_EQ (openDefaultAudioDevice (engine.deviceManager, 2, 2), "");
        auto setup = engine.deviceManager.getAudioDeviceSetup ();
        setup.inputDeviceName = setup.outputDeviceName = "Simulated impedance jig";
        setup.sampleRate = rate;
        setup.useDefaultInputChannels = false;
        setup.inputChannels.clear ();
        setup.inputChannels.setRange (0, inputs, true);
        ASSERT_EQ (engine.deviceManager.setAudioDeviceSetup (setup, true), "");
        page = std::make_unique<ImpedancePanel> (engine);
        page->setSize (1000, 600);
    }

    void clickMeasure ()
    {
        page->measureButton.triggerClick ();
        testgui::pump (10);
        ASSERT_TRUE (page->isMeasuring ());
        ASSERT_EQ (page->statusLabel.getText (), "Measuring impedance...");
        ASSERT_FALSE (page->measureButton.isEnabled ());
        ASSERT_TRUE (page->stopButton.isEnabled ());
    }

    // Runs the device until the page has shown what it measured.
    void runToResult ()
    {
        // Runs at most 5000 turns. While recording, each turn feeds four device blocks into the
        // capture; once analysis starts, only the message loop runs, 2 ms per turn, until the
        // result is delivered.
        for (int i = 0; i < 5000 && (page->isMeasuring () || page->isAnalysing ()); ++i)
        {
            if (page->isMeasuring ())
                SimulatedAudio::get ().step (4);
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (2);
        }
        ASSERT_FALSE (page->isMeasuring ());
        ASSERT_FALSE (page->isAnalysing ());
        EXPECT_TRUE (page->measureButton.isEnabled ());
        EXPECT_FALSE (page->stopButton.isEnabled ());
    }

    void measure ()
    {
        clickMeasure ();
        runToResult ();
    }

    // The number after `key` in the result line.
    float resultValue (const juce::String& key) const
    {
        const auto text = page->resultLabel.getText ();
        // Returns 0 when the key is absent, as JUCE's getFloatValue does for text that holds no
        // number.
        return text.fromFirstOccurrenceOf (key, false, false).getFloatValue ();
    }

    AudioEngine engine;
    std::unique_ptr<ImpedancePanel> page;
};

// With thieleSmall off, the jig is a plain resistor of `ohms` measured against a 10 Ohm reference.
SimJig resistorJig (double ohms)
{
    SimJig jig;
    jig.thieleSmall = false;
    jig.resistorOhms = ohms;
    jig.referenceOhms = 10.0;
    return jig;
}

// Re is 6 Ohm with no inductance, so the minimum the page reports should read about 6 Ohm.
SimJig loudspeakerJig (double fs)
{
    SimJig jig;
    jig.reOhms = 6.0;
    jig.leMilliHenry = 0.0;
    jig.fsHz = fs;
    jig.qms = 5.0;
    jig.qes = 1.25;
    jig.referenceOhms = 10.0;
    return jig;
}
} // namespace

TEST_F (ImpedanceOnJig, ResistorReadsFlatWithZeroPhase)
{
    open (resistorJig (8.0));
    measure ();
    ASSERT_TRUE (page->display->hasData ());
    const auto& f = page->display->getFreqs ();
    const auto& z = page->display->getOhms ();
    const auto& p = page->display->getPhase ();
    float worstZ = 0.0f, worstPhase = 0.0f;
    for (size_t i = 0; i < f.size (); ++i)
        if (f[i] >= 20.0f && f[i] <= 18000.0f)
        {
            worstZ = std::max (worstZ, std::abs (z[i] - 8.0f));
            worstPhase = std::max (worstPhase, std::abs (p[i]));
        }
    EXPECT_LT (worstZ, 0.05f);
    EXPECT_LT (worstPhase, 0.5f);
    EXPECT_EQ (page->statusLabel.getText (), "Done");
    // With no resonance found, the result line still reports the minimum, so a flat 8 Ohm resistor
    // reads 8.0 Ohm.
    EXPECT_EQ (page->resultLabel.getText (), "Fs: no resonance in the swept range  |  Z_min = 8.0 Ohm");
    testgui::saveScreenshot (testgui::render (*page), "impedance_page_resistor.png");

    // A different reference value scales the recomputation when the page is left.
    page->refSlider.setValue (8.2, juce::sendNotificationSync);
    // runToResult waits for the recomputation, which is expected to read 8 * 8.2 / 10 = 6.56 Ohm.
    page->stopActivity ();
    runToResult ();
    EXPECT_NEAR (resultValue ("Z_min = "), 8.0f * 0.82f, 0.05f);
}

TEST_F (ImpedanceOnJig, LoudspeakerResonanceAndMinimum)
{
    // Both resonances run through one fixture: the page and the device are torn down at the end of
    // each pass so that the next open starts fresh.
    for (double fs : {300.0, 50.0})
    {
        SCOPED_TRACE (fs);
        const auto jig = loudspeakerJig (fs);
        open (jig);
        measure ();
        EXPECT_EQ (page->statusLabel.getText (), "Done");
        EXPECT_TRUE (page->resultLabel.getText ().startsWith ("Fs = ")) << page->resultLabel.getText ();
        EXPECT_NEAR (resultValue ("Fs = "), fs, 1.0);
        EXPECT_NEAR (resultValue ("Z_min = "), 6.0f, 0.1f);

        // The curve against the jig's own impedance.
        const auto& f = page->display->getFreqs ();
        const auto& z = page->display->getOhms ();
        for (double hz : {25.0, fs / 2, fs, fs * 2, 1000.0, 10000.0})
        {
            // lower_bound picks the first curve point at or above each check frequency, and the
            // truth is the jig's impedance at that exact point, within 1 %.
            const size_t i = (size_t) (std::lower_bound (f.begin (), f.end (), (float) hz) - f.begin ());
            const auto truth = std::abs (SimulatedRenderer::jigImpedance (jig, f[i], 48000));
            EXPECT_NEAR (z[i], truth, 0.01 * truth) << hz << " Hz";
        }
        if (fs == 300.0)
            testgui::saveScreenshot (testgui::render (*page), "impedance_page_fs300.png");
        page.reset ();
        engine.deviceManager.closeAudioDevice ();
    }
}

TEST_F (ImpedanceOnJig, OneInputCannotComputeImpedance)
{
    // With one input channel, the page reports that it needs a reference channel and hands no
    // curve to the display.
    open (resistorJig (8.0), 1);
    measure ();
    EXPECT_EQ (page->statusLabel.getText (), "Needs 2 input channels: CH1 = speaker, CH2 = across R_ref");
    EXPECT_EQ (page->resultLabel.getText (), "No reference channel -- cannot compute impedance");
    EXPECT_FALSE (page->display->hasData ());
}

TEST_F (ImpedanceOnJig, SilentReferenceCannotComputeImpedance)
{
    auto jig = resistorJig (8.0);
    jig.referenceOhms = 0.0; // nothing across the reference
    open (jig);
    measure ();
    // A silent reference gets the same two messages as a missing one, and it also leaves the
    // display empty.
    EXPECT_EQ (page->statusLabel.getText (), "Needs 2 input channels: CH1 = speaker, CH2 = across R_ref");
    EXPECT_EQ (page->resultLabel.getText (), "No reference channel -- cannot compute impedance");
    EXPECT_FALSE (page->display->hasData ());
}

TEST_F (ImpedanceOnJig, SweepIsBuiltAtTheDeviceRateFromTheFirstMeasurement)
{
    // At 44.1 kHz the recording is 2 s of sweep and 0.3 s of tail: 101430 samples. A sweep built for
    // 48 kHz would need 2.5 s.
    open (resistorJig (8.0), 2, 44100);
    clickMeasure ();
    auto* device = engine.deviceManager.getCurrentAudioDevice ();
    ASSERT_EQ (device->getCurrentSampleRate (), 44100.0);
    // Enough blocks for 2.35 s, a little more than the 2.3 s recording; after that only the
    // message loop runs until the analysis ends.
    const int blocks = (int) std::ceil (2.35 * 44100 / device->getCurrentBufferSizeSamples ());
    SimulatedAudio::get ().step (blocks);
    for (int i = 0; i < 5000 && (page->isMeasuring () || page->isAnalysing ()); ++i)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (2);
    ASSERT_FALSE (page->isMeasuring ());
    EXPECT_EQ (page->statusLabel.getText (), "Done");
    EXPECT_NEAR (resultValue ("Z_min = "), 8.0f, 0.05f);
    EXPECT_NEAR (page->display->getFreqs ()[1] - page->display->getFreqs ()[0], 44100.0f / 262144.0f, 1e-3f);
}

TEST_F (ImpedanceOnJig, StopAnalysesWhatWasRecorded)
{
    open (resistorJig (8.0));
    clickMeasure ();
    // Stopping after 40 blocks must end the recording at once; the page still analyses and shows
    // what it captured.
    SimulatedAudio::get ().step (40);
    page->stopButton.triggerClick ();
    testgui::pump (10);
    EXPECT_FALSE (page->isMeasuring ());
    runToResult ();
    EXPECT_EQ (page->statusLabel.getText (), "Done");
    EXPECT_TRUE (page->display->hasData ());
}
