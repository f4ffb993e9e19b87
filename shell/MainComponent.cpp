/*
 * Runs the main window: header labels, sidebar, tab bar, the page area, a status line and the
 * guided AUTO mode. Pages are held in members and found by id through panelForId. showPanel is the
 * single path for switching pages: it stops the old page's activity, hides it, sets the title from
 * PAGE_TITLES, shows and sizes the new page, then syncs the sidebar, tab bar and help overlay.
 * AUTO mode keeps a step index and one verdict per step. goToAutoStep moves between steps and
 * opens each step's page and guide, while advanceAutoStep first judges the current step from a
 * fresh gatherAutoContext snapshot. pageArea is the geometry shared by resized, showPanel and the
 * overlay layout.
 */
#include "shell/MainComponent.h"

#include "engine/MicCalibration.h"
#include "engine/ReferenceLevels.h"
#include "engine/Version.h"
#include "guide/MenuInfo.h"
#include "platform/PlatformAudio.h"

// Each row holds an id, the header title and the section. The null row ends the scan in showPanel,
// and an id with no row here keeps the previous title.
const MainComponent::PageTitle MainComponent::PAGE_TITLES[] = {
    {"device", "Device Settings", "1. Setup"},
    {"channels", "Channels", "1. Setup"},
    {"xover", "Crossover / EQ", "1. Setup"},
    {"reflevel", "Reference Level", "1. Setup"},
    {"soundmeter", "Sound Meter", "2. Level Check"},
    {"pinknoise", "Pink Noise", "2. Level Check"},
    {"levelmatch", "Channel Level Match", "2. Level Check"},
    {"lr_level", "L/R Level", "2. Level Check"},
    {"sweep", "Time Alignment", "3. Time & Phase"},
    {"xoveralign", "Crossover Align", "3. Time & Phase"},
    {"delay_calc", "Delay Calculator", "3. Time & Phase"},
    {"scope", "Oscilloscope", "3. Time & Phase"},
    {"rta", "RTA Spectrum", "4. Response & EQ"},
    {"target", "Target Curve", "4. Response & EQ"},
    {"spl", "SPL / Harman", "4. Response & EQ"},
    {"channel_target", "Channel Target", "4. Response & EQ"},
    {"eq_recommend", "EQ Recommend", "4. Response & EQ"},
    {"liveeq", "Live EQ", "4. Response & EQ"},
    {"waterfall", "Waterfall / Phase", "4. Response & EQ"},
    {"acoustics", "Room Acoustics", "4. Response & EQ"},
    {"thd", "THD / IMD", "5. Verify"},
    {"distortion", "Distortion Sweep", "5. Verify"},
    {"impedance", "Impedance", "5. Verify"},
    {"session", "Save & Report", "6. Finish"},
    {"manual", "User Manual", "Help"},
    {nullptr, nullptr, nullptr},
};

MainComponent::MainComponent ()
{
    tooltipWindow.setName ("tooltip");

    // The look-and-feel is installed only when it is not already active. The destructor clears it
    // only if it is still this one.
    if (&getLookAndFeel () != &lookAndFeel)
        setLookAndFeel (&lookAndFeel);

    // A calibration file that no longer loads is forgotten without a word.
    getMicCalibration ().reloadFromSettings ();

    // The device is opened before the UI and the timer start, so the first status tick can already
    // show its rate and buffer size.
    engine.openDevice (openDefaultAudioDevice);

    buildUI ();
    // Twice a second; the tick only refreshes statusLabel.
    startTimer (500);
    setSize (1440, 900);
}

MainComponent::~MainComponent ()
{
    stopTimer ();
    engine.closeDevice ();
    // Detaches the look-and-feel before the member holding it is destroyed.
    if (&getLookAndFeel () == &lookAndFeel)
        setLookAndFeel (nullptr);
}

