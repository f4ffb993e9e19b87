/*
 * Runs the distortion page: the Start button plays one log sweep through the SweepPlayer, a 200 ms
 * timer shows capture progress, and the player's completion hands the recording to a one-thread
 * pool that deconvolves it and separates its harmonics. The outcome comes back to the message
 * thread through callAsync and a SafePointer. Each start raises the generation counter, and
 * showAnalysis drops any outcome tagged with an older generation. Shown results go to the chart,
 * headline, table and guidance label, while measuring and analysing track the two phases.
 */
#include "measure/DistortionPanel.h"
#include "engine/AudioEngine.h"
#include "widgets/PanelHelpers.h"

#include <algorithm>

namespace
{
// Sweep gains indexed by levelCombo id minus one: ids 1..3 give 0.1, 0.25 and 0.5, which are the
// listed -20, -12 and -6 dBFS.
const float levels[] = {0.1f, 0.25f, 0.5f};
// Sweep lengths in milliseconds, indexed by lengthCombo id minus one, matching the 1s, 2s and 4s
// items.
const int lengthsMs[] = {1000, 2000, 4000};
} // namespace

// The player plays and records on the engine's device manager and its microphone input channel.
DistortionPanel::DistortionPanel (AudioEngine& e) : engine (e), player (e.deviceManager, e.micInputChannel)
{
    chart = std::make_unique<DistortionChart> ();
    addAndMakeVisible (*chart);

    styleStartStopButton (startButton);
    startButton.onClick = [this]
    {
        if (measuring)
            stopActivity ();
        else
            startDistortionSweep ();
    };
    addAndMakeVisible (startButton);

    lengthCombo.addItem ("1s", 1);
    lengthCombo.addItem ("2s", 2);
    lengthCombo.addItem ("4s", 3);
    // Defaults to 2 s without firing onChange.
    lengthCombo.setSelectedId (2, juce::dontSendNotification);
    addAndMakeVisible (lengthCombo);

    levelCombo.addItem ("-20 dBFS", 1);
    levelCombo.addItem ("-12 dBFS", 2);
    levelCombo.addItem ("-6 dBFS", 3);
    levelCombo.setSelectedId (2, juce::dontSendNotification);
    // The level may change during a sweep: the player reads it every block.
    levelCombo.onChange = [this] { player.gain.store (levels[std::clamp (levelCombo.getSelectedId (), 1, 3) - 1]); };
    // setSelectedId above sends no notification, so onChange is called once by hand to put the
    // default gain of 0.25 into the player.
    levelCombo.onChange ();
    addAndMakeVisible (levelCombo);

    outputSelector.addItem ("Out: All", 1);
    for (int i = 1; i <= 8; ++i)
        outputSelector.addItem ("Out: " + juce::String (i), i + 1);
    outputSelector.setSelectedId (1, juce::dontSendNotification);
    // Id 1 ("Out: All") stores -1; id k of 2 to 9 stores channel k - 2, so "Out: 1" stores 0.
    outputSelector.onChange = [this]
    {
        const int id = outputSelector.getSelectedId ();
        player.outputChannel.store (id <= 1 ? -1 : id - 2);
    };
    outputSelector.setTooltip (
        juce::String::fromUTF8 ("테스트 신호를 인터페이스의 어느 출력으로 내보낼지 고릅니다.\n"
                                "All = 모든 출력으로 동시에. 1~8 = 그 출력 하나로만.\n"
                                "채널을 하나씩 재려면 그 스피커가 연결된 출력 번호를 고르세요."));
    addAndMakeVisible (outputSelector);

    hintLabel.setText (
        juce::String::fromUTF8 ("측정 레벨은 실제 청취 음량 근처로 두세요 — 왜율은 레벨에 따라 크게 달라집니다."),
        juce::dontSendNotification);
    hintLabel.setColour (juce::Label::textColourId, juce::Colour (0xff6e6e76));
    hintLabel.setFont (juce::Font (11.5f));
    addAndMakeVisible (hintLabel);

    headlineLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    headlineLabel.setFont (juce::Font (13.0f, juce::Font::bold));
    addAndMakeVisible (headlineLabel);

    summaryLabel.setColour (juce::Label::textColourId, juce::Colour (0xff9a9aa2));
    summaryLabel.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName (), 11.5f, juce::Font::plain));
    summaryLabel.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (summaryLabel);

    // Every completed capture goes through finishDistortionSweep, which starts its analysis.
    player.onComplete = [this] { finishDistortionSweep (); };
}

DistortionPanel::~DistortionPanel ()
{
    stopActivity ();
    // Interrupts and waits with no timeout for any analysis job, which holds a reference to
    // analysisWorkspace.
    analysisPool.removeAllJobs (true, -1);
}

void DistortionPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void DistortionPanel::resized ()
{
    // The top strip of 38 px holds, from the left, the button (110), length (80), level (110) and
    // output (100) selectors, and the headline takes what is left.
    auto area = getLocalBounds ().reduced (6);
    auto top = area.removeFromTop (38);
    startButton.setBounds (top.removeFromLeft (110).reduced (2));
    lengthCombo.setBounds (top.removeFromLeft (80).reduced (2));
    levelCombo.setBounds (top.removeFromLeft (110).reduced (2));
    outputSelector.setBounds (top.removeFromLeft (100).reduced (2));
    headlineLabel.setBounds (top.reduced (6, 2));
    area.removeFromTop (4);

    // The table needs its three rows and the guidance its own three lines, so the strip is split
    // between them by their line counts.
    auto bottom = area.removeFromBottom (74);
    summaryLabel.setBounds (bottom.removeFromTop (36).reduced (4, 0));
    hintLabel.setBounds (bottom.reduced (4, 0));
    area.removeFromBottom (4);
    chart->setBounds (area);
}

