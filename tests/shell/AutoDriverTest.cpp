/*
 * Drives MainComponent's AUTO mode: an 18-step guided flow with a status bar under a shortened
 * page area, a step guide and a step list. The fixture replaces openAutoGuide and openAutoStepList
 * with recorders, so each opening lands in `guides` or `lists` with its button callbacks, and
 * tests call those callbacks to act as the user. Tests cover entering and leaving the mode, moving
 * between steps and the pages they open, and judging a step as ok, warning or fail before it
 * advances. They also cover the completion alert after the last step and the context that
 * gatherAutoContext assembles from the device and the pages.
 */
#include "engine/MicCalibration.h"
#include "engine/ReferenceLevels.h"
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"
#include "platform/SimulatedAudioDeviceType.h"
#include "shell/MainComponent.h"
#include "support/AppWindows.h"
#include "support/Gui.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

namespace
{
// Expected texts are UTF-8 literals and must go through fromUTF8 to compare equal with
// juce::String.
juce::String u (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// One opening of the step guide as the main component asked for it.
struct GuideCall
{
    int index = -1;
    int total = 0;
    juce::String stepId;
    AutoFlow::Verdict verdict;
    std::function<void ()> onPrimary, onSecondary, onBack;
};

// One opening of the step list: the current index, every step's state and the callback that picks
// a step.
struct StepListCall
{
    int current = -1;
    std::vector<AutoFlow::Verdict::State> states;
    std::function<void (int)> onPick;
};

struct AutoDriverTest : ::testing::Test
{
    // The fonts are installed once for the whole suite, before any component is built.
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }

    std::unique_ptr<MainComponent> mc;
    std::vector<GuideCall> guides;
    std::vector<StepListCall> lists;

    void SetUp () override
    {
        // The simulator is a shared singleton whose clock another suite may have changed, so this
        // suite sets real time explicitly.
        SimulatedAudio::get ().setClock (SimClock::realTime);
        mc = std::make_unique<MainComponent> ();
        // Instead of opening a window, each guide request is stored with its callbacks so the test
        // can press the guide's buttons later.
        mc->openAutoGuide = [this] (const AutoFlow::Step& step, int index, int total, AutoFlow::Verdict verdict,
                                    std::function<void ()> primary, std::function<void ()> secondary,
                                    std::function<void ()> back)
        {
            guides.push_back ({index, total, step.id, std::move (verdict), std::move (primary), std::move (secondary),
                               std::move (back)});
        };
        mc->openAutoStepList = [this] (int current, const std::vector<AutoFlow::Verdict::State>& states,
                                       std::function<void (int)> pick) {
            lists.push_back ({current, states, std::move (pick)});
        };
    }

    void TearDown () override
    {
        // Any open modal window is closed before the component is destroyed.
        closeModalWindows ();
        mc.reset ();
    }

    static juce::Component* topModal () { return juce::ModalComponentManager::getInstance ()->getModalComponent (0); }

    static void closeModalWindows ()
    {
        // Repeats until no modal is left; pumping lets each window's exit be processed before the
        // next check.
        while (auto* m = topModal ())
        {
            m->exitModalState (0);
            testgui::pump (30);
        }
    }

    // The completion alert, when one is open.
    static juce::AlertWindow* completionAlert ()
    {
        return testgui::findModal<juce::AlertWindow> (u ("AUTO 모드 완료"));
    }

    // Presses each channel button whose id is listed, using a synthesized mouse down as a user
    // click would. Buttons not listed are not touched.
    void setActive (std::initializer_list<const char*> ids)
    {
        for (auto* b : mc->channelsPanel->channelButtons)
            for (auto* id : ids)
                if (b->id == id)
                    b->mouseDown (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), {}, {}, 1.0f,
                                                    0.0f, 0.0f, 0.0f, 0.0f, b, b, juce::Time::getCurrentTime (), {},
                                                    juce::Time::getCurrentTime (), 1, false));
    }

    const GuideCall& lastGuide () const { return guides.back (); }

    // A plain guide carries no verdict: notJudged, with no headline and no lines.
    static bool isPlainGuide (const GuideCall& g)
    {
        return g.verdict.state == AutoFlow::Verdict::notJudged && g.verdict.headline.isEmpty () &&
               g.verdict.lines.isEmpty ();
    }
};
} // namespace

