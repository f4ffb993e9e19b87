/*
 * Tests RTAPanel against a simulated audio device on a stepped clock. The clock only advances when
 * a test calls sim.step, and the panel's timer is driven by hand, so each spectrum read is
 * repeatable. The fixture opens the engine at 48 kHz with 480-sample blocks, so one step is 10 ms.
 * It builds the panel on that engine and tears both down in reverse order. Tests call button
 * handlers directly and read the panel's fields, chart curves and labels to check calibration, NC
 * rating, peak hold, snapshots, averaging and the transfer view.
 */
#include "live/RTAPanel.h"

#include "engine/AudioEngine.h"
#include "engine/MicCalibration.h"
#include "engine/ReferenceLevels.h"
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"
#include "support/Signals.h"
#include "support/WidgetImages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <thread>

using namespace widgetimg;

namespace
{
// Plays a sum of sines on output 1 only.
struct SineBank : juce::AudioIODeviceCallback
{
    // Parallel arrays indexed together by k. amps and phases must be at least as long as freqs.
    // Phases persist between callbacks, so each sine runs on without a jump at block edges.
    std::vector<double> freqs, amps, phases;

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int n,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        // Every output is zeroed first, so channels above 0 stay silent even though the device may
        // offer several.
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear (outputs[c], n);
        if (numOutputs < 1 || outputs[0] == nullptr)
            return;
        for (int i = 0; i < n; ++i)
        {
            double v = 0.0;
            for (size_t k = 0; k < freqs.size (); ++k)
            {
                v += amps[k] * std::sin (phases[k]);
                // The step per sample is 2π·f/48000, with the rate fixed to match the fixture's
                // setup; 1 kHz advances about 0.1309 rad. fmod keeps the phase below 2π so it
                // never grows without bound.
                phases[k] = std::fmod (phases[k] + 2.0 * testsig::pi * freqs[k] / 48000.0, 2.0 * testsig::pi);
            }
            // Amplitudes are summed with no clipping, so callers keep the total under full scale.
            outputs[0][i] = (float) v;
        }
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped () override {}
};

// |H(f)| of an impulse response, by a direct transform.
double magnitudeDbAt (const std::vector<float>& ir, double hz, double rate = 48000.0)
{
    // Evaluates the DTFT at one frequency in O(N). A unit impulse at n = 0 gives a sum of 1, hence
    // 0 dB. An all-zero response gives log10(0), which is -infinity.
    std::complex<double> sum;
    for (size_t n = 0; n < ir.size (); ++n)
        sum += (double) ir[n] * std::polar (1.0, -2.0 * testsig::pi * hz * (double) n / rate);
    return 20.0 * std::log10 (std::abs (sum));
}

class RTAPanelTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        // With the stepped clock, audio advances only through sim.step, so blocks and timer ticks
        // stay in a fixed order.
        sim.setClock (SimClock::stepped);
        sim.setScene (SimScene::plainCar ());
        sim.patchOutput (1, -1); // the engine plays every output; one path only
        getReferenceLevels ().micInputChannel = 0;
        getMicCalibration ().clear ();
        // Seeding before the engine is built makes the engine's noise identical on every run.
        AudioEngine::seedNoise (1414);
        engine = std::make_unique<AudioEngine> ();
        engine->openDevice (openDefaultAudioDevice);
        ASSERT_NE (engine->deviceManager.getCurrentAudioDevice (), nullptr);
        auto setup = engine->deviceManager.getAudioDeviceSetup ();
        setup.sampleRate = 48000.0;
        setup.bufferSize = 480;
        // JUCE returns an empty error string on success; a fatal failure here skips the test body.
        ASSERT_EQ (engine->deviceManager.setAudioDeviceSetup (setup, true), "");
        // The panel is created only after the device has its final rate and block size.
        page = std::make_unique<RTAPanel> (*engine);
        page->setSize (1230, 700);
    }

    void TearDown () override
    {
        // The panel holds a reference to the engine, so it must go first.
        page.reset ();
        engine.reset ();
        sim.resetScene ();
        // sim is a process-wide singleton, so its scene and clock are restored for later tests.
        sim.setClock (SimClock::realTime);
    }

    // The button's own click handler, run at once (triggerClick only posts it).
    static void click (juce::Button& b) { b.onClick (); }

    void play ()
    {
        click (page->playButton);
        ASSERT_TRUE (page->playing);
    }

    // Half a second of blocks, then a tick.
    void tick ()
    {
        // 50 blocks of 480 samples is 24000 samples, half a second at 48 kHz.
        sim.step (50);
        page->timerCallback ();
    }

    // Steps the clock block by block (each served by the live analyser's worker, so the
    // frames analysed do not depend on the machine's load) until a result is ready, then ticks.
    bool tickOnTransferResult ()
    {
        auto& analyser = *engine->liveAnalyzer;
        for (int blocks = 0; blocks < 4000; ++blocks)
        {
            // Each step waits, for up to 20 s, until the worker's served count moves. Results
            // therefore depend on the frames fed, not on thread timing.
            const auto served = analyser.getWakeUpsServed ();
            sim.step (1);
            const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (20);
            while (analyser.getWakeUpsServed () == served && std::chrono::steady_clock::now () < until)
                std::this_thread::sleep_for (std::chrono::microseconds (50));
            if (analyser.resultReady.load ())
            {
                page->timerCallback ();
                return true;
            }
        }
        // Gives up after 4000 blocks, 40 s of audio, with no result.
        return false;
    }

    SimulatedAudio& sim = SimulatedAudio::get ();
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<RTAPanel> page;
};
} // namespace

