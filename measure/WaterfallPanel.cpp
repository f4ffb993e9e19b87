/*
 * Builds the waterfall/phase page and feeds it. setImpulseResponse stores the response, its
 * magnitude and its phase, then refreshes the phase strip and the waterfall. The phase-mode box
 * recomputes only the phase view; the slice and span boxes take effect on the next Refresh or the
 * next response. Both analyses run through WaterfallAnalysis's free functions on the panel's
 * stored copies.
 */
#include "measure/WaterfallPanel.h"

#include "measure/WaterfallAnalysis.h"
#include "widgets/PhaseCoherenceStrip.h"
#include "widgets/SpectrumDisplay.h"

#include <algorithm>

WaterfallPanel::WaterfallPanel (AudioEngine& e) : engine (e)
{
    // Ids 1 … 3 pass unchanged as the phase mode to computePhaseView.
    phaseModeBox.addItem (juce::String::fromUTF8 ("측정 위상"), 1);
    phaseModeBox.addItem (juce::String::fromUTF8 ("최소위상"), 2);
    phaseModeBox.addItem (juce::String::fromUTF8 ("초과위상"), 3);
    // dontSendNotification keeps these selections from running the analyses before any data
    // exists.
    phaseModeBox.setSelectedId (1, juce::dontSendNotification);
    // Ids 1 … 4 index sliceChoices and spanChoices in computeWaterfall, in the same order.
    sliceBox.addItem ("5 ms", 1);
    sliceBox.addItem ("10 ms", 2);
    sliceBox.addItem ("20 ms", 3);
    sliceBox.addItem ("50 ms", 4);
    sliceBox.setSelectedId (2, juce::dontSendNotification);
    spanBox.addItem ("200 ms", 1);
    spanBox.addItem ("500 ms", 2);
    spanBox.addItem ("1000 ms", 3);
    spanBox.addItem ("2000 ms", 4);
    spanBox.setSelectedId (2, juce::dontSendNotification);

    infoLabel.setFont (juce::Font (13.0f));
    infoLabel.setColour (juce::Label::textColourId, juce::Colour (0xff6e6e76));
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xff6e6e76));
    statusLabel.setText ("Load IR from Time Alignment panel", juce::dontSendNotification);

    phaseModeBox.onChange = [this] { computePhaseView (); };
    refreshButton.onClick = [this] { computeWaterfall (); };

    waterfall = std::make_unique<WaterfallDisplay> ();
    spectrum = std::make_unique<SpectrumDisplay> ();
    // Placeholders until setImpulseResponse passes the response's own sample rate.
    spectrum->setSampleRate (48000.0);
    spectrum->setFftSize (16384);
    spectrum->setDbRange (-60.0f, 10.0f);
    phaseStrip = std::make_unique<PhaseCoherenceStrip> ();
    phaseStrip->showCoherence = false;

    addAndMakeVisible (refreshButton);
    addAndMakeVisible (sliceBox);
    addAndMakeVisible (spanBox);
    addAndMakeVisible (phaseModeBox);
    addAndMakeVisible (infoLabel);
    addAndMakeVisible (statusLabel);
    addAndMakeVisible (*spectrum);
    addAndMakeVisible (*phaseStrip);
    addAndMakeVisible (*waterfall);
}

WaterfallPanel::~WaterfallPanel () = default;

void WaterfallPanel::setImpulseResponse (const std::vector<float>& newIr, double newSampleRate,
                                         const std::vector<float>& newMagDb, const std::vector<float>& newPhaseDeg)
{
    ir = newIr;
    sampleRate = newSampleRate;
    magDb = newMagDb;
    phaseDeg = newPhaseDeg;
    spectrum->setSampleRate (sampleRate);
    // With an empty magnitude, the curve already set on the spectrum stays.
    if (!magDb.empty ())
        spectrum->setCurve (0, magDb, juce::Colour (0xff64d2ff), "Freq Response", false, false);
    computePhaseView ();
    computeWaterfall ();
}

void WaterfallPanel::computePhaseView ()
{
    // The :: prefix calls the free function rather than this member of the same name.
    const auto view = ::computePhaseView (magDb, phaseDeg, sampleRate, phaseModeBox.getSelectedId ());
    if (view.clearStrip)
        phaseStrip->clear ();
    else
        phaseStrip->setData (view.phaseDeg, {}, sampleRate);
    if (view.updateInfo)
        infoLabel.setText (view.info, juce::dontSendNotification);
}

void WaterfallPanel::computeWaterfall ()
{
    if (ir.empty ())
    {
        statusLabel.setText ("No IR data. Run Time Alignment first.", juce::dontSendNotification);
        return;
    }
    static constexpr float sliceChoices[] = {5.0f, 10.0f, 20.0f, 50.0f};
    static constexpr float spanChoices[] = {200.0f, 500.0f, 1000.0f, 2000.0f};
    // Clamping makes no selection (id 0) use the first choice instead of indexing before the
    // array.
    const float sliceMs = sliceChoices[juce::jlimit (1, 4, sliceBox.getSelectedId ()) - 1];
    const float spanMs = spanChoices[juce::jlimit (1, 4, spanBox.getSelectedId ()) - 1];

    const auto data = ::computeWaterfall (ir, sampleRate, sliceMs, spanMs);
    waterfall->setData (data.slices, data.freqs, data.sliceMs);
    statusLabel.setText (waterfallStatusText (data), juce::dontSendNotification);
}

void WaterfallPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void WaterfallPanel::resized ()
{
    const int w = getWidth ();
    const int h = getHeight ();
    const int a = w < 13 ? 0 : w - 12;

    // Control row: each control fills its slot less 2 px on every side; slots run out with the width.
    juce::Rectangle<int> row (6, 6, a, std::max (0, std::min (h - 12, 38)));
    refreshButton.setBounds (row.removeFromLeft (90).reduced (2));
    sliceBox.setBounds (row.removeFromLeft (90).reduced (2));
    spanBox.setBounds (row.removeFromLeft (90).reduced (2));
    phaseModeBox.setBounds (row.removeFromLeft (120).reduced (2));
    infoLabel.setBounds (row.removeFromLeft (130).reduced (2));
    statusLabel.setBounds (row.reduced (2));

    // c is the height below the 48 px control area, less a 6 px bottom margin; the spectrum takes
    // 34 % of it and the strip 34 % of the rest after a 4 px gap. With h = 654: c = 600, r = 204
    // and s = 133, and the waterfall starts at 393 with height 255, ending at 648.
    const int c = h - 54;
    const int r = (int) (0.34 * c);
    const int s = (int) (0.34 * (c - r - 4));
    spectrum->setBounds (6, 48, a, std::max (0, r));
    phaseStrip->setBounds (6, 52 + r, a, std::max (0, s));
    // The waterfall takes what is left of c, keeping the 6 px margin at the bottom.
    waterfall->setBounds (6, 56 + r + s, a, std::max (0, c - r - s - 8));
}
