/*
 * Runs the crossover page. Each channel id has a settings record holding the high- and low-pass
 * frequency, slope and type, plus a list of peaking bands. selectChannel loads the chosen record
 * into the controls without notifications. Each control callback then writes into the record of
 * selectedId and calls updateFilterResponse, which redraws the response, pushes the filters to the
 * engine while preview is on and reports the curve through onResponseChanged. The band rows are
 * recreated from the record on every rebuild, and togglePreview switches the engine's filters and,
 * if nothing was playing, a signal.
 */
#include "tuning/XoverPanel.h"

#include "engine/AudioEngine.h"

#include <algorithm>

namespace
{
constexpr int channelColumnWidth = 140;
// The control area under the chart is 220 px: three 34 px rows and a 2 px gap leave 116 px for the
// band list, about four rows at the 26 px pitch.
constexpr int controlsHeight = 220;
constexpr int controlRowHeight = 34;
constexpr int rowHeight = 24;
constexpr int rowPitch = 26;

juce::String filterLabelText (const char* prefix, double hz)
{
    if (hz > 0.0)
        return juce::String (prefix) + juce::String ((int) hz) + " Hz";
    return juce::String (prefix) + "OFF";
}

int slopeBoxId (int slope)
{
    // Slopes other than 12, 24 and 48 map to 0, which selectChannel takes as leaving the box as it
    // is.
    return slope == 12 ? 1 : slope == 24 ? 2 : slope == 48 ? 3 : 0;
}

int slopeForBoxId (int id)
{
    // Id 2 and any other id, including 0 when nothing is selected, give 24 dB/oct.
    return id == 1 ? 12 : id == 3 ? 48 : 24;
}

int typeBoxId (int type)
{
    // Any type other than the two named maps to the Bessel item.
    return type == crossoverLinkwitzRiley ? 1 : type == crossoverButterworth ? 2 : 3;
}

void setupRowSlider (juce::Slider& s, int textBoxWidth, double lo, double hi, double step)
{
    s.setSliderStyle (juce::Slider::LinearHorizontal);
    s.setTextBoxStyle (juce::Slider::TextBoxRight, false, textBoxWidth, rowHeight);
    s.setRange (lo, hi, step);
}
} // namespace

const std::vector<XoverPanel::ChannelEntry>& XoverPanel::channelTable ()
{
    // Button i is made from entry i, so selectChannel and setActiveChannels index this table by
    // button index. Reordering the table reorders the buttons with it.
    static const std::vector<ChannelEntry> table{
        {"FL Tweet", "fl_tw"}, {"FL Mid", "fl_mr"},    {"FL MidW", "fl_mw"},  {"FL Woof", "fl_wf"},
        {"FR Tweet", "fr_tw"}, {"FR Mid", "fr_mr"},    {"FR MidW", "fr_mw"},  {"FR Woof", "fr_wf"},
        {"RL Tweet", "rl_tw"}, {"RL Mid", "rl_mr"},    {"RL Woof", "rl_wf"},  {"RR Tweet", "rr_tw"},
        {"RR Mid", "rr_mr"},   {"RR Woof", "rr_wf"},   {"Sub L", "sub_l"},    {"Sub C", "sub_c"},
        {"Sub R", "sub_r"},    {"Ctr Tweet", "ce_tw"}, {"Ctr Woof", "ce_wf"},
    };
    return table;
}

XoverPanel::BandRow::BandRow ()
{
    label.setFont (juce::Font (9.5f));
    label.setColour (juce::Label::textColourId, juce::Colour (0xff9a9aa2));
    addAndMakeVisible (label);

    setupRowSlider (frequencySlider, 56, 20.0, 20000.0, 1.0);
    // Skewed so that 1 kHz sits at the middle of the track.
    frequencySlider.setSkewFactorFromMidPoint (1000.0);
    setupRowSlider (gainSlider, 48, -12.0, 12.0, 0.1);
    setupRowSlider (qSlider, 40, 0.3, 10.0, 0.1);
    addAndMakeVisible (frequencySlider);
    addAndMakeVisible (gainSlider);
    addAndMakeVisible (qSlider);
    addAndMakeVisible (deleteButton);
}

