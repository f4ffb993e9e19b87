// The data that MainComponent carries between pages: what one page hands over arrives in the
// pages that MainComponent wires to it, read back from those pages.
#include "engine/MicCalibration.h"
#include "engine/ReferenceLevels.h"
#include "shell/MainComponent.h"
#include "support/Gui.h"
#include "support/SimCarWindow.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

namespace
{
// Builds a sweep result whose fields can be told apart: a 4096-sample impulse at sample 100, bins
// copies of level as magnitude and of −level as phase, and delay and SNR offset by level. For
// example, level 2 gives a delay of 3.5 ms and an SNR of 42 dB.
SweepChannelResult channel (const juce::String& id, int bins, float level)
{
    SweepChannelResult r;
    r.id = id;
    r.name = "Channel " + id;
    // The colour depends on the bin count, so results with different lengths also differ in
    // colour.
    r.colour = 0xff112233u + (juce::uint32) bins;
    r.ir.assign (4096, 0.0f);
    r.ir[100] = 1.0f;
    r.magDb.assign ((size_t) bins, level);
    r.phaseDeg.assign ((size_t) bins, -level);
    r.sampleRate = 48000.0;
    r.delayMs = 1.5f + level;
    r.snrDb = 40.0f + level;
    r.polarityPositive = false;
    r.polarityCertain = true;
    return r;
}

struct WiringTest : ::testing::Test
{
    // Fonts are installed once for the whole suite, since the pages render text.
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }

    std::unique_ptr<MainComponent> mc;
    void SetUp () override { mc = std::make_unique<MainComponent> (); }
    // The reference levels and the mic calibration live outside MainComponent and are read when it
    // is built. Resetting them here keeps one test's calibration out of the next.
    void TearDown () override
    {
        mc.reset ();
        auto& levels = getReferenceLevels ();
        levels.micCalibrated = false;
        levels.micCalOffset = 0.0f;
        getMicCalibration ().clear ();
    }
};
} // namespace

TEST_F (WiringTest, SweepResultReachesWaterfallAndEqProposal)
{
    // The impulse response is a 48000-sample decaying sine, and magnitude and phase have 8193 bins
    // each.
    std::vector<float> ir (48000, 0.0f), mag (8193), phase (8193);
    for (size_t i = 0; i < ir.size (); ++i)
        ir[i] = (float) std::sin (0.04 * (double) i) * std::exp (-0.0005f * (float) i);
    for (size_t i = 0; i < mag.size (); ++i)
    {
        mag[i] = -0.001f * (float) i;
        // remainder keeps the phase within ±180 degrees.
        phase[i] = std::remainder (-0.3f * (float) i, 360.0f);
    }
    // onResult is the callback that MainComponent installs on the sweep page. Calling it delivers
    // a result without running a measurement.
    ASSERT_TRUE (mc->sweepPanel->onResult);
    mc->sweepPanel->onResult (ir, 48000.0, mag, phase);

    // The waterfall page holds the four values unchanged and has drawn from them.
    EXPECT_EQ (mc->waterfallPanel->ir, ir);
    EXPECT_EQ (mc->waterfallPanel->sampleRate, 48000.0);
    EXPECT_EQ (mc->waterfallPanel->magDb, mag);
    EXPECT_EQ (mc->waterfallPanel->phaseDeg, phase);
    // Fifty slices show that the waterfall was computed, not just stored.
    EXPECT_EQ (mc->waterfallPanel->waterfall->slices.size (), 50u);

    // The EQ proposal gets bin frequencies 0 … fs/2 with the magnitudes.
    const auto& f = mc->eqRecommendPanel->measuredFreqs;
    ASSERT_EQ (f.size (), 8193u);
    EXPECT_EQ (f[0], 0.0f);
    // Bin i is at i × (fs / 2) / (bins − 1): 24000 / 8192 = 2.9296875 Hz.
    EXPECT_EQ (f[1], 2.9296875f);
    EXPECT_EQ (f[4096], 12000.0f);
    EXPECT_EQ (f[8192], 24000.0f);
    for (size_t i = 0; i < f.size (); ++i)
        ASSERT_EQ (f[i], (float) ((double) i * 24000.0 / 8192.0)) << i;
    EXPECT_EQ (mc->eqRecommendPanel->measuredDb, mag);

    // One magnitude value: the single frequency 0 Hz.
    mc->sweepPanel->onResult (ir, 44100.0, {-3.0f}, {0.0f});
    EXPECT_EQ (mc->eqRecommendPanel->measuredFreqs, std::vector<float>{0.0f});
    EXPECT_EQ (mc->waterfallPanel->sampleRate, 44100.0);
}

