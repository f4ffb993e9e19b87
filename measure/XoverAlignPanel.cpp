/*
 * Builds the crossover-alignment page and recomputes it from stored measurements.
 * refreshAlignChannels pulls the list and refills both selectors. updateAlignChart turns the
 * selected pair, the delay slider and the invertB flag into four level curves, the overlap band
 * and a result line. autoAlign searches the band for the best delay and polarity, writes them back
 * into the controls and redraws. Each control's callback ends in updateAlignChart, so the chart
 * follows the selectors, the slider and invertB.
 */
#include "measure/XoverAlignPanel.h"

#include "widgets/PanelHelpers.h"

#include <cmath>

namespace
{
// The literals hold UTF-8 bytes for the Korean labels, and fromUTF8 decodes them as UTF-8 instead
// of as plain ASCII.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Both edges are truncated to whole hertz, so a band of 812.7 to 1530.2 Hz reads "812~1530 Hz".
juce::String bandText (const OverlapBand& band)
{
    return juce::String ((int) band.loHz) + "~" + juce::String ((int) band.hiHz) + " Hz";
}
} // namespace

XoverAlignPanel::XoverAlignPanel ()
{
    channelACombo.onChange = [this] { updateAlignChart (); };
    channelBCombo.onChange = [this] { updateAlignChart (); };
    addAndMakeVisible (channelACombo);
    addAndMakeVisible (channelBCombo);

    refreshButton.setButtonText (utf8 ("채널 새로고침"));
    refreshButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2c2c2e));
    refreshButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff9a9aa2));
    refreshButton.onClick = [this] { refreshAlignChannels (); };
    addAndMakeVisible (refreshButton);

    autoAlignButton.setButtonText ("Auto Align");
    styleActionButton (autoAlignButton);
    autoAlignButton.onClick = [this] { autoAlign (); };
    addAndMakeVisible (autoAlignButton);

    polarityButton.setButtonText (utf8 ("B 극성 반전"));
    // The button does not flip itself. The click handler flips invertB and mirrors it into the
    // toggle state, so the flag and the button stay in step.
    polarityButton.setClickingTogglesState (false);
    polarityButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2c2c2e));
    polarityButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffff453a));
    polarityButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff9a9aa2));
    polarityButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    polarityButton.onClick = [this]
    {
        invertB = !invertB;
        polarityButton.setToggleState (invertB, juce::dontSendNotification);
        updateAlignChart ();
    };
    addAndMakeVisible (polarityButton);

    delayLabel.setText (utf8 ("B 채널 지연"), juce::dontSendNotification);
    delayLabel.setColour (juce::Label::textColourId, juce::Colour (0xff9a9aa2));
    delayLabel.setFont (juce::Font (11.5f, juce::Font::bold));
    addAndMakeVisible (delayLabel);

    delaySlider.setSliderStyle (juce::Slider::LinearHorizontal);
    // B's delay can be set from −5 to +5 ms in 0.01 ms steps.
    delaySlider.setRange (-5.0, 5.0, 0.01);
    delaySlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 80, 22);
    delaySlider.setTextValueSuffix (" ms");
    delaySlider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    delaySlider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff2c2c2e));
    delaySlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff38383a));
    delaySlider.setValue (0.0, juce::sendNotificationAsync);
    delaySlider.onValueChange = [this] { updateAlignChart (); };
    addAndMakeVisible (delaySlider);

    resultLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    resultLabel.setFont (juce::Font (13.0f, juce::Font::bold));
    addAndMakeVisible (resultLabel);

    helpLabel.setColour (juce::Label::textColourId, juce::Colour (0xff6e6e76));
    helpLabel.setFont (juce::Font (11.5f));
    helpLabel.setJustificationType (juce::Justification::topLeft);
    helpLabel.setText (
        utf8 ("두 유닛의 응답이 겹치는 대역(파란 띠)에서 합이 최대가 되는 지연·극성을 찾습니다. 결과 값을 "
              "차량 DSP의 해당 채널에 그대로 입력하세요."),
        juce::dontSendNotification);
    addAndMakeVisible (helpLabel);

    chart = XoverAlignChart::create ();
    addAndMakeVisible (*chart);
}

void XoverAlignPanel::visibilityChanged ()
{
    // The list is pulled again each time the page becomes visible, so channels measured elsewhere
    // appear without pressing refresh.
    if (isVisible ())
        refreshAlignChannels ();
}

void XoverAlignPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void XoverAlignPanel::resized ()
{
    // From the top: a 6 px margin, a 38 px row of selectors and buttons, and a 30 px row with the
    // delay label, slider and result text. A 4 px gap follows, then the chart, with the help text
    // in the bottom 34 px.
    auto area = getLocalBounds ().reduced (6);

    auto top = area.removeFromTop (38);
    channelACombo.setBounds (top.removeFromLeft (150).reduced (2));
    channelBCombo.setBounds (top.removeFromLeft (150).reduced (2));
    refreshButton.setBounds (top.removeFromLeft (120).reduced (2));
    autoAlignButton.setBounds (top.removeFromLeft (110).reduced (2));
    polarityButton.setBounds (top.removeFromLeft (110).reduced (2));

    auto second = area.removeFromTop (30);
    delayLabel.setBounds (second.removeFromLeft (90).reduced (2, 0));
    delaySlider.setBounds (second.removeFromLeft (320).reduced (2, 0));
    resultLabel.setBounds (second.reduced (8, 0));

    area.removeFromTop (4);
    helpLabel.setBounds (area.removeFromBottom (34).reduced (4, 0));
    chart->setBounds (area);
}

XoverAlignPanel::AlignResponse XoverAlignPanel::buildAlignResponse (const Measured& m)
{
    // The :: prefix reaches the free function of the same name; unqualified, the name would find
    // this static member and recurse.
    return ::buildAlignResponse (m.magDb, m.phaseDeg, m.sampleRate);
}

float XoverAlignPanel::overlapSumLevel (const AlignResponse& a, const AlignResponse& b, float delayMs, bool invert,
                                        float loHz, float hiHz)
{
    return ::overlapSumLevel (a, b, delayMs, invert, loHz, hiHz);
}

// Combo IDs are channel index + 1, and 0 means nothing is selected. Example: with 3 channels, IDs
// 3 and 1 give indexA 2 and indexB 0, while equal IDs or an ID above 3 give false.
bool XoverAlignPanel::selectedPair (int& indexA, int& indexB) const
{
    const int idA = channelACombo.getSelectedId (), idB = channelBCombo.getSelectedId ();
    const int n = (int) measured.size ();
    if (idA < 1 || idB < 1 || idA > n || idB > n || idA == idB)
        return false;
    indexA = idA - 1;
    indexB = idB - 1;
    return true;
}

void XoverAlignPanel::refreshAlignChannels ()
{
    // The texts are read before the selectors are cleared, because clearing empties them.
    const auto previousA = channelACombo.getText (), previousB = channelBCombo.getText ();
    // Without a provider the list becomes empty, and both selectors end up without items.
    measured = getMeasurements ? getMeasurements () : std::vector<Measured> ();

    channelACombo.clear (juce::dontSendNotification);
    channelBCombo.clear (juce::dontSendNotification);
    for (size_t i = 0; i < measured.size (); ++i)
        if (measured[i].name.isNotEmpty ()) // a nameless channel keeps its position but gets no item
        {
            // IDs start at 1 because a JUCE ComboBox treats ID 0 as no selection.
            channelACombo.addItem (measured[i].name, (int) i + 1);
            channelBCombo.addItem (measured[i].name, (int) i + 1);
        }

    // With fewer than two channels nothing is selected, and updateAlignChart then asks for more
    // measured channels.
    if (measured.size () >= 2)
    {
        // The channels chosen before stay chosen by name, wherever they moved in the list.
        int idA = 1, idB = 2;
        for (size_t i = 0; i < measured.size (); ++i)
        {
            if (previousA.isNotEmpty () && measured[i].name == previousA)
                idA = (int) i + 1;
            if (previousB.isNotEmpty () && measured[i].name == previousB)
                idB = (int) i + 1;
        }
        // dontSendNotification keeps onChange from redrawing for each selector; the single
        // updateAlignChart call below redraws once.
        channelACombo.setSelectedId (idA, juce::dontSendNotification);
        channelBCombo.setSelectedId (idB, juce::dontSendNotification);
    }
    updateAlignChart ();
}

