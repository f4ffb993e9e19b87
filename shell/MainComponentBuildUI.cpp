/*
 * Builds the main window's contents, wires the pages to one another, and pictures a page off
 * screen for the manual and the report. buildUI first creates the navigation, labels and help
 * button, then every page against the shared engine. It then installs lambdas that capture this
 * and, when called, pass sweep results, target curves, calibration, channel sets and session data
 * between pages. Pages are added hidden, and showPanel("device") runs last, after everything it
 * may touch exists. renderPanelImage resizes a hidden page, snapshots it and restores its bounds
 * and visibility; both the session report and the manual go through it.
 */
#include "shell/MainComponent.h"

#include "engine/MicCalibration.h"
#include "engine/ReferenceLevels.h"

namespace
{
// The first button, depth-first in child order (each child before its own children), with this text.
juce::Button* findButtonByText (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren ())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child))
            if (button->getButtonText () == text)
                return button;
        // Recursing here before moving on to the next sibling is what makes the search
        // depth-first; a button's own children are searched too when its text differs.
        if (auto* found = findButtonByText (*child, text))
            return found;
    }
    // Null when no button in the whole subtree carries the text, for example a name the page does
    // not contain.
    return nullptr;
}

// Only the two specialisations below are defined, so measuredList can build only those two kinds
// of list; any other type fails to link.
template <typename Measured> Measured measuredFrom (const SweepChannelResult& r);

// Copies phase and delay along with magnitude, but not SNR.
template <> XoverAlignPanel::Measured measuredFrom (const SweepChannelResult& r)
{
    XoverAlignPanel::Measured m;
    m.id = r.id;
    m.name = r.name;
    m.colour = r.colour;
    m.magDb = r.magDb;
    m.phaseDeg = r.phaseDeg;
    m.sampleRate = r.sampleRate;
    m.delayMs = r.delayMs;
    return m;
}

// Carries SNR but no phase or delay, the reverse of the alignment copy above.
template <> ChannelTargetPanel::Measured measuredFrom (const SweepChannelResult& r)
{
    ChannelTargetPanel::Measured m;
    m.id = r.id;
    m.name = r.name;
    m.colour = r.colour;
    m.magDb = r.magDb;
    m.sampleRate = r.sampleRate;
    m.snrDb = r.snrDb;
    return m;
}

// One entry per sweep result, in the same order; an empty result set gives an empty list.
// Reserving first keeps push_back from reallocating.
template <typename Measured> std::vector<Measured> measuredList (const std::vector<SweepChannelResult>& results)
{
    std::vector<Measured> list;
    list.reserve (results.size ());
    for (const auto& r : results)
        list.push_back (measuredFrom<Measured> (r));
    return list;
}
} // namespace

