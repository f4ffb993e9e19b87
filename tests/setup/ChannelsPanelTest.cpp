/*
 * Drives ChannelsPanel through its public members. Tiles are clicked by sending a left-button
 * mouse-down straight to the ChannelBtn, and the All ON and All OFF buttons are triggered and then
 * pumped. Each set passed to onActiveChannelsChanged is recorded in order. The tests check the 19
 * tiles, the active-count label, that pushed sets come in id order rather than click order, fixed
 * layout rectangles at 1176×728, and tile colours in rendered images.
 */
#include "setup/ChannelsPanel.h"
#include "engine/AudioEngine.h"
#include "setup/SpeakerChannel.h"
#include "support/Gui.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct ChannelsPanelTest : ::testing::Test
{
    // Declared before panel, so it is built first and outlives the panel, which takes a reference
    // to it.
    AudioEngine engine;
    ChannelsPanel panel{engine};
    std::vector<std::set<juce::String>> pushed;

    void SetUp () override
    {
        panel.setSize (1176, 728);
        // Stores a copy of every announced set, so tests can count pushes and inspect the latest
        // one.
        panel.onActiveChannelsChanged = [this] (const std::set<juce::String>& ids) { pushed.push_back (ids); };
    }

    ChannelBtn* tile (const juce::String& id)
    {
        for (auto* b : panel.channelButtons)
            if (b->id == id)
                return b;
        // Returns nullptr for an unknown id. clickTile dereferences the result, so it needs an id
        // the panel has.
        return nullptr;
    }

    void clickTile (const juce::String& id)
    {
        auto* b = tile (id);
        // A left-button event at (20, 10) in the tile's own coordinates, with the tile as both
        // event and original component. It is delivered by calling mouseDown directly rather than
        // through the desktop.
        const juce::MouseEvent e (juce::Desktop::getInstance ().getMainMouseSource (), {20.0f, 10.0f},
                                  juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, b, b,
                                  juce::Time::getCurrentTime (), {20.0f, 10.0f}, juce::Time::getCurrentTime (), 1,
                                  false);
        b->mouseDown (e);
    }
};
} // namespace

