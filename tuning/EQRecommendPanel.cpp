/*
 * Drives the EQ proposal page. setMeasurement and setTargetCurve store copies of the incoming
 * curves and draw them, and nothing is computed until calculateEQ reads the band-count, target and
 * limit controls into EqProposalSettings and runs proposeEqBands. The resulting bands feed the
 * card drawn by paint, the CSV copy and applyBands, which hands them to onApplyBands. The
 * predicted curve goes to chart slot 1, beside the measurement in slot 0.
 */
#include "tuning/EQRecommendPanel.h"

namespace
{
const juce::Colour measuredColour{0xfff87171};
const juce::Colour predictedColour{0xff34d399};

// Shared set-up of the Min and Max limit sliders: 0.5 dB steps, with the value shown only in the
// neighbouring label.
void setUpLimitSlider (juce::Slider& s, juce::Label& label, const juce::String& prefix, double lo, double hi,
                       double start)
{
    s.setSliderStyle (juce::Slider::LinearHorizontal);
    s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    s.setRange (lo, hi, 0.5);
    // The lambda holds references to the slider and label; both are members of the panel and
    // outlive every call.
    s.onValueChange = [&s, &label, prefix]
    { label.setText (prefix + juce::String (s.getValue (), 1) + " dB", juce::dontSendNotification); };
    // The asynchronous notification runs the lambda later, so the label is also written directly
    // below to show the start value at once.
    s.setValue (start, juce::sendNotificationAsync);
    label.setText (prefix + juce::String (start, 1) + " dB", juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, juce::Colour (0xff9a9aa2));
}
} // namespace

EQRecommendPanel::EQRecommendPanel (AudioEngine& e) : engine (e)
{
    chart = std::make_unique<SpectrumDisplay> ();
    // 48000 / 16384 gives 2.93 Hz per bin, the spacing proposeEqBands assumes when the measurement
    // has fewer than two frequencies. setMeasurement retunes it.
    chart->setSampleRate (48000.0);
    chart->setFftSize (16384);
    chart->setDbRange (-30.0f, 15.0f);
    addAndMakeVisible (*chart);

    calcButton.onClick = [this] { calculateEQ (); };
    addAndMakeVisible (calcButton);

    bandCountBox.addItem ("5 bands", 1);
    bandCountBox.addItem ("7 bands", 2);
    bandCountBox.addItem ("10 bands", 3);
    bandCountBox.addItem ("15 bands", 4);
    bandCountBox.addItem ("31 bands", 5);
    bandCountBox.setSelectedId (2, juce::dontSendNotification);
    addAndMakeVisible (bandCountBox);

    // Nothing selected at first: the calculation then uses the Harman line.
    targetBox.addItem ("Harman In-Car", 1);
    targetBox.addItem ("Flat", 2);
    targetBox.addItem ("Current Target", 3);
    addAndMakeVisible (targetBox);

    // Start values of 1 dB and 6 dB match the EqProposalSettings defaults, as the selected 7 bands
    // do.
    setUpLimitSlider (minSlider, minLabel, "Min: ", 0.5, 3.0, 1.0);
    setUpLimitSlider (maxSlider, maxLabel, "Max: ", 3.0, 12.0, 6.0);
    addAndMakeVisible (minSlider);
    addAndMakeVisible (minLabel);
    addAndMakeVisible (maxSlider);
    addAndMakeVisible (maxLabel);

    copyButton.onClick = [this] { copyBandsAsCsv (); };
    addAndMakeVisible (copyButton);
    applyButton.onClick = [this] { applyBands (); };
    addAndMakeVisible (applyButton);

    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xff6e6e76));
    addAndMakeVisible (statusLabel);
}

EQRecommendPanel::~EQRecommendPanel () = default;

void EQRecommendPanel::setMeasurement (const std::vector<float>& freqsHz, const std::vector<float>& magDb)
{
    measuredFreqs = freqsHz;
    measuredDb = magDb;
    // An empty measurement is still stored, so calculateEQ reports no data, but the chart keeps
    // whatever curve it drew before.
    if (magDb.empty ())
        return;
    // The chart draws bin i at i * sampleRate / (2 n): match the measurement's own bin spacing.
    if (freqsHz.size () >= 2 && freqsHz[1] > freqsHz[0])
        chart->setSampleRate ((double) (freqsHz[1] - freqsHz[0]) * 2.0 * (double) magDb.size ());
    chart->setCurve (0, magDb, measuredColour, "Measured", false, false);
}

