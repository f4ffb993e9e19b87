#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Round 0..100 score dial: red, orange and green bands over a 270-degree
// scale, a needle in the score's colour, the number and the caption. Without
// a score it shows a dimmed dial, "--" and "신호 없음".
class HarmanGaugeComponent : public juce::Component
{
public:
    HarmanGaugeComponent () = default;

    void setScore (float newScore);
    void clearScore ();

    float getScore () const { return score; }
    bool getHasScore () const { return hasScore; }

    // Angle of a value, clockwise from straight up: 0 at 135 degrees, 100 at 405.
    static float angleForValue (float value);
    static juce::Colour colourForScore (float value);

    void paint (juce::Graphics&) override;

private:
    float score = 0.0f;
    bool hasScore = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmanGaugeComponent)
};
