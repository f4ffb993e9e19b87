/*
 * Runs the live EQ page. The constructor wires each control to engine state, and a 33 ms timer
 * does the rest: it reads the output and microphone spectra, draws them (or the engine's transfer
 * function with phase and coherence), scores the response against the target and, with Auto EQ on,
 * steps the band gains. Every gain change goes to three places: bandGains, the engine through
 * setGraphicEQ, and the per-channel map through storeChannelGains. chooseChannel swaps a different
 * map entry in. The engine's live analyser is held only while playing in transfer view, and
 * analyzerHeld keeps each acquire matched by exactly one release.
 */
#include "live/LiveEQPanel.h"

#include "engine/AudioEngine.h"
#include "engine/ChannelTarget.h"
#include "engine/FractionalOctaveSmoothing.h"
#include "engine/MicCalibration.h"
#include "engine/ResponseCurves.h"
#include "widgets/PanelHelpers.h"

#include <algorithm>
#include <cmath>

// The row order fixes the combo ids: the k-th listed channel (from 0) gets id k + 2, because id 1
// is "(No Channel)". rebuildChannelCombo walks the table in this order.
const std::array<LiveEqChannel, 19> liveEqChannelTable{{
    {"fl_tw", "FL Tweet"}, {"fl_mr", "FL Mid"},   {"fl_mw", "FL MidW"},   {"fl_wf", "FL Woof"},  {"fr_tw", "FR Tweet"},
    {"fr_mr", "FR Mid"},   {"fr_mw", "FR MidW"},  {"fr_wf", "FR Woof"},   {"rl_tw", "RL Tweet"}, {"rl_mr", "RL Mid"},
    {"rl_wf", "RL Woof"},  {"rr_tw", "RR Tweet"}, {"rr_mr", "RR Mid"},    {"rr_wf", "RR Woof"},  {"sub_l", "Sub L"},
    {"sub_c", "Sub C"},    {"sub_r", "Sub R"},    {"ce_tw", "Ctr Tweet"}, {"ce_wf", "Ctr Woof"},
}};

juce::String formatMinutesSeconds (double seconds)
{
    // The negated comparison also catches NaN, which fails every comparison; isfinite catches
    // +infinity.
    if (!(seconds >= 0.0) || !std::isfinite (seconds))
        seconds = 0.0;
    // The cast truncates toward zero: 75.9 s becomes 75, and 75 / 60 and 75 % 60 give "1:15".
    const auto total = (juce::int64) seconds;
    return juce::String (total / 60) + ":" + juce::String (total % 60).paddedLeft ('0', 2);
}

namespace
{
const juce::Colour secondaryText{0xff9a9aa2};
const juce::Colour dimText{0xff6e6e76};
const juce::Colour originColour{0xff64d2ff};
const juce::Colour micColour{0xffffd60a};
const juce::Colour xoverColour{0xfffbbf24};

// Indexed by delay combo id minus 1. Id 1 is the "no delay" item (0 ms), and ids 2..9 show entries
// 1..8.
constexpr int delayChoicesMs[] = {0, 20, 40, 60, 80, 100, 150, 200, 300};
// Frames averaged per spectrum Auto EQ step. The timer adds at most one frame per 33 ms tick, so a
// step needs at least about 990 ms of frames.
constexpr int autoEqFrames = 30;

// A played spectrum that holds something above -80 dB; below it the output analyser sees silence.
bool playsAudibly (const std::vector<float>& spectrum)
{
    // Only the loudest bin counts: one bin above -80 dB is enough.
    return !spectrum.empty () && *std::max_element (spectrum.begin (), spectrum.end ()) > -80.0f;
}

std::vector<float> spectrumDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    // The result has the length of the shorter input. Each bin is a[k] - b[k] in dB, so mic minus
    // origin gives the response relative to the played signal.
    std::vector<float> d (std::min (a.size (), b.size ()));
    for (size_t k = 0; k < d.size (); ++k)
        d[k] = a[k] - b[k];
    return d;
}

float totalLevelDb (const std::vector<float>& spectrum)
{
    // Sums the linear power of every bin, then converts back to dB. For example, two bins at 0 dB
    // give 10 log10(2), about 3.01 dB. The 1e-20 floor keeps the log finite, so an empty or
    // all-silent spectrum gives about -200 dB.
    double power = 0.0;
    for (float v : spectrum)
        power += std::pow (10.0, 0.1 * (double) v);
    return (float) (10.0 * std::log10 (power + 1e-20));
}
} // namespace

