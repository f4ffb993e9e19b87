/*
 * Draws the navigation column: a product picture strip at the top and, below it, a scrolling list
 * of page rows grouped into titled sections. The constructor turns the static entry table into
 * entries and creates one NavRow button per non-header entry in the same order, so resized can
 * pair rows with entries by counting. resized lays out the rows and records each section's
 * vertical extent in sectionBlocks. ListContent::paint then draws those blocks behind the rows,
 * along with headers and separators. A row click reports its id through onSelect, while selectItem
 * only moves the highlight.
 */
#include "shell/SidebarComponent.h"

#include <VYRBinaryData.h>

// Non-header rows take these in turn by row position, wrapping after eight, so the first and ninth
// rows share the first colour; headers do not advance the count.
const juce::Colour SidebarComponent::accentColours[8] = {
    juce::Colour (0xff0a84ff), juce::Colour (0xff30d158), juce::Colour (0xffff9f0a), juce::Colour (0xffbf5af2),
    juce::Colour (0xffff453a), juce::Colour (0xff64d2ff), juce::Colour (0xffffd60a), juce::Colour (0xffff375f),
};

namespace
{
struct EntryDef
{
    const char* id; // null for a header
    const char* label;
};

// Headers and rows appear in display order, and a row belongs to the section of the nearest header
// above it. The ids are what onSelect reports.
const EntryDef entryTable[] = {
    {nullptr, "1. Setup"},
    {"device", "Device"},
    {"channels", "Channels"},
    {"xover", "Crossover / EQ"},
    {"reflevel", "Reference Level"},
    {nullptr, "2. Level Check"},
    {"soundmeter", "Sound Meter"},
    {"pinknoise", "Pink Noise"},
    {"levelmatch", "Channel Level Match"},
    {"lr_level", "L/R Level"},
    {nullptr, "3. Time & Phase"},
    {"sweep", "Time Alignment"},
    {"xoveralign", "Crossover Align"},
    {"delay_calc", "Delay Calc"},
    {"scope", "Oscilloscope"},
    {nullptr, "4. Response & EQ"},
    {"rta", "RTA Spectrum"},
    {"target", "Target Curve"},
    {"channel_target", "Channel Target"},
    {"spl", "SPL / Harman"},
    {"eq_recommend", "EQ Recommend"},
    {"liveeq", "Live EQ"},
    {"waterfall", "Waterfall/Phase"},
    {"acoustics", "Room Acoustics"},
    {nullptr, "5. Verify"},
    {"thd", "THD / IMD"},
    {"distortion", "Distortion Sweep"},
    {"impedance", "Impedance"},
    {nullptr, "6. Finish"},
    {"session", "Save & Report"},
    {nullptr, "Help"},
    {"manual", "User Manual"},
    {"auto", "Start AUTO Mode"},
};

juce::String badgeFor (const juce::String& label)
{
    // The badge is the label's first character in upper case; for example, "L/R Level" gives "L",
    // and an empty label gives "?".
    return label.isEmpty () ? juce::String ("?") : label.substring (0, 1).toUpperCase ();
}
} // namespace

//==============================================================================
SidebarComponent::NavRow::NavRow (const juce::String& idIn, const juce::String& label, juce::Colour accentIn)
    : juce::Button (label), id (idIn), accent (accentIn), badge (badgeFor (label))
{
    setButtonText (label);
}

SidebarComponent::NavRow::~NavRow () = default;

