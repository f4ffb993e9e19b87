/*
 * Lets the user pick one or more offered channels, plays pink noise on the outputs those channels
 * map to, and scores the microphone's response against the target. While playing, a 33 ms timer
 * averages microphone spectra into the selection's live record, first as background noise and then
 * as signal. The audio callback reads only the `playing`, `measuringNoise` and `outputMask` flags.
 * `updateAnalysis` passes the record, the selection's preference and the panel's sources to the
 * two caches, then fills the chart, gauge and labels. Records and preferences are keyed by
 * `selectionKey`, and every selection change goes through `refreshOutputCombo`, which first stops
 * playback.
 */
#include "tuning/ChannelTargetPanel.h"

#include "engine/AudioEngine.h"
#include "setup/SpeakerChannel.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour grey (0xff6e6e76), secondary (0xff9a9aa2), card (0xff1c1c1e), green (0xff30d158),
    yellow (0xffffd60a), red (0xffff453a);

// All Korean literals go through this so their non-ASCII bytes are read as UTF-8.
juce::String u8 (const char* s)
{
    return juce::String::fromUTF8 (s);
}

void styleLabel (juce::Label& l, float size, juce::Colour colour, bool bold = false)
{
    l.setFont (juce::Font (size, bold ? juce::Font::bold : juce::Font::plain));
    l.setColour (juce::Label::textColourId, colour);
}
} // namespace