LiveEQPanel::LiveEQPanel (AudioEngine& e) : engine (e)
{
    // Default clock. Tests may replace it, and the delay history and the load-failure hold both
    // read time only through it.
    clock = [] { return juce::Time::currentTimeMillis (); };

    chart = std::make_unique<SpectrumDisplay> ();
    // Initial display settings. showXoverCurve later switches the chart to the engine's sample
    // rate.
    chart->setSampleRate (48000.0);
    chart->setFftSize (16384);
    chart->setDbRange (-90.0f, 15.0f);
    addAndMakeVisible (*chart);
    gauge = std::make_unique<HarmanGaugeComponent> ();
    addAndMakeVisible (*gauge);
    strip = std::make_unique<PhaseCoherenceStrip> ();
    // Added hidden; toggleTransferView shows it and resized makes room for it only in transfer
    // view.
    addChildComponent (*strip);

    viewButton.onClick = [this] { toggleTransferView (); };
    addAndMakeVisible (viewButton);

    sourceBox.addItem ("Pink Noise", 1);
    sourceBox.addItem ("Audio File", 2);
    sourceBox.setSelectedId (1, juce::dontSendNotification);
    sourceBox.onChange = [this]
    {
        // Choosing "Audio File" with nothing loaded opens the chooser straight away. resized runs
        // because the position row exists only for the file source.
        if (isFileSource () && engine.readerSource == nullptr)
            browseForFile ();
        updatePlaybackDisplay ();
        resized ();
    };
    addAndMakeVisible (sourceBox);

    browseButton.onClick = [this] { browseForFile (); };
    addAndMakeVisible (browseButton);

    fileLabel.setFont (juce::Font (10.5f));
    fileLabel.setText ("No file loaded", juce::dontSendNotification);
    fileLabel.setColour (juce::Label::textColourId, dimText);
    addAndMakeVisible (fileLabel);

    levelSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    levelSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    levelSlider.setRange (0.0, 100.0, 1.0);
    levelSlider.onValueChange = [this]
    {
        applyOutputGain ();
        levelLabel.setText (levelPercentText (levelSlider.getValue ()), juce::dontSendNotification);
    };
    levelLabel.setFont (juce::Font (10.5f));
    levelLabel.setColour (juce::Label::textColourId, secondaryText);
    levelLabel.setText (levelPercentText (25.0), juce::dontSendNotification);
    // The async notification runs onValueChange later, which pushes the initial level through
    // applyOutputGain.
    levelSlider.setValue (gainToPercent (0.064), juce::sendNotificationAsync); // snapped to the step: 25
    addAndMakeVisible (levelSlider);
    addAndMakeVisible (levelLabel);

    positionSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    positionSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    positionSlider.setColour (juce::Slider::trackColourId, juce::Colour (0xff0a84ff));
    positionSlider.setRange (0.0, 1.0, 0.0001);
    positionSlider.onDragStart = [this] { draggingPosition = true; };
    positionSlider.onValueChange = [this]
    {
        // updatePlaybackDisplay sets the value without notification, so this handler only fires
        // for user drags, and the label follows the thumb only while dragging.
        if (!draggingPosition)
            return;
        const double length = engine.fileLengthSeconds.load ();
        timeLabel.setText (formatMinutesSeconds (positionSlider.getValue () * length) + " / " +
                               formatMinutesSeconds (length),
                           juce::dontSendNotification);
    };
    positionSlider.onDragEnd = [this]
    {
        draggingPosition = false;
        const double length = engine.fileLengthSeconds.load ();
        // A seek is requested only on release and only when the length is known; the engine reads
        // seekRequestSeconds from the atomic.
        if (length > 0.0)
            engine.seekRequestSeconds.store (std::max (positionSlider.getValue () * length, 0.0));
    };
    addChildComponent (positionSlider);

    positionCaption.setFont (juce::Font (13.0f));
    positionCaption.setColour (juce::Label::textColourId, secondaryText);
    positionCaption.setText (juce::String::fromUTF8 ("재생 위치"), juce::dontSendNotification);
    addChildComponent (positionCaption);
    timeLabel.setFont (juce::Font (12.5f));
    timeLabel.setColour (juce::Label::textColourId, secondaryText);
    timeLabel.setJustificationType (juce::Justification::centredRight);
    timeLabel.setText ("0:00 / 0:00", juce::dontSendNotification);
    addChildComponent (timeLabel);

    delayCaption.setFont (juce::Font (13.0f));
    delayCaption.setColour (juce::Label::textColourId, secondaryText);
    delayCaption.setJustificationType (juce::Justification::centredRight);
    delayCaption.setText (juce::String::fromUTF8 ("그래프 지연"), juce::dontSendNotification);
    addAndMakeVisible (delayCaption);

    delayBox.addItem (juce::String::fromUTF8 ("지연 없음"), 1);
    for (int i = 1; i < 9; ++i)
        delayBox.addItem (juce::String (delayChoicesMs[i]) + " ms", i + 1);
    delayBox.setSelectedId (1, juce::dontSendNotification);
    delayBox.setTooltip (
        juce::String::fromUTF8 ("마이크 신호는 변환 지연과 소리가 날아오는 시간 때문에 원본보다 늦게 도착합니다.\n"
                                "그만큼 Origin 그래프를 늦춰 그리면 두 곡선이 같은 순간을 가리킵니다.\n"
                                "소리와 측정값은 그대로이고 화면 표시만 늦춰집니다."));
    delayBox.onChange = [this]
    {
        // The id is clamped to 1..9 before indexing, so id 4 gives delayChoicesMs[3] = 60 ms.
        // Clearing the history means no frame is old enough at first, and the timer shows the
        // current spectrum until the history refills.
        displayDelayMs = delayChoicesMs[std::clamp (delayBox.getSelectedId (), 1, 9) - 1];
        originHistory.clear ();
    };
    addAndMakeVisible (delayBox);

    const char* smoothingItems[] = {"1/3 Oct", "1/6 Oct", "1/12 Oct", "1/24 Oct", "Full FFT"};
    for (int i = 0; i < 5; ++i)
        smoothingBox.addItem (smoothingItems[i], i + 1);
    smoothingBox.setSelectedId (2, juce::dontSendNotification);
    smoothingBox.onChange = [this] { smoothingFraction = octaveFractionForId (smoothingBox.getSelectedId ()); };
    addAndMakeVisible (smoothingBox);

    barsButton.onClick = [this]
    {
        // Bar mode lives on the chart itself; the button only mirrors it.
        chart->barMode = !chart->barMode;
        chart->repaint ();
        barsButton.setToggleState (chart->barMode, juce::dontSendNotification);
    };
    addAndMakeVisible (barsButton);
    xoverButton.onClick = [this] { toggleXover (); };
    addAndMakeVisible (xoverButton);

    channelBox.onChange = [this] { chooseChannel (); };
    rebuildChannelCombo ();
    addAndMakeVisible (channelBox);

    styleStartStopButton (playButton);
    playButton.onClick = [this]
    {
        // Play toggles. With a file source and nothing loaded it opens the chooser instead, and
        // fileChosen starts playback after a successful load.
        if (engine.playing.load ())
        {
            stopActivity ();
            return;
        }
        if (isFileSource () && engine.readerSource == nullptr)
        {
            browseForFile ();
            return;
        }
        startPlayback ();
    };
    addAndMakeVisible (playButton);

    editor = std::make_unique<EQ31Display> (31, 12.0f);
    // A hand edit updates the local gains, the engine and the current channel's stored copy,
    // whether the EQ is on or off.
    editor->onChange = [this] (int band, float gainDb)
    {
        bandGains[band] = gainDb;
        engine.setGraphicEQ (bandGains);
        storeChannelGains ();
    };
    addAndMakeVisible (*editor);

    eqButton.onClick = [this] { setEqOn (!eqOn); };
    addAndMakeVisible (eqButton);
    autoButton.onClick = [this] { toggleAutoEq (); };
    addAndMakeVisible (autoButton);
    resetButton.onClick = [this] { resetBands (); };
    addAndMakeVisible (resetButton);

    // Started last, so the first callback finds every member set up. 33 ms is about 30 refreshes
    // per second.
    startTimer (33);
}

