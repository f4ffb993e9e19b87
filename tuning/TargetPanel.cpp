/*
 * Keeps the target page's curve in step with its controls. The curve box, the tilt slider and, for
 * the custom curve, the 31-band editor each end in rebuildTargetCurve, which recomputes curveDb on
 * the fixed grid and redraws the chart overlay. applyCurve hands the current curve to
 * onCurveApplied. resized shows the editor and its Reset button only while the custom id is
 * selected.
 */
#include "tuning/TargetPanel.h"

#include "tuning/TargetCurves.h"

#include <cmath>

// curveFreqs is a copy of the shared grid, so the page passes its own vector on.
TargetPanel::TargetPanel (AudioEngine& e) : engine (e), curveFreqs (targetCurveGrid ())
{
    chart = std::make_unique<SpectrumDisplay> ();
    chart->setSampleRate (48000.0);
    chart->setFftSize (16384);
    chart->setDbRange (-20.0f, 20.0f);
    addAndMakeVisible (*chart);

    // Items carry the formula's id; the list order is not the id order.
    curveBox.addItem ("Harman In-Car (default)", 1);
    curveBox.addItem ("Harman In-Car 2015", 8);
    curveBox.addItem ("Harman In-Car 2018", 2);
    curveBox.addItem ("Flat", 3);
    curveBox.addItem ("House Curve (-1dB/oct)", 9);
    curveBox.addItem ("Bass Boost (+3dB)", 4);
    curveBox.addItem ("V-Shape (Smiley)", 10);
    curveBox.addItem ("Bruel & Kjaer (1974)", 5);
    curveBox.addItem ("Diffuse Field (IEC 60318-4)", 6);
    curveBox.addItem ("X Curve (ISO 2969)", 7);
    curveBox.addItem ("Custom (Editable)", customTargetCurveId);
    curveBox.setSelectedId (1, juce::dontSendNotification);
    curveBox.onChange = [this]
    {
        rebuildTargetCurve ();
        // resized shows or hides the custom editor and hands the chart the space that frees or
        // takes.
        resized ();
    };
    addAndMakeVisible (curveBox);

    tiltSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    tiltSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    tiltSlider.setRange (-3.0, 3.0, 0.1);
    // No notification here: the callback calls rebuildTargetCurve, which reads customEditor, and
    // customEditor does not exist yet.
    tiltSlider.setValue (0.0, juce::dontSendNotification);
    tiltSlider.onValueChange = [this]
    {
        // The slider's snapping can leave -1e-16 at the centre; that is no negative tilt.
        const double tilt = std::abs (tiltSlider.getValue ()) < 1.0e-6 ? 0.0 : tiltSlider.getValue ();
        tiltLabel.setText ("Tilt: " + juce::String (tilt, 1) + " dB/oct", juce::dontSendNotification);
        rebuildTargetCurve ();
    };
    addAndMakeVisible (tiltSlider);

    tiltLabel.setText ("Tilt: 0.0 dB/oct", juce::dontSendNotification);
    tiltLabel.setColour (juce::Label::textColourId, juce::Colour (0xff9a9aa2));
    addAndMakeVisible (tiltLabel);

    applyButton.onClick = [this] { applyCurve (); };
    addAndMakeVisible (applyButton);

    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xff0a84ff));
    addAndMakeVisible (statusLabel);

    customEditor = std::make_unique<EQ31Display> (31, 15.0f);
    // The band index and value are ignored; the whole curve is rebuilt from the editor's current
    // gains.
    customEditor->onChange = [this] (int, float) { rebuildTargetCurve (); };
    // Added hidden; resized makes it visible only for the custom id.
    addChildComponent (*customEditor);

    resetButton.onClick = [this] { resetCustomCurve (); };
    addChildComponent (resetButton);

    // The first curve is built last, once customEditor exists and the box holds id 1.
    rebuildTargetCurve ();
}

TargetPanel::~TargetPanel () = default;

void TargetPanel::rebuildTargetCurve ()
{
    const float tilt = (float) tiltSlider.getValue ();
    // The success flag is ignored, so for an id outside 1..11, such as 0 with nothing selected,
    // curveDb keeps its previous curve.
    buildTargetCurve (curveBox.getSelectedId (), tilt, customEditor->bandFrequencies, customEditor->gains, curveDb);
    chart->setTarget (curveFreqs, curveDb);
}

void TargetPanel::applyCurve ()
{
    if (onCurveApplied)
        onCurveApplied (curveFreqs, curveDb);
    statusLabel.setText ("Curve applied to RTA and Live EQ", juce::dontSendNotification);
}

void TargetPanel::resetCustomCurve ()
{
    customEditor->resetGains ();
    // Rebuilt explicitly so the chart follows the reset gains.
    rebuildTargetCurve ();
}

void TargetPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void TargetPanel::resized ()
{
    auto area = getLocalBounds ().reduced (6);

    auto top = area.removeFromTop (38);
    curveBox.setBounds (top.removeFromLeft (200).reduced (2));
    tiltSlider.setBounds (top.removeFromLeft (140).reduced (2));
    tiltLabel.setBounds (top.removeFromLeft (120).reduced (2));
    applyButton.setBounds (top.removeFromLeft (110).reduced (2));
    statusLabel.setBounds (top.reduced (2));
    area.removeFromTop (4);

    const bool custom = curveBox.getSelectedId () == customTargetCurveId;
    customEditor->setVisible (custom);
    resetButton.setVisible (custom);
    if (custom)
    {
        // The custom block is 190 px: a 22 px row for Reset, a 2 px gap and 166 px for the editor.
        auto block = area.removeFromTop (190);
        resetButton.setBounds (block.removeFromTop (22).removeFromLeft (80).reduced (2));
        block.removeFromTop (2);
        customEditor->setBounds (block);
        area.removeFromTop (4);
    }
    chart->setBounds (area);
}
