/*
 * Tests the EQ recommendation page: a measurement is handed in with setMeasurement, no bands are
 * proposed until the calc button's onClick runs, and the apply button passes the current bands to
 * onApplyBands. The fixture records every applied list so tests can check what left the page. The
 * last test builds the whole MainComponent and follows the bands into the live EQ's 31 band gains.
 * Measurements are synthetic: an RBJ peaking bell of +6 dB and Q 2 at 1 kHz on an 8193-bin grid up
 * to 24 kHz, whose peak falls on bin 341, 999.02 Hz.
 */
#include "tuning/EQRecommendPanel.h"

#include "engine/AudioEngine.h"
#include "engine/ChannelTarget.h"
#include "engine/MicCalibration.h"
#include "engine/ReferenceLevels.h"
#include "shell/MainComponent.h"
#include "shell/VYRLookAndFeel.h"
#include "support/WidgetImages.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace widgetimg;

namespace
{
constexpr int W = 1176, H = 728;
constexpr int bins = 8193;

// Bin spacing is 24000 / 8192 = 2.9297 Hz, so bin 341 sits at 999.02 Hz.
std::vector<float> binFrequencies ()
{
    // As the main component passes them on: i * (fs / 2) / (n - 1).
    std::vector<float> f (bins);
    for (int i = 0; i < bins; ++i)
        f[(size_t) i] = (float) ((double) i * 24000.0 / (bins - 1));
    return f;
}

// A flat response with an RBJ peaking bell (+6 dB, Q 2) at 1 kHz, fs 48 kHz.
std::vector<float> bellAtOneKilohertz ()
{
    const double fs = 48000.0, a = std::pow (10.0, 6.0 / 40.0), w0 = 2.0 * M_PI * 1000.0 / fs;
    // alpha = sin(w0) / (2 * Q) with Q = 2, while a = 10^(6/40) sets the +6 dB peak.
    const double alpha = std::sin (w0) / 4.0;
    std::vector<float> m (bins);
    for (int i = 0; i < bins; ++i)
    {
        const auto z = std::polar (1.0, -2.0 * M_PI * (i * 24000.0 / (bins - 1)) / fs);
        const auto num = (1.0 + alpha * a) - 2.0 * std::cos (w0) * z + (1.0 - alpha * a) * z * z;
        const auto den = (1.0 + alpha / a) - 2.0 * std::cos (w0) * z + (1.0 - alpha / a) * z * z;
        m[(size_t) i] = (float) (20.0 * std::log10 (std::abs (num / den)));
    }
    return m;
}

class EQRecommendPanelTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        page = std::make_unique<EQRecommendPanel> (engine);
        page->setLookAndFeel (&lookAndFeel);
        page->setSize (W, H);
        // Each apply click appends one band list here, including an empty one.
        page->onApplyBands = [this] (const std::vector<EQRecommendPanel::EQBand>& b) { applied.push_back (b); };
    }
    void TearDown () override { page->setLookAndFeel (nullptr); }

    VYRLookAndFeel lookAndFeel;
    AudioEngine engine;
    std::unique_ptr<EQRecommendPanel> page;
    std::vector<std::vector<EQRecommendPanel::EQBand>> applied;
};
} // namespace

TEST_F (EQRecommendPanelTest, StartsEmptyAndRefusesToCalculateWithoutAMeasurement)
{
    EXPECT_EQ (page->bandCountBox.getText (), "7 bands");
    EXPECT_EQ (page->targetBox.getSelectedId (), 0);
    EXPECT_EQ (page->minLabel.getText (), "Min: 1.0 dB");
    EXPECT_EQ (page->maxLabel.getText (), "Max: 6.0 dB");
    pump (50);
    EXPECT_EQ (page->minSlider.getValue (), 1.0);
    EXPECT_EQ (page->maxSlider.getValue (), 6.0);
    EXPECT_EQ (page->chart->minDb, -30.0f);
    EXPECT_EQ (page->chart->maxDb, 15.0f);

    // With no measurement set, the calculation only reports the missing data and leaves bands
    // empty.
    page->calcButton.onClick ();
    EXPECT_EQ (page->statusLabel.getText (), "No measurement data. Run RTA or Time Alignment first.");
    EXPECT_TRUE (page->bands.empty ());

    // Apply still fires onApplyBands, with an empty list.
    page->applyButton.onClick ();
    EXPECT_EQ (page->statusLabel.getText (), "Applied 0 bands");
    ASSERT_EQ (applied.size (), 1u);
    EXPECT_TRUE (applied[0].empty ());
    EXPECT_EQ (page->bandsCsvText (), "Freq(Hz),Gain(dB),Q,Note\n");

    // Slider labels follow, and only "Auto Calc EQ" recalculates.
    page->maxSlider.setValue (9.5, juce::sendNotificationSync);
    EXPECT_EQ (page->maxLabel.getText (), "Max: 9.5 dB");
}

