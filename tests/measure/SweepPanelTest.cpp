/*
 * Tests the speaker-alignment page on its own, with no audio device opened. Each test feeds it
 * made-up results from `channel`, then checks the delay table, the advice text, the colours, the
 * chart traces, export and import, show and hide, the colour picker and the layout.
 * `setSweepResults` derives the displayed curves on a worker, so `load` pumps the message loop
 * until `isDerivingViews` is false before any test reads curves or traces. The last test uses its
 * own page with the real look and feel, because column widths depend on the fonts.
 */
#include "measure/SweepPanel.h"

#include "engine/AudioEngine.h"
#include "setup/SpeakerChannel.h"
#include "shell/VYRLookAndFeel.h"
#include "support/Gui.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Builds a synthetic result at 48 kHz with a 600-sample impulse. Its peak sits at sample 240,
// which is 240 * 1000 / 48000 = 5 ms into the excerpt, and a smaller echo sits at sample 250. The
// default 1025 bins span 0 to 24 kHz, so each bin is 24000 / 1024 = 23.4375 Hz wide.
SweepChannelResult channel (const char* id, float delayMs, float snrDb = 40.0f, bool positive = true,
                            bool certain = true, int bins = 1025)
{
    SweepChannelResult e;
    e.id = id;
    e.sampleRate = 48000.0;
    e.delayMs = delayMs;
    e.snrDb = snrDb;
    e.polarityPositive = positive;
    e.polarityCertain = certain;
    // The sign of the main peak follows `positive`, so an inverted result really carries a
    // negative impulse.
    e.ir.assign (600, 0.0f);
    e.ir[240] = positive ? 1.0f : -1.0f;
    e.ir[250] = 0.25f;
    e.magDb.resize ((size_t) bins);
    e.phaseDeg.resize ((size_t) bins);
    for (int k = 0; k < bins; ++k)
    {
        // A falling slope plus a sine ripple, so any smoothing changes the values and tests can
        // tell raw curves from smoothed ones.
        e.magDb[(size_t) k] = (float) (-0.01 * k + std::sin (k * 0.1));
        // fmod of a non-negative value lies in [0, 360), so subtracting 180 keeps every phase in
        // [-180, 180).
        e.phaseDeg[(size_t) k] = (float) std::fmod (k * 7.3, 360.0) - 180.0f;
    }
    return e;
}

// Each test gets a fresh page on an engine that is never given a device, so nothing here can play
// or record.
struct SweepPanelTest : public ::testing::Test
{
    AudioEngine engine;
    std::unique_ptr<SweepPanel> panel;
    void SetUp () override
    {
        panel = std::make_unique<SweepPanel> (engine);
        // This is the page's size at the default window, and the exact bounds in the layout test
        // hold only at this size.
        panel->setSize (1176, 728);
    }
    void TearDown () override { panel.reset (); }

    // Loads results as a session would and waits until their displayed curves are derived and drawn.
    void load (const std::vector<SweepChannelResult>& list)
    {
        panel->setSweepResults (list);
        waitForViews ();
    }
    void waitForViews ()
    {
        // Curves are derived off the message thread, so checking without pumping would read the
        // previous curves.
        testgui::pumpUntil ([this] { return !panel->isDerivingViews (); });
    }
};
} // namespace

TEST_F (SweepPanelTest, LayoutOfANormalPage)
{
    // The left column takes 4 px margin + 296 px width + 4 px gap, which puts the charts at x 304.
    // Their width of 868 ends at 1172, leaving a 4 px margin on the 1176 px page.
    EXPECT_EQ (panel->channelViewport.getHeight (), 450);
    EXPECT_EQ (panel->resultsTable.getBounds (), juce::Rectangle<int> (4, 532, 296, 140));
    EXPECT_EQ (panel->channelViewport.getWidth (), 296) << "the left column is as wide as the table";
    EXPECT_EQ (panel->impulseChart->getBounds (), juce::Rectangle<int> (304, 54, 868, 222));
    EXPECT_EQ (panel->frequencyChart->getHeight (), 222);
    EXPECT_EQ (panel->phaseChart->getHeight (), 222);
    EXPECT_EQ (panel->phaseChart->getBottom (), 724);
    EXPECT_EQ (panel->adviceLabel.getBottom (), 724);
    EXPECT_EQ (panel->resetButton.getBounds (), juce::Rectangle<int> (5, 5, 58, 26));
    // No call to `setActiveChannels` has been made yet, so the page shows a row for every known
    // channel.
    EXPECT_EQ (panel->rows.size (), 19u) << "every channel has a row until the active set arrives";
    // Shrinking the page below its content must still leave non-negative sizes.
    panel->setSize (100, 60); // a tiny page lays out without negative sizes
    EXPECT_GE (panel->phaseChart->getHeight (), 0);
}