LiveEQPanel::~LiveEQPanel ()
{
    // The timer stops first so no callback runs during teardown. Resetting the chooser drops any
    // pending dialog before playback and the analyser are released.
    stopTimer ();
    fileChooser.reset ();
    stopActivity ();
}

bool LiveEQPanel::isFileSource () const
{
    return sourceBox.getSelectedId () == 2;
}

void LiveEQPanel::applyOutputGain ()
{
    const float d = percentToDb (levelSlider.getValue ());
    // Levels at or below -100 dB count as silence (gain 0). Otherwise dB becomes linear gain, so
    // -6 dB gives about 0.501.
    engine.outputGain.store (d <= -100.0f ? 0.0f : std::pow (10.0f, d / 20.0f));
}

void LiveEQPanel::holdAnalyzer ()
{
    // The flag makes repeated calls harmless, so the engine's user count goes up once per hold.
    if (analyzerHeld)
        return;
    engine.acquireLiveAnalyzer ();
    analyzerHeld = true;
}

void LiveEQPanel::letGoOfAnalyzer ()
{
    if (!analyzerHeld)
        return;
    engine.releaseLiveAnalyzer ();
    analyzerHeld = false;
}

void LiveEQPanel::startPlayback ()
{
    applyOutputGain ();
    // The source id passed to the engine equals the sourceBox item id: 2 for a file, 1 for pink
    // noise.
    engine.startEngineSource (isFileSource () ? 2 : 1);
    playButton.setButtonText ("Stop");
    playButton.setToggleState (true, juce::dontSendNotification);
    // The analyser is held only in transfer view; toggleTransferView acquires or releases it when
    // the view changes during playback.
    if (tfView)
        holdAnalyzer ();
}

