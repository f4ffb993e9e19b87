#include "levels/LRLevelPanel.h"

#include "engine/AudioEngine.h"
#include "engine/ReferenceLevels.h"
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"
#include "support/Gui.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace
{
// Runs the message loop until every message posted so far, and those they post in turn, has run.
void settle ()
{
    for (int round = 0; round < 2; ++round)
    {
        std::atomic<bool> done{false};
        juce::MessageManager::callAsync ([&done] { done = true; });
        while (!done)
            testgui::pump (2);
    }
}

void click (juce::Button& b)
{
    b.triggerClick ();
    settle ();
}

const juce::Colour cardColour (0xff1c1c1e), savedGreen (0xff30d158);

class LRLevelPanelTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        sim.setClock (SimClock::stepped);
        sim.setScene (SimScene::plainCar ());
        getReferenceLevels ().micInputChannel = 0;
        engine = std::make_unique<AudioEngine> ();
        engine->openDevice (openDefaultAudioDevice);
        ASSERT_NE (engine->deviceManager.getCurrentAudioDevice (), nullptr);
        setup (48000.0, 480);
        page = std::make_unique<LRLevelPanel> (*engine);
        page->pink = PinkNoiseGenerator (2024);
        page->setSize (1100, 800);
    }

    void TearDown () override
    {
        page.reset ();
        engine.reset ();
        sim.resetScene ();
        sim.setClock (SimClock::realTime);
    }

    void setup (double rate, int block, int inputs = 2)
    {
        auto s = engine->deviceManager.getAudioDeviceSetup ();
        s.sampleRate = rate;
        s.bufferSize = block;
        s.useDefaultInputChannels = false;
        s.inputChannels.clear ();
        s.inputChannels.setRange (0, inputs, true);
        ASSERT_EQ (engine->deviceManager.setAudioDeviceSetup (s, true), "");
    }

    // Six plain paths of known gain; output 1 drives one of them at a time, output 2 none.
    void sixPaths (const std::vector<float>& gains)
    {
        auto scene = SimScene::plainCar ();
        scene.speakers.clear ();
        for (size_t i = 0; i < gains.size (); ++i)
            scene.speakers.push_back (SimSpeaker::plain ("Path " + juce::String ((int) i), 1.0 + (double) i, gains[i]));
        scene.outputSpeaker = {{0, -1}};
        sim.setScene (scene);
    }

    LRChannelRow& card (int i) { return page->rows[(size_t) i]; }

    void second ()
    {
        sim.step (100);
        page->timerCallback ();
    }

    SimulatedAudio& sim = SimulatedAudio::get ();
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<LRLevelPanel> page;
};
} // namespace

TEST_F (LRLevelPanelTest, SixFixedCardsIdle)
{
    const char* ids[] = {"fl", "fr", "rl", "rr", "ce", "sub"};
    const char* names[] = {"Front Left", "Front Right", "Rear Left", "Rear Right", "Center", "Subwoofer"};
    const juce::uint32 colours[] = {0xff5eead4, 0xfffbbf24, 0xffa78bfa, 0xfff87171, 0xff34d399, 0xff60a5fa};
    ASSERT_EQ (page->rows.size (), 6u);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (card (i).id, ids[i]);
        EXPECT_EQ (card (i).name, names[i]);
        EXPECT_EQ (card (i).colour, colours[i]);
        EXPECT_EQ (card (i).outputIndex, -1);
        EXPECT_EQ (card (i).playButton->getButtonText (), juce::String ("Play ") + names[i]);
        EXPECT_EQ (card (i).valueLabel->getText (), "--");
        EXPECT_EQ (card (i).valueLabel->findColour (juce::Label::textColourId), juce::Colour (colours[i]));
    }
    EXPECT_FALSE (page->monitoring);
    EXPECT_FALSE (page->isTimerRunning ());
    EXPECT_EQ (page->outputCombo.getText (), "Out: All");
    EXPECT_EQ (page->outputCombo.getNumItems (), 9);
    EXPECT_EQ (page->displayedLevel (-1), -120.0f);
    EXPECT_EQ (page->displayedLevel (6), -120.0f);

    // Layout: chart under the toolbar, cards 58 apart under it.
    EXPECT_EQ (page->display->getBounds (), juce::Rectangle<int> (12, 70, 1076, 330));
    EXPECT_EQ (page->cardTop (0), 70 + 330 + 16); // 0.46 of the 718 px below the toolbar
    EXPECT_EQ (card (1).playButton->getBounds (), juce::Rectangle<int> (24, page->cardTop (1) + 8, 180, 34));
    EXPECT_EQ (card (1).saveButton->getBounds (), juce::Rectangle<int> (1100 - 24 - 84, page->cardTop (1) + 8, 84, 34));
    EXPECT_EQ (card (1).valueLabel->getBounds ().getRight (), 1100 - 24 - 84 - 12);
}

