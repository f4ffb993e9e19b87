/*
 * Runs the level-match page: one row per speaker channel that is both in the level-match channel
 * list and in the active set, shown in a scrolling viewport. ListContent sits inside that
 * viewport, holds every row button and paints the row cards. Play toggles noise for one row
 * through the base page; takeLevel stores that row's live level; Save copies the live level into
 * the saved one; Ref marks one row as the reference. Once the reference is saved, each other saved
 * row shows its difference to the reference. Rebuilding the list drops all rows, saved levels, the
 * reference and the playing row. resized and ListContent::paint both use RowBoxes, so the buttons
 * and the painted cells line up.
 */
#include "levels/LevelMatchPanel.h"

#include "setup/SpeakerChannel.h"
#include "widgets/PanelHelpers.h"

#include <algorithm>
#include <cmath>

namespace
{
// A 56 px pitch with 52 px cards leaves a 4 px gap between rows.
constexpr int rowPitch = 56;
constexpr int rowHeight = 52;
// The space kept at the right of each row for the Play, Save and Ref buttons, which resized places
// inside it.
constexpr int buttonBlockWidth = 220;
const juce::Colour secondaryGrey (0xff6e6e76);

// Levels at or below this show "--": nothing was measured.
constexpr float noLevelDb = -119.0f;

juce::Font monoBold (float height)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName (), height, juce::Font::bold);
}

// The boxes of one row, right to left from the button block; each shrinks to what is left.
struct RowBoxes
{
    juce::Rectangle<int> swatch, name, buttons, diff, value, bar;

    // Worked example with width = 700: the name is 150 px wide and the buttons take x 468–688.
    // diff takes 368–456, value takes 272–368, and the bar runs from 188 to 264, so it is 76 px
    // wide.
    RowBoxes (int width, int top)
    {
        const int y = top + 8, h = 36;
        swatch = {12, top + 12, std::max (0, std::min (6, width - 24)), 28};
        const int nameW = std::clamp (width - 12 - 30, 0, 150);
        name = {30, y, nameW, h};
        const int leftLimit = 30 + nameW;
        auto fromRight = [&] (int right, int wanted)
        {
            const int w = std::clamp (right - leftLimit, 0, wanted);
            return juce::Rectangle<int> (right - w, y, w, h);
        };
        buttons = fromRight (width - 12, buttonBlockWidth);
        diff = fromRight (buttons.getX () - 12, 88);
        value = fromRight (diff.getX (), 96);
        // The bar always starts at x 188, just past the widest name, which ends at 180. When the
        // value box reaches that far left, the bar's width becomes 0.
        bar = {188, y, std::max (0, value.getX () - 8 - 188), h};
    }
};
} // namespace

LevelMatchPanel::LevelMatchPanel (AudioEngine& e) : MicMonitorPage (e)
{
    // Must exist before rebuildChannelList, which adds each row's buttons to it. The viewport is
    // told not to delete it, because the unique_ptr owns it.
    listContent = std::make_unique<ListContent> (*this);
    viewport.setViewedComponent (listContent.get (), false);
    viewport.setScrollBarsShown (true, false);

    // Every listed channel starts out active.
    for (const auto& channel : LEVEL_MATCH_SPEAKER_CHANNELS)
        activeChannels.insert (channel.id);
    rebuildChannelList ();

    fillOutputChoiceBox (outputCombo);
    outputCombo.onChange = [this]
    {
        const int id = outputCombo.getSelectedId ();
        // Unlike the left/right page, rows have no output of their own. The combo only sets the
        // shared output channel.
        outputChannel.exchange (outputIndexForChoiceId (id));
    };
    clearButton.onClick = [this] { clearSaved (); };
    refLabel.setColour (juce::Label::textColourId, secondaryGrey);

    addAndMakeVisible (startMicButton);
    addAndMakeVisible (clearButton);
    addAndMakeVisible (outputCombo);
    addAndMakeVisible (refLabel);
    addAndMakeVisible (*display);
    addAndMakeVisible (viewport);
}

