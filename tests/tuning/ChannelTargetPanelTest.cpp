/*
 * Drives a ChannelTargetPanel directly, without a window, to check its channel list, selection and
 * output controls, what it sends to the live EQ, and above all its caching. The fixture builds the
 * page on a fresh AudioEngine with a flat 0 dB target. Tests feed it stored sweeps through
 * measurements, crossover bands through getChannelBand and live recordings through liveRecords,
 * then call rebuildChannels or updateAnalysis. The two cache tests step through changes and count
 * how many channels the unit average rescored, how many selection analyses ran and how many
 * stored-sweep band reads ran. Each step's results must match, bit for bit, unitAverage and
 * analyseSelection run afresh on the same data.
 */
#include "tuning/ChannelTargetPanel.h"

#include "engine/AudioEngine.h"
#include "shell/VYRLookAndFeel.h"
#include "support/Gui.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>

namespace
{
constexpr double fs = 48000.0;
constexpr int bins = 8193;

// Uses a 24 dB/oct, type-0 crossover with an optional third-octave bump, and evaluates bin 0 at 1
// Hz.
std::vector<float> shaped (float hp, float lp, double bumpDb = 0.0, double bumpHz = 1000.0)
{
    std::vector<float> s (bins);
    for (int k = 0; k < bins; ++k)
    {
        const double f = std::max (k * fs * 0.5 / (bins - 1), 1.0);
        double db = filterMagnitudeDb (f, fs, hp, 24, 0, true) + filterMagnitudeDb (f, fs, lp, 24, 0, false);
        if (f >= bumpHz * std::pow (2.0, -1.0 / 6.0) && f <= bumpHz * std::pow (2.0, 1.0 / 6.0))
            db += bumpDb;
        s[(size_t) k] = (float) db;
    }
    return s;
}

ChannelTargetPanel::Measured measured (const juce::String& id, std::vector<float> mag, float snr = 40.0f)
{
    ChannelTargetPanel::Measured m;
    m.id = id;
    m.name = id;
    m.colour = 0xff123456;
    m.magDb = std::move (mag);
    m.sampleRate = fs;
    m.snrDb = snr;
    return m;
}

// A live recording of pink noise through a woofer with a 5 dB bump, its background 80 dB below.
SelectionMeasurement wooferRecording (double bumpHz)
{
    SelectionMeasurement r;
    // The bump is added to the woofer's band shape, and from bin 1 on the curve falls 10·log10(f /
    // 1 kHz), about 3 dB per octave.
    r.signalDb = shaped (50.0f, 2000.0f, 5.0, bumpHz);
    for (int k = 1; k < bins; ++k)
        r.signalDb[(size_t) k] -= (float) (10.0 * std::log10 (k * fs * 0.5 / (bins - 1) / 1000.0));
    r.noiseDb.assign (bins, -100.0f);
    // 30 frames is the count the analysis tests show a recording needs before it replaces the
    // stored sweep.
    r.signalFrames = 30;
    r.noiseFrames = 20;
    return r;
}

// Averages one more frame into a recording, as the page's timer does.
void addFrame (SelectionMeasurement& r, const std::vector<float>& frame)
{
    for (size_t k = 0; k < frame.size (); ++k)
        r.signalDb[k] = 0.9f * r.signalDb[k] + 0.1f * frame[k];
    ++r.signalFrames;
}

// Clicks a button as the user does and runs the message loop until the click has been handled.
void click (juce::Button& b)
{
    b.triggerClick ();
    // Each round posts a marker and pumps until it runs. The second round also lets any work
    // queued by the first round's messages finish.
    for (int round = 0; round < 2; ++round)
    {
        std::atomic<bool> done{false};
        juce::MessageManager::callAsync ([&done] { done = true; });
        while (!done)
            testgui::pump (2);
    }
}

juce::String u8 (const char* s)
{
    return juce::String::fromUTF8 (s);
}

class ChannelTargetPanelTest : public ::testing::Test
{
protected:
    // The fonts are installed once per suite, before any page lays out or paints text.
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }

    void SetUp () override
    {
        // engine is declared before page, so it is destroyed after the page built on it.
        page = std::make_unique<ChannelTargetPanel> (engine);
        page->setLookAndFeel (&lookAndFeel);
        page->setSize (1400, 900);
        for (int i = 0; i <= 300; ++i)
        {
            page->targetFreqs.push_back (20.0f * std::pow (1000.0f, (float) i / 300.0f));
            page->targetDb.push_back (0.0f);
        }
    }
    void TearDown () override
    {
        // The page is detached from the look-and-feel before it is destroyed.
        page->setLookAndFeel (nullptr);
        page.reset ();
    }

    // A tweeter and two woofers with stored sweeps; fl_wf has the crossover band `woofer` once a test sets
    // its high-pass. The tweeter is chosen.
    void offerThreeChannels ()
    {
        // The lambda reads woofer through this, so changing woofer later changes fl_wf's band
        // without any page call. A high-pass of 0 reports that no band is set.
        page->getChannelBand = [this] (const juce::String& id, ChannelTarget::Band& out)
        {
            if (id != "fl_wf" || woofer.hpHz <= 0.0f)
                return false;
            out = woofer;
            return true;
        };
        // The bumps are +3 dB at 6.3 kHz on the tweeter, −4 dB at 250 Hz on fl_wf and +2 dB at 800
        // Hz on fr_wf.
        page->measurements = {measured ("fl_tw", shaped (2500.0f, 0.0f, 3.0, 6300.0)),
                              measured ("fl_wf", shaped (50.0f, 2000.0f, -4.0, 250.0)),
                              measured ("fr_wf", shaped (50.0f, 2000.0f, 2.0, 800.0))};
        // The tweeter comes first in the list, so it becomes the selection.
        page->rebuildChannels ();
    }

    // What the page's analysis reads, without anything kept between calls.
    ChannelTargetSources pageSources () const
    {
        // These point straight at the page's own vectors and callback, so a fresh analysis sees
        // exactly the page's current data.
        ChannelTargetSources s;
        s.measurements = &page->measurements;
        s.getChannelBand = page->getChannelBand;
        s.targetFreqs = &page->targetFreqs;
        s.targetDb = &page->targetDb;
        return s;
    }

    ChannelBtn* button (const juce::String& id)
    {
        // Linear search by id; returns nullptr when no button has that id.
        for (auto* b : page->channelButtons)
            if (b->id == id)
                return b;
        return nullptr;
    }

    AudioEngine engine;
    VYRLookAndFeel lookAndFeel;
    std::unique_ptr<ChannelTargetPanel> page;
    ChannelTarget::Band woofer; // fl_wf's crossover band, none while its high-pass is 0
};
} // namespace

