/*
 * Tests the main window's content component by driving it through its public members. It covers
 * page switching by id, the stop each page's activity gets when it is left, and the crossover
 * guard with its alert. It also covers the help overlay, layout figures, painting, the status
 * line, stopping audio callbacks on destruction, and how startup treats the saved microphone
 * calibration path. Each fixture test builds a fresh component on a real-time simulated clock.
 * TearDown closes every modal window before destroying it, and tests pump the message loop
 * wherever an alert, click or device block must be processed.
 */
#include "shell/MainComponent.h"
#include "engine/MicCalibration.h"
#include "engine/ReferenceLevels.h"
#include "guide/MenuInfo.h"
#include "platform/PlatformAudio.h"
#include "platform/SimulatedAudio.h"
#include "platform/SimulatedAudioDeviceType.h"
#include "session/SessionPanel.h"
#include "support/Gui.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace
{
// One id per page, 25 in all. The tests expect panelForId to give 25 distinct non-null pages for
// them. "auto" is not among them: it starts the AUTO flow, and panelForId returns null for it.
const char* const allIds[] = {"device",     "channels",  "xover", "reflevel",       "soundmeter",   "pinknoise",
                              "levelmatch", "lr_level",  "sweep", "xoveralign",     "delay_calc",   "scope",
                              "rta",        "target",    "spl",   "channel_target", "eq_recommend", "liveeq",
                              "waterfall",  "acoustics", "thd",   "distortion",     "impedance",    "session",
                              "manual"};

struct MainComponentTest : ::testing::Test
{
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }

    std::unique_ptr<MainComponent> mc;

    void SetUp () override
    {
        // Set before the component is constructed, so the device the engine opens at construction
        // already runs on real time and delivers blocks while a test pumps.
        SimulatedAudio::get ().setClock (SimClock::realTime);
        mc = std::make_unique<MainComponent> ();
    }

    // The engine opens the default device; in the test process that is the
    // simulated car. Opens it here when the engine found none.
    void useSimulatedCar ()
    {
        // The engine may already have opened the simulated device. Only when it has not is the
        // default device opened with two inputs and two outputs, and an empty error string is
        // required.
        auto& dm = mc->engine.deviceManager;
        if (auto* d = dm.getCurrentAudioDevice ())
            if (d->getTypeName () == SimulatedAudioDevice::typeName)
                return;
        ASSERT_EQ (openDefaultAudioDevice (dm, 2, 2), "");
    }
    void TearDown () override
    {
        // Modal windows go first, while the component they may belong to still exists.
        closeModalWindows ();
        mc.reset ();
    }

    // Sidebar rows whose toggle is on. Tests expect exactly one, the id of the shown page.
    juce::StringArray markedRows () const
    {
        juce::StringArray ids;
        for (auto* r : mc->sidebar->rows)
            if (r->getToggleState ())
                ids.add (r->id);
        return ids;
    }

    // First alert among the modal components, in the manager's order; null when there is none.
    static juce::AlertWindow* openAlert ()
    {
        auto* mcm = juce::ModalComponentManager::getInstance ();
        for (int i = 0; i < mcm->getNumModalComponents (); ++i)
            if (auto* a = dynamic_cast<juce::AlertWindow*> (mcm->getModalComponent (i)))
                return a;
        return nullptr;
    }

    // Every modal window a test left open (alerts, AUTO's guide), so none outlives its test.
    static void closeModalWindows ()
    {
        // Always takes index 0 and pumps after each exit, so the loop ends only when the manager
        // reports no modal component at all.
        while (auto* m = juce::ModalComponentManager::getInstance ()->getModalComponent (0))
        {
            m->exitModalState (0);
            testgui::pump (30);
        }
    }
};
} // namespace

TEST_F (MainComponentTest, StartsOnTheDevicePage)
{
    EXPECT_EQ (mc->getWidth (), 1440);
    EXPECT_EQ (mc->getHeight (), 900);
    EXPECT_EQ (mc->currentPanelId, "device");
    EXPECT_EQ (mc->currentPage, mc->panelForId ("device"));
    EXPECT_EQ (mc->titleLabel.getText (), "Device Settings");
    EXPECT_EQ (mc->subtitleLabel.getText (), "1. Setup  /  Device Settings");
    EXPECT_EQ (markedRows (), juce::StringArray ("device"));
    EXPECT_EQ (mc->tabBar->getCurrentTab (), 0);
    EXPECT_FALSE (mc->helpOverlay->isVisible ());
    EXPECT_TRUE (mc->channelsPanel->getActiveChannels ().empty ());
    EXPECT_EQ (&mc->getLookAndFeel (), &mc->lookAndFeel);
    EXPECT_EQ (mc->tooltipWindow.getName (), "tooltip");
}

