/*
 * Shows the delay calculator, with one distance slider per channel, a temperature slider and a
 * reference combo, each of which reruns recalculateDelays. That method gathers the stored row
 * distances, calls computeChannelDelays, and writes every row's text and colour plus the speed
 * label. The CSV copy reads the delays stored by the last run, so it matches what the rows show.
 */
#include "tuning/DelayCalcPanel.h"

#include "tuning/DelayCalc.h"

DelayCalcPanel::DelayCalcPanel (AudioEngine& e) : engine (e)
{
    const juce::Colour secondary (0xff9a9aa2);

    temperatureSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    temperatureSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    temperatureSlider.setRange (-20.0, 60.0, 0.5);
    // The speed text set here never carries the reference hint, but recalculateDelays rewrites the
    // label right after with the real referenceIsFurthest flag.
    temperatureSlider.onValueChange = [this]
    {
        const float t = (float) temperatureSlider.getValue ();
        temperatureLabel.setText ("Temp: " + juce::String (t, 1) + " C", juce::dontSendNotification);
        speedLabel.setText (speedOfSoundText (speedOfSoundMetresPerMs (t), true), juce::dontSendNotification);
        recalculateDelays ();
    };
    // The handler is attached first so the queued notification reaches it. The value itself
    // changes at once, so the recalculation at the end of the constructor already reads 20 C.
    temperatureSlider.setValue (20.0, juce::sendNotificationAsync);
    addAndMakeVisible (temperatureSlider);

    // These texts stand until the queued temperature notification runs the handler.
    temperatureLabel.setText ("Temp: 20.0 C", juce::dontSendNotification);
    temperatureLabel.setColour (juce::Label::textColourId, secondary);
    addAndMakeVisible (temperatureLabel);

    speedLabel.setText ("Sound: 343 m/s", juce::dontSendNotification);
    speedLabel.setColour (juce::Label::textColourId, juce::Colour (0xff0a84ff));
    addAndMakeVisible (speedLabel);

    const auto& names = delayCalcChannelNames ();
    for (int i = 0; i < names.size (); ++i)
        referenceBox.addItem (names[i], i + 1);
    referenceBox.setSelectedId (1, juce::dontSendNotification);
    referenceBox.onChange = [this] { recalculateDelays (); };
    addAndMakeVisible (referenceBox);

    calculateButton.onClick = [this] { recalculateDelays (); };
    addAndMakeVisible (calculateButton);
    copyButton.onClick = [this] { copyDelaysAsCsv (); };
    addAndMakeVisible (copyButton);

    // Rows are sized once here. The slider lambdas capture the row index, not a reference, and
    // look the row up on each change.
    rows.resize ((size_t) names.size ());
    for (size_t i = 0; i < rows.size (); ++i)
    {
        auto& row = rows[i];
        row.name = names[(int) i];
        // This gives 100, 105 and so on up to 170 cm for the fifteen rows.
        row.distance = 100.0f + 5.0f * (float) i;

        row.distanceSlider = std::make_unique<juce::Slider> ();
        auto& slider = *row.distanceSlider;
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0.0, 500.0, 1.0);
        slider.onValueChange = [this, i]
        {
            rows[i].distance = (float) rows[i].distanceSlider->getValue ();
            recalculateDelays ();
        };
        // The notification is queued rather than sent now, because a synchronous call would run
        // recalculateDelays while later rows still have no value label.
        slider.setValue (row.distance, juce::sendNotificationAsync);
        addAndMakeVisible (slider);

        row.nameLabel = std::make_unique<juce::Label> ();
        row.nameLabel->setText (row.name, juce::dontSendNotification);
        row.nameLabel->setColour (juce::Label::textColourId, secondary);
        addAndMakeVisible (*row.nameLabel);

        row.valueLabel = std::make_unique<juce::Label> ();
        row.valueLabel->setFont (juce::Font (juce::Font::getDefaultMonospacedFontName (), "Regular", 10.5f));
        addAndMakeVisible (*row.valueLabel);
    }

    // Runs only once every row has its labels, using the row.distance values set above instead of
    // waiting for the queued slider notifications.
    recalculateDelays ();
}

DelayCalcPanel::~DelayCalcPanel () = default;

void DelayCalcPanel::recalculateDelays ()
{
    std::vector<float> distances;
    for (const auto& row : rows)
        distances.push_back (row.distance);

    const auto result =
        computeChannelDelays (distances, referenceBox.getSelectedId () - 1, (float) temperatureSlider.getValue ());
    for (size_t i = 0; i < rows.size (); ++i)
    {
        auto& row = rows[i];
        // delaysMs has one entry per row because the distances were taken from the same rows.
        row.delay = result.delaysMs[i];
        row.valueLabel->setText (delayRowText (row.distance, row.delay), juce::dontSendNotification);
        row.valueLabel->setColour (juce::Label::textColourId, juce::Colour (delayRowColour (row.delay)));
    }
    speedLabel.setText (speedOfSoundText (result.speedMetresPerMs, result.referenceIsFurthest),
                        juce::dontSendNotification);
    repaint ();
}

// Uses the distances kept by the slider handlers and the delays stored by the last recalculation,
// not the slider positions read afresh.
juce::String DelayCalcPanel::delaysCsvText () const
{
    juce::StringArray names;
    std::vector<float> distances, delays;
    for (const auto& row : rows)
    {
        names.add (row.name);
        distances.push_back (row.distance);
        delays.push_back (row.delay);
    }
    return delaysCsv (names, distances, delays);
}

void DelayCalcPanel::copyDelaysAsCsv ()
{
    juce::SystemClipboard::copyTextToClipboard (delaysCsvText ());
}

void DelayCalcPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
    g.setColour (juce::Colour (0xff1c1c1e));
    // jmax keeps the card size from going negative when the panel is under 8 px wide or tall.
    g.fillRoundedRectangle (4.0f, 4.0f, (float) juce::jmax (0, getWidth () - 8),
                            (float) juce::jmax (0, getHeight () - 8), 16.0f);
}

void DelayCalcPanel::resized ()
{
    auto area = getLocalBounds ().reduced (8);

    auto strip = area.removeFromTop (36);
    const auto place = [&strip] (juce::Component& c, int width)
    { c.setBounds (strip.removeFromLeft (width).reduced (2)); };
    place (calculateButton, 90);
    place (copyButton, 72);
    place (temperatureSlider, 120);
    place (temperatureLabel, 100);
    // The speed text with its hint runs to 94 characters, far beyond 110 px: the label takes the
    // width the strip would otherwise leave empty (518 px at the default page width), at least 110.
    place (speedLabel, juce::jmax (110, strip.getWidth () - 110 - 150));
    place (referenceBox, 150);
    area.removeFromTop (4);

    // Each row gets one fifteenth of the height, one share for each table row, but at least 22 px.
    // When that overflows, the jmin below gives the last rows whatever height is left, down to
    // zero.
    const int rowHeight = juce::jmax (22, area.getHeight () / 15);
    for (auto& row : rows)
    {
        auto r = area.removeFromTop (juce::jmin (area.getHeight (), rowHeight));
        const auto cell = [&r] (int width)
        {
            auto c = r.removeFromLeft (width);
            // A cell under 3 px tall gets zero height instead of being shrunk by 1 px on each
            // side.
            return c.getHeight () < 3 ? c.withHeight (0) : c.reduced (1);
        };
        row.nameLabel->setBounds (cell (130));
        row.distanceSlider->setBounds (cell (180));
        // The value label takes all the width left after the 130 px name cell and the 180 px
        // slider cell.
        row.valueLabel->setBounds (cell (r.getWidth ()));
    }
}