void XoverPanel::BandRow::resized ()
{
    label.setBounds (0, 0, 42, rowHeight);
    // The last control ends at 540 px; rebuildPEQRows makes the holder at least 544 px wide.
    frequencySlider.setBounds (44, 0, 190, rowHeight);
    gainSlider.setBounds (238, 0, 150, rowHeight);
    qSlider.setBounds (392, 0, 120, rowHeight);
    deleteButton.setBounds (516, 0, 24, rowHeight);
}

XoverPanel::XoverPanel (AudioEngine& e) : engine (e)
{
    // paint fills the whole area black, so the panel can be declared opaque.
    setOpaque (true);

    chart = std::make_unique<SpectrumDisplay> ();
    chart->setSampleRate (48000.0);
    chart->setFftSize (xoverResponseFftSize);
    chart->setDbRange (-60.0f, 10.0f);
    addAndMakeVisible (*chart);

    for (const auto& entry : channelTable ())
    {
        auto* button = channelButtons.add (new juce::TextButton (entry.text));
        // The buttons can show a toggle state but do not toggle themselves when clicked; only
        // selectChannel sets which button is lit.
        button->setClickingTogglesState (false);
        button->setToggleable (true);
        const juce::String id (entry.id);
        button->onClick = [this, id] { selectChannel (id); };
        addAndMakeVisible (button);
        // Every table channel gets a default record, so getChannelBand finds each of them.
        settings[id] = XoverSettings{};
    }

    setupFrequencySlider (hpfSlider, hpfLabel, true);
    setupFrequencySlider (lpfSlider, lpfLabel, false);
    hpfLabel.setColour (juce::Label::textColourId, juce::Colour (0xff60a5fa));
    lpfLabel.setColour (juce::Label::textColourId, juce::Colour (0xfff87171));
    setupBoxes (hpfSlopeBox, hpfTypeBox, true);
    setupBoxes (lpfSlopeBox, lpfTypeBox, false);

    resetButton.onClick = [this] { resetSelected (); };
    addBandButton.onClick = [this] { addBand (); };
    previewButton.setClickingTogglesState (false);
    previewButton.setToggleable (true);
    previewButton.onClick = [this] { togglePreview (); };
    addAndMakeVisible (resetButton);
    addAndMakeVisible (addBandButton);
    addAndMakeVisible (previewButton);

    bandList.setViewedComponent (&rowsHolder, false);
    bandList.setScrollBarsShown (true, false);
    addAndMakeVisible (bandList);

    // Selection runs after every control exists, because selectChannel sets all of them and plots
    // the first response.
    selectChannel ("fl_tw");
}

XoverPanel::~XoverPanel ()
{
    // The band rows are deleted while rowsHolder, whose children they are, still exists.
    rows.clear ();
}

void XoverPanel::setupFrequencySlider (juce::Slider& slider, juce::Label& label, bool highPass)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // 0 Hz means the filter is off, as filterLabelText and getChannelBand read it.
    slider.setRange (0.0, 20000.0, 1.0);
    slider.setSkewFactorFromMidPoint (1000.0);
    slider.setValue (0.0, juce::dontSendNotification);
    const char* prefix = highPass ? "HPF: " : "LPF: ";
    label.setText (filterLabelText (prefix, 0.0), juce::dontSendNotification);
    slider.onValueChange = [this, &slider, &label, prefix, highPass]
    {
        label.setText (filterLabelText (prefix, slider.getValue ()), juce::dontSendNotification);
        if (selectedId.isEmpty ())
            return;
        auto& record = settings[selectedId];
        (highPass ? record.hpHz : record.lpHz) = (float) slider.getValue ();
        updateFilterResponse ();
    };
    addAndMakeVisible (label);
    addAndMakeVisible (slider);
}