TEST_F (AutoDriverTest, FirstStartOpensStepZeroWithTheBarBelowAShorterPage)
{
    EXPECT_EQ (mc->autoStatusBar, nullptr);
    // Outside AUTO mode the page area is 1176 × 728 at (248, 80).
    EXPECT_EQ (mc->pageArea (), juce::Rectangle<int> (248, 80, 1176, 728));
    ASSERT_EQ (mc->currentPanelId, "device");

    mc->startAutoMode ();

    ASSERT_NE (mc->autoStatusBar, nullptr);
    EXPECT_TRUE (mc->autoStatusBar->isVisible ());
    EXPECT_EQ (mc->autoStatusBar->getParentComponent (), mc.get ());
    EXPECT_TRUE (mc->autoActive);
    EXPECT_EQ (mc->autoStepIndex, 0);
    // All 18 step states start as notJudged.
    EXPECT_EQ (mc->autoStepStates, std::vector<AutoFlow::Verdict::State> (18, AutoFlow::Verdict::notJudged));
    // The page area loses 64 px: 664 of page, an 8 px gap, then the 56 px bar at y 752, ending at
    // 808 as the full page did.
    EXPECT_EQ (mc->pageArea (), juce::Rectangle<int> (248, 80, 1176, 664));
    EXPECT_EQ (mc->devicePanel->getBounds (), mc->pageArea ());
    EXPECT_EQ (mc->autoStatusBar->getBounds (), juce::Rectangle<int> (248, 752, 1176, 56));

    // Step 0 opens no page: the page shown stays, and its guide opens without a verdict.
    EXPECT_EQ (mc->currentPanelId, "device");
    ASSERT_EQ (guides.size (), 1u);
    EXPECT_EQ (lastGuide ().index, 0);
    EXPECT_EQ (lastGuide ().total, 18);
    EXPECT_EQ (lastGuide ().stepId, "prep");
    EXPECT_TRUE (isPlainGuide (lastGuide ()));

    EXPECT_EQ (mc->autoStatusBar->stepLabel.getText (), u ("단계 1 / 18  ·  필수"));
    EXPECT_EQ (mc->autoStatusBar->titleLabel.getText (), u ("시작 전 — DSP를 백지 상태로"));
    EXPECT_EQ (mc->autoStatusBar->state, AutoFlow::Verdict::notJudged);
    EXPECT_FALSE (mc->autoStatusBar->prevButton.isEnabled ());

    // Going before the first step reopens it.
    mc->goToAutoStep (3);
    EXPECT_EQ (mc->currentPanelId, "soundmeter");
    EXPECT_EQ (mc->autoStatusBar->stepLabel.getText (), u ("단계 4 / 18"));
    EXPECT_TRUE (mc->autoStatusBar->prevButton.isEnabled ());
    // An index below 0 is clamped to step 0, and that step's guide opens again.
    mc->goToAutoStep (-1);
    EXPECT_EQ (mc->autoStepIndex, 0);
    EXPECT_EQ (lastGuide ().index, 0);
    EXPECT_EQ (mc->autoStatusBar->stepLabel.getText (), u ("단계 1 / 18  ·  필수"));
}

TEST_F (AutoDriverTest, TheSidebarEntryStartsAutoWithoutChangingThePage)
{
    mc->showPanel ("rta");
    // The sidebar's "auto" row starts the mode without changing the page that is shown.
    for (auto* row : mc->sidebar->rows)
        if (row->id == "auto")
            row->triggerClick ();
    testgui::pump (30);
    EXPECT_TRUE (mc->autoActive);
    EXPECT_EQ (mc->currentPanelId, "rta");
    ASSERT_EQ (guides.size (), 1u);
    EXPECT_EQ (lastGuide ().index, 0);
}

