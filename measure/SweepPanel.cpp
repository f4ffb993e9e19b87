/*
 * Runs the time-alignment page: it plays a log sweep to one speaker channel or to the loopback,
 * analyses the recording on analysisThread, and shows the results in three SweepCharts, a delay
 * table and DSP-delay advice. startSweepMeasurement starts the player. Its onComplete calls
 * finishSweepMeasurement, which queues the analysis with the display settings of that moment; the
 * result comes back on the message thread through callAsync and a SafePointer into
 * showSweepAnalysis. Results live in one map keyed by channel id. Their displayed magnitude and
 * phase are derived from the raw curves, either with the analysis or on viewThread by
 * refreshResultViews. Request counters there let stopDerivingViews cancel a job and
 * applyDerivedViews drop stale ones.
 */
#include "measure/SweepPanel.h"

#include "engine/AudioEngine.h"
#include "engine/FractionalOctaveSmoothing.h"
#include "engine/MicCalibration.h"
#include "engine/ResponseCurves.h"
#include "setup/SpeakerChannel.h"
#include "widgets/PanelHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The combo box and tooltip texts below hold non-ASCII characters, so they are read as UTF-8
// explicitly.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

const juce::Colour pageBackground (0xff080e18);
const juce::Colour mutedBlue (0xff4a6a90);
const juce::Colour green (0xff34d399);
const juce::Colour amber (0xfffbbf24);
const juce::Colour red (0xfff87171);
const juce::Colour blue (0xff60a5fa);

// This text stays until a loopback measurement succeeds in showSweepAnalysis.
const char* const notCalibratedText = "Loopback: not calibrated (using driver latency)";

// Returns the index of the first sample with the largest magnitude. The strict comparison keeps
// the earliest of equal peaks, so {0.2, -0.9, 0.9} gives 1. An empty vector gives 0, and NaN
// samples never win.
int firstIndexOfLargest (const std::vector<float>& v)
{
    int best = 0;
    float bestAbs = -1.0f;
    for (size_t i = 0; i < v.size (); ++i)
    {
        const float a = std::abs (v[i]);
        if (a > bestAbs)
        {
            bestAbs = a;
            best = (int) i;
        }
    }
    return best;
}
} // namespace

