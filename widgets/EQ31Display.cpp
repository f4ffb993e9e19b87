/*
 * Turns a row of band gains into a strip that can be edited with the mouse. Two ChartAxis helpers
 * are rebuilt from the current size on every call: band columns run between 52-pixel side margins,
 * and gains between 12-pixel end margins. Press, drag, double-click and wheel each find the band
 * under the pointer with bandAtX and pass the new gain to setBandGain, which stores it, calls
 * onChange and repaints. setGains and resetGains change the numbers silently. A drag relies on
 * mouseDown having recorded the band, the start y and the start gain.
 */
#include "widgets/EQ31Display.h"

#include "engine/OutputChain.h"
#include "widgets/ChartAxis.h"

#include <algorithm>
#include <cmath>

namespace
{
// The left margin also holds the dB labels, drawn 30 pixels wide from x = 2.
constexpr float sideMargin = 52.0f;
constexpr float endMargin = 12.0f;

const juce::Colour background{0xff121214};
const juce::Colour accent{0xff0a84ff};
const juce::Colour labelColour{0xff6e6e76};

// Band i occupies the value span [i, i + 1). With 31 bands and a width of 500, pixels 52..448 give
// each band about 12.77 pixels.
ChartAxis bandAxis (int numBands, float width)
{
    return ChartAxis::linear (0.0f, (float) numBands, sideMargin, width - sideMargin);
}

ChartAxis gainAxis (float maxDb, float height)
{
    // +maxDb 12 px below the top, -maxDb 12 px above the bottom.
    return ChartAxis::linear (-maxDb, maxDb, height - endMargin, endMargin);
}
} // namespace

// A zero or negative band count gives an empty gains vector, and every mouse handler then returns
// early.
EQ31Display::EQ31Display (int bands, float limitDb)
    : numBands (bands), maxDb (limitDb), bandFrequencies (makeBandFrequencies (bands)),
      gains ((size_t) std::max (bands, 0), 0.0f)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

EQ31Display::~EQ31Display () = default;

void EQ31Display::setGains (const std::vector<float>& newGains)
{
    // A vector of the wrong length leaves the old gains in place, with no repaint.
    if ((int) newGains.size () != numBands)
        return;
    gains = newGains;
    repaint ();
}

void EQ31Display::resetGains ()
{
    std::fill (gains.begin (), gains.end (), 0.0f);
    repaint ();
}

float EQ31Display::xForBand (int band) const
{
    // The 0.5 puts the point at the column's centre. In the 31-band, 500-pixel example, band 0
    // sits at about 58.4.
    return bandAxis (numBands, (float) getWidth ()).toPixel ((float) band + 0.5f);
}

int EQ31Display::bandAtX (float x) const
{
    // The cast truncates toward zero, so a pointer in the left margin maps to band 0 and one in
    // the right margin is clamped to the last band. The max with 0 keeps the clamp bounds ordered
    // when there are no bands.
    const int band = (int) bandAxis (numBands, (float) getWidth ()).toValue (x);
    return std::clamp (band, 0, std::max (numBands - 1, 0));
}

float EQ31Display::yForGain (float gainDb) const
{
    return gainAxis (maxDb, (float) getHeight ()).toPixel (gainDb);
}

// 16000 Hz gives "16.000", which trims to "16." and then to "16", so the label is "16k". 1600 Hz
// takes the one-decimal branch and gives "1.6k", and 31.5 Hz truncates to "31".
juce::String EQ31Display::frequencyLabel (float hz)
{
    if (hz >= 1000.0f)
    {
        const float k = hz / 1000.0f;
        if (k < 10.0f)
            return juce::String (k, 1) + "k";
        auto text = juce::String (k, 3);
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
        return text + "k";
    }
    return juce::String ((int) hz);
}

void EQ31Display::setBandGain (int band, float gainDb)
{
    // There is no range check or clamping here: callers pass a band from bandAtX or a checked
    // dragBand, and they clamp the gain themselves.
    gains[(size_t) band] = gainDb;
    if (onChange)
        onChange (band, gainDb);
    repaint ();
}

void EQ31Display::mouseDown (const juce::MouseEvent& e)
{
    if (numBands <= 0)
        return;
    dragBand = bandAtX ((float) e.x);
    dragStartY = (float) e.y;
    // dragBand stays -1 until the first press, and mouseDrag's guard relies on that.
    dragStartGain = gains[(size_t) dragBand];
}

void EQ31Display::mouseDrag (const juce::MouseEvent& e)
{
    if (dragBand < 0 || dragBand >= numBands)
        return;
    // The whole height spans the full range, so the handle follows at (H - 24) / H of the pointer's speed.
    const float g = dragStartGain + (dragStartY - (float) e.y) / (float) getHeight () * 2.0f * maxDb;
    setBandGain (dragBand, std::clamp (g, -maxDb, maxDb));
}