TEST_F (MainComponentTest, EveryPageIdShowsExactlyItsPage)
{
    struct Row
    {
        const char* id;
        const char* title;
        const char* section;
        // A row with -1 expects the tab shown before the switch to remain.
        int tab; // -1: keeps the tab shown before
    };
    // Order matters for the -1 rows. The first "channel_target" follows "thd", so tab 4 must stay.
    // The second follows "session", so tab 5 must stay.
    const Row table[] = {
        {"device", "Device Settings", "1. Setup", 0},
        {"channels", "Channels", "1. Setup", 0},
        {"xover", "Crossover / EQ", "1. Setup", 0},
        {"reflevel", "Reference Level", "1. Setup", 0},
        {"soundmeter", "Sound Meter", "2. Level Check", 1},
        {"pinknoise", "Pink Noise", "2. Level Check", 1},
        {"levelmatch", "Channel Level Match", "2. Level Check", 1},
        {"lr_level", "L/R Level", "2. Level Check", 1},
        {"sweep", "Time Alignment", "3. Time & Phase", 2},
        {"xoveralign", "Crossover Align", "3. Time & Phase", 2},
        {"delay_calc", "Delay Calculator", "3. Time & Phase", 2},
        {"scope", "Oscilloscope", "3. Time & Phase", 2},
        {"rta", "RTA Spectrum", "4. Response & EQ", 3},
        {"target", "Target Curve", "4. Response & EQ", 3},
        {"spl", "SPL / Harman", "4. Response & EQ", 3},
        {"thd", "THD / IMD", "5. Verify", 4},
        {"channel_target", "Channel Target", "4. Response & EQ", -1},
        {"eq_recommend", "EQ Recommend", "4. Response & EQ", 3},
        {"liveeq", "Live EQ", "4. Response & EQ", 3},
        {"waterfall", "Waterfall / Phase", "4. Response & EQ", 3},
        {"acoustics", "Room Acoustics", "4. Response & EQ", 3},
        {"distortion", "Distortion Sweep", "5. Verify", 4},
        {"impedance", "Impedance", "5. Verify", 4},
        {"session", "Save & Report", "6. Finish", 5},
        {"channel_target", "Channel Target", "4. Response & EQ", -1},
        {"manual", "User Manual", "Help", 5},
    };

    // Without an active channel, "xover" would raise an alert and keep the previous page instead
    // of switching.
    mc->channelsPanel->allOn (); // "xover" needs an active channel

    // A set, so two ids sharing one page would show up as fewer than 25 entries.
    std::set<juce::Component*> pages;
    for (auto* id : allIds)
        pages.insert (mc->panelForId (id));
    EXPECT_EQ (pages.size (), 25u);
    EXPECT_EQ (pages.count (nullptr), 0u);

    for (const auto& row : table)
    {
        // Captured before the switch, for the rows that expect the tab to be kept.
        const int tabBefore = mc->tabBar->getCurrentTab ();
        mc->showPanel (row.id);
        auto* page = mc->panelForId (row.id);
        SCOPED_TRACE (row.id);
        EXPECT_EQ (mc->currentPanelId, row.id);
        EXPECT_EQ (mc->currentPage, page);
        // Exactly one page visible: the one just shown.
        for (auto* other : pages)
            EXPECT_EQ (other->isVisible (), other == page);
        EXPECT_EQ (page->getParentComponent (), mc.get ());
        EXPECT_EQ (page->getBounds (), mc->pageArea ());
        EXPECT_EQ (mc->titleLabel.getText (), row.title);
        // Subtitle is section, two spaces, slash, two spaces, title, e.g. "1. Setup  /  Device
        // Settings".
        EXPECT_EQ (mc->subtitleLabel.getText (), juce::String (row.section) + "  /  " + row.title);
        EXPECT_EQ (markedRows (), juce::StringArray (row.id));
        EXPECT_EQ (mc->tabBar->getCurrentTab (), row.tab < 0 ? tabBefore : row.tab);
        // The overlay carries the MenuInfo title and body for the id even while it is hidden.
        // Every body must begin with the same section heading.
        const auto* help = findMenuInfo (row.id);
        ASSERT_NE (help, nullptr);
        EXPECT_EQ (mc->helpOverlay->getTitle (), juce::String::fromUTF8 (help->title));
        EXPECT_EQ (mc->helpOverlay->getBody (), juce::String::fromUTF8 (help->body));
        EXPECT_TRUE (mc->helpOverlay->getBody ().startsWith (juce::String::fromUTF8 ("[개요]")));
    }
    // With channels on, no switch in the table raised an alert.
    EXPECT_EQ (openAlert (), nullptr);
}