//==============================================================================
SweepPanel::SweepPanel (AudioEngine& e) : engine (e), player (e.deviceManager, e.micInputChannel)
{
    // Every known channel starts active, until setActiveChannels narrows the list.
    for (const auto& ch : SPEAKER_CHANNELS)
        activeChannels.insert (ch.id);

    // The channel is read when the completion fires. startSweepMeasurement delivers any pending
    // completion before it changes currentChannelId, so each recording is filed under its own
    // channel.
    player.onComplete = [this] { finishSweepMeasurement (currentChannelId); };

    addAndMakeVisible (resetButton);
    resetButton.onClick = [this]
    {
        // Derivation jobs read the stored results in place, so they are stopped before the results
        // are cleared.
        stopDerivingViews ();
        results.clear ();
        for (auto& [id, row] : rows)
            row->statusLabel.setText ("Idle", juce::dontSendNotification);
        impulseChart->clearTraces ();
        frequencyChart->clearTraces ();
        phaseChart->clearTraces ();
        updateDelayTable ();
    };

    addAndMakeVisible (loopbackButton);
    styleActionButton (loopbackButton);
    loopbackButton.onClick = [this]
    {
        // A press while a sweep is playing is ignored.
        if (!player.isRunning ())
            startSweepMeasurement (LOOPBACK_CAL_ID);
    };

    addAndMakeVisible (lengthBox);
    // Item ids 1..4 pick the lengths in startSweepMeasurement's table. Id 2, one second, is the
    // default.
    lengthBox.addItemList ({"0.5 sec", "1 sec", "2 sec", "4 sec"}, 1);
    lengthBox.setSelectedId (2, juce::dontSendNotification);

    addAndMakeVisible (smoothingBox);
    smoothingBox.addItemList ({"1/48 oct", "1/12 oct", "1/6 oct", "1/3 oct", "1/1 oct", "None"}, 1);
    smoothingBox.setSelectedId (3, juce::dontSendNotification);
    smoothingBox.onChange = [this]
    {
        // Item id N picks fractions[N - 1]. "None" maps to 0, which deriveDisplayCurves treats as
        // no smoothing in phase mode 1. An id outside 1..6 keeps the old fraction but still
        // refreshes.
        static const float fractions[] = {1.0f / 48.0f, 1.0f / 12.0f, 1.0f / 6.0f, 1.0f / 3.0f, 1.0f, 0.0f};
        const int id = smoothingBox.getSelectedId ();
        if (id >= 1 && id <= 6)
            smoothingOctaves = fractions[id - 1];
        refreshResultViews ();
    };

    addAndMakeVisible (phaseModeBox);
    phaseModeBox.addItem (utf8 ("위상: 도달시간 제거"), 1);
    phaseModeBox.addItem (utf8 ("위상: 원본"), 2);
    phaseModeBox.setSelectedId (1, juce::dontSendNotification);
    phaseModeBox.setTooltip (
        utf8 ("도달시간 제거: 유닛이 멀리 있어서 생기는 위상 회전을 빼고, 그 유닛 자체의 위상만 봅니다.\n"
              "원본: 잰 그대로. 지연이 있으면 1/지연 Hz마다 한 바퀴씩 돌기 때문에 고역으로 갈수록 촘촘해집니다."));
    // Both phase modes start from the raw curves, so a change only needs the displayed curves
    // derived again.
    phaseModeBox.onChange = [this] { refreshResultViews (); };

    addAndMakeVisible (outputBox);
    outputBox.addItem ("Out: All", 1);
    for (int k = 1; k <= 8; ++k)
        outputBox.addItem ("Out: " + juce::String (k), k + 1);
    outputBox.setSelectedId (1, juce::dontSendNotification);
    outputBox.setTooltip (utf8 ("테스트 신호를 인터페이스의 어느 출력으로 내보낼지 고릅니다.\n"
                                "All = 모든 출력으로 동시에. 1~8 = 그 출력 하나로만.\n"
                                "채널을 하나씩 재려면 그 스피커가 연결된 출력 번호를 고르세요."));
    outputBox.onChange = [this]
    {
        const int id = outputBox.getSelectedId ();
        // Id 1 stores -1 for every output. Id k + 1 stores k - 1, so "Out: 3", with id 4, sends to
        // output index 2. The player reads the value atomically.
        player.outputChannel.exchange (id <= 1 ? -1 : id - 2);
    };

    addAndMakeVisible (zeroOffsetCaption);
    zeroOffsetCaption.setText ("Zero Offset:", juce::dontSendNotification);
    zeroOffsetCaption.setColour (juce::Label::textColourId, mutedBlue);

    addAndMakeVisible (zeroOffsetSlider);
    zeroOffsetSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    zeroOffsetSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 60, 20);
    zeroOffsetSlider.setRange (-2000.0, 2000.0, 0.1);
    zeroOffsetSlider.setValue (0.0, juce::dontSendNotification);
    zeroOffsetSlider.onValueChange = [this]
    {
        updateImpulseTraces ();
        // Each slider step redraws the impulses and lets the chart draw piece by piece until the
        // slider rests.
        impulseChart->tracesMoved ();
    };

    addAndMakeVisible (autoOffsetButton);
    autoOffsetButton.onClick = [this]
    {
        if (results.empty ())
            return;
        // The smallest delay becomes the zero, so the nearest channel's peak lands at 0 ms and the
        // others to its right.
        float smallest = std::numeric_limits<float>::max ();
        for (const auto& [id, r] : results)
            smallest = std::min (smallest, r.delayMs);
        // The value changes at once and its callback runs later. The direct call below draws with
        // the new value straight away.
        zeroOffsetSlider.setValue (smallest, juce::sendNotificationAsync);
        updateImpulseTraces ();
    };

    addAndMakeVisible (zeroButton);
    zeroButton.onClick = [this]
    {
        zeroOffsetSlider.setValue (0.0, juce::sendNotificationAsync);
        updateImpulseTraces ();
    };

    addAndMakeVisible (statusLabel);
    statusLabel.setColour (juce::Label::textColourId, green);
    addAndMakeVisible (loopbackLabel);
    loopbackLabel.setFont (juce::Font (10.0f));
    loopbackLabel.setColour (juce::Label::textColourId, blue);
    loopbackLabel.setText (notCalibratedText, juce::dontSendNotification);
    addAndMakeVisible (activityLabel);
    activityLabel.setColour (juce::Label::textColourId, mutedBlue);

    addAndMakeVisible (channelViewport);
    // The viewport shows listContent without owning it, and only the vertical scroll bar is shown.
    channelViewport.setViewedComponent (&listContent, false);
    channelViewport.setScrollBarsShown (true, false);

    addAndMakeVisible (referenceBox);
    referenceBox.addItem ("Auto (min delay)", 1);
    referenceBox.setSelectedId (1, juce::dontSendNotification);
    referenceBox.onChange = [this]
    {
        const int t = referenceBox.getSelectedId ();
        // Id k ≥ 2 names refIds[k - 2]. Id 1, or an id past the list, selects the smallest-delay
        // reference.
        if (t >= 2 && t - 2 < (int) refIds.size ())
            referenceId = refIds[(size_t) (t - 2)];
        else
            referenceId = {};
        updateDelayTable ();
    };

    addAndMakeVisible (resultsTable);
    resultsTable.setModel (&tableModel);
    auto& header = resultsTable.getHeader ();
    // As wide as the longest channel name, a delay such as "+12.34ms", "99.9" and "판정 불가" need, so the
    // table shows all five columns beside the charts.
    header.addColumn ("Channel", 1, 84, 50, 200);
    header.addColumn ("Delay", 2, 52, 40, 100);
    header.addColumn ("vs Ref", 3, 56, 40, 100);
    header.addColumn ("SNR", 4, 40, 30, 80);
    header.addColumn (utf8 ("극성"), 5, 56, 40, 110);
    resultsTable.setRowHeight (24);
    resultsTable.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff0a1220));
    header.setColour (juce::TableHeaderComponent::backgroundColourId, juce::Colour (0xff0d1525));
    header.setColour (juce::TableHeaderComponent::textColourId, mutedBlue);

    addAndMakeVisible (adviceLabel);
    adviceLabel.setColour (juce::Label::textColourId, amber);
    adviceLabel.setJustificationType (juce::Justification::topLeft);
    // The advice starts at the largest type, and fitAdviceText shrinks it to fit once the label
    // has a size.
    adviceLabel.setFont (juce::Font (adviceFontMax));
    adviceLabel.setMinimumHorizontalScale (0.7f);

    impulseChart = std::make_unique<SweepChart> ();
    frequencyChart = std::make_unique<SweepChart> ();
    phaseChart = std::make_unique<SweepChart> ();
    impulseChart->setMode (SweepChart::Impulse);
    frequencyChart->setMode (SweepChart::Frequency);
    phaseChart->setMode (SweepChart::Phase);
    addAndMakeVisible (*impulseChart);
    addAndMakeVisible (*frequencyChart);
    addAndMakeVisible (*phaseChart);

    // The 500 ms timer only refreshes the activity line.
    rebuildChannelList ();
    startTimer (500);
}

SweepPanel::~SweepPanel ()
{
    // A running analysis finishes first; its result then finds the page gone and is dropped. A derivation
    // of displayed curves is told to stop early.
    stopDerivingViews ();
    analysisThread.removeAllJobs (true, -1);
    stopActivity ();
    stopTimer ();
    // The table model and the list content are detached before the members they point to are
    // destroyed.
    resultsTable.setModel (nullptr);
    channelViewport.setViewedComponent (nullptr, false);
}