TEST_F (SweepPanelTest, DelayTableReferenceAndAdvice)
{
    // With Auto reference the earliest channel (2.10) is Ref, and the others read their delay
    // minus it: 2.55 - 2.10 = +0.45 and 4.00 - 2.10 = +1.90.
    load ({channel ("fl_tw", 2.10f), channel ("fr_tw", 2.55f), channel ("sub_l", 4.00f)});
    const auto& rows = panel->tableModel.rows;
    ASSERT_EQ (rows.size (), 3u);
    EXPECT_EQ (rows[0].name, "FL Tweeter");
    EXPECT_EQ (rows[0].delay, "2.10ms");
    EXPECT_EQ (rows[0].vsRef, "Ref");
    EXPECT_EQ (rows[1].vsRef, "+0.45ms");
    EXPECT_EQ (rows[2].vsRef, "+1.90ms");
    // The advice is measured against the furthest channel, not the reference: 4.00 - 2.10 = 1.90
    // and 4.00 - 2.55 = 1.45. The furthest channel itself is told to stay at 0.
    EXPECT_EQ (panel->adviceLabel.getText (), "FL Tweeter: add +1.90ms DSP delay\n"
                                              "FR Tweeter: add +1.45ms DSP delay\n"
                                              "(Sub Left is furthest -- leave it at 0ms)");
    // The box holds Auto plus one item per measured channel, 1 + 3 = 4.
    EXPECT_EQ (panel->referenceBox.getNumItems (), 4);
    EXPECT_EQ (panel->referenceBox.getItemText (0), "Auto (min delay)");

    // The later channel as reference: the earlier reads negative; the advice does not change.
    panel->referenceBox.setSelectedId (3, juce::sendNotificationSync);
    // Selected id 3 is the third item, the second channel fr_tw. fl_tw then reads 2.10 - 2.55 =
    // -0.45, while the advice, tied to the furthest channel, stays the same.
    EXPECT_EQ (panel->referenceId, "fr_tw");
    EXPECT_EQ (panel->tableModel.rows[0].vsRef, "-0.45ms");
    EXPECT_EQ (panel->tableModel.rows[1].vsRef, "Ref");
    EXPECT_TRUE (panel->adviceLabel.getText ().startsWith ("FL Tweeter: add +1.90ms"));

    // A reference that is no longer measured falls back to Auto.
    panel->resetButton.triggerClick ();
    // The button's click is delivered through the message loop, so the loop must run before the
    // reset is visible.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_TRUE (panel->tableModel.rows.empty ());
    EXPECT_EQ (panel->referenceBox.getSelectedId (), 1);
    EXPECT_TRUE (panel->referenceId.isEmpty ());
    EXPECT_TRUE (panel->adviceLabel.getText ().isEmpty ());
}

TEST_F (SweepPanelTest, AdviceEmptyWithinATenthOfAMillisecondAndTiesPickTheFirstId)
{
    // The spread is 3.05 - 3.00 = 0.05 ms, under the tenth-of-a-millisecond threshold, so no
    // advice is given.
    load ({channel ("fr_tw", 3.00f), channel ("fl_tw", 3.05f)});
    EXPECT_TRUE (panel->adviceLabel.getText ().isEmpty ());
    // fr_tw comes first in the list, yet fl_tw takes the first row and the reference on the tie,
    // so input order does not decide it.
    load ({channel ("fr_tw", 3.00f), channel ("fl_tw", 3.00f), channel ("sub_l", 4.0f)});
    EXPECT_EQ (panel->tableModel.rows[0].id, "fl_tw");
    EXPECT_EQ (panel->tableModel.rows[0].vsRef, "Ref");
}