TEST_F (AutoDriverTest, BarButtonsStepBackShowTheGuideAndListTheStates)
{
    mc->startAutoMode ();
    mc->goToAutoStep (3);
    // The list is cleared so only guides opened by the actions below are counted.
    guides.clear ();

    // Going back from 3 to 2 opens the reflevel page and that step's guide.
    mc->autoStatusBar->onPrevious ();
    EXPECT_EQ (mc->autoStepIndex, 2);
    EXPECT_EQ (mc->currentPanelId, "reflevel");
    ASSERT_EQ (guides.size (), 1u);

    // Show Guide reopens the current step's guide without judging it or moving.
    mc->autoStatusBar->onShowGuide ();
    ASSERT_EQ (guides.size (), 2u);
    EXPECT_EQ (lastGuide ().stepId, "reflevel");
    EXPECT_TRUE (isPlainGuide (lastGuide ()));
    EXPECT_EQ (mc->autoStepIndex, 2);

    mc->autoStepStates[1] = AutoFlow::Verdict::ok;
    mc->autoStatusBar->onShowSteps ();
    ASSERT_EQ (lists.size (), 1u);
    EXPECT_EQ (lists[0].current, 2);
    EXPECT_EQ (lists[0].states, mc->autoStepStates);
    // Picking index 11 from the list goes to the chtarget step and its channel_target page.
    lists[0].onPick (11);
    EXPECT_EQ (mc->autoStepIndex, 11);
    EXPECT_EQ (mc->currentPanelId, "channel_target");
    EXPECT_EQ (lastGuide ().stepId, "chtarget");

    // Leaving AUTO mode keeps the page and gives the page area its height back.
    mc->autoStatusBar->onExit ();
    EXPECT_FALSE (mc->autoActive);
    EXPECT_FALSE (mc->autoStatusBar->isVisible ());
    // Leaving the mode keeps the current page.
    EXPECT_EQ (mc->currentPanelId, "channel_target");
    EXPECT_EQ (mc->channelTargetPanel->getBounds (), juce::Rectangle<int> (248, 80, 1176, 728));
}

TEST_F (AutoDriverTest, ANotJudgedStepMovesOnWithoutAVerdictWindow)
{
    mc->startAutoMode ();
    mc->autoStepStates[0] = AutoFlow::Verdict::ok; // overwritten by the judgement
    guides.clear ();

    mc->autoStatusBar->onNext (); // step 0 "prep" is confirmed by the user, never judged
    EXPECT_EQ (mc->autoStepStates[0], AutoFlow::Verdict::notJudged);
    EXPECT_EQ (mc->autoStepIndex, 1);
    EXPECT_EQ (mc->currentPanelId, "device");
    // The only window is the next step's plain guide.
    ASSERT_EQ (guides.size (), 1u);
    EXPECT_EQ (lastGuide ().stepId, "device");
    EXPECT_TRUE (isPlainGuide (lastGuide ()));
}

TEST_F (AutoDriverTest, ARequiredStepThatFailsStaysUntilTheUserMovesOn)
{
    // With the audio device closed, the required "device" step must fail.
    mc->engine.deviceManager.closeAudioDevice ();
    mc->startAutoMode ();
    mc->goToAutoStep (1); // "device", required
    // The RTA page is shown so that the primary button's reopening of "device" is visible.
    mc->showPanel ("rta");
    guides.clear ();

    // advanceAutoStep judges the step first. A fail on a required step keeps the index and shows
    // the verdict in the guide.
    mc->advanceAutoStep ();
    ASSERT_EQ (guides.size (), 1u);
    const auto& g = lastGuide ();
    EXPECT_EQ (g.stepId, "device");
    EXPECT_EQ (g.verdict.state, AutoFlow::Verdict::fail);
    EXPECT_EQ (g.verdict.headline, u ("오디오 장치가 열려 있지 않습니다."));
    EXPECT_EQ (mc->autoStepIndex, 1);
    EXPECT_EQ (mc->autoStatusBar->state, AutoFlow::Verdict::fail);
    EXPECT_EQ (mc->autoStepStates[1], AutoFlow::Verdict::fail);

    // The primary button only opens the step's page again.
    auto primary = g.onPrimary, secondary = g.onSecondary, back = g.onBack;
    primary ();
    EXPECT_EQ (mc->currentPanelId, "device");
    EXPECT_EQ (mc->autoStepIndex, 1);
    back (); // the step has no back target
    EXPECT_EQ (mc->autoStepIndex, 1);
    EXPECT_EQ (guides.size (), 1u);

    // "나중에 (필수 단계)" moves on and leaves the fail in the list.
    secondary ();
    EXPECT_EQ (mc->autoStepIndex, 2);
    EXPECT_EQ (mc->currentPanelId, "reflevel");
    // The new step's bar state starts as notJudged again.
    EXPECT_EQ (mc->autoStatusBar->state, AutoFlow::Verdict::notJudged);
    mc->autoStatusBar->onShowSteps ();
    ASSERT_EQ (lists.size (), 1u);
    EXPECT_EQ (lists[0].states[1], AutoFlow::Verdict::fail);
    EXPECT_EQ (lists[0].current, 2);
}