TEST_F (RTAPanelTest, StartsStoppedWithItsDefaults)
{
    EXPECT_FALSE (page->playing);
    EXPECT_EQ (page->playButton.getButtonText (), "Play");
    EXPECT_EQ (page->viewBox.getSelectedId (), 1);
    EXPECT_EQ (page->smoothingBox.getSelectedId (), 3);
    EXPECT_FLOAT_EQ (page->smoothingFraction, 1.0f / 12.0f);
    EXPECT_EQ (page->rangeBox.getNumItems (), 8);
    EXPECT_EQ (page->rangeBox.getItemText (6), "20 ~ 100 dBSPL");
    EXPECT_EQ (page->averageWindowBox.getText (), "5s");
    EXPECT_EQ (page->averageFrames, 150);
    EXPECT_EQ (page->averageHistory.getWindowFrames (), 150);
    EXPECT_EQ (page->ncBox.getNumItems (), 12);
    EXPECT_EQ (page->ncBox.getItemText (11), "NC-65");
    EXPECT_EQ (page->ncLabel.getText (), "Measured NC: --");
    EXPECT_EQ (page->calibrationLabel.getText (), "Not calibrated  (dBFS)");
    EXPECT_EQ (page->refSplLabel.getText (), "Ref SPL: 94.0 dBSPL");
    EXPECT_FALSE (page->strip->isVisible ());
    EXPECT_TRUE (page->ncBox.isVisible ());
    EXPECT_EQ (page->chart->minDb, -90.0f);
    EXPECT_EQ (page->chart->maxDb, 15.0f);
}

// Calibration: refused without a level, lifts the curve and switches the range to dB SPL,
// and a second press clears it.
TEST_F (RTAPanelTest, CalibrationRefusesWithoutLevelAndSetsTheOffset)
{
    click (page->calibrateButton);
    EXPECT_EQ (page->calibrationLabel.getText (), "Play a reference signal first (no input level)");
    EXPECT_FALSE (page->splCalibrated);

    // The calibrator: a 1 kHz sine of -30 dBFS RMS at the microphone.
    sim.setCalibrator (true, -30.0f);
    play ();
    click (page->calibrateButton);
    EXPECT_FALSE (page->splCalibrated); // no spectrum read yet
    tick ();
    // The panel reads the calibrator's -30 dBFS RMS once a spectrum has been read.
    EXPECT_NEAR (page->measuredLevelDb, -30.0f, 0.05f);
    click (page->calibrateButton);
    ASSERT_TRUE (page->splCalibrated);
    // The offset is the reference 94 dB SPL minus the measured -30 dBFS, giving 124.
    EXPECT_NEAR (page->splOffsetDb, 124.0f, 0.05f);
    EXPECT_EQ (page->calibrationLabel.getText (),
               "Cal offset: " + juce::String (page->splOffsetDb, 1) + " dB  (dBSPL)");
    EXPECT_EQ (page->calibrateButton.getButtonText (), "Clear Cal");
    EXPECT_EQ (page->rangeBox.getSelectedId (), 7);
    EXPECT_EQ (page->chart->minDb, 20.0f);

    tick ();
    EXPECT_NEAR (page->measuredLevelDb, -30.0f, 0.05f); // the offset never enters it
    // The 1 kHz band now reads 94 dB SPL.
    EXPECT_NEAR (page->bandLevels[4], 94.0f, 0.1f);

    click (page->calibrateButton);
    EXPECT_FALSE (page->splCalibrated);
    EXPECT_EQ (page->splOffsetDb, 0.0f);
    EXPECT_EQ (page->rangeBox.getSelectedId (), 1);
    EXPECT_EQ (page->calibrationLabel.getText (), "Not calibrated  (dBFS)");

    // Too weak: -80.5 dB refuses.
    sim.setCalibrator (true, -80.5f);
    tick ();
    tick ();
    click (page->calibrateButton);
    EXPECT_FALSE (page->splCalibrated);
    EXPECT_EQ (page->calibrationLabel.getText (), "Play a reference signal first (no input level)");
    // Switches the calibrator off so later steps carry only the scene.
    sim.setCalibrator (false, -30.0f);
}