ChannelTargetPanel::ChannelTargetPanel (AudioEngine& e) : engine (e), pinkNoise (1)
{
    // Seeded randomly, so separate panels do not play the same noise sequence.
    pinkNoise.random.setSeedRandomly ();

    hintLabel.setText (u8 ("채널을 눌러 고르세요. 두 개 이상 고르면 함께 울려서 잽니다. 고른 뒤 핑크노이즈를 재생하면 "
                           "목표에 얼마나 가까운지 점수로 나옵니다."),
                       juce::dontSendNotification);
    styleLabel (hintLabel, 16.0f, secondary);
    addAndMakeVisible (hintLabel);

    chart = std::make_unique<SpectrumDisplay> ();
    chart->setDbRange (-60.0f, 15.0f);
    addAndMakeVisible (*chart);
    gauge = std::make_unique<HarmanGaugeComponent> ();
    addAndMakeVisible (*gauge);

    playButton.setName ("Play");
    playButton.setButtonText (u8 ("핑크노이즈 재생"));
    playButton.setClickingTogglesState (true);
    // By the time this runs, the click has already flipped the toggle. With nothing selected there
    // is no key to record under, so the toggle is turned back off.
    playButton.onClick = [this]
    {
        if (playButton.getToggleState ())
        {
            if (selection.empty ())
                playButton.setToggleState (false, juce::dontSendNotification);
            else
                startPlayback ();
        }
        else
            stopPlayback ();
    };
    addAndMakeVisible (playButton);

    clearButton.setName ("Clear");
    clearButton.setButtonText (u8 ("선택 해제"));
    // `refreshOutputCombo` stops any playback and reloads the controls for the now empty
    // selection, and its `updateAnalysis` shows the prompt to pick channels.
    clearButton.onClick = [this]
    {
        selection.clear ();
        refreshOutputCombo ();
    };
    addAndMakeVisible (clearButton);

    outputBox.addItem ("Out: All", 1);
    for (int n = 1; n <= 8; ++n)
        outputBox.addItem ("Out: " + juce::String (n), n + 1);
    outputBox.setSelectedId (1, juce::dontSendNotification);
    // Item ids 2 to 9 map to output indices 0 to 7, and "All" (id 1) stores -1, meaning no fixed
    // output. This applies only with exactly one channel selected. The mask is published at once
    // so a running callback switches outputs mid-play.
    outputBox.onChange = [this]
    {
        if (selection.size () != 1)
            return;
        const int id = outputBox.getSelectedId ();
        for (auto& entry : channelList)
            if (entry.id == *selection.begin ())
                entry.outputIndex = id > 1 ? id - 2 : -1;
        outputMask.store (outputMaskForSelection ());
    };
    addAndMakeVisible (outputBox);

    tiltCaption.setText (u8 ("성향"), juce::dontSendNotification);
    styleLabel (tiltCaption, 12.0f, grey);
    addAndMakeVisible (tiltCaption);
    tiltBox.addItem (u8 ("기본"), 1);
    tiltBox.addItem (u8 ("밝게 (+1dB/oct)"), 2);
    tiltBox.addItem (u8 ("부드럽게 (-1dB/oct)"), 3);
    tiltBox.setSelectedId (1, juce::dontSendNotification);
    // The tilt is stored under the selection key, so each combination of channels keeps its own
    // preference. Id 2 gives +1 and id 3 gives -1 dB per octave.
    tiltBox.onChange = [this]
    {
        if (!selection.empty ())
        {
            const int id = tiltBox.getSelectedId ();
            preferences[selectionKey ()].tiltDbPerOct = id == 2 ? 1.0f : id == 3 ? -1.0f : 0.0f;
        }
        updateAnalysis ();
    };
    addAndMakeVisible (tiltBox);

    levelCaption.setText (u8 ("레벨"), juce::dontSendNotification);
    styleLabel (levelCaption, 12.0f, grey);
    addAndMakeVisible (levelCaption);
    levelSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    levelSlider.setRange (-20.0, 20.0, 0.5);
    levelSlider.setValue (0.0, juce::dontSendNotification);
    levelSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 62, 28);
    levelSlider.setTextValueSuffix (" dB");
    // Like the tilt, the level is remembered per selection key. The analysis is refreshed even
    // when nothing is selected.
    levelSlider.onValueChange = [this]
    {
        if (!selection.empty ())
            preferences[selectionKey ()].levelDb = (float) levelSlider.getValue ();
        updateAnalysis ();
    };
    addAndMakeVisible (levelSlider);

    styleLabel (infoLabel, 12.0f, grey);
    addAndMakeVisible (infoLabel);
    styleLabel (statusLabel, 16.0f, grey);
    addAndMakeVisible (statusLabel);
    styleLabel (unitLabel, 16.0f, secondary, true);
    addAndMakeVisible (unitLabel);

    liveEQButton.setName ("Live EQ");
    liveEQButton.setButtonText (u8 ("이 보정을 Live EQ로"));
    // Sends the current analysis' corrections as (frequency, gain) pairs. It does nothing without
    // a receiver or without corrections.
    liveEQButton.onClick = [this]
    {
        if (!onSendToLiveEQ || analysis.result.corrections.empty ())
            return;
        std::vector<std::pair<float, float>> pairs;
        for (const auto& c : analysis.result.corrections)
            pairs.emplace_back (c.freqHz, c.gainDb);
        onSendToLiveEQ (pairs);
    };
    addAndMakeVisible (liveEQButton);
}

// `measuringNoise` is set as well as clearing `playing`, because either one makes a callback still
// in flight write only silence. The timer is stopped so `timerCallback` cannot run after teardown.
ChannelTargetPanel::~ChannelTargetPanel ()
{
    playing.store (false);
    measuringNoise.store (true);
    if (callbackAttached)
        engine.deviceManager.removeAudioCallback (this);
    callbackAttached = false;
    stopTimer ();
}

// The pointers refer to the panel's own members, so a returned value is usable only while the
// panel exists. `sweepBands` is left null here.
ChannelTargetSources ChannelTargetPanel::sources () const
{
    ChannelTargetSources s;
    s.measurements = &measurements;
    s.getChannelBand = getChannelBand;
    s.targetFreqs = &targetFreqs;
    s.targetDb = &targetDb;
    return s;
}

// The ids come out in the set's sorted order, which is the set order `buildSelectionTarget`
// expects.
std::vector<juce::String> ChannelTargetPanel::selectedIds () const
{
    return {selection.begin (), selection.end ()};
}

// Ids are joined in set order, so {"FL", "FR"} becomes "FL+FR" whichever channel was clicked
// first. This key indexes both `liveRecords` and `preferences`.
juce::String ChannelTargetPanel::selectionKey () const
{
    juce::StringArray ids;
    for (const auto& id : selection)
        ids.add (id);
    return ids.joinIntoString ("+");
}