TEST_F (AutoDriverTest, JudgedStepsThatMayMoveOnDoSoByEitherButton)
{
    auto& refs = getReferenceLevels ();
    // The cases change the shared calibration, so it is saved here and restored after the loop.
    const bool calibratedBefore = refs.micCalibrated.load ();
    const float offsetBefore = refs.micCalOffset.load ();

    struct Case
    {
        const char* name;
        int step;
        std::function<void (MainComponent&)> prepare;
        AutoFlow::Verdict::State state;
        const char* headline;
    };
    // Step 4 is required and passes with two channels. Step 3 is optional and gives a warning
    // uncalibrated or a fail at 72.5 dB SPL. Step 14 compares the left/right cards.
    const Case cases[] = {
        {"required step ok", 4,
         [this] (MainComponent& m)
         {
             m.channelsPanel->allOff ();
             setActive ({"fl_tw", "fr_tw"});
         },
         AutoFlow::Verdict::ok, "2개 채널이 선택되었습니다."},
        {"optional step warning", 3,
         [] (MainComponent& m)
         {
             getReferenceLevels ().micCalibrated = false;
             m.soundMeterPanel->displayedLevelDb = -42.0f; // an uncalibrated meter reads dBFS
         },
         AutoFlow::Verdict::warning, "마이크 보정이 없어 절대 SPL로는 판정할 수 없습니다 (읽은 값 -42.0 dB)."},
        {"optional step fail", 3,
         [] (MainComponent& m)
         {
             getReferenceLevels ().micCalibrated = true;
             getReferenceLevels ().micCalOffset = 100.0f;
             m.soundMeterPanel->displayedLevelDb = 72.5f;
         },
         AutoFlow::Verdict::fail, "배경 소음 72.5 dB SPL — 이 상태로는 측정값을 믿을 수 없습니다."},
        {"left/right without cards on both sides", 14,
         [] (MainComponent& m)
         {
             // The level match has rows on both sides, but only a left card is saved: the guide
             // says where the comparison comes from instead of passing the step by without a word.
             for (auto& r : m.levelMatchPanel->rows)
             {
                 r.saved = true;
                 r.savedDb = -20.0f;
             }
             for (auto& card : m.lrLevelPanel->rows)
             {
                 card.saved = card.id == "fl";
                 card.savedDb = -20.0f;
             }
         },
         AutoFlow::Verdict::warning, "좌/우 채널이 모두 측정되면 여기서 자동으로 비교합니다."},
        {"left/right from its own page's cards", 14,
         [this] (MainComponent& m)
         {
             // The level match found the right side 6.3 dB quieter; the left/right page's cards,
             // measured after that correction, are what this step compares.
             m.channelsPanel->allOff ();
             setActive ({"fl_tw", "fr_tw"});
             for (auto& r : m.levelMatchPanel->rows)
             {
                 r.saved = true;
                 r.savedDb = r.id == "fl_tw" ? -20.0f : -26.3f;
             }
             for (auto& card : m.lrLevelPanel->rows)
             {
                 card.saved = card.id == "fl" || card.id == "fr";
                 // The cards differ by |−26.0 − (−26.4)| = 0.4 dB, inside the 3 dB the headline
                 // states, so the step passes.
                 card.savedDb = card.id == "fl" ? -26.0f : -26.4f;
             }
         },
         AutoFlow::Verdict::ok, "좌/우 평균 레벨 차이 0.4 dB — 3 dB 안쪽입니다."},
    };

    for (const auto& c : cases)
    {
        // Each case runs twice, once for each of the guide's two buttons, and both must move on.
        for (const bool primary : {true, false})
        {
            SCOPED_TRACE (juce::String (c.name) + (primary ? " / primary" : " / secondary"));
            // Starting again resets every state and the index, so each round begins from step 0.
            mc->startAutoMode ();
            c.prepare (*mc);
            mc->goToAutoStep (c.step);
            guides.clear ();

            mc->advanceAutoStep ();
            ASSERT_EQ (guides.size (), 1u);
            const auto g = lastGuide ();
            EXPECT_EQ (g.index, c.step);
            EXPECT_EQ (g.verdict.state, c.state);
            EXPECT_EQ (g.verdict.headline, u (c.headline));
            EXPECT_EQ (mc->autoStepIndex, c.step); // the verdict shows before anything moves
            EXPECT_EQ (mc->autoStepStates[(size_t) c.step], c.state);
            EXPECT_EQ (mc->autoStatusBar->state, c.state);

            (primary ? g.onPrimary : g.onSecondary) ();
            EXPECT_EQ (mc->autoStepIndex, c.step + 1);
            // The next step's page is taken from the autoSteps table.
            EXPECT_EQ (mc->currentPanelId, juce::String (autoSteps ()[(size_t) c.step + 1].panel));
            EXPECT_EQ (mc->autoStepStates[(size_t) c.step], c.state);
            EXPECT_EQ (mc->autoStatusBar->state, AutoFlow::Verdict::notJudged);
        }
    }

    // The shared calibration is put back for later tests.
    refs.micCalibrated = calibratedBefore;
    refs.micCalOffset = offsetBefore;
}

