/*
 * Drives the crossover-alignment panel directly with synthetic Linkwitz-Riley responses instead of
 * measured ones. The fixture gives the panel a getMeasurements callback that returns the test's
 * list and counts each call, and show() toggles visibility so the panel pulls that list as it
 * would when its page is shown. Each test then works the channel combos, delay slider, polarity
 * button and Auto Align button, and checks the result label, the slider and polarity state and the
 * curves handed to the chart. The cases cover a late and an inverted tweeter, identical channels,
 * one channel chosen twice, drivers with no common band, and refreshes that reorder the list or
 * add nameless or too-short measurements.
 */
#include "measure/XoverAlignPanel.h"

#include "engine/OutputChain.h"
#include "shell/VYRLookAndFeel.h"
#include "support/Gui.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
// Sample rate used for the crossover design, for the bin frequencies and as each Measured's
// sampleRate.
constexpr double rate = 48000.0;

// Shorthand for the UTF-8 literals the panel shows, which plain char strings would not convert
// correctly.
juce::String utf8 (const char* s)
{
    return juce::String::fromUTF8 (s);
}

// A Linkwitz-Riley 24 dB/oct low-pass or high-pass on 8193 linear bins, delayed and inverted when asked.
XoverAlignPanel::Measured linkwitzRiley (const juce::String& name, float crossoverHz, bool highPass,
                                         double delayMs = 0.0, bool inverted = false)
{
    // Sized for the most sections designCrossover may fill; the returned count says how many of
    // them are used.
    Biquad sections[maxCrossoverSections];
    const int count = designCrossover (rate, crossoverHz, 24, crossoverLinkwitzRiley, highPass, sections);
    XoverAlignPanel::Measured m;
    // The id is the lower-cased name, so "Tweeter" gives "tweeter" and an empty name gives an
    // empty id.
    m.id = name.toLowerCase ();
    m.name = name;
    m.sampleRate = rate;
    // 8193 bins run from 0 Hz to Nyquist in steps of 24000 / 8192, about 2.93 Hz; bin 8192 is
    // exactly 24 kHz.
    for (int k = 0; k < 8193; ++k)
    {
        const double f = k * rate * 0.5 / 8192.0;
        // Starting the product at -1 adds 180 degrees of phase and leaves the magnitude unchanged.
        std::complex<double> h = inverted ? -1.0 : 1.0;
        for (int s = 0; s < count; ++s)
            h *= sections[s].response (f, rate);
        // A pure delay is a phase ramp of -2πfτ: at 2 kHz a 0.30 ms delay turns the phase by -216
        // degrees, which std::arg later wraps to +144.
        h *= std::polar (1.0, -2.0 * M_PI * f * delayMs * 0.001);
        // The 1e-12 floor keeps log10 finite where the response is exactly zero, such as the
        // high-pass at 0 Hz, which then reads -240 dB.
        m.magDb.push_back ((float) (20.0 * std::log10 (std::abs (h) + 1e-12)));
        // Phase is stored wrapped to -180..180 degrees, as std::arg returns it.
        m.phaseDeg.push_back ((float) (std::arg (h) * 180.0 / M_PI));
    }
    return m;
}