TEST_F (MainComponentTest, LeavingAPageStopsItOnceAndReshowingStopsNothing)
{
    mc->channelsPanel->allOn ();
    // Every stop the main component asks for, by page, still carried out.
    std::map<PanelActivity*, int> stops;
    // The spy counts each stop per page and still calls stopActivity, so pages behave as in normal
    // use.
    mc->stopPageActivity = [&stops] (PanelActivity& page)
    {
        ++stops[&page];
        page.stopActivity ();
    };
    std::map<juce::String, int> expected;
    for (auto* id : allIds)
        expected[id] = 0;

    // Compares each page's count with the expectation, then checks that the spy saw no stops
    // beyond those of the listed pages.
    const auto check = [&]
    {
        int total = 0;
        for (auto* id : allIds)
        {
            auto* activity = dynamic_cast<PanelActivity*> (mc->panelForId (id));
            const int calls = activity != nullptr && stops.count (activity) > 0 ? stops.at (activity) : 0;
            EXPECT_EQ (calls, expected[id]) << id;
            total += calls;
        }
        int all = 0;
        for (const auto& [page, n] : stops)
            all += n;
        EXPECT_EQ (all, total); // nothing but the pages is stopped
    };

    // Starts at "device", the start page. Showing "device" first leaves nothing. Moving to
    // "channels" leaves "device", which has an activity, so its expectation becomes 1.
    juce::String previous = mc->currentPanelId;
    for (auto* id : allIds)
    {
        mc->showPanel (id);
        // Only pages that derive from PanelActivity are expected to be stopped; leaving "channels"
        // adds nothing.
        if (previous != id && dynamic_cast<PanelActivity*> (mc->panelForId (previous)) != nullptr)
            ++expected[previous];
        previous = id;
        check ();
        mc->showPanel (id); // the same page again stops nothing
        check ();
    }
    int pagesStopped = 0;
    for (const auto& [id, n] : expected)
        pagesStopped += n > 0 ? 1 : 0;
    // The last id, "manual", is never left, and it has no activity. The 19 activity pages,
    // "session" included, are each left exactly once.
    EXPECT_EQ (pagesStopped, 19); // every page with an activity was left once

    // Pages without an activity never derive from it.
    for (auto* id : {"channels", "delay_calc", "target", "eq_recommend", "waterfall", "manual"})
        EXPECT_EQ (dynamic_cast<PanelActivity*> (mc->panelForId (id)), nullptr) << id;
    for (auto* id :
         {"device", "xover", "reflevel", "soundmeter", "pinknoise", "levelmatch", "lr_level", "sweep", "xoveralign",
          "scope", "rta", "channel_target", "spl", "liveeq", "acoustics", "thd", "distortion", "impedance", "session"})
        EXPECT_NE (dynamic_cast<PanelActivity*> (mc->panelForId (id)), nullptr) << id;
}

