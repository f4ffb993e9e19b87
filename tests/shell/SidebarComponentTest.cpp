/*
 * Tests a sidebar's entry table, row marking, layout and painting by reading its public members
 * directly. Two helpers look up a row by id and list the ids of rows whose toggle state is on.
 * Each test builds its own sidebar, sizes it so layout runs, and then checks either state or
 * rendered pixels. A click only reports its id through onSelect; the marked row changes only
 * through selectItem.
 */
#include "shell/SidebarComponent.h"
#include "support/Gui.h"

#include <gtest/gtest.h>

namespace
{
// Linear search over rows; it gives null for an unknown id, so tests only pass ids that exist.
SidebarComponent::NavRow* rowFor (SidebarComponent& s, const juce::String& id)
{
    for (auto* r : s.rows)
        if (r->id == id)
            return r;
    return nullptr;
}

// Ids of the rows whose toggle state is on, in row order; empty when none is marked.
juce::StringArray marked (SidebarComponent& s)
{
    juce::StringArray ids;
    for (auto* r : s.rows)
        if (r->getToggleState ())
            ids.add (r->id);
    return ids;
}
} // namespace

TEST (Sidebar, EntryTableAndAccents)
{
    SidebarComponent s;
    // The 33 entries include 7 headers, which leaves the 26 rows that get buttons.
    ASSERT_EQ (s.entries.size (), 33u);
    ASSERT_EQ (s.rows.size (), 26);
    int headers = 0;
    for (auto& e : s.entries)
        headers += e.isHeader ? 1 : 0;
    EXPECT_EQ (headers, 7);

    // Accents cycle through the eight colours by row count, headers skipped.
    for (int i = 0; i < s.rows.size (); ++i)
        EXPECT_EQ (s.rows[i]->accent, SidebarComponent::accentColours[i % 8]) << s.rows[i]->id;
    // Equal accents follow from the i % 8 cycle checked above: these two rows' indices differ by a
    // multiple of eight.
    EXPECT_EQ (rowFor (s, "sweep")->accent, rowFor (s, "device")->accent);
    EXPECT_EQ (rowFor (s, "auto")->getButtonText (), "Start AUTO Mode");
    EXPECT_EQ (rowFor (s, "auto")->badge, "S");
    EXPECT_EQ (rowFor (s, "waterfall")->getButtonText (), "Waterfall/Phase");
    EXPECT_EQ (rowFor (s, "delay_calc")->getButtonText (), "Delay Calc");
    EXPECT_EQ (marked (s), juce::StringArray ("device"));
}

TEST (Sidebar, ClickReportsIdButMarkFollowsSelectItem)
{
    SidebarComponent s;
    s.setSize (232, 900);
    juce::StringArray reported;
    s.onSelect = [&] (const juce::String& id) { reported.add (id); };

    rowFor (s, "rta")->triggerClick ();
    rowFor (s, "auto")->triggerClick ();
    // Pumping the message loop lets anything the clicks queued run before the reports are checked.
    testgui::pump (50);
    EXPECT_EQ (reported, juce::StringArray ({"rta", "auto"}));
    // Neither click moved the mark, so "device" is still the only marked row.
    EXPECT_EQ (marked (s), juce::StringArray ("device"));

    s.selectItem ("rta");
    EXPECT_EQ (marked (s), juce::StringArray ("rta"));
    EXPECT_EQ (s.selectedId, "rta");
    // An empty id matches no row, so every row ends up unmarked.
    s.selectItem ("");
    EXPECT_TRUE (marked (s).isEmpty ());
}