TEST_F (LRLevelPanelTest, SixPatchedPathsReadSideBySide)
{
    const std::vector<float> relativeDb{0.0f, -2.0f, -5.0f, -8.0f, 3.0f, -12.0f};
    std::vector<float> gains;
    for (float d : relativeDb)
        gains.push_back (0.25f * std::pow (10.0f, d / 20.0f));
    sixPaths (gains);

    for (int i = 0; i < 6; ++i)
    {
        sim.patchOutput (0, i);
        click (*card (i).playButton);
        EXPECT_TRUE (page->monitoring);
        EXPECT_EQ (card (i).playButton->getButtonText (), "Stop " + card (i).name);
        second ();
        click (*card (i).saveButton);
        ASSERT_TRUE (card (i).saved) << i;
    }
    click (*card (5).playButton); // stop
    page->timerCallback ();

    for (int i = 0; i < 6; ++i)
    {
        // Noise at gain 0.1 through the path: one half-second reading of a flat path.
        const float truth = pinkNoiseRmsDb () + 20.0f * std::log10 (0.1f * gains[(size_t) i]);
        EXPECT_NEAR (card (i).savedDb, truth, 1.5f) << card (i).name;
        EXPECT_EQ (card (i).valueLabel->getText (), juce::String (card (i).savedDb, 1) + " dB");
        if (i > 0)
        {
            EXPECT_NEAR (card (i).savedDb - card (0).savedDb, relativeDb[(size_t) i], 1.5f) << card (i).name;
        }
    }

    const auto img = testgui::render (*page);
    testgui::saveScreenshot (img, "LRLevelPanel_sixPaths.png");
    // The saved line under each label, and bars that grow with the level.
    for (int i = 0; i < 6; ++i)
    {
        const auto label = card (i).valueLabel->getBounds ();
        const juce::Rectangle<int> strip (label.getX (), label.getBottom (), label.getWidth (), 16);
        int green = 0;
        for (int y = strip.getY (); y < strip.getBottom (); ++y)
            for (int x = strip.getX (); x < strip.getRight (); ++x)
                green += testgui::near (img.getPixelAt (x, y), savedGreen, 60) ? 1 : 0;
        EXPECT_GT (green, 10) << i;
    }
    auto filledWidth = [&] (int i)
    {
        const auto bar = page->levelBar (i).toNearestInt ();
        const int y = bar.getCentreY ();
        int w = 0;
        for (int x = bar.getX (); x < bar.getRight (); ++x)
            w += testgui::near (img.getPixelAt (x, y), juce::Colour (card (i).colour), 70) ? 1 : 0;
        return w;
    };
    EXPECT_GT (filledWidth (4), filledWidth (0));
    EXPECT_GT (filledWidth (0), filledWidth (3));
}

TEST_F (LRLevelPanelTest, EachCardKeepsItsOwnOutput)
{
    sixPaths ({0.25f, 0.25f});
    click (*card (0).playButton);
    page->outputCombo.setSelectedId (2, juce::sendNotificationSync); // "Out: 1" while Front Left plays
    EXPECT_EQ (card (0).outputIndex, 0);
    EXPECT_EQ (page->outputChannel.load (), 0);
    click (*card (0).playButton); // stop

    click (*card (1).playButton);
    EXPECT_EQ (page->outputCombo.getText (), "Out: All");
    EXPECT_EQ (page->outputChannel.load (), -1);

    click (*card (0).playButton);
    EXPECT_EQ (page->outputCombo.getText (), "Out: 1");
    EXPECT_EQ (page->outputChannel.load (), 0);
    EXPECT_FALSE (card (1).playButton->getToggleState ());
    EXPECT_TRUE (card (0).playButton->getToggleState ());

    // Out: 2 drives nothing here, and an output the device lacks writes nothing: silence, still metered.
    for (int id : {3, 6})
    {
        page->outputCombo.setSelectedId (id, juce::sendNotificationSync);
        second ();
        EXPECT_LT (card (0).liveDb, -150.0f); // the meter went on: it reads the silence
        EXPECT_EQ (card (0).valueLabel->getText (), "--");
    }
    EXPECT_EQ (card (0).outputIndex, 4);
    page->outputCombo.setSelectedId (2, juce::sendNotificationSync);
    second ();
    EXPECT_GT (card (0).liveDb, -60.0f);

    // A change while nothing plays sets the routing only until the next Play.
    click (*card (0).playButton);
    page->outputCombo.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (page->outputChannel.load (), 3);
    EXPECT_EQ (card (0).outputIndex, 0);
    click (*card (2).playButton);
    EXPECT_EQ (page->outputChannel.load (), -1);
}