// Names follow `channelList` order: the first two are joined with " + ", then a count of the rest
// is added. For example, four selected channels give "A + B" plus the count 2. The count uses the
// selection size, so ids missing from the list still count.
juce::String ChannelTargetPanel::selectionName () const
{
    if (selection.empty ())
        return {};
    if (selection.size () == 1)
    {
        for (const auto& e : channelList)
            if (e.id == *selection.begin ())
                return e.name;
    }
    juce::StringArray names;
    for (const auto& e : channelList)
        if (selection.count (e.id) > 0)
            names.add (e.name);
    juce::String s = names.size () > 0 ? names[0] : juce::String ();
    if (names.size () > 1)
        s << " + " << names[1];
    if (selection.size () > 2)
        s << u8 (" 외 ") << juce::String ((int) selection.size () - 2) << u8 ("개");
    return s;
}

// Sets bit i for each selected channel with output index i, clamping the shift to 31 so it stays
// within an int. For example, outputs 0 and 2 give 5. When no selected channel has a fixed output,
// -1 (all bits) sends the noise to every output.
int ChannelTargetPanel::outputMaskForSelection () const
{
    int mask = 0;
    for (const auto& e : channelList)
        if (selection.count (e.id) > 0 && e.outputIndex >= 0)
            mask |= 1 << std::min (e.outputIndex, 31);
    return (mask == 0 || channelList.empty ()) ? -1 : mask;
}

// Thin wrapper that binds the panel's sources to the free function.
ChannelTarget::Band ChannelTargetPanel::bandForChannel (const juce::String& id, const std::vector<float>* spectrum,
                                                        double rate, int& origin) const
{
    return ::bandForChannel (sources (), id, spectrum, rate, origin);
}

void ChannelTargetPanel::buildSelectionTarget (const ChannelTarget::Band& band, const TargetPreference& preference,
                                               double rate, std::vector<float>& freqsHz, std::vector<float>& dB) const
{
    ::buildSelectionTarget (sources (), selectedIds (), band, preference, rate, freqsHz, dB);
}

// Output choices survive a rebuild because they are remembered by id. The offered set is the
// active channels plus every stored sweep's id. The selection is pruned to that set, and each
// group gets a box only when at least one of its channels is offered. A box's height is 36 + 44
// per button, and the tallest box sets the row (three channels give 168).
void ChannelTargetPanel::rebuildChannels ()
{
    ++rebuildCount;

    std::map<juce::String, int> outputs;
    for (const auto& e : channelList)
        outputs[e.id] = e.outputIndex;
    channelList.clear ();

    std::set<juce::String> offered = activeChannels;
    for (const auto& m : measurements)
        offered.insert (m.id);
    // `erase` returns the following iterator, so the loop advances only when the id is kept.
    for (auto it = selection.begin (); it != selection.end ();)
        it = offered.count (*it) > 0 ? std::next (it) : selection.erase (it);

    channelButtons.clear ();
    groupBoxes.clear ();
    groupRowHeight = 0;

    auto remembered = [&] (const juce::String& id)
    {
        const auto it = outputs.find (id);
        return it != outputs.end () ? it->second : -1;
    };
    auto addButton = [&] (ChannelGroupBox& box, const ChannelEntry& e, const juce::String& band)
    {
        auto* b = channelButtons.add (new ChannelBtn (e.id, e.name, juce::Colour (e.colour), band));
        b->on = selection.count (e.id) > 0;
        b->onToggle = [this] (const juce::String& id, bool) { toggleChannel (id); };
        box.addButton (b);
    };

    // Group members are marked even when not offered, so they never fall into the catch-all box.
    std::set<juce::String> grouped;
    for (const auto& group : getChannelGroups ())
    {
        ChannelGroupBox* box = nullptr;
        int count = 0;
        for (const auto& ch : group.channels)
        {
            grouped.insert (ch.id);
            if (offered.count (ch.id) == 0)
                continue;
            if (box == nullptr)
            {
                box = groupBoxes.add (new ChannelGroupBox (group.title));
                addAndMakeVisible (box);
            }
            channelList.push_back ({ch.id, ch.name, ch.colour, remembered (ch.id)});
            addButton (*box, channelList.back (), ch.band);
            ++count;
        }
        if (box != nullptr)
            groupRowHeight = std::max (groupRowHeight, 36 + 44 * count);
    }

    ChannelGroupBox* other = nullptr;
    int otherCount = 0;
    for (const auto& id : offered)
    {
        if (grouped.count (id) > 0)
            continue;
        if (other == nullptr)
        {
            other = groupBoxes.add (new ChannelGroupBox (u8 ("기타")));
            addAndMakeVisible (other);
        }
        juce::uint32 colour = 0xff64d2ff;
        // When several sweeps share the id, the last matching sweep's colour wins.
        for (const auto& m : measurements)
            if (m.id == id)
                colour = m.colour;
        channelList.push_back ({id, id, colour, remembered (id)});
        addButton (*other, channelList.back (), {});
        ++otherCount;
    }
    if (other != nullptr)
        groupRowHeight = std::max (groupRowHeight, 36 + 44 * otherCount);

    // After a rebuild the page never sits with channels but no selection, as long as any channel
    // is offered.
    if (selection.empty () && !channelList.empty ())
        selection.insert (channelList.front ().id);

    refreshOutputCombo ();
    resized ();

    if (rebuildSpy)
        rebuildSpy ();
}