TEST_F (SweepPanelTest, PolarityAndSnrTexts)
{
    auto unsure = channel ("fr_tw", 1.0f, 15.0f, false, false);
    // The first row is inverted and certain with SNR 5.0, the second undecidable at SNR 15.0, and
    // the third positive at 15.1. SNR 15.0 is amber and 15.1 green, so the amber band includes
    // 15.0.
    load ({channel ("fl_tw", 1.0f, 5.0f, false, true), unsure, channel ("sub_l", 1.0f, 15.1f)});
    const auto& rows = panel->tableModel.rows;
    EXPECT_EQ (rows[0].polarity, juce::String::fromUTF8 ("역상"));
    EXPECT_EQ (rows[1].polarity, juce::String::fromUTF8 ("판정 불가"));
    EXPECT_EQ (rows[2].polarity, juce::String::fromUTF8 ("정상"));
    EXPECT_EQ (rows[0].snr, "5.0");

    // Colours by drawing the cells.
    auto cellColour = [&] (int row, int column)
    {
        // Paints one cell alone into a transparent image, so the only opaque pixels are the cell's
        // text.
        juce::Image img (juce::Image::ARGB, 80, 24, true);
        {
            juce::Graphics g (img);
            panel->tableModel.paintCell (g, row, column, 80, 24, false);
        }
        // The strongest pixel of the text.
        juce::Colour best;
        // Antialiased edges are partly transparent, so the most opaque pixel carries the text's
        // true colour. Alpha is reset so that only RGB is compared.
        float bestAlpha = 0.0f;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 80; ++x)
                if (img.getPixelAt (x, y).getFloatAlpha () > bestAlpha)
                {
                    bestAlpha = img.getPixelAt (x, y).getFloatAlpha ();
                    best = img.getPixelAt (x, y);
                }
        return best.withAlpha (1.0f);
    };
    // Allows 3 levels per channel for rounding in the renderer.
    auto near = [] (juce::Colour a, juce::uint32 expected)
    {
        const juce::Colour b (expected);
        return std::abs (a.getRed () - b.getRed ()) <= 3 && std::abs (a.getGreen () - b.getGreen ()) <= 3 &&
               std::abs (a.getBlue () - b.getBlue ()) <= 3;
    };
    EXPECT_TRUE (near (cellColour (0, 5), 0xfff87171)) << "inverted and certain: red";
    EXPECT_TRUE (near (cellColour (1, 5), 0xfffbbf24)) << "undecidable: amber";
    EXPECT_TRUE (near (cellColour (2, 5), 0xff34d399));
    EXPECT_TRUE (near (cellColour (0, 4), 0xfff87171)) << "SNR 5.0 is red";
    EXPECT_TRUE (near (cellColour (1, 4), 0xfffbbf24)) << "SNR 15.0 is amber";
    EXPECT_TRUE (near (cellColour (2, 4), 0xff34d399));
    // Column 2 is the delay column, drawn in blue.
    EXPECT_TRUE (near (cellColour (0, 2), 0xff60a5fa));
}