// Linear scan of the page pointers. Returns null for an unknown id, and also for a page whose
// pointer is still null.
juce::Component* MainComponent::panelForId (const juce::String& id) const
{
    const std::pair<const char*, juce::Component*> table[] = {
        {"device", devicePanel.get ()},
        {"channels", channelsPanel.get ()},
        {"xover", xoverPanel.get ()},
        {"reflevel", referenceLevelPanel.get ()},
        {"soundmeter", soundMeterPanel.get ()},
        {"pinknoise", pinkNoisePanel.get ()},
        {"levelmatch", levelMatchPanel.get ()},
        {"lr_level", lrLevelPanel.get ()},
        {"sweep", sweepPanel.get ()},
        {"xoveralign", xoverAlignPanel.get ()},
        {"delay_calc", delayCalcPanel.get ()},
        {"scope", oscilloscopePanel.get ()},
        {"rta", rtaPanel.get ()},
        {"target", targetPanel.get ()},
        {"spl", splPanel.get ()},
        {"channel_target", channelTargetPanel.get ()},
        {"eq_recommend", eqRecommendPanel.get ()},
        {"liveeq", liveEQPanel.get ()},
        {"waterfall", waterfallPanel.get ()},
        {"acoustics", acousticsPanel.get ()},
        {"thd", thdPanel.get ()},
        {"distortion", distortionPanel.get ()},
        {"impedance", impedancePanel.get ()},
        {"session", sessionPanel.get ()},
        {"manual", manualPanel.get ()},
    };
    for (const auto& [pageId, page] : table)
        if (id == pageId)
            return page;
    return nullptr;
}

void MainComponent::showPanel (const juce::String& id)
{
    // Every caller passes a page id of the table; anything else changes nothing
    // rather than hiding the page shown and leaving the page area empty.
    if (panelForId (id) == nullptr)
        return;

    // The crossover page needs at least one active channel. The box is asynchronous and the
    // current page stays shown. OK (result 1) switches to Channels; Cancel moves the sidebar
    // selection back to currentPanelId.
    if (id == "xover" && channelsPanel != nullptr && channelsPanel->getActiveChannels ().empty ())
    {
        // The box outlives this call, so the callback checks that the component still exists.
        juce::Component::SafePointer<MainComponent> safeThis (this);
        juce::AlertWindow::showOkCancelBox (
            juce::MessageBoxIconType::WarningIcon, juce::String::fromUTF8 ("채널 선택 필요"),
            juce::String::fromUTF8 ("선택된 채널이 없습니다.\nChannels 화면으로 이동하시겠습니까?"),
            juce::String::fromUTF8 ("확인"), juce::String::fromUTF8 ("취소"), this,
            juce::ModalCallbackFunction::create (
                [safeThis] (int result)
                {
                    if (safeThis == nullptr)
                        return;
                    if (result == 1)
                        safeThis->showPanel ("channels");
                    else if (safeThis->sidebar != nullptr)
                        safeThis->sidebar->selectItem (safeThis->currentPanelId);
                }));
        return;
    }

    // Activity is stopped only when leaving for another id, so re-showing the same page keeps it
    // running. It also needs the page to implement PanelActivity and the stopPageActivity handler
    // to be set.
    if (currentPage != nullptr && id != currentPanelId)
        if (auto* activity = dynamic_cast<PanelActivity*> (currentPage); activity != nullptr && stopPageActivity)
            stopPageActivity (*activity);

    if (currentPage != nullptr)
        currentPage->setVisible (false);

    currentPanelId = id;

    // Each visit refreshes the channel-target page's measurement snapshot, or empties it when no
    // provider is set, then rebuilds its channel list.
    if (id == "channel_target" && channelTargetPanel != nullptr)
    {
        if (channelTargetPanel->getMeasurements)
            channelTargetPanel->measurements = channelTargetPanel->getMeasurements ();
        else
            channelTargetPanel->measurements.clear ();
        channelTargetPanel->rebuildChannels ();
    }

    for (const auto* row = PAGE_TITLES; row->id != nullptr; ++row)
    {
        if (id == row->id)
        {
            titleLabel.setText (row->title, juce::dontSendNotification);
            // For example, "reflevel" gives the subtitle "1. Setup  /  Reference Level".
            subtitleLabel.setText (juce::String (row->section) + "  /  " + row->title, juce::dontSendNotification);
            break;
        }
    }

    // This cannot be null, because it was checked on entry. Setting the bounds here gives a newly
    // shown page the current size, not the size it had when last laid out.
    currentPage = panelForId (id);
    currentPage->setVisible (true);
    currentPage->setBounds (pageArea ());

    if (sidebar != nullptr)
        sidebar->selectItem (id);
    if (tabBar != nullptr)
        tabBar->setCurrentPanel (id);

    // The overlay follows the page and is raised without taking focus, so the newly visible page
    // does not cover it.
    if (helpOverlay != nullptr)
    {
        updateHelpOverlay (id);
        helpOverlay->toFront (false);
    }

    repaint ();
}