class XoverAlignPanelTest : public ::testing::Test
{
protected:
    // Fonts are installed once for the whole suite, before any panel is laid out or rendered.
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }

    void SetUp () override
    {
        panel.setLookAndFeel (&lookAndFeel);
        // 1230 x 700 is the size whose layout LayoutAtTheReportSize pins down.
        panel.setSize (1230, 700);
        // The panel fetches its channels only through this callback; pulls counts every fetch so
        // tests can tell when the panel asked.
        panel.getMeasurements = [this]
        {
            ++pulls;
            return list;
        };
    }
    void TearDown () override { panel.setLookAndFeel (nullptr); }

    // Shows the page as the main component does, so it pulls the list.
    void show (std::vector<XoverAlignPanel::Measured> measurements)
    {
        // The list is replaced before the visibility change, so the pull made on showing sees the
        // new measurements.
        list = std::move (measurements);
        // Hiding first makes the next setVisible (true) a real change even when the panel is
        // already visible.
        panel.setVisible (false);
        panel.setVisible (true);
        // Lets queued messages run so the panel finishes reacting to being shown before the
        // checks.
        testgui::pump (20);
    }

    juce::String result () const { return panel.resultLabel.getText (); }

    VYRLookAndFeel lookAndFeel;
    XoverAlignPanel panel;
    // What getMeasurements returns; tests also edit it directly and then press the refresh button.
    std::vector<XoverAlignPanel::Measured> list;
    // Number of times the panel has called getMeasurements.
    int pulls = 0;
};
} // namespace

// Pins each control's bounds at 1230 x 700 and the delay slider's range of ±5 ms in 0.01 ms steps.
TEST_F (XoverAlignPanelTest, LayoutAtTheReportSize)
{
    EXPECT_EQ (panel.chart->getBounds (), juce::Rectangle<int> (6, 78, 1218, 582));
    EXPECT_EQ (panel.channelACombo.getBounds (), juce::Rectangle<int> (8, 8, 146, 34));
    EXPECT_EQ (panel.polarityButton.getBounds (), juce::Rectangle<int> (538, 8, 106, 34));
    EXPECT_EQ (panel.delayLabel.getBounds (), juce::Rectangle<int> (8, 44, 86, 30));
    EXPECT_EQ (panel.delaySlider.getBounds (), juce::Rectangle<int> (98, 44, 316, 30));
    EXPECT_EQ (panel.resultLabel.getBounds (), juce::Rectangle<int> (424, 44, 792, 30));
    EXPECT_EQ (panel.helpLabel.getBounds (), juce::Rectangle<int> (10, 660, 1210, 34));
    EXPECT_EQ (panel.refreshButton.getButtonText (), utf8 ("채널 새로고침"));
    EXPECT_EQ (panel.delaySlider.getMinimum (), -5.0);
    EXPECT_EQ (panel.delaySlider.getMaximum (), 5.0);
    EXPECT_EQ (panel.delaySlider.getInterval (), 0.01);
    // The value text has two decimals and the unit, so -0.3 reads "-0.30 ms".
    EXPECT_EQ (panel.delaySlider.getTextFromValue (-0.3), "-0.30 ms");
}