TEST_F (AutoDriverTest, TheLastStepEndsWithTheCompletionMessageAndARestartBeginsAgain)
{
    for (const bool viaGuide : {false, true})
    {
        SCOPED_TRACE (viaGuide ? "guide's forward button" : "status bar's next");
        mc->startAutoMode ();
        // With one step marked as a warning, finishing still ends the mode.
        mc->autoStepStates[2] = AutoFlow::Verdict::warning;
        mc->goToAutoStep (17);
        EXPECT_EQ (mc->currentPanelId, "session");
        EXPECT_EQ (mc->autoStatusBar->stepLabel.getText (), u ("단계 18 / 18"));
        ASSERT_EQ (completionAlert (), nullptr);

        if (viaGuide)
            lastGuide ().onSecondary ();
        else
            mc->autoStatusBar->onNext ();

        EXPECT_FALSE (mc->autoActive);
        EXPECT_FALSE (mc->autoStatusBar->isVisible ());
        // The index stays on the last step after the mode ends, and the page area regains its full
        // height.
        EXPECT_EQ (mc->autoStepIndex, 17);
        EXPECT_EQ (mc->pageArea (), juce::Rectangle<int> (248, 80, 1176, 728));
        EXPECT_EQ (mc->sessionPanel->getBounds (), mc->pageArea ());
        EXPECT_EQ (mc->currentPanelId, "session");
        EXPECT_EQ (lastGuide ().index, 17); // no guide for a step past the end
        // The alert is absent before pumping, so it opens asynchronously after the mode ends.
        testgui::pump (50);
        auto* alert = completionAlert ();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getDescription (),
                   u ("AUTO 모드 완료. 모든 단계를 마쳤습니다. Save & Report에서 세션과 PDF 리포트를 저장해 두면 "
                      "다음 작업 때 오늘과 비교할 수 있습니다."));
        EXPECT_EQ (alert->getNumButtons (), 1);
        EXPECT_NE (testgui::findButton (*alert, "OK"), nullptr);
        closeModalWindows ();

        auto* bar = mc->autoStatusBar.get ();
        mc->startAutoMode ();
        // Restarting reuses the same status bar object, shows it again and resets every state.
        EXPECT_EQ (mc->autoStatusBar.get (), bar); // the same bar comes back
        EXPECT_TRUE (bar->isVisible ());
        EXPECT_TRUE (mc->autoActive);
        EXPECT_EQ (mc->autoStepIndex, 0);
        EXPECT_EQ (mc->autoStepStates, std::vector<AutoFlow::Verdict::State> (18, AutoFlow::Verdict::notJudged));
        EXPECT_EQ (mc->autoStatusBar->getBounds (), juce::Rectangle<int> (248, 752, 1176, 56));
        EXPECT_EQ (bar->stepLabel.getText (), u ("단계 1 / 18  ·  필수"));
    }
}