//==============================================================================
juce::String SweepPanel::displayName (const juce::String& id) const
{
    // Ids outside the channel list, such as the loopback id, are shown as they are.
    if (const auto* ch = findSpeakerChannel (SPEAKER_CHANNELS, id))
        return ch->name;
    return id;
}

juce::Colour SweepPanel::getChannelColour (const juce::String& id) const
{
    // A colour picked by the user wins over the channel table. Ids in neither get a fixed fallback
    // colour.
    auto it = userColours.find (id);
    if (it != userColours.end ())
        return it->second;
    if (const auto* ch = findSpeakerChannel (SPEAKER_CHANNELS, id))
        return ch->colour;
    return juce::Colour (0xffffffff);
}

juce::String SweepPanel::currentDeviceName () const
{
    // With no open device the name is empty, and that name is stored with a loopback calibration.
    if (auto* device = engine.deviceManager.getCurrentAudioDevice ())
        return device->getName ();
    return {};
}

void SweepPanel::setRowStatus (const juce::String& id, const juce::String& text)
{
    // An id with no row in the list does nothing.
    auto it = rows.find (id);
    if (it != rows.end ())
        it->second->statusLabel.setText (text, juce::dontSendNotification);
}

//==============================================================================
void SweepPanel::startSweepMeasurement (const juce::String& channelId)
{
    // Only one sweep plays at a time, and a start request during one is dropped.
    if (player.isRunning ())
        return;
    // A recording that completed a moment ago is analysed under its own channel before this one starts.
    player.deliverPendingCompletion ();
    currentChannelId = channelId;

    // Attaching first refreshes the sample rate and latencies of the device that will play the sweep.
    player.attach ();

    static const int lengthsMs[] = {500, 1000, 2000, 4000};
    // The selected id is clamped into 1..4, so a box with nothing selected (id 0) plays the
    // shortest sweep.
    const int item = juce::jlimit (1, 4, lengthBox.getSelectedId ());
    const int lengthMs = lengthsMs[item - 1];
    // The rate is read after attach, so the sweep is made for the device that plays it.
    const double rate = player.getSampleRate ();
    // The sweep is shared and const, so an analysis job keeps its own sweep even after the next
    // measurement replaces currentSweep.
    currentSweep = std::make_shared<const LogSweep> (makeLogSweep (rate, lengthMs, 20.0, 20000.0));
    player.begin (currentSweep->sweep, 0.7f, sweepCaptureTarget (rate, lengthMs));

    setRowStatus (channelId, "Measuring...");
    statusLabel.setText (channelId == LOOPBACK_CAL_ID ? juce::String ("Measuring loopback calibration...")
                                                      : "Measuring: " + channelId,
                         juce::dontSendNotification);
}

void SweepPanel::finishSweepMeasurement (const juce::String& channelId)
{
    auto recording = player.copyCapture ();
    // Without a sweep, or with fewer recorded samples than the sweep holds, the recording cannot
    // be analysed and the row shows "Failed".
    if (currentSweep == nullptr || recording.size () < currentSweep->sweep.size ())
    {
        showMeasurementFailed (channelId);
        return;
    }

    const double rate = player.getSampleRate ();
    // The latency is chosen from the loopback calibration, the rate, the device name and the
    // driver's input and output latencies, all read now on the message thread.
    const float latencyMs =
        chooseLatencyMs (loopback, rate, currentDeviceName (), player.getInputLatency (), player.getOutputLatency ());

    // Each queued analysis counts here and is uncounted in showSweepAnalysis. A result dropped
    // because the page is gone never reaches that method.
    ++analysesPending;
    const auto analysing = juce::String::fromUTF8 ("Analysing\xe2\x80\xa6");
    setRowStatus (channelId, analysing);
    statusLabel.setText (analysing, juce::dontSendNotification);

    // The job gets its own copies of the id, rate, latency and settings, the shared sweep, and the
    // recording moved in. It touches the page only through the analysis workspace member and the
    // static deriving method.
    analysisThread.addJob (
        [this, page = juce::Component::SafePointer<SweepPanel> (this), channelId, rate, latencyMs, sweep = currentSweep,
         recording = std::move (recording), settings = displaySettings ()]
        {
            // The microphone calibration is applied to the magnitude spectrum during analysis on
            // the worker.
            const MicCorrection correction = [] (std::vector<float>& magnitudeDb, double sampleRate)
            { getMicCalibration ().applyToSpectrum (magnitudeDb, sampleRate); };
            auto analysis = analyseSweepRecording (recording, *sweep, rate, latencyMs, correction, analysisWorkspace);
            // The displayed curves are derived on the worker, with the settings of the moment the
            // job was queued.
            if (analysis.ok ())
                deriveDisplayCurves (analysis.result, settings);
            juce::MessageManager::callAsync (
                [page, channelId, rate, settings, analysis = std::move (analysis)] () mutable
                {
                    // If the page has been deleted meanwhile, the SafePointer is null and the
                    // analysis is dropped.
                    if (auto* p = page.getComponent ())
                        p->showSweepAnalysis (channelId, rate, std::move (analysis), settings);
                });
        });
}

