/*
 * Tests the panel helpers: the percent and decibel conversions behind level controls and their
 * text, the colours and toggle behaviour of three button styles, and the output choice box with
 * its id-to-index mapping.
 */
#include "widgets/PanelHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (PanelHelpersTest, PercentToDb)
{
    // The conversion is 40 log10(p / 100), so 50 % gives -12.04 and 10 % gives -40. Results are
    // held between -100 and 0, which is why 0.3 % and 150 % land on the ends.
    const double cases[][2] = {{100, 0.0},   {50, -12.0412}, {10, -40.0},   {0, -100.0},
                               {-5, -100.0}, {150, 0.0},     {0.3, -100.0}, {31.6228, -20.0}};
    for (const auto& c : cases)
        EXPECT_NEAR (percentToDb (c[0]), c[1], 1e-3) << c[0];
}

TEST (PanelHelpersTest, GainToPercent)
{
    // gainToPercent inverts this as 100 sqrt(gain), clamped to 0..100: 0.25 gives 50 and 0.1 gives
    // 31.62. The loop round-trips through a linear gain.
    const double cases[][2] = {{0.1, 31.6228}, {1.0, 100.0}, {4.0, 100.0}, {-1.0, 0.0}, {0.25, 50.0}, {0.0, 0.0}};
    for (const auto& c : cases)
        EXPECT_NEAR (gainToPercent (c[0]), c[1], 1e-3) << c[0];
    for (double p : {1.0, 12.5, 50.0, 99.0})
        EXPECT_NEAR (gainToPercent (std::pow (10.0, percentToDb (p) / 20.0)), p, 1e-3);
}

TEST (PanelHelpersTest, LevelPercentText)
{
    // The percent is truncated, not rounded (75.9 shows 75). 0.34 % still reads -98.7 dB, while
    // 0.33 % (-99.3 dB) and anything lower read mute.
    const std::pair<double, const char*> cases[] = {
        {50.0, "50%  -12.0 dB"}, {31.62, "31%  -20.0 dB"}, {100.0, "100%  0.0 dB"}, {0.3, "0%  mute"},
        {0.0, "0%  mute"},       {0.34, "0%  -98.7 dB"},   {0.33, "0%  mute"},      {75.9, "75%  -4.8 dB"}};
    for (const auto& [percent, text] : cases)
        EXPECT_EQ (levelPercentText (percent), juce::String (text)) << percent;
}

TEST (PanelHelpersTest, ButtonStyles)
{
    juce::TextButton startStop, action, stop;
    styleStartStopButton (startStop);
    styleActionButton (action);
    styleStopButton (stop);
    EXPECT_TRUE (startStop.getClickingTogglesState ());
    EXPECT_FALSE (action.getClickingTogglesState ());
    EXPECT_FALSE (stop.getClickingTogglesState ());
    EXPECT_EQ (startStop.findColour (juce::TextButton::buttonColourId).getARGB (), 0xff30d158u);
    EXPECT_EQ (startStop.findColour (juce::TextButton::buttonOnColourId).getARGB (), 0xffff453au);
    EXPECT_EQ (action.findColour (juce::TextButton::buttonOnColourId).getARGB (), 0xff30d158u);
    EXPECT_EQ (stop.findColour (juce::TextButton::buttonColourId).getARGB (), 0xffff453au);
    for (auto* b : {&startStop, &action, &stop})
    {
        EXPECT_EQ (b->findColour (juce::TextButton::textColourOffId).getARGB (), 0xffffffffu);
        EXPECT_EQ (b->findColour (juce::TextButton::textColourOnId).getARGB (), 0xffffffffu);
    }
    // The toggle goes through the message loop, so the loop is pumped before the state is read.
    startStop.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    EXPECT_TRUE (startStop.getToggleState ());
}

TEST (PanelHelpers, OutputChoiceBoxOffersAllAndEightOutputs)
{
    juce::ComboBox box;
    // The stale item checks that filling replaces earlier contents.
    box.addItem ("stale", 40);
    fillOutputChoiceBox (box);
    ASSERT_EQ (box.getNumItems (), 9);
    EXPECT_EQ (box.getSelectedId (), 1);
    EXPECT_EQ (box.getItemText (0), "Out: All");
    EXPECT_EQ (box.getItemText (8), "Out: 8");
    EXPECT_EQ (box.getItemId (8), 9);
    EXPECT_TRUE (box.getTooltip ().startsWith (juce::String::fromUTF8 ("테스트 신호를")));
    EXPECT_EQ (juce::StringArray::fromLines (box.getTooltip ()).size (), 3);
    // Id 1 is All and maps to -1, as does 0; ids 2..9 map to outputs 0..7.
    EXPECT_EQ (outputIndexForChoiceId (0), -1);
    EXPECT_EQ (outputIndexForChoiceId (1), -1);
    EXPECT_EQ (outputIndexForChoiceId (4), 2);
    EXPECT_EQ (outputIndexForChoiceId (9), 7);
}
