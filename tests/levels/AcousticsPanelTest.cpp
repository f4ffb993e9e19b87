/*
 * Drives AcousticsPanel directly, without a device. resultFor builds TransferFunctionResult values
 * shaped like the analyser's output and feeds them through acceptResult, and the audio callback is
 * called by hand on small buffers. The tests cover the IR-length rule, the idle texts and default
 * analyser settings, the slider's square-law noise gain, the figures of an exact 0.5 s decay,
 * rejected results, dashes for failed fits, and a restart that keeps the last figures. The fixture
 * builds a fresh 1230 x 700 panel with the VYR look and feel for each test, and detaches the look
 * and feel before destroying the panel.
 */
#include "levels/AcousticsPanel.h"

#include "engine/AudioEngine.h"
#include "shell/VYRLookAndFeel.h"
#include "support/Gui.h"
#include "support/Signals.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
constexpr double fs = 48000.0;

// A result as the analyser publishes it at 2^16 points and "1500ms": 20 ms before the
// peak, the tail after it, faded out over min(n / 4, post / 4) samples.
TransferFunctionResult resultFor (const std::vector<float>& tail, float irMs = 1140.5333f)
{
    TransferFunctionResult r;
    const int pre = (int) (0.02 * fs);
    r.impulse.assign ((size_t) pre, 0.0f);
    r.impulse.insert (r.impulse.end (), tail.begin (), tail.end ());
    const int n = (int) r.impulse.size ();
    // A worked case for exactRoom: the tail is 54745 samples, so n = 55705 and n / 4 = 13926. The
    // other term is (int) (1140.5333 × 48) = 54745, and 54745 / 4 = 13686. The fade is the
    // smaller, 13686 samples.
    const int fade = std::min (n / 4, (int) (irMs * fs / 1000.0) / 4);
    for (int k = 0; k < fade; ++k)
        r.impulse[(size_t) (n - fade + k)] *= (float) (0.5 * (1.0 + std::cos (testsig::pi * k / fade)));
    // The peak is the first tail sample, directly after the zero pre-roll.
    r.peakIndex = (float) pre;
    r.sampleRate = fs;
    r.valid = true;
    return r;
}

TransferFunctionResult exactRoom (double t60)
{
    // The tail length in samples equals the default "1500ms" IR length at 48 kHz, so the fade uses
    // the same length as the analyser's.
    return resultFor (testsig::exactDecayTail ((int) (1140.5333 * fs / 1000.0), fs, t60, 7));
}

class AcousticsPanelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }

    void SetUp () override
    {
        panel = std::make_unique<AcousticsPanel> (engine);
        panel->setLookAndFeel (&lookAndFeel);
        panel->setSize (1230, 700);
    }

    void TearDown () override
    {
        panel->setLookAndFeel (nullptr);
        panel.reset ();
    }

    // Reads the eight figure labels in display order: EDT, T20, T30, C50, C80, D50, Ts, STI. The
    // tests index into this order, for example texts[7] for STI.
    juce::StringArray labelTexts () const
    {
        juce::StringArray texts;
        for (auto* l : {&panel->edtLabel, &panel->t20Label, &panel->t30Label, &panel->c50Label, &panel->c80Label,
                        &panel->d50Label, &panel->tsLabel, &panel->stiLabel})
            texts.add (l->getText ());
        return texts;
    }

    AudioEngine engine;
    VYRLookAndFeel lookAndFeel;
    std::unique_ptr<AcousticsPanel> panel;
};
} // namespace

