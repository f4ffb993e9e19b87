/*
 * Runs an impedance measurement from sweep to result. A start builds a log sweep at the device's
 * current rate and has the player capture two inputs. The Stop button, the player's completion
 * callback and stopActivity all lead to the finish step, which copies both captures and hands them
 * to a one-thread pool. The worker computes the curve and the resonance index and posts them back
 * to the message thread. Each start and each finish bumps the generation counter, so showAnalysis
 * drops any result that belongs to an older recording.
 */
#include "measure/ImpedancePanel.h"
#include "engine/AudioEngine.h"
#include "measure/ResonancePeak.h"
#include "widgets/PanelHelpers.h"

#include <algorithm>

ImpedancePanel::ImpedancePanel (AudioEngine& e) : engine (e), player (e.deviceManager, e.micInputChannel)
{
    display = std::make_unique<ImpedanceDisplay> ();
    addAndMakeVisible (*display);

    styleActionButton (measureButton);
    measureButton.onClick = [this] { startImpedanceMeasurement (); };
    addAndMakeVisible (measureButton);

    styleStopButton (stopButton);
    stopButton.onClick = [this] { finishImpedanceMeasurement (); };
    stopButton.setEnabled (false);
    addAndMakeVisible (stopButton);

    refSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    refSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    refSlider.setRange (1.0, 100.0, 0.1);
    refSlider.setValue (10.0, juce::dontSendNotification);
    // refOhms is read only when a measurement finishes, and it is copied into the job then, so
    // moving the slider during an analysis changes only later ones.
    refSlider.onValueChange = [this]
    {
        refOhms = (float) refSlider.getValue ();
        refLabel.setText ("R_ref: " + juce::String (refSlider.getValue (), 1) + " Ohm", juce::dontSendNotification);
    };
    addAndMakeVisible (refSlider);

    // setValue with dontSendNotification does not run onValueChange, so the first label text is
    // written by hand to match the starting value of 10.0.
    refLabel.setText ("R_ref: 10.0 Ohm", juce::dontSendNotification);
    refLabel.setColour (juce::Label::textColourId, juce::Colour (0xff9a9aa2));
    addAndMakeVisible (refLabel);

    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xff6e6e76));
    addAndMakeVisible (statusLabel);

    resultLabel.setColour (juce::Label::textColourId, juce::Colour (0xff0a84ff));
    resultLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    addAndMakeVisible (resultLabel);

    // Input 1 is the loudspeaker, input 2 the reference resistor, whatever the microphone input is.
    player.setCaptureInputs ({0, 1});
    // A sweep that plays to its end is analysed without pressing Stop, through the same path as
    // the button.
    player.onComplete = [this] { finishImpedanceMeasurement (); };
}

ImpedancePanel::~ImpedancePanel ()
{
    player.stop ();
    // Removing the jobs with a timeout of -1 waits until a running job ends. Callbacks already
    // queued by callAsync then find the SafePointer null.
    analysisPool.removeAllJobs (true, -1);
}

void ImpedancePanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void ImpedancePanel::resized ()
{
    auto area = getLocalBounds ().reduced (6);
    // The bottom strip is 76 px: a 34 px row of controls, and the rest for the result line.
    auto strip = area.removeFromBottom (76);
    display->setBounds (area);
    auto row = strip.removeFromTop (34);
    measureButton.setBounds (row.removeFromLeft (90).reduced (2));
    stopButton.setBounds (row.removeFromLeft (72).reduced (2));
    refSlider.setBounds (row.removeFromLeft (130).reduced (2));
    refLabel.setBounds (row.removeFromLeft (140).reduced (2));
    statusLabel.setBounds (row.reduced (2));
    resultLabel.setBounds (strip.reduced (2));
}

