#include "levels/LevelMatchPanel.h"

#include "engine/AudioEngine.h"
#include "engine/ReferenceLevels.h"
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"
#include "setup/SpeakerChannel.h"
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

float dbOf (float gain)
{
    return 20.0f * std::log10 (gain);
}

class LevelMatchPanelTest : public ::testing::Test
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
        page = std::make_unique<LevelMatchPanel> (*engine);
        page->pink = PinkNoiseGenerator (4321);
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

    // Paths of known gain relative to the first, one loudspeaker per path; output 1 drives one of them
    // at a time and output 2 none, so the doors never comb.
    void threePaths (float highPassHz, const std::vector<float>& relativeDb)
    {
        auto scene = SimScene::plainCar ();
        scene.speakers.clear ();
        for (size_t i = 0; i < relativeDb.size (); ++i)
        {
            auto s = SimSpeaker::plain ("Path " + juce::String ((int) i), 2.0 + (double) i, 0.3f);
            s.gain *= std::pow (10.0f, relativeDb[i] / 20.0f);
            s.highPassHz = highPassHz;
            scene.speakers.push_back (s);
        }
        scene.outputSpeaker = {{0, -1}};
        sim.setScene (scene);
    }

    LevelMatchRow& row (const juce::String& id)
    {
        const int i = page->rowIndex (id);
        EXPECT_GE (i, 0) << id;
        return page->rows[(size_t) juce::jmax (0, i)];
    }

    // One second of device blocks, then the page's 100 ms tick.
    void second ()
    {
        sim.step (100);
        page->timerCallback ();
    }

    // Plays the row for a second and saves what it read.
    void measure (const juce::String& id)
    {
        auto& r = row (id);
        if (!(page->playing.load () && page->playRow.load () == page->rowIndex (id)))
            click (*r.playButton);
        second ();
        click (*r.saveButton);
    }

    juce::Image listImage () { return testgui::render (*page->listContent); }

    SimulatedAudio& sim = SimulatedAudio::get ();
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<LevelMatchPanel> page;
};

const juce::Colour green (0xff30d158), orange (0xffff9f0a), red (0xffff453a);
const juce::Colour card (0xff1c1c1e);
} // namespace

TEST_F (LevelMatchPanelTest, ListsEveryChannelUntilASetArrivesThenOnlyThoseInTableOrder)
{
    ASSERT_EQ (page->rows.size (), 19u);
    for (size_t i = 0; i < 19; ++i)
    {
        EXPECT_EQ (page->rows[i].id, LEVEL_MATCH_SPEAKER_CHANNELS[i].id);
        EXPECT_EQ (page->rows[i].name, LEVEL_MATCH_SPEAKER_CHANNELS[i].name);
        EXPECT_EQ (page->rows[i].colour, LEVEL_MATCH_SPEAKER_CHANNELS[i].colour.getARGB ());
        EXPECT_EQ (page->rows[i].savedDb, -120.0f);
        EXPECT_FALSE (page->rows[i].saved);
    }
    EXPECT_EQ (page->rows.front ().id, "ce_tw");
    EXPECT_FALSE (page->monitoring);
    EXPECT_FALSE (page->isTimerRunning ());
    EXPECT_EQ (page->startMicButton.getButtonText (), "Start Mic");
    ASSERT_EQ (page->outputCombo.getNumItems (), 9);
    EXPECT_EQ (page->outputCombo.getText (), "Out: All");
    EXPECT_EQ (page->outputCombo.getItemText (8), "Out: 8");
    EXPECT_TRUE (page->outputCombo.getTooltip ().startsWith (
        juce::String::fromUTF8 ("테스트 신호를 인터페이스의 어느 출력으로 내보낼지 고릅니다.\nAll = ")));
    EXPECT_EQ (page->listContent->getHeight (), 19 * 56);
    const int listW = page->viewport.getWidth ();
    EXPECT_EQ (page->listContent->getWidth (), listW - page->viewport.getScrollBarThickness ());

    int spied = 0;
    page->activeChannelsSpy = [&] { ++spied; };
    page->setActiveChannels ({"sub_r", "fl_tw", "ce_wf"});
    EXPECT_EQ (spied, 1);
    ASSERT_EQ (page->rows.size (), 3u);
    EXPECT_EQ (page->rows[0].id, "ce_wf");
    EXPECT_EQ (page->rows[1].id, "fl_tw");
    EXPECT_EQ (page->rows[2].id, "sub_r");
    EXPECT_EQ (page->listContent->getChildren ().size (), 9);
    EXPECT_EQ (page->listContent->getWidth (), listW); // no scroll bar any more
    EXPECT_EQ (page->listContent->getHeight (), page->viewport.getHeight ());

    page->setActiveChannels (page->activeChannels); // its own set: rebuilt, nothing lost
    EXPECT_EQ (page->rows.size (), 3u);
    page->setActiveChannels ({});
    EXPECT_TRUE (page->rows.empty ());
    EXPECT_EQ (page->listContent->getChildren ().size (), 0);
}