void LiveEQPanel::stopActivity ()
{
    // Released even when a device stop already cleared the engine's playing flag.
    letGoOfAnalyzer ();
    if (!engine.playing.load ())
        return;
    engine.stopEngineSource ();
    playButton.setButtonText ("Play");
    playButton.setToggleState (false, juce::dontSendNotification);
}

void LiveEQPanel::toggleTransferView ()
{
    tfView = !tfView;
    viewButton.setToggleState (tfView, juce::dontSendNotification);
    strip->setVisible (tfView);
    // While stopped nothing changes hands; startPlayback takes the analyser if the view is still
    // on.
    if (engine.playing.load ())
    {
        if (tfView)
            holdAnalyzer ();
        else
            letGoOfAnalyzer ();
    }
    resized ();
}

void LiveEQPanel::showXoverCurve ()
{
    // Slot 2 is the crossover curve; the timer uses slot 0 for origin and slot 1 for the mic. The
    // crossover data is per linear FFT bin, so the chart takes the engine's sample rate to place
    // the bins.
    if (xoverOn && !xoverFreqs.empty ())
    {
        chart->setSampleRate (engine.sampleRate);
        chart->setCurve (2, xoverDb, xoverColour, "Xover", false, true);
    }
    else
    {
        chart->clearCurve (2);
    }
}

void LiveEQPanel::toggleXover ()
{
    xoverOn = !xoverOn;
    xoverButton.setToggleState (xoverOn, juce::dontSendNotification);
    showXoverCurve ();
}

void LiveEQPanel::setEqOn (bool on)
{
    eqOn = on;
    // The previous value returned by exchange is not used; this acts as a store on the shared
    // flag.
    engine.graphicEqOn.exchange (on);
    eqButton.setButtonText (on ? "EQ: ON" : "EQ: OFF");
    eqButton.setToggleState (on, juce::dontSendNotification);
}

void LiveEQPanel::toggleAutoEq ()
{
    autoEq = !autoEq;
    autoButton.setToggleState (autoEq, juce::dontSendNotification);
    autoButton.setButtonText (autoEq ? "Auto: ON" : "Auto EQ");
    // Auto EQ forces the EQ on because the timer only steps while the engine's graphic EQ is on.
    // Turning Auto EQ off leaves the EQ state alone.
    if (autoEq && !eqOn)
        setEqOn (true);
}

void LiveEQPanel::applyGainsToEngine ()
{
    engine.setGraphicEQ (bandGains);
}

void LiveEQPanel::showBandGains ()
{
    editor->setGains (std::vector<float> (std::begin (bandGains), std::end (bandGains)));
}

void LiveEQPanel::resetBands ()
{
    // The map entry is erased rather than zeroed; chooseChannel loads zeros for a channel with no
    // entry, so the result is the same.
    std::fill (std::begin (bandGains), std::end (bandGains), 0.0f);
    editor->resetGains ();
    applyGainsToEngine ();
    if (currentChannel.isNotEmpty ())
        channelGains.erase (currentChannel);
}

void LiveEQPanel::storeChannelGains ()
{
    if (currentChannel.isEmpty ())
        return;
    // operator[] creates the channel's entry on first store. With no channel selected, nothing is
    // remembered.
    auto& stored = channelGains[currentChannel];
    std::copy (std::begin (bandGains), std::end (bandGains), stored.begin ());
}

void LiveEQPanel::chooseChannel ()
{
    // The outgoing channel's gains are saved before currentChannel changes. Skipping this would
    // lose its unsaved edits.
    storeChannelGains ();
    // Combo id 1 ("(No Channel)") gives index -1, and so an empty channel with zero gains.
    const int index = channelBox.getSelectedId () - 2;
    currentChannel =
        index >= 0 && index < (int) listedChannelIds.size () ? listedChannelIds[(size_t) index] : juce::String ();
    const auto found = currentChannel.isEmpty () ? channelGains.end () : channelGains.find (currentChannel);
    if (found != channelGains.end ())
        std::copy (found->second.begin (), found->second.end (), std::begin (bandGains));
    else
        std::fill (std::begin (bandGains), std::end (bandGains), 0.0f);
    showBandGains ();
    applyGainsToEngine ();
}

void LiveEQPanel::rebuildChannelCombo ()
{
    // Items are rebuilt without notification, so chooseChannel does not run and bandGains stay as
    // they are.
    channelBox.clear (juce::dontSendNotification);
    channelBox.addItem ("(No Channel)", 1);
    listedChannelIds.clear ();
    int selected = 1;
    for (const auto& row : liveEqChannelTable)
    {
        const juce::String id (row.id);
        // An empty active set lists all 19 channels. Item ids are handed out consecutively among
        // the listed rows, so a channel's id depends on the filter.
        if (!activeChannels.empty () && activeChannels.count (id) == 0)
            continue;
        listedChannelIds.push_back (id);
        const int itemId = (int) listedChannelIds.size () + 1;
        channelBox.addItem (row.label, itemId);
        if (id == currentChannel)
            selected = itemId;
    }
    // If the previous channel is no longer listed, the selection falls back to "(No Channel)" and
    // currentChannel is cleared.
    if (selected == 1)
        currentChannel = {};
    channelBox.setSelectedId (selected, juce::dontSendNotification);
}