void SweepPanel::showSweepAnalysis (const juce::String& channelId, double rate, SweepAnalysis analysis,
                                    DisplaySettings derivedWith)
{
    // The count drops first, so every outcome below, failed ones included, uncounts its analysis.
    --analysesPending;
    const bool isLoopback = channelId == LOOPBACK_CAL_ID;

    if (analysis.status == SweepAnalysis::Status::noSignal)
    {
        // Nothing arrived: keep every earlier result and the earlier loopback calibration.
        setRowStatus (channelId, "No signal");
        statusLabel.setText (isLoopback ? juce::String ("No signal: loopback calibration not changed")
                                        : "No signal: " + channelId,
                             juce::dontSendNotification);
        return;
    }
    if (!analysis.ok ())
    {
        showMeasurementFailed (channelId);
        return;
    }

    // A loopback result only stores the raw arrival time, with the rate and device it was measured
    // on. The results, charts and table stay as they were.
    if (isLoopback)
    {
        const float a = analysis.rawArrivalMs;
        loopback.loopbackLatencyMs = a;
        loopback.loopbackValid = true;
        loopback.loopbackSampleRate = rate;
        loopback.loopbackDeviceName = currentDeviceName ();
        loopbackLabel.setText ("Loopback: " + juce::String (a, 3) + "ms (calibrated)", juce::dontSendNotification);
        statusLabel.setText ("Calibration complete: " + juce::String (a, 3) + "ms", juce::dontSendNotification);
        return;
    }

    SweepResult r = std::move (analysis.result);
    // The worker derived the displayed curves; only a display setting changed since then redoes them.
    if (derivedWith != displaySettings ())
        refreshResultView (r);
    r.visible = true;
    // A derivation in progress reads the results: it stops, and starts again over them all.
    const bool wasDeriving = isDerivingViews ();
    stopDerivingViews ();
    results[channelId] = std::move (r);
    // Only a derivation that was running is started again, now including the new result.
    if (wasDeriving)
        refreshResultViews ();

    // A reference into the map is used because r has been moved away.
    const auto& stored = results[channelId];
    setRowStatus (channelId, juce::String (stored.delayMs, 2) + "ms / SNR " + juce::String (stored.snrDb, 1) + "dB");
    updateSweepCharts ();
    updateDelayTable ();
    statusLabel.setText ("Done: " + channelId + " (" + juce::String (stored.delayMs, 2) + "ms)",
                         juce::dontSendNotification);

    // The listener gets the displayed magnitude and phase, not the raw ones.
    if (onResult)
        onResult (stored.ir, stored.sampleRate, stored.magDb, stored.phaseDeg);
}

void SweepPanel::showMeasurementFailed (const juce::String& channelId)
{
    // A recording the analysis refuses (cut short, or not finite numbers from a faulty driver):
    // say so instead of leaving the row at "Measuring...".
    setRowStatus (channelId, "Failed");
    statusLabel.setText ("Measurement failed: " + channelId, juce::dontSendNotification);
}

void SweepPanel::stopActivity ()
{
    player.stop ();
    statusLabel.setText ("Stopped", juce::dontSendNotification);
}

void SweepPanel::timerCallback ()
{
    if (player.isRunning ())
    {
        // While playing, the activity line names the channel. For the loopback it tells the user
        // how to connect it.
        const auto name = currentChannelId == LOOPBACK_CAL_ID
                              ? juce::String ("loopback (connect output directly to input)")
                              : currentChannelId;
        activityLabel.setText ("Measuring " + name + "...", juce::dontSendNotification);
    }
    else
    {
        activityLabel.setText ({}, juce::dontSendNotification);
    }
}

//==============================================================================
void SweepPanel::setActiveChannels (const std::set<juce::String>& ids)
{
    // Results of channels that are no longer active stay in the results map and keep appearing on
    // the charts and in the table. Only their rows go.
    activeChannels = ids;
    rebuildChannelList ();
}

void SweepPanel::rebuildChannelList ()
{
    // Children are removed from listContent before their owners are cleared. Every rebuilt row
    // starts at "Idle" with Show on, whatever the results hold.
    listContent.removeAllChildren ();
    rows.clear ();
    rowComponents.clear ();
    allOnButton.reset ();
    allOffButton.reset ();

    int y = 4;
    for (const auto& ch : SPEAKER_CHANNELS)
    {
        if (activeChannels.count (ch.id) == 0)
            continue;
        const juce::String id = ch.id;
        const auto colour = getChannelColour (id);
        // rowComponents owns each row, and rows maps ids to the same pointers. Rows sit 62 px
        // apart: 58 px of row and a 4 px gap.
        auto* row = rowComponents.add (new ChannelRow ());
        row->setComponentID ("row_" + id);
        listContent.addAndMakeVisible (row);
        row->setBounds (4, y, 152, 58);

        row->addAndMakeVisible (row->swatch);
        row->swatch.setBounds (4, 2, 14, 14);
        row->swatch.setColour (juce::TextButton::buttonColourId, colour);
        // The pointer to the row is valid as long as the row, which owns the swatch and with it
        // this callback.
        row->swatch.onClick = [this, id, row] { openColourPicker (id, row->swatch); };

        row->addAndMakeVisible (row->nameLabel);
        row->nameLabel.setBounds (18, 2, 130, 16);
        row->nameLabel.setText (ch.name, juce::dontSendNotification);
        row->nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xffc0d0e8));
        row->nameLabel.setFont (juce::Font (10.0f));

        row->addAndMakeVisible (row->statusLabel);
        row->statusLabel.setBounds (18, 18, 80, 12);
        row->statusLabel.setText ("Idle", juce::dontSendNotification);
        row->statusLabel.setColour (juce::Label::textColourId, mutedBlue);
        row->statusLabel.setFont (juce::Font (9.0f));

        row->addAndMakeVisible (row->measureButton);
        row->measureButton.setBounds (4, 32, 70, 22);
        styleActionButton (row->measureButton);
        row->measureButton.onClick = [this, id] { startSweepMeasurement (id); };

        row->addAndMakeVisible (row->showButton);
        row->showButton.setBounds (78, 32, 76, 22);
        row->showButton.setClickingTogglesState (true);
        row->showButton.setToggleState (true, juce::dontSendNotification);
        row->showButton.setButtonText ("Show");
        row->showButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1a2a1a));
        row->showButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff0a1a0a));
        row->showButton.setColour (juce::TextButton::textColourOffId, colour);
        // A channel without a result only changes the button. Its result picks up visibility from
        // r.visible when it arrives, which showSweepAnalysis sets to true.
        row->showButton.onClick = [this, id, row]
        {
            const bool on = row->showButton.getToggleState ();
            row->showButton.setButtonText (on ? "Show" : "Hide");
            auto it = results.find (id);
            if (it != results.end ())
            {
                it->second.visible = on;
                impulseChart->setTraceVisible (id, on);
                frequencyChart->setTraceVisible (id, on);
                phaseChart->setTraceVisible (id, on);
            }
        };

        rows[id] = row;
        y += 62;
    }

    // The two buttons sit under the last row.
    allOnButton = std::make_unique<juce::TextButton> ("All ON");
    allOffButton = std::make_unique<juce::TextButton> ("All OFF");
    listContent.addAndMakeVisible (*allOnButton);
    listContent.addAndMakeVisible (*allOffButton);
    allOnButton->setBounds (4, y, 72, 22);
    allOffButton->setBounds (80, y, 76, 22);
    allOnButton->onClick = [this] { setAllVisible (true); };
    allOffButton->onClick = [this] { setAllVisible (false); };

    // The content is tall enough for every row plus the buttons, and 160 px wide for the 152 px
    // rows.
    listContent.setBounds (listContent.getX (), listContent.getY (), 160, y + 30);
}

