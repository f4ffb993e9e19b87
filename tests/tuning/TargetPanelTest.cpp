/*
 * Drives a TargetPanel built on a fresh AudioEngine through its combo box, tilt slider and
 * buttons. It checks that the curve the page holds in curveFreqs and curveDb matches the
 * TargetCurves functions and is mirrored on its chart. Apply hands the current frequencies and
 * levels to onCurveApplied, which the fixture records as pairs in applied. Choosing the custom id
 * shows a bar editor and a Reset button above the chart, pushing the chart down, and the editor's
 * gains feed the custom curve. Two tests also render the page and save screenshots.
 */
#include "tuning/TargetPanel.h"

#include "engine/AudioEngine.h"
#include "shell/VYRLookAndFeel.h"
#include "support/WidgetImages.h"
#include "tuning/TargetCurves.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace widgetimg;

namespace
{
// The page area of the main window at its default size.
constexpr int W = 1176, H = 728;

class TargetPanelTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        page = std::make_unique<TargetPanel> (engine);
        page->setLookAndFeel (&lookAndFeel);
        page->setSize (W, H);
        // Records every Apply as a (frequencies, levels) pair, so tests can count applies and
        // compare repeated ones.
        page->onCurveApplied = [this] (const std::vector<float>& f, const std::vector<float>& db) {
            applied.push_back ({f, db});
        };
    }

    // Detaches the fixture's look-and-feel from the page once the test is done.
    void TearDown () override { page->setLookAndFeel (nullptr); }

    // Synchronous notification makes the page rebuild its curve before the test's next line reads
    // it.
    void choose (int id) { page->curveBox.setSelectedId (id, juce::sendNotificationSync); }
    void tilt (double t) { page->tiltSlider.setValue (t, juce::sendNotificationSync); }
    // Calls the button's handler directly, with no message loop, so its effects are visible at
    // once.
    void click (juce::Button& b) { b.onClick (); }

    VYRLookAndFeel lookAndFeel;
    // Declared before page, so the page, which is built on this engine, is destroyed first.
    AudioEngine engine;
    std::unique_ptr<TargetPanel> page;
    std::vector<std::pair<std::vector<float>, std::vector<float>>> applied;
};
} // namespace