void LiveEQPanel::setActiveChannels (const std::set<juce::String>& ids)
{
    activeChannels = ids;
    rebuildChannelCombo ();
    if (activeChannelsSpy)
        activeChannelsSpy ();
}

void LiveEQPanel::applyRecommendedEQ (const std::vector<std::pair<float, float>>& frequencyAndGain)
{
    // Every band is replaced, including bands that no pair reaches, which become 0.
    const auto gains = recommendedBandGains (frequencyAndGain);
    std::copy (gains.begin (), gains.end (), std::begin (bandGains));
    // The editor is constructed with 31 bands here; the check keeps setGains from getting a vector
    // of the wrong length.
    if (editor->numBands == 31)
        showBandGains ();
    applyGainsToEngine ();
    storeChannelGains ();
    if (!eqOn)
        setEqOn (true);
}

void LiveEQPanel::setTargetCurve (const std::vector<float>& freqsHz, const std::vector<float>& dB)
{
    chart->setTarget (freqsHz, dB);
    // Kept for targetAt, which falls back to the built-in target when these two vectors differ in
    // length.
    targetFreqs = freqsHz;
    targetDb = dB;
}

void LiveEQPanel::setXoverCurve (const std::vector<float>& freqsHz, const std::vector<float>& dB)
{
    xoverFreqs = freqsHz;
    xoverDb = dB;
    if (xoverOn)
        showXoverCurve ();
}

void LiveEQPanel::browseForFile ()
{
    // Each call replaces the previous chooser. The SafePointer turns the callback into a no-op if
    // the panel is gone before the user answers.
    fileChooser = std::make_unique<juce::FileChooser> ("Select an audio file to play", juce::File (),
                                                       "*.wav;*.aiff;*.aif;*.flac;*.mp3;*.ogg");
    juce::Component::SafePointer<LiveEQPanel> safeThis (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safeThis] (const juce::FileChooser& chooser)
                              {
                                  if (safeThis != nullptr)
                                      safeThis->fileChosen (chooser.getResult ());
                              });
}

void LiveEQPanel::fileChosen (const juce::File& file)
{
    // Cancel: if nothing was ever loaded, the source reverts to pink noise so the page does not
    // sit on an empty file source.
    if (file == juce::File ())
    {
        if (engine.readerSource == nullptr)
        {
            sourceBox.setSelectedId (1, juce::dontSendNotification);
            updatePlaybackDisplay ();
            resized ();
        }
        return;
    }
    // Cleared before the attempt so that a successful load ends any earlier failure hold.
    loadFailedAt.reset ();
    if (!engine.loadFile (file))
    {
        // The failure time starts the loadFailureHoldMs hold. During it updatePlaybackDisplay does
        // not replace the red text with the playing file's name.
        loadFailedAt = clock ();
        fileLabel.setText ("Load failed: " + file.getFileName (), juce::dontSendNotification);
        fileLabel.setColour (juce::Label::textColourId, juce::Colour (0xffff453a));
        return;
    }
    sourceBox.setSelectedId (2, juce::dontSendNotification);
    fileLabel.setText (engine.fileName, juce::dontSendNotification);
    fileLabel.setColour (juce::Label::textColourId, secondaryText);
    applyOutputGain ();
    updatePlaybackDisplay ();
    resized ();
    // A successful load always starts playback, even if the engine was already playing.
    startPlayback ();
}

void LiveEQPanel::updatePlaybackDisplay ()
{
    const bool fileSource = isFileSource ();
    const bool loaded = engine.readerSource != nullptr;
    positionSlider.setVisible (fileSource);
    positionCaption.setVisible (fileSource);
    timeLabel.setVisible (fileSource);
    positionSlider.setEnabled (fileSource && loaded);

    // Without a loaded file or file source, the slider parks at 0 and the label shows a
    // placeholder.
    if (!loaded || !fileSource)
    {
        positionSlider.setValue (0.0, juce::dontSendNotification);
        timeLabel.setText (juce::String::fromUTF8 ("파일 없음"), juce::dontSendNotification);
        return;
    }
    // While the thumb is dragged, the engine position must not overwrite it.
    if (draggingPosition)
        return;
    if (loadFailedAt && clock () - *loadFailedAt >= loadFailureHoldMs)
        loadFailedAt.reset ();
    if (!loadFailedAt && engine.fileName.isNotEmpty () && engine.fileName != fileLabel.getText ())
    {
        fileLabel.setText (engine.fileName, juce::dontSendNotification);
        fileLabel.setColour (juce::Label::textColourId, secondaryText);
    }
    const double length = engine.fileLengthSeconds.load ();
    const double position = engine.filePositionSeconds.load ();
    // Worked example: position 30 s of 120 s gives 0.25 and "0:30 / 2:00". A ratio that is not
    // positive (or NaN) shows as 0, and anything above 1 is capped.
    const double ratio = length > 0.0 ? position / length : 0.0;
    positionSlider.setValue (ratio > 0.0 ? std::min (ratio, 1.0) : 0.0, juce::dontSendNotification);
    timeLabel.setText (formatMinutesSeconds (position) + " / " + formatMinutesSeconds (length),
                       juce::dontSendNotification);
}