void XoverPanel::setupBoxes (juce::ComboBox& slopeBox, juce::ComboBox& typeBox, bool highPass)
{
    slopeBox.addItem ("12 dB/oct", 1);
    slopeBox.addItem ("24 dB/oct", 2);
    slopeBox.addItem ("48 dB/oct", 3);
    slopeBox.setSelectedId (2, juce::dontSendNotification);
    typeBox.addItem ("Linkwitz-Riley", 1);
    typeBox.addItem ("Butterworth", 2);
    typeBox.addItem ("Bessel", 3);
    typeBox.setSelectedId (1, juce::dontSendNotification);

    slopeBox.onChange = [this, &slopeBox, highPass]
    {
        if (selectedId.isEmpty ())
            return;
        auto& record = settings[selectedId];
        (highPass ? record.hpSlope : record.lpSlope) = slopeForBoxId (slopeBox.getSelectedId ());
        updateFilterResponse ();
    };
    typeBox.onChange = [this, &typeBox, highPass]
    {
        if (selectedId.isEmpty ())
            return;
        auto& record = settings[selectedId];
        (highPass ? record.hpType : record.lpType) = std::max (0, typeBox.getSelectedId () - 1);
        updateFilterResponse ();
    };
    addAndMakeVisible (slopeBox);
    addAndMakeVisible (typeBox);
}

void XoverPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void XoverPanel::resized ()
{
    auto content = getLocalBounds ().reduced (6);

    auto column = content.removeFromLeft (channelColumnWidth);
    int visible = 0;
    for (auto* b : channelButtons)
        visible += b->isVisible () ? 1 : 0;
    // The buttons share the height evenly, at least 24 px each: a 600 px column gives 31 px each
    // for 19 channels and 120 px for 5. With none visible, the full count is the divisor, so there
    // is no division by zero.
    const int slot = std::max (24, content.getHeight () / (visible > 0 ? visible : (int) channelButtons.size ()));
    for (auto* b : channelButtons)
        if (b->isVisible ())
            b->setBounds (column.removeFromTop (slot).reduced (1));
    content.removeFromLeft (4);

    auto controls = content.removeFromBottom (controlsHeight);
    chart->setBounds (content);

    const auto place = [] (juce::Component& c, juce::Rectangle<int>& row, int width)
    { c.setBounds (row.removeFromLeft (width).reduced (2)); };
    auto hpfRow = controls.removeFromTop (controlRowHeight);
    place (hpfLabel, hpfRow, 90);
    place (hpfSlider, hpfRow, 160);
    place (hpfSlopeBox, hpfRow, 110);
    place (hpfTypeBox, hpfRow, 130);
    auto lpfRow = controls.removeFromTop (controlRowHeight);
    place (lpfLabel, lpfRow, 90);
    place (lpfSlider, lpfRow, 160);
    place (lpfSlopeBox, lpfRow, 110);
    place (lpfTypeBox, lpfRow, 130);
    auto commandRow = controls.removeFromTop (controlRowHeight);
    place (resetButton, commandRow, 80);
    place (addBandButton, commandRow, 100);
    place (previewButton, commandRow, 100);
    controls.removeFromTop (2);
    bandList.setBounds (controls);

    // Every layout recreates the band rows, so their width follows the band list.
    rebuildPEQRows ();
}

void XoverPanel::selectChannel (const juce::String& id)
{
    // Set first, so any callback run below works on the new channel.
    selectedId = id;
    const auto& table = channelTable ();
    for (int i = 0; i < channelButtons.size (); ++i)
        channelButtons[i]->setToggleState (id == table[(size_t) i].id, juce::dontSendNotification);

    // operator[] inserts a default record for an id not yet in the map.
    const auto& record = settings[id];
    hpfSlider.setValue (record.hpHz, juce::dontSendNotification);
    lpfSlider.setValue (record.lpHz, juce::dontSendNotification);
    // The labels are written directly because the sliders were set without notification.
    hpfLabel.setText (filterLabelText ("HPF: ", hpfSlider.getValue ()), juce::dontSendNotification);
    lpfLabel.setText (filterLabelText ("LPF: ", lpfSlider.getValue ()), juce::dontSendNotification);
    // An unknown slope leaves the box showing its previous selection.
    if (const int slope = slopeBoxId (record.hpSlope); slope != 0)
        hpfSlopeBox.setSelectedId (slope, juce::dontSendNotification);
    if (const int slope = slopeBoxId (record.lpSlope); slope != 0)
        lpfSlopeBox.setSelectedId (slope, juce::dontSendNotification);
    hpfTypeBox.setSelectedId (typeBoxId (record.hpType), juce::dontSendNotification);
    lpfTypeBox.setSelectedId (typeBoxId (record.lpType), juce::dontSendNotification);

    rebuildPEQRows ();
    updateFilterResponse ();
}