TEST_F (SweepPanelTest, ExportImportRoundTripIsExact)
{
    auto a = channel ("fl_tw", 2.345f, 41.7f, true, true);
    auto b = channel ("zz_custom", -1.25f, 12.5f, false, false, 513);
    auto empty = channel ("fr_tw", 3.0f);
    // With its magnitude cleared, this result can be neither smoothed nor drawn in full.
    empty.magDb.clear ();
    load ({a, b, empty});
    EXPECT_EQ (panel->getResults ().size (), 3u) << "an element with empty curves is stored";
    EXPECT_EQ (panel->tableModel.rows.size (), 3u);

    const auto out = panel->getSweepResults ();
    // The page keeps the element with empty curves, but the export drops it, so 3 stored results
    // give 2 exported ones.
    ASSERT_EQ (out.size (), 2u) << "and left out of the export";
    EXPECT_EQ (out[0].id, "fl_tw");
    EXPECT_EQ (out[0].name, "FL Tweeter");
    EXPECT_EQ (out[0].colour, 0xff00ffc8u);
    EXPECT_EQ (out[1].id, "zz_custom");
    EXPECT_EQ (out[1].name, "zz_custom") << "unknown ids keep their id as name";
    // A known id takes the name and colour of its channel entry. An unknown id falls back to its
    // own id and opaque white.
    EXPECT_EQ (out[1].colour, 0xffffffffu);
    for (const auto* pair : {&out[0], &out[1]})
    {
        const auto& src = pair->id == "fl_tw" ? a : b;
        EXPECT_EQ (pair->ir, src.ir);
        EXPECT_EQ (pair->magDb, src.magDb);
        EXPECT_EQ (pair->phaseDeg, src.phaseDeg);
        EXPECT_EQ (pair->sampleRate, src.sampleRate);
        EXPECT_EQ (pair->delayMs, src.delayMs);
        EXPECT_EQ (pair->snrDb, src.snrDb);
        EXPECT_EQ (pair->polarityPositive, src.polarityPositive);
        EXPECT_EQ (pair->polarityCertain, src.polarityCertain);
    }
    // The display curves are the smoothed ones, the export the raw ones.
    EXPECT_NE (panel->getResults ().at ("fl_tw").magDb, a.magDb);

    // A second round trip changes nothing.
    load (out);
    // Loading an export and exporting again must reproduce the raw curves bit for bit.
    const auto again = panel->getSweepResults ();
    ASSERT_EQ (again.size (), 2u);
    EXPECT_EQ (again[0].magDb, out[0].magDb);
    EXPECT_EQ (again[1].phaseDeg, out[1].phaseDeg);
}

TEST_F (SweepPanelTest, ImportRepairsRatesAndNumbersNoChartCanUse)
{
    const double nan = std::numeric_limits<double>::quiet_NaN ();
    struct Case
    {
        double rate;
        double expectedRate;
    };
    // A rate that is zero, negative, NaN or infinite is replaced by 48 kHz, and a valid 96 kHz is
    // kept.
    for (auto c : {Case{0.0, 48000.0}, Case{-44100.0, 48000.0}, Case{nan, 48000.0},
                   Case{std::numeric_limits<double>::infinity (), 48000.0}, Case{96000.0, 96000.0}})
    {
        auto e = channel ("fl_tw", 1.0f);
        e.sampleRate = c.rate;
        e.delayMs = std::numeric_limits<float>::quiet_NaN ();
        e.snrDb = -std::numeric_limits<float>::infinity ();
        load ({e});
        const auto& r = panel->getResults ().at ("fl_tw");
        EXPECT_EQ (r.sampleRate, c.expectedRate);
        EXPECT_EQ (r.delayMs, 0.0f);
        EXPECT_EQ (r.snrDb, 0.0f);
        // Arrival comes from the impulse's peak index, not from the stored delay: 240 samples is 5
        // ms at 48 kHz.
        EXPECT_FLOAT_EQ (r.arrivalMs, (float) (240 * 1000.0 / c.expectedRate));
        for (float x : panel->impulseChart->getTraces ().at ("fl_tw").x)
            ASSERT_TRUE (std::isfinite (x));
    }
}

TEST_F (SweepPanelTest, ChartsPlaceEachPeakAtItsDelayMinusTheOffset)
{
    load ({channel ("fl_tw", 3.0f), channel ("sub_l", 5.0f)});
    const auto& t = panel->impulseChart->getTraces ().at ("fl_tw");
    // The impulse's x axis is shifted so that the peak sample lands exactly at the channel's
    // delay, here 3 ms.
    EXPECT_NEAR (t.x[240], 3.0f, 1e-5f);
    EXPECT_EQ (t.y[240], 1.0f);
    // Bin 0 (DC) has no place on a log frequency axis, so 1025 bins give 1024 points, the first at
    // 24000 / 1024 Hz.
    EXPECT_EQ (panel->frequencyChart->getTraces ().at ("sub_l").x.size (), 1024u) << "bin 0 is left out";
    EXPECT_NEAR (panel->frequencyChart->getTraces ().at ("sub_l").x[0], 24000.0f / 1024.0f, 1e-3f);

    // The offset is subtracted from every impulse time, so the 3 ms peak moves to 3 - 2 = 1 ms.
    panel->zeroOffsetSlider.setValue (2.0, juce::sendNotificationSync);
    EXPECT_NEAR (panel->impulseChart->getTraces ().at ("fl_tw").x[240], 1.0f, 1e-5f);

    // Auto offset chose 3.0 here, the earlier of the two delays, which puts that peak at 0.
    panel->autoOffsetButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    EXPECT_DOUBLE_EQ (panel->zeroOffsetSlider.getValue (), 3.0);
    EXPECT_NEAR (panel->impulseChart->getTraces ().at ("fl_tw").x[240], 0.0f, 1e-4f);

    panel->zeroButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    EXPECT_DOUBLE_EQ (panel->zeroOffsetSlider.getValue (), 0.0);

    // A peak far outside the view brings the view to it.
    load ({channel ("fl_tw", 300.0f)});
    // The view widens to include 42.5 ms on each side of a 300 ms peak instead of leaving it off
    // screen.
    EXPECT_LE (panel->impulseChart->getXMin (), 300.0f - 42.5f);
    EXPECT_GE (panel->impulseChart->getXMax (), 300.0f + 42.5f);
}

