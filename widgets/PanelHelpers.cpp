/*
 * Shared, stateless helpers. They colour the start/stop, action and stop buttons, convert between
 * the square-law level fader's percent, gain and dB, and fill and decode the output-choice combo
 * box.
 */
#include "widgets/PanelHelpers.h"

#include <algorithm>
#include <cmath>

namespace
{
void setButtonColours (juce::TextButton& b, juce::uint32 off, juce::uint32 on)
{
    b.setColour (juce::TextButton::buttonColourId, juce::Colour (off));
    b.setColour (juce::TextButton::buttonOnColourId, juce::Colour (on));
    b.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    b.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    b.repaint ();
}
} // namespace

void styleStartStopButton (juce::TextButton& button)
{
    // Toggling makes the on colour, red, show while the button is down.
    button.setClickingTogglesState (true);
    setButtonColours (button, 0xff30d158, 0xffff453a);
}

void styleActionButton (juce::TextButton& button)
{
    setButtonColours (button, 0xff30d158, 0xff30d158);
}

void styleStopButton (juce::TextButton& button)
{
    setButtonColours (button, 0xffff453a, 0xffff453a);
}

float percentToDb (double percent)
{
    // At 50%, q is 0.5 and the gain is 0.25, which is -12.04 dB. The negated test also sends 0%
    // and a NaN percent to -100.
    const double q = std::clamp (percent / 100.0, 0.0, 1.0);
    const float gain = (float) (q * q);
    if (!(gain > 0.0f))
        return -100.0f;
    return std::max (20.0f * std::log10 (gain), -100.0f);
}

double gainToPercent (double linearGain)
{
    // This is the inverse of percentToDb: a gain of 0.25 gives sqrt 0.5, or 50%. Negative gains
    // count as 0, and gains above 1 cap at 100.
    return std::clamp (100.0 * std::sqrt (std::max (linearGain, 0.0)), 0.0, 100.0);
}

juce::String levelPercentText (double percent)
{
    const int whole = (int) percent;
    const float db = percentToDb (percent);
    // -99 dB corresponds to about 0.34%, so anything below that reads as mute.
    if (db <= -99.0f)
        return juce::String (whole) + "%  mute";
    return juce::String (whole) + "%  " + juce::String (db, 1) + " dB";
}

void fillOutputChoiceBox (juce::ComboBox& box)
{
    box.clear (juce::dontSendNotification);
    box.addItem ("Out: All", 1);
    for (int i = 1; i <= 8; ++i)
        box.addItem ("Out: " + juce::String (i), i + 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setTooltip (juce::String::fromUTF8 ("테스트 신호를 인터페이스의 어느 출력으로 내보낼지 고릅니다.\n"
                                            "All = 모든 출력으로 동시에. 1~8 = 그 출력 하나로만.\n"
                                            "채널을 하나씩 재려면 그 스피커가 연결된 출력 번호를 고르세요."));
}

int outputIndexForChoiceId (int id)
{
    // For example, id 3 ("Out: 2") gives index 1. An id of 0, which means no selection, also gives
    // -1.
    return id <= 1 ? -1 : id - 2;
}