// One sine per octave centre, each 1 dB under its NC-40 limit after a known offset, rates NC-40.
TEST_F (RTAPanelTest, SinesOneDecibelUnderNc40RateNc40)
{
    const float offset = 100.0f;
    // The path's impulse response, used to pre-compensate each sine for the path gain at its
    // frequency.
    const auto ir = sim.impulseResponse (0, 0, 48000.0, 480, 4096);
    SineBank bank;
    const auto& nc40 = ncCurves[5].limitsDb;
    ASSERT_EQ (ncCurves[5].nc, 40);
    for (int b = 0; b < octaveBandCount; ++b)
    {
        const double f = octaveBandCentres[(size_t) b];
        // Take an NC-40 limit of 60 dB with offset 100: the microphone must see -41 dB RMS.
        const double micRmsDb = nc40[(size_t) b] - 1.0 - offset;
        bank.freqs.push_back (f);
        // √2 turns RMS into peak, and subtracting the path's dB at f puts the required level at
        // the output. With the -41 dB target and a path of -6 dB, the output RMS is -35 dB, a peak
        // of about 0.0251.
        bank.amps.push_back (std::sqrt (2.0) * std::pow (10.0, (micRmsDb - magnitudeDbAt (ir, f)) / 20.0));
        // Staggered start phases keep the eight sines from all peaking at the same sample.
        bank.phases.push_back (0.3 * b);
    }
    // The bank runs as a second device callback next to the engine's own output.
    engine->deviceManager.addAudioCallback (&bank);

    // Id 7 selects NC-40, matching ncCurves[5].
    page->ncBox.setSelectedId (7, juce::sendNotificationSync);
    EXPECT_EQ (page->chart->getCurve (1).name, "NC-40");
    play ();
    tick ();
    EXPECT_EQ (page->ncLabel.getText (), "Measured: -- (calibrate first)");
    EXPECT_TRUE (page->chart->getCurve (5).visible);

    // With offset 100 each band reads its microphone dB plus 100, which is its NC-40 limit minus
    // 1.
    page->setSplCalibration (true, offset);
    tick ();
    for (int b = 0; b < octaveBandCount; ++b)
        EXPECT_NEAR (page->bandLevels[(size_t) b], nc40[(size_t) b] - 1.0f, 0.1f) << octaveBandCentres[(size_t) b];
    EXPECT_EQ (page->ncLabel.getText (), "Measured: NC-40");
    const auto& measured = page->chart->getCurve (5);
    EXPECT_EQ (measured.name, "Measured (oct)");
    EXPECT_EQ (measured.freqs.size (), 8u);
    EXPECT_EQ (measured.values[3], page->bandLevels[3]);

    // Id 1 turns the NC overlay off: the rating label resets and both NC curves hide.
    page->ncBox.setSelectedId (1, juce::sendNotificationSync);
    tick ();
    EXPECT_EQ (page->ncLabel.getText (), "Measured NC: --");
    EXPECT_FALSE (page->chart->getCurve (5).visible);
    EXPECT_FALSE (page->chart->getCurve (1).visible);
    // The device keeps the callback's pointer, so the bank must be removed before it leaves scope.
    engine->deviceManager.removeAudioCallback (&bank);
}