// Each case pairs a 2 kHz low-pass woofer as A with a variant as B and checks what Auto Align
// recommends and applies.
TEST_F (XoverAlignPanelTest, AutoAlignOfALinkwitzRileyPair)
{
    struct Case
    {
        const char* what;
        XoverAlignPanel::Measured b;
        const char* recommendation;
        float delayMs;
        bool inverted;
    };
    // The first two tweeters lag by 0.30 ms, so the expected correction is -0.30 ms, and the
    // second also needs its polarity flipped; its expected text stops before the gain figure, so
    // only that prefix is compared. The third B is a low-pass named Tweeter, the same curve as A,
    // so no change is expected.
    const Case cases[] = {
        {"B 0.30 ms late", linkwitzRiley ("Tweeter", 2000.0f, true, 0.30),
         "권장: Tweeter 에 지연 -0.30 ms (극성 그대로)   →  겹침 대역 1520~2612 Hz 합산 +6.7 dB", -0.30f, false},
        {"B 0.30 ms late and inverted", linkwitzRiley ("Tweeter", 2000.0f, true, 0.30, true),
         "권장: Tweeter 에 지연 -0.30 ms + 극성 반전   →  겹침 대역 1520~2612 Hz 합산 +", -0.30f, true},
        {"B identical to A", linkwitzRiley ("Tweeter", 2000.0f, false),
         "권장: Tweeter 에 지연 0.00 ms (극성 그대로)   →  겹침 대역 20~2910 Hz 합산 +0.0 dB", 0.0f, false},
    };
    for (const auto& c : cases)
    {
        // show replaces the list on each iteration, so every case starts from a fresh pull with A
        // on Woofer and B on Tweeter.
        show ({linkwitzRiley ("Woofer", 2000.0f, false), c.b});
        EXPECT_EQ (panel.channelACombo.getText (), "Woofer");
        EXPECT_EQ (panel.channelBCombo.getText (), "Tweeter");
        // Before the search: no correction, so the current sum is the plain one.
        EXPECT_TRUE (result ().endsWith (utf8 ("      현재 설정 합산 이득 0.0 dB"))) << result ();

        testgui::findButton (panel, "Auto Align")->triggerClick ();
        testgui::pump (20);
        EXPECT_TRUE (result ().startsWith (utf8 (c.recommendation))) << c.what << ": " << result ();
        // The slider must land on the recommended value within 1e-6, not merely near it.
        EXPECT_NEAR (panel.delaySlider.getValue (), c.delayMs, 1e-6) << c.what;
        EXPECT_EQ (panel.invertB, c.inverted) << c.what;
        EXPECT_EQ (panel.polarityButton.getToggleState (), c.inverted) << c.what;

        // The chart got the four curves and the band.
        const auto& curves = panel.chart->getCurves ();
        // Four curves in order: the sum before correction, A, B and the corrected sum, each
        // resampled to 320 points.
        ASSERT_EQ (curves.size (), 4u);
        const juce::String names[] = {utf8 ("보정 전 합"), "Woofer", "Tweeter", utf8 ("합산")};
        // ARGB colours; only the first curve has an alpha below 0xff, so it is drawn see-through.
        const juce::uint32 colours[] = {0x8c6e6e76, 0xff64d2ff, 0xffff9f0a, 0xff30d158};
        const float widths[] = {1.2f, 1.5f, 1.5f, 2.6f};
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (curves[i].name, names[i]);
            EXPECT_EQ (curves[i].colour, colours[i]);
            EXPECT_EQ (curves[i].thickness, widths[i]);
            EXPECT_EQ (curves[i].freqs.size (), 320u);
            EXPECT_EQ (curves[i].values.size (), 320u);
        }
        EXPECT_GT (panel.chart->overlapHiHz, panel.chart->overlapLoHz);
        // list[0] is the woofer, so the identical case compares equal and skips the flatness
        // check, which holds only for a complementary low-pass and high-pass pair.
        if (c.b.magDb != list[0].magDb)
        {
            // After alignment the corrected sum is flat at 0 dB across the crossover.
            for (size_t i = 0; i < 320; ++i)
                if (curves[3].freqs[i] > 200.0f && curves[3].freqs[i] < 10000.0f)
                {
                    // Within 0.1 dB of 0 dB across 200 Hz to 10 kHz, so the correction fully undid
                    // the 0.30 ms lag and any inversion.
                    ASSERT_NEAR (curves[3].values[i], 0.0f, 0.1f) << c.what << " at " << curves[3].freqs[i];
                }
        }
        // &c - cases is the case index, so each case writes its own screenshot.
        testgui::saveScreenshot (testgui::render (panel),
                                 "xover_align_page_case" + juce::String ((int) (&c - cases)) + ".png");
        // Back to no correction for the next case.
        panel.delaySlider.setValue (0.0, juce::sendNotificationSync);
        // The button toggles, so it is clicked only when inverted; the next case then starts with
        // no correction.
        if (panel.invertB)
            panel.polarityButton.triggerClick ();
        testgui::pump (10);
    }
}