TEST_F (AutoDriverTest, UnitCheckGoesBackToTheCrossoverStepAndItsPage)
{
    // fl_tw is made active before the mode starts, so the unit check step has a channel.
    setActive ({"fl_tw"});
    mc->startAutoMode ();
    mc->goToAutoStep (8);
    EXPECT_EQ (mc->currentPanelId, "distortion");
    ASSERT_EQ (lastGuide ().stepId, "unitcheck");

    // Back from the unitcheck step (index 8) goes to the xover step at index 5 and opens its page
    // and guide.
    lastGuide ().onBack ();
    EXPECT_EQ (mc->autoStepIndex, 5);
    EXPECT_EQ (stepIndexForId ("xover"), 5);
    EXPECT_EQ (mc->currentPanelId, "xover");
    EXPECT_EQ (lastGuide ().stepId, "xover");
    EXPECT_EQ (mc->autoStatusBar->stepLabel.getText (), u ("단계 6 / 18  ·  필수"));
}

TEST_F (AutoDriverTest, TheContextDescribesTheDeviceOrItsAbsence)
{
    auto& dm = mc->engine.deviceManager;
    // Makes sure a simulated device is open, with 2 inputs and 2 outputs, before the context is
    // read.
    if (dm.getCurrentAudioDevice () == nullptr ||
        dm.getCurrentAudioDevice ()->getTypeName () != SimulatedAudioDevice::typeName)
    {
        ASSERT_EQ (openDefaultAudioDevice (dm, 2, 2), "");
    }

    auto open = mc->gatherAutoContext ();
    auto* device = dm.getCurrentAudioDevice ();
    ASSERT_NE (device, nullptr);
    EXPECT_TRUE (open.deviceOpen);
    EXPECT_EQ (open.inputChannels, device->getActiveInputChannels ().countNumberOfSetBits ());
    EXPECT_GE (open.inputChannels, 1);
    EXPECT_EQ (open.deviceName, device->getName ());
    EXPECT_EQ (open.sampleRate, device->getCurrentSampleRate ());
    EXPECT_GT (open.sampleRate, 0.0);

    // With the device closed, the context reports no device, 0 inputs, an empty name and a 0 rate.
    dm.closeAudioDevice ();
    const auto closed = mc->gatherAutoContext ();
    EXPECT_FALSE (closed.deviceOpen);
    EXPECT_EQ (closed.inputChannels, 0);
    EXPECT_TRUE (closed.deviceName.isEmpty ());
    EXPECT_EQ (closed.sampleRate, 0.0);
}

