// Two channels measured on the time-alignment page of the whole program on the simulated car,
// then aligned on the crossover-alignment page.

#include "support/Gui.h"
#include "support/SimCarWindow.h"

#include <gtest/gtest.h>

namespace
{
// Identical paths but for their delay (and the last one's polarity).
SimScene testCar ()
{
    SimScene s = SimScene::plainCar ();
    s.speakers = {SimSpeaker::plain ("FL", 3.00, 0.5f), SimSpeaker::plain ("FR", 3.50, 0.5f),
                  SimSpeaker::plain ("FLW", 3.00, 0.5f, true)};
    s.outputSpeaker = {{0, 1}};
    s.noise.levelDb = -90.0f;
    return s;
}

class XoverAlignEndToEnd : public testgui::SimCarWindow
{
protected:
    SimScene scene () const override { return testCar (); }

    // Measures one row of the time-alignment page on a device output (1-based).
    bool measure (const juce::String& id, int output)
    {
        auto& sweep = *mc->sweepPanel;
        sweep.outputBox.setSelectedId (output + 1, juce::sendNotificationSync);
        if (sweep.rows.count (id) != 1)
            return false;
        sweep.rows.at (id)->measureButton.triggerClick ();
        testgui::pump (20);
        // Recorded, then analysed on the page's worker and shown.
        while (sweep.isMeasuring () || sweep.isAnalysing ())
            testgui::pump (10);
        testgui::pump (50);
        return true;
    }

    juce::String autoAlign ()
    {
        auto& page = *mc->xoverAlignPanel;
        testgui::findButton (page, "Auto Align")->triggerClick ();
        testgui::pump (20);
        return page.resultLabel.getText ();
    }
};
} // namespace

TEST_F (XoverAlignEndToEnd, IdenticalPathsAlignAtZeroAndAnInvertedOneAsInverted)
{
    mc->showPanel ("channels");
    for (const char* id : {"fl_tw", "fr_tw", "fl_wf"})
        switchOn (id);
    mc->showPanel ("sweep");
    mc->sweepPanel->lengthBox.setSelectedId (1, juce::sendNotificationSync); // 0.5 s sweeps
    ASSERT_TRUE (measure ("fl_tw", 1));
    ASSERT_TRUE (measure ("fr_tw", 2));
    const auto results = mc->sweepPanel->getSweepResults ();
    ASSERT_EQ (results.size (), 2u);
    EXPECT_NEAR (results[0].delayMs, 3.00f, 0.02f);
    EXPECT_NEAR (results[1].delayMs, 3.50f, 0.02f);

    // Showing the page pulls both channels; each one's own arrival is removed, so identical paths
    // need no delay although one sounds 0.5 ms later.
    mc->showPanel ("xoveralign");
    auto& page = *mc->xoverAlignPanel;
    ASSERT_EQ (page.measured.size (), 2u);
    EXPECT_EQ (page.channelACombo.getText (), "FL Tweeter");
    EXPECT_EQ (page.channelBCombo.getText (), "FR Tweeter");
    EXPECT_TRUE (page.resultLabel.getText ().startsWith (juce::String::fromUTF8 ("겹침 대역 ")))
        << page.resultLabel.getText ();
    auto text = autoAlign ();
    EXPECT_TRUE (text.startsWith (juce::String::fromUTF8 ("권장: FR Tweeter 에 지연 0.00 ms (극성 그대로)"))) << text;
    EXPECT_TRUE (text.endsWith (juce::String::fromUTF8 ("합산 +0.0 dB"))) << text;
    EXPECT_FALSE (page.invertB);
    testgui::saveScreenshot (testgui::render (*mc), "xover_align_end_to_end.png");

    // A third channel on an inverted path sorts between the two: A and B stay on their names.
    mc->showPanel ("sweep");
    SimulatedAudio::get ().patchOutput (1, 2);
    ASSERT_TRUE (measure ("fl_wf", 2));
    mc->showPanel ("xoveralign");
    ASSERT_EQ (page.measured.size (), 3u);
    EXPECT_EQ (page.channelACombo.getText (), "FL Tweeter");
    EXPECT_EQ (page.channelBCombo.getText (), "FR Tweeter");
    EXPECT_EQ (page.channelBCombo.getSelectedId (), 3);

    for (size_t i = 0; i < page.measured.size (); ++i)
        if (page.measured[i].id == "fl_wf")
            page.channelBCombo.setSelectedId ((int) i + 1, juce::sendNotificationSync);
    text = autoAlign ();
    EXPECT_TRUE (text.startsWith (juce::String::fromUTF8 ("권장: FL Woofer 에 지연 0.00 ms + 극성 반전"))) << text;
    EXPECT_TRUE (page.invertB);
    EXPECT_TRUE (page.polarityButton.getToggleState ());
    testgui::saveScreenshot (testgui::render (*mc), "xover_align_end_to_end_inverted.png");
}