void EQ31Display::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (numBands <= 0)
        return;
    setBandGain (bandAtX ((float) e.x), 0.0f);
}

void EQ31Display::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (numBands <= 0)
        return;
    const int band = bandAtX ((float) e.x);
    // A deltaY of 1.0 moves the gain by 0.5 dB; a positive delta raises it.
    setBandGain (band, std::clamp (gains[(size_t) band] + wheel.deltaY * 0.5f, -maxDb, maxDb));
}

void EQ31Display::paint (juce::Graphics& g)
{
    const int w = getWidth ();
    const int h = getHeight ();
    g.fillAll (background);

    g.setColour (juce::Colour (0x40ffffff));
    // The 0 dB line is brighter than the other grid lines.
    g.fillRect (0, (int) yForGain (0.0f), w, 1);

    g.setFont (juce::Font (8.5f));
    // Labels are truncated to whole numbers: with maxDb 15, the -7.5 line reads "-7dB".
    for (float gain : {-maxDb / 2.0f, -maxDb, maxDb / 2.0f, maxDb})
    {
        const int y = (int) yForGain (gain);
        g.setColour (juce::Colour (0x18ffffff));
        g.fillRect (0, y, w, 1);
        g.setColour (labelColour);
        g.drawText (juce::String ((int) gain) + "dB", 2, y - 8, 30, 16, juce::Justification::centredLeft, false);
    }

    g.setColour (juce::Colour (0x0dffffff));
    for (int i = 0; i < numBands; ++i)
        g.fillRect ((int) xForBand (i), 0, 1, h);

    // The grid is drawn before this return, so an empty display still shows it.
    if (numBands <= 0)
        return;

    juce::Path curve;
    curve.startNewSubPath (xForBand (0), yForGain (gains[0]));
    for (int i = 1; i < numBands; ++i)
    {
        const float x0 = xForBand (i - 1), x1 = xForBand (i);
        const float y0 = yForGain (gains[(size_t) i - 1]), y1 = yForGain (gains[(size_t) i]);
        // Both control points sit at the midpoint x, one at y0 and one at y1. This keeps each
        // segment between its two handles, so the curve never overshoots between them.
        const float mid = (x0 + x1) / 2.0f;
        curve.cubicTo (mid, y0, mid, y1, x1, y1);
    }
    // The fill closes the curve down to the 0 dB line, so boosts fill downwards and cuts fill
    // upwards.
    juce::Path area (curve);
    const float zeroY = yForGain (0.0f);
    area.lineTo (xForBand (numBands - 1), zeroY);
    area.lineTo (xForBand (0), zeroY);
    area.closeSubPath ();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x400a84ff), 0.0f, 0.0f, juce::Colour (0x0d0a84ff), 0.0f,
                                             (float) h, false));
    g.fillPath (area);
    g.setColour (accent);
    g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Above 40 bands, handles are smaller, every other frequency is labelled and the gain numbers
    // are left out.
    const bool dense = numBands > 40;
    const float r = dense ? 3.5f : 5.0f;
    for (int i = 0; i < numBands; ++i)
    {
        const float x = xForBand (i), y = yForGain (gains[(size_t) i]);
        g.setColour (accent);
        g.fillEllipse (x - r, y - r, 2.0f * r, 2.0f * r);
        g.setColour (background);
        // The inner disc in the background colour turns each handle into a ring 0.4 r wide.
        g.fillEllipse (x - 0.6f * r, y - 0.6f * r, 1.2f * r, 1.2f * r);
    }

    for (int i = 0; i < numBands; ++i)
    {
        if (dense && i % 2 != 0)
            continue;
        const float x = xForBand (i), y = yForGain (gains[(size_t) i]);
        g.setFont (juce::Font (7.5f));
        g.setColour (labelColour);
        g.drawText (frequencyLabel (bandFrequencies[(size_t) i]), (int) x - 14, h - 14, 28, 12,
                    juce::Justification::centred, false);
        const float gain = gains[(size_t) i];
        // Gains within 0.1 dB of zero get no number; boosts are shown in green and cuts in red, 18
        // pixels above the handle.
        if (!dense && std::abs (gain) > 0.1f)
        {
            g.setFont (juce::Font (8.0f));
            g.setColour (juce::Colour (gain > 0.0f ? 0xff30d158 : 0xffff453a));
            g.drawText (juce::String (gain, 1), (int) x - 16, (int) y - 18, 32, 14, juce::Justification::centred,
                        false);
        }
    }

    g.setColour (juce::Colour (0x9938383a));
    g.drawRect (getLocalBounds (), 1);
}