void ImpedancePanel::startImpedanceMeasurement ()
{
    // A second start while a sweep is playing is ignored.
    if (measuring)
        return;
    // Attaching first refreshes the device's sample rate, so the sweep is built at the rate it plays.
    player.attach ();
    sampleRate = player.getSampleRate ();
    sweep = makeLogSweep (sampleRate, 2000, 20.0, 20000.0);
    // The capture is the sweep plus 0.3 s of tail, so the system's delay and decay are recorded;
    // at 48000 Hz the tail adds 14400 samples.
    const int captureLength = (int) sweep.sweep.size () + (int) (0.3 * sampleRate);
    player.begin (sweep.sweep, 0.5f, captureLength);

    measuring = true;
    ++generation; // an analysis still on its way belongs to the previous recording
    // A start while an analysis is on the worker also hides that analysis, since the generation
    // has moved on.
    analysing = false;
    measureButton.setEnabled (false);
    stopButton.setEnabled (true);
    statusLabel.setText ("Measuring impedance...", juce::dontSendNotification);
}

void ImpedancePanel::showNoReference ()
{
    statusLabel.setText ("Needs 2 input channels: CH1 = speaker, CH2 = across R_ref", juce::dontSendNotification);
    resultLabel.setText ("No reference channel -- cannot compute impedance", juce::dontSendNotification);
}

void ImpedancePanel::finishImpedanceMeasurement ()
{
    // This also runs on an idle page through stopActivity; it then copies and analyses the last
    // recording again.
    player.stop ();
    measuring = false;
    measureButton.setEnabled (true);
    stopButton.setEnabled (false);

    auto speaker = player.copyCapture (0);
    auto reference = player.copyCapture (1);
    // The counter is bumped before the early returns, so a pending analysis is discarded even when
    // this recording fails.
    const int thisGeneration = ++generation;
    if (speaker.empty ())
    {
        analysing = false;
        statusLabel.setText ("No input signal recorded -- check the input device and channels",
                             juce::dontSendNotification);
        resultLabel.setText ({}, juce::dontSendNotification);
        return;
    }
    // With one input the player records input 1 on both channels.
    if (player.getInputsPresent () < 2 || reference.empty ())
    {
        analysing = false;
        showNoReference ();
        return;
    }

    // Two transforms of up to 2^18 points and a curve of a hundred thousand points: on the worker.
    analysing = true;
    juce::Component::SafePointer<ImpedancePanel> safe (this);
    // The captures are moved into the job, and the sweep length, rate and resistor value are
    // copied, so the worker reads no panel member while the page may change them.
    analysisPool.addJob (
        [safe, thisGeneration, speaker = std::move (speaker), reference = std::move (reference),
         length = (int) sweep.sweep.size (), rate = sampleRate, ohms = refOhms]
        {
            auto curve = computeImpedanceCurve (speaker, reference, length, rate, ohms);
            const int resonance = findResonanceOnLogGrid (curve.freqs, curve.zOhms);
            juce::MessageManager::callAsync (
                [safe, thisGeneration, curve = std::move (curve), resonance]
                {
                    // The SafePointer is null once the panel is deleted, so a late result is
                    // dropped.
                    if (auto* page = safe.getComponent ())
                        page->showAnalysis (thisGeneration, curve, resonance);
                });
        });
}

void ImpedancePanel::showAnalysis (int analysedGeneration, const ImpedanceCurve& curve, int resonance)
{
    // Only the analysis of the newest finish is shown.
    if (analysedGeneration != generation)
        return;
    analysing = false;
    // An empty analysis leaves both labels as they were.
    if (curve.samplesAnalysed == 0)
        return;
    // A silent reference input would divide by nothing and read a huge or a flat impedance.
    if (curve.referencePeakDbfs < silentReferenceDbfs)
    {
        showNoReference ();
        return;
    }

    display->setData (curve.freqs, curve.zOhms, curve.phaseDeg);
    // Z_min is taken over the whole curve, including the ends of the swept range.
    const float zMin = curve.zOhms.empty () ? 0.0f : *std::min_element (curve.zOhms.begin (), curve.zOhms.end ());
    // resonance is an index into curve.freqs, or -1 when findResonanceOnLogGrid found no peak.
    juce::String text = resonance >= 0 ? "Fs = " + juce::String (curve.freqs[(size_t) resonance], 1) + " Hz"
                                       : juce::String ("Fs: no resonance in the swept range");
    text << "  |  Z_min = " << juce::String (zMin, 1) << " Ohm";
    resultLabel.setText (text, juce::dontSendNotification);
    statusLabel.setText ("Done", juce::dontSendNotification);
}