// A zero-offset step moves the impulse traces alone: the magnitude and phase charts keep their traces and
// the outlines built for them, so the repaint after a step rebuilds none of them.
TEST_F (SweepPanelTest, ZeroOffsetStepKeepsTheResponseOutlines)
{
    load ({channel ("fl_tw", 3.0f), channel ("sub_l", 5.0f), channel ("zz_custom", 4.0f)});
    testgui::render (*panel);
    const int frequencyBuilds = panel->frequencyChart->getOutlineBuilds ();
    const int phaseBuilds = panel->phaseChart->getOutlineBuilds ();
    const int impulseBuilds = panel->impulseChart->getOutlineBuilds ();
    // The first render builds one outline per trace: 3 channels give 3 builds in each chart.
    ASSERT_EQ (frequencyBuilds, 3);
    ASSERT_EQ (phaseBuilds, 3);
    ASSERT_EQ (impulseBuilds, 3);

    for (double offset : {0.1, 0.2, 0.3})
    {
        panel->zeroOffsetSlider.setValue (offset, juce::sendNotificationSync);
        testgui::render (*panel);
    }
    EXPECT_EQ (panel->frequencyChart->getOutlineBuilds (), frequencyBuilds);
    EXPECT_EQ (panel->phaseChart->getOutlineBuilds (), phaseBuilds);
    // Three offset steps times three impulse traces give 9 more impulse builds, while the response
    // charts build none.
    EXPECT_EQ (panel->impulseChart->getOutlineBuilds (), impulseBuilds + 9) << "each step redraws every impulse";
    // The last step leaves an offset of 0.3, so the peak at 3.0 reads 2.7.
    EXPECT_NEAR (panel->impulseChart->getTraces ().at ("fl_tw").x[240], 2.7f, 1e-4f);
    EXPECT_EQ (panel->frequencyChart->getTraces ().size (), 3u);
    EXPECT_EQ (panel->phaseChart->getTraces ().size (), 3u);
}

// A smoothing change hands the work to a worker and returns; the curves and the charts follow, for the
// last setting chosen.
TEST_F (SweepPanelTest, SmoothingChangeIsDerivedOffTheMessageThread)
{
    const auto e = channel ("fl_tw", 3.0f);
    load ({e});
    const auto sixth = panel->getResults ().at ("fl_tw").magDb;
    ASSERT_NE (sixth, e.magDb);

    // The change only starts a worker. Until the worker finishes, the displayed curve keeps its
    // previous values.
    panel->smoothingBox.setSelectedId (4, juce::sendNotificationSync); // 1/3 oct
    EXPECT_TRUE (panel->isDerivingViews ());
    EXPECT_EQ (panel->getResults ().at ("fl_tw").magDb, sixth) << "nothing changes until the worker is done";
    // A second change before the first arrives: the final curve must match this later choice,
    // None, which shows the raw magnitude.
    panel->smoothingBox.setSelectedId (6, juce::sendNotificationSync); // None, before the 1/3 octave arrives
    waitForViews ();
    EXPECT_EQ (panel->getResults ().at ("fl_tw").magDb, e.magDb);
    const auto& drawn = panel->frequencyChart->getTraces ().at ("fl_tw").y;
    // The frequency chart omits bin 0, so its drawn values are the magnitude from index 1 onward.
    EXPECT_EQ (drawn, std::vector<float> (e.magDb.begin () + 1, e.magDb.end ()));

    // Reset while a derivation runs: nothing comes back.
    panel->smoothingBox.setSelectedId (3, juce::sendNotificationSync);
    // A reset while a derivation is in flight must also discard that derivation's result, or the
    // cleared charts would fill again.
    panel->resetButton.triggerClick ();
    testgui::pump (20);
    waitForViews ();
    EXPECT_TRUE (panel->getResults ().empty ());
    EXPECT_TRUE (panel->frequencyChart->getTraces ().empty ());
    EXPECT_TRUE (panel->phaseChart->getTraces ().empty ());
}