TEST_F (WiringTest, ActiveChannelsReachTheirPages)
{
    // The count is noted before the change so that the check below can prove at least one rebuild
    // followed it.
    const int rebuildsBefore = mc->channelTargetPanel->rebuildCount;
    mc->channelsPanel->allOn ();
    const auto ids = mc->channelsPanel->getActiveChannels ();
    // Switching everything on gives 19 channels, and the same set reaches all five pages.
    ASSERT_EQ (ids.size (), 19u);
    EXPECT_EQ (mc->xoverPanel->activeChannels, ids);
    EXPECT_EQ (mc->levelMatchPanel->activeChannels, ids);
    EXPECT_EQ (mc->sweepPanel->activeChannels, ids);
    EXPECT_EQ (mc->liveEQPanel->activeChannels, ids);
    EXPECT_EQ (mc->channelTargetPanel->activeChannels, ids);
    EXPECT_GT (mc->channelTargetPanel->rebuildCount, rebuildsBefore);

    // allOff empties the set on each page. Two of them are checked here.
    mc->channelsPanel->allOff ();
    EXPECT_TRUE (mc->xoverPanel->activeChannels.empty ());
    EXPECT_TRUE (mc->channelTargetPanel->activeChannels.empty ());
}

TEST_F (WiringTest, ActiveChannelsReachTheirPagesInOrder)
{
    // At each delivery, note which of the five pages already hold the new set:
    // crossover, level match, time alignment, live EQ, channel target.
    std::vector<std::pair<juce::String, juce::String>> log;
    std::set<juce::String> expected;
    // At the moment a spy fires, holds lists which pages already hold the expected set: one letter
    // per page, in a fixed order, or a dash for a page that does not.
    const auto holds = [&]
    {
        juce::String s;
        s << (mc->xoverPanel->activeChannels == expected ? "X" : "-")
          << (mc->levelMatchPanel->activeChannels == expected ? "L" : "-")
          << (mc->sweepPanel->activeChannels == expected ? "S" : "-")
          << (mc->liveEQPanel->activeChannels == expected ? "E" : "-")
          << (mc->channelTargetPanel->activeChannels == expected ? "C" : "-");
        return s;
    };
    // The spies fire when each page receives the set, so the log shows the order in which they are
    // delivered.
    mc->xoverPanel->activeChannelsSpy = [&] { log.emplace_back ("xover", holds ()); };
    mc->levelMatchPanel->activeChannelsSpy = [&] { log.emplace_back ("levelmatch", holds ()); };
    mc->liveEQPanel->activeChannelsSpy = [&] { log.emplace_back ("liveeq", holds ()); };
    mc->channelTargetPanel->rebuildSpy = [&] { log.emplace_back ("rebuild", holds ()); };

    expected = {"fl_tw", "fr_tw"};
    // Calling onActiveChannelsChanged directly runs MainComponent's delivery to all the pages.
    mc->channelsPanel->onActiveChannelsChanged (expected);
    // The time-alignment page is a real page: it gets the set after the level match and before the live EQ.
    const std::vector<std::pair<juce::String, juce::String>> order{
        {"xover", "X----"}, {"levelmatch", "XL---"}, {"liveeq", "XLSE-"}, {"rebuild", "XLSEC"}};
    // The log shows the set reaching the pages one after another. The channel-target rebuild comes
    // last, once all five hold the set.
    EXPECT_EQ (log, order);
}