TEST_F (ChannelTargetPanelTest, ChannelsAreOfferedInGroupsAndTheFirstIsChosen)
{
    page->rebuildChannels ();
    EXPECT_TRUE (page->channelList.empty ());
    EXPECT_EQ (page->groupBoxes.size (), 0);
    EXPECT_TRUE (page->selection.empty ());
    EXPECT_EQ (page->statusLabel.getText (), u8 ("Channels 화면에서 채널을 먼저 선택해 주세요."));
    // Without group boxes the chart row starts 12 below the hint row.
    EXPECT_EQ (page->chart->getY (), 16 + 30 + 12 + 8);

    page->activeChannels = {"fl_wf", "sub_l"};
    // Two active channels without sweeps and two sweeps without active channels are all listed,
    // giving four entries in three groups. zz_test lands last, in the third group, and keeps its
    // measurement's colour.
    page->measurements = {measured ("fl_tw", shaped (2500.0f, 0.0f)), measured ("zz_test", shaped (0.0f, 0.0f))};
    page->rebuildChannels ();
    ASSERT_EQ (page->groupBoxes.size (), 3);
    EXPECT_EQ (page->groupBoxes[2]->title, u8 ("기타"));
    ASSERT_EQ (page->channelList.size (), 4u);
    EXPECT_EQ (page->channelList[0].id, "fl_tw");
    EXPECT_EQ (page->channelList[3].id, "zz_test");
    EXPECT_EQ (page->channelList[3].colour, 0xff123456u);
    EXPECT_EQ (page->selection, std::set<juce::String>{"fl_tw"});
    EXPECT_TRUE (button ("fl_tw")->on);

    // Output 3 for one channel, then a second without an output: only output 3 plays.
    page->outputBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (page->outputMask.load (), 1 << 2);
    page->toggleChannel ("fl_wf");
    // A second channel with no output leaves the mask as it was. The box is disabled and shows a
    // summary text.
    EXPECT_EQ (page->outputMask.load (), 1 << 2);
    EXPECT_FALSE (page->outputBox.isEnabled ());
    EXPECT_EQ (page->outputBox.getText (), u8 ("출력 1개"));
    // The key joins the ids in set order with '+'; the name uses display names.
    EXPECT_EQ (page->selectionKey (), "fl_tw+fl_wf");
    EXPECT_EQ (page->selectionName (), "FL Tweeter + FL Woofer");
    page->toggleChannel ("sub_l");
    EXPECT_EQ (page->selectionName (), u8 ("FL Tweeter + FL Woofer 외 1개"));
    click (page->clearButton);
    EXPECT_TRUE (page->selection.empty ());
    // Clearing the selection resets the mask to −1.
    EXPECT_EQ (page->outputMask.load (), -1);
    EXPECT_EQ (page->statusLabel.getText (),
               u8 ("잴 채널을 하나 이상 눌러 주세요. 두 개 이상 고르면 함께 울려서 잽니다."));
    // Play with nothing chosen does not start.
    click (page->playButton);
    EXPECT_FALSE (page->playing.load ());
    EXPECT_FALSE (page->playButton.getToggleState ());
}

TEST_F (ChannelTargetPanelTest, TwoChannelsScoredTogetherAndCorrectionsSent)
{
    std::vector<std::pair<float, float>> sent;
    page->onSendToLiveEQ = [&] (const std::vector<std::pair<float, float>>& pairs) { sent = pairs; };
    // Only fl_tw gets crossover settings, a 2.5 kHz high-pass.
    page->getChannelBand = [] (const juce::String& id, ChannelTarget::Band& out)
    {
        if (id != "fl_tw")
            return false;
        out.hpHz = 2500.0f;
        return true;
    };
    page->activeChannels = {"fl_tw", "fl_wf"};
    page->measurements = {measured ("fl_tw", shaped (2500.0f, 0.0f, 3.0, 6300.0), 35.0f),
                          measured ("fl_wf", shaped (50.0f, 2000.0f, -4.0, 250.0), 30.0f)};
    // The rebuild selects fl_tw alone.
    page->rebuildChannels ();
    ASSERT_TRUE (page->analysis.result.valid);
    EXPECT_TRUE (page->infoLabel.getText ().startsWith (u8 ("스윕 측정값 · 크로스오버 설정 기준   HP 2.50kHz")))
        << page->infoLabel.getText ();

    // Adding the woofer scores the two together on their summed sweeps, the band widened to both.
    button ("fl_wf")->mouseDown (juce::MouseEvent (
        juce::Desktop::getInstance ().getMainMouseSource (), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, button ("fl_wf"),
        button ("fl_wf"), juce::Time::getCurrentTime (), {}, juce::Time::getCurrentTime (), 1, false));
    // The simulated press adds fl_wf to the selection instead of replacing fl_tw.
    EXPECT_EQ (page->selection.size (), 2u);
    const auto& a = page->analysis;
    ASSERT_TRUE (a.result.valid);
    EXPECT_TRUE (a.summed);
    // fl_wf has no settings, so its band is read from its sweep. The combined band then reports
    // origin 1, even though the tweeter's band came from settings.
    EXPECT_EQ (a.bandOrigin, 1);
    EXPECT_NEAR (a.band.hpHz, 52.0f, 3.0f); // the tweeter's crossover widened down to the woofer's read band
    // No low-pass, because the tweeter has none.
    EXPECT_EQ (a.band.lpHz, 0.0f);
    EXPECT_TRUE (page->gauge->getHasScore ());
    EXPECT_EQ (page->gauge->getScore (), a.result.score);
    ASSERT_FALSE (a.result.corrections.empty ());
    EXPECT_TRUE (page->liveEQButton.isEnabled ());
    EXPECT_TRUE (page->infoLabel.getText ().startsWith (u8 ("스윕 합산(추정) · 측정에서 읽은 대역")))
        << page->infoLabel.getText ();
    EXPECT_EQ (page->unitLabel.getText ().substring (0, 6), u8 ("유닛 평균 "));

    testgui::saveScreenshot (testgui::render (*page), "channel_target_two_channels.png");

    click (page->liveEQButton);
    // The pairs are sent as (frequency, gain) in the order of the corrections.
    ASSERT_EQ (sent.size (), a.result.corrections.size ());
    for (size_t i = 0; i < sent.size (); ++i)
    {
        EXPECT_EQ (sent[i].first, a.result.corrections[i].freqHz);
        EXPECT_EQ (sent[i].second, a.result.corrections[i].gainDb);
    }

    // The level preference changes only the info line.
    const float score = a.result.score;
    // Moving the level slider must leave the score untouched and change only the info text.
    page->levelSlider.setValue (3.0, juce::sendNotificationSync);
    EXPECT_EQ (page->analysis.result.score, score);
    EXPECT_TRUE (page->infoLabel.getText ().endsWith (u8 ("목표 레벨 +3.0 dB")));
}

