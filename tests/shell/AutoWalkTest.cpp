// The whole guided AUTO mode on the simulated car, walked as an installer would: AUTO chosen at
// start, every step through the status bar, its guide windows and the step list, two channels
// measured on the time-alignment page, a required step left for later, and the completion message.

#include "guide/AutoGuideWindow.h"
#include "guide/AutoStepList.h"
#include "platform/SimulatedAudio.h"
#include "shell/MainComponent.h"
#include "shell/VYRApplication.h"
#include "support/AppWindows.h"
#include "support/DesktopMouse.h"
#include "support/Gui.h"
#include "support/SimCarWindow.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

namespace
{
juce::String u (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Two tweeters that differ only in their arrival: 3.00 ms and 3.50 ms.
SimScene testCar ()
{
    SimScene s = SimScene::plainCar ();
    s.speakers = {SimSpeaker::plain ("FL", 3.00, 0.5f), SimSpeaker::plain ("FR", 3.50, 0.5f)};
    s.outputSpeaker = {{0, 1}};
    s.noise.levelDb = -90.0f;
    return s;
}

AutoGuideContent* openGuide ()
{
    if (auto* d = testgui::findModal<juce::DialogWindow> (u ("AUTO 모드 안내")))
        return dynamic_cast<AutoGuideContent*> (d->getContentComponent ());
    return nullptr;
}

AutoStepList::Rows* openStepList ()
{
    if (auto* d = testgui::findModal<juce::DialogWindow> (u ("AUTO 모드 — 전체 단계")))
        if (auto* v = dynamic_cast<juce::Viewport*> (d->getContentComponent ()))
            return dynamic_cast<AutoStepList::Rows*> (v->getViewedComponent ());
    return nullptr;
}

juce::AlertWindow* completionAlert ()
{
    return testgui::findModal<juce::AlertWindow> (u ("AUTO 모드 완료"));
}

class AutoWalk : public ::testing::Test
{
protected:
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }

    void SetUp () override { testgui::startSimulatedCar (testCar ()); }

    void TearDown () override
    {
        while (auto* m = juce::ModalComponentManager::getInstance ()->getModalComponent (0))
        {
            m->exitModalState (0);
            testgui::settle ();
        }
        app.shutdown ();
        testgui::settle ();
        testgui::stopSimulatedCar ();
    }

    // A click on a button as the user makes it: the pointer pressed and released over it.
    static void click (juce::Button& b)
    {
        auto* window = b.getTopLevelComponent ();
        testgui::DesktopMouse (*window).click (b.getScreenBounds ().getCentre ());
        testgui::settle ();
    }

    // The guide now open: its step and whether it shows a verdict.
    AutoGuideContent& guideFor (int index)
    {
        auto* g = openGuide ();
        EXPECT_NE (g, nullptr) << "no guide open for step " << index;
        if (g == nullptr)
            throw std::runtime_error ("no guide");
        EXPECT_EQ (g->index, index);
        EXPECT_EQ (g->total, 18);
        return *g;
    }

    static bool showsVerdict (const AutoGuideContent& g)
    {
        return g.verdict.state != AutoFlow::Verdict::notJudged || g.verdict.headline.isNotEmpty ();
    }

    // Reads a step's plain guide and closes it with its primary button ("이 화면으로 이동" or
    // "확인했습니다"); the step's page, if any, is shown afterwards.
    void readGuide (int index)
    {
        auto& g = guideFor (index);
        EXPECT_FALSE (showsVerdict (g));
        const auto& step = autoSteps ()[(size_t) index];
        const bool hasPage = juce::String (step.panel).isNotEmpty ();
        EXPECT_EQ (g.primaryButton.getButtonText (), hasPage ? u ("이 화면으로 이동") : u ("확인했습니다"));
        EXPECT_EQ (g.secondaryButton.getButtonText (), step.required ? u ("나중에 (필수 단계)") : u ("건너뛰기"));
        EXPECT_EQ (g.backButton.isVisible (), step.back != nullptr);
        click (g.primaryButton);
        EXPECT_EQ (openGuide (), nullptr);
        if (hasPage)
        {
            EXPECT_EQ (mc ().currentPanelId, juce::String (step.panel));
        }
        EXPECT_EQ (mc ().autoStepIndex, index);
    }

    // "확인하고 다음 ▶": the step is judged. A verdict opens the guide again (returned); a step
    // that is not judged moves on at once (null).
    AutoGuideContent* confirm (int index)
    {
        EXPECT_EQ (mc ().autoStepIndex, index);
        auto& bar = *mc ().autoStatusBar;
        click (bar.nextButton);
        if (mc ().autoStepStates[(size_t) index] == AutoFlow::Verdict::notJudged)
            return nullptr;
        auto& g = guideFor (index);
        EXPECT_TRUE (showsVerdict (g));
        EXPECT_EQ (bar.state, g.verdict.state);
        EXPECT_EQ (mc ().autoStepIndex, index);
        return &g;
    }

    // Reads the guide, confirms the step and goes on through whatever the verdict allows.
    void passStep (int index)
    {
        readGuide (index);
        if (auto* g = confirm (index))
        {
            const bool stays = g->verdict.state == AutoFlow::Verdict::fail && autoSteps ()[(size_t) index].required;
            if (!stays)
            {
                EXPECT_EQ (g->primaryButton.getButtonText (), u ("확인하고 다음 ▶")); // it moves on and says so
            }
            click (stays ? g->secondaryButton : g->primaryButton);
        }
        if (index + 1 < 18)
        {
            EXPECT_EQ (mc ().autoStepIndex, index + 1);
        }
    }

    void switchOn (const juce::String& id)
    {
        for (auto* b : mc ().channelsPanel->channelButtons)
            if (b->id == id)
                testgui::DesktopMouse (*b->getTopLevelComponent ()).click (b->getScreenBounds ().getCentre ());
        testgui::settle ();
    }

    // One row of the time-alignment page measured on a device output (1-based).
    void measure (const juce::String& id, int output)
    {
        auto& sweep = *mc ().sweepPanel;
        sweep.outputBox.setSelectedId (output + 1, juce::sendNotificationSync);
        ASSERT_EQ (sweep.rows.count (id), 1u);
        click (sweep.rows.at (id)->measureButton);
        while (sweep.isMeasuring () || sweep.isAnalysing ())
            testgui::pump (10);
        testgui::pump (50);
    }

    void screenshot (juce::Component& c, const char* name) { testgui::saveScreenshot (testgui::render (c), name); }

    MainComponent& mc () { return *content; }

    VYRApplication app;
    MainComponent* content = nullptr;
};
} // namespace