TEST_F (LevelMatchPanelTest, DifferencesOfThreePatchedPathsAgainstTheReference)
{
    // One half-second reading of a flat path scatters with the noise's low end; an 80 Hz high-pass
    // (as a door speaker has) removes most of it.
    struct Case
    {
        float highPassHz, tolerance;
    };
    for (const Case k : {Case{0.0f, 1.5f}, Case{80.0f, 0.6f}})
    {
        SCOPED_TRACE (k.highPassHz);
        threePaths (k.highPassHz, {0.0f, -3.0f, 2.0f});
        page->setActiveChannels ({"fl_wf", "fr_wf", "rl_wf"});
        const juce::String ids[] = {"fl_wf", "fr_wf", "rl_wf"};
        for (int i = 0; i < 3; ++i)
        {
            sim.patchOutput (0, i);
            measure (ids[i]);
            EXPECT_TRUE (page->monitoring);
        }
        click (*row ("fl_wf").refButton);
        page->timerCallback ();

        const float ref = row ("fl_wf").savedDb;
        if (k.highPassHz == 0.0f)
        {
            EXPECT_NEAR (ref, pinkNoiseRmsDb () + dbOf (0.1f * 0.3f), k.tolerance); // absolute: gain x path
        }
        EXPECT_NEAR (row ("fr_wf").savedDb - ref, -3.0f, k.tolerance);
        EXPECT_NEAR (row ("rl_wf").savedDb - ref, 2.0f, k.tolerance);
        EXPECT_EQ (page->refLabel.getText (), "Ref: FL Woofer  " + juce::String (ref, 1) + " dBFS");

        if (k.highPassHz > 0.0f)
        {
            // +2 dB is orange in the third row's difference box (x from W-12-220-12-88).
            const auto img = listImage ();
            const int W = img.getWidth ();
            const juce::Rectangle<int> diffBox (W - 12 - 220 - 12 - 88, 2 * 56 + 8, 88, 36);
            EXPECT_GT (testgui::countInk (img, diffBox, card), 20);
            int orangeInk = 0;
            for (int y = diffBox.getY (); y < diffBox.getBottom (); ++y)
                for (int x = diffBox.getX (); x < diffBox.getRight (); ++x)
                    orangeInk += testgui::near (img.getPixelAt (x, y), orange, 40) ? 1 : 0;
            EXPECT_GT (orangeInk, 20);
            testgui::saveScreenshot (testgui::render (*page), "LevelMatchPanel_threePaths.png");
        }
        page->stopActivity ();
    }
}