// Peak hold keeps the loudest level per bin; snapshots freeze the curve, or the last
// average once one ran.
TEST_F (RTAPanelTest, PeakHoldSnapshotsAndAverage)
{
    click (page->snapAButton);
    EXPECT_EQ (page->ncLabel.getText (), "Press Play first -- nothing to snapshot");
    EXPECT_TRUE (page->chart->getCurve (3).values.empty ());

    click (page->peakHoldButton);
    EXPECT_TRUE (page->chart->peakHold);
    EXPECT_TRUE (page->peakHoldButton.getToggleState ());
    sim.setCalibrator (true, -20.0f);
    play ();
    tick ();
    // With a 16384-point FFT at 48 kHz, 1 kHz falls at 1000·16384/48000 = 341.33, which rounds to
    // bin 341.
    const auto bin1k = (size_t) std::lround (1000.0 * 16384 / 48000.0);
    const float loud = page->currentSpectrum[bin1k];
    sim.setCalibrator (true, -40.0f);
    tick ();
    EXPECT_NEAR (page->currentSpectrum[bin1k], loud - 20.0f, 0.2f);
    // After a 20 dB drop, the peak trace still holds the earlier louder value exactly.
    EXPECT_EQ (page->chart->getPeakTrace ()[bin1k], loud);

    click (page->snapAButton);
    EXPECT_EQ (page->snapshotA, page->currentSpectrum);
    EXPECT_EQ (page->chart->getCurve (3).name, "Snap A");

    click (page->resetPeakButton);
    // -200 dB is the value the peak trace resets to.
    EXPECT_EQ (page->chart->getPeakTrace ()[bin1k], -200.0f);

    // "1s": 31 ticks keep 30; Avg is their mean.
    page->averageWindowBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (page->averageFrames, 30);
    click (page->averageButton);
    EXPECT_TRUE (page->averaging);
    sim.setCalibrator (true, -20.0f);
    tick ();
    sim.setCalibrator (true, -40.0f);
    // Calling timerCallback without stepping re-reads the same -40 dB spectrum. Of the 31 frames,
    // the 30-frame window keeps only these, so the mean equals the current spectrum.
    for (int i = 0; i < 30; ++i)
        page->timerCallback (); // the same -40 dB spectrum each time
    EXPECT_EQ (page->averageHistory.count (), 30);
    EXPECT_NEAR (page->averageSpectrum[bin1k], page->currentSpectrum[bin1k], 0.01f);
    EXPECT_EQ (page->chart->getCurve (2).name, "Avg");

    page->averageWindowBox.setSelectedId (2, juce::sendNotificationSync);
    // Changing the window length empties the history.
    EXPECT_EQ (page->averageHistory.count (), 0);
    page->timerCallback ();
    EXPECT_EQ (page->averageHistory.count (), 1);
    page->averageWindowBox.setSelectedId (7, juce::sendNotificationSync);
    // Id 7 switches to a cumulative average with a 100000-frame window.
    EXPECT_EQ (page->averageFrames, 100000);
    EXPECT_TRUE (page->averageHistory.isCumulative ());

    // Off: the Avg curve goes, the last mean stays for the snapshots.
    page->timerCallback ();
    // Copied while averaging is still on; snapshot B must take this mean, not the -20 dB spectrum
    // that follows.
    const auto lastMean = page->averageSpectrum;
    click (page->averageButton);
    EXPECT_FALSE (page->chart->getCurve (2).visible);
    sim.setCalibrator (true, -20.0f);
    tick ();
    click (page->snapBButton);
    EXPECT_EQ (page->snapshotB, lastMean);
    sim.setCalibrator (false, -30.0f);
}