TEST_F (WiringTest, PagesAreAddedHiddenInCreationOrder)
{
    const std::vector<juce::Component*> pages{mc->liveEQPanel.get (),
                                              mc->rtaPanel.get (),
                                              mc->oscilloscopePanel.get (),
                                              mc->sweepPanel.get (),
                                              mc->levelMatchPanel.get (),
                                              mc->devicePanel.get (),
                                              mc->referenceLevelPanel.get (),
                                              mc->sessionPanel.get (),
                                              mc->waterfallPanel.get (),
                                              mc->thdPanel.get (),
                                              mc->impedancePanel.get (),
                                              mc->distortionPanel.get (),
                                              mc->targetPanel.get (),
                                              mc->xoverPanel.get (),
                                              mc->splPanel.get (),
                                              mc->delayCalcPanel.get (),
                                              mc->eqRecommendPanel.get (),
                                              mc->channelTargetPanel.get (),
                                              mc->pinkNoisePanel.get (),
                                              mc->lrLevelPanel.get (),
                                              mc->channelsPanel.get (),
                                              mc->soundMeterPanel.get (),
                                              mc->acousticsPanel.get (),
                                              mc->xoverAlignPanel.get (),
                                              mc->manualPanel.get ()};
    // The first six children are the shell: the sidebar, the tab bar, three labels and the help
    // button. The pages follow in the order they were created.
    std::vector<juce::Component*> expected{mc->sidebar.get (), mc->tabBar.get (), &mc->titleLabel,
                                           &mc->subtitleLabel, &mc->statusLabel,  &mc->helpButton};
    expected.insert (expected.end (), pages.begin (), pages.end ());
    expected.push_back (mc->helpOverlay.get ());

    // The help overlay is brought to the front on every page change, so it stays last.
    std::vector<juce::Component*> children (mc->getChildren ().begin (), mc->getChildren ().end ());
    // Child order is paint order, so this also proves the overlay is painted on top.
    EXPECT_EQ (children, expected);
    for (auto* page : pages)
        EXPECT_EQ (page->isVisible (), page == mc->devicePanel.get ());
    EXPECT_FALSE (mc->helpOverlay->isVisible ());
}

TEST_F (WiringTest, CrossoverAlignPagePullsWhenShown)
{
    mc->sweepPanel->setSweepResults ({channel ("fl_tw", 65, 1.0f), channel ("fl_wf", 65, 2.0f)});
    // Storing results does not push them to the crossover-align page; that page fetches them only
    // when it is shown.
    EXPECT_TRUE (mc->xoverAlignPanel->measured.empty ());
    mc->showPanel ("xoveralign");
    ASSERT_EQ (mc->xoverAlignPanel->measured.size (), 2u);
    EXPECT_EQ (mc->xoverAlignPanel->measured[1].id, "fl_wf");
}

TEST_F (WiringTest, CalibrationOffsetArrivesAsTheOffsetOnEveryPage)
{
    ASSERT_TRUE (mc->referenceLevelPanel->onCalibrationChanged);
    // The calibration callback takes an offset and a calibrated flag, and sends them to the SPL,
    // RTA and sound-meter pages.
    mc->referenceLevelPanel->onCalibrationChanged (-7.25f, true);
    EXPECT_TRUE (mc->splPanel->splCalibrated);
    EXPECT_EQ (mc->splPanel->splOffsetDb, -7.25f);
    EXPECT_TRUE (mc->rtaPanel->splCalibrated);
    EXPECT_EQ (mc->rtaPanel->splOffsetDb, -7.25f);
    EXPECT_EQ (mc->soundMeterPanel->splOffsetDb, -7.25f);
    // The sound meter takes the same offset for both its SPL and its magnitude readings.
    EXPECT_EQ (mc->soundMeterPanel->magnitudeOffsetDb, -7.25f);

    // When uncalibrated, the 12.5 is dropped and every page gets 0.
    mc->referenceLevelPanel->onCalibrationChanged (12.5f, false);
    EXPECT_FALSE (mc->splPanel->splCalibrated);
    EXPECT_EQ (mc->splPanel->splOffsetDb, 0.0f);
    EXPECT_FALSE (mc->rtaPanel->splCalibrated);
    EXPECT_EQ (mc->rtaPanel->splOffsetDb, 0.0f);
    EXPECT_EQ (mc->soundMeterPanel->splOffsetDb, 0.0f);
}

TEST_F (WiringTest, CalibratedMicrophoneCountsFromTheStart)
{
    // The reference levels are read when the component is built, so it is rebuilt after they are
    // set.
    mc.reset ();
    auto& levels = getReferenceLevels ();
    levels.micCalibrated = true;
    levels.micCalOffset = 31.5f;
    mc = std::make_unique<MainComponent> ();
    EXPECT_TRUE (mc->splPanel->splCalibrated);
    EXPECT_EQ (mc->splPanel->splOffsetDb, 31.5f);
    EXPECT_TRUE (mc->rtaPanel->splCalibrated);
    EXPECT_EQ (mc->rtaPanel->splOffsetDb, 31.5f);
    EXPECT_EQ (mc->soundMeterPanel->splOffsetDb, 31.5f);
}