TEST_F (MainComponentTest, XoverWithoutChannelsAsksAndKeepsThePage)
{
    mc->showPanel ("reflevel");
    // The page's activity (its microphone monitor) shows whether the page was stopped.
    mc->referenceLevelPanel->monitorButton.triggerClick ();
    testgui::pump (20);
    ASSERT_TRUE (mc->referenceLevelPanel->monitorRequested);
    // With no channel active, the switch is refused: the old page stays and is not stopped.
    mc->showPanel ("xover");
    EXPECT_EQ (mc->currentPanelId, "reflevel");
    EXPECT_EQ (mc->titleLabel.getText (), "Reference Level");
    EXPECT_TRUE (mc->panelForId ("reflevel")->isVisible ());
    EXPECT_FALSE (mc->panelForId ("xover")->isVisible ());
    EXPECT_TRUE (mc->referenceLevelPanel->monitorRequested);

    // The alert is looked for only after the message loop has run.
    testgui::pump (50);
    auto* alert = openAlert ();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName (), juce::String::fromUTF8 ("채널 선택 필요"));
    // The alert keeps "title. message" as its accessible description.
    EXPECT_EQ (alert->getDescription (), juce::String::fromUTF8 ("채널 선택 필요. 선택된 채널이 없습니다.\n"
                                                                 "Channels 화면으로 이동하시겠습니까?"));
    testgui::saveScreenshot (testgui::render (*alert), "xover_alert.png");

    // "취소": the page stays, the sidebar marks it again.
    mc->sidebar->selectItem ("xover"); // as if the row had been marked meanwhile
    auto* cancel = testgui::findButton (*alert, juce::String::fromUTF8 ("취소"));
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick ();
    testgui::pump (100);
    EXPECT_EQ (openAlert (), nullptr);
    EXPECT_EQ (mc->currentPanelId, "reflevel");
    EXPECT_EQ (markedRows (), juce::StringArray ("reflevel"));

    // Escape (or closing the alert) answers like "취소".
    mc->showPanel ("xover");
    testgui::pump (50);
    alert = openAlert ();
    ASSERT_NE (alert, nullptr);
    mc->sidebar->selectItem ("xover");
    // Escape must be reported as handled and must answer the same way as "취소".
    EXPECT_TRUE (static_cast<juce::Component*> (alert)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    testgui::pump (100);
    EXPECT_EQ (openAlert (), nullptr);
    EXPECT_EQ (mc->currentPanelId, "reflevel");
    EXPECT_EQ (markedRows (), juce::StringArray ("reflevel"));
    EXPECT_TRUE (mc->referenceLevelPanel->monitorRequested);

    // "확인": opens the Channels page.
    mc->showPanel ("xover");
    testgui::pump (50);
    alert = openAlert ();
    ASSERT_NE (alert, nullptr);
    auto* ok = testgui::findButton (*alert, juce::String::fromUTF8 ("확인"));
    ASSERT_NE (ok, nullptr);
    ok->triggerClick ();
    testgui::pump (100);
    EXPECT_EQ (mc->currentPanelId, "channels");
    EXPECT_EQ (mc->titleLabel.getText (), "Channels");
    // Confirming moves to "channels" and leaves "reflevel", which stops its monitor.
    EXPECT_FALSE (mc->referenceLevelPanel->monitorRequested); // left once: stopped

    // With a channel on, "xover" opens directly.
    mc->channelsPanel->channelButtons[0]->mouseDown (
        juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                          mc->channelsPanel->channelButtons[0], mc->channelsPanel->channelButtons[0], juce::Time (), {},
                          juce::Time (), 1, false));
    mc->showPanel ("xover");
    EXPECT_EQ (mc->currentPanelId, "xover");
    EXPECT_EQ (openAlert (), nullptr);
}

TEST_F (MainComponentTest, UnknownIdChangesNothing)
{
    mc->showPanel ("session");
    // Ids are compared exactly: empty, differently cased or unknown ids, and "auto", leave page,
    // title and visibility unchanged.
    for (auto* id : {"", "SESSION", "auto", "nope"})
    {
        mc->showPanel (id);
        EXPECT_EQ (mc->currentPanelId, "session");
        EXPECT_TRUE (mc->panelForId ("session")->isVisible ());
        EXPECT_EQ (mc->titleLabel.getText (), "Save & Report");
        EXPECT_NE (dynamic_cast<SessionPanel*> (mc->panelForId ("session")), nullptr);
        EXPECT_EQ (mc->panelForId (id), nullptr);
    }
}

TEST_F (MainComponentTest, ChannelTargetPullsMeasurementsOnEveryOpening)
{
    mc->showPanel ("spl");
    int pulls = 0;
    // Counts pulls and hands back one measurement, to show that each opening asks anew.
    mc->channelTargetPanel->getMeasurements = [&]
    {
        ++pulls;
        ChannelTargetPanel::Measured m;
        m.id = "fl_tw";
        return std::vector<ChannelTargetPanel::Measured>{m};
    };
    const int rebuilds = mc->channelTargetPanel->rebuildCount;
    // Shown twice in a row, yet both openings pull and rebuild. Re-showing the same page still
    // refreshes it.
    mc->showPanel ("channel_target");
    mc->showPanel ("channel_target");
    EXPECT_EQ (pulls, 2);
    EXPECT_EQ (mc->channelTargetPanel->rebuildCount, rebuilds + 2);
    ASSERT_EQ (mc->channelTargetPanel->measurements.size (), 1u);
    // Tab 3 remains from "spl", because "channel_target" keeps the previous tab.
    EXPECT_EQ (mc->tabBar->getCurrentTab (), 3);

    // With no callback, an opening leaves the panel with no measurements.
    mc->channelTargetPanel->getMeasurements = nullptr;
    mc->showPanel ("channel_target");
    EXPECT_TRUE (mc->channelTargetPanel->measurements.empty ());
}

