#pragma once

#include "engine/AudioEngine.h"
#include "guide/AutoGuideWindow.h"
#include "guide/AutoStatusBar.h"
#include "guide/AutoStepList.h"
#include "guide/AutoSteps.h"
#include "guide/AutoVerdicts.h"
#include "guide/MenuInfoPanel.h"
#include "shell/SidebarComponent.h"
#include "shell/TabBar.h"
#include "shell/VYRLookAndFeel.h"

#include "guide/ManualPanel.h"
#include "levels/AcousticsPanel.h"
#include "levels/LRLevelPanel.h"
#include "levels/LevelMatchPanel.h"
#include "levels/PinkNoisePanel.h"
#include "levels/SoundMeterPanel.h"
#include "live/LiveEQPanel.h"
#include "live/OscilloscopePanel.h"
#include "live/RTAPanel.h"
#include "live/SPLPanel.h"
#include "measure/DistortionPanel.h"
#include "measure/ImpedancePanel.h"
#include "measure/SweepPanel.h"
#include "measure/THDPanel.h"
#include "measure/WaterfallPanel.h"
#include "measure/XoverAlignPanel.h"
#include "session/SessionPanel.h"
#include "setup/ChannelsPanel.h"
#include "setup/DevicePanel.h"
#include "setup/ReferenceLevelPanel.h"
#include "tuning/ChannelTargetPanel.h"
#include "tuning/DelayCalcPanel.h"
#include "tuning/EQRecommendPanel.h"
#include "tuning/TargetPanel.h"
#include "tuning/XoverPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// Content of the main window: owns the audio engine, the navigation, every page
// and the help overlay, and is the only place where pages change.
class MainComponent : public juce::Component, public juce::Timer
{
public:
    // One row of the page table; the table ends with a row whose id is null.
    struct PageTitle
    {
        const char* id;
        const char* title;
        const char* section;
    };
    static const PageTitle PAGE_TITLES[];

    MainComponent ();
    ~MainComponent () override;

    // Switches to the page with this id; the only way pages change.
    void showPanel (const juce::String& id);
    juce::Component* panelForId (const juce::String& id) const;
    juce::Rectangle<int> pageArea () const;
    void updateHelpOverlay (const juce::String& id);
    void layoutHelpOverlay ();
    // A picture of a page at the given size (taken while it stays hidden) and where its
    // named buttons sit in it; empty for the manual itself, unknown ids and empty sizes.
    ManualPanel::PanelShot renderPanelImage (const juce::String& pageId, int width, int height,
                                             const juce::StringArray& childNames);

    // Starts (or restarts) the guided AUTO flow at its first step, forgetting every verdict.
    void startAutoMode ();
    // Makes a step current and opens its page and guide; an index past the last step ends AUTO mode.
    void goToAutoStep (int index);
    // Judges the current step and shows the verdict ("확인하고 다음 ▶").
    void advanceAutoStep ();
    // Opens the current step's guide without a verdict.
    void showAutoGuide ();
    // A snapshot of everything the step verdicts read; it refers back to nothing.
    AutoFlowContext gatherAutoContext () const;

    void paint (juce::Graphics& g) override;
    void resized () override;
    void timerCallback () override;

    VYRLookAndFeel lookAndFeel;
    AudioEngine engine;
    std::unique_ptr<SidebarComponent> sidebar;

    std::unique_ptr<LiveEQPanel> liveEQPanel;
    std::unique_ptr<RTAPanel> rtaPanel;
    std::unique_ptr<OscilloscopePanel> oscilloscopePanel;
    std::unique_ptr<SweepPanel> sweepPanel;
    std::unique_ptr<LevelMatchPanel> levelMatchPanel;
    std::unique_ptr<DevicePanel> devicePanel;
    std::unique_ptr<ReferenceLevelPanel> referenceLevelPanel;
    std::unique_ptr<SessionPanel> sessionPanel;
    std::unique_ptr<WaterfallPanel> waterfallPanel;
    std::unique_ptr<THDPanel> thdPanel;
    std::unique_ptr<ImpedancePanel> impedancePanel;
    std::unique_ptr<DistortionPanel> distortionPanel;
    std::unique_ptr<TargetPanel> targetPanel;
    std::unique_ptr<XoverPanel> xoverPanel;
    std::unique_ptr<SPLPanel> splPanel;
    std::unique_ptr<DelayCalcPanel> delayCalcPanel;
    std::unique_ptr<EQRecommendPanel> eqRecommendPanel;
    std::unique_ptr<ChannelTargetPanel> channelTargetPanel;
    std::unique_ptr<PinkNoisePanel> pinkNoisePanel;
    std::unique_ptr<LRLevelPanel> lrLevelPanel;
    std::unique_ptr<ChannelsPanel> channelsPanel;
    std::unique_ptr<SoundMeterPanel> soundMeterPanel;
    std::unique_ptr<AcousticsPanel> acousticsPanel;
    std::unique_ptr<XoverAlignPanel> xoverAlignPanel;
    std::unique_ptr<ManualPanel> manualPanel;

    juce::Component* currentPage = nullptr;
    juce::String currentPanelId;
    juce::Label titleLabel;
    juce::Label subtitleLabel;
    juce::Label statusLabel;
    std::unique_ptr<MenuInfoPanel> helpOverlay;
    std::unique_ptr<TabBar> tabBar;
    juce::TooltipWindow tooltipWindow{nullptr, 600};
    std::unique_ptr<AutoStatusBar> autoStatusBar;
    bool autoActive = false;
    int autoStepIndex = 0;
    std::vector<AutoFlow::Verdict::State> autoStepStates; // last verdict of every step
    juce::TextButton helpButton{"?"};
    bool helpVisible = false;

    // How the step guide and the step list open; tests record the calls here instead.
    std::function<void (const AutoFlow::Step&, int, int, AutoFlow::Verdict, std::function<void ()>,
                        std::function<void ()>, std::function<void ()>)>
        openAutoGuide = showAutoGuideWindow;
    std::function<void (int, const std::vector<AutoFlow::Verdict::State>&, std::function<void (int)>)>
        openAutoStepList = AutoStepList::show;
    // How leaving a page stops its activity; tests count the stops here.
    std::function<void (PanelActivity&)> stopPageActivity = [] (PanelActivity& page) { page.stopActivity (); };

private:
    void buildUI ();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