TEST_F (LRLevelPanelTest, SavedCardsReplayAndClear)
{
    sixPaths ({0.25f, 0.05f});
    // Never played: Save does nothing, the card stays "--" with no saved line.
    click (*card (2).saveButton);
    EXPECT_FALSE (card (2).saved);

    sim.patchOutput (0, 0);
    click (*card (0).playButton);
    second ();
    click (*card (0).saveButton);
    const float saved = card (0).savedDb;
    click (*card (0).playButton);
    page->timerCallback ();
    EXPECT_EQ (card (0).valueLabel->getText (), juce::String (saved, 1) + " dB");

    // Played again into a quieter path: live while it plays, the saved level once it stops.
    sim.patchOutput (0, 1);
    click (*card (0).playButton);
    second ();
    const float quieter = card (0).liveDb;
    EXPECT_NEAR (quieter - saved, 20.0f * std::log10 (0.05f / 0.25f), 1.5f);
    EXPECT_EQ (card (0).valueLabel->getText (), juce::String (quieter, 1) + " dB");
    EXPECT_EQ (page->displayedLevel (0), quieter);

    // Clear while it plays: every card "--", the noise goes on and the next tick shows the live level.
    page->stopTimer (); // the test ticks by itself from here
    click (page->clearButton);
    for (auto& r : page->rows)
    {
        EXPECT_EQ (r.valueLabel->getText (), "--");
        EXPECT_FALSE (r.saved);
        EXPECT_EQ (r.liveDb, -120.0f);
    }
    EXPECT_TRUE (page->playing.load ());
    second ();
    EXPECT_NEAR (card (0).liveDb, quieter, 1.5f);

    click (*card (0).playButton);
    page->timerCallback ();
    EXPECT_EQ (page->displayedLevel (0), card (0).liveDb);

    // Leaving the page: idle, levels kept.
    click (*card (0).playButton);
    page->stopActivity ();
    EXPECT_FALSE (page->monitoring);
    EXPECT_FALSE (page->playing.load ());
    EXPECT_EQ (page->startMicButton.getButtonText (), "Start Mic");
    EXPECT_EQ (card (0).playButton->getButtonText (), "Play Front Left");
    EXPECT_GT (card (0).liveDb, -80.0f);
}

// Infinite microphone samples for one block spoil no later reading, and a level that is no number
// is never saved: Save keeps the card's last real level (or leaves an unsaved card unsaved).
TEST_F (LRLevelPanelTest, NonFiniteLevelIsNeverSaved)
{
    const float inf = std::numeric_limits<float>::infinity ();
    sixPaths ({0.25f});
    sim.patchOutput (0, 0);
    click (*card (0).playButton);
    second ();
    click (*card (0).saveButton);
    ASSERT_TRUE (card (0).saved);
    const float saved = card (0).savedDb;

    // One block of infinite cabin noise at the microphone, then a second of the path alone: the card
    // reads the path again (within the scatter of half-second readings of a flat path) and saves it.
    sim.setNoiseLevelDb (inf);
    sim.step (1);
    sim.setNoiseLevelDb (-200.0f);
    second ();
    EXPECT_TRUE (std::isfinite (page->meter.sumSquares));
    EXPECT_NEAR (card (0).liveDb, saved, 1.5f);
    click (*card (0).saveButton);
    EXPECT_NEAR (card (0).savedDb, saved, 1.5f);
    const float resaved = card (0).savedDb;

    for (float bad : {std::numeric_limits<float>::quiet_NaN (), inf, -inf})
    {
        SCOPED_TRACE (bad);
        for (int i : {0, 1})
        {
            if (page->playRow.load () != i)
                click (*card (i).playButton);
            page->meter.levelDb.store (bad);
            page->timerCallback ();
            ASSERT_TRUE (std::isnan (bad) ? std::isnan (card (i).liveDb) : card (i).liveDb == bad); // the tick took it
            click (*card (i).saveButton);
        }
        EXPECT_TRUE (card (0).saved);
        EXPECT_EQ (card (0).savedDb, resaved);
        EXPECT_FALSE (card (1).saved);
        EXPECT_EQ (card (1).savedDb, -120.0f);
    }
    // Card 0 no longer plays: it shows the level it kept.
    page->timerCallback ();
    EXPECT_EQ (card (0).valueLabel->getText (), juce::String (resaved, 1) + " dB");
}

TEST_F (LRLevelPanelTest, NoInputChannelShowsNoLevel)
{
    sixPaths ({0.25f});
    setup (48000.0, 480, 0);
    click (*card (5).playButton);
    ASSERT_TRUE (page->monitoring);
    second ();
    EXPECT_EQ (page->meter.levelDb.load (), -120.0f);
    EXPECT_EQ (card (5).valueLabel->getText (), "--");
    click (*card (5).saveButton);
    EXPECT_FALSE (card (5).saved);
    testgui::saveScreenshot (testgui::render (*page), "LRLevelPanel_noInput.png");
}