TEST (AcousticsPanelIrLength, FollowsFftSizeAndRate)
{
    struct Case
    {
        int order, choice;
        double rate;
        float ms;
    };
    // Every expected value fits min(choice, 0.85 × 2^order / rate × 1000 − 20) ms. For example,
    // 0.85 × 1365.33 − 20 = 1140.53 ms. At 192 kHz with order 12 this formula is −1.87, and the
    // case expects 20 ms. At rate 0 the choice is returned unchanged.
    const Case cases[] = {{16, 1500, 48000.0, 1140.5333f}, {16, 500, 48000.0, 500.0f}, {17, 2700, 48000.0, 2301.0667f},
                          {12, 200, 48000.0, 52.5333f},    {12, 200, 192000.0, 20.0f}, {12, 2700, 0.0, 2700.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR (AcousticsPanel::irLengthMs (c.order, c.choice, c.rate), c.ms, 1e-3f) << c.order << " " << c.choice;
}

TEST_F (AcousticsPanelTest, StartsIdleWithItsTexts)
{
    EXPECT_FALSE (panel->isMeasuring ());
    EXPECT_EQ (panel->startButton.getButtonText (), "Start");
    EXPECT_FALSE (panel->startButton.getToggleState ());
    EXPECT_EQ (labelTexts ().joinIntoString ("|"),
               "EDT: --|T20: --|T30: --|C50: --|C80: --|D50: --|Ts: --|STI (approx.): --");
    EXPECT_EQ (panel->levelLabel.getText (), "40%");
    EXPECT_EQ (panel->fftSizeBox.getText (), "Power:16");
    EXPECT_EQ (panel->fftSizeBox.getNumItems (), 6);
    EXPECT_EQ (panel->irLengthBox.getText (), "1500ms");
    EXPECT_FALSE (panel->getFigures ().valid);
    EXPECT_TRUE (panel->bandStrip->bands.empty ());

    // The defaults reach the analyser as one set.
    const auto s = panel->analyser->getSettings ();
    EXPECT_EQ (s.fftOrder, 16);
    EXPECT_FLOAT_EQ (s.averaging, 0.92f);
    EXPECT_EQ (s.minFrames, 20);
    EXPECT_FLOAT_EQ (s.preMs, 20.0f);
    EXPECT_NEAR (s.postMs, 1140.5333f, 1e-3f);
    EXPECT_EQ (s.window, 0);

    panel->fftSizeBox.setSelectedId (6, juce::sendNotificationSync);
    panel->irLengthBox.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (panel->analyser->getSettings ().fftOrder, 17);
    EXPECT_NEAR (panel->analyser->getSettings ().postMs, 2301.0667f, 1e-3f);
    EXPECT_NEAR (panel->getAnalyserSettings ().postMs, 2301.0667f, 1e-3f);

    testgui::saveScreenshot (testgui::render (*panel), "acoustics_idle.png");
}

// Every output carries the same noise at (level / 100)^2; the microphone input feeds the analyser.
TEST_F (AcousticsPanelTest, LevelSliderScalesTheNoiseOnEveryOutput)
{
    auto play = [this] (double level)
    {
        panel->levelSlider.setValue (level, juce::sendNotificationSync);
        // The noise source is reseeded and reset before each call, so both calls produce the same
        // noise sequence and differ only in gain.
        panel->pinkNoise.random.setSeed (42);
        panel->pinkNoise.resetState ();
        // out1 is prefilled with 9.0 to show that the callback overwrites it. The nullptr output
        // channel at index 1 must be skipped without a crash.
        std::vector<float> out0 (256), out1 (256, 9.0f), in (256, 0.0f);
        float* outs[] = {out0.data (), nullptr, out1.data ()};
        const float* ins[] = {in.data ()};
        panel->audioDeviceIOCallbackWithContext (ins, 1, outs, 3, 256, {});
        EXPECT_EQ (out0, out1);
        return out0;
    };
    const auto loud = play (100.0);
    EXPECT_EQ (panel->levelLabel.getText (), "100%");
    const auto quiet = play (5.0);
    EXPECT_EQ (panel->levelLabel.getText (), "5%");
    ASSERT_GT (testsig::rms (loud), 0.01);
    for (size_t i = 0; i < loud.size (); ++i)
        ASSERT_NEAR (quiet[i], loud[i] * 0.0025f, 1e-6f);
}

// An exact-energy room of T60 0.5 s through the page: every figure as its closed form; STI and
// bands only with the 15th result.
TEST_F (AcousticsPanelTest, ExactRoomGivesItsFigures)
{
    const auto room = exactRoom (0.5);
    // Fourteen accepted results already produce valid figures, but STI stays 0 and there are no
    // bands until the 15th result.
    for (int i = 1; i <= 14; ++i)
        ASSERT_TRUE (panel->acceptResult (room));
    auto f = panel->getFigures ();
    EXPECT_TRUE (f.valid);
    EXPECT_EQ (f.sti, 0.0f);
    EXPECT_TRUE (f.bandCentres.empty ());
    EXPECT_TRUE (panel->bandStrip->bands.empty ());
    // Before any STI estimate, the label shows 0.00 with the N/A grade.
    EXPECT_EQ (panel->stiLabel.getText (), "STI (approx.): 0.00 - N/A");

    ASSERT_TRUE (panel->acceptResult (room));
    f = panel->getFigures ();
    EXPECT_NEAR (f.edtMs, 500.0f, 10.0f);
    EXPECT_NEAR (f.t20Ms, 500.0f, 10.0f);
    EXPECT_NEAR (f.t30Ms, 500.0f, 10.0f);
    // The closed forms for an energy decay e^(−kt), where k = 13.8155 / 0.5 = 27.63 per second:
    // C50 = 10·log10(e^(0.05k) − 1) = 4.74 dB, C80 = 9.10 dB, D50 = 1 − e^(−1.38) = 74.9 %, and Ts
    // = 1 / k = 36.2 ms.
    EXPECT_NEAR (f.c50Db, 4.74f, 0.1f);
    EXPECT_NEAR (f.c80Db, 9.10f, 0.1f);
    EXPECT_NEAR (f.d50Pct, 74.9f, 0.5f);
    EXPECT_NEAR (f.tsMs, 36.2f, 0.5f);
    EXPECT_NEAR (f.sti, 0.736f, 0.03f);
    // The 15th result brought the counter back to 0, so the STI and band results come once in
    // every 15.
    EXPECT_EQ (panel->resultCounter, 0);

    const std::vector<float> centres = {63, 125, 250, 500, 1000, 2000, 4000, 8000};
    EXPECT_EQ (f.bandCentres, centres);
    ASSERT_EQ (f.bandT20Ms.size (), 8u);
    // The narrow low bands hold few degrees of freedom of the noise: their curves scatter more.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR (f.bandT20Ms[i], 500.0f, centres[i] < 250 ? 175.0f : 60.0f) << centres[i];

    const auto texts = labelTexts ();
    EXPECT_EQ (texts[0], "EDT: " + juce::String (f.edtMs / 1000.0f, 2) + " s");
    EXPECT_EQ (texts[0], "EDT: 0.50 s");
    EXPECT_EQ (texts[1], "T20: 0.50 s");
    EXPECT_EQ (texts[2], "T30: 0.50 s");
    EXPECT_EQ (texts[3], "C50: " + juce::String (f.c50Db, 1) + " dB");
    EXPECT_EQ (texts[4], "C80: " + juce::String (f.c80Db, 1) + " dB");
    EXPECT_EQ (texts[5], "D50: " + juce::String ((double) f.d50Pct) + " %");
    EXPECT_TRUE (texts[5].startsWith ("D50: 74.")) << texts[5];
    EXPECT_EQ (texts[6], "Ts: " + juce::String (f.tsMs, 1) + " ms");
    EXPECT_EQ (texts[7], "STI (approx.): " + juce::String (f.sti, 2) + " - Good");

    // The chart holds the tail's curve and three visible fit lines ending at -60 dB.
    const auto& chart = *panel->decayChart;
    EXPECT_EQ (chart.decayDb.size (), room.impulse.size () - 960);
    // 54745 samples at 48 kHz is 1140.52 ms, the length of the tail after the peak.
    EXPECT_NEAR (chart.lengthMs, 1140.5f, 0.1f);
    const juce::uint32 colours[] = {0xffbf5af2, 0xffffd60a, 0xffff9f0a};
    const char* names[] = {"EDT", "T20", "T30"};
    for (int i = 0; i < 3; ++i)
    {
        // Each fit line runs from (0 ms, 0 dB) to (its decay time, −60 dB), so x1Ms equals the
        // figure itself.
        EXPECT_TRUE (chart.fitLines[i].visible);
        EXPECT_EQ (chart.fitLines[i].colour, colours[i]);
        EXPECT_EQ (chart.fitLines[i].label, names[i]);
        EXPECT_EQ (chart.fitLines[i].x0Ms, 0.0f);
        EXPECT_EQ (chart.fitLines[i].y0Db, 0.0f);
        EXPECT_NEAR (chart.fitLines[i].x1Ms, 500.0f, 10.0f);
        EXPECT_EQ (chart.fitLines[i].y1Db, -60.0f);
    }

    const auto image = testgui::render (*panel);
    testgui::saveScreenshot (image, "acoustics_exact_room.png");
    // Orange bars (0.35..0.6 s) in the strip.
    const auto strip = panel->bandStrip->getBounds ();
    int orange = 0;
    for (int y = strip.getY (); y < strip.getBottom (); ++y)
        for (int x = strip.getX (); x < strip.getRight (); ++x)
            orange += testgui::near (image.getPixelAt (x, y), juce::Colour (0xffff9f0a), 8);
    // The strip must hold at least 100 orange pixels for each of the eight bands.
    EXPECT_GT (orange, 8 * 100);
}

TEST_F (AcousticsPanelTest, RejectedResultsChangeNothing)
{
    const auto room = exactRoom (0.5);
    ASSERT_TRUE (panel->acceptResult (room));
    const auto before = labelTexts ();
    const auto figures = panel->getFigures ();

    auto invalid = room;
    invalid.valid = false;
    auto shortTail = room;
    // This peak lies 15 samples before the end, leaving too short a tail to measure.
    shortTail.peakIndex = (float) shortTail.impulse.size () - 15.0f;
    for (const auto& r : {invalid, shortTail, TransferFunctionResult{}})
        EXPECT_FALSE (panel->acceptResult (r));
    EXPECT_EQ (labelTexts (), before);
    EXPECT_EQ (panel->getFigures ().edtMs, figures.edtMs);
    // Rejected results leave the counter where it was, so they never move the next STI step.
    EXPECT_EQ (panel->resultCounter, 1);
}

// A noise floor bends the decay: T20 and T30 show "--", hide their lines and store 0.
TEST_F (AcousticsPanelTest, FailedFitsShowDashes)
{
    auto tail = testsig::exactDecayTail ((int) (1140.5333 * fs / 1000.0), fs, 0.5, 3);
    // A fixed seed makes the random signs of the ±0.02 offsets repeat on every run.
    std::mt19937 rng (5);
    for (auto& v : tail)
        v += (rng () & 1u) ? 2e-2f : -2e-2f;
    ASSERT_TRUE (panel->acceptResult (resultFor (tail)));
    EXPECT_TRUE (panel->edtLabel.getText ().endsWith (" s"));
    EXPECT_EQ (panel->t20Label.getText (), "T20: --");
    EXPECT_EQ (panel->t30Label.getText (), "T30: --");
    EXPECT_EQ (panel->getFigures ().t30Ms, 0.0f);
    // The EDT line stays visible because its early part of the decay stays above the floor. The
    // T30 line is hidden and its end point reset to 0.
    EXPECT_TRUE (panel->decayChart->fitLines[0].visible);
    EXPECT_FALSE (panel->decayChart->fitLines[2].visible);
    EXPECT_EQ (panel->decayChart->fitLines[2].x1Ms, 0.0f);
}

// Start resets the analyser but none of the page's figures: a new run keeps showing the last one
// until its own first result, and the count towards the next STI goes on.
TEST_F (AcousticsPanelTest, RestartKeepsTheLastFigures)
{
    const auto room = exactRoom (0.5);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (panel->acceptResult (room));
    const auto before = labelTexts ();

    panel->startButton.triggerClick ();
    // triggerClick delivers the click asynchronously, so the message loop must run before the
    // state changes.
    testgui::pump (10);
    EXPECT_TRUE (panel->isMeasuring ());
    EXPECT_EQ (panel->startButton.getButtonText (), "Stop");
    EXPECT_TRUE (panel->analyser->enabled.load ());
    panel->stopActivity ();
    panel->stopActivity (); // idle: nothing happens
    EXPECT_FALSE (panel->analyser->enabled.load ());
    EXPECT_EQ (panel->startButton.getButtonText (), "Start");

    panel->fftSizeBox.setSelectedId (3, juce::sendNotificationSync);
    panel->startButton.triggerClick ();
    testgui::pump (10);
    EXPECT_EQ (panel->analyser->getSettings ().fftOrder, 14);
    EXPECT_EQ (labelTexts (), before);
    EXPECT_TRUE (panel->getFigures ().valid);
    // The count towards the next STI survives a stop and restart.
    EXPECT_EQ (panel->resultCounter, 3);

    // A second click stops.
    panel->startButton.triggerClick ();
    testgui::pump (10);
    EXPECT_FALSE (panel->isMeasuring ());
}