TEST_F (WiringTest, MeasurementsAreTheStoredSweepResultsConverted)
{
    EXPECT_TRUE (mc->xoverAlignPanel->getMeasurements ().empty ());
    EXPECT_TRUE (mc->channelTargetPanel->getMeasurements ().empty ());

    // 513 and 257 bins: results of different lengths pass through unchanged.
    mc->sweepPanel->setSweepResults ({channel ("fl_tw", 513, 1.0f), channel ("fr_tw", 257, 2.0f)});
    const auto align = mc->xoverAlignPanel->getMeasurements ();
    ASSERT_EQ (align.size (), 2u);
    EXPECT_EQ (align[1].id, "fr_tw");
    // The sweep page names and colours a channel from its own table, not from the loaded record.
    EXPECT_EQ (align[1].name, "FR Tweeter");
    EXPECT_EQ (align[1].colour, 0xffffe600u);
    EXPECT_EQ (align[1].magDb, std::vector<float> (257, 2.0f));
    EXPECT_EQ (align[1].phaseDeg, std::vector<float> (257, -2.0f));
    EXPECT_EQ (align[1].sampleRate, 48000.0);
    // 3.5 ms is channel()'s 1.5 plus level 2.
    EXPECT_EQ (align[1].delayMs, 3.5f);

    const auto target = mc->channelTargetPanel->getMeasurements ();
    ASSERT_EQ (target.size (), 2u);
    EXPECT_EQ (target[0].id, "fl_tw");
    EXPECT_EQ (target[0].magDb, std::vector<float> (513, 1.0f));
    // 41 dB is channel()'s 40 plus level 1.
    EXPECT_EQ (target[0].snrDb, 41.0f);

    // Opening the channel-target page pulls them.
    mc->showPanel ("channel_target");
    // The page's own measurements member is filled only when the page is shown.
    EXPECT_EQ (mc->channelTargetPanel->measurements.size (), 2u);
}

TEST_F (WiringTest, CorrectionsAndBandsGoToTheLiveEq)
{
    mc->showPanel ("channel_target");
    const int stops = mc->channelTargetPanel->stopActivityCalls;
    // Each pair is a frequency and a gain, and the live EQ maps each frequency to a band index.
    mc->channelTargetPanel->onSendToLiveEQ ({{100.0f, -3.0f}, {1000.0f, 2.0f}});
    // 100 Hz is band 7, 1 kHz band 17.
    EXPECT_EQ (mc->liveEQPanel->bandGains[7], -3.0f);
    EXPECT_EQ (mc->liveEQPanel->bandGains[17], 2.0f);
    EXPECT_EQ (mc->currentPanelId, "liveeq");
    // Sending also stops the channel-target page's activity once and switches to the live EQ page.
    EXPECT_EQ (mc->channelTargetPanel->stopActivityCalls, stops + 1);

    mc->showPanel ("eq_recommend");
    EQRecommendPanel::EQBand a{63.0f, -4.5f, 2.0f, "room mode"};
    EQRecommendPanel::EQBand b{2500.0f, 1.5f, 1.0f, ""};
    // onApplyBands replaces every gain. Unlike the channel-target path, it leaves the current page
    // unchanged.
    mc->eqRecommendPanel->onApplyBands ({a, b});
    // 63 Hz is band 5, 2.5 kHz band 21; the earlier gains are replaced.
    EXPECT_EQ (mc->liveEQPanel->bandGains[5], -4.5f);
    EXPECT_EQ (mc->liveEQPanel->bandGains[21], 1.5f);
    EXPECT_EQ (mc->liveEQPanel->bandGains[7], 0.0f);
    EXPECT_EQ (mc->liveEQPanel->bandGains[17], 0.0f);
    EXPECT_EQ (mc->currentPanelId, "eq_recommend");
}