LevelMatchPanel::~LevelMatchPanel ()
{
    stopActivity ();
    // Detaches the content while the page is still whole, so the viewport does not keep a pointer
    // to the content after the unique_ptr destroys it.
    viewport.setViewedComponent (nullptr, false);
}

void LevelMatchPanel::setActiveChannels (const std::set<juce::String>& ids)
{
    // The guard allows passing the page's own set back in. The rows are still rebuilt in that
    // case.
    if (&ids != &activeChannels)
        activeChannels = ids;
    rebuildChannelList ();
    if (activeChannelsSpy)
        activeChannelsSpy ();
}

void LevelMatchPanel::rebuildChannelList ()
{
    // Destroying the old rows also destroys their buttons. playRow, refRow and playing are reset
    // because they index rows that no longer exist.
    rows.clear ();
    playRow.exchange (-1);
    refRow = -1;
    playing.exchange (false);

    for (const auto& channel : LEVEL_MATCH_SPEAKER_CHANNELS)
    {
        if (activeChannels.count (channel.id) == 0)
            continue;
        LevelMatchRow row;
        row.id = channel.id;
        row.name = channel.name;
        row.colour = channel.colour.getARGB ();
        const juce::String id = channel.id;

        row.playButton = std::make_unique<juce::TextButton> ("Play");
        row.playButton->setClickingTogglesState (true);
        row.playButton->onClick = [this, id] { playChannel (id); };
        row.saveButton = std::make_unique<juce::TextButton> ("Save");
        row.saveButton->onClick = [this, id] { saveChannel (id); };
        row.refButton = std::make_unique<juce::TextButton> ("Ref");
        row.refButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffbf5af2));
        row.refButton->onClick = [this, id] { toggleReference (id); };

        listContent->addAndMakeVisible (*row.playButton);
        listContent->addAndMakeVisible (*row.saveButton);
        listContent->addAndMakeVisible (*row.refButton);
        rows.push_back (std::move (row));
    }
    // resized places the new buttons and sizes the content for the new row count.
    updatePlayButtons ();
    resized ();
    listContent->repaint ();
}

int LevelMatchPanel::rowIndex (const juce::String& id) const
{
    for (size_t i = 0; i < rows.size (); ++i)
        if (rows[i].id == id)
            return (int) i;
    return -1;
}

juce::TextButton* LevelMatchPanel::rowPlayButton (int row)
{
    return row >= 0 && row < (int) rows.size () ? rows[(size_t) row].playButton.get () : nullptr;
}

juce::String LevelMatchPanel::playButtonText (int, bool playingRow) const
{
    return playingRow ? "Stop" : "Play";
}

void LevelMatchPanel::playChannel (const juce::String& id)
{
    const int i = rowIndex (id);
    if (i < 0)
        return;

    if (playing.load () && i == playRow.load ())
    {
        stopNoise ();
        repaint ();
        listContent->repaint ();
        return;
    }

    startNoise (i);
    repaint ();
    listContent->repaint ();
}

void LevelMatchPanel::saveChannel (const juce::String& id)
{
    const int i = rowIndex (id);
    if (i < 0)
        return;
    auto& row = rows[(size_t) i];
    // A row that shows no level has nothing to save; a -120 dB save would skew every difference,
    // and a level that is no number would spoil them all. The row keeps what it had.
    if (!std::isfinite (row.liveDb) || row.liveDb <= noLevelDb)
        return;
    row.savedDb = row.liveDb;
    row.saved = true;
    repaint ();
    listContent->repaint ();
}

// Clicking the current reference clears it. At most one Ref button is left toggled on.
void LevelMatchPanel::toggleReference (const juce::String& id)
{
    const int i = rowIndex (id);
    if (i < 0)
        return;
    refRow = (i == refRow) ? -1 : i;
    for (size_t k = 0; k < rows.size (); ++k)
        rows[k].refButton->setToggleState ((int) k == refRow, juce::dontSendNotification);
    repaint ();
    listContent->repaint ();
}

