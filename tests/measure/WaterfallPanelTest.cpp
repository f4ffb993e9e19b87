/*
 * Tests for the page that takes a measured impulse response with its magnitude and phase curves
 * and fills a spectrum view, a phase strip and a waterfall. Each test builds an AudioEngine and a
 * WaterfallPanel, then drives the page through its controls and setImpulseResponse. Changes to
 * slice or span wait for Refresh, while a phase mode change acts at once. The measurement helper
 * gives a known 2.5 ms delay, so the reported delay can be checked exactly.
 */
#include "measure/WaterfallPanel.h"
#include "engine/AudioEngine.h"
#include "support/Signals.h"
#include "support/WidgetImages.h"
#include "widgets/PhaseCoherenceStrip.h"
#include "widgets/SpectrumDisplay.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A 300 Hz resonance (T60 300 ms) as the impulse; as the response a +6 dB peaking filter at 300 Hz
// (minimum phase) delayed by 2.5 ms.
struct Measurement
{
    // magDb and phaseDeg have the same length, one value per bin; the page only decomposes the
    // phase when both curves match.
    std::vector<float> ir, magDb, phaseDeg;
};

Measurement measurement (double fs = 48000.0)
{
    Measurement m;
    // One second at 48 kHz; the first 120 samples stay silent, which is 2.5 ms at that rate.
    m.ir.assign (48000, 0.0f);
    for (int i = 120; i < 48000; ++i)
    {
        const double t = (i - 120) / fs;
        // The envelope 10^(-3t/0.3) falls to 10^-3, that is -60 dB, at t = 0.3 s, giving the
        // stated T60.
        m.ir[(size_t) i] = (float) (std::sin (2.0 * M_PI * 300.0 * t) * std::pow (10.0, -3.0 * t / 0.3));
    }
    // 8193 bins span 0 to fs/2 in steps of fs/16384, about 2.93 Hz, so bin 8192 lands on 24 kHz.
    const int bins = 8193;
    m.magDb.assign (bins, 0.0f);
    m.phaseDeg.resize (bins);
    const auto peak = testsig::rbjPeaking (fs, 300.0, 2.0, 6.0);
    for (int k = 0; k < bins; ++k)
    {
        const double f = k * fs * 0.5 / (bins - 1);
        m.magDb[(size_t) k] = (float) peak.magnitudeDb (f, fs);
        // The 2.5 ms delay adds a linear phase of -360·f·0.0025 degrees, e.g. -90° at 100 Hz;
        // remainder wraps the sum into -180…180.
        m.phaseDeg[(size_t) k] = (float) std::remainder (peak.phaseDeg (f, fs) - 360.0 * f * 0.0025, 360.0);
    }
    return m;
}
} // namespace

TEST (WaterfallPanel, StartsEmpty)
{
    AudioEngine engine;
    WaterfallPanel page (engine);
    EXPECT_EQ (page.statusLabel.getText (), "Load IR from Time Alignment panel");
    EXPECT_TRUE (page.infoLabel.getText ().isEmpty ());
    EXPECT_EQ (page.sliceBox.getText (), "10 ms");
    EXPECT_EQ (page.spanBox.getText (), "500 ms");
    EXPECT_EQ (page.phaseModeBox.getText (), juce::String::fromUTF8 ("측정 위상"));

    page.refreshButton.triggerClick ();
    widgetimg::pump ();
    // Refresh with no impulse loaded gives a second, different prompt and leaves the waterfall
    // empty.
    EXPECT_EQ (page.statusLabel.getText (), "No IR data. Run Time Alignment first.");
    EXPECT_TRUE (page.waterfall->slices.empty ());
}

TEST (WaterfallPanel, NewImpulseResponseFillsAllThreeViews)
{
    vyrfonts::installDefaultFaces (); // Hangul labels in the screenshot
    AudioEngine engine;
    WaterfallPanel page (engine);
    page.setSize (1176, 728);
    const auto m = measurement ();
    page.setImpulseResponse (m.ir, 48000.0, m.magDb, m.phaseDeg);

    // The defaults of 10 ms slices over 500 ms give 50 slices and the 2048-point window from the
    // sizes table.
    EXPECT_EQ (page.statusLabel.getText (), "50 slices  |  10 ms/slice  |  2048-pt window (47 Hz min)");
    EXPECT_EQ (page.waterfall->slices.size (), 50u);
    EXPECT_EQ (page.phaseStrip->phaseDeg, m.phaseDeg);
    EXPECT_TRUE (page.infoLabel.getText ().isEmpty ());

    // Minimum phase: the 2.5 ms delay is reported, the strip shows the minimum phase.
    page.phaseModeBox.setSelectedId (2, juce::sendNotificationSync);
    // The delay built into the phase comes back exactly as the reported delay.
    EXPECT_EQ (page.infoLabel.getText (), juce::String::fromUTF8 ("지연 보정 +2.500 ms"));
    EXPECT_NE (page.phaseStrip->phaseDeg, m.phaseDeg);

    // New slice and span take effect on Refresh.
    page.sliceBox.setSelectedId (4, juce::sendNotificationSync);
    page.spanBox.setSelectedId (1, juce::sendNotificationSync);
    // Still 50 slices: the new slice and span boxes only take effect on Refresh.
    EXPECT_EQ (page.waterfall->slices.size (), 50u);
    page.refreshButton.triggerClick ();
    widgetimg::pump ();
    // 4 slices of 50 ms cover 200 ms; a 50 ms slice gets the 8192-point window with a 20 Hz floor.
    EXPECT_EQ (page.statusLabel.getText (), "4 slices  |  50 ms/slice  |  8192-pt window (20 Hz min)");

    const auto image = widgetimg::render (page);
    widgetimg::saveScreenshot (image, "waterfall_page");
}