void SweepPanel::setAllVisible (bool visible)
{
    // Results and rows are set separately, so rows of channels without results flip as well.
    for (auto& [id, r] : results)
    {
        r.visible = visible;
        impulseChart->setTraceVisible (id, visible);
        frequencyChart->setTraceVisible (id, visible);
        phaseChart->setTraceVisible (id, visible);
    }
    for (auto& [id, row] : rows)
    {
        row->showButton.setToggleState (visible, juce::dontSendNotification);
        row->showButton.setButtonText (visible ? "Show" : "Hide");
    }
}

void SweepPanel::openColourPicker (const juce::String& id, juce::Component& swatch)
{
    // The id is remembered for changeListenerCallback. The call-out box owns the selector once
    // launched.
    colourEditId = id;
    auto selector = std::make_unique<juce::ColourSelector> (juce::ColourSelector::showColourAtTop |
                                                                juce::ColourSelector::showSliders |
                                                                juce::ColourSelector::showColourspace,
                                                            4);
    selector->setSize (260, 300);
    selector->setCurrentColour (getChannelColour (id), juce::dontSendNotification);
    selector->addChangeListener (this);
    juce::CallOutBox::launchAsynchronously (std::move (selector), swatch.getScreenBounds (), nullptr);
}

void SweepPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* selector = dynamic_cast<juce::ColourSelector*> (source);
    if (selector == nullptr || colourEditId.isEmpty ())
        return;
    // Alpha is forced opaque, so picked colours always give traces whose outlines are styled
    // opaque.
    const auto colour = selector->getCurrentColour ().withAlpha ((juce::uint8) 0xff);
    userColours[colourEditId] = colour;
    auto it = rows.find (colourEditId);
    if (it != rows.end ())
    {
        it->second->swatch.setColour (juce::TextButton::buttonColourId, colour);
        it->second->showButton.setColour (juce::TextButton::textColourOffId, colour);
    }
    // Charts and table are rebuilt, because each trace and table row copies its colour when made.
    updateSweepCharts ();
    updateDelayTable ();
}

//==============================================================================
SweepPanel::DisplaySettings SweepPanel::displaySettings () const
{
    return {smoothingOctaves, phaseModeBox.getSelectedId ()};
}

// Plain work on one result, safe on any thread.
void SweepPanel::deriveDisplayCurves (const SweepResult& r, DisplaySettings settings, std::vector<float>& magDb,
                                      std::vector<float>& phaseDeg)
{
    // Both modes start from copies of the raw curves. Mode 2 shifts the phase by the negative
    // arrival time and smooths only the magnitude, with the fraction clamped at zero. Mode 1
    // smooths both when the fraction is above zero, and leaves both raw when it is 0.
    magDb = r.rawMagDb;
    phaseDeg = r.rawPhaseDeg;
    if (settings.phaseMode == 2)
    {
        shiftPhaseByDelay (phaseDeg, r.sampleRate, -r.arrivalMs);
        smoothFractionalOctave (magDb, std::max (settings.smoothingOctaves, 0.0f));
    }
    else if (settings.smoothingOctaves > 0.0f)
    {
        smoothFractionalOctave (magDb, settings.smoothingOctaves);
        smoothPhase (phaseDeg, r.sampleRate, settings.smoothingOctaves, nullptr);
    }
}

void SweepPanel::deriveDisplayCurves (SweepResult& r, DisplaySettings settings)
{
    // This writes into the result's own displayed curves.
    deriveDisplayCurves (r, settings, r.magDb, r.phaseDeg);
}

void SweepPanel::refreshResultView (SweepResult& r) const
{
    deriveDisplayCurves (r, displaySettings ());
}

void SweepPanel::stopDerivingViews ()
{
    // A fresh request number makes a running job return at its next check. The wait is unbounded,
    // and clearing awaitedViewRequest drops any answer already posted to the message thread.
    latestViewRequest.store (++viewRequest);
    viewThread.removeAllJobs (true, -1);
    awaitedViewRequest = 0;
}