TEST_F (TargetPanelTest, OpensOnHarmanInCarAtZeroTiltShownOnTheChart)
{
    EXPECT_EQ (page->curveFreqs, targetCurveGrid ());
    std::vector<float> harman;
    harmanInCarCurve (harman, 0.0f);
    EXPECT_EQ (page->curveDb, harman);
    EXPECT_TRUE (page->chart->isTargetShown ());
    EXPECT_EQ (page->chart->getTargetFreqs (), page->curveFreqs);
    EXPECT_EQ (page->chart->getTargetDb (), page->curveDb);
    EXPECT_EQ (page->chart->minDb, -20.0f);
    EXPECT_EQ (page->chart->maxDb, 20.0f);
    EXPECT_EQ (page->chart->dbUpperLimit, 30.0f);

    EXPECT_EQ (page->curveBox.getText (), "Harman In-Car (default)");
    // The menu order differs from id order, so item index i is not id i+1, and the custom curve
    // sits last at index 10.
    const int ids[] = {1, 8, 2, 3, 9, 4, 10, 5, 6, 7, 11};
    ASSERT_EQ (page->curveBox.getNumItems (), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (page->curveBox.getItemId (i), ids[i]) << i;
    EXPECT_EQ (page->curveBox.getItemText (10), "Custom (Editable)");
    EXPECT_EQ (page->tiltLabel.getText (), "Tilt: 0.0 dB/oct");
    EXPECT_EQ (page->statusLabel.getText (), "");
    EXPECT_FALSE (page->customEditor->isVisible ());
    EXPECT_FALSE (page->resetButton.isVisible ());
    EXPECT_EQ (page->customEditor->numBands, 31);
    EXPECT_EQ (page->customEditor->maxDb, 15.0f);

    // The top row and the chart below it.
    EXPECT_EQ (page->curveBox.getBounds (), juce::Rectangle<int> (8, 8, 196, 34));
    EXPECT_EQ (page->applyButton.getBounds (), juce::Rectangle<int> (468, 8, 106, 34));
    // Without the custom editor the chart starts at y 48 and fills the page to a 6-pixel margin,
    // 1164 by 674 pixels.
    EXPECT_EQ (page->chart->getBounds (), juce::Rectangle<int> (6, 48, W - 12, H - 54));
}

TEST_F (TargetPanelTest, ChoosingACurveAndTiltRebuildsTheTarget)
{
    // (id, tilt, value at 20 Hz, 200 Hz, 2 kHz, 20 kHz) worked out from the curve formulas.
    struct Case
    {
        int id;
        double tilt;
        const char* tiltText;
        double at[4];
    };
    const Case cases[] = {
        {4, 0.0, "Tilt: 0.0 dB/oct", {11.397, 0.0, 0.0, -9.0}},
        {3, -1.0, "Tilt: -1.0 dB/oct", {5.644, 2.322, -1.0, -4.322}},
        {3, 3.0, "Tilt: 3.0 dB/oct", {-16.932, -6.966, 3.0, 12.966}},
        {10, 0.0, "Tilt: 0.0 dB/oct", {4.375, 4.615, -1.091, 5.644}},
        {2, 0.5, "Tilt: 0.5 dB/oct", {1.747 - 2.822, 1.25 - 1.161, 0.5, -12.0 + 2.161}},
    };
    const size_t index[] = {0, 100, 200, 300};
    for (const auto& c : cases)
    {
        choose (c.id);
        tilt (c.tilt);
        EXPECT_EQ (page->tiltLabel.getText (), c.tiltText);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR (page->curveDb[index[k]], c.at[k], 0.002) << c.id << " " << c.tilt << " " << k;
        // Every rebuild must reach the chart as well as the page's own vectors.
        EXPECT_EQ (page->chart->getTargetDb (), page->curveDb);
    }

    // Back to 0 from below reads 0.0, not -0.0.
    tilt (-0.1);
    EXPECT_EQ (page->tiltLabel.getText (), "Tilt: -0.1 dB/oct");
    tilt (0.0);
    EXPECT_EQ (page->tiltLabel.getText (), "Tilt: 0.0 dB/oct");
}

TEST_F (TargetPanelTest, ApplyHandsTheWholeCurveOnEveryTime)
{
    choose (9);
    tilt (-0.5);
    click (page->applyButton);
    ASSERT_EQ (applied.size (), 1u);
    EXPECT_EQ (applied[0].first.size (), 301u);
    EXPECT_EQ (applied[0].first, page->curveFreqs);
    EXPECT_EQ (applied[0].second, page->curveDb);
    // The house curve at 20 kHz is -5.322 plus tilt -0.5 times log2(20) = 4.322 octaves, about
    // -7.483.
    EXPECT_NEAR (applied[0].second[300], -5.322 - 0.5 * 4.322, 0.002);
    EXPECT_EQ (page->statusLabel.getText (), "Curve applied to RTA and Live EQ");

    click (page->applyButton);
    ASSERT_EQ (applied.size (), 2u);
    // A second Apply with no edit in between hands on an identical pair.
    EXPECT_EQ (applied[1], applied[0]);

    // Changing the curve does not hand it on; an empty receiver still confirms.
    choose (3);
    EXPECT_EQ (applied.size (), 2u);
    // With no receiver Apply must not fail and must still set the status text. The text is blanked
    // first so the check sees a fresh write.
    page->onCurveApplied = nullptr;
    page->statusLabel.setText ("", juce::dontSendNotification);
    click (page->applyButton);
    EXPECT_EQ (page->statusLabel.getText (), "Curve applied to RTA and Live EQ");
}

TEST_F (TargetPanelTest, CustomCurveIsEditedOnTheBarEditorAndKeptUntilReset)
{
    choose (11);
    ASSERT_TRUE (page->customEditor->isVisible ());
    EXPECT_TRUE (page->resetButton.isVisible ());
    // The custom layout puts Reset 18 high at y 50 and the editor 166 high at y 72. The chart then
    // runs from y 242 down to the same bottom margin as before.
    EXPECT_EQ (page->resetButton.getBounds (), juce::Rectangle<int> (8, 50, 76, 18));
    EXPECT_EQ (page->customEditor->getBounds (), juce::Rectangle<int> (6, 72, W - 12, 166));
    EXPECT_EQ (page->chart->getBounds (), juce::Rectangle<int> (6, 242, W - 12, H - 248));
    // A fresh custom curve with zero tilt is flat across all 301 points.
    EXPECT_EQ (page->curveDb, std::vector<float> (301, 0.0f));

    // Drag the 1 kHz handle up by a fifth of the editor's height: +6 of its 30 dB span.
    auto& editor = *page->customEditor;
    // The 1 kHz handle is band 17 at the 0 dB height. Moving 166/5 pixels up is a fifth of the
    // editor height; across its 30 dB span that is about +6 dB, and the 0.5 tolerance covers pixel
    // rounding.
    const juce::Point<float> handle{editor.xForBand (17), editor.yForGain (0.0f)};
    drag (editor, handle, handle.translated (0.0f, -166.0f / 5.0f));
    // The actual gain is read back and used for the expected shape, so the loop tests the
    // interpolation, not the rounding of the drag.
    const float gain = editor.gains[17];
    EXPECT_NEAR (gain, 6.0f, 0.5f);
    const auto& f = page->curveFreqs;
    for (size_t i = 0; i < f.size (); ++i)
    {
        double expected = 0.0;
        // This is the same log-frequency triangle as in the TargetCurves test, scaled to the
        // dragged gain.
        if (f[i] > 800.0f && f[i] < 1250.0f)
            expected = gain * (f[i] <= 1000.0f ? std::log (f[i] / 800.0) / std::log (1000.0 / 800.0)
                                               : std::log (1250.0 / f[i]) / std::log (1250.0 / 1000.0));
        EXPECT_NEAR (page->curveDb[i], expected, 1e-4) << f[i];
    }
    EXPECT_EQ (page->chart->getTargetDb (), page->curveDb);

    saveScreenshot (render (*page), "TargetPanel_custom");

    // Another curve and back: the edit is kept. The tilt survives Reset, the edit does not.
    choose (1);
    EXPECT_FALSE (page->customEditor->isVisible ());
    EXPECT_EQ (page->chart->getBounds ().getY (), 48);
    choose (11);
    // Switching away and back keeps the exact dragged gain.
    EXPECT_EQ (editor.gains[17], gain);
    tilt (1.0);
    // Reset zeroes the gains only. The tilt of 1 stays, so the curve becomes log2(f/1000), for
    // example -5.644 at 20 Hz.
    click (page->resetButton);
    EXPECT_EQ (editor.gains, std::vector<float> (31, 0.0f));
    EXPECT_EQ (page->tiltSlider.getValue (), 1.0);
    EXPECT_EQ (page->curveBox.getSelectedId (), 11);
    for (size_t i = 0; i < f.size (); ++i)
        EXPECT_NEAR (page->curveDb[i], std::log2 (f[i] / 1000.0), 1e-5) << f[i];
}

TEST_F (TargetPanelTest, DrawsTheTargetOnABlackPage)
{
    const auto image = render (*page);
    saveScreenshot (image, "TargetPanel");
    // x 2 lies in the margin left of the chart, so it shows the page's own background.
    EXPECT_TRUE (isNear (image.getPixelAt (2, H / 2), juce::Colour (0xff000000), 2));
    // The chart draws the target as its orange dashed overlay across the plot.
    const auto plot = page->chart->getPlotArea () + page->chart->getPosition ();
    // Requires more than 200 pixels within colour distance 40 of the overlay colour in the left
    // half of the plot.
    EXPECT_GT (countNear (image, plot.withWidth (plot.getWidth () / 2), juce::Colour (0xffff9f0a), 40), 200);
}