TEST (WaterfallPanel, LayoutAtPageSize)
{
    AudioEngine engine;
    WaterfallPanel page (engine);
    page.setSize (1176, 728);
    // The controls sit in a 34 px row with 4 px gaps: 8 + 86 + 4 = 98, then 188, 278, 398 and 528.
    EXPECT_EQ (page.refreshButton.getBounds (), juce::Rectangle<int> (8, 8, 86, 34));
    EXPECT_EQ (page.sliceBox.getBounds (), juce::Rectangle<int> (98, 8, 86, 34));
    EXPECT_EQ (page.spanBox.getBounds (), juce::Rectangle<int> (188, 8, 86, 34));
    EXPECT_EQ (page.phaseModeBox.getBounds (), juce::Rectangle<int> (278, 8, 116, 34));
    EXPECT_EQ (page.infoLabel.getBounds (), juce::Rectangle<int> (398, 8, 126, 34));
    EXPECT_EQ (page.statusLabel.getBounds (), juce::Rectangle<int> (528, 8, 1164 - 524, 34));
    // c = 674: spectrum 229 high, strip 0.34 × 441 = 149, waterfall the rest.
    EXPECT_EQ (page.spectrum->getBounds (), juce::Rectangle<int> (6, 48, 1164, 229));
    // The strip starts 4 px below the spectrum: 48 + 229 + 4 = 281.
    EXPECT_EQ (page.phaseStrip->getBounds (), juce::Rectangle<int> (6, 281, 1164, 149));
    // The rest of c: 674 - 229 - 149 - 8 = 288, ending 6 px above the page's bottom.
    EXPECT_EQ (page.waterfall->getBounds (), juce::Rectangle<int> (6, 434, 1164, 288));
    EXPECT_EQ (page.waterfall->getBottom (), 728 - 6);

    // A page far too small for the fixed margins must still give every child a size that is not
    // negative.
    page.setSize (300, 10); // tiny: nothing negative
    for (auto* c : page.getChildren ())
    {
        EXPECT_GE (c->getWidth (), 0);
        EXPECT_GE (c->getHeight (), 0);
    }
}

TEST (WaterfallPanel, PhaseModeWithoutMeasurementClearsTheStrip)
{
    AudioEngine engine;
    WaterfallPanel page (engine);
    // With no measurement loaded, choosing a phase mode empties both the strip and the info label.
    page.phaseModeBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_TRUE (page.phaseStrip->phaseDeg.empty ());
    EXPECT_TRUE (page.infoLabel.getText ().isEmpty ());
}

TEST (WaterfallPanel, MeasurementWithoutMagnitude)
{
    // No spectrum curve, the measured phase in the strip, the waterfall still computed.
    AudioEngine engine;
    WaterfallPanel page (engine);
    page.phaseModeBox.setSelectedId (2, juce::sendNotificationSync);
    const auto m = measurement ();
    // With no magnitude, minimum-phase mode falls back to the measured phase, but the waterfall is
    // still computed from the impulse.
    page.setImpulseResponse (m.ir, 48000.0, {}, m.phaseDeg);
    EXPECT_TRUE (page.spectrum->getCurve (0).values.empty ());
    EXPECT_EQ (page.phaseStrip->phaseDeg, m.phaseDeg);
    EXPECT_EQ (page.waterfall->slices.size (), 50u);

    // With a magnitude the response becomes curve 0.
    page.setImpulseResponse (m.ir, 48000.0, m.magDb, m.phaseDeg);
    // Once a magnitude is given it becomes curve 0, drawn unfilled and not as a line, with a fixed
    // colour and name.
    EXPECT_EQ (page.spectrum->getCurve (0).values, m.magDb);
    EXPECT_EQ (page.spectrum->getCurve (0).colour, juce::Colour (0xff64d2ff));
    EXPECT_EQ (page.spectrum->getCurve (0).name, "Freq Response");
    EXPECT_FALSE (page.spectrum->getCurve (0).fill);
    EXPECT_FALSE (page.spectrum->getCurve (0).drawAsLine);
}