// The transfer view plays the engine's noise through the one patched path and reads that
// path's magnitude; leaving the view stops the noise and releases the analyser.
TEST_F (RTAPanelTest, TransferViewReadsThePathsMagnitude)
{
    // Id 2 is the transfer view: it shows the strip and hides the NC box.
    page->viewBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (page->transferView);
    EXPECT_TRUE (page->strip->isVisible ());
    EXPECT_FALSE (page->ncBox.isVisible ());
    play ();
    EXPECT_TRUE (engine->playing.load ());
    // Play acquires the live analyser once.
    EXPECT_EQ (engine->liveAnalyzerUsers, 1);

    for (int r = 0; r < 3; ++r)
        ASSERT_TRUE (tickOnTransferResult ());
    const auto& curve = page->chart->getCurve (0);
    EXPECT_EQ (curve.name, "H1 Magnitude");
    // 8193 bins is 16384/2 + 1.
    ASSERT_EQ (curve.values.size (), 8193u);
    ASSERT_EQ (page->strip->coherence.size (), 8193u);

    const auto ir = sim.impulseResponse (0, 0, 48000.0, 480, 4096);
    double worst = 0.0, lowestCoherence = 1.0;
    for (int i = 0; i <= 40; ++i)
    {
        // 41 log-spaced points from 100 Hz (i = 0) through 1 kHz (i = 20) to 10 kHz (i = 40).
        const double f = 100.0 * std::pow (100.0, i / 40.0);
        const auto bin = (size_t) std::lround (f * 16384 / 48000.0);
        worst = std::max (worst, std::abs (curve.values[bin] - magnitudeDbAt (ir, f)));
        lowestCoherence = std::min (lowestCoherence, (double) page->strip->coherence[bin]);
    }
    EXPECT_LT (worst, 0.3);
    EXPECT_GT (lowestCoherence, 0.95);
    std::cout << "transfer view: worst |dB| " << worst << ", lowest coherence " << lowestCoherence << "\n";

    saveScreenshot (render (*page), "RTAPanel_transfer");

    // Going back to the analyser view stops playback in both the page and the engine, and releases
    // the analyser.
    page->viewBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (page->playing);
    EXPECT_FALSE (engine->playing.load ());
    EXPECT_EQ (engine->liveAnalyzerUsers, 0);
    EXPECT_FALSE (page->chart->getCurve (0).visible);
}

TEST_F (RTAPanelTest, ScreenshotOfTheAnalyserView)
{
    sim.modifyScene ([] (SimScene& s) { s.noise = {-40.0f, true, 5}; });
    page->setSplCalibration (true, 100.0f);
    page->ncBox.setSelectedId (6, juce::sendNotificationSync); // NC-35
    click (page->peakHoldButton);
    play ();
    tick ();
    tick ();
    click (page->snapAButton);
    click (page->averageButton);
    tick ();
    const auto img = render (*page);
    saveScreenshot (img, "RTAPanel_analyser");
    EXPECT_TRUE (page->ncLabel.getText ().startsWith ("Measured: "));
    // The page's background is black outside its controls and chart.
    EXPECT_TRUE (isNear (img.getPixelAt (2, 2), juce::Colours::black, 2));
}

TEST_F (RTAPanelTest, FullFftTinyOffsetAndResetView)
{
    sim.modifyScene ([] (SimScene& s) { s.noise = {-40.0f, true, 9}; });
    // Id 5 turns smoothing off, which shows as a fraction of 0.
    page->smoothingBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (page->smoothingFraction, 0.0f);
    page->setSplCalibration (true, 0.001f); // too small to be added
    play ();
    tick ();
    std::vector<float> raw;
    ASSERT_TRUE (engine->micAnalyzer->readSpectrum (raw));
    // Exact equality shows that neither smoothing nor the 0.001 offset touched the spectrum.
    EXPECT_EQ (page->currentSpectrum, raw); // unsmoothed, no offset

    // A dB SPL range and a zoom: Reset View restores the default axes, the item stays.
    page->setSplCalibration (true, 100.0f);
    // A real calibration switches the range box to item 7.
    EXPECT_EQ (page->rangeBox.getSelectedId (), 7);
    page->chart->zoomFrequency (0.5f);
    page->chart->zoomLevel (0.5f);
    click (page->resetViewButton);
    EXPECT_EQ (page->chart->minHz, 20.0f);
    EXPECT_EQ (page->chart->maxHz, 20000.0f);
    EXPECT_EQ (page->chart->minDb, -90.0f);
    EXPECT_EQ (page->chart->maxDb, 15.0f);
    // Reset View restores the default axes and the upper level limit but keeps the selected range
    // item.
    EXPECT_EQ (page->chart->dbUpperLimit, 30.0f);
    EXPECT_EQ (page->rangeBox.getSelectedId (), 7);
}