void ChannelTargetPanel::toggleChannel (const juce::String& id)
{
    if (selection.count (id) > 0)
        selection.erase (id);
    else
        selection.insert (id);
    refreshOutputCombo ();
}

// Runs on every selection change. Playback stops first because the running record is keyed by the
// old selection. The stored tilt is shown as the nearest of the three entries: above 0.5 is
// bright, below -0.5 is soft.
void ChannelTargetPanel::refreshOutputCombo ()
{
    if (playing.load ())
        stopPlayback ();

    const auto pref = preferences.find (selectionKey ());
    const TargetPreference p = pref != preferences.end () ? pref->second : TargetPreference{};
    tiltBox.setSelectedId (p.tiltDbPerOct > 0.5f ? 2 : p.tiltDbPerOct < -0.5f ? 3 : 1, juce::dontSendNotification);
    levelSlider.setValue (p.levelDb, juce::dontSendNotification);

    for (auto* b : channelButtons)
    {
        b->on = selection.count (b->id) > 0;
        b->repaint ();
    }

    outputBox.setEnabled (selection.size () == 1);
    if (selection.size () == 1)
    {
        int id = 1;
        for (const auto& e : channelList)
            if (e.id == *selection.begin () && e.outputIndex >= 0)
                id = e.outputIndex + 2;
        outputBox.setSelectedId (id, juce::dontSendNotification);
    }
    else if (selection.size () > 1)
    {
        int n = 0;
        for (const auto& e : channelList)
            if (selection.count (e.id) > 0 && e.outputIndex >= 0)
                ++n;
        // For several channels the box cannot show one output id, so it shows the count of
        // selected channels with fixed outputs, or "Out: All" when there are none.
        outputBox.setText (n > 0 ? u8 ("출력 ") + juce::String (n) + u8 ("개") : juce::String ("Out: All"),
                           juce::dontSendNotification);
    }

    outputMask.store (outputMaskForSelection ());
    updateAnalysis ();
}

// The callback is attached only once per play. The selection's record is reset so each run
// measures noise afresh. `measuringNoise` is raised before `playing` so the callback stays silent
// until the noise average is done.
void ChannelTargetPanel::startPlayback ()
{
    if (!callbackAttached)
    {
        engine.deviceManager.addAudioCallback (this);
        callbackAttached = true;
    }
    liveRecords[selectionKey ()] = SelectionMeasurement ();
    outputMask.store (outputMaskForSelection ());
    measuringNoise.store (true);
    playing.store (true);
    playButton.setToggleState (true, juce::dontSendNotification);
    startTimer (33);
}