void LiveEQPanel::visibilityChanged ()
{
    if (!isVisible ())
        return;
    // On every show, this page's level is written again to the engine's shared output gain.
    applyOutputGain ();
    updatePlaybackDisplay ();
}

void LiveEQPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
    // The card is drawn 6 px outside the editor's bounds, so paint depends on resized having
    // placed the editor.
    const auto card = editor->getBounds ().expanded (6).toFloat ();
    g.setColour (juce::Colour (0xff1c1c1e));
    g.fillRoundedRectangle (card, 16.0f);
    g.setColour (juce::Colour (0x9938383a));
    g.drawRoundedRectangle (card.reduced (0.5f), 16.0f, 1.0f);
}

void LiveEQPanel::resized ()
{
    const int W = getWidth ();
    auto area = getLocalBounds ().reduced (6);
    const int w = area.getWidth ();

    // The play button sits at fixed coordinates at the top right, and the first row reserves 112
    // px on its right for it.
    playButton.setBounds (W - 106, 2, 100, 36);

    auto row = area.removeFromTop (40);
    row.removeFromRight (112);
    const auto fromLeft = [&row] (juce::Component& c, int width)
    { c.setBounds (row.removeFromLeft (width).reduced (2)); };
    const auto fromRight = [&row] (juce::Component& c, int width)
    { c.setBounds (row.removeFromRight (width).reduced (2)); };
    fromLeft (sourceBox, 130);
    fromLeft (browseButton, 28);
    fromLeft (levelSlider, 120);
    fromLeft (levelLabel, 88);
    fromRight (delayBox, 112);
    fromRight (delayCaption, 88);
    fromLeft (smoothingBox, 90);
    fromLeft (barsButton, 60);
    fromLeft (xoverButton, 60);
    fromLeft (viewButton, 90);
    // The file label gets whatever width is left and is hidden below 110 px.
    fileLabel.setVisible (row.getWidth () >= 110);
    fileLabel.setBounds (row.reduced (2));

    area.removeFromTop (10);

    if (isFileSource ())
    {
        auto position = area.removeFromTop (26);
        positionCaption.setBounds (position.removeFromLeft (72).reduced (2, 0));
        timeLabel.setBounds (position.removeFromRight (110).reduced (2, 0));
        positionSlider.setBounds (position.reduced (2, 0));
        area.removeFromTop (6);
    }

    // The chart block takes 45 % of the remaining height. In transfer view the strip takes up to
    // 90 px of it plus a 4 px gap.
    auto block = area.removeFromTop ((int) (0.45 * area.getHeight ()));
    if (tfView)
    {
        strip->setBounds (block.removeFromBottom (std::min (block.getHeight (), 90)));
        block.removeFromBottom (4);
    }
    chart->setBounds (block);

    // Gauge side is two fifths of the smaller of the chart height and the inner width, kept within
    // 110..190. For example, chart height 300 and width 1000 give 600 / 5 = 120.
    const int side = juce::jlimit (110, 190, (2 * std::min (chart->getHeight (), w)) / 5);
    gauge->setBounds (W - 6 - side - 10, chart->getY () + 10, side, side);

    area.removeFromTop (6);
    auto buttons = area.removeFromTop (std::min (34, area.getHeight ()));
    const auto place = [&buttons] (juce::Component& c, int width)
    {
        // Each slot is capped at the width left, so narrow windows shrink the last controls
        // instead of overflowing.
        auto slot = buttons.removeFromLeft (std::min (width, buttons.getWidth ()));
        c.setBounds (slot.reduced (2));
    };
    place (eqButton, 88);
    place (autoButton, 96);
    place (resetButton, 76);
    place (channelBox, 140);

    area.removeFromTop (2);
    editor->setBounds (area);
}

float LiveEQPanel::targetAt (float hz) const
{
    // The handed-over curve is used only when it is non-empty and both vectors match in length.
    if (!targetFreqs.empty () && targetFreqs.size () == targetDb.size ())
        return interpolateCurve (targetFreqs, targetDb, hz);
    return defaultLiveEqTarget (hz);
}