TEST_F (WiringTest, TargetCurveCrossoverBandAndResponse)
{
    const std::vector<float> f{20.0f, 1000.0f, 20000.0f}, db{3.0f, 0.0f, -4.0f};
    // One target curve reaches five pages. The RTA chart keeps only the dB values that are checked
    // here.
    mc->targetPanel->onCurveApplied (f, db);
    EXPECT_EQ (mc->eqRecommendPanel->targetFreqs, f);
    EXPECT_EQ (mc->eqRecommendPanel->targetDb, db);
    EXPECT_EQ (mc->rtaPanel->chart->getTargetDb (), db);
    EXPECT_EQ (mc->liveEQPanel->targetFreqs, f);
    EXPECT_EQ (mc->splPanel->customTargetFreqs, f);
    EXPECT_EQ (mc->splPanel->customTargetDb, db);
    EXPECT_EQ (mc->channelTargetPanel->targetFreqs, f);
    EXPECT_EQ (mc->channelTargetPanel->targetDb, db);

    XoverSettings s;
    s.hpHz = 2500.0f;
    s.hpSlope = 12;
    s.lpHz = 0.0f;
    // The channel-target page looks up a channel's band in the crossover page's settings map when
    // asked. A channel not in the map returns false.
    mc->xoverPanel->settings["fl_tw"] = s;
    ChannelTarget::Band band;
    ASSERT_TRUE (mc->channelTargetPanel->getChannelBand ("fl_tw", band));
    EXPECT_EQ (band.hpHz, 2500.0f);
    EXPECT_EQ (band.hpSlope, 12);
    EXPECT_FALSE (mc->channelTargetPanel->getChannelBand ("fr_tw", band));

    const std::vector<float> response (8193, -1.0f), freqs (8193, 2.0f);
    // The response arrives as frequencies first and dB second. The live EQ stores them as
    // xoverFreqs and xoverDb.
    mc->xoverPanel->onResponseChanged (freqs, response);
    EXPECT_EQ (mc->liveEQPanel->xoverFreqs, freqs);
    EXPECT_EQ (mc->liveEQPanel->xoverDb, response);
}

TEST_F (WiringTest, SessionDataAssemblesTheMeasurements)
{
    // These values are shared with the whole process, and TearDown resets the calibration parts.
    auto& levels = getReferenceLevels ();
    levels.outputRefDBFS = -14.0f;
    levels.targetSPL = 88.0f;
    levels.inputTargetDBFS = -21.0f;
    levels.micCalOffset = 12.25f;
    levels.micCalibrated = true;

    const auto calFile = juce::File::createTempFile (".txt");
    calFile.replaceWithText ("20 1.0\n100 0.5\n1000 0.0\n10000 -1.0\n20000 -2.0\n");
    juce::String message;
    // Only the file name is expected back in the session, not the path.
    ASSERT_TRUE (getMicCalibration ().loadFile (calFile, message)) << message;

    // Nothing measured yet: only the reference levels.
    auto empty = mc->sessionPanel->getSessionData ();
    EXPECT_EQ (empty.outputRefDBFS, -14.0f);
    EXPECT_EQ (empty.targetSPL, 88.0f);
    EXPECT_EQ (empty.inputTargetDBFS, -21.0f);
    EXPECT_EQ (empty.micCalOffset, 12.25f);
    EXPECT_TRUE (empty.micCalibrated);
    EXPECT_EQ (empty.micCalFile, calFile.getFileName ());
    EXPECT_TRUE (empty.channels.empty ());
    EXPECT_FALSE (empty.hasDistortion);
    EXPECT_FALSE (empty.hasAcoustics);

    mc->sweepPanel->setSweepResults ({channel ("fl_tw", 65, 1.0f), channel ("sub_l", 65, 2.0f)});
    auto& d = mc->distortionPanel->result;
    d.valid = true;
    d.freqs = {100.0f, 200.0f};
    d.thdPct = {1.0f, 2.0f};
    d.rubBuzzPct = {0.1f, 0.2f};
    d.h2Pct = {9.0f, 9.0f};
    d.worstThdPct = 2.0f;
    d.worstThdHz = 200.0f;
    d.worstRubPct = 0.2f;
    d.worstRubHz = 201.0f;
    d.noiseFloorPct = 0.01f;
    // Selected id 4 appears as the channel name "Out: 3".
    mc->distortionPanel->outputSelector.setSelectedId (4, juce::dontSendNotification);
    auto& a = mc->acousticsPanel->figures;
    a.valid = true;
    a.edtMs = 1.0f, a.t20Ms = 2.0f, a.t30Ms = 3.0f, a.c50Db = 4.0f, a.c80Db = 5.0f, a.d50Pct = 6.0f, a.tsMs = 7.0f,
    a.sti = 0.8f;
    a.bandCentres = {125.0f, 250.0f};
    a.bandT20Ms = {300.0f, 280.0f};

    // Sweep results, distortion and acoustics figures are all read from their pages when
    // getSessionData is called.
    const auto data = mc->sessionPanel->getSessionData ();
    ASSERT_EQ (data.channels.size (), 2u);
    EXPECT_EQ (data.channels[1].id, "sub_l");
    // Each channel's impulse response is copied in full from the stored sweep results.
    EXPECT_EQ (data.channels[1].ir, mc->sweepPanel->getSweepResults ()[1].ir);
    EXPECT_FALSE (data.channels[1].polarityPositive);
    EXPECT_TRUE (data.hasDistortion);
    EXPECT_EQ (data.channelName, "Out: 3");
    EXPECT_EQ (data.freqs, d.freqs);
    EXPECT_EQ (data.thdPct, d.thdPct);
    EXPECT_EQ (data.rubBuzzPct, d.rubBuzzPct);
    EXPECT_EQ (data.worstThdPct, 2.0f);
    EXPECT_EQ (data.worstThdHz, 200.0f);
    EXPECT_EQ (data.worstRubPct, 0.2f);
    EXPECT_EQ (data.worstRubHz, 201.0f);
    EXPECT_EQ (data.noiseFloorPct, 0.01f);
    EXPECT_TRUE (data.hasAcoustics);
    EXPECT_EQ (data.edtMs, 1.0f);
    EXPECT_EQ (data.t30Ms, 3.0f);
    EXPECT_EQ (data.c80Db, 5.0f);
    EXPECT_EQ (data.tsMs, 7.0f);
    EXPECT_EQ (data.sti, 0.8f);
    EXPECT_EQ (data.bandCentres, a.bandCentres);
    EXPECT_EQ (data.bandT20Ms, a.bandT20Ms);
    // getSessionData leaves the title and version empty.
    EXPECT_TRUE (data.title.isEmpty ());
    EXPECT_TRUE (data.version.isEmpty ());

    calFile.deleteFile ();
}