void DistortionPanel::startDistortionSweep ()
{
    // A second start while a sweep runs is ignored.
    if (measuring)
        return;
    // A completion of an earlier, stopped sweep that has not been delivered yet must not reach
    // this one: begin() drops it, so it is deliberately not delivered here.

    // Attaching first refreshes the device's sample rate, so the sweep is built at the rate it plays.
    player.attach ();
    const double rate = player.getSampleRate ();
    // An id outside 1..3, such as 0 when nothing is selected, is clamped, so it gives 1000 or 4000
    // ms.
    const int lengthMs = lengthsMs[std::clamp (lengthCombo.getSelectedId (), 1, 3) - 1];
    logSweep = makeLogSweep (rate, lengthMs, 20.0, 20000.0);
    // The capture runs half a second past the sweep, so the tail is recorded; a 96000-sample sweep
    // at 48 kHz gives 120000 samples.
    captureLength = (int) logSweep.sweep.size () + (int) (0.5 * rate);

    chart->clear ();
    result = DistortionResult{};
    // Any analysis still running now carries an older generation and is dropped when it arrives.
    ++generation;
    analysing = false;
    headlineLabel.setText ({}, juce::dontSendNotification);
    summaryLabel.setText ({}, juce::dontSendNotification);
    hintLabel.setText (juce::String::fromUTF8 ("측정 중... 차 안에서 조용히 해주세요."), juce::dontSendNotification);

    // The gain passed here only starts the sweep; later level changes reach the player through its
    // gain value.
    player.begin (logSweep.sweep, player.gain.load (), captureLength);
    measuring = true;
    startButton.setButtonText ("Stop");
    startButton.setToggleState (true, juce::dontSendNotification);
    startTimer (200);
}

void DistortionPanel::timerCallback ()
{
    if (!player.isRunning ())
        return;
    const auto recorded = (double) player.capturedSamples ();
    // A zero captureLength gives 0 rather than dividing by zero; 60000 of 120000 samples shows 50
    // %.
    const int percent = captureLength <= 0 ? 0 : std::clamp ((int) (recorded * 100.0 / captureLength), 0, 100);
    hintLabel.setText (juce::String::fromUTF8 ("측정 중... ") + juce::String (percent) + "%",
                       juce::dontSendNotification);
}

void DistortionPanel::setIdleButton ()
{
    measuring = false;
    stopTimer ();
    startButton.setButtonText ("Start Sweep");
    startButton.setToggleState (false, juce::dontSendNotification);
}

void DistortionPanel::finishDistortionSweep ()
{
    // The recording is taken as a value and then moved into the job, so the job works on its own
    // samples.
    auto recording = player.copyCapture (0);
    setIdleButton ();

    // Deconvolution and harmonic separation take longer than a frame: they run on the worker.
    analysing = true;
    // The generation at completion travels with the job, so showAnalysis can tell whether a newer
    // start came since.
    const int thisGeneration = generation;
    juce::Component::SafePointer<DistortionPanel> safe (this);
    // The sweep is captured by copy and the workspace by reference; the pool has one thread, so
    // only one job uses the workspace at a time.
    analysisPool.addJob (
        [safe, thisGeneration, recording = std::move (recording), sweep = logSweep, &workspace = analysisWorkspace]
        {
            auto outcome = analyseDistortionRecording (recording, sweep, workspace);
            juce::MessageManager::callAsync (
                [safe, thisGeneration, outcome = std::move (outcome)]
                {
                    // The SafePointer is null once the panel is deleted, and the result is then
                    // discarded.
                    if (auto* page = safe.getComponent ())
                        page->showAnalysis (thisGeneration, outcome);
                });
        });
}

void DistortionPanel::showAnalysis (int analysedGeneration, DistortionSweepOutcome outcome)
{
    if (analysedGeneration != generation)
        return; // a newer sweep has started since
    analysing = false;
    // A failed recording shows only the failure hint; result stays as emptied at the start.
    if (!outcome.recorded)
    {
        hintLabel.setText (juce::String::fromUTF8 ("측정 실패 — 마이크 입력이 없거나 신호가 너무 약합니다."),
                           juce::dontSendNotification);
        return;
    }
    showResult (std::move (outcome.result));
}

void DistortionPanel::showResult (DistortionResult analysed)
{
    result = std::move (analysed);
    // Raised on every taken result, valid or not, so resultCount changes each time.
    ++resultsTaken;
    chart->setResult (result);
    updateDistortionSummary ();
}

void DistortionPanel::updateDistortionSummary ()
{
    // Guidance is shown even for an invalid result; headline and table then keep the empty text
    // set at the start.
    hintLabel.setText (distortionGuidance (result), juce::dontSendNotification);
    if (!result.valid)
        return;
    headlineLabel.setText (distortionHeadline (result), juce::dontSendNotification);
    summaryLabel.setText (distortionTable (result), juce::dontSendNotification);
}

void DistortionPanel::stopActivity ()
{
    // Only a running sweep is stopped; an analysis already queued is not cancelled and still shows
    // its result.
    if (!measuring)
        return;
    player.stop ();
    setIdleButton ();
}