// The record stays in `liveRecords`, so the stopped selection is still scored on what it recorded.
void ChannelTargetPanel::stopPlayback ()
{
    playing.store (false);
    measuringNoise.store (true);
    playButton.setToggleState (false, juce::dontSendNotification);
    if (callbackAttached)
    {
        engine.deviceManager.removeAudioCallback (this);
        callbackAttached = false;
    }
    stopTimer ();
    updateAnalysis ();
}

void ChannelTargetPanel::stopActivity ()
{
    ++stopActivityCalls;
    if (playing.load () || callbackAttached)
        stopPlayback ();
}

// The analysis is reset first so no earlier selection's result can linger. On the empty-selection
// path, the unit line is cleared only when no channels are offered, so it stays visible while
// nothing is picked.
void ChannelTargetPanel::updateAnalysis ()
{
    analysis = SelectionAnalysis ();

    if (channelList.empty () || selection.empty ())
    {
        chart->clearCurves ();
        chart->clearTarget ();
        gauge->clearScore ();
        statusLabel.setText (channelList.empty () ? u8 ("Channels 화면에서 채널을 먼저 선택해 주세요.")
                                                  : u8 ("잴 채널을 하나 이상 눌러 주세요. 두 개 이상 고르면 함께 "
                                                        "울려서 잽니다."),
                             juce::dontSendNotification);
        infoLabel.setText ({}, juce::dontSendNotification);
        if (channelList.empty ())
            unitLabel.setText ({}, juce::dontSendNotification);
        repaint ();
        return;
    }

    const auto key = selectionKey ();
    const auto rec = liveRecords.find (key);
    SelectionMeasurement* record = rec != liveRecords.end () ? &rec->second : nullptr;
    const auto pref = preferences.find (key);
    const TargetPreference p = pref != preferences.end () ? pref->second : TargetPreference{};

    // The cache hands back the kept result when nothing the analysis reads has changed, so
    // frequent calls during recording stay cheap.
    analysis = analysisCache.update (sources (), selectedIds (), record, p);

    if (!analysis.hasData)
    {
        chart->clearCurves ();
        chart->clearTarget ();
        gauge->clearScore ();
        infoLabel.setText ({}, juce::dontSendNotification);
    }
    else
    {
        // The curve takes the colour of the first selected id in set order.
        juce::uint32 colour = 0xff64d2ff;
        for (const auto& e : channelList)
            if (e.id == *selection.begin ())
                colour = e.colour;
        chart->clearCurves ();
        chart->setSampleRate (analysis.sampleRate);
        // The FFT size is derived from the bin count n as 2(n - 1); for example, 1025 bins give
        // 2048. The floor of 2 covers an empty curve.
        chart->setFftSize (juce::jmax (2, 2 * ((int) analysis.displayCurve.size () - 1)));
        chart->setCurve (0, analysis.displayCurve, juce::Colour (colour), selectionName ().toStdString (), false, true);
        chart->setTarget (analysis.displayFreqs, analysis.displayDb);
        if (analysis.result.valid && !analysis.tooQuiet)
            gauge->setScore (analysis.result.score);
        else
            gauge->clearScore ();
        infoLabel.setText (selectionInfoText (analysis, pref != preferences.end () ? &pref->second : nullptr),
                           juce::dontSendNotification);
    }

    statusLabel.setText (selectionStatusText (analysis, playing.load (), measuringNoise.load (), record),
                         juce::dontSendNotification);

    std::vector<juce::String> ids;
    for (const auto& e : channelList)
        ids.push_back (e.id);
    // The unit average covers every offered channel with any live record or stored sweep, not just
    // the current selection.
    unit = unitCache.update (sources (), ids, liveRecords);
    if (unit.count >= 1)
    {
        unitLabel.setText (unitAverageText (unit), juce::dontSendNotification);
        unitLabel.setColour (juce::Label::textColourId, juce::Colour (unitAverageColour (unit)));
    }
    else
        unitLabel.setText ({}, juce::dontSendNotification);

    liveEQButton.setEnabled (!analysis.result.corrections.empty () && (bool) onSendToLiveEQ);
    repaint ();
}