void XoverPanel::setActiveChannels (const std::set<juce::String>& ids)
{
    activeChannels = ids;
    if (activeChannelsSpy)
        activeChannelsSpy ();

    const auto& table = channelTable ();
    for (int i = 0; i < channelButtons.size (); ++i)
        channelButtons[i]->setVisible (ids.empty () || ids.count (table[(size_t) i].id) > 0);

    // When the selected channel is hidden, the first visible channel in table order is selected.
    // If no id matches a button, nothing is visible and the selection stays.
    if (!ids.empty () && ids.count (selectedId) == 0)
        for (int i = 0; i < channelButtons.size (); ++i)
            if (channelButtons[i]->isVisible ())
            {
                selectChannel (table[(size_t) i].id);
                break;
            }

    resized ();
}

bool XoverPanel::getChannelBand (const juce::String& channelId, ChannelTarget::Band& out) const
{
    const auto it = settings.find (channelId);
    // No band is reported for an unknown channel, or for one with both filters at 0 Hz or below.
    // The peaking bands are never copied into out.
    if (it == settings.end () || (it->second.hpHz <= 0.0f && it->second.lpHz <= 0.0f))
        return false;
    out.hpHz = it->second.hpHz;
    out.lpHz = it->second.lpHz;
    out.hpSlope = it->second.hpSlope;
    out.lpSlope = it->second.lpSlope;
    out.hpType = it->second.hpType;
    out.lpType = it->second.lpType;
    return true;
}

void XoverPanel::rebuildPEQRows ()
{
    // Children are detached before rows deletes them.
    rowsHolder.removeAllChildren ();
    rows.clear ();
    if (selectedId.isEmpty ())
    {
        rowsHolder.setSize (rowsHolder.getWidth (), 4);
        return;
    }

    const auto& bands = settings[selectedId].peq;
    // Rows take the holder's width from the previous layout, at least 400 px; the holder itself is
    // resized only after the rows are built.
    const int rowWidth = std::max (rowsHolder.getWidth () - 4, 400);
    for (int i = 0; i < (int) bands.size (); ++i)
    {
        auto* row = rows.add (new BandRow ());
        row->label.setText ("PEQ" + juce::String (i + 1), juce::dontSendNotification);
        row->frequencySlider.setValue (bands[(size_t) i].frequencyHz, juce::dontSendNotification);
        row->gainSlider.setValue (bands[(size_t) i].gainDb, juce::dontSendNotification);
        row->qSlider.setValue (bands[(size_t) i].q, juce::dontSendNotification);
        // Each callback holds its band's index, which stays correct because any add or remove
        // rebuilds every row.
        row->frequencySlider.onValueChange = [this, i] { bandEdited (i); };
        row->gainSlider.onValueChange = [this, i] { bandEdited (i); };
        row->qSlider.onValueChange = [this, i] { bandEdited (i); };
        // The click deletes this very button: only the index is used, copied before the rows go.
        row->deleteButton.onClick = [this, i]
        {
            auto* page = this;
            const int index = i;
            page->removeBand (index);
        };
        row->setBounds (2, 2 + rowPitch * i, rowWidth, rowHeight);
        rowsHolder.addAndMakeVisible (row);
    }
    // Height is 2 + 26 px per band, at least 4, so three bands give 80 px. Width is the band
    // list's or 544, whichever is larger.
    rowsHolder.setSize (std::max (bandList.getWidth (), 544), std::max (2 + rowPitch * (int) bands.size (), 4));
}

void XoverPanel::bandEdited (int index)
{
    // The index is checked against both the rows and the record, since either may be shorter.
    if (selectedId.isEmpty () || index >= rows.size ())
        return;
    auto& bands = settings[selectedId].peq;
    if (index < 0 || index >= (int) bands.size ())
        return;
    const auto* row = rows[index];
    // All three values are read back from the row, whichever slider moved.
    bands[(size_t) index] = {(float) row->frequencySlider.getValue (), (float) row->gainSlider.getValue (),
                             (float) row->qSlider.getValue ()};
    updateFilterResponse ();
}