// Keeps the live levels. Only the saved levels and the reference are dropped.
void LevelMatchPanel::clearSaved ()
{
    for (auto& row : rows)
    {
        row.saved = false;
        row.savedDb = -120.0f;
        row.refButton->setToggleState (false, juce::dontSendNotification);
    }
    refRow = -1;
    repaint ();
    listContent->repaint ();
}

void LevelMatchPanel::takeLevel (int row, float levelDb)
{
    if (row < (int) rows.size ())
        rows[(size_t) row].liveDb = levelDb;
}

void LevelMatchPanel::showLevels ()
{
    juce::String refText;
    // With no reference, the label is set to an empty string. Otherwise it shows the saved level
    // if there is one, else the live level, for example "Ref: Left  -23.4 dBFS".
    if (refRow >= 0 && refRow < (int) rows.size ())
    {
        const auto& ref = rows[(size_t) refRow];
        const float level = ref.saved ? ref.savedDb : ref.liveDb;
        refText = "Ref: " + ref.name + "  " + juce::String (level, 1) + " dBFS";
    }
    refLabel.setText (refText, juce::dontSendNotification);
    listContent->repaint ();
}

void LevelMatchPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void LevelMatchPanel::resized ()
{
    const int W = getWidth (), H = getHeight ();
    const int toolbarH = std::max (0, std::min (46, H - 24));
    int x = 12;
    auto place = [&] (juce::Component& c, int wanted)
    {
        const int w = std::clamp (W - 12 - x, 0, wanted);
        c.setBounds (x, 12, w, toolbarH);
        x += w;
    };
    place (startMicButton, 120);
    x += 8;
    place (clearButton, 96);
    x += 8;
    place (outputCombo, 120);
    x += 12;
    place (refLabel, std::max (0, W - 12 - x));

    const int top = 12 + toolbarH + 12;
    const int R = std::max (0, H - 12 - top);
    // Worked example with H = 700: top = 70 and R = 618, so the display is m = 123 px high at y =
    // 565. The viewport gets 618 − 123 − 12 = 483 px above it.
    const int m = std::min (R, std::clamp (R / 5, 120, 200));
    display->setBounds (12, H - 12 - m, std::max (0, W - 24), m);
    viewport.setBounds (12, top, std::max (0, W - 24), std::max (0, R - m - 12));

    // The visible width depends on whether the rows need the scroll bar, not on the previous content.
    const int contentH = std::max (rowPitch * (int) rows.size (), viewport.getHeight ());
    const bool scrolls = contentH > viewport.getHeight ();
    // Takes the scroll bar's width off only when the rows are taller than the viewport, so the row
    // boxes match the width the user actually sees.
    const int contentW = std::max (1, viewport.getWidth () - (scrolls ? viewport.getScrollBarThickness () : 0));
    listContent->setSize (contentW, std::max (1, contentH));
    for (size_t i = 0; i < rows.size (); ++i)
    {
        const RowBoxes boxes (contentW, rowPitch * (int) i);
        const auto& b = boxes.buttons;
        int bx = b.getX ();
        // Places the buttons left to right inside the button box with 8 px gaps. A full 220 px box
        // gives 72, 66 and 58 px.
        auto put = [&] (juce::Button& button, int wanted)
        {
            const int w = std::clamp (b.getRight () - bx, 0, wanted);
            button.setBounds (bx, b.getY (), w, 36);
            bx += w + 8;
        };
        put (*rows[i].playButton, 72);
        put (*rows[i].saveButton, 66);
        put (*rows[i].refButton, 58);
    }
}