TEST_F (LevelMatchPanelTest, SaveIgnoresARowThatShowsNoLevel)
{
    threePaths (0.0f, {0.0f, 0.0f});
    page->setActiveChannels ({"fl_tw", "fr_tw", "ce_tw"});

    // Never played: "--", and Save leaves it unsaved, so it cannot become a -120 dB reference.
    click (*row ("ce_tw").saveButton);
    EXPECT_FALSE (row ("ce_tw").saved);
    EXPECT_EQ (row ("ce_tw").savedDb, -120.0f);

    sim.patchOutput (0, 0);
    measure ("fl_tw");
    ASSERT_TRUE (row ("fl_tw").saved);
    EXPECT_GT (row ("fl_tw").savedDb, -60.0f);

    // Played into a silent path (output 1 unplugged): the row reads digital silence, still "--".
    sim.patchOutput (0, -1);
    measure ("fr_tw");
    EXPECT_LT (row ("fr_tw").liveDb, -119.0f);
    EXPECT_FALSE (row ("fr_tw").saved);

    // The never-played row as reference, not saved: the saved row shows "saved" and no difference.
    click (*row ("ce_tw").refButton);
    EXPECT_EQ (page->refRow, 0);
    page->timerCallback ();
    EXPECT_EQ (page->refLabel.getText (), "Ref: Center Tweeter  -120.0 dBFS");
    const auto img = listImage ();
    const int diffX = img.getWidth () - 12 - 220 - 12 - 88;
    const juce::Rectangle<int> flDiff (diffX, 1 * 56 + 8, 88, 36), ceValue (diffX - 96, 0 * 56 + 8, 96, 36);
    EXPECT_GT (testgui::countInk (img, flDiff, card), 10); // "saved"
    int coloured = 0;
    for (auto c : {green, orange, red})
        for (int y = flDiff.getY (); y < flDiff.getBottom (); ++y)
            for (int x = flDiff.getX (); x < flDiff.getRight (); ++x)
                coloured += testgui::near (img.getPixelAt (x, y), c, 40) ? 1 : 0;
    EXPECT_EQ (coloured, 0);
    EXPECT_GT (testgui::countInk (img, ceValue, card), 10); // "--"
}

// Infinite microphone samples for one block spoil no later reading, and a level that is no number
// is never saved: Save keeps the row's last real level (or leaves an unsaved row unsaved).
TEST_F (LevelMatchPanelTest, NonFiniteLevelIsNeverSaved)
{
    const float inf = std::numeric_limits<float>::infinity ();
    threePaths (0.0f, {0.0f, 0.0f});
    page->setActiveChannels ({"fl_tw", "fr_tw"});
    sim.patchOutput (0, 0);
    measure ("fl_tw");
    ASSERT_TRUE (row ("fl_tw").saved);
    const float saved = row ("fl_tw").savedDb;

    // One block of infinite cabin noise at the microphone, then a second of the path alone: the row
    // reads the path again (within the scatter of half-second readings of a flat path) and saves it.
    sim.setNoiseLevelDb (inf);
    sim.step (1);
    sim.setNoiseLevelDb (-200.0f);
    second ();
    EXPECT_TRUE (std::isfinite (page->meter.sumSquares));
    EXPECT_NEAR (row ("fl_tw").liveDb, saved, 1.5f);
    click (*row ("fl_tw").saveButton);
    EXPECT_NEAR (row ("fl_tw").savedDb, saved, 1.5f);
    const float resaved = row ("fl_tw").savedDb;

    for (float bad : {std::numeric_limits<float>::quiet_NaN (), inf, -inf})
    {
        SCOPED_TRACE (bad);
        for (const juce::String id : {"fl_tw", "fr_tw"})
        {
            if (page->playRow.load () != page->rowIndex (id))
                click (*row (id).playButton);
            page->meter.levelDb.store (bad);
            page->timerCallback ();
            ASSERT_TRUE (std::isnan (bad) ? std::isnan (row (id).liveDb) : row (id).liveDb == bad); // the tick took it
            click (*row (id).saveButton);
        }
        EXPECT_TRUE (row ("fl_tw").saved);
        EXPECT_EQ (row ("fl_tw").savedDb, resaved);
        EXPECT_FALSE (row ("fr_tw").saved);
        EXPECT_EQ (row ("fr_tw").savedDb, -120.0f);
    }
}