// Changing the delay or polarity by hand recomputes the current summed gain shown in the label.
TEST_F (XoverAlignPanelTest, ControlsRecomputeTheCurrentGain)
{
    show ({linkwitzRiley ("Woofer", 2000.0f, false), linkwitzRiley ("Tweeter", 2000.0f, true, 0.30)});
    // -0.30 ms cancels the tweeter's 0.30 ms lag, so the label shows the same 6.7 dB that Auto
    // Align found.
    panel.delaySlider.setValue (-0.30, juce::sendNotificationSync);
    EXPECT_TRUE (result ().startsWith (utf8 ("겹침 대역 1520~2612 Hz      현재 설정 합산 이득 6.7 dB"))) << result ();
    EXPECT_FALSE (result ().contains (utf8 ("극성 반전")));

    panel.polarityButton.triggerClick ();
    testgui::pump (10);
    EXPECT_TRUE (panel.invertB);
    EXPECT_TRUE (panel.polarityButton.getToggleState ());
    EXPECT_TRUE (result ().endsWith (utf8 (" dB  (B 극성 반전)"))) << result ();
    // Inverting the aligned tweeter makes it cancel the woofer around the crossover, so the gain
    // turns negative.
    EXPECT_TRUE (result ().contains (utf8 ("이득 -"))) << "the inverted tweeter cancels: " << result ();
    panel.polarityButton.triggerClick ();
    testgui::pump (10);
    EXPECT_FALSE (panel.invertB);
    EXPECT_FALSE (panel.polarityButton.getToggleState ());

    // The same channel twice: chart emptied, a request for two channels, and Auto Align does nothing.
    panel.channelBCombo.setSelectedId (1, juce::sendNotificationSync);
    // Id 1 is the woofer, now chosen on both combos, so the label asks for two different channels.
    EXPECT_EQ (result (), utf8 ("서로 다른 두 채널을 선택하세요."));
    EXPECT_TRUE (panel.chart->getCurves ().empty ());
    testgui::findButton (panel, "Auto Align")->triggerClick ();
    testgui::pump (10);
    EXPECT_EQ (result (), utf8 ("서로 다른 두 채널을 선택하세요."));
    // Auto Align left the hand-set -0.30 ms in place.
    EXPECT_NEAR (panel.delaySlider.getValue (), -0.30, 1e-9);
    const auto image = testgui::render (panel);
    testgui::saveScreenshot (image, "xover_align_page_same_channel.png");
}

TEST_F (XoverAlignPanelTest, DriversWithoutACommonBand)
{
    // Crossovers at 200 Hz and 8 kHz leave the woofer and tweeter with no shared band.
    show ({linkwitzRiley ("Woofer", 200.0f, false), linkwitzRiley ("Tweeter", 8000.0f, true)});
    EXPECT_EQ (result (),
               utf8 ("두 채널이 겹치는 대역이 없습니다 — 크로스오버가 서로 떨어져 있으면 정합할 것이 없습니다."));
    // The curves are still drawn, but the overlap band is empty, its top not above its bottom.
    EXPECT_EQ (panel.chart->getCurves ().size (), 4u);
    EXPECT_FALSE (panel.chart->overlapHiHz > panel.chart->overlapLoHz);

    // Hand settings are made first so the test can see Auto Align leave them: the slider stays at
    // 1.0 ms and polarity stays inverted.
    panel.delaySlider.setValue (1.0, juce::sendNotificationSync);
    panel.polarityButton.triggerClick ();
    testgui::findButton (panel, "Auto Align")->triggerClick ();
    testgui::pump (10);
    EXPECT_EQ (result (), utf8 ("겹치는 대역이 없어 자동 정합을 할 수 없습니다."));
    EXPECT_EQ (panel.delaySlider.getValue (), 1.0);
    EXPECT_TRUE (panel.invertB);
}

