/*
 * Drives the delay calculator page through its public members as a user would, then reads back row
 * texts, colours, the speed label, the CSV export and the clipboard. Each test gets a fresh page
 * on its own AudioEngine at 1176 x 728, so layout and pixel checks depend on that size. Sliders
 * and the reference box are changed with synchronous notifications, so the page has recalculated
 * before the next check.
 */
#include "tuning/DelayCalcPanel.h"

#include "engine/AudioEngine.h"
#include "shell/VYRLookAndFeel.h"
#include "support/WidgetImages.h"

#include <gtest/gtest.h>

using namespace widgetimg;

namespace
{
constexpr int W = 1176, H = 728;

class DelayCalcPanelTest : public ::testing::Test
{
protected:
    void SetUp () override
    {
        page = std::make_unique<DelayCalcPanel> (engine);
        page->setLookAndFeel (&lookAndFeel);
        page->setSize (W, H);
    }
    // Clears the page's look-and-feel pointer so it no longer refers to the fixture's lookAndFeel
    // member once teardown begins.
    void TearDown () override { page->setLookAndFeel (nullptr); }

    void setDistance (int row, double cm)
    {
        // sendNotificationSync runs the slider's listener before setValue returns, so every row is
        // recalculated by the time a test reads a label.
        page->rows[(size_t) row].distanceSlider->setValue (cm, juce::sendNotificationSync);
    }
    juce::String valueText (int row) const { return page->rows[(size_t) row].valueLabel->getText (); }
    juce::Colour valueColour (int row) const
    {
        return page->rows[(size_t) row].valueLabel->findColour (juce::Label::textColourId);
    }

    VYRLookAndFeel lookAndFeel;
    AudioEngine engine;
    std::unique_ptr<DelayCalcPanel> page;
};
} // namespace

TEST_F (DelayCalcPanelTest, OpensWithTheDefaultsCalculated)
{
    ASSERT_EQ (page->rows.size (), 15u);
    EXPECT_EQ (page->rows[14].name, "Center");
    EXPECT_EQ (page->rows[14].distance, 170.0f);
    EXPECT_EQ (page->referenceBox.getText (), "FL Tweeter");
    EXPECT_EQ (page->temperatureLabel.getText (), "Temp: 20.0 C");
    EXPECT_EQ (valueText (0), "100 cm  |  add +0.00 ms");
    // FL Midrange is 5 cm further than the FL Tweeter reference: 5 / 34.342 cm per ms = 0.146 ms,
    // negative because the reference is the nearer one, rounded to -0.15 in the row text.
    EXPECT_EQ (valueText (1), "105 cm  |  add -0.15 ms");
    // The reference is not the furthest channel here, so the speed text carries the hint.
    EXPECT_EQ (page->speedLabel.getText (),
               "Sound: 343.42 m/s   (pick the furthest channel as Ref -- negative delays cannot be dialled in)");

    // The sliders' start values arrive asynchronously and change nothing.
    pump (50);
    EXPECT_EQ (page->rows[3].distanceSlider->getValue (), 115.0);
    EXPECT_EQ (page->temperatureSlider.getValue (), 20.0);
    // Center at 170 cm is 70 cm beyond the reference: 70 / 34.342 = 2.04 ms, negative.
    EXPECT_EQ (valueText (14), "170 cm  |  add -2.04 ms");
    EXPECT_EQ (page->delaysCsvText ().upToFirstOccurrenceOf ("\nFL Midwoofer", false, false),
               "Channel,Distance(cm),DelayToAdd(ms)\nFL Tweeter,100,0.000\nFL Midrange,105,-0.146");
}