void MainComponent::buildUI ()
{
    // 1. Sidebar: its selection opens the page, or starts the AUTO flow.
    sidebar = std::make_unique<SidebarComponent> ();
    // Fires on every row click, including a click on the row already selected; "auto" is the
    // sidebar's Start AUTO Mode row and never names a page.
    sidebar->onSelect = [this] (const juce::String& id)
    {
        if (id == "auto")
            startAutoMode ();
        else
            showPanel (id);
    };
    addAndMakeVisible (*sidebar);

    // 2. Tab bar: a tab opens the first page of its stage.
    tabBar = std::make_unique<TabBar> ();
    tabBar->onTabClicked = [this] (const juce::String& id) { showPanel (id); };
    addAndMakeVisible (*tabBar);

    // 3. Title, section line and status line.
    titleLabel.setFont (juce::Font (28.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    subtitleLabel.setFont (juce::Font (13.0f, juce::Font::plain));
    subtitleLabel.setColour (juce::Label::textColourId, juce::Colour (0xff6e6e76));
    statusLabel.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName (), 10.0f, juce::Font::plain));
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
    // The button has already flipped its own toggle when this runs; setting it again from
    // helpVisible keeps the two in step, without sending a change notification.
    helpButton.onClick = [this]
    {
        helpVisible = !helpVisible;
        helpButton.setToggleState (helpVisible, juce::dontSendNotification);
        // Guards against the overlay not existing yet; it is only created near the end of this
        // method.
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
    sessionPanel = std::make_unique<SessionPanel> ();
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
    // Converted anew on each call, so the page sees the sweep page's current results rather than a
    // copy taken here.
    channelTargetPanel->getMeasurements = [this]
    { return measuredList<ChannelTargetPanel::Measured> (sweepPanel->getSweepResults ()); };
    // The channel's crossover band comes straight from the crossover page on every call; both the
    // return value and out are whatever that page gives.
    channelTargetPanel->getChannelBand = [this] (const juce::String& channelId, ChannelTarget::Band& out)
    { return xoverPanel->getChannelBand (channelId, out); };
    // Applies the bands to the live EQ and then switches to its page, unlike onApplyBands below,
    // which leaves the current page showing.
    channelTargetPanel->onSendToLiveEQ = [this] (const std::vector<std::pair<float, float>>& bands)
    {
        liveEQPanel->applyRecommendedEQ (bands);
        showPanel ("liveeq");
    };
    pinkNoisePanel = std::make_unique<PinkNoisePanel> (engine);
    lrLevelPanel = std::make_unique<LRLevelPanel> (engine);
    channelsPanel = std::make_unique<ChannelsPanel> (engine);
    soundMeterPanel = std::make_unique<SoundMeterPanel> (engine);
    acousticsPanel = std::make_unique<AcousticsPanel> (engine);
    xoverAlignPanel = std::make_unique<XoverAlignPanel> ();
    xoverAlignPanel->getMeasurements = [this]
    { return measuredList<XoverAlignPanel::Measured> (sweepPanel->getSweepResults ()); };
    manualPanel = std::make_unique<ManualPanel> ();
    // The manual gets its page pictures through renderPanelImage, which returns an empty shot for
    // the manual page itself.
    manualPanel->getPanelShot =
        [this] (const juce::String& pageId, int width, int height, const juce::StringArray& childNames)
    { return renderPanelImage (pageId, width, height, childNames); };

    // 6. A new sweep result, the EQ proposal's bands, the target curve and the microphone calibration.
    sweepPanel->onResult = [this] (const std::vector<float>& ir, double sampleRate, const std::vector<float>& magDb,
                                   const std::vector<float>& phaseDeg)
    {
        // The waterfall page gets the raw impulse response; the EQ proposal needs a frequency for
        // each bin, built below.
        waterfallPanel->setImpulseResponse (ir, sampleRate, magDb, phaseDeg);

        // magDb holds bins from 0 Hz to half the sample rate.
        const size_t n = magDb.size ();
        // With n bins spread from 0 Hz to half the sample rate, the step is (sampleRate / 2) / (n
        // - 1); 4097 bins at 48000 Hz give 24000 / 4096 = 5.859375 Hz. The max with 1 keeps n = 0
        // and n = 1 from dividing by zero: n = 1 yields a single bin at 0 Hz, n = 0 an empty
        // vector.
        const double spacing = sampleRate * 0.5 / (double) std::max<size_t> (n > 0 ? n - 1 : 0, 1);
        std::vector<float> freqs (n);
        for (size_t i = 0; i < n; ++i)
            freqs[i] = (float) ((double) i * spacing);
        eqRecommendPanel->setMeasurement (freqs, magDb);
    };
    eqRecommendPanel->onApplyBands = [this] (const std::vector<EQRecommendPanel::EQBand>& bands)
    {
        std::vector<std::pair<float, float>> pairs;
        pairs.reserve (bands.size ());
        for (const auto& b : bands)
            pairs.emplace_back (b.freqHz, b.gainDb);
        liveEQPanel->applyRecommendedEQ (pairs);
    };
    // One applied curve fans out to five pages. The channel-target page has its fields assigned
    // directly, so updateAnalysis is called for it to recompute with them.
    targetPanel->onCurveApplied = [this] (const std::vector<float>& freqsHz, const std::vector<float>& dB)
    {
        eqRecommendPanel->setTargetCurve (freqsHz, dB);
        rtaPanel->setTargetCurve (freqsHz, dB);
        liveEQPanel->setTargetCurve (freqsHz, dB);
        splPanel->customTargetFreqs = freqsHz;
        splPanel->customTargetDb = dB;
        channelTargetPanel->targetFreqs = freqsHz;
        channelTargetPanel->targetDb = dB;
        channelTargetPanel->updateAnalysis ();
    };
    // The two pages name the same setter with the parameters the other way round.
    referenceLevelPanel->onCalibrationChanged = [this] (float micCalOffset, bool calibrated)
    {
        splPanel->setSplCalibration (micCalOffset, calibrated);
        rtaPanel->setSplCalibration (calibrated, micCalOffset);
        soundMeterPanel->setCalibrationOffset (micCalOffset, calibrated);
    };

    // 7. A calibrated microphone counts from the start.
    {
        // Reads the shared reference levels once, here; later changes arrive through
        // onCalibrationChanged above. When uncalibrated, the pages keep whatever they start with.
        auto& levels = getReferenceLevels ();
        if (levels.micCalibrated.load ())
        {
            const float offset = levels.micCalOffset.load ();
            splPanel->setSplCalibration (offset, true);
            rtaPanel->setSplCalibration (true, offset);
            soundMeterPanel->setCalibrationOffset (offset, true);
        }
    }

    // 8. Session data, a loaded session, report pictures and the active-channel set.
    sessionPanel->getSessionData = [this]
    {
        // Built fresh on every call from the current atomics and page state; nothing is cached
        // between saves.
        Session::Data data;
        auto& levels = getReferenceLevels ();
        data.outputRefDBFS = levels.outputRefDBFS.load ();
        data.targetSPL = levels.targetSPL.load ();
        data.inputTargetDBFS = levels.inputTargetDBFS.load ();
        data.micCalOffset = levels.micCalOffset.load ();
        data.micCalibrated = levels.micCalibrated.load ();
        data.micCalFile = getMicCalibration ().fileName ();
        data.channels = sweepPanel->getSweepResults ();

        // Distortion and acoustics fields are filled only when that page holds a valid result;
        // otherwise their has-flags stay as Session::Data sets them.
        const auto& distortion = distortionPanel->result;
        if (distortion.valid)
        {
            data.hasDistortion = true;
            // Taken from the output selector's current text at the moment the data is gathered.
            data.channelName = distortionPanel->outputSelector.getText ();
            data.freqs = distortion.freqs;
            data.thdPct = distortion.thdPct;
            data.rubBuzzPct = distortion.rubBuzzPct;
            data.worstThdPct = distortion.worstThdPct;
            data.worstThdHz = distortion.worstThdHz;
            data.worstRubPct = distortion.worstRubPct;
            data.worstRubHz = distortion.worstRubHz;
            data.noiseFloorPct = distortion.noiseFloorPct;
        }

        const auto acoustics = acousticsPanel->getFigures ();
        if (acoustics.valid)
        {
            data.hasAcoustics = true;
            data.edtMs = acoustics.edtMs;
            data.t20Ms = acoustics.t20Ms;
            data.t30Ms = acoustics.t30Ms;
            data.c50Db = acoustics.c50Db;
            data.c80Db = acoustics.c80Db;
            data.d50Pct = acoustics.d50Pct;
            data.tsMs = acoustics.tsMs;
            data.sti = acoustics.sti;
            data.bandCentres = acoustics.bandCentres;
            data.bandT20Ms = acoustics.bandT20Ms;
        }
        return data;
    };
    // Only the channel sweep results are pushed back into a page; the loaded levels, distortion
    // and acoustics fields are not applied here.
    sessionPanel->onLoaded = [this] (const Session::Data& data) { sweepPanel->setSweepResults (data.channels); };
    sessionPanel->getResultCounts = [this] {
        return SessionPanel::ResultCounts{distortionPanel->resultCount (), acousticsPanel->resultCount ()};
    };
    sessionPanel->getReportSnapshots = [this]
    {
        ReportSnapshots snapshots;
        const auto add = [this, &snapshots] (const char* pageId, const char* title)
        {
            // Every report picture is 1230 by 700 and asks for no child names. An invalid image,
            // as for an unknown id, is skipped rather than added empty.
            auto shot = renderPanelImage (pageId, 1230, 700, {});
            if (shot.image.isValid ())
                snapshots.emplace_back (title, shot.image);
        };
        // Both timing pictures depend on sweep results, so neither is taken when there are none.
        if (!sweepPanel->getSweepResults ().empty ())
        {
            add ("sweep", "Time Alignment");
            // The alignment page pulls its measurements only when shown; a hidden page would
            // otherwise be pictured empty or with an earlier set.
            xoverAlignPanel->refreshAlignChannels ();
            add ("xoveralign", "Crossover Align");
        }
        if (distortionPanel->result.valid)
            add ("distortion", "Distortion Sweep");
        if (acousticsPanel->getFigures ().valid)
            add ("acoustics", "Room Acoustics");
        return snapshots;
    };
    // The channel-target page has no setter for the set, so the set is assigned and
    // rebuildChannels is called to take it up.
    channelsPanel->onActiveChannelsChanged = [this] (const std::set<juce::String>& ids)
    {
        xoverPanel->setActiveChannels (ids);
        levelMatchPanel->setActiveChannels (ids);
        sweepPanel->setActiveChannels (ids);
        liveEQPanel->setActiveChannels (ids);
        channelTargetPanel->activeChannels = ids;
        channelTargetPanel->rebuildChannels ();
    };

    // 9. The (empty) active-channel set at start; the channel-target page gets it when opened.
    {
        const auto ids = channelsPanel->getActiveChannels ();
        xoverPanel->setActiveChannels (ids);
        levelMatchPanel->setActiveChannels (ids);
        sweepPanel->setActiveChannels (ids);
        liveEQPanel->setActiveChannels (ids);
    }

    // 10. The crossover page's combined response to the live EQ's overlay.
    xoverPanel->onResponseChanged = [this] (const std::vector<float>& freqsHz, const std::vector<float>& dB)
    { liveEQPanel->setXoverCurve (freqsHz, dB); };

    // 11. Add all pages, hidden, in creation order.
    juce::Component* const pages[] = {
        liveEQPanel.get (),
        rtaPanel.get (),
        oscilloscopePanel.get (),
        sweepPanel.get (),
        levelMatchPanel.get (),
        devicePanel.get (),
        referenceLevelPanel.get (),
        sessionPanel.get (),
        waterfallPanel.get (),
        thdPanel.get (),
        impedancePanel.get (),
        distortionPanel.get (),
        targetPanel.get (),
        xoverPanel.get (),
        splPanel.get (),
        delayCalcPanel.get (),
        eqRecommendPanel.get (),
        channelTargetPanel.get (),
        pinkNoisePanel.get (),
        lrLevelPanel.get (),
        channelsPanel.get (),
        soundMeterPanel.get (),
        acousticsPanel.get (),
        xoverAlignPanel.get (),
        manualPanel.get (),
    };
    // addChildComponent leaves each page hidden and puts it above those added before it. The
    // manual therefore ends topmost among the pages, and showPanel alone decides which one shows.
    for (auto* page : pages)
    {
        page->setVisible (false);
        addChildComponent (page);
    }

    // 12. Help overlay, hidden until "?" is pressed.
    helpOverlay = std::make_unique<MenuInfoPanel> ();
    // Added after every page, so it sits above them when shown.
    addChildComponent (*helpOverlay);

    // 13. The first page.
    showPanel ("device");
}

ManualPanel::PanelShot MainComponent::renderPanelImage (const juce::String& pageId, int width, int height,
                                                        const juce::StringArray& childNames)
{
    ManualPanel::PanelShot shot;
    auto* page = panelForId (pageId);
    // A zero or negative size gives a shot with no image, which the report code above treats as
    // nothing to add.
    if (page == nullptr || page == manualPanel.get () || width <= 0 || height <= 0)
        return shot;

    // Drawn while hidden: some pages act on becoming visible.
    const auto oldBounds = page->getBounds ();
    const bool wasVisible = page->isVisible ();
    page->setVisible (false);
    // Placed at the origin at the requested size, so the page lays itself out for that size before
    // the snapshot.
    page->setBounds (0, 0, width, height);

    // Captures exactly the width by height area at scale 1.0, so image pixels line up with page
    // coordinates.
    shot.image = page->createComponentSnapshot ({0, 0, width, height}, false, 1.0f);
    for (const auto& name : childNames)
        if (auto* button = findButtonByText (*page, name))
            shot.childBounds[name] = page->getLocalArea (button, button->getLocalBounds ());

    // Restoring bounds and visibility leaves the live window as it was, whether or not this page
    // was the one showing.
    page->setBounds (oldBounds);
    page->setVisible (wasVisible);
    return shot;
}