TEST_F (EQRecommendPanelTest, BellAtOneKilohertzProposesOneModerateCut)
{
    const auto freqs = binFrequencies ();
    const auto measured = bellAtOneKilohertz ();
    page->setMeasurement (freqs, measured);
    EXPECT_EQ (page->measuredFreqs, freqs);
    EXPECT_EQ (page->measuredDb, measured);
    EXPECT_EQ (page->chart->getCurve (0).values, measured);
    EXPECT_EQ (page->chart->getCurve (0).name, "Measured");
    // The chart's sample rate is derived from the bin spacing: 2.9297 Hz * 2 * 8193 is about 48006
    // Hz, not exactly 48 kHz.
    EXPECT_DOUBLE_EQ (page->chart->sampleRate, (double) freqs[1] * 2.0 * bins);
    EXPECT_TRUE (page->bands.empty ()); // setting a measurement does not calculate

    page->calcButton.onClick ();
    ASSERT_EQ (page->bands.size (), 1u);
    EXPECT_NEAR (page->bands[0].freqHz, 999.02f, 0.01f);
    EXPECT_EQ (page->statusLabel.getText (), "1 bands calculated");
    EXPECT_EQ (page->bandsCsvText (), "Freq(Hz),Gain(dB),Q,Note\n999,-6.00,1.50,Moderate\n");
    const auto& predicted = page->chart->getCurve (1);
    EXPECT_EQ (predicted.name, "Predicted");
    EXPECT_EQ (predicted.colour, juce::Colour (0xff34d399));
    // The prediction is the measurement with only the band's bin moved by its gain, so bin 341
    // drops by 6 dB and its neighbour is unchanged.
    EXPECT_NEAR (predicted.values[341], measured[341] - 6.0f, 0.001f);
    EXPECT_EQ (predicted.values[340], measured[340]);

    const auto image = render (*page);
    saveScreenshot (image, "EQRecommendPanel");
    // The band card over the right third, its one row in red (a cut).
    const int c = 2 * W / 3;
    EXPECT_TRUE (isNear (image.getPixelAt (c + 40, 200), juce::Colour (0xff1c1c1e), 2));
    EXPECT_GT (countNear (image, {c + 12, 80, 200, 14}, juce::Colour (0xffff453a), 60), 5);
    // The chart takes the width left of the card, 1164 - 388 = 776 px from x 6, and runs from y 78
    // down to 6 px above the bottom.
    EXPECT_EQ (page->chart->getBounds (), juce::Rectangle<int> (6, 78, 1164 - 388, H - 84));

    // A new measurement leaves the proposal until the next calculation.
    page->setMeasurement (freqs, std::vector<float> (bins, 0.0f));
    EXPECT_EQ (page->bands.size (), 1u);
    page->calcButton.onClick ();
    EXPECT_TRUE (page->bands.empty ());
    EXPECT_EQ (page->statusLabel.getText (), "0 bands calculated");
}

TEST_F (EQRecommendPanelTest, CurrentTargetComesFromTheTargetPage)
{
    // A measurement that follows the received curve: a 4 dB hump at 1 kHz.
    const auto freqs = binFrequencies ();
    const std::vector<float> tf{20.0f, 500.0f, 1000.0f, 2000.0f, 20000.0f}, td{0.0f, 0.0f, 4.0f, 0.0f, 0.0f};
    std::vector<float> m (bins);
    for (int i = 0; i < bins; ++i)
        m[(size_t) i] = interpolateCurve (tf, td, freqs[(size_t) i]);
    page->setMeasurement (freqs, m);
    page->setTargetCurve (tf, td);
    EXPECT_EQ (page->chart->getTargetDb (), td);

    // Id 3 measures against the curve from setTargetCurve, so a measurement built from those
    // points needs no band.
    page->targetBox.setSelectedId (3, juce::sendNotificationSync);
    page->calcButton.onClick ();
    EXPECT_TRUE (page->bands.empty ());
    EXPECT_EQ (page->statusLabel.getText (), "0 bands calculated");

    // Against flat the hump is cut where it peaks.
    page->targetBox.setSelectedId (2, juce::sendNotificationSync);
    page->calcButton.onClick ();
    ASSERT_FALSE (page->bands.empty ());
    // The hump peaks at 1000 Hz, about bin 341.3, so the chosen bin lies within 3 Hz and carries
    // the full -4 dB.
    EXPECT_NEAR (page->bands[0].freqHz, 1000.0f, 3.0f);
    EXPECT_NEAR (page->bands[0].gainDb, -4.0f, 0.02f);
    EXPECT_EQ (page->bands[0].note, "Moderate");
}

TEST (EQRecommendApply, ProposalReachesTheLiveEQBands)
{
    vyrfonts::installDefaultFaces ();
    auto mc = std::make_unique<MainComponent> ();
    mc->showPanel ("eq_recommend");
    auto& page = *mc->eqRecommendPanel;
    page.setMeasurement (binFrequencies (), bellAtOneKilohertz ());
    page.calcButton.onClick ();
    ASSERT_EQ (page.bands.size (), 1u);
    page.applyButton.onClick ();
    EXPECT_EQ (page.statusLabel.getText (), "Applied 1 bands");
    // 999 Hz lands on the 1 kHz band (17); every other band is flat.
    for (int b = 0; b < 31; ++b)
        EXPECT_NEAR (mc->liveEQPanel->bandGains[b], b == 17 ? -6.0f : 0.0f, 0.001f) << b;
    // The main component is destroyed first; then the reference levels and mic calibration are
    // reset so later tests do not inherit this test's state.
    mc.reset ();
    getReferenceLevels ().micCalibrated = false;
    getMicCalibration ().clear ();
}
