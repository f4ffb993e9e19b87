/*
 * Checks the six-stage tab strip: which tab a point hits, what a click reports and in what order,
 * how a page id picks a tab, and what the strip paints. At a width of 1176 each tab is 196 px
 * wide. A click first marks the tab and only then calls onTabClicked with the first page id of
 * that tab's group, so the callback already sees the new current tab. The click helper builds a
 * left-button MouseEvent at the given point and hands it straight to mouseDown, without going
 * through the desktop.
 */
#include "shell/TabBar.h"
#include "support/Gui.h"

#include <gtest/gtest.h>

namespace
{
void click (TabBar& bar, int x, int y)
{
    const juce::MouseEvent e (juce::Desktop::getInstance ().getMainMouseSource (), {(float) x, (float) y},
                              juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &bar, &bar,
                              juce::Time::getCurrentTime (), {(float) x, (float) y}, juce::Time::getCurrentTime (), 1,
                              false);
    // mouseDown is called directly, so only the bar's own hit test and marking run.
    bar.mouseDown (e);
}
} // namespace

TEST (TabBar, ClickMarksFirstThenAsksForTheStagesFirstPage)
{
    TabBar bar;
    bar.setSize (1176, 68);
    juce::StringArray asked;
    int markWhenAsked = -1;
    // The callback records the current tab when it runs, which shows whether marking happened
    // before the callback.
    bar.onTabClicked = [&] (const juce::String& id)
    {
        asked.add (id);
        markWhenAsked = bar.getCurrentTab ();
    };
    // x = 2 × 196 + 10 = 402 lies 10 px inside tab 2, whose first page is "sweep".
    click (bar, 2 * 196 + 10, 30);
    EXPECT_EQ (asked, juce::StringArray ("sweep"));
    EXPECT_EQ (markWhenAsked, 2);

    const char* firstPages[] = {"device", "soundmeter", "sweep", "rta", "thd", "session"};
    for (int i = 0; i < 6; ++i)
    {
        asked.clear ();
        // i × 196 + 100 lands near the middle of tab i, at y 60, near the bottom of the 68-px
        // strip.
        click (bar, i * 196 + 100, 60);
        EXPECT_EQ (asked, juce::StringArray (firstPages[i]));
        EXPECT_EQ (bar.getCurrentTab (), i);
    }
}

TEST (TabBar, ClickRightOfTheLastTabHitsNothing)
{
    TabBar bar;
    bar.setSize (1000, 68); // t = 166, tabs end at 996
    int calls = 0;
    bar.onTabClicked = [&] (const juce::String&) { ++calls; };
    // 998 lies past the last tab's right edge at 996, and y 68 is the first row below the strip,
    // so both miss. 995 is still inside tab 5.
    EXPECT_EQ (bar.tabAt (998, 10), -1);
    EXPECT_EQ (bar.tabAt (995, 10), 5);
    EXPECT_EQ (bar.tabAt (10, 68), -1);
    EXPECT_EQ (bar.getMouseCursor (), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    click (bar, 998, 10);
    EXPECT_EQ (calls, 0);
    // A click that hits nothing leaves the mark on tab 0.
    EXPECT_EQ (bar.getCurrentTab (), 0);
}

TEST (TabBar, SetCurrentPanelByPageGroup)
{
    TabBar bar;
    struct Case
    {
        const char* id;
        int tab;
    };
    // "channel_target" and "nope" both leave the earlier tab marked (5 the first time, 0 the
    // second), so neither one moves the mark. "xover" moves it to tab 0.
    const Case cases[] = {{"reflevel", 0},  {"lr_level", 1},      {"scope", 2},          {"acoustics", 3},
                          {"impedance", 4}, {"manual", 5},        {"channel_target", 5}, {"nope", 5},
                          {"xover", 0},     {"channel_target", 0}};
    for (auto c : cases)
    {
        bar.setCurrentPanel (c.id);
        EXPECT_EQ (bar.getCurrentTab (), c.tab) << c.id;
    }
}

TEST (TabBar, PaintsMarkedTabInItsColourAndHoverClears)
{
    TabBar bar;
    bar.setSize (1176, 68);
    bar.setCurrentPanel ("sweep");
    auto img = testgui::render (bar);
    // Circle of tab 2 at cx = 392 + 8 + 90 = 490, y 12..38.
    VYR_EXPECT_COLOUR (img.getPixelAt (480, 25), juce::Colour (0xffff9f0a), 2);
    VYR_EXPECT_COLOUR (img.getPixelAt (90, 25), juce::Colour (0xff323238), 2);
    // Marked tab's inner fill: the colour at alpha 0x24 over the strip.
    VYR_EXPECT_COLOUR (img.getPixelAt (410, 50), juce::Colour (0xff1c1c1e).overlaidWith (juce::Colour (0x24ff9f0a)), 2);

    const juce::MouseEvent move (juce::Desktop::getInstance ().getMainMouseSource (), {600.0f, 30.0f}, {}, 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &bar, &bar, juce::Time::getCurrentTime (), {600.0f, 30.0f},
                                 juce::Time::getCurrentTime (), 0, false);
    // 600 / 196 ≈ 3.06, so x 600 hovers over tab 3. mouseExit then sets the hover back to -1.
    bar.mouseMove (move);
    EXPECT_EQ (bar.getHoverTab (), 3);
    bar.mouseExit (move);
    EXPECT_EQ (bar.getHoverTab (), -1);
}

TEST (TabBar, ShortStripStillDrawsCircles)
{
    TabBar bar;
    bar.setSize (600, 48);
    auto img = testgui::render (bar);
    // Even at only 48 px high, tab 0's circle still shows in its own blue at (41, 25).
    VYR_EXPECT_COLOUR (img.getPixelAt (41, 25), juce::Colour (0xff0a84ff), 2);
}

TEST (TabBar, SixStagesWithTheirNumbersLabelsAndColours)
{
    TabBar bar;
    struct Row
    {
        const char *id, *label, *number;
        juce::uint32 colour;
    };
    const Row rows[] = {{"device", "준비", "1", 0xff0a84ff}, {"soundmeter", "레벨", "2", 0xff30d158},
                        {"sweep", "시간", "3", 0xffff9f0a},  {"rta", "응답", "4", 0xffbf5af2},
                        {"thd", "검증", "5", 0xffff453a},    {"session", "리포트", "6", 0xff64d2ff}};
    ASSERT_EQ (bar.tabs.size (), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (bar.tabs[i].id, rows[i].id);
        // Labels are compared after UTF-8 decoding, because the Korean text is stored as UTF-8
        // bytes in a char literal.
        EXPECT_EQ (bar.tabs[i].label, juce::String::fromUTF8 (rows[i].label));
        EXPECT_EQ (bar.tabs[i].number, rows[i].number);
        EXPECT_EQ (bar.tabs[i].colour, juce::Colour (rows[i].colour));
        // A tab opens the first page of its own group.
        EXPECT_EQ (TabBar::panelGroups ()[i][0], rows[i].id);
    }
    // A new bar marks tab 0 and hovers over none.
    EXPECT_EQ (bar.getCurrentTab (), 0);
    EXPECT_EQ (bar.getHoverTab (), -1);
}