// Falls back to 48 kHz when there is no device or the rate is not positive. The buffer is sized
// for 2048 samples up front, so ordinary blocks do not allocate on the audio thread.
void ChannelTargetPanel::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    sampleRate = device != nullptr ? device->getCurrentSampleRate () : 48000.0;
    if (sampleRate <= 0.0)
        sampleRate = 48000.0;
    noiseBuffer.assign (2048, 0.0f);
    pinkNoise.resetState ();
}

void ChannelTargetPanel::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs,
                                                           int numOutputs, int numSamples,
                                                           const juce::AudioIODeviceCallbackContext&)
{
    // Every output is cleared each block, so unmasked outputs and the whole noise-measurement
    // phase stay silent.
    for (int i = 0; i < numOutputs; ++i)
        if (outputs[i] != nullptr)
            juce::FloatVectorOperations::clear (outputs[i], numSamples);
    if (!playing.load () || measuringNoise.load () || numSamples <= 0)
        return;

    // Grows only for a block longer than any before it.
    if ((int) noiseBuffer.size () < numSamples)
        noiseBuffer.resize ((size_t) numSamples);
    pinkNoise.fill (noiseBuffer.data (), numSamples, 0.1f);

    const int mask = outputMask.load ();
    // Only the first 32 outputs can be driven because the mask is an int. A mask of -1 has every
    // bit set and feeds all of them.
    for (int i = 0; i < numOutputs && i < 32; ++i)
        if (outputs[i] != nullptr && ((mask >> i) & 1) != 0)
            juce::FloatVectorOperations::copy (outputs[i], noiseBuffer.data (), numSamples);
}

// Nothing happens unless a fresh, non-empty microphone spectrum was read. In `average`, a length
// change (the first frame, or a new resolution) restarts from that frame. Otherwise each frame is
// blended in with weight 0.1, so -40 dB followed by -30 dB gives -39 dB.
void ChannelTargetPanel::timerCallback ()
{
    if (!playing.load () || selection.empty () || engine.micAnalyzer == nullptr ||
        !engine.micAnalyzer->readSpectrum (scratchSpectrum) || scratchSpectrum.empty ())
        return;

    auto& record = liveRecords[selectionKey ()];
    record.sampleRate = sampleRate;
    auto average = [this] (std::vector<float>& avg, int& frames)
    {
        if (avg.size () != scratchSpectrum.size ())
        {
            avg = scratchSpectrum;
            frames = 1;
            return;
        }
        for (size_t k = 0; k < avg.size (); ++k)
            avg[k] = 0.9f * avg[k] + 0.1f * scratchSpectrum[k];
        ++frames;
    };

    // After 20 noise frames the flag drops and the callback starts the noise. Every fifth frame
    // the status shows the mean of 13 third-octave levels spaced from 100 Hz to 10 kHz. The bin
    // width is half the rate over (bins - 1); for example, 48 kHz with 1025 bins gives 23.4375 Hz.
    if (measuringNoise.load ())
    {
        average (record.noiseDb, record.noiseFrames);
        if (record.noiseFrames >= 20)
            measuringNoise.store (false);
        if (record.noiseFrames % 5 == 0)
        {
            const double w = record.sampleRate * 0.5 / (double) std::max<int> ((int) record.noiseDb.size () - 1, 1);
            double sum = 0.0;
            for (int i = 0; i <= 12; ++i)
                sum += bandPowerMeanDb (record.noiseDb, w, 100.0f * std::pow (100.0f, (float) i / 12.0f), 1.0f / 3.0f);
            statusLabel.setText (u8 ("차 안 소음을 먼저 재고 있습니다. 조용히 해주세요...   ") +
                                     juce::String (sum / 13.0, 1) + " dBFS",
                                 juce::dontSendNotification);
            repaint ();
        }
        return;
    }

    // The analysis is refreshed on every third signal frame, about ten times a second at the 33 ms
    // timer.
    average (record.signalDb, record.signalFrames);
    if (record.signalFrames % 3 == 0)
        updateAnalysis ();
}