void SweepPanel::refreshResultViews ()
{
    // Each call supersedes the previous job, which returns at its next check. With no results
    // nothing is queued, and awaitedViewRequest stays 0.
    const auto request = ++viewRequest;
    latestViewRequest.store (request);
    awaitedViewRequest = 0;
    if (results.empty ())
        return;

    // The worker reads the stored results in place (nothing changes them until it is stopped) and hands
    // back new curves; copying a dozen long results here would cost the message thread more than a frame.
    std::vector<std::pair<juce::String, const SweepResult*>> inputs;
    inputs.reserve (results.size ());
    for (const auto& [id, r] : results)
        inputs.emplace_back (id, &r);

    // Only the answer to this request will be applied.
    awaitedViewRequest = request;
    viewThread.addJob (
        [this, page = juce::Component::SafePointer<SweepPanel> (this), request, settings = displaySettings (),
         inputs = std::move (inputs)]
        {
            // The derived curves are handed over by shared pointer, and the message thread moves
            // them out of it.
            auto views = std::make_shared<std::vector<DerivedView>> ();
            for (const auto& [id, r] : inputs)
            {
                if (latestViewRequest.load () != request)
                    return; // stopped, or a newer setting: this one would be dropped anyway
                DerivedView v;
                v.id = id;
                deriveDisplayCurves (*r, settings, v.magDb, v.phaseDeg);
                views->push_back (std::move (v));
            }
            juce::MessageManager::callAsync (
                [page, request, views]
                {
                    if (auto* p = page.getComponent ())
                        p->applyDerivedViews (request, std::move (*views));
                });
        });
}

void SweepPanel::applyDerivedViews (juce::uint64 request, std::vector<DerivedView> views)
{
    // The answer of a stopped or superseded request is dropped.
    if (request != awaitedViewRequest)
        return;
    awaitedViewRequest = 0;
    for (auto& v : views)
    {
        auto it = results.find (v.id);
        // A channel removed since the job started is skipped.
        if (it == results.end ())
            continue;
        it->second.magDb = std::move (v.magDb);
        it->second.phaseDeg = std::move (v.phaseDeg);
    }
    // Only the magnitude and phase charts depend on the derived curves.
    updateResponseTraces ();
}

void SweepPanel::updateSweepCharts ()
{
    updateImpulseTraces ();
    updateResponseTraces ();
}

void SweepPanel::updateImpulseTraces ()
{
    // All impulse traces are rebuilt, so removed results and a changed offset leave nothing
    // behind.
    impulseChart->clearTraces ();
    const float offset = (float) zeroOffsetSlider.getValue ();

    bool anyVisible = false;
    float first = 0.0f, last = 0.0f;
    for (const auto& [id, r] : results)
    {
        // A non-positive rate falls back to 48000 so the time axis never divides by zero.
        const double rate = r.sampleRate > 0.0 ? r.sampleRate : 48000.0;
        if (!r.ir.empty ())
        {
            SweepChart::Trace t;
            t.colour = getChannelColour (id);
            t.name = displayName (id);
            t.visible = r.visible;
            const int p = firstIndexOfLargest (r.ir);
            t.x.resize (r.ir.size ());
            for (size_t i = 0; i < r.ir.size (); ++i)
                t.x[i] = (float) (((double) i - p) * 1000.0 / rate) + (r.delayMs - offset);
            t.y = r.ir;
            impulseChart->setTrace (id, std::move (t));
        }

        // The span covers every visible result, including one without an impulse. showTimeSpan
        // only moves the view when the span leaves it.
        if (r.visible)
        {
            const float d = r.delayMs - offset;
            first = anyVisible ? std::min (first, d) : d;
            last = anyVisible ? std::max (last, d) : d;
            anyVisible = true;
        }
    }
    if (anyVisible)
        impulseChart->showTimeSpan (first, last);
}

void SweepPanel::updateResponseTraces ()
{
    frequencyChart->clearTraces ();
    phaseChart->clearTraces ();
    for (const auto& [id, r] : results)
    {
        const auto colour = getChannelColour (id);
        const auto name = displayName (id);
        const double rate = r.sampleRate > 0.0 ? r.sampleRate : 48000.0;
        // N bins span 0 Hz to half the rate. Example: 48000 Hz with 4097 bins gives 24000 / 4096 =
        // 5.859375 Hz per bin. The phase curve uses the same spacing, taken from the magnitude's
        // size, and a single bin divides by 1 instead of 0.
        const double delta = (rate / 2.0) / (double) std::max ((int) r.magDb.size () - 1, 1);
        auto binCurve = [&] (const std::vector<float>& values, SweepChart& chart)
        {
            if (values.empty ())
                return;
            SweepChart::Trace t;
            t.colour = colour;
            t.name = name;
            t.visible = r.visible;
            // Bin 0, at 0 Hz, is left out, since a log axis cannot place it.
            t.x.resize (values.size () - 1);
            t.y.assign (values.begin () + 1, values.end ());
            for (size_t k = 1; k < values.size (); ++k)
                t.x[k - 1] = (float) ((double) k * delta);
            chart.setTrace (id, std::move (t));
        };
        binCurve (r.magDb, *frequencyChart);
        binCurve (r.phaseDeg, *phaseChart);
    }
}

//==============================================================================
std::vector<SweepChannelResult> SweepPanel::getSweepResults () const
{
    std::vector<SweepChannelResult> out;
    for (const auto& [id, r] : results)
    {
        // Results without raw curves are not exported.
        if (r.rawMagDb.empty () || r.rawPhaseDeg.empty ())
            continue;
        SweepChannelResult e;
        e.id = id;
        e.name = displayName (id);
        e.colour = getChannelColour (id).getARGB ();
        e.ir = r.ir;
        // The raw curves are exported, so smoothing and phase mode never alter what is stored.
        e.magDb = r.rawMagDb;
        e.phaseDeg = r.rawPhaseDeg;
        e.sampleRate = r.sampleRate;
        e.delayMs = r.delayMs;
        e.snrDb = r.snrDb;
        e.polarityPositive = r.polarityNormal;
        // The exported flag keeps only whether confidence exceeded 0.25. Loading maps it back to 1
        // or 0.
        e.polarityCertain = r.polarityConfidence > 0.25f;
        out.push_back (std::move (e));
    }
    return out;
}