void MainComponent::updateHelpOverlay (const juce::String& id)
{
    if (helpOverlay == nullptr)
        return;
    // For an id with no menu entry, the overlay shows the id itself as its title, with an empty
    // body.
    if (const auto* entry = findMenuInfo (id))
        helpOverlay->setInfo (juce::String::fromUTF8 (entry->title), juce::String::fromUTF8 (entry->body));
    else
        helpOverlay->setInfo (id, {});
    layoutHelpOverlay ();
}

// For a 1440×900 window this gives (248, 80, 1176, 728). In AUTO mode the height loses 64 px for
// the status bar, down to 664, and jmin keeps it from going negative in short windows.
juce::Rectangle<int> MainComponent::pageArea () const
{
    const int W = getWidth (), H = getHeight ();
    int height = juce::jmax (0, H - 172);
    if (autoActive)
        height -= juce::jmin (height, 64);
    return {248, 80, juce::jmax (0, W - 264), height};
}

void MainComponent::layoutHelpOverlay ()
{
    if (helpOverlay == nullptr)
        return;
    const auto page = pageArea ();
    // Measures the content at the page width less 32 (at least 40). The height is the content plus
    // 60, kept between 70 and the page height less 40, but never below 70. For example, content
    // 100 in a 728-high page gives 160.
    const int c = helpOverlay->getContentHeight (juce::jmax (40, page.getWidth () - 32));
    const int height = juce::jlimit (70, juce::jmax (70, page.getHeight () - 40), c + 60);
    helpOverlay->setBounds (248, 80, page.getWidth (), height);
}

void MainComponent::startAutoMode ()
{
    // The status bar is created once and owned by this component, so its callbacks may capture
    // this directly.
    if (autoStatusBar == nullptr)
    {
        autoStatusBar = std::make_unique<AutoStatusBar> ();
        autoStatusBar->onPrevious = [this] { goToAutoStep (autoStepIndex - 1); };
        autoStatusBar->onNext = [this] { advanceAutoStep (); };
        autoStatusBar->onShowGuide = [this] { showAutoGuide (); };
        autoStatusBar->onShowSteps = [this]
        {
            // The list may outlive this component; its pick only counts while it is still here.
            juce::Component::SafePointer<MainComponent> safeThis (this);
            if (openAutoStepList)
                openAutoStepList (autoStepIndex, autoStepStates,
                                  [safeThis] (int picked)
                                  {
                                      if (safeThis != nullptr)
                                          safeThis->goToAutoStep (picked);
                                  });
        };
        // Exiting keeps the step index and verdicts but gives the 64 px back to the page.
        autoStatusBar->onExit = [this]
        {
            autoActive = false;
            autoStatusBar->setVisible (false);
            resized ();
        };
        addAndMakeVisible (*autoStatusBar);
    }

    autoStatusBar->setVisible (true);
    autoActive = true;
    // Every start resets all verdicts to notJudged and begins at step 0.
    autoStepStates.assign (autoSteps ().size (), AutoFlow::Verdict::notJudged);
    resized ();
    goToAutoStep (0);
}

// A negative index clamps to 0, so Previous on the first step stays there. An index of n or more
// ends AUTO mode. With no steps, nothing happens.
void MainComponent::goToAutoStep (int index)
{
    const auto& steps = autoSteps ();
    const int n = (int) steps.size ();
    if (n == 0)
        return;

    if (index < n)
    {
        const int c = juce::jlimit (0, n - 1, index);
        autoStepIndex = c;
        const auto& step = steps[(size_t) c];
        if (autoStatusBar != nullptr)
        {
            autoStatusBar->setStep (c, n, juce::String::fromUTF8 (step.title), step.required);
            autoStatusBar->setState (AutoFlow::Verdict::notJudged);
        }
        // A step with an empty panel keeps the current page, but its guide is still opened.
        if (juce::String (step.panel).isNotEmpty ())
            showPanel (step.panel);
        showAutoGuide ();
        return;
    }

    // Finishing leaves the index on the last step and hides the bar before showing the completion
    // message.
    autoStepIndex = n - 1;
    autoActive = false;
    if (autoStatusBar != nullptr)
        autoStatusBar->setVisible (false);
    resized ();
    juce::NativeMessageBox::showAsync (juce::MessageBoxOptions ()
                                           .withIconType (juce::MessageBoxIconType::InfoIcon)
                                           .withTitle (juce::String::fromUTF8 ("AUTO 모드 완료"))
                                           .withMessage (juce::String::fromUTF8 (
                                               "모든 단계를 마쳤습니다. Save & Report에서 세션과 PDF 리포트를 저장해 "
                                               "두면 다음 작업 때 오늘과 비교할 수 있습니다.")),
                                       nullptr);
}