TEST_F (MainComponentTest, SidebarAndTabsNavigate)
{
    // Row 8 is the "Time Alignment" row, whose id is "sweep".
    mc->sidebar->rows[8]->triggerClick (); // "Time Alignment"
    testgui::pump (30);
    EXPECT_EQ (mc->currentPanelId, "sweep");
    mc->tabBar->onTabClicked ("rta");
    EXPECT_EQ (mc->currentPanelId, "rta");
    mc->sidebar->onSelect ("auto"); // starts the AUTO flow, never a page change by itself
    EXPECT_EQ (mc->currentPanelId, "rta");
}

TEST_F (MainComponentTest, HelpButtonTogglesTheOverlay)
{
    mc->showPanel ("scope");
    mc->helpButton.triggerClick ();
    testgui::pump (30);
    EXPECT_TRUE (mc->helpVisible);
    EXPECT_TRUE (mc->helpButton.getToggleState ());
    EXPECT_TRUE (mc->helpOverlay->isVisible ());
    const auto b = mc->helpOverlay->getBounds ();
    // Top-left corner and width match the page area at 1440x900.
    EXPECT_EQ (b.getPosition (), juce::Point<int> (248, 80));
    EXPECT_EQ (b.getWidth (), 1176);
    EXPECT_GE (b.getHeight (), 70);
    // Height stays within the page height minus 40 px, i.e. 688.
    EXPECT_LE (b.getHeight (), 728 - 40);
    EXPECT_EQ (mc->helpOverlay->getTitle (), "Oscilloscope");

    // It stays above the page after a switch and keeps its visibility.
    mc->showPanel ("rta");
    EXPECT_TRUE (mc->helpOverlay->isVisible ());
    EXPECT_EQ (mc->getIndexOfChildComponent (mc->helpOverlay.get ()), mc->getNumChildComponents () - 1);

    // A text that fits lets clicks through to the page; one that scrolls takes them.
    mc->setVisible (true); // hit-testing starts at a visible window
    // A point 100 px right and 60 px down inside the overlay, used for hit tests.
    const auto inBody = mc->helpOverlay->getBounds ().getTopLeft () + juce::Point<int> (100, 60);
    const auto underOverlay = [&]
    {
        auto* hit = mc->getComponentAt (inBody);
        return hit == mc->helpOverlay.get () || mc->helpOverlay->isParentOf (hit);
    };
    EXPECT_FALSE (underOverlay ());
    EXPECT_TRUE (mc->currentPage == mc->getComponentAt (inBody) ||
                 mc->currentPage->isParentOf (mc->getComponentAt (inBody)));
    testgui::saveScreenshot (testgui::render (*mc), "main_component_help_rta.png");
    // 4000 repetitions make the body long enough to scroll. layoutHelpOverlay must run before the
    // new size applies.
    mc->helpOverlay->setInfo ("x", juce::String::repeatedString ("long help text ", 4000));
    mc->layoutHelpOverlay ();
    EXPECT_TRUE (underOverlay ());
    // Re-showing "rta" restores its short help, so clicks reach the page again.
    mc->showPanel ("rta");
    EXPECT_FALSE (underOverlay ());

    mc->helpButton.triggerClick ();
    testgui::pump (30);
    EXPECT_FALSE (mc->helpVisible);
    EXPECT_FALSE (mc->helpButton.getToggleState ());
    EXPECT_FALSE (mc->helpOverlay->isVisible ());

    // A long body still leaves 40 px of the page; an empty one is 70 px high.
    mc->helpOverlay->setInfo ("x", juce::String::repeatedString ("long help text ", 4000));
    mc->layoutHelpOverlay ();
    EXPECT_EQ (mc->helpOverlay->getHeight (), 728 - 40);
    mc->helpOverlay->setInfo ("x", {});
    mc->layoutHelpOverlay ();
    EXPECT_GE (mc->helpOverlay->getHeight (), 70);
}