TEST_F (ChannelsPanelTest, StartsEmptyWithAllTilesOff)
{
    EXPECT_TRUE (panel.getActiveChannels ().empty ());
    EXPECT_EQ (panel.activeLabel.getText (), "Active: 0 / 19");
    EXPECT_EQ (panel.hintLabel.getText (), "Enable only the speakers actually installed in your car.\n"
                                           "Active channels will be used for all measurements, EQ, and pink noise.");
    EXPECT_EQ (panel.allOnButton.getButtonText (), "All ON");
    EXPECT_EQ (panel.allOffButton.getButtonText (), "All OFF");
    ASSERT_EQ (panel.channelButtons.size (), 19);
    for (auto* b : panel.channelButtons)
        EXPECT_FALSE (b->on);
    EXPECT_EQ (panel.channelButtons[0]->id, "fl_tw");
    EXPECT_EQ (panel.channelButtons[4]->id, "ce_tw");
    EXPECT_EQ (panel.channelButtons[4]->getMouseCursor (), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (ChannelsPanelTest, TogglesKeepTheSetInIdOrderAndPushEveryChange)
{
    clickTile ("sub_l");
    clickTile ("fl_tw");
    clickTile ("ce_wf");
    ASSERT_EQ (pushed.size (), 3u);
    // std::set keeps ids sorted, so clicks in the order sub_l, fl_tw, ce_wf come back as ce_wf,
    // fl_tw, sub_l.
    const std::vector<juce::String> expected{"ce_wf", "fl_tw", "sub_l"};
    EXPECT_EQ (std::vector<juce::String> (pushed.back ().begin (), pushed.back ().end ()), expected);
    EXPECT_EQ (panel.activeLabel.getText (), "Active: 3 / 19");
    EXPECT_TRUE (tile ("fl_tw")->on);

    clickTile ("fl_tw");
    ASSERT_EQ (pushed.size (), 4u);
    EXPECT_EQ (pushed.back (), (std::set<juce::String>{"ce_wf", "sub_l"}));
    EXPECT_FALSE (tile ("fl_tw")->on);
    EXPECT_EQ (panel.getActiveChannels (), pushed.back ());
}

TEST_F (ChannelsPanelTest, AllOnAndAllOffAlwaysPush)
{
    // triggerClick is delivered through the message loop, so the loop is pumped before pushes are
    // counted.
    panel.allOffButton.triggerClick ();
    testgui::pump (20);
    ASSERT_EQ (pushed.size (), 1u);
    EXPECT_TRUE (pushed[0].empty ());

    panel.allOnButton.triggerClick ();
    // Two clicks while every tile is already on still give two pushes, with equal sets.
    panel.allOnButton.triggerClick ();
    testgui::pump (20);
    ASSERT_EQ (pushed.size (), 3u);
    EXPECT_EQ (pushed[1].size (), 19u);
    EXPECT_EQ (pushed[2], pushed[1]);
    EXPECT_EQ (panel.activeLabel.getText (), "Active: 19 / 19");
    // Sorted order puts ce_tw first and sub_r last among the 19 ids.
    EXPECT_EQ (*pushed[1].begin (), "ce_tw");
    EXPECT_EQ (*pushed[1].rbegin (), "sub_r");

    panel.allOffButton.triggerClick ();
    testgui::pump (20);
    EXPECT_TRUE (pushed.back ().empty ());
    for (auto* b : panel.channelButtons)
        EXPECT_FALSE (b->on);
    EXPECT_EQ (panel.activeLabel.getText (), "Active: 0 / 19");
}

TEST_F (ChannelsPanelTest, Layout)
{
    EXPECT_EQ (panel.hintLabel.getBounds (), juce::Rectangle<int> (10, 10, 1156, 46));
    EXPECT_EQ (panel.allOnButton.getBounds (), juce::Rectangle<int> (12, 64, 86, 30));
    EXPECT_EQ (panel.allOffButton.getBounds (), juce::Rectangle<int> (102, 64, 86, 30));
    // 1156 / 3 = 385 pixels per column, so each box is 377 wide and a tile inside it is 365 wide.
    const int col = 1156 / 3;
    EXPECT_EQ (panel.groupBoxes[0]->getBounds (), juce::Rectangle<int> (14, 104, col - 8, 212));
    EXPECT_EQ (panel.groupBoxes[2]->getBounds (), juce::Rectangle<int> (14 + 2 * col, 104, col - 8, 212));
    // The second row starts at 326 = 104 + 212 + 10, below the first row's 212-pixel boxes.
    EXPECT_EQ (panel.groupBoxes[3]->getBounds (), juce::Rectangle<int> (14, 326, col - 8, 168));
    EXPECT_EQ (panel.groupBoxes[0]->getPreferredHeight (), 212);
    // Last tile of a four-tile box ends at 28 + 3 * 42 + 38 = 192.
    EXPECT_EQ (panel.groupBoxes[0]->buttons[3]->getBottom (), 192);
    EXPECT_EQ (panel.groupBoxes[0]->buttons[0]->getBounds (), juce::Rectangle<int> (6, 28, col - 8 - 12, 38));

    // A panel smaller than its own margins must still leave every box a width of zero or more.
    panel.setSize (10, 10); // nothing negative
    for (auto& box : panel.groupBoxes)
        EXPECT_GE (box->getWidth (), 0);
}

TEST_F (ChannelsPanelTest, TilePaintsItsState)
{
    auto* t = tile ("fr_tw");
    const auto off = testgui::render (*t);
    // The pixel 4 rows down at mid width shows the tile fill, compared against the off colour with
    // tolerance 2.
    VYR_EXPECT_COLOUR (off.getPixelAt (t->getWidth () / 2, 4), juce::Colour (0xff0f1319), 2);
    clickTile ("fr_tw");
    const auto on = testgui::render (*t);
    VYR_EXPECT_COLOUR (on.getPixelAt (t->getWidth () / 2, 4), juce::Colour (0xff091a16), 2);
    VYR_EXPECT_COLOUR (on.getPixelAt (14, t->getHeight () / 2), juce::Colour (0xfffbbf24), 2); // the dot
    // After the click the same colour also shows 85 pixels in from the right edge, 12 pixels down.
    VYR_EXPECT_COLOUR (on.getPixelAt (t->getWidth () - 85, 12), juce::Colour (0xfffbbf24), 2);

    testgui::saveScreenshot (testgui::render (panel), "channels_page.png");
}