void XoverPanel::removeBand (int index)
{
    if (selectedId.isEmpty ())
        return;
    auto& bands = settings[selectedId].peq;
    if (index >= 0 && index < (int) bands.size ())
        bands.erase (bands.begin () + index);
    // This rebuild deletes the row whose delete button was clicked, so nothing touches that row
    // afterwards.
    rebuildPEQRows ();
    updateFilterResponse ();
}

void XoverPanel::addBand ()
{
    if (selectedId.isEmpty ())
        return;
    // A new band at 1 kHz, 0 dB and Q 1 leaves the response unchanged until it is edited.
    settings[selectedId].peq.push_back ({1000.0f, 0.0f, 1.0f});
    rebuildPEQRows ();
    updateFilterResponse ();
}

void XoverPanel::resetSelected ()
{
    if (selectedId.isEmpty ())
        return;
    settings[selectedId] = XoverSettings{};
    // Asynchronous: the slider callbacks run later and refresh the labels. The boxes are set
    // silently, since the record is already reset.
    hpfSlider.setValue (0.0, juce::sendNotificationAsync);
    lpfSlider.setValue (0.0, juce::sendNotificationAsync);
    hpfSlopeBox.setSelectedId (2, juce::dontSendNotification);
    lpfSlopeBox.setSelectedId (2, juce::dontSendNotification);
    hpfTypeBox.setSelectedId (1, juce::dontSendNotification);
    lpfTypeBox.setSelectedId (1, juce::dontSendNotification);
    rebuildPEQRows ();
    updateFilterResponse ();
}

void XoverPanel::updateFilterResponse ()
{
    if (selectedId.isEmpty ())
        return;
    const auto& record = settings[selectedId];
    // The chart's rate comes from the same derived rate as the levels, so its bins line up with
    // them.
    const double rate = xoverResponseRate (engine.sampleRate);
    chart->setSampleRate (rate);
    const auto levels = xoverResponseDb (record, rate);
    chart->setCurve (0, levels, juce::Colour (0xff0a84ff), "Filter Response", false, false);
    // While preview is on, every edit reaches the engine from here.
    pushPreviewFilter ();
    if (onResponseChanged)
        onResponseChanged (xoverResponseFrequencies (rate), levels);
}

void XoverPanel::pushPreviewFilter ()
{
    if (!previewOn || selectedId.isEmpty ())
        return;
    const auto& r = settings[selectedId];
    // The bands are converted element by element into the engine's band type.
    const std::vector<PeqBand> bands (r.peq.begin (), r.peq.end ());
    engine.setOutputFilters (r.hpHz, r.hpSlope, r.hpType, r.lpHz, r.lpSlope, r.lpType, bands);
}

void XoverPanel::togglePreview ()
{
    if (previewOn)
    {
        previewOff ();
        return;
    }

    previewOn = true;
    previewButton.setToggleState (true, juce::dontSendNotification);
    previewButton.setButtonText ("Preview: ON");
    // True only if nothing was playing. Only then does the preview start a signal, and only then
    // does previewOff stop one, so playback started elsewhere runs on.
    previewStartedSignal = !engine.playing.load ();
    // The record's coefficients are in place before the filters sound, so no block plays the
    // previous channel's filters.
    pushPreviewFilter ();
    engine.filtersOn = true;
    if (previewStartedSignal)
        engine.startEngineSource (1);
}

void XoverPanel::previewOff ()
{
    previewOn = false;
    previewButton.setToggleState (false, juce::dontSendNotification);
    previewButton.setButtonText ("Preview");
    engine.filtersOn = false;
    if (previewStartedSignal)
        engine.stopEngineSource ();
    previewStartedSignal = false;
}

void XoverPanel::stopActivity ()
{
    // Counts every call, whether or not preview was on.
    ++stopActivityCalls;
    if (previewOn)
        previewOff ();
}