TEST_F (AutoDriverTest, TheContextCopiesWhatThePagesHold)
{
    // Stored crossover settings of four channels, two of them switched on.
    auto& settings = mc->xoverPanel->settings;
    settings["fl_tw"].hpHz = 3000.0f;
    settings["fl_tw"].hpSlope = 12;
    settings["sub_l"].lpHz = 80.0f;
    settings["fr_mr"].hpHz = 400.0f;
    settings["fr_mr"].lpHz = 3000.0f;
    // operator[] creates a default entry with no band, so four entries are stored.
    settings["rl_wf"]; // nothing above 0 Hz
    // Three channels become active: fl_tw, fl_mr and sub_l.
    setActive ({"fl_tw", "fl_mr", "sub_l"});

    mc->soundMeterPanel->displayedLevelDb = 38.5f;
    mc->targetPanel->curveFreqs = {20.0f, 1000.0f, 20000.0f};
    mc->targetPanel->curveDb = {6.0f, 0.0f, -3.0f};

    // Level-match rows follow the active set; only the saved ones count, in the rows' order.
    auto& rows = mc->levelMatchPanel->rows;
    // The level-match rows follow the active set, so there are 3.
    ASSERT_EQ (rows.size (), 3u);
    for (auto& r : rows)
    {
        // fl_mr is left unsaved, leaving 2 rows in the context.
        r.saved = r.id != "fl_mr";
        r.savedDb = r.id == "sub_l" ? -18.0f : -24.5f;
    }

    // The left/right page's cards: only the saved ones, in the page's order.
    for (auto& card : mc->lrLevelPanel->rows)
    {
        // The cards are saved as rr, fl and sub, but the context lists them in the page's own
        // order: fl, rr, sub.
        card.saved = card.id == "rr" || card.id == "fl" || card.id == "sub";
        card.savedDb = card.id == "fl" ? -31.0f : card.id == "rr" ? -33.5f : -12.0f;
    }

    const auto c = mc->gatherAutoContext ();
    EXPECT_EQ (c.noiseSplDb, 38.5f);
    juce::StringArray cards;
    for (const auto& r : c.lrCards)
        cards.add (r.id + " " + r.name + " " + juce::String (r.levelDb, 1));
    EXPECT_EQ (cards.joinIntoString (", "), "fl Front Left -31.0, rr Rear Right -33.5, sub Subwoofer -12.0");
    EXPECT_EQ (c.selectedChannels, 3);
    // Three of the four stored entries have a frequency above 0 Hz; rl_wf is the one without.
    EXPECT_EQ (c.crossoverChannels, 3);   // active or not
    // fl_tw and sub_l are active and have a band. fr_mr has a band but is inactive, and fl_mr is
    // active but has no stored entry.
    ASSERT_EQ (c.crossovers.size (), 2u); // only active channels that have a band
    EXPECT_EQ (c.crossovers.at ("fl_tw").hpHz, 3000.0f);
    EXPECT_EQ (c.crossovers.at ("fl_tw").hpSlope, 12);
    EXPECT_EQ (c.crossovers.at ("fl_tw").lpHz, 0.0f);
    EXPECT_EQ (c.crossovers.at ("sub_l").lpHz, 80.0f);
    EXPECT_EQ (c.crossovers.count ("fr_mr"), 0u);
    EXPECT_EQ (c.targetFreqs, mc->targetPanel->curveFreqs);
    EXPECT_EQ (c.targetDb, mc->targetPanel->curveDb);

    std::vector<juce::String> ids, names;
    std::vector<float> levels;
    for (const auto& r : c.levelRows)
    {
        ids.push_back (r.id);
        names.push_back (r.name);
        levels.push_back (r.levelDb);
    }
    std::vector<juce::String> expectedIds, expectedNames;
    std::vector<float> expectedLevels;
    for (const auto& r : rows)
        if (r.saved)
        {
            expectedIds.push_back (r.id);
            expectedNames.push_back (r.name);
            expectedLevels.push_back (r.savedDb);
        }
    EXPECT_EQ (ids, expectedIds);
    EXPECT_EQ (names, expectedNames);
    EXPECT_EQ (levels, expectedLevels);
    EXPECT_EQ (ids.size (), 2u);

    const auto& refs = getReferenceLevels ();
    EXPECT_EQ (c.micCalibrated, refs.micCalibrated.load ());
    EXPECT_EQ (c.micCalOffset, refs.micCalOffset.load ());
    EXPECT_EQ (c.outputRefDBFS, refs.outputRefDBFS.load ());
    EXPECT_EQ (c.calCurveLoaded, getMicCalibration ().isLoaded ());

    // The session is assembled as for saving; without the callback it stays default.
    EXPECT_EQ (c.session.outputRefDBFS, refs.outputRefDBFS.load ());
    // The session's channel list has as many entries as the sweep results.
    EXPECT_EQ (c.session.channels.size (), mc->sweepPanel->getSweepResults ().size ());
    // When set, the session callback supplies the session. Set back to nullptr, it gives way to a
    // default session with an empty title.
    mc->sessionPanel->getSessionData = []
    {
        Session::Data d;
        d.title = "marker";
        return d;
    };
    EXPECT_EQ (mc->gatherAutoContext ().session.title, "marker");
    mc->sessionPanel->getSessionData = nullptr;
    EXPECT_TRUE (mc->gatherAutoContext ().session.title.isEmpty ());
}