// Rows are cut from the top of the remaining height, and `cut` clamps each row to what is left, so
// a small window gives zero-height rows rather than negative ones. The chart row takes the
// remainder less 166 px, but never less than 220. The chart fills the left 62 %, and the rest is
// left for the guidance box.
void ChannelTargetPanel::resized ()
{
    const int W = std::max (0, getWidth () - 32);
    int top = 16;
    int left = std::max (0, getHeight () - 32);
    auto cut = [&] (int h)
    {
        const int c = std::clamp (h, 0, left);
        const int y = top;
        top += c;
        left -= c;
        return juce::Rectangle<int> (16, y, W, c);
    };
    hintLabel.setBounds (cut (30));
    cut (12);
    if (!groupBoxes.isEmpty ())
    {
        const auto row = cut (groupRowHeight);
        const int c = W / groupBoxes.size ();
        for (int i = 0; i < groupBoxes.size (); ++i)
            groupBoxes[i]->setBounds (16 + i * c + 4, row.getY (), std::max (0, c - 8), row.getHeight ());
        cut (12);
    }
    const auto row = cut (std::max (220, left - 166));
    chartRowArea = row;
    const int column = std::min (W, (int) (0.62 * W));
    chart->setBounds (24, row.getY () + 8, std::max (0, column - 16), std::max (0, row.getHeight () - 16));
    cut (12);

    const auto controls = cut (46);
    int x = 16;
    // Widths are clamped to the space left before the right edge, so controls that do not fit get
    // zero width instead of overflowing.
    auto place = [&] (juce::Component& c, int wanted, bool inset)
    {
        const int w = std::clamp (16 + W - x, 0, wanted);
        c.setBounds (x, controls.getY () + (inset ? 4 : 0), w, std::max (0, controls.getHeight () - (inset ? 8 : 0)));
        x += w;
    };
    place (playButton, 150, true);
    x += 8;
    place (clearButton, 100, true);
    x += 8;
    place (outputBox, 110, true);
    x += 12;
    place (tiltCaption, 36, false);
    place (tiltBox, 140, true);
    x += 8;
    place (levelCaption, 36, false);
    place (levelSlider, 200, true);
    x += 8;
    place (liveEQButton, 180, true);

    cut (12);
    infoLabel.setBounds (cut (22));
    cut (8);
    statusLabel.setBounds (cut (40));
    cut (8);
    const int unitH = std::min (30, left);
    unitLabel.setBounds (16, top + left - unitH, W, unitH);

    const auto c = chart->getBounds ();
    // The gauge sits 180 px in from the chart's right edge, or to the chart's left when the chart
    // is 104 px wide or less.
    const int gx = c.getWidth () <= 104 ? c.getX () - 76 : c.getRight () - 180;
    gauge->setBounds (gx, c.getY () + std::max (0, c.getHeight () - 48) - 142, 128, 128);
}

// Uses `chartRowArea` as stored by `resized` and repeats its 62 % split. The guidance box is drawn
// only when it would be wider than 200 px.
void ChannelTargetPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    const auto row = chartRowArea;
    const int W = row.getWidth ();
    const int column = std::min (W, (int) (0.62 * W));
    g.setColour (card);
    g.fillRoundedRectangle (juce::Rectangle<int> (16, row.getY (), column, row.getHeight ()).toFloat (), 16.0f);
    const auto box =
        juce::Rectangle<int> (16 + column + 12, row.getY (), std::max (0, W - column - 12), row.getHeight ());
    if (box.getWidth () > 200)
        drawGuidance (g, box);
}