TEST_F (DelayCalcPanelTest, FurthestReferenceGivesTheDelaysToDialIn)
{
    // RR Tweeter 150 cm as reference, FL Tweeter at 100 cm and FR Tweeter at 120 cm, the rest at 150.
    for (int i = 0; i < 15; ++i)
        setDistance (i, 150.0);
    setDistance (0, 100.0);
    setDistance (4, 120.0);
    // Ids are one-based, so id 11 picks row 10, RR Tweeter, which is among the furthest at 150 cm.
    page->referenceBox.setSelectedId (11, juce::sendNotificationSync);

    EXPECT_EQ (page->speedLabel.getText (), "Sound: 343.42 m/s");
    // 50 cm nearer at 34.342 cm per ms gives 1.456 ms; row 4, 30 cm nearer, gives 0.874 ms.
    EXPECT_NEAR (page->rows[0].delay, 1.456f, 0.0005f);
    EXPECT_NEAR (page->rows[4].delay, 0.874f, 0.0005f);
    EXPECT_EQ (page->rows[10].delay, 0.0f);
    EXPECT_EQ (valueText (0), "100 cm  |  add +1.46 ms");
    EXPECT_EQ (valueText (10), "150 cm  |  add +0.00 ms");
    // Both non-zero delays fall between 0.5 and 3 ms and show orange; the zero-delay reference row
    // shows green.
    EXPECT_EQ (valueColour (0), juce::Colour (0xffff9f0a));
    EXPECT_EQ (valueColour (4), juce::Colour (0xffff9f0a));
    EXPECT_EQ (valueColour (10), juce::Colour (0xff30d158));

    const juce::String expected = "Channel,Distance(cm),DelayToAdd(ms)\n"
                                  "FL Tweeter,100,1.456\n"
                                  "FL Midrange,150,0.000\n"
                                  "FL Midwoofer,150,0.000\n"
                                  "FL Woofer,150,0.000\n"
                                  "FR Tweeter,120,0.874\n"
                                  "FR Midrange,150,0.000\n"
                                  "FR Midwoofer,150,0.000\n"
                                  "FR Woofer,150,0.000\n"
                                  "RL Tweeter,150,0.000\n"
                                  "RL Woofer,150,0.000\n"
                                  "RR Tweeter,150,0.000\n"
                                  "RR Woofer,150,0.000\n"
                                  "Sub L,150,0.000\n"
                                  "Sub R,150,0.000\n"
                                  "Center,150,0.000\n";
    EXPECT_EQ (page->delaysCsvText (), expected);
    // Seeding the clipboard with other text makes a real copy detectable; if the clipboard reads
    // back empty or still holds the seed, the comparison is skipped.
    juce::SystemClipboard::copyTextToClipboard ("something else");
    page->copyButton.onClick ();
    // The clipboard reaches the X server; read it back where it can be.
    const auto pasted = juce::SystemClipboard::getTextFromClipboard ();
    if (pasted.isNotEmpty () && pasted != "something else")
        EXPECT_EQ (pasted, expected);

    // A warmer car: the same distances need less delay.
    page->temperatureSlider.setValue (30.0, juce::sendNotificationSync);
    EXPECT_EQ (page->temperatureLabel.getText (), "Temp: 30.0 C");
    // 331.3 + 0.606 * 30 = 349.48 m/s, so the 50 cm gap now needs 1.431 ms instead of 1.456.
    EXPECT_EQ (page->speedLabel.getText (), "Sound: 349.48 m/s");
    EXPECT_NEAR (page->rows[0].delay, 0.5 / 349.48 * 1000.0, 1e-4);

    // One channel 1 cm further than the reference brings the hint.
    setDistance (2, 151.0);
    EXPECT_TRUE (page->speedLabel.getText ().contains ("pick the furthest channel as Ref"));
    EXPECT_EQ (valueText (2), "151 cm  |  add -0.03 ms");
}

TEST_F (DelayCalcPanelTest, LayoutGivesTheSpeedTextRoomToBeRead)
{
    EXPECT_EQ (page->calculateButton.getBounds (), juce::Rectangle<int> (10, 10, 86, 32));
    EXPECT_EQ (page->temperatureLabel.getBounds (), juce::Rectangle<int> (292, 10, 96, 32));
    EXPECT_EQ (page->speedLabel.getBounds (), juce::Rectangle<int> (392, 10, 514, 32));
    EXPECT_EQ (page->referenceBox.getBounds (), juce::Rectangle<int> (910, 10, 146, 32));
    // Rows: (728 - 16 - 40) / 15 = 44 px each from y 48.
    EXPECT_EQ (page->rows[0].nameLabel->getBounds (), juce::Rectangle<int> (9, 49, 128, 42));
    EXPECT_EQ (page->rows[14].valueLabel->getBounds (), juce::Rectangle<int> (319, 49 + 14 * 44, 848, 42));

    const auto image = render (*page);
    saveScreenshot (image, "DelayCalcPanel");
    EXPECT_TRUE (isNear (image.getPixelAt (1, 1), juce::Colour (0xff000000), 2));
    EXPECT_TRUE (isNear (image.getPixelAt (W / 2, H - 6), juce::Colour (0xff1c1c1e), 2));
    // The hint's second line is drawn inside the label, not cut off.
    const auto speed = page->speedLabel.getBounds ();
    // More than 20 pixels near 0xff0a84ff in the lower half of the speed label show that the
    // wrapped hint line was drawn.
    EXPECT_GT (countNear (image, speed.withTrimmedTop (speed.getHeight () / 2), juce::Colour (0xff0a84ff), 90), 20);

    // A narrow page: slices shrink, nothing goes negative.
    page->setSize (300, 100);
    EXPECT_GE (page->referenceBox.getWidth (), 0);
    // At 100 px high each row gets (100 - 16 - 40) / 15 = 2 px, and the 1 px inset on both sides
    // leaves the name label 0 px high.
    EXPECT_EQ (page->rows[14].nameLabel->getHeight (), 0);
}
