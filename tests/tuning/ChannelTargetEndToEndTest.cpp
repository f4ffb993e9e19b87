// A tweeter of the simulated car scored on the channel-target page from the page's own pink
// noise and from its stored sweep of the same output, then its corrections sent to the live EQ.

#include "engine/OutputChain.h"
#include "support/Gui.h"
#include "support/SimCarWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>

namespace
{
void click (juce::Button& b)
{
    b.triggerClick ();
    for (int round = 0; round < 2; ++round)
    {
        std::atomic<bool> done{false};
        juce::MessageManager::callAsync ([&done] { done = true; });
        while (!done)
            testgui::pump (2);
    }
}

class ChannelTargetEndToEnd : public testgui::SimCarWindow
{
protected:
    SimScene scene () const override
    {
        auto car = SimScene::plainCar ();
        car.noise.levelDb = -90.0f;
        return car;
    }

    // Measures one row of the time-alignment page on a device output (1-based); waits for it to finish.
    void measureSweep (const juce::String& id, int output)
    {
        auto& sweep = *mc->sweepPanel;
        sweep.outputBox.setSelectedId (output + 1, juce::sendNotificationSync);
        ASSERT_EQ (sweep.rows.count (id), 1u);
        sweep.rows.at (id)->measureButton.triggerClick ();
        testgui::pump (20);
        // The recording is analysed on a worker after the sweep has played.
        while (sweep.getSweepResults ().empty ())
            testgui::pump (10);
    }
};
} // namespace

TEST_F (ChannelTargetEndToEnd, PinkNoiseScoresATweeterAsItsSweepDoes)
{
    mc->showPanel ("channels");
    switchOn ("fl_tw");
    mc->showPanel ("sweep");
    mc->sweepPanel->lengthBox.setSelectedId (2, juce::sendNotificationSync); // 1 s sweep
    measureSweep ("fl_tw", 1);
    ASSERT_EQ (mc->sweepPanel->getSweepResults ().size (), 1u);

    // A flat target, and a 2.5 kHz high-pass on the tweeter in the crossover settings.
    std::vector<float> freqs, levels;
    for (int i = 0; i <= 300; ++i)
    {
        freqs.push_back (20.0f * std::pow (1000.0f, (float) i / 300.0f));
        levels.push_back (0.0f);
    }
    mc->targetPanel->onCurveApplied (freqs, levels);
    auto& page = *mc->channelTargetPanel;
    page.getChannelBand = [] (const juce::String& id, ChannelTarget::Band& out)
    {
        if (id != "fl_tw")
            return false;
        out.hpHz = 2500.0f;
        return true;
    };

    mc->showPanel ("channel_target");
    ASSERT_EQ (page.selection, std::set<juce::String>{"fl_tw"});
    ASSERT_TRUE (page.analysis.result.valid);
    EXPECT_FALSE (page.analysis.liveSource);
    EXPECT_NEAR (page.analysis.result.loHz, 3149.8f, 0.5f);
    const float sweepScore = page.analysis.result.score;

    // Only output 1 plays: one door.
    page.outputBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (page.outputMask.load (), 1);
    click (page.playButton);
    ASSERT_TRUE (page.playing.load ());
    const auto key = page.selectionKey ();
    while (page.liveRecords[key].signalFrames < 36)
        testgui::pump (5);
    EXPECT_EQ (page.liveRecords[key].noiseFrames, 20);
    ASSERT_TRUE (page.analysis.liveSource);
    ASSERT_TRUE (page.analysis.result.valid);
    const float liveScore = page.analysis.result.score;
    // Truth: the flat path scored in the same band against the same target.
    std::vector<float> tf, td;
    buildChannelTarget (freqs, levels, page.analysis.band, {}, 48000.0, tf, td);
    const float truth = scoreAgainstTarget (std::vector<float> (8193, 0.0f), 48000.0, tf, td, page.analysis.band).score;
    EXPECT_NEAR (liveScore, truth, 2.0f);
    // The sweep ends at 20 kHz, so the top band of its response reads a few dB low and costs it a few points.
    EXPECT_NEAR (liveScore, sweepScore, 5.0f);
    EXPECT_GT (page.analysis.snrDb, 30.0f);
    EXPECT_TRUE (
        page.infoLabel.getText ().startsWith (juce::String::fromUTF8 ("핑크노이즈 실시간 · 크로스오버 설정 기준")));

    // The same recording scored without the tilt compensation falls far behind.
    const auto& rec = page.liveRecords[key];
    const auto raw = scoreAgainstTarget (rec.signalDb, rec.sampleRate, tf, td, page.analysis.band);
    EXPECT_LT (raw.score, liveScore - 10.0f);
    std::cout << "tweeter: truth " << truth << ", sweep " << sweepScore << ", live " << liveScore
              << ", live uncompensated " << raw.score << std::endl;

    click (page.playButton);
    EXPECT_FALSE (page.playing.load ());
    testgui::saveScreenshot (testgui::render (*mc), "channel_target_end_to_end.png");

    // The corrections go to the live EQ's bands, which opens.
    const auto corrections = page.analysis.result.corrections;
    ASSERT_FALSE (corrections.empty ());
    ASSERT_TRUE (page.liveEQButton.isEnabled ());
    click (page.liveEQButton);
    EXPECT_EQ (mc->currentPanelId, "liveeq");
    const auto& centres = isoBandCentres ();
    for (const auto& c : corrections)
    {
        const auto it = std::find (centres.begin (), centres.end (), c.freqHz);
        ASSERT_NE (it, centres.end ());
        EXPECT_EQ (mc->liveEQPanel->bandGains[it - centres.begin ()], c.gainDb) << c.freqHz;
    }
}