TEST_F (AutoWalk, EighteenStepsOnTheSimulatedCar)
{
    // Splash, then the mode choice: the AUTO card.
    auto* modeWindow = testgui::modeWindowAfterSplash (app);
    ASSERT_NE (modeWindow, nullptr);
    auto* autoCard = modeWindow->getContentComponent ()->getChildComponent (0);
    ASSERT_NE (autoCard, nullptr);
    testgui::DesktopMouse (*modeWindow).click (autoCard->getScreenBounds ().getCentre ());
    testgui::settle ();
    ASSERT_NE (app.getMainWindow (), nullptr);
    content = dynamic_cast<MainComponent*> (app.getMainWindow ()->getContentComponent ());
    ASSERT_NE (content, nullptr);
    testgui::settle ();
    ASSERT_NE (mc ().engine.deviceManager.getCurrentAudioDevice (), nullptr);

    // AUTO mode runs: the bar under a shorter page, step 0's guide open.
    ASSERT_TRUE (mc ().autoActive);
    auto& bar = *mc ().autoStatusBar;
    EXPECT_TRUE (bar.isVisible ());
    EXPECT_EQ (bar.stepLabel.getText (), u ("단계 1 / 18  ·  필수"));
    EXPECT_FALSE (bar.prevButton.isEnabled ());
    EXPECT_EQ (mc ().pageArea ().getHeight (), 664);

    // 0 "prep": confirmed by the user, never judged: "확인하고 다음 ▶" goes straight on.
    readGuide (0);
    EXPECT_EQ (confirm (0), nullptr);
    EXPECT_EQ (mc ().autoStepIndex, 1);

    // 1 "device": the simulated car is open.
    readGuide (1);
    {
        auto* g = confirm (1);
        ASSERT_NE (g, nullptr);
        EXPECT_EQ (g->verdict.state, AutoFlow::Verdict::ok);
        EXPECT_TRUE (g->verdict.headline.startsWith (mc ().engine.deviceManager.getCurrentAudioDevice ()->getName ()))
            << g->verdict.headline;
        click (g->primaryButton);
    }
    EXPECT_TRUE (bar.prevButton.isEnabled ());

    passStep (2); // "reflevel"
    passStep (3); // "noise": the meter has not run, so nothing to judge

    // 4 "channels": two tweeters switched on.
    readGuide (4);
    switchOn ("fl_tw");
    switchOn ("fr_tw");
    {
        auto* g = confirm (4);
        ASSERT_NE (g, nullptr);
        EXPECT_EQ (g->verdict.state, AutoFlow::Verdict::ok);
        EXPECT_EQ (g->verdict.headline, u ("2개 채널이 선택되었습니다."));
        click (g->secondaryButton);
    }

    passStep (5); // "xover"
    passStep (6); // "mic_near"

    // 7 "polarity": both tweeters measured on the time-alignment page.
    readGuide (7);
    ASSERT_EQ (mc ().currentPanelId, "sweep");
    mc ().sweepPanel->lengthBox.setSelectedId (1, juce::sendNotificationSync); // 0.5 s sweeps
    measure ("fl_tw", 1);
    measure ("fr_tw", 2);
    const auto results = mc ().sweepPanel->getSweepResults ();
    ASSERT_EQ (results.size (), 2u);
    {
        auto* g = confirm (7);
        ASSERT_NE (g, nullptr);
        EXPECT_EQ (g->verdict.state, AutoFlow::Verdict::ok);
        EXPECT_EQ (g->verdict.headline, u ("2개 채널 모두 정상 극성입니다."));
        screenshot (*g, "auto_walk_guide_polarity_verdict.png");
        click (g->primaryButton);
    }

    // 8 "unitcheck": its guide leads back to the crossover step; the step list brings us back.
    {
        auto& g = guideFor (8);
        ASSERT_TRUE (g.backButton.isVisible ());
        EXPECT_EQ (g.backButton.getButtonText (), u ("크로스오버로 돌아가기"));
        click (g.backButton);
    }
    EXPECT_EQ (mc ().autoStepIndex, 5);
    EXPECT_EQ (mc ().currentPanelId, "xover");
    readGuide (5);
    click (bar.stepsButton);
    {
        auto* list = openStepList ();
        ASSERT_NE (list, nullptr);
        EXPECT_EQ (list->current, 5);
        EXPECT_EQ (list->states, mc ().autoStepStates);
        ASSERT_EQ (list->rowButtons.size (), 18);
        EXPECT_EQ (list->rowButtons[8]->getButtonText (), u ("9.  유닛별 소리 확인   (필수)"));
        click (*list->rowButtons[8]);
    }
    EXPECT_EQ (openStepList (), nullptr);
    EXPECT_EQ (mc ().autoStepIndex, 8);
    EXPECT_EQ (mc ().currentPanelId, "distortion");

    // Nothing measured for distortion: the required step fails and is left for later.
    readGuide (8);
    {
        auto* g = confirm (8);
        ASSERT_NE (g, nullptr);
        EXPECT_EQ (g->verdict.state, AutoFlow::Verdict::fail);
        EXPECT_EQ (g->secondaryButton.getButtonText (), u ("나중에 (필수 단계)"));
        // The bar behind the guide shows the fail on its edge.
        const auto shot = testgui::render (mc ());
        const auto edge = bar.getBounds ().getPosition () + juce::Point<int> (2, bar.getHeight () / 2);
        VYR_EXPECT_COLOUR (shot.getPixelAt (edge.x, edge.y), juce::Colour (0xfff87171), 3);
        testgui::saveScreenshot (shot, "auto_walk_status_bar_fail.png");
        click (g->secondaryButton);
    }
    EXPECT_EQ (mc ().autoStepIndex, 9);
    EXPECT_EQ (mc ().autoStepStates[8], AutoFlow::Verdict::fail);
    EXPECT_EQ (bar.state, AutoFlow::Verdict::notJudged);

    // "◀ 이전" and forward again through the list, which still shows the fail.
    readGuide (9);
    click (bar.prevButton);
    EXPECT_EQ (mc ().autoStepIndex, 8);
    readGuide (8);
    click (bar.stepsButton);
    {
        auto* list = openStepList ();
        ASSERT_NE (list, nullptr);
        EXPECT_EQ (list->states[8], AutoFlow::Verdict::fail);
        EXPECT_EQ (list->states[7], AutoFlow::Verdict::ok);
        click (*list->rowButtons[9]);
    }
    passStep (9);  // "mic_seat"
    passStep (10); // "levelmatch"
    passStep (11); // "chtarget"

    // 12 "timealign": the verdict gives the near tweeter the delay the car adds to the far one.
    readGuide (12);
    screenshot (mc (), "auto_walk_main_window_status_bar.png");
    {
        auto* g = confirm (12);
        ASSERT_NE (g, nullptr);
        EXPECT_EQ (g->verdict.state, AutoFlow::Verdict::warning);
        EXPECT_EQ (g->verdict.headline, u ("아래 값을 DSP에 넣고, 넣은 뒤 다시 한 번 측정해 확인하세요."));
        ASSERT_EQ (g->verdict.lines.size (), 2);
        EXPECT_EQ (g->verdict.lines[0], u ("기준(가장 먼 유닛): 프론트 우측 트위터  —  지연 0 ms 유지"));
        const auto line = g->verdict.lines[1];
        const auto prefix = u ("프론트 좌측 트위터 : DSP 지연 ");
        ASSERT_TRUE (line.startsWith (prefix)) << line;
        const float delayMs = line.substring (prefix.length ()).getFloatValue ();
        EXPECT_NEAR (delayMs, 0.50f, 0.04f) << line; // truth: 3.50 - 3.00 ms
        screenshot (*g, "auto_walk_guide_time_alignment_verdict.png");
        click (g->primaryButton);
    }

    passStep (13); // "xoversum"

    // 14 "leftright": no left/right card is saved, so "확인하고 다음 ▶" opens the guide with the
    // verdict that says where the comparison comes from, and the step stays until the user moves on.
    readGuide (14);
    {
        auto* g = confirm (14);
        ASSERT_NE (g, nullptr);
        EXPECT_EQ (mc ().autoStepIndex, 14);
        EXPECT_EQ (g->verdict.state, AutoFlow::Verdict::warning);
        EXPECT_EQ (g->verdict.headline, u ("좌/우 채널이 모두 측정되면 여기서 자동으로 비교합니다."));
        EXPECT_EQ (g->verdict.lines,
                   juce::StringArray (u ("L/R Level 화면에서 왼쪽과 오른쪽을 각각 재생하고 'Save'를 누르면 여기서 "
                                         "비교합니다.")));
        screenshot (*g, "auto_walk_guide_left_right_without_cards.png");
        click (g->primaryButton);
    }
    EXPECT_EQ (mc ().autoStepIndex, 15);

    for (int i = 15; i < 17; ++i)
        passStep (i);

    // 17 "verify": the last step ends AUTO mode with the completion message.
    readGuide (17);
    EXPECT_EQ (mc ().currentPanelId, "session");
    click (bar.nextButton);
    EXPECT_FALSE (mc ().autoActive);
    EXPECT_FALSE (bar.isVisible ());
    EXPECT_EQ (mc ().pageArea ().getHeight (), 728);
    EXPECT_EQ (mc ().currentPanelId, "session");
    EXPECT_EQ (openGuide (), nullptr);
    auto* done = completionAlert ();
    ASSERT_NE (done, nullptr);
    auto* ok = testgui::findButton (*done, "OK");
    ASSERT_NE (ok, nullptr);
    click (*ok);
    EXPECT_EQ (completionAlert (), nullptr);

    // What was left for later stays in the record of the walk.
    EXPECT_EQ (mc ().autoStepStates[8], AutoFlow::Verdict::fail);
    EXPECT_EQ (mc ().autoStepStates[12], AutoFlow::Verdict::warning);
    EXPECT_EQ (mc ().autoStepStates[14], AutoFlow::Verdict::warning);
}