LiveEqGains LiveEQPanel::computeBandDeviations (const std::vector<float>& curveDb, double binHz) const
{
    return ::computeBandDeviations (curveDb, binHz, [this] (float f) { return targetAt (f); });
}

bool LiveEQPanel::correctBands (const LiveEqGains& deviations, const LiveEqGains& weights)
{
    bool changed = false;
    for (int i = 0; i < liveEqBands; ++i)
    {
        const float w = weights[(size_t) i];
        // Written as a negation so NaN weights are skipped too. The header's thresholds give
        // weight 0 at mean coherence 0.3 or less.
        if (!(w > 0.0f))
            continue;
        const float corrected = autoEqCorrectedGain (bandGains[i], deviations[(size_t) i], w);
        if (corrected != bandGains[i])
        {
            bandGains[i] = corrected;
            changed = true;
        }
    }
    // Editor, engine and channel store are touched only when some band actually moved.
    if (changed)
    {
        showBandGains ();
        applyGainsToEngine ();
        storeChannelGains ();
    }
    return changed;
}

void LiveEQPanel::autoEqTransfer (const TransferFunctionResult& result, bool haveSignal)
{
    const auto& m = result.magnitudeDb;
    const int t = (int) m.size () - 1;
    // magnitudeDb spans 0 Hz to fs/2 over t intervals. For example, 8193 values at 48 kHz give
    // 24000 / 8192, about 2.93 Hz per bin. max(t, 1) avoids division by zero for 0 or 1 values.
    const double binHz = result.sampleRate * 0.5 / (double) std::max (t, 1);
    // Deviations are computed before the empty check; the math returns all zeros for fewer than 4
    // values.
    const auto deviations = computeBandDeviations (m, binHz);
    if (m.empty () || !haveSignal)
        return;
    LiveEqGains weights{};
    // Coherence is averaged over the same band windows as the magnitudes, so each weight belongs
    // to its band's deviation.
    const auto coherence = bandWindowMeans (result.coherence, binHz);
    for (int i = 0; i < liveEqBands; ++i)
        weights[(size_t) i] = coherenceWeight (coherence[(size_t) i]);
    correctBands (deviations, weights);
}

void LiveEQPanel::autoEqSpectrum (const std::vector<float>& origin, const std::vector<float>& mic, double fs)
{
    autoMicHistory.push_back (mic);
    autoOriginHistory.push_back (origin);
    // Both histories keep at most the last autoEqFrames frames, and a step waits until the mic
    // history is full.
    while (autoMicHistory.size () > (size_t) autoEqFrames)
        autoMicHistory.pop_front ();
    while (autoOriginHistory.size () > (size_t) autoEqFrames)
        autoOriginHistory.pop_front ();
    if (autoMicHistory.size () < (size_t) autoEqFrames)
        return;

    const size_t n = mic.size ();
    // Per-bin mean over the window. Bins past a shorter frame's end add nothing but are still
    // divided by autoEqFrames.
    const auto average = [n] (const std::deque<std::vector<float>>& history)
    {
        std::vector<double> sum (n, 0.0);
        for (const auto& entry : history)
            for (size_t k = 0; k < std::min (n, entry.size ()); ++k)
                sum[k] += entry[k];
        std::vector<float> mean (n);
        for (size_t k = 0; k < n; ++k)
            mean[k] = (float) (sum[k] / (double) autoEqFrames);
        return mean;
    };
    const auto micMean = average (autoMicHistory);
    const auto originMean = average (autoOriginHistory);
    // No step while the averaged played signal stays below -80 dB in every bin; the difference
    // would then say nothing about the room.
    if (playsAudibly (originMean))
    {
        LiveEqGains full;
        full.fill (1.0f);
        // Every band gets full weight here. The bin width is the sample rate divided by the output
        // analyser's size.
        correctBands (
            computeBandDeviations (spectrumDifference (micMean, originMean), fs / (double) engine.outputAnalyzer->size),
            full);
    }
    // Both histories are cleared after each full window, so the next step averages only frames
    // taken after this step's gains.
    autoMicHistory.clear ();
    autoOriginHistory.clear ();
}