TEST_F (WiringTest, LoadedSessionReplacesTheSweepResults)
{
    mc->sweepPanel->setSweepResults ({channel ("a", 9, 1.0f), channel ("b", 9, 1.0f), channel ("c", 9, 1.0f),
                                      channel ("d", 9, 1.0f), channel ("e", 9, 1.0f)});
    Session::Data loaded;
    loaded.channels = {channel ("x", 9, 1.0f), channel ("y", 9, 1.0f), channel ("z", 9, 1.0f)};
    loaded.micCalOffset = 99.0f;
    loaded.micCalibrated = true;
    // A loaded session replaces the stored sweep results entirely (five become three). It leaves
    // the reference levels alone, even though the data carries a calibrated offset.
    mc->sessionPanel->onLoaded (loaded);
    const auto now = mc->sweepPanel->getSweepResults ();
    ASSERT_EQ (now.size (), 3u);
    EXPECT_EQ (now[0].id, "x");
    EXPECT_EQ (now[2].id, "z");
    EXPECT_FALSE (getReferenceLevels ().micCalibrated.load ()); // reference levels stay as they are

    // Loading empty data clears the sweep results.
    mc->sessionPanel->onLoaded (Session::Data{});
    EXPECT_TRUE (mc->sweepPanel->getSweepResults ().empty ());
}