void LevelMatchPanel::ListContent::paint (juce::Graphics& g)
{
    const int W = getWidth ();
    const auto& rows = page.rows;
    // A stale playRow is ignored while nothing is playing, so no row is drawn as playing.
    const int playRow = page.playing.load () ? page.playRow.load () : -1;
    const int refRow = page.refRow;
    const LevelMatchRow* ref = (refRow >= 0 && refRow < (int) rows.size ()) ? &rows[(size_t) refRow] : nullptr;

    for (size_t idx = 0; idx < rows.size (); ++idx)
    {
        const int i = (int) idx;
        const auto& row = rows[idx];
        const int top = rowPitch * i;
        const auto card = juce::Rectangle<int> (0, top, W, rowHeight).toFloat ();
        const juce::Colour colour (row.colour);
        const bool isPlaying = i == playRow;
        const bool isRef = i == refRow;

        g.setColour (juce::Colour (0xff1c1c1e));
        g.fillRoundedRectangle (card, 12.0f);
        if (isPlaying)
        {
            g.setColour (colour.withAlpha ((juce::uint8) 0x24));
            g.fillRoundedRectangle (card, 12.0f);
            g.setColour (colour.withAlpha ((juce::uint8) 0xb2));
            g.drawRoundedRectangle (card.reduced (0.5f), 12.0f, 1.4f);
        }

        const RowBoxes boxes (W, top);
        g.setColour (colour);
        g.fillRoundedRectangle (boxes.swatch.toFloat (), 3.0f);

        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (15.0f, (isPlaying || isRef) ? juce::Font::bold : juce::Font::plain));
        g.drawText (row.name, boxes.name, juce::Justification::centredLeft, true);
        if (isRef)
        {
            g.setColour (juce::Colour (0xff0a84ff));
            g.setFont (juce::Font (12.0f, juce::Font::bold));
            g.drawText ("REF", boxes.name.withTrimmedTop (boxes.name.getHeight () / 2), juce::Justification::bottomLeft,
                        false);
        }

        const float level = row.saved ? row.savedDb : row.liveDb;
        if (!boxes.bar.isEmpty ())
        {
            const float barH = (float) std::min (14, boxes.bar.getHeight ());
            const auto barBox = boxes.bar.toFloat ();
            const auto track = barBox.withSizeKeepingCentre (barBox.getWidth (), barH);
            g.setColour (juce::Colour (0xff323238));
            g.fillRoundedRectangle (track, barH * 0.5f);
            // Uses the same -60 to 0 dB scale as the left/right page. The marker at two thirds of
            // the width is -20 dB.
            const float f = std::clamp ((level + 60.0f) / 60.0f, 0.0f, 1.0f);
            if (f > 0.001f)
            {
                g.setColour (colour);
                // The fill is at least barH wide, so even a short fill keeps its rounded ends.
                g.fillRoundedRectangle (track.withWidth (std::max (f * track.getWidth (), barH)), barH * 0.5f);
            }
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
            g.fillRect (juce::Rectangle<float> (track.getX () + track.getWidth () * 2.0f / 3.0f, track.getY () - 3.0f,
                                                1.0f, barH + 6.0f));
        }

        g.setFont (monoBold (16.0f));
        g.setColour (row.saved ? juce::Colours::white : juce::Colour (0xff9a9aa2));
        g.drawText (level <= noLevelDb ? juce::String ("--") : juce::String (level, 1), boxes.value,
                    juce::Justification::centredRight, false);

        // A difference is shown only after the reference is saved, and never on the reference row.
        // Unsaved rows leave the difference cell empty.
        if (ref != nullptr && !isRef && ref->saved)
        {
            if (row.saved)
            {
                const float d = row.savedDb - ref->savedDb;
                const float magnitude = std::abs (d);
                // The colour tiers are: under 0.5 dB, under 3 dB, and 3 dB or more. For example, a
                // row at -21.3 against a reference at -23.0 gives +1.7 and falls in the middle
                // tier.
                g.setColour (magnitude < 0.5f   ? juce::Colour (0xff30d158)
                             : magnitude < 3.0f ? juce::Colour (0xffff9f0a)
                                                : juce::Colour (0xffff453a));
                g.setFont (monoBold (15.0f));
                // Non-negative differences get an explicit "+". Negative ones already carry their
                // sign, so both directions line up.
                g.drawText ((d >= 0.0f ? "+" : "") + juce::String (d, 1), boxes.diff, juce::Justification::centredRight,
                            false);
            }
        }
        else if (row.saved)
        {
            g.setColour (secondaryGrey);
            g.setFont (juce::Font (12.0f));
            g.drawText ("saved", boxes.diff, juce::Justification::centredRight, false);
        }
    }
}