// Auto EQ stepping at the end does not depend on visibility; only drawing, scoring and the
// playback display do.
void LiveEQPanel::timerCallback ()
{
    const double fs = engine.sampleRate;
    const bool visible = isVisible ();
    if (visible)
        updatePlaybackDisplay ();

    std::vector<float> origin, mic;
    const bool haveOrigin = engine.outputAnalyzer->readSpectrum (origin);
    const bool haveMic = engine.micAnalyzer->readSpectrum (mic);

    if (haveOrigin)
    {
        const auto now = clock ();
        originHistory.emplace_back (now, origin);
        // Keeps about 400 ms of origin frames and always at least one, which covers the largest
        // delay choice of 300 ms.
        while (originHistory.size () > 1 && now - originHistory.front ().first > 400)
            originHistory.pop_front ();
        if (displayDelayMs > 0)
            for (auto it = originHistory.rbegin (); it != originHistory.rend (); ++it)
                if (it->first <= now - displayDelayMs)
                {
                    origin = it->second;
                    break;
                }
    }

    float micLevel = -120.0f;
    if (haveMic)
    {
        // Calibration is applied in place before the level is taken, so the level, the curves and
        // Auto EQ all see calibrated values.
        getMicCalibration ().applyToSpectrum (mic, fs);
        micLevel = totalLevelDb (mic);
    }
    // A total mic level of -50 dB or more counts as signal; with no mic frame the level stays -120
    // dB and this is false.
    const bool haveSignal = micLevel >= -50.0f;

    // Results are taken only while this page holds the analyser, so a hidden page never
    // takes them from the RTA's or the SPL page's transfer view.
    TransferFunctionResult result;
    bool validResult = false;
    if (tfView && analyzerHeld && engine.liveAnalyzer->resultReady.load ())
    {
        engine.liveAnalyzer->getResult (result);
        validResult = result.valid;
    }

    if (visible)
    {
        std::vector<float> shownOrigin;
        if (haveOrigin)
        {
            shownOrigin = origin;
            // Smoothed on a copy, so the raw (delayed) origin stays available for Auto EQ.
            // shownOrigin stays empty when no origin frame came in.
            smoothFractionalOctave (shownOrigin, fs, smoothingFraction);
            chart->setCurveXY (0, liveEqDisplayGrid (), resampleToDisplayGrid (shownOrigin, fs), originColour, "Origin",
                               true, false);
        }

        std::vector<float> response;
        double responseRate = fs;
        bool scorable = haveSignal;
        if (tfView && validResult)
        {
            responseRate = result.sampleRate;
            response = result.magnitudeDb;
            if (haveMic)
                matchResponseLevel (response, responseRate, mic, fs);
            // The transfer function is smoothed at its own sample rate, which may differ from the
            // engine's.
            smoothFractionalOctave (response, responseRate, smoothingFraction);
            chart->setCurveXY (1, liveEqDisplayGrid (), resampleToDisplayGrid (response, responseRate), micColour,
                               "Mic (H1)", false, false);
            auto phase = result.phaseDeg;
            // The phase is shifted by the measured peak delay before smoothing, and its smoothing
            // is weighted by coherence.
            shiftPhaseByDelay (phase, responseRate, result.peakMs);
            smoothPhase (phase, responseRate, smoothingFraction, &result.coherence);
            strip->setData (phase, result.coherence, responseRate);
        }
        else if (!tfView && haveMic)
        {
            response = mic;
            smoothFractionalOctave (response, fs, smoothingFraction);
            chart->setCurveXY (1, liveEqDisplayGrid (), resampleToDisplayGrid (response, fs), micColour, "Mic", false,
                               false);
            // The microphone alone carries the played signal's own shape (pink noise falls 3 dB
            // per octave, music anything); scored is what the Auto EQ corrects: the microphone
            // against the played signal, so there is no score while nothing plays. Both are
            // smoothed alike before the difference, so the smoothing's bias on noise cancels.
            scorable = scorable && haveOrigin && engine.playing.load () && playsAudibly (origin);
            response = scorable ? spectrumDifference (response, shownOrigin) : std::vector<float> ();
        }

        // The gauge changes only in a tick that drew a response curve; otherwise it keeps its last
        // state.
        if ((tfView && validResult) || (!tfView && haveMic))
        {
            if (!scorable)
            {
                hasScore = false;
                gauge->clearScore ();
            }
            else
            {
                float s = harmanScore (response, responseRate, [this] (float f) { return targetAt (f); });
                if (hasScore)
                    s = 0.85f * smoothedScore + 0.15f * s;
                hasScore = true;
                smoothedScore = s;
                gauge->setScore (s);
            }
        }
    }

    // The loop is closed only through the graphic EQ without the preview filters; another page
    // that switched the EQ off (or the filters on) would leave every step unanswered.
    const bool loopClosed = engine.graphicEqOn.load () && !engine.filtersOn.load ();
    // Stepping needs Auto EQ on, playback running, a mic level of at least -50 dB and the closed
    // loop.
    const bool stepping = autoEq && engine.playing.load () && haveSignal && loopClosed;
    // Transfer view returns here, so the two Auto EQ modes never both run in one tick.
    if (tfView)
    {
        if (stepping && validResult)
            autoEqTransfer (result, haveSignal);
        return;
    }
    // The spectrum step gets the delayed origin and the calibrated mic frame, unsmoothed.
    if (stepping && haveOrigin && haveMic)
        autoEqSpectrum (origin, mic, fs);
}