TEST (Sidebar, LayoutSectionsAndScrolling)
{
    SidebarComponent s;
    // The viewport sits below the 72-pixel strip, so 1762 - 72 = 1690 fits the content exactly.
    s.setSize (232, 1762); // 1690 content + 72 image strip: no scrolling
    EXPECT_EQ (s.viewport.getBounds (), juce::Rectangle<int> (0, 72, 232, 1690));
    EXPECT_EQ (s.listContent->getHeight (), 1690);
    EXPECT_FALSE (s.viewport.getVerticalScrollBar ().isVisible ());
    EXPECT_EQ (rowFor (s, "device")->getBounds (), juce::Rectangle<int> (0, 46, 232, 54));
    ASSERT_EQ (s.sectionBlocks.size (), 7u);
    // Pairs are (top, height); 216 is four 54-pixel rows starting at the first row's y of 46.
    EXPECT_EQ (s.sectionBlocks[0], std::make_pair (46, 216));   // four rows
    EXPECT_EQ (s.sectionBlocks[6], std::make_pair (1570, 108)); // "manual" and "auto"

    s.setSize (232, 900);
    EXPECT_TRUE (s.viewport.getVerticalScrollBar ().isVisible ());
    EXPECT_FALSE (s.viewport.getHorizontalScrollBar ().isVisible ());
    EXPECT_EQ (s.listContent->getHeight (), 1690);
    // Content width follows the viewport's visible width, so no horizontal scroll bar appears.
    EXPECT_EQ (s.listContent->getWidth (), s.viewport.getMaximumVisibleWidth ());
}

TEST (Sidebar, SelectedRowPaintsItsAccent)
{
    SidebarComponent s;
    s.setSize (232, 900);
    auto img = testgui::render (*rowFor (s, "device"));
    // Badge square at (16, 12) .. (46, 42) in the accent; pill tinted with it.
    VYR_EXPECT_COLOUR (img.getPixelAt (18, 27), SidebarComponent::accentColours[0], 2);
    // The freshly built sidebar marks "device", so its pill carries the accent tint.
    const auto pill = img.getPixelAt (200, 10);
    EXPECT_NEAR ((int) pill.getAlpha (), 0x2e, 3);

    auto other = testgui::render (*rowFor (s, "channels"));
    // A row that is neither selected nor hovered leaves its pill fully transparent.
    EXPECT_EQ (other.getPixelAt (200, 10).getAlpha (), 0);
    VYR_EXPECT_COLOUR (other.getPixelAt (18, 27), SidebarComponent::accentColours[1].withAlpha (0.92f), 2);
}

TEST (Sidebar, NarrowSidebarShrinksWithoutNegativeSizes)
{
    SidebarComponent s;
    // This width is narrower than a row's insets; the test only checks that rendering still gives
    // images of the expected widths.
    s.setSize (40, 300);
    auto img = testgui::render (s);
    EXPECT_EQ (img.getWidth (), 40);
    auto row = testgui::render (*rowFor (s, "device"));
    EXPECT_EQ (row.getWidth (), s.listContent->getWidth ());
}

TEST (Sidebar, HoverAndPressedRowsTintTheirPill)
{
    SidebarComponent s;
    s.setSize (232, 900);
    auto* row = rowFor (s, "channels"); // not selected
    const auto paint = [row] (bool hover, bool down)
    {
        // A cleared ARGB image keeps alpha 0 wherever the row draws nothing.
        juce::Image img (juce::Image::ARGB, row->getWidth (), row->getHeight (), true);
        juce::Graphics g (img);
        row->paintButton (g, hover, down);
        return img;
    };
    // Pill (8, 3, W - 16, H - 6); when pressed (9, 4, W - 18, H - 8).
    EXPECT_EQ (paint (false, false).getPixelAt (120, 5).getAlpha (), 0);
    EXPECT_NEAR ((int) paint (true, false).getPixelAt (120, 5).getAlpha (), 0x0d, 1);
    const auto pressed = paint (true, true);
    EXPECT_NEAR ((int) pressed.getPixelAt (120, 5).getAlpha (), 0x1a, 1);
    // y = 3 is on the unpressed pill's top edge but above the pressed pill, which starts at y = 4.
    EXPECT_EQ (pressed.getPixelAt (120, 3).getAlpha (), 0); // inset by one pixel
    EXPECT_NEAR ((int) paint (true, false).getPixelAt (120, 3).getAlpha (), 0x0d, 1);

    // The selected row keeps its accent tint under the mouse.
    s.selectItem ("channels");
    // The wider tolerance allows for small differences between the hovered selected pill and the
    // plain accent tint.
    VYR_EXPECT_COLOUR (paint (true, false).getPixelAt (120, 10),
                       SidebarComponent::accentColours[1].withAlpha ((juce::uint8) 0x2e), 6);
}