namespace
{
// The guide's callbacks run after its window closed, possibly after the main component is gone.
using SafeMain = juce::Component::SafePointer<MainComponent>;

// Builds a guide button action that shows a page. The captured SafePointer turns it into a no-op
// once the main component is gone, and an empty page id also does nothing.
std::function<void ()> showPageOf (SafeMain main, juce::String pageId)
{
    return [main, pageId]
    {
        if (main != nullptr && pageId.isNotEmpty ())
            main->showPanel (pageId);
    };
}

std::function<void ()> goToNextStep (SafeMain main)
{
    return [main]
    {
        if (main != nullptr)
            main->goToAutoStep (main->autoStepIndex + 1);
    };
}

std::function<void ()> goBackTo (SafeMain main, juce::String backId)
{
    return [main, backId]
    {
        if (main == nullptr)
            return;
        // A negative index, which includes the case of a step with no back id, leaves the step
        // unchanged.
        const int i = stepIndexForId (backId);
        if (i >= 0)
            main->goToAutoStep (i);
    };
}
} // namespace

// Opens the guide for the current step with an empty verdict. It does nothing when the index is
// out of range or no guide opener is set.
void MainComponent::showAutoGuide ()
{
    const auto& steps = autoSteps ();
    const int n = (int) steps.size ();
    if (autoStepIndex < 0 || autoStepIndex >= n || !openAutoGuide)
        return;

    const auto& step = steps[(size_t) autoStepIndex];
    const SafeMain safeThis (this);
    const juce::String pageId (step.panel);
    const juce::String backId (step.back != nullptr ? step.back : "");
    openAutoGuide (step, autoStepIndex, n, AutoFlow::Verdict{}, showPageOf (safeThis, pageId), goToNextStep (safeThis),
                   goBackTo (safeThis, backId));
}

void MainComponent::advanceAutoStep ()
{
    const auto& steps = autoSteps ();
    const int n = (int) steps.size ();
    if (autoStepIndex < 0 || autoStepIndex >= n)
        return;

    const auto& step = steps[(size_t) autoStepIndex];
    // The step is judged against a snapshot taken now, not one cached from an earlier visit.
    auto verdict = evaluateStep (step, gatherAutoContext ());

    if (autoStatusBar != nullptr)
        autoStatusBar->setState (verdict.state);
    if (autoStepIndex < (int) autoStepStates.size ())
        autoStepStates[(size_t) autoStepIndex] = verdict.state;

    // A step that yields no judgement advances at once, without opening the guide.
    if (verdict.state == AutoFlow::Verdict::notJudged)
    {
        goToAutoStep (autoStepIndex + 1);
        return;
    }

    const SafeMain safeThis (this);
    const juce::String backId (step.back != nullptr ? step.back : "");
    // A required step that failed stays until the user picks; any other verdict lets both buttons move on.
    auto onPrimary = AutoFlow::primaryMovesOn (step, verdict) ? goToNextStep (safeThis)
                                                              : showPageOf (safeThis, juce::String (step.panel));
    // The primary button was chosen above; the secondary always goes to the next step, and the
    // third goes back to the step's back id.
    if (openAutoGuide)
        openAutoGuide (step, autoStepIndex, n, std::move (verdict), std::move (onPrimary), goToNextStep (safeThis),
                       goBackTo (safeThis, backId));
}