TEST_F (XoverAlignPanelTest, ChannelListRefreshes)
{
    // Nothing or one channel: no selection and a request for two measured channels; the chart is empty.
    show ({});
    // Exactly one pull for one show.
    EXPECT_EQ (pulls, 1);
    EXPECT_EQ (result (), utf8 ("Time Alignment에서 두 개 이상의 채널을 측정하세요."));
    show ({linkwitzRiley ("Woofer", 2000.0f, false)});
    EXPECT_EQ (panel.channelACombo.getNumItems (), 1);
    // With a single item neither combo selects anything, shown as id 0.
    EXPECT_EQ (panel.channelACombo.getSelectedId (), 0);
    EXPECT_EQ (panel.channelBCombo.getSelectedId (), 0);
    EXPECT_EQ (result (), utf8 ("Time Alignment에서 두 개 이상의 채널을 측정하세요."));
    EXPECT_TRUE (panel.chart->getCurves ().empty ());
    const auto empty = testgui::render (panel);
    testgui::saveScreenshot (empty, "xover_align_page_empty.png");

    // Three channels; the user picks Mid and Tweeter.
    show ({linkwitzRiley ("Woofer", 300.0f, false), linkwitzRiley ("Mid", 2000.0f, false),
           linkwitzRiley ("Tweeter", 2000.0f, true)});
    // With three channels the combos default to the first two, ids 1 and 2.
    EXPECT_EQ (panel.channelACombo.getSelectedId (), 1);
    EXPECT_EQ (panel.channelBCombo.getSelectedId (), 2);
    panel.channelACombo.setSelectedId (2, juce::sendNotificationSync);
    panel.channelBCombo.setSelectedId (3, juce::sendNotificationSync);

    // A new measurement at the front of the list and a nameless one: the choices follow their names,
    // and the nameless channel keeps its position without an item.
    XoverAlignPanel::Measured nameless = linkwitzRiley ("", 2000.0f, true);
    // Sub goes in front and the nameless one second, so Mid and Tweeter move from positions 2 and
    // 3 to 4 and 5.
    list = {linkwitzRiley ("Sub", 80.0f, false), nameless, linkwitzRiley ("Woofer", 300.0f, false),
            linkwitzRiley ("Mid", 2000.0f, false), linkwitzRiley ("Tweeter", 2000.0f, true)};
    testgui::findButton (panel, utf8 ("채널 새로고침"))->triggerClick ();
    testgui::pump (10);
    ASSERT_EQ (panel.measured.size (), 5u);
    // Five measured but four items, since the nameless one gets none; ids still follow list
    // position plus one, so Mid stays selected as id 4 and Tweeter as id 5.
    EXPECT_EQ (panel.channelACombo.getNumItems (), 4);
    EXPECT_EQ (panel.channelACombo.getSelectedId (), 4);
    EXPECT_EQ (panel.channelBCombo.getSelectedId (), 5);
    EXPECT_EQ (panel.chart->getCurves ()[1].name, "Mid");
    EXPECT_EQ (panel.chart->getCurves ()[2].name, "Tweeter");
    // The Mid and Tweeter pair at 2 kHz gives the same 1520~2612 Hz band as the woofer and tweeter
    // pair earlier.
    EXPECT_TRUE (result ().startsWith (utf8 ("겹침 대역 1520~2612 Hz"))) << result ();

    // Hiding the page pulls nothing.
    const int before = pulls;
    // Hiding must not fetch; only showing does.
    panel.setVisible (false);
    EXPECT_EQ (pulls, before);

    // A measurement too short to use changes nothing, and Auto Align does nothing.
    const auto text = result ();
    auto shortOne = linkwitzRiley ("Short", 2000.0f, true);
    // Cuts the magnitude to 3 bins while the phase keeps all 8193.
    shortOne.magDb.resize (3);
    list.push_back (shortOne);
    show (list);
    // Id 6 is the short measurement; choosing it and pressing Auto Align must leave the label and
    // the chart as they were.
    panel.channelBCombo.setSelectedId (6, juce::sendNotificationSync);
    testgui::findButton (panel, "Auto Align")->triggerClick ();
    testgui::pump (10);
    EXPECT_EQ (result (), text);
    EXPECT_EQ (panel.chart->getCurves ()[2].name, "Tweeter");
}