// The checks run in order: a valid but too-quiet result gets advice to raise the gain, missing
// data or an invalid result gets the play prompt, and an empty correction list gets the leave-it
// message. Otherwise one 34 px row is drawn per correction, and rows stop once less than 34 px
// remain.
void ChannelTargetPanel::drawGuidance (juce::Graphics& g, juce::Rectangle<int> box)
{
    const int x = box.getX (), y = box.getY (), w = box.getWidth (), h = box.getHeight ();
    const int W = std::max (0, w - 32), H = std::max (0, h - 24);
    const int tx = x + 16;
    auto text = [&] (const juce::String& s, int tyy, int width, int height, juce::Colour colour, float size, bool bold,
                     juce::Justification just = juce::Justification::centredLeft, int left = -1)
    {
        g.setColour (colour);
        g.setFont (juce::Font (size, bold ? juce::Font::bold : juce::Font::plain));
        g.drawText (s, left < 0 ? tx : left, tyy, std::max (0, width), std::max (0, height), just, true);
    };

    g.setColour (card);
    g.fillRoundedRectangle (box.toFloat (), 16.0f);

    const int titleW = std::min (200, W), t = std::min (26, H);
    text (u8 ("이렇게 맞추세요"), y + 12, titleW, t, juce::Colours::white, 20.0f, true);
    if (!selection.empty ())
        text (selectionName (), y + 12, W - titleW, t, grey, 12.0f, false, juce::Justification::centredRight,
              tx + titleW);
    const int y0 = y + 12 + t, H2 = H - t;

    const auto& r = analysis.result;
    if (analysis.hasData && r.valid && analysis.tooQuiet)
    {
        const int a = std::min (28, H2);
        text (u8 ("측정이 너무 조용해서 무엇을 고쳐야 할지 알 수 없습니다."), y0, W, a, red, 16.0f, true);
        text (u8 ("출력이나 앰프 게인을 올려 신호가 차 안 소음보다 충분히 커지게 한 뒤 다시 재세요."), y0 + a, W,
              std::min (26, H2 - a), grey, 16.0f, false);
        return;
    }
    if (!analysis.hasData || !r.valid)
    {
        text (u8 ("핑크노이즈를 재생하면 고칠 곳이 여기에 나옵니다."), y0, W, H2, grey, 16.0f, false);
        return;
    }
    if (r.corrections.empty ())
    {
        text (u8 ("고칠 곳이 없습니다. 이대로 두세요."), y0, W, std::min (30, H2), green, 16.0f, true);
        return;
    }
    const int b = std::min (22, H2);
    text (selection.size () == 1
              ? u8 ("DSP에서 이 채널의 아래 밴드를 그만큼 올리거나 내리세요. 고칠 때마다 점수가 바로 움직입니다.")
              : u8 ("고른 채널들에 공통으로 걸 보정입니다. 한 유닛만의 문제라면 그 유닛만 골라 다시 재세요."),
          y0, W, b, grey, 12.0f, false);
    int rowY = y0 + b + std::min (8, H2 - b);
    const int bottom = y0 + H2;
    int number = 1;
    for (const auto& c : r.corrections)
    {
        if (bottom - rowY < 34)
            break;
        int cx = tx, rest = W;
        // Each column takes its wanted width or whatever is left, so the advice column gets the
        // remainder and narrow boxes clip the later columns.
        auto column = [&] (int wanted)
        {
            const int cw = std::min (wanted, rest);
            const int at = cx;
            cx += cw;
            rest -= cw;
            return std::make_pair (at, cw);
        };
        const auto n = column (24);
        text (juce::String (number), rowY, n.second, 34, grey, 16.0f, false, juce::Justification::centredLeft, n.first);
        const auto f = column (90);
        text (formatFrequency (c.freqHz) + "Hz", rowY, f.second, 34, juce::Colours::white, 16.0f, true,
              juce::Justification::centredLeft, f.first);
        const auto gcol = column (90);
        // Positive gains get an explicit "+". Cuts are shown in green and boosts in yellow.
        text ((c.gainDb > 0.0f ? "+" : "") + juce::String (c.gainDb, 1) + " dB", rowY, gcol.second, 34,
              c.gainDb < 0.0f ? green : yellow, 16.0f, true, juce::Justification::centredLeft, gcol.first);
        const auto adv = column (rest);
        text (c.gainDb < 0.0f ? u8 ("지금 이 대역이 큽니다") : u8 ("지금 이 대역이 작습니다"), rowY, adv.second, 34,
              grey, 12.0f, false, juce::Justification::centredLeft, adv.first);
        rowY += 34;
        ++number;
    }
}