// Each field is left at its default when its device or page is absent. The reference levels are
// read through atomic loads.
AutoFlowContext MainComponent::gatherAutoContext () const
{
    AutoFlowContext c;

    if (auto* device = engine.deviceManager.getCurrentAudioDevice ())
    {
        c.deviceOpen = true;
        c.inputChannels = device->getActiveInputChannels ().countNumberOfSetBits ();
        c.deviceName = device->getName ();
        c.sampleRate = device->getCurrentSampleRate ();
    }

    if (soundMeterPanel != nullptr)
        c.noiseSplDb = soundMeterPanel->displayedLevelDb;

    const auto& refs = getReferenceLevels ();
    c.micCalibrated = refs.micCalibrated.load ();
    c.micCalOffset = refs.micCalOffset.load ();
    c.calCurveLoaded = getMicCalibration ().isLoaded ();
    c.outputRefDBFS = refs.outputRefDBFS.load ();

    std::set<juce::String> active;
    if (channelsPanel != nullptr)
        active = channelsPanel->getActiveChannels ();
    c.selectedChannels = (int) active.size ();

    if (xoverPanel != nullptr)
    {
        // Counts every configured channel with a high-pass or low-pass frequency above 0 Hz,
        // whether or not it is active.
        for (const auto& [id, s] : xoverPanel->settings)
            if (s.hpHz > 0.0f || s.lpHz > 0.0f)
                ++c.crossoverChannels;

        for (const auto& id : active)
        {
            ChannelTarget::Band band; // high-pass and low-pass 0 Hz, slopes 24, type 0
            // Only active channels whose band lookup succeeds get an entry in crossovers.
            if (xoverPanel->getChannelBand (id, band))
                c.crossovers[id] = band;
        }
    }

    if (targetPanel != nullptr)
    {
        c.targetFreqs = targetPanel->curveFreqs;
        c.targetDb = targetPanel->curveDb;
    }

    if (sessionPanel != nullptr && sessionPanel->getSessionData)
        c.session = sessionPanel->getSessionData ();

    // Passes only saved rows, each with its saved dB value.
    if (levelMatchPanel != nullptr)
        for (const auto& row : levelMatchPanel->rows)
            if (row.saved)
                c.levelRows.push_back ({row.id, row.name, row.savedDb});

    if (lrLevelPanel != nullptr)
        for (const auto& card : lrLevelPanel->rows)
            if (card.saved)
                c.lrCards.push_back ({card.id, card.name, card.savedDb});

    return c;
}

void MainComponent::paint (juce::Graphics& g)
{
    const int W = getWidth (), H = getHeight ();
    // Draws a divider under the header from x 200, and another 24 px above the bottom edge. Each
    // one is skipped when the width leaves nothing to draw.
    g.fillAll (juce::Colour (0xff000000));
    g.setColour (juce::Colour (0x9938383a));
    if (W > 200)
        g.fillRect (juce::Rectangle<float> (200.0f, 47.0f, (float) (W - 200), 1.0f));
    if (W > 0)
        g.fillRect (juce::Rectangle<float> (0.0f, (float) (H - 24), (float) W, 1.0f));
}

void MainComponent::resized ()
{
    const int W = getWidth (), H = getHeight ();
    if (sidebar != nullptr)
        sidebar->setBounds (0, 0, 232, H);
    subtitleLabel.setBounds (248, 12, 560, 16);
    titleLabel.setBounds (248, 28, 620, 36);
    helpButton.setBounds (W - 56, 20, 40, 40);

    if (tabBar != nullptr)
    {
        // The tab bar takes the bottom 76 px, or the whole height in a shorter window, with 8 px
        // of that left empty. At H=900 it sits at y 824 with height 68, and the status label sits
        // 20 px above it.
        const int b = juce::jmin (H, 76);
        tabBar->setBounds (248, H - b, juce::jmax (0, W - 264), juce::jmax (0, b - 8));
        statusLabel.setBounds (juce::jmax (0, W - 264) - 72, H - b - 20, 310, 18);
    }

    const auto page = pageArea ();
    if (currentPage != nullptr)
        currentPage->setBounds (page);

    // The bar sits 8 px below the page, inside the 64 px that pageArea gave up.
    if (autoStatusBar != nullptr && autoActive)
        autoStatusBar->setBounds (page.getX (), page.getBottom () + 8, page.getWidth (), 56);

    // Re-laid out last, because its bounds depend on the new pageArea.
    layoutHelpOverlay ();
}

void MainComponent::timerCallback ()
{
    const juce::String base = juce::String ("VYR v") + vyr::versionString ();
    if (auto* device = engine.deviceManager.getCurrentAudioDevice ())
    {
        // Integer division truncates, so 44100 Hz reads as "44 kHz". Without a device, only the
        // version and "JUCE" are shown.
        const int k = ((int) device->getCurrentSampleRate ()) / 1000;
        const int n = device->getCurrentBufferSizeSamples ();
        statusLabel.setText (juce::String (k) + " kHz  |  " + juce::String (n) + " buf  |  " + base,
                             juce::dontSendNotification);
    }
    else
    {
        statusLabel.setText (base + "  |  JUCE", juce::dontSendNotification);
    }
}
