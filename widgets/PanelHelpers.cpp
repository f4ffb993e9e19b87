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
    const double q = std::clamp (percent / 100.0, 0.0, 1.0);
    const float gain = (float) (q * q);
    if (!(gain > 0.0f))
        return -100.0f;
    return std::max (20.0f * std::log10 (gain), -100.0f);
}

double gainToPercent (double linearGain)
{
    return std::clamp (100.0 * std::sqrt (std::max (linearGain, 0.0)), 0.0, 100.0);
}

juce::String levelPercentText (double percent)
{
    const int whole = (int) percent;
    const float db = percentToDb (percent);
    if (db <= -99.0f)
        return juce::String (whole) + "%  mute";
    return juce::String (whole) + "%  " + juce::String (db, 1) + " dB";
}
