/*
 * Turns speaker distances into the delays to dial in so every channel lines up with the reference
 * channel, and formats those delays for the panel rows, the speed label and the CSV copy.
 * computeChannelDelays produces the numbers; the text and colour helpers only format values it
 * returned.
 */
#include "tuning/DelayCalc.h"

#include <algorithm>

const juce::StringArray& delayCalcChannelNames ()
{
    static const juce::StringArray names{"FL Tweeter",  "FL Midrange",  "FL Midwoofer", "FL Woofer",  "FR Tweeter",
                                         "FR Midrange", "FR Midwoofer", "FR Woofer",    "RL Tweeter", "RL Woofer",
                                         "RR Tweeter",  "RR Woofer",    "Sub L",        "Sub R",      "Center"};
    return names;
}

float speedOfSoundMetresPerMs (float temperatureC)
{
    // At 20 C this gives 20 * 0.606 + 331.3 = 343.42 m/s, returned as 0.34342 m/ms.
    return (temperatureC * 0.606f + 331.3f) / 1000.0f;
}

ChannelDelays computeChannelDelays (const std::vector<float>& distancesCm, int referenceIndex, float temperatureC)
{
    ChannelDelays out;
    out.speedMetresPerMs = speedOfSoundMetresPerMs (temperatureC);
    // With no rows the result carries only the speed: delaysMs stays empty and referenceIsFurthest
    // keeps its default of true.
    if (distancesCm.empty ())
        return out;

    // An out-of-range reference falls back to the nearest valid row, so -1 from a combo with
    // nothing selected becomes row 0.
    const int r = juce::jlimit (0, (int) distancesCm.size () - 1, referenceIndex);
    const float dRef = distancesCm[(size_t) r];
    const float dMax = std::max (dRef, *std::max_element (distancesCm.begin (), distancesCm.end ()));
    // Whole-centimetre sliders: the margin only absorbs rounding.
    out.referenceIsFurthest = dRef + 0.01f >= dMax;

    out.delaysMs.reserve (distancesCm.size ());
    for (float d : distancesCm)
        out.delaysMs.push_back (((dRef - d) / 100.0f) / out.speedMetresPerMs);
    return out;
}

juce::String delayRowText (float distanceCm, float delayMs)
{
    // juce::String (float) prints the general form: at most 6 significant digits, no trailing zeros.
    return juce::String (distanceCm) + " cm  |  add " + (delayMs >= 0.0f ? "+" : "") + juce::String (delayMs, 2) +
           " ms";
}

juce::uint32 delayRowColour (float delayMs)
{
    const float a = std::abs (delayMs);
    if (a < 0.5f)
        return 0xff30d158;
    if (a < 3.0f)
        return 0xffff9f0a;
    return 0xffff453a;
}

juce::String speedOfSoundText (float speedMetresPerMs, bool referenceIsFurthest)
{
    juce::String text = "Sound: " + juce::String (speedMetresPerMs * 1000.0f) + " m/s";
    if (!referenceIsFurthest)
        text << "   (pick the furthest channel as Ref -- negative delays cannot be dialled in)";
    return text;
}

juce::String delaysCsv (const juce::StringArray& names, const std::vector<float>& distancesCm,
                        const std::vector<float>& delaysMs)
{
    juce::String csv = "Channel,Distance(cm),DelayToAdd(ms)\n";
    // Rows beyond the shortest of the three inputs are left out, so no input is read past its end.
    const size_t n = std::min ({(size_t) names.size (), distancesCm.size (), delaysMs.size ()});
    for (size_t i = 0; i < n; ++i)
        csv << names[(int) i] << "," << juce::String (distancesCm[i]) << "," << juce::String (delaysMs[i], 3) << "\n";
    return csv;
}