TEST_F (LevelMatchPanelTest, DifferenceColoursAndSigns)
{
    struct Case
    {
        float d;
        juce::String text;
        juce::Colour colour;
    };
    const Case cases[] = {{-0.49f, "-0.5", green},  {0.0f, "+0.0", green}, {0.5f, "+0.5", orange},
                          {-2.99f, "-3.0", orange}, {3.0f, "+3.0", red},   {-12.0f, "-12.0", red}};
    std::set<juce::String> ids{"ce_tw"};
    for (size_t i = 0; i < std::size (cases); ++i)
        ids.insert (LEVEL_MATCH_SPEAKER_CHANNELS[i + 1].id);
    page->setActiveChannels (ids);
    ASSERT_EQ (page->rows.size (), std::size (cases) + 1);
    page->rows[0].savedDb = -30.0f;
    page->rows[0].saved = true;
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        page->rows[i + 1].savedDb = -30.0f + cases[i].d;
        page->rows[i + 1].saved = true;
    }
    click (*page->rows[0].refButton);
    EXPECT_TRUE (page->rows[0].refButton->getToggleState ());

    const auto img = listImage ();
    testgui::saveScreenshot (img, "LevelMatchPanel_differences.png");
    const int diffX = img.getWidth () - 12 - 220 - 12 - 88;
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const juce::Rectangle<int> box (diffX, (int) (i + 1) * 56 + 8, 88, 36);
        int counts[3] = {};
        const juce::Colour colours[3] = {green, orange, red};
        for (int y = box.getY (); y < box.getBottom (); ++y)
            for (int x = box.getX (); x < box.getRight (); ++x)
                for (int c = 0; c < 3; ++c)
                    counts[c] += testgui::near (img.getPixelAt (x, y), colours[c], 40) ? 1 : 0;
        for (int c = 0; c < 3; ++c)
            if (colours[c] == cases[i].colour)
                EXPECT_GT (counts[c], 15) << cases[i].text;
            else
                EXPECT_EQ (counts[c], 0) << cases[i].text;
        // The text itself: the box holds the case's text, drawn alone in the row's font, colour and place.
        juce::Image alone (juce::Image::ARGB, box.getWidth (), box.getHeight (), true);
        {
            juce::Graphics g (alone);
            g.fillAll (card);
            g.setColour (cases[i].colour);
            g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName (), 15.0f, juce::Font::bold));
            g.drawText (cases[i].text, alone.getBounds (), juce::Justification::centredRight, false);
        }
        int differing = 0;
        for (int y = 0; y < box.getHeight (); ++y)
            for (int x = 0; x < box.getWidth (); ++x)
                if (!testgui::near (img.getPixelAt (box.getX () + x, box.getY () + y), alone.getPixelAt (x, y), 24))
                    ++differing;
        EXPECT_EQ (differing, 0) << cases[i].text;
    }

    // Ref twice clears it; Clear drops every saved level and the reference.
    click (*page->rows[0].refButton);
    EXPECT_EQ (page->refRow, -1);
    click (*page->rows[2].refButton);
    EXPECT_EQ (page->refRow, 2);
    click (page->clearButton);
    EXPECT_EQ (page->refRow, -1);
    for (const auto& r : page->rows)
    {
        EXPECT_FALSE (r.saved);
        EXPECT_EQ (r.savedDb, -120.0f);
        EXPECT_FALSE (r.refButton->getToggleState ());
    }
}