TEST_F (MainComponentTest, LayoutFigures)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> tab, status, page;
    };
    // Figures as encoded: the page is (248, 80, w-264, h-172), floored at zero size. The tab bar
    // sits at h-76, 68 high. At 50 high its top would be -26, so it is clipped to y 0 and 42 high.
    // The status label is 310 wide, 20 px above the tab bar's top, and ends 10 px left of the
    // page's right edge: 1424-10-310 = 1104.
    const Case cases[] = {
        {1440, 900, {248, 824, 1176, 68}, {1104, 804, 310, 18}, {248, 80, 1176, 728}},
        {1100, 700, {248, 624, 836, 68}, {764, 604, 310, 18}, {248, 80, 836, 528}},
        {200, 100, {248, 24, 0, 68}, {-72, 4, 310, 18}, {248, 80, 0, 0}},
        {100, 50, {248, 0, 0, 42}, {-72, -20, 310, 18}, {248, 80, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        mc->setSize (c.w, c.h);
        EXPECT_EQ (mc->sidebar->getBounds (), juce::Rectangle<int> (0, 0, 232, c.h));
        EXPECT_EQ (mc->subtitleLabel.getBounds (), juce::Rectangle<int> (248, 12, 560, 16));
        EXPECT_EQ (mc->titleLabel.getBounds (), juce::Rectangle<int> (248, 28, 620, 36));
        EXPECT_EQ (mc->helpButton.getBounds (), juce::Rectangle<int> (c.w - 56, 20, 40, 40));
        EXPECT_EQ (mc->tabBar->getBounds (), c.tab);
        EXPECT_EQ (mc->statusLabel.getBounds (), c.status);
        EXPECT_EQ (mc->pageArea (), c.page);
        EXPECT_EQ (mc->currentPage->getBounds (), c.page);
        for (auto* child : mc->getChildren ())
            EXPECT_TRUE (child->getWidth () >= 0 && child->getHeight () >= 0);
    }

    // AUTO mode shortens the page and puts the status bar under it.
    mc->setSize (1440, 900);
    // The bar is made and added by hand, so layout can be checked without starting the flow.
    mc->autoStatusBar = std::make_unique<AutoStatusBar> ();
    mc->addAndMakeVisible (*mc->autoStatusBar);
    mc->autoActive = true;
    mc->resized ();
    // The page loses 64 px. The bar starts 8 px below the page and ends at 808, where the full
    // page ended.
    EXPECT_EQ (mc->pageArea (), juce::Rectangle<int> (248, 80, 1176, 664));
    EXPECT_EQ (mc->autoStatusBar->getBounds (), juce::Rectangle<int> (248, 752, 1176, 56));
    mc->autoActive = false;
    mc->setSize (100, 50);
    mc->autoActive = true;
    // At 100x50 the shortened page still has height 0, never a negative one.
    EXPECT_EQ (mc->pageArea ().getHeight (), 0);
}

TEST_F (MainComponentTest, PaintsBlackWithTwoFrameLines)
{
    auto img = testgui::render (*mc);
    // A point in the header band is plain black.
    VYR_EXPECT_COLOUR (img.getPixelAt (700, 70), juce::Colours::black, 0);
    const auto line = juce::Colours::black.overlaidWith (juce::Colour (0x9938383a));
    // The frame line is a translucent grey over black. At x 240 it starts at y 47 (y 46 is still
    // black) and is still drawn at y 876.
    VYR_EXPECT_COLOUR (img.getPixelAt (240, 47), line, 2);
    VYR_EXPECT_COLOUR (img.getPixelAt (240, 876), line, 2);
    VYR_EXPECT_COLOUR (img.getPixelAt (240, 46), juce::Colours::black, 0);
}

TEST_F (MainComponentTest, StatusLineNamesTheOpenDevice)
{
    useSimulatedCar ();
    auto& dm = mc->engine.deviceManager;
    ASSERT_NE (dm.getCurrentAudioDevice (), nullptr);
    mc->timerCallback ();
    // The simulated car opens at 48 kHz with 512-sample buffers.
    EXPECT_EQ (mc->statusLabel.getText (), "48 kHz  |  512 buf  |  VYR v0.4.2");

    // 44.1 kHz truncates to 44; the buffer size as the device runs it.
    struct Case
    {
        double rate;
        int block;
        const char* text;
    };
    for (auto c : {Case{44100.0, 512, "44 kHz  |  512 buf  |  VYR v0.4.2"},
                   Case{96000.0, 256, "96 kHz  |  256 buf  |  VYR v0.4.2"}})
    {
        auto setup = dm.getAudioDeviceSetup ();
        setup.sampleRate = c.rate;
        setup.bufferSize = c.block;
        // Applied to the running device; an empty string means the device took the setup.
        ASSERT_EQ (dm.setAudioDeviceSetup (setup, true), "");
        mc->timerCallback ();
        EXPECT_EQ (mc->statusLabel.getText (), c.text);
    }

    mc->engine.deviceManager.closeAudioDevice ();
    mc->timerCallback ();
    // With no device, only the version and "JUCE" remain, right-aligned.
    EXPECT_EQ (mc->statusLabel.getText (), "VYR v0.4.2  |  JUCE");
    EXPECT_EQ (mc->statusLabel.getJustificationType (), juce::Justification::centredRight);
}

namespace
{
// A callback that counts blocks and notes the stop. Both are atomics because the device calls them
// from its own thread.
struct SpyCallback : juce::AudioIODeviceCallback
{
    std::atomic<int> blocks{0};
    std::atomic<bool> stopped{false};
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* out, int numOut, int n,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        // Outputs are zeroed, so the spy adds no sound to what other callbacks write.
        for (int c = 0; c < numOut; ++c)
            if (out[c] != nullptr)
                juce::FloatVectorOperations::clear (out[c], n);
        ++blocks;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped () override { stopped = true; }
};
} // namespace

TEST_F (MainComponentTest, ShutdownWithTheDeviceRunningStopsEveryCallback)
{
    useSimulatedCar ();
    ASSERT_NE (mc->engine.deviceManager.getCurrentAudioDevice (), nullptr);
    SpyCallback spy;
    mc->engine.deviceManager.addAudioCallback (&spy);
    // Waits up to 50 pumps of 20 ms, i.e. one second, for three blocks to arrive.
    for (int i = 0; i < 50 && spy.blocks.load () < 3; ++i)
        testgui::pump (20);
    EXPECT_GE (spy.blocks.load (), 3);

    // Destroying the component must stop the device: the stop is reported, and no block arrives
    // during the next 100 ms.
    mc.reset ();
    EXPECT_TRUE (spy.stopped.load ());
    const int after = spy.blocks.load ();
    testgui::pump (100);
    EXPECT_EQ (spy.blocks.load (), after);
}

TEST_F (MainComponentTest, Screenshot)
{
    mc->channelsPanel->allOn ();
    mc->showPanel ("channels");
    useSimulatedCar ();
    mc->timerCallback ();
    auto file = testgui::saveScreenshot (testgui::render (*mc), "main_component_channels.png");
    EXPECT_TRUE (file.existsAsFile ());

    // The smallest window the main window allows.
    mc->setSize (1100, 700);
    EXPECT_TRUE (testgui::saveScreenshot (testgui::render (*mc), "main_component_min.png").existsAsFile ());
}

TEST (MainComponentStart, ForgetsACalibrationFileThatNoLongerLoads)
{
    // Reference levels and calibration are process-wide, so this test restores them at its end.
    auto& levels = getReferenceLevels ();
    levels.setMicCalPath ("/nonexistent/vyr-mic.txt");
    ASSERT_EQ (levels.getMicCalPath (), "/nonexistent/vyr-mic.txt");
    {
        // Construction tries the saved path. A file that cannot be loaded empties the path and
        // leaves no calibration loaded.
        MainComponent mc;
        EXPECT_EQ (levels.getMicCalPath (), "");
        EXPECT_FALSE (getMicCalibration ().isLoaded ());
    }

    const auto file = juce::File::createTempFile ("cal.txt");
    // Four rows of two numbers each, which the component loads at construction.
    file.replaceWithText ("100 0.5\n1000 0\n5000 -1\n10000 -2\n");
    levels.setMicCalPath (file.getFullPathName ());
    {
        MainComponent mc;
        EXPECT_TRUE (getMicCalibration ().isLoaded ());
        EXPECT_EQ (getMicCalibration ().fileName (), file.getFileName ());
    }
    // Clearing the shared calibration and deleting the file keep later tests from starting with a
    // calibration loaded.
    getMicCalibration ().clear ();
    file.deleteFile ();
}