TEST_F (ChannelTargetPanelTest, UnitAverageIsRescoredOnlyWhenWhatItReadsChanges)
{
    offerThreeChannels ();

    // What the unit average is, computed afresh from everything the page holds.
    auto fresh = [this]
    {
        std::vector<juce::String> ids;
        for (const auto& e : page->channelList)
            ids.push_back (e.id);
        // The unit average covers every listed channel and reads single-channel recordings from
        // liveRecords.
        return unitAverage (pageSources (), ids, page->liveRecords);
    };

    struct Step
    {
        const char* what;
        std::function<void ()> change;
        int rescored; // channels scored again
    };
    // The first five steps touch only the selection, its preferences or a recording keyed by the
    // pair, and the per-channel average reads none of these; re-pulling equal sweeps costs nothing
    // either. A changed sweep, crossover band or single-channel recording rescores that one
    // channel, and a new target rescores all three.
    const Step steps[] = {
        {"nothing", [&] { page->updateAnalysis (); }, 0},
        {"the selection's tilt", [&] { page->tiltBox.setSelectedId (2, juce::sendNotificationSync); }, 0},
        {"the selection's level", [&] { page->levelSlider.setValue (4.0, juce::sendNotificationSync); }, 0},
        {"the selection", [&] { page->toggleChannel ("fl_wf"); }, 0},
        {"a recording of the two selected together",
         [&]
         {
             page->liveRecords[page->selectionKey ()] = wooferRecording (300.0);
             page->updateAnalysis ();
         },
         0},
        {"the stored sweeps pulled again, equal", [&] { page->rebuildChannels (); }, 0},
        {"one stored sweep",
         [&]
         {
             page->measurements[1].magDb = shaped (50.0f, 2000.0f, 6.0, 500.0);
             page->rebuildChannels ();
         },
         1},
        {"the target",
         [&]
         {
             for (size_t i = 0; i < page->targetDb.size (); ++i)
                 page->targetDb[i] = -2.0f * std::log2 (page->targetFreqs[i] / 1000.0f);
             page->updateAnalysis ();
         },
         3},
        {"one channel's crossover band",
         [&]
         {
             woofer.hpHz = 120.0f;
             woofer.lpHz = 1800.0f;
             page->updateAnalysis ();
         },
         1},
        {"a live recording of one channel",
         [&]
         {
             // A recording keyed by one channel's id replaces that channel's stored sweep in the
             // average.
             page->liveRecords["fr_wf"] = wooferRecording (1200.0);
             page->updateAnalysis ();
         },
         1},
        {"one more frame of that recording",
         [&]
         {
             addFrame (page->liveRecords["fr_wf"], wooferRecording (600.0).signalDb);
             page->updateAnalysis ();
         },
         1},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        // The cached average and the score counter are snapshotted before each change.
        const UnitAverage before = page->unit;
        const int scored = page->unitCache.channelsScored;
        step.change ();
        const UnitAverage expected = fresh ();
        EXPECT_EQ (page->unitCache.channelsScored - scored, step.rescored);
        // Bit for bit what scoring every channel afresh gives.
        EXPECT_EQ (page->unit.count, expected.count);
        // Exact float equality: the cached sum must equal a fresh computation.
        EXPECT_EQ (page->unit.sum, expected.sum);
        // All three channels keep their sweeps and SNR, so none drops out at any step.
        EXPECT_EQ (page->unit.count, 3);
        // A step that rescores a channel moves the average here; one that rescores none leaves it.
        const bool moved = page->unit.sum != before.sum;
        EXPECT_EQ (moved, step.rescored > 0) << before.sum << " -> " << page->unit.sum;
    }
    EXPECT_EQ (page->unitLabel.getText (), unitAverageText (fresh ()));
}