TEST_F (SweepPanelTest, ShowHideAndAllOff)
{
    // Only the active channels get rows, so sub_l's result below has no row of its own.
    panel->setActiveChannels ({"fl_tw", "fr_tw"});
    ASSERT_EQ (panel->rows.size (), 2u);
    load ({channel ("fl_tw", 3.0f), channel ("sub_l", 5.0f)});

    auto* row = panel->rows.at ("fl_tw");
    row->showButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    // After one click the channel is hidden, in the stored result and in every chart trace alike.
    EXPECT_FALSE (row->showButton.getToggleState ());
    EXPECT_EQ (row->showButton.getButtonText (), "Hide");
    EXPECT_FALSE (panel->getResults ().at ("fl_tw").visible);
    EXPECT_FALSE (panel->phaseChart->getTraces ().at ("fl_tw").visible);

    panel->allOffButton->triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    // All OFF reaches every result, including sub_l, which has no row to click.
    EXPECT_FALSE (panel->getResults ().at ("sub_l").visible) << "results without a row follow All OFF too";
    EXPECT_EQ (panel->rows.at ("fr_tw")->showButton.getButtonText (), "Hide");
    panel->allOnButton->triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_TRUE (panel->getResults ().at ("fl_tw").visible);
    EXPECT_TRUE (panel->impulseChart->getTraces ().at ("fl_tw").visible);
    EXPECT_EQ (row->showButton.getButtonText (), "Show");

    // Deactivating keeps the result; reactivating gives a fresh row.
    panel->setActiveChannels ({"fr_tw"});
    // Dropping fl_tw from the active set removes its row but keeps its result, so the table still
    // lists both results.
    EXPECT_EQ (panel->getResults ().count ("fl_tw"), 1u);
    EXPECT_EQ (panel->tableModel.rows.size (), 2u);
}

TEST_F (SweepPanelTest, SmoothingAndPhaseModeDeriveTheDisplayCurves)
{
    auto e = channel ("fl_tw", 3.0f);
    load ({e});
    panel->smoothingBox.setSelectedId (6, juce::sendNotificationSync); // None
    waitForViews ();
    EXPECT_EQ (panel->getResults ().at ("fl_tw").magDb, e.magDb);
    EXPECT_EQ (panel->getResults ().at ("fl_tw").phaseDeg, e.phaseDeg);

    panel->smoothingBox.setSelectedId (4, juce::sendNotificationSync); // 1/3 oct
    panel->phaseModeBox.setSelectedId (2, juce::sendNotificationSync); // raw phase: magnitude smoothed, phase not
    waitForViews ();
    const auto& r = panel->getResults ().at ("fl_tw");
    EXPECT_NE (r.magDb, e.magDb);
    // With 1/3-octave smoothing, bin 0 ends up equal to bin 1.
    EXPECT_EQ (r.magDb[0], r.magDb[1]);
    // The phase gets the excerpt's delay back: 5 ms at bin k adds -360 * f * 0.005 degrees.
    const double f = 100 * 24000.0 / 1024.0;
    // At bin 100, f = 2343.75 Hz, so the 5 ms term is 360 * 2343.75 * 0.005 = 4218.75 degrees. The
    // sum is then wrapped into [-180, 180) the same way the helper builds its phases.
    double expected = std::fmod (e.phaseDeg[100] - 360.0 * f * 0.005 + 180.0, 360.0);
    if (expected < 0)
        expected += 360.0;
    EXPECT_NEAR (r.phaseDeg[100], expected - 180.0, 1e-2);
}