TEST_F (LevelMatchPanelTest, PlayStartsTheMonitorAndStopsAsTheUserLeaves)
{
    threePaths (80.0f, {0.0f, 0.0f});
    page->setActiveChannels ({"fl_tw", "fr_tw"});
    auto& fl = row ("fl_tw");
    click (*fl.playButton);
    EXPECT_TRUE (page->monitoring);
    EXPECT_TRUE (page->isTimerRunning ());
    EXPECT_EQ (page->startMicButton.getButtonText (), "Stop Mic");
    EXPECT_EQ (fl.playButton->getButtonText (), "Stop");
    EXPECT_TRUE (fl.playButton->getToggleState ());
    EXPECT_EQ (fl.playButton->findColour (juce::TextButton::buttonColourId), juce::Colour (0xffff453a));
    EXPECT_EQ (row ("fr_tw").playButton->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff1e8638));
    second ();
    const float level = fl.liveDb;
    EXPECT_GT (level, -60.0f);
    EXPECT_EQ (page->sampleRate.load (), 48000.0);
    // The microphone spectrum is on the chart.
    EXPECT_EQ (page->display->getCurve (0).name, "Mic");
    EXPECT_EQ (page->display->getCurve (0).values.size (), 8193u);
    EXPECT_EQ (page->display->getCurve (0).colour, juce::Colour (0xff64d2ff));

    // Play on the other row moves the noise; its first tick still holds the first row's noise.
    click (*row ("fr_tw").playButton);
    EXPECT_EQ (page->playRow.load (), 1);
    EXPECT_FALSE (fl.playButton->getToggleState ());
    EXPECT_EQ (fl.playButton->getButtonText (), "Play");

    // Its own Play again stops the noise, not the monitor.
    click (*row ("fr_tw").playButton);
    EXPECT_FALSE (page->playing.load ());
    EXPECT_EQ (page->playRow.load (), -1);
    EXPECT_TRUE (page->monitoring);
    second ();
    EXPECT_LT (page->meter.levelDb.load (), -150.0f);
    EXPECT_EQ (fl.liveDb, level);

    // Leaving the page while a row plays: idle, levels kept.
    click (*fl.playButton);
    second ();
    const float played = fl.liveDb;
    page->stopActivity ();
    EXPECT_FALSE (page->monitoring);
    EXPECT_FALSE (page->playing.load ());
    EXPECT_FALSE (page->isTimerRunning ());
    EXPECT_EQ (page->startMicButton.getButtonText (), "Start Mic");
    EXPECT_FALSE (page->startMicButton.getToggleState ());
    EXPECT_EQ (fl.playButton->getButtonText (), "Play");
    EXPECT_EQ (fl.liveDb, played);
    EXPECT_NEAR (played, level, 1.5f);
    const auto blocks = page->meter.count;
    sim.step (10);
    EXPECT_EQ (page->meter.count, blocks); // detached

    // A new set while a row plays silences it, the monitor runs on.
    click (page->startMicButton);
    click (*row ("fl_tw").playButton);
    ASSERT_TRUE (page->playing.load ());
    page->setActiveChannels ({"fl_tw"});
    EXPECT_FALSE (page->playing.load ());
    EXPECT_EQ (page->playRow.load (), -1);
    EXPECT_TRUE (page->monitoring);
    EXPECT_EQ (page->startMicButton.getButtonText (), "Stop Mic");
    EXPECT_EQ (page->rows[0].liveDb, -120.0f);
}

TEST_F (LevelMatchPanelTest, BadRoutingAndMissingInputShowNoLevel)
{
    threePaths (0.0f, {0.0f});
    page->setActiveChannels ({"fl_tw"});
    // Output 3 of a two-output device: silence, while the meter goes on.
    page->outputCombo.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (page->outputChannel.load (), 2);
    click (*page->rows[0].playButton);
    const int before = page->meter.count;
    second ();
    EXPECT_GT (page->meter.count, before);
    EXPECT_LT (page->rows[0].liveDb, -150.0f);
    page->outputCombo.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (page->outputChannel.load (), 0);
    second ();
    EXPECT_GT (page->rows[0].liveDb, -60.0f);
    page->outputCombo.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (page->outputChannel.load (), -1);

    // No input channel: the meter is not fed and keeps the -120 of the device start.
    page->stopActivity ();
    setup (48000.0, 480, 0);
    click (page->startMicButton);
    click (*page->rows[0].playButton);
    second ();
    EXPECT_EQ (page->meter.levelDb.load (), -120.0f);
    EXPECT_EQ (page->rows[0].liveDb, -120.0f);
    click (*page->rows[0].saveButton);
    EXPECT_FALSE (page->rows[0].saved);
    testgui::saveScreenshot (testgui::render (*page), "LevelMatchPanel_noInput.png");
}