void SidebarComponent::NavRow::paintButton (juce::Graphics& g, bool hover, bool pressed)
{
    const float W = (float) getWidth (), H = (float) getHeight ();
    const bool selected = getToggleState ();

    // A pressed row's pill is inset one more pixel on each side, so it seems to sink; jmax keeps
    // the sizes from going negative on very small rows.
    auto pill = pressed
                    ? juce::Rectangle<float> (9.0f, 4.0f, juce::jmax (W - 18.0f, 0.0f), juce::jmax (H - 8.0f, 0.0f))
                    : juce::Rectangle<float> (8.0f, 3.0f, juce::jmax (W - 16.0f, 0.0f), juce::jmax (H - 6.0f, 0.0f));

    float badgeAlpha = 0.92f;
    // Unselected rows get only a faint white wash, stronger while pressed than while hovered;
    // selected rows ignore hover and press and get the accent fill and outline instead.
    if (!selected)
    {
        if (pressed)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
            g.fillRoundedRectangle (pill, 12.0f);
        }
        else if (hover)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
            g.fillRoundedRectangle (pill, 12.0f);
        }
    }
    else
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x2e));
        g.fillRoundedRectangle (pill, 12.0f);
        g.setColour (accent.withAlpha ((juce::uint8) 0x8c));
        // The outline is inset half a pixel so the one-pixel stroke stays inside the filled pill.
        g.drawRoundedRectangle (pill.getX () + 0.5f, pill.getY () + 0.5f, juce::jmax (pill.getWidth () - 1.0f, 0.0f),
                                juce::jmax (pill.getHeight () - 1.0f, 0.0f), 12.0f, 1.0f);
        badgeAlpha = 1.0f;
    }

    const float vc = pill.getY () + pill.getHeight () / 2.0f;
    // A 30-pixel square, centred vertically on the pill and 8 pixels in from its left edge.
    const juce::Rectangle<float> badgeBox (pill.getX () + 8.0f, vc - 15.0f, 30.0f, 30.0f);
    g.setColour (accent.withAlpha (badgeAlpha));
    g.fillRoundedRectangle (badgeBox, 8.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (badge, badgeBox.toNearestInt (), juce::Justification::centred, false);

    g.setColour (selected ? juce::Colours::white : juce::Colour (0xff9a9aa2));
    g.setFont (juce::Font (15.0f, selected ? juce::Font::bold : juce::Font::plain));
    // The label starts 50 pixels into the pill, clear of the badge, and stops 22 pixels short of
    // its right edge to leave room for the chevron; drawFittedText keeps it to one line.
    const juce::Rectangle<float> labelBox (pill.getX () + 50.0f, pill.getY (),
                                           juce::jmax (juce::jmax (pill.getWidth () - 50.0f, 0.0f) - 22.0f, 0.0f),
                                           pill.getHeight ());
    g.drawFittedText (getButtonText (), labelBox.toNearestInt (), juce::Justification::centredLeft, 1);

    // The chevron sits in the rightmost K pixels, with K at most 22. For a 200 by 40 pill, K = 22
    // and s = min(40, 22) x 0.28 = 6.16, so the arrow is 12.32 pixels tall, centred on vc.
    const float K = juce::jmin (pill.getWidth (), 22.0f);
    const float x0 = pill.getRight () - K / 2.0f;
    const float s = juce::jmin (pill.getHeight (), K) * 0.28f;
    juce::Path chevron;
    chevron.startNewSubPath (x0 - 0.4f * s, vc - s);
    chevron.lineTo (x0 + 0.6f * s, vc);
    chevron.lineTo (x0 - 0.4f * s, vc + s);
    g.setColour (juce::Colour (selected ? 0xff9a9aa2 : 0xff6e6e76));
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
SidebarComponent::ListContent::ListContent (SidebarComponent& owner) : sidebar (owner) {}
SidebarComponent::ListContent::~ListContent () = default;

void SidebarComponent::ListContent::paint (juce::Graphics& g)
{
    const float W = (float) getWidth ();
    // Section cards are drawn first, so the header text and separators below paint over them; the
    // row buttons, as child components, paint on top afterwards.
    for (const auto& [top, height] : sidebar.sectionBlocks)
    {
        g.setColour (juce::Colour (0xff1c1c1e));
        g.fillRoundedRectangle (8.0f, (float) top, juce::jmax (0.0f, W - 16.0f), (float) height, 16.0f);
        g.setColour (juce::Colour (0xcc2e2e34));
        g.drawRoundedRectangle (8.5f, (float) top + 0.5f, juce::jmax (W - 17.0f, 0.0f),
                                juce::jmax ((float) height - 1.0f, 0.0f), 16.0f, 1.0f);
    }

    // This walk must step y exactly as resized does, starting at 8 and adding headerHeight or
    // rowHeight per entry, or headers and separators drift away from the rows.
    int y = 8;
    bool firstInSection = true;
    for (const auto& e : sidebar.entries)
    {
        if (e.isHeader)
        {
            g.setColour (juce::Colour (0xff6e6e76));
            g.setFont (juce::Font (12.0f, juce::Font::bold));
            // Header text sits 14 pixels below the header's top, in the space above its section
            // card.
            g.drawText (e.label.toUpperCase (), 20, y + 14, juce::jmax (0, getWidth () - 36), 18,
                        juce::Justification::centredLeft, true);
            y += headerHeight;
            firstInSection = true;
        }
        else
        {
            // A hairline goes above every row except a section's first, from x 54 to 16 pixels
            // short of the right edge; it is skipped when that span would be empty.
            if (!firstInSection && getWidth () - 16 > 54)
            {
                g.setColour (juce::Colour (0xff2e2e34));
                g.fillRect (54, y, getWidth () - 16 - 54, 1);
            }
            firstInSection = false;
            y += rowHeight;
        }
    }
}

//==============================================================================
SidebarComponent::SidebarComponent ()
{
    // rowIndex counts only rows, so colours follow row order wherever the headers fall.
    int rowIndex = 0;
    for (const auto& def : entryTable)
    {
        Entry e;
        e.isHeader = def.id == nullptr;
        e.id = e.isHeader ? juce::String () : juce::String (def.id);
        e.label = def.label;
        e.accent = e.isHeader ? juce::Colour () : accentColours[rowIndex++ % 8];
        entries.push_back (e);
    }

    // If the resource cannot be decoded, the image stays invalid and paint leaves the strip empty.
    image = juce::ImageCache::getFromMemory (VYRBinaryData::product_png, VYRBinaryData::product_pngSize);

    listContent = std::make_unique<ListContent> (*this);
    for (const auto& e : entries)
    {
        if (e.isHeader)
            continue;
        // rows owns each button, while listContent only displays it. Their order matches the
        // non-header entries, which resized depends on.
        auto* row = rows.add (new NavRow (e.id, e.label, e.accent));
        // The id is copied into the lambda, so each row reports its own id after the loop moves
        // on.
        const auto id = e.id;
        row->onClick = [this, id]
        {
            if (onSelect)
                onSelect (id);
        };
        listContent->addAndMakeVisible (row);
    }

    // Passing false means the viewport does not delete the list; listContent's unique_ptr owns it.
    viewport.setViewedComponent (listContent.get (), false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    // Only highlights the Device row; onSelect is not called.
    selectItem ("device");
}

SidebarComponent::~SidebarComponent () = default;

void SidebarComponent::selectItem (const juce::String& id)
{
    selectedId = id;
    // An id that matches no row clears every highlight, while selectedId still records it.
    for (auto* row : rows)
        row->setToggleState (row->id == id, juce::dontSendNotification);
}

void SidebarComponent::resized ()
{
    // The picture strip keeps the top imageStripHeight pixels; the viewport takes the rest, never
    // a negative height.
    viewport.setBounds (0, imageStripHeight, getWidth (), juce::jmax (0, getHeight () - imageStripHeight));

    // 8 pixels above the first entry and 12 below the last, plus one header or row height per
    // entry.
    int contentHeight = 8 + 12;
    for (const auto& e : entries)
        contentHeight += e.isHeader ? headerHeight : rowHeight;

    // The visible width depends on whether the scroll bar shows, which depends
    // on the content height: size once, then again with the final width.
    for (int pass = 0; pass < 2; ++pass)
        listContent->setSize (juce::jmax (1, viewport.getMaximumVisibleWidth ()),
                              juce::jmax (contentHeight, viewport.getHeight ()));

    const int W = listContent->getWidth ();
    sectionBlocks.clear ();
    int y = 8;
    int rowIndex = 0;
    int blockTop = -1;
    for (const auto& e : entries)
    {
        if (e.isHeader)
        {
            // Each header closes the previous section's block, from just under that section's
            // header down to this header's top; a header followed directly by another gives a
            // zero-height block.
            if (blockTop >= 0)
                sectionBlocks.emplace_back (blockTop, y - blockTop);
            blockTop = y + headerHeight;
            y += headerHeight;
        }
        else
        {
            // rows[rowIndex] is the NavRow made for this entry, since both were built in the same
            // order with headers skipped.
            rows[rowIndex++]->setBounds (0, y, W, rowHeight);
            y += rowHeight;
        }
    }
    // Closes the last section, which no later header ends.
    if (blockTop >= 0)
        sectionBlocks.emplace_back (blockTop, y - blockTop);
    listContent->repaint ();
}

void SidebarComponent::paint (juce::Graphics& g)
{
    const int W = getWidth ();
    g.fillAll (juce::Colour (0xff000000));

    if (image.isValid ())
    {
        // The picture is drawn 60 pixels high at its own aspect ratio unless that would be wider
        // than the sidebar less 12; then the width is capped and the height follows. An aspect of
        // 3 in a 150-pixel sidebar gives 180 > 138, so 138 by 46, centred in the strip.
        const double aspect = (double) image.getWidth () / (double) image.getHeight ();
        int h = 60;
        int w = juce::roundToInt (h * aspect);
        if (w > W - 12)
        {
            w = juce::jmax (0, W - 12);
            h = juce::roundToInt (w / aspect);
        }
        g.drawImage (image, (W - w) / 2, (imageStripHeight - h) / 2, w, h, 0, 0, image.getWidth (), image.getHeight ());
    }

    // A one-pixel line under the picture strip and one down the right edge set the sidebar apart
    // from the rest of the window.
    g.setColour (juce::Colour (0xff38383a));
    g.fillRect (0, imageStripHeight, W, 1);
    g.fillRect (W - 1, 0, 1, getHeight ());
}
