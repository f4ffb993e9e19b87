#include "shell/MainComponent.h"

void MainComponent::buildUI()
{
    // 1. Sidebar: its selection opens the page, or starts the AUTO flow.
    sidebar = std::make_unique<SidebarComponent>();
    sidebar->onSelect = [this] (const juce::String& id)
    {
        if (id == "auto")
            startAutoMode();
        else
            showPanel (id);
    };
    addAndMakeVisible (*sidebar);

    // 2. Tab bar: a tab opens the first page of its stage.
    tabBar = std::make_unique<TabBar>();
    tabBar->onTabClicked = [this] (const juce::String& id) { showPanel (id); };
    addAndMakeVisible (*tabBar);

    // 3. Title, section line and status line.
    titleLabel.setFont (juce::Font (28.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    subtitleLabel.setFont (juce::Font (13.0f, juce::Font::plain));
    subtitleLabel.setColour (juce::Label::textColourId, juce::Colour (0xff6e6e76));
    statusLabel.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 10.0f, juce::Font::plain));
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xff6e6e76));
    statusLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (subtitleLabel);
    addAndMakeVisible (statusLabel);

    // 4. Help button: shows and hides the help overlay.
    helpButton.setClickingTogglesState (true);
    helpButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff26262a));
    helpButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff9a9aa2));
    helpButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff0a84ff));
    helpButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff000000));
    helpButton.onClick = [this]
    {
        helpVisible = ! helpVisible;
        helpButton.setToggleState (helpVisible, juce::dontSendNotification);
        if (helpOverlay != nullptr)
            helpOverlay->setVisible (helpVisible);
    };
    addAndMakeVisible (helpButton);

    // 5. The pages, each created once and kept until the window closes.
    liveEQPanel = std::make_unique<LiveEQPanel> (engine);
    rtaPanel = std::make_unique<RTAPanel> (engine);
    oscilloscopePanel = std::make_unique<OscilloscopePanel> (engine);
    sweepPanel = std::make_unique<SweepPanel> (engine);
    levelMatchPanel = std::make_unique<LevelMatchPanel> (engine);
    devicePanel = std::make_unique<DevicePanel> (engine);
    referenceLevelPanel = std::make_unique<ReferenceLevelPanel> (engine);
    sessionPanel = std::make_unique<SessionPanel>();
    waterfallPanel = std::make_unique<WaterfallPanel> (engine);
    thdPanel = std::make_unique<THDPanel> (engine);
    impedancePanel = std::make_unique<ImpedancePanel> (engine);
    distortionPanel = std::make_unique<DistortionPanel> (engine);
    targetPanel = std::make_unique<TargetPanel> (engine);
    xoverPanel = std::make_unique<XoverPanel> (engine);
    splPanel = std::make_unique<SPLPanel> (engine);
    delayCalcPanel = std::make_unique<DelayCalcPanel> (engine);
    eqRecommendPanel = std::make_unique<EQRecommendPanel> (engine);
    channelTargetPanel = std::make_unique<ChannelTargetPanel> (engine);
    pinkNoisePanel = std::make_unique<PinkNoisePanel> (engine);
    lrLevelPanel = std::make_unique<LRLevelPanel> (engine);
    channelsPanel = std::make_unique<ChannelsPanel> (engine);
    soundMeterPanel = std::make_unique<SoundMeterPanel> (engine);
    acousticsPanel = std::make_unique<AcousticsPanel> (engine);
    xoverAlignPanel = std::make_unique<XoverAlignPanel>();
    manualPanel = std::make_unique<ManualPanel>();

    // 11. Add all pages, hidden, in creation order.
    juce::Component* const pages[] = {
        liveEQPanel.get(),     rtaPanel.get(),          oscilloscopePanel.get(), sweepPanel.get(),
        levelMatchPanel.get(), devicePanel.get(),       referenceLevelPanel.get(), sessionPanel.get(),
        waterfallPanel.get(),  thdPanel.get(),          impedancePanel.get(),    distortionPanel.get(),
        targetPanel.get(),     xoverPanel.get(),        splPanel.get(),          delayCalcPanel.get(),
        eqRecommendPanel.get(), channelTargetPanel.get(), pinkNoisePanel.get(),  lrLevelPanel.get(),
        channelsPanel.get(),   soundMeterPanel.get(),   acousticsPanel.get(),    xoverAlignPanel.get(),
        manualPanel.get(),
    };
    for (auto* page : pages)
    {
        page->setVisible (false);
        addChildComponent (page);
    }

    // 12. Help overlay, hidden until "?" is pressed.
    helpOverlay = std::make_unique<MenuInfoPanel>();
    addChildComponent (*helpOverlay);

    // 13. The first page.
    showPanel ("device");
}