void XoverAlignPanel::updateAlignChart ()
{
    int ia = 0, ib = 0;
    // Without a valid pair the chart is cleared. The label then says whether a different channel
    // must be chosen or more channels measured.
    if (!selectedPair (ia, ib))
    {
        chart->setCurves ({});
        resultLabel.setText (measured.size () >= 2 ? utf8 ("서로 다른 두 채널을 선택하세요.")
                                                   : utf8 ("Time Alignment에서 두 개 이상의 채널을 측정하세요."),
                             juce::dontSendNotification);
        return;
    }
    const auto a = buildAlignResponse (measured[(size_t) ia]);
    const auto b = buildAlignResponse (measured[(size_t) ib]);
    // An empty response leaves the previous chart and text as they were.
    if (a.freqsHz.empty () || b.freqsHz.empty ())
        return;

    const float delay = (float) delaySlider.getValue ();
    const float s = invertB ? -1.0f : 1.0f;
    const auto band = findOverlapBand (a, b);

    constexpr float twoPi = 2.0f * 3.14159265358979323846f;
    // Only a's bin count is used, and b is indexed with the same i, so both responses must lie on
    // one frequency grid.
    const size_t n = a.freqsHz.size ();
    std::vector<float> levelA (n), levelB (n), corrected (n), plain (n);
    for (size_t i = 0; i < n; ++i)
    {
        const float f = a.freqsHz[i];
        const auto pa = std::polar (a.magnitude[i], a.phaseRad[i]);
        const auto pb = std::polar (b.magnitude[i], b.phaseRad[i]);
        // A delay of τ ms turns B's phase by 2π·f·τ/1000 radians. At 1000 Hz and 0.5 ms that is π,
        // half a cycle, which equals a polarity flip at that frequency.
        const auto pbShifted = std::polar (b.magnitude[i], b.phaseRad[i] - f * twoPi * delay * 0.001f);
        // The 1e-9 floor keeps log10 finite at zero magnitude, so such a bin reads −180 dB.
        levelA[i] = 20.0f * std::log10 (a.magnitude[i] + 1e-9f);
        levelB[i] = 20.0f * std::log10 (b.magnitude[i] + 1e-9f);
        corrected[i] = 20.0f * std::log10 (std::abs (pa + s * pbShifted) + 1e-9f);
        // plain is the sum with no delay and no inversion, the reference drawn beside the
        // corrected sum.
        plain[i] = 20.0f * std::log10 (std::abs (pa + pb) + 1e-9f);
    }

    std::vector<XoverAlignChart::Curve> curves;
    curves.push_back ({a.freqsHz, std::move (plain), 0x8c6e6e76, utf8 ("보정 전 합"), 1.2f});
    curves.push_back ({a.freqsHz, std::move (levelA), 0xff64d2ff, measured[(size_t) ia].name, 1.5f});
    curves.push_back ({a.freqsHz, std::move (levelB), 0xffff9f0a, measured[(size_t) ib].name, 1.5f});
    curves.push_back ({a.freqsHz, std::move (corrected), 0xff30d158, utf8 ("합산"), 2.6f});
    chart->setCurves (std::move (curves));
    // The band is passed even when it is unusable; the chart shades it only when hiHz > loHz > 0.
    chart->setOverlapBand (band.loHz, band.hiHz);

    if (band.usable ())
    {
        // The gain compares the band level at the current delay and polarity with the level at
        // zero delay and normal polarity.
        const float current = overlapSumLevel (a, b, delay, invertB, band.loHz, band.hiHz);
        const float uncorrected = overlapSumLevel (a, b, 0.0f, false, band.loHz, band.hiHz);
        auto text = utf8 ("겹침 대역 ") + bandText (band) + utf8 ("      현재 설정 합산 이득 ") +
                    juce::String (sumGainDb (current, uncorrected), 1) + " dB";
        if (invertB)
            text += utf8 ("  (B 극성 반전)");
        resultLabel.setText (text, juce::dontSendNotification);
    }
    else
    {
        resultLabel.setText (
            utf8 ("두 채널이 겹치는 대역이 없습니다 — 크로스오버가 서로 떨어져 있으면 정합할 것이 없습니다."),
            juce::dontSendNotification);
    }
}

void XoverAlignPanel::autoAlign ()
{
    int ia = 0, ib = 0;
    // autoAlign makes the same pair and response checks as updateAlignChart, but fails silently.
    if (!selectedPair (ia, ib))
        return;
    const auto a = buildAlignResponse (measured[(size_t) ia]);
    const auto b = buildAlignResponse (measured[(size_t) ib]);
    if (a.freqsHz.empty () || b.freqsHz.empty ())
        return;

    const auto band = findOverlapBand (a, b);
    if (!band.usable ())
    {
        resultLabel.setText (utf8 ("겹치는 대역이 없어 자동 정합을 할 수 없습니다."), juce::dontSendNotification);
        return;
    }

    const auto best = searchAlignment (a, b, band.loHz, band.hiHz);
    invertB = best.inverted;
    polarityButton.setToggleState (invertB, juce::dontSendNotification);
    // dontSendNotification keeps the slider from redrawing on its own. updateAlignChart runs once
    // below, with both new values in place.
    delaySlider.setValue (best.delayMs, juce::dontSendNotification);
    updateAlignChart ();

    // The text is set after updateAlignChart, replacing the line it wrote. Non-negative gains get
    // a leading "+", as in "+3.2 dB".
    const float gain = sumGainDb (best.level, overlapSumLevel (a, b, 0.0f, false, band.loHz, band.hiHz));
    resultLabel.setText (
        utf8 ("권장: ") + measured[(size_t) ib].name + utf8 (" 에 지연 ") + juce::String (best.delayMs, 2) + " ms" +
            (best.inverted ? utf8 (" + 극성 반전") : utf8 (" (극성 그대로)")) + utf8 ("   →  겹침 대역 ") +
            bandText (band) + utf8 (" 합산 ") + (gain >= 0.0f ? "+" : "") + juce::String (gain, 1) + " dB",
        juce::dontSendNotification);
}