TEST_F (ChannelTargetPanelTest, SelectionIsAnalysedAgainOnlyWhenWhatItReadsChanges)
{
    offerThreeChannels (); // fl_tw, scored on its stored sweep

    // The selection's analysis computed afresh from everything the page holds (on a copy of its recording,
    // whose band the analysis may freeze).
    auto fresh = [this]
    {
        const auto key = page->selectionKey ();
        const auto rec = page->liveRecords.find (key);
        SelectionMeasurement copy = rec != page->liveRecords.end () ? rec->second : SelectionMeasurement ();
        const auto pref = page->preferences.find (key);
        return analyseSelection (pageSources (), {page->selection.begin (), page->selection.end ()},
                                 rec != page->liveRecords.end () ? &copy : nullptr,
                                 pref != page->preferences.end () ? pref->second : TargetPreference{});
    };

    struct Step
    {
        const char* what;
        std::function<void ()> change;
        int analysed;   // analyses of the selection
        int sweepBands; // bands read from a channel's stored sweeps
    };
    // Tilt and level rerun the analysis but read no bands. Adding fl_wf reads both stored bands,
    // because neither channel has settings while woofer's high-pass is 0. Changes outside the
    // selection cost nothing.
    const Step steps[] = {
        {"nothing", [&] { page->updateAnalysis (); }, 0, 0},
        {"the tilt", [&] { page->tiltBox.setSelectedId (2, juce::sendNotificationSync); }, 1, 0},
        {"the level", [&] { page->levelSlider.setValue (4.0, juce::sendNotificationSync); }, 1, 0},
        {"a second channel, the two summed", [&] { page->toggleChannel ("fl_wf"); }, 1, 2},
        {"a recording of the two together",
         [&]
         {
             page->liveRecords[page->selectionKey ()] = wooferRecording (300.0);
             page->updateAnalysis ();
         },
         1, 0},
        {"one more frame of it",
         [&]
         {
             addFrame (page->liveRecords[page->selectionKey ()], wooferRecording (600.0).signalDb);
             page->updateAnalysis ();
         },
         1, 0},
        {"nothing, the recording's band frozen", [&] { page->updateAnalysis (); }, 0, 0},
        {"the stored sweeps pulled again, equal", [&] { page->rebuildChannels (); }, 0, 0},
        {"the stored sweep of a channel not selected",
         [&]
         {
             // measurements[2] is fr_wf, which is outside the selection.
             page->measurements[2].magDb = shaped (50.0f, 2000.0f, 6.0, 500.0);
             page->rebuildChannels ();
         },
         0, 0},
        {"a recording of a channel not selected",
         [&]
         {
             page->liveRecords["fr_wf"] = wooferRecording (1200.0);
             page->updateAnalysis ();
         },
         0, 0},
        {"a selected channel's crossover band",
         [&]
         {
             // fl_wf now has settings, so the analysis reruns without reading a stored band.
             woofer.hpHz = 120.0f;
             woofer.lpHz = 1800.0f;
             page->updateAnalysis ();
         },
         1, 0},
        {"a selected channel's stored sweep",
         [&]
         {
             // measurements[0] is fl_tw, and only its band is read again.
             page->measurements[0].magDb = shaped (2000.0f, 0.0f, -3.0, 8000.0);
             page->rebuildChannels ();
         },
         1, 1},
        {"the target",
         [&]
         {
             for (size_t i = 0; i < page->targetDb.size (); ++i)
                 page->targetDb[i] = -2.0f * std::log2 (page->targetFreqs[i] / 1000.0f);
             page->updateAnalysis ();
         },
         1, 0},
        {"the recording started anew",
         [&]
         {
             // An empty recording with no frames sends the analysis back to the stored sweeps and
             // reads no band.
             page->liveRecords[page->selectionKey ()] = SelectionMeasurement ();
             page->updateAnalysis ();
         },
         1, 0},
        {"back to one channel", [&] { page->toggleChannel ("fl_wf"); }, 1, 0},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        // The counters are snapshotted so that each step is checked for exactly the work it
        // caused.
        const int analysed = page->analysisCache.selectionsAnalysed;
        const int sweepBands = page->analysisCache.storedSweepBandsRead ();
        step.change ();
        EXPECT_EQ (page->analysisCache.selectionsAnalysed - analysed, step.analysed);
        EXPECT_EQ (page->analysisCache.storedSweepBandsRead () - sweepBands, step.sweepBands);

        // Bit for bit what analysing afresh gives.
        const auto expected = fresh ();
        const auto& a = page->analysis;
        // Every step leaves the selection with some source of data.
        ASSERT_TRUE (a.hasData);
        EXPECT_EQ (a.hasData, expected.hasData);
        EXPECT_EQ (a.result.valid, expected.result.valid);
        EXPECT_EQ (a.result.score, expected.result.score);
        EXPECT_EQ (a.result.rmsDb, expected.result.rmsDb);
        EXPECT_EQ (a.result.loHz, expected.result.loHz);
        EXPECT_EQ (a.result.hiHz, expected.result.hiHz);
        ASSERT_EQ (a.result.corrections.size (), expected.result.corrections.size ());
        for (size_t i = 0; i < a.result.corrections.size (); ++i)
        {
            EXPECT_EQ (a.result.corrections[i].freqHz, expected.result.corrections[i].freqHz);
            EXPECT_EQ (a.result.corrections[i].gainDb, expected.result.corrections[i].gainDb);
            EXPECT_EQ (a.result.corrections[i].deviationDb, expected.result.corrections[i].deviationDb);
        }
        EXPECT_EQ (a.bandOrigin, expected.bandOrigin);
        // The bands are compared byte for byte, corners, slopes and types included.
        EXPECT_EQ (std::memcmp (&a.band, &expected.band, sizeof (a.band)), 0);
        EXPECT_EQ (a.liveSource, expected.liveSource);
        EXPECT_EQ (a.summed, expected.summed);
        EXPECT_EQ (a.tooQuiet, expected.tooQuiet);
        EXPECT_EQ (a.signalLevelDb, expected.signalLevelDb);
        EXPECT_EQ (a.snrDb, expected.snrDb);
        EXPECT_EQ (a.sampleRate, expected.sampleRate);
        EXPECT_EQ (a.data, expected.data);
        EXPECT_EQ (a.displayCurve, expected.displayCurve);
        EXPECT_EQ (a.displayFreqs, expected.displayFreqs);
        EXPECT_EQ (a.displayDb, expected.displayDb);
    }
}