void SweepPanel::setSweepResults (const std::vector<SweepChannelResult>& list)
{
    // The running derivation reads the results in place, so it stops before they are cleared.
    stopDerivingViews ();
    results.clear ();
    for (const auto& e : list)
    {
        SweepResult r;
        r.ir = e.ir;
        r.rawMagDb = r.magDb = e.magDb;
        r.rawPhaseDeg = r.phaseDeg = e.phaseDeg;
        // A file may carry a rate or numbers no chart can divide by.
        r.sampleRate = (std::isfinite (e.sampleRate) && e.sampleRate > 0.0) ? e.sampleRate : 48000.0;
        r.delayMs = std::isfinite (e.delayMs) ? e.delayMs : 0.0f;
        r.snrDb = std::isfinite (e.snrDb) ? e.snrDb : 0.0f;
        r.polarityNormal = e.polarityPositive;
        r.polarityConfidence = e.polarityCertain ? 1.0f : 0.0f;
        // The arrival time is recomputed from the impulse's peak sample. Example: a peak at index
        // 240 at 48000 Hz gives 5 ms. An empty impulse gives 0.
        r.arrivalMs = e.ir.empty () ? 0.0f : (float) (firstIndexOfLargest (e.ir) * 1000.0 / r.sampleRate);
        r.visible = true;
        // With duplicate ids in the list, the later entry wins.
        results[e.id] = std::move (r);
    }
    // The impulses and the table at once; the magnitude and phase once their displayed curves are derived
    // (until then the raw curves stand in as the displayed ones, but are not drawn).
    frequencyChart->clearTraces ();
    phaseChart->clearTraces ();
    updateImpulseTraces ();
    updateDelayTable ();
    refreshResultViews ();
}

//==============================================================================
void SweepPanel::updateDelayTable ()
{
    tableModel.rows.clear ();

    // The reference items are rebuilt in map order each time. Item id k + 2 names refIds[k].
    referenceBox.clear (juce::dontSendNotification);
    referenceBox.addItem ("Auto (min delay)", 1);
    refIds.clear ();
    int itemId = 2;
    for (const auto& [id, r] : results)
    {
        referenceBox.addItem (displayName (id), itemId++);
        refIds.push_back (id);
    }
    // A chosen reference that has no result any more reverts to the smallest-delay choice.
    auto found = std::find (refIds.begin (), refIds.end (), referenceId);
    if (referenceId.isNotEmpty () && found != refIds.end ())
    {
        referenceBox.setSelectedId ((int) (found - refIds.begin ()) + 2, juce::dontSendNotification);
    }
    else
    {
        referenceBox.setSelectedId (1, juce::dontSendNotification);
        referenceId = {};
    }

    if (results.empty ())
    {
        adviceLabel.setText ({}, juce::dontSendNotification);
        fitAdviceText ();
        resultsTable.updateContent ();
        resultsTable.repaint ();
        return;
    }

    juce::String refId = referenceId;
    if (refId.isEmpty ())
    {
        // Ties keep the first id in map order, because the comparison is strict.
        float smallest = 0.0f;
        bool firstResult = true;
        for (const auto& [id, r] : results)
            if (firstResult || r.delayMs < smallest)
            {
                smallest = r.delayMs;
                refId = id;
                firstResult = false;
            }
    }
    // refId is always in results here, as a selected reference from refIds or the smallest-delay
    // id.
    const float refDelay = results.at (refId).delayMs;

    juce::String furthestId;
    float maxDelay = 0.0f;
    for (const auto& [id, r] : results)
        if (furthestId.isEmpty () || r.delayMs > maxDelay)
        {
            maxDelay = r.delayMs;
            furthestId = id;
        }

    juce::String advice;
    for (const auto& [id, r] : results)
    {
        TableRow row;
        row.id = id;
        row.name = displayName (id);
        row.delay = juce::String (r.delayMs, 2) + "ms";
        row.isRef = id == refId;
        if (row.isRef)
        {
            row.vsRef = "Ref";
        }
        else
        {
            const float d = r.delayMs - refDelay;
            // Equal delays read "+0.00ms", which paintCell colours like a later channel.
            row.vsRef = (d >= 0.0f ? "+" : "") + juce::String (d, 2) + "ms";
        }
        row.snr = juce::String (r.snrDb, 1);
        row.polarityCertain = r.polarityConfidence > 0.25f;
        row.polarityPositive = r.polarityNormal;
        row.polarity = row.polarityCertain ? utf8 (r.polarityNormal ? "정상" : "역상") : utf8 ("판정 불가");
        row.colour = getChannelColour (id);
        tableModel.rows.push_back (row);

        // Every channel more than 0.1 ms nearer than the furthest is told to add the gap. Example:
        // 3.2 ms against a maximum of 4.5 ms gives "+1.30ms". The furthest has a gap of 0 and gets
        // no line.
        const float g = maxDelay - r.delayMs;
        if (g > 0.1f)
            advice << row.name << ": add +" << juce::String (g, 2) << "ms DSP delay\n";
    }
    if (advice.isNotEmpty () && furthestId.isNotEmpty ())
        advice << "(" << displayName (furthestId) << " is furthest -- leave it at 0ms)";

    adviceLabel.setText (advice.trimEnd (), juce::dontSendNotification);
    fitAdviceText ();
    resultsTable.updateContent ();
    resultsTable.repaint ();
}