TEST_F (SweepPanelTest, ColourPickerRecoloursTheRowChartsAndExport)
{
    panel->setActiveChannels ({"fl_tw"});
    load ({channel ("fl_tw", 3.0f)});
    auto* row = panel->rows.at ("fl_tw");
    // The swatch opens its editor asynchronously, so the loop runs before the search.
    row->swatch.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (100);

    juce::ColourSelector* selector = nullptr;
    juce::CallOutBox* callOut = nullptr;
    // The call-out is a top-level desktop window, not a child of the page, so it is found by
    // scanning the desktop's components.
    for (int i = 0; i < juce::Desktop::getInstance ().getNumComponents () && selector == nullptr; ++i)
        if ((callOut = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance ().getComponent (i))) != nullptr)
            for (auto* child : callOut->getChildren ())
                if ((selector = dynamic_cast<juce::ColourSelector*> (child)) != nullptr)
                    break;
    ASSERT_NE (selector, nullptr) << "the swatch opens a call-out with a colour selector";
    EXPECT_EQ (selector->getWidth (), 260);
    EXPECT_EQ (selector->getCurrentColour (), juce::Colour (0xff00ffc8));

    // A half-transparent choice tests that the page stores the colour opaque.
    selector->setCurrentColour (juce::Colour (0x80123456), juce::sendNotificationAsync);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
    const juce::Colour picked (0xff123456); // alpha forced opaque
    EXPECT_EQ (panel->getChannelColour ("fl_tw"), picked);
    EXPECT_EQ (row->swatch.findColour (juce::TextButton::buttonColourId), picked);
    EXPECT_EQ (row->showButton.findColour (juce::TextButton::textColourOffId), picked);
    EXPECT_EQ (panel->impulseChart->getTraces ().at ("fl_tw").colour, picked);
    EXPECT_EQ (panel->tableModel.rows[0].colour, picked);
    EXPECT_EQ (panel->getSweepResults ()[0].colour, picked.getARGB ());
    // The call-out is dismissed and deleted before teardown destroys the page.
    callOut->dismiss ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
}

TEST_F (SweepPanelTest, AdviceForManyChannelsIsNotCutOff)
{
    // Five channels ahead of the furthest: six lines, the last one long enough to wrap.
    load ({channel ("fl_tw", 1.0f), channel ("fl_wf", 1.5f), channel ("fr_tw", 2.0f), channel ("fr_wf", 2.5f),
           channel ("sub_c", 3.0f), channel ("sub_l", 4.0f)});
    ASSERT_TRUE (panel->adviceLabel.getText ().endsWith ("(Sub Left is furthest -- leave it at 0ms)"));
    // Counts pixels in the advice's amber text colour, red above 120, green above 80 and blue
    // below 60, as a measure of how much text is drawn.
    auto amberPixels = [] (const juce::Image& img)
    {
        int n = 0;
        for (int y = 0; y < img.getHeight (); ++y)
            for (int x = 0; x < img.getWidth (); ++x)
            {
                const auto c = img.getPixelAt (x, y);
                n += (c.getRed () > 120 && c.getGreen () > 80 && c.getBlue () < 60) ? 1 : 0;
            }
        return n;
    };
    auto& label = panel->adviceLabel;
    // The label is drawn at its real size, then at 400 px high where nothing can be clipped. At
    // least 98% of the taller label's amber pixels must also appear at the real size.
    const int inPlace = amberPixels (label.createComponentSnapshot (label.getLocalBounds ()));
    label.setSize (label.getWidth (), 400); // the same type with room to spare
    const int whole = amberPixels (label.createComponentSnapshot (label.getLocalBounds ()));
    EXPECT_GT (whole, 200);
    EXPECT_GE (inPlace, whole * 98 / 100) << "every line is inside the label at " << label.getFont ().getHeight ();
    // The text may shrink to fit, but not below 8 px. The tooltip carries the full text as well.
    EXPECT_GE (label.getFont ().getHeight (), 8.0f);
    EXPECT_EQ (label.getTooltip (), label.getText ());

    // Three lines keep the full size.
    load ({channel ("fl_tw", 1.0f), channel ("sub_l", 4.0f)});
    // With only three lines the text fits at its normal 11 px size.
    EXPECT_EQ (panel->adviceLabel.getFont ().getHeight (), 11.0f);
}