void EQRecommendPanel::setTargetCurve (const std::vector<float>& freqsHz, const std::vector<float>& dB)
{
    targetFreqs = freqsHz;
    targetDb = dB;
    // An empty target is stored, but the chart keeps its old overlay, and the Current Target
    // choice then falls back to the Harman line.
    if (!dB.empty ())
        chart->setTarget (freqsHz, dB);
}

void EQRecommendPanel::calculateEQ ()
{
    if (measuredDb.empty ())
    {
        statusLabel.setText ("No measurement data. Run RTA or Time Alignment first.", juce::dontSendNotification);
        return;
    }

    EqProposalSettings settings;
    // Ids outside 1..5, including 0 when nothing is selected, give 7 bands.
    settings.maxBands = eqProposalBandCount (bandCountBox.getSelectedId ());
    settings.minDeviationDb = (float) minSlider.getValue ();
    settings.maxGainDb = (float) maxSlider.getValue ();
    const int targetId = targetBox.getSelectedId ();
    settings.target = targetId == 2   ? EqProposalTarget::flat
                      : targetId == 3 ? EqProposalTarget::currentTarget
                                      : EqProposalTarget::harmanInCar;

    auto proposal = proposeEqBands (measuredFreqs, measuredDb, targetFreqs, targetDb, settings);
    // The previous bands are replaced in full, so copy, apply and the card all work from the
    // latest calculation.
    bands = std::move (proposal.bands);
    chart->setCurve (1, proposal.predictedDb, predictedColour, "Predicted", false, false);
    statusLabel.setText (juce::String ((int) bands.size ()) + " bands calculated", juce::dontSendNotification);
    // The band card is drawn in paint, not by a child component, so the panel itself must repaint.
    repaint ();
}

void EQRecommendPanel::copyBandsAsCsv ()
{
    juce::SystemClipboard::copyTextToClipboard (bandsCsvText ());
}

void EQRecommendPanel::applyBands ()
{
    // Before any calculation the list is empty and is handed on as such. The status text is set
    // whether or not a handler is attached.
    if (onApplyBands)
        onApplyBands (bands);
    statusLabel.setText ("Applied " + juce::String ((int) bands.size ()) + " bands", juce::dontSendNotification);
}

void EQRecommendPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
    if (bands.empty ())
        return;

    const int W = getWidth (), H = getHeight ();
    // The card fills the right third that resized leaves free: with W = 900, c = 600 and the card
    // spans x 606 to 894, 288 px wide.
    const int c = 2 * W / 3;
    const int cardW = juce::jmax (0, juce::jmax (0, W - 12) - c);
    const int cardH = juce::jmax (0, H - 56);
    g.setColour (juce::Colour (0xff1c1c1e));
    g.fillRoundedRectangle ((float) (c + 6), 50.0f, (float) cardW, (float) cardH, 16.0f);

    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName (), 9.5f, juce::Font::plain));
    g.setColour (juce::Colour (0xff6e6e76));
    g.drawText ("Freq      Gain    Q", c + 12, 58, cardW - 8, 16, juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0x9938383a));
    g.fillRect (c + 6, 76, cardW, 1);

    for (size_t k = 0; k < bands.size (); ++k)
    {
        const int y = 80 + 16 * (int) k;
        // Rows stop at the card's bottom: with H = 400 the card ends at 394, so rows k = 0..18 fit
        // and a 31-band list shows only its first 19.
        if (y + 14 > 50 + cardH)
            break;
        g.setColour (juce::Colour (bands[k].gainDb > 0.0f ? 0xff30d158 : 0xffff453a));
        g.drawText (eqBandCardText (bands[k]), c + 12, y, cardW - 8, 14, juce::Justification::centredLeft, true);
    }
}

void EQRecommendPanel::resized ()
{
    auto area = getLocalBounds ().reduced (6);
    const int fullWidth = area.getWidth ();

    auto strip1 = area.removeFromTop (38);
    const auto place = [] (juce::Rectangle<int>& strip, juce::Component& comp, int width)
    { comp.setBounds (strip.removeFromLeft (width).reduced (2)); };
    place (strip1, calcButton, 110);
    place (strip1, bandCountBox, 90);
    place (strip1, targetBox, 120);
    place (strip1, minSlider, 90);
    place (strip1, minLabel, 72);
    place (strip1, maxSlider, 90);
    place (strip1, maxLabel, 72);

    auto strip2 = area.removeFromTop (30);
    place (strip2, copyButton, 72);
    place (strip2, applyButton, 80);
    statusLabel.setBounds (strip2.reduced (2));

    area.removeFromTop (4);
    // The chart takes the left two thirds of the width under the strips; paint draws the band card
    // in the remaining third.
    chart->setBounds (area.withWidth (fullWidth - fullWidth / 3));
}