void SweepPanel::fitAdviceText ()
{
    // One line per channel in a 52 px label: with four or more channels the largest type would lose the
    // last lines (the furthest channel's line among them), so the type shrinks to fit, down to a size
    // that stays legible. The tooltip holds the whole advice for a car with many channels.
    // Measured in the narrower of the label's border and the house look's 2 px inset.
    const auto text = adviceLabel.getText ();
    const auto border = adviceLabel.getBorderSize ();
    // The width is never below 1 px, so a label not yet laid out does not break the measuring.
    const float width = (float) std::max (adviceLabel.getWidth () - std::max (4, border.getLeftAndRight ()), 1);
    const float height = (float) (adviceLabel.getHeight () - border.getTopAndBottom ());
    float size = adviceFontMax;
    // Sizes step down by 0.5 from adviceFontMax, and the first size whose laid-out text fits the
    // height is kept. If none fits, the loop stops at the first size not above adviceFontMin.
    for (; size > adviceFontMin; size -= 0.5f)
    {
        juce::GlyphArrangement layout;
        layout.addJustifiedText (juce::Font (size), text, 0.0f, 0.0f, width, juce::Justification::topLeft);
        if (layout.getBoundingBox (0, -1, true).getHeight () <= height)
            break;
    }
    adviceLabel.setFont (juce::Font (size));
    adviceLabel.setTooltip (text);
}

void SweepPanel::TableModel::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool rowIsSelected)
{
    // Unselected rows alternate two background colours by parity.
    if (rowIsSelected)
        g.fillAll (juce::Colour (0xff1a3050));
    else
        g.fillAll (juce::Colour ((rowNumber % 2) != 0 ? 0xff0c1828 : 0xff0a1220));
}

void SweepPanel::TableModel::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    // Row numbers outside the model's rows draw nothing.
    if (rowNumber < 0 || rowNumber >= (int) rows.size ())
        return;
    const auto& row = rows[(size_t) rowNumber];
    juce::String text;
    juce::Colour colour;
    switch (columnId)
    {
    case 1:
        text = row.name;
        colour = row.colour;
        break;
    case 2:
        text = row.delay;
        colour = blue;
        break;
    case 3:
        text = row.vsRef;
        // The reference is green, a later channel (text starting with "+") amber, and an earlier
        // one red.
        colour = row.isRef ? green : (row.vsRef.startsWith ("+") ? amber : red);
        break;
    case 4:
    {
        text = row.snr;
        // The SNR is parsed back from its one-decimal text. Above 15 dB is green, above 5 dB
        // amber, and the rest red.
        const float v = row.snr.getFloatValue ();
        colour = v > 15.0f ? green : (v > 5.0f ? amber : red);
        break;
    }
    case 5:
        text = row.polarity;
        // An uncertain polarity is amber whatever its sign.
        colour = !row.polarityCertain ? amber : (row.polarityPositive ? green : red);
        break;
    default:
        return;
    }
    g.setFont (juce::Font (10.0f));
    g.setColour (colour);
    // The text starts 4 px in and may be shortened with an ellipsis to fit the column.
    g.drawText (text, juce::Rectangle<int> (4, 0, width - 4, height), juce::Justification::centredLeft, true);
}

//==============================================================================
void SweepPanel::paint (juce::Graphics& g)
{
    g.fillAll (pageBackground);
}

void SweepPanel::resized ()
{
    auto area = getLocalBounds ().reduced (4);
    area.setSize (std::max (0, area.getWidth ()), std::max (0, area.getHeight ()));

    auto top = area.withHeight (28);
    // Each control takes the next width from the left of the top row, inset by 1 px on every side.
    auto place = [&top] (juce::Component& c, int width) { c.setBounds (top.removeFromLeft (width).reduced (1)); };
    place (resetButton, 60);
    top.removeFromLeft (4);
    place (loopbackButton, 120);
    top.removeFromLeft (8);
    place (lengthBox, 80);
    place (smoothingBox, 90);
    place (phaseModeBox, 150);
    top.removeFromLeft (4);
    place (outputBox, 80);
    top.removeFromLeft (8);
    place (zeroOffsetCaption, 80);
    place (zeroOffsetSlider, 120);
    place (autoOffsetButton, 50);
    place (zeroButton, 30);

    // The status line sits at y = 34, below the 28 px control row and its margin.
    auto second = juce::Rectangle<int> (area.getX (), 34, area.getWidth (), 18);
    statusLabel.setBounds (second.removeFromLeft (220));
    loopbackLabel.setBounds (second.removeFromLeft (240));
    activityLabel.setBounds (second);

    // The left column is as wide as the results table needs to show every column (the list's vertical
    // scroll bar included), taken from the charts; only on a page too narrow to leave the charts
    // minChartWidth does it shrink, down to 168, and the table scrolls.
    const int H = getHeight ();
    const int tableWidth =
        resultsTable.getHeader ().getTotalWidth () + resultsTable.getViewport ()->getScrollBarThickness ();
    // The left column takes the table's full width unless that would leave the charts less than
    // minChartWidth. It never goes below 168 px, and never past the page's own width.
    const int leftWidth =
        std::min (area.getWidth (), std::max (168, std::min (tableWidth, area.getWidth () - 4 - minChartWidth)));
    // The 224 px under the list hold the reference box (4 + 24), the table (140), the advice (52)
    // and a 4 px margin. The list bottom never rises above 54, so the list height is never
    // negative.
    const int listBottom = std::max (54, H - 224);
    channelViewport.setBounds (4, 54, leftWidth, listBottom - 54);
    referenceBox.setBounds (4, listBottom + 4, leftWidth, 24);
    resultsTable.setBounds (4, listBottom + 28, leftWidth, 140);
    adviceLabel.setBounds (4, listBottom + 168, leftWidth, 52);
    fitAdviceText ();

    const int chartX = 4 + leftWidth + 4;
    const int chartW = std::max (0, area.getRight () - chartX);
    const int h = std::max (0, area.getBottom () - 54);
    // Three charts share the height with 2 px gaps, and the phase chart takes the rounding
    // remainder. Example: h = 604 gives 200 each, and the phase chart gets 604 - 404 = 200.
    const int each = std::max (0, (h - 4) / 3);
    impulseChart->setBounds (chartX, 54, chartW, each);
    frequencyChart->setBounds (chartX, 54 + each + 2, chartW, each);
    phaseChart->setBounds (chartX, 54 + 2 * (each + 2), chartW, std::max (0, h - 2 * (each + 2)));
}