// The page at the default 1440 x 900 window is 1176 x 728, at the smallest window (1100 x 700) 836 x 528:
// at both every column of the results table is wide enough for the longest text it shows, with the
// look and feel's fonts, and the table does not scroll sideways, with a vertical scroll bar or without.
// Only a page narrower still gives the table less and lets it scroll.
TEST (SweepPanelTable, FiveColumnsFitTheTableAtTheDefaultWindow)
{
    // Column widths are checked against real text widths, so the page needs the installed faces
    // and the look and feel.
    vyrfonts::installDefaultFaces ();
    VYRLookAndFeel lookAndFeel;
    AudioEngine engine;
    SweepPanel panel (engine);
    panel.setLookAndFeel (&lookAndFeel);

    // The widest texts of each column: every channel name, delays of up to 20 ms either side of the
    // reference, a two-digit SNR and the three verdicts.
    std::vector<juce::StringArray> texts (6);
    for (const auto& ch : SPEAKER_CHANNELS)
        texts[1].add (ch.name);
    texts[2] = {"19.99ms", "0.00ms"};
    texts[3] = {"Ref", "+19.99ms", "-19.99ms"};
    texts[4] = {"99.9", "-9.9"};
    texts[5] = {juce::String::fromUTF8 ("정상"), juce::String::fromUTF8 ("역상"), juce::String::fromUTF8 ("판정 불가")};

    auto& header = panel.resultsTable.getHeader ();
    // Cells draw at 10 px, and headers at half the header height in bold.
    const juce::Font cellFont (10.0f);
    const juce::Font headerFont ((float) header.getHeight () * 0.5f, juce::Font::bold); // the look and feel's
    for (int id = 1; id <= 5; ++id)
    {
        const int width = header.getColumnWidth (id);
        // A cell draws from x 4 to its right edge; a header title 4 px in from both edges.
        for (const auto& t : texts[(size_t) id])
            EXPECT_LE (std::ceil (cellFont.getStringWidthFloat (t)), width - 4) << t << " in column " << id;
        const auto title = header.getColumnName (id);
        EXPECT_LE (std::ceil (headerFont.getStringWidthFloat (title)), width - 8) << title;
    }

    auto results = [] (int n)
    {
        std::vector<SweepChannelResult> list;
        // Takes the first n channels from the channel list, with delays of 1, 2, 3 ms and so on.
        for (int i = 0; i < n; ++i)
            list.push_back (channel (SPEAKER_CHANNELS[(size_t) i].id.toRawUTF8 (), 1.0f + (float) i));
        return list;
    };
    struct Case
    {
        int width, height, results;
        bool fits;
    };
    // The two window sizes give pages of 1176 x 728 and 836 x 528. Eight results are more than
    // four, so the table gains a vertical scroll bar, which must not push the columns into
    // sideways scrolling. The 600 px page gives the table too little width to fit them.
    for (const auto& c :
         {Case{1176, 728, 3, true}, Case{1176, 728, 8, true}, Case{836, 528, 8, true}, Case{600, 528, 3, false}})
    {
        panel.setSize (c.width, c.height);
        panel.setSweepResults (results (c.results));
        auto* view = panel.resultsTable.getViewport ();
        const bool scrollsDown = view->canScrollVertically ();
        // The table scrolls vertically only when more than four results are listed.
        EXPECT_EQ (scrollsDown, c.results > 4) << c.width << " x " << c.height << " with " << c.results;
        EXPECT_EQ (!view->canScrollHorizontally (), c.fits) << c.width << " x " << c.height << " with " << c.results;
        EXPECT_EQ (header.getTotalWidth () <= view->getMaximumVisibleWidth (), c.fits) << c.width;
        if (c.fits)
            EXPECT_GE (panel.impulseChart->getWidth (), 400) << "the charts keep most of the page";
    }
    panel.setLookAndFeel (nullptr);
}