TEST_F (WiringTest, ReportSnapshotsListThePagesWithResults)
{
    // With no results on any page there are no pictures.
    EXPECT_TRUE (mc->sessionPanel->getReportSnapshots ().empty ());

    // Only a distortion result.
    mc->distortionPanel->result.valid = true;
    auto shots = mc->sessionPanel->getReportSnapshots ();
    ASSERT_EQ (shots.size (), 1u);
    EXPECT_EQ (shots[0].first, "Distortion Sweep");

    // With sweep results: the time-alignment and crossover pictures first; the crossover page is
    // refreshed for its picture although the user never opened it.
    mc->sweepPanel->setSweepResults ({channel ("fl_tw", 65, 1.0f), channel ("fl_wf", 65, 2.0f)});
    mc->acousticsPanel->figures.valid = true;
    EXPECT_TRUE (mc->xoverAlignPanel->measured.empty ());
    // Four pictures, each 1230 × 700, come out in a fixed order. The crossover page fills its
    // measured list for its picture without ever being shown.
    shots = mc->sessionPanel->getReportSnapshots ();
    ASSERT_EQ (shots.size (), 4u);
    const char* titles[] = {"Time Alignment", "Crossover Align", "Distortion Sweep", "Room Acoustics"};
    for (size_t i = 0; i < shots.size (); ++i)
    {
        EXPECT_EQ (shots[i].first, titles[i]);
        EXPECT_EQ (shots[i].second.getWidth (), 1230);
        EXPECT_EQ (shots[i].second.getHeight (), 700);
    }
    EXPECT_EQ (mc->xoverAlignPanel->measured.size (), 2u);
    testgui::saveScreenshot (shots[0].second, "report_time_alignment.png");
    testgui::saveScreenshot (shots[1].second, "report_crossover_align.png");

    // Other channels: the next report's crossover picture is taken from the new set, refreshed before,
    // not after, its picture: its legend names the new pair, as the page now does.
    const auto earlier = shots[1].second;
    mc->sweepPanel->setSweepResults (
        {channel ("rl_wf", 65, 1.0f), channel ("sub_l", 65, 2.0f), channel ("fr_tw", 65, 3.0f)});
    shots = mc->sessionPanel->getReportSnapshots ();
    EXPECT_EQ (mc->xoverAlignPanel->measured.size (), 3u);
    // The combos now name channels from the new set.
    EXPECT_EQ (mc->xoverAlignPanel->channelACombo.getText (), "FR Tweeter");
    EXPECT_EQ (mc->xoverAlignPanel->channelBCombo.getText (), "RL Woofer");
    // The legend strip: the top 30 rows of the chart, starting 90 px in and 600 px wide.
    const auto legend = mc->xoverAlignPanel->chart->getBounds ().withHeight (30).withTrimmedLeft (90).withWidth (600);
    const auto now = mc->renderPanelImage ("xoveralign", 1230, 700, {}).image;
    // Counts the pixels that differ inside the legend strip.
    const auto differing = [&legend] (const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        for (int y = legend.getY (); y < legend.getBottom (); ++y)
            for (int x = legend.getX (); x < legend.getRight (); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    };
    // More than 50 changed pixels show that the legend followed the new channels. Zero difference
    // from a fresh render shows the picture was taken after the refresh.
    EXPECT_GT (differing (shots[1].second, earlier), 50);
    EXPECT_EQ (differing (shots[1].second, now), 0);
    // Taking the pictures neither shows the page nor changes the current page.
    EXPECT_FALSE (mc->xoverAlignPanel->isVisible ());
    EXPECT_EQ (mc->currentPanelId, "device");
}

TEST_F (WiringTest, RenderPanelImageLeavesPagesAsTheyWere)
{
    const auto shownBounds = mc->devicePanel->getBounds ();
    const auto hiddenBounds = mc->thdPanel->getBounds ();

    // The manual page, an unknown id, or a zero width or height each give an invalid image and no
    // child bounds.
    for (const auto& [id, w, h] :
         {std::tuple{"manual", 800, 600}, {"nope", 800, 600}, {"thd", 0, 600}, {"thd", 800, 0}})
    {
        const auto shot = mc->renderPanelImage (id, w, h, {"Start"});
        EXPECT_FALSE (shot.image.isValid ()) << id;
        EXPECT_TRUE (shot.childBounds.empty ()) << id;
    }

    // A duplicate name and an unknown name in the list still give a single entry, for "Start".
    const auto shot = mc->renderPanelImage ("thd", 1230, 700, {"Start", "No such button", "Start"});
    ASSERT_TRUE (shot.image.isValid ());
    EXPECT_EQ (shot.image.getWidth (), 1230);
    EXPECT_EQ (shot.image.getHeight (), 700);
    ASSERT_EQ (shot.childBounds.size (), 1u);
    // At 1230 × 700 the start button fills the first 80-px cell of the first control row, inset 2 px.
    EXPECT_EQ (shot.childBounds.at ("Start"), juce::Rectangle<int> (8, 700 - 6 - 72 + 2, 76, 30));
    // A hidden page stays hidden after the render, with its bounds restored.
    EXPECT_FALSE (mc->thdPanel->isVisible ());
    EXPECT_EQ (mc->thdPanel->getBounds (), hiddenBounds);

    const auto device = mc->renderPanelImage ("device", 640, 480, {});
    EXPECT_TRUE (device.image.isValid ());
    EXPECT_TRUE (mc->devicePanel->isVisible ());
    // The page on screen keeps its visibility and its bounds.
    EXPECT_EQ (mc->devicePanel->getBounds (), shownBounds);

    // The manual asks through its callback.
    const auto viaManual = mc->manualPanel->getPanelShot ("thd", 400, 300, {"Start"});
    EXPECT_TRUE (viaManual.image.isValid ());
    EXPECT_EQ (viaManual.childBounds.size (), 1u);
}

namespace
{
// The whole program on the simulated car, driven as a newcomer would: switch two channels
// on, measure them on "Time Alignment", look at the waterfall, run a 1 kHz THD.
class NewcomerOnSimulatedCar : public testgui::SimCarWindow
{
protected:
    // Returns the default car with one change to its first speaker.
    SimScene scene () const override
    {
        SimScene car = SimScene::defaultCar ();
        car.speakers[0].a2 = 0.08f; // the left door's amplifier bends a little
        return car;
    }

    // Renders the whole main component into a named PNG.
    void screenshot (const char* name)
    {
        testgui::saveScreenshot (testgui::render (*mc), juce::String (name) + ".png");
    }
};
} // namespace

TEST_F (NewcomerOnSimulatedCar, MeasureTwoChannelsThenWaterfallThenThd)
{
    openFromSidebar ("channels");
    switchOn ("fl_tw");
    switchOn ("fr_tw");
    // The two switches leave exactly these two channels active.
    ASSERT_EQ (mc->channelsPanel->getActiveChannels (), (std::set<juce::String>{"fl_tw", "fr_tw"}));

    openFromSidebar ("sweep");
    auto& sweep = *mc->sweepPanel;
    sweep.lengthBox.setSelectedId (1, juce::sendNotificationSync);           // 0.5 s sweeps
    const std::pair<const char*, int> plan[] = {{"fl_tw", 2}, {"fr_tw", 3}}; // outputs 1 and 2
    for (const auto& [id, output] : plan)
    {
        // Each channel is measured on its own output, chosen before its measure button is pressed.
        sweep.outputBox.setSelectedId (output, juce::sendNotificationSync);
        ASSERT_EQ (sweep.rows.count (id), 1u) << id;
        sweep.rows.at (id)->measureButton.triggerClick ();
        testgui::pump (20);
        // Waits until both the measurement and its analysis have finished before the next channel
        // starts.
        waitUntil ([&] { return !sweep.isMeasuring () && !sweep.isAnalysing (); });
        testgui::pump (50);
    }
    // One result for each measured channel.
    ASSERT_EQ (sweep.getSweepResults ().size (), 2u);
    screenshot ("newcomer_sweep");

    // The waterfall page already holds the last impulse response (the right door's).
    openFromSidebar ("waterfall");
    auto& waterfall = *mc->waterfallPanel;
    EXPECT_FALSE (waterfall.ir.empty ());
    EXPECT_FALSE (waterfall.waterfall->slices.empty ());
    // The status line reports the slice timing and window size used.
    EXPECT_TRUE (waterfall.statusLabel.getText ().contains ("slices  |  10 ms/slice  |  2048-pt window"));
    // Once the cabin has decayed, nothing is left above 1 kHz: no line falling from 20 kHz at the
    // sweep's rate (an unfaded sweep leaves one 30 to 40 dB below the strongest cell).
    const auto& slices = waterfall.waterfall->slices;
    const auto& freqs = waterfall.waterfall->freqs;
    float lateHigh = -200.0f;
    for (size_t i = 12; i < slices.size (); ++i) // from 120 ms on
        for (size_t j = 0; j < freqs.size () && j < slices[i].size (); ++j)
            if (freqs[j] >= 1000.0f)
                lateHigh = std::max (lateHigh, slices[i][j]);
    EXPECT_LT (lateHigh, -50.0f); // the room noise: about -57 dB
    screenshot ("newcomer_waterfall");

    // THD at 1 kHz on every output: both doors play; the left one bends.
    openFromSidebar ("thd");
    auto& thd = *mc->thdPanel;
    thd.startButton.triggerClick ();
    testgui::pump (20);
    ASSERT_TRUE (thd.isRunning ());
    // Waits until the THD bars appear; nine of them are expected.
    waitUntil ([&] { return !thd.barDisplay->getBars ().empty (); });
    EXPECT_EQ (thd.barDisplay->getBars ().size (), 9u);
    EXPECT_GT (thd.barDisplay->getTotalPercent (), 0.1f);
    // The result label gives the total THD.
    EXPECT_TRUE (thd.resultLabel.getText ().startsWith ("THD = "));
    screenshot ("newcomer_thd");

    // Leaving the page stops the tone.
    openFromSidebar ("waterfall");
    EXPECT_FALSE (thd.isRunning ());
}
