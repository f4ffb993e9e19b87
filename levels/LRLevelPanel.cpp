/*
 * Runs the left/right level page: six fixed speaker cards, each with a play button, a save button
 * and a value label, stacked under a toolbar and the base page's display. Play sets the shared
 * output channel to the card's own output and starts noise through the base page; a second click
 * on the playing card stops it. The base page's hooks hand in levels through takeLevel and ask for
 * label text through showLevels, and displayedLevel decides whether a card shows its live or its
 * saved figure. Both paint and resized place each card through cardTop, so the painted cards, bars
 * and buttons stay aligned.
 */
#include "levels/LRLevelPanel.h"

#include "widgets/PanelHelpers.h"

#include <algorithm>
#include <cmath>

namespace
{
// Threshold for "no measurement": a level at or below it shows "--" and cannot be saved. The -120
// reset value falls below it.
constexpr float noLevelDb = -119.0f;

struct CardDef
{
    const char* id;
    const char* name;
    juce::uint32 colour;
};

// Card id, display name and ARGB colour. The table order becomes the row index that playRow and
// the hooks use.
const CardDef cardDefs[] = {{"fl", "Front Left", 0xff5eead4}, {"fr", "Front Right", 0xfffbbf24},
                            {"rl", "Rear Left", 0xffa78bfa},  {"rr", "Rear Right", 0xfff87171},
                            {"ce", "Center", 0xff34d399},     {"sub", "Subwoofer", 0xff60a5fa}};

juce::Font mono (float height, int style)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName (), height, style);
}
} // namespace

LRLevelPanel::LRLevelPanel (AudioEngine& e) : MicMonitorPage (e)
{
    addAndMakeVisible (*display);

    for (const auto& def : cardDefs)
    {
        LRChannelRow row;
        row.id = def.id;
        row.name = def.name;
        row.colour = def.colour;
        // The callbacks capture the id by value and look the row up on each click. Rows move while
        // the vector grows, so capturing a row reference or pointer would not stay valid.
        const juce::String id = def.id;
        row.playButton = std::make_unique<juce::TextButton> ("Play " + row.name);
        row.playButton->onClick = [this, id] { playCard (id); };
        row.saveButton = std::make_unique<juce::TextButton> ("Save");
        row.saveButton->onClick = [this, id] { saveCard (id); };
        row.valueLabel = std::make_unique<juce::Label> ();
        row.valueLabel->setColour (juce::Label::textColourId, juce::Colour (def.colour));
        row.valueLabel->setJustificationType (juce::Justification::centredRight);
        row.valueLabel->setFont (mono (17.0f, juce::Font::bold));
        row.valueLabel->setText ("--", juce::dontSendNotification);
        addAndMakeVisible (*row.playButton);
        addAndMakeVisible (*row.saveButton);
        addAndMakeVisible (*row.valueLabel);
        rows.push_back (std::move (row));
    }
    updatePlayButtons ();

    fillOutputChoiceBox (outputCombo);
    // Sets the live output. If a card is playing, that card keeps the new output for its next play
    // and for its "saved Out" tag.
    outputCombo.onChange = [this]
    {
        const int id = outputCombo.getSelectedId ();
        const int v = outputIndexForChoiceId (id);
        outputChannel.exchange (v);
        // When nothing plays, p is -1, so only the live output changes and no card is altered.
        const int p = playing.load () ? playRow.load () : -1;
        if (p >= 0 && p < (int) rows.size ())
            rows[(size_t) p].outputIndex = v;
    };
    clearButton.onClick = [this] { clearLevels (); };
    addAndMakeVisible (startMicButton);
    addAndMakeVisible (clearButton);
    addAndMakeVisible (outputCombo);
}

LRLevelPanel::~LRLevelPanel ()
{
    stopActivity ();
}

int LRLevelPanel::cardIndex (const juce::String& id) const
{
    for (size_t i = 0; i < rows.size (); ++i)
        if (rows[i].id == id)
            return (int) i;
    return -1;
}

// A row index outside the card list returns -120, which is below noLevelDb, so it reads as no
// level.
float LRLevelPanel::displayedLevel (int i) const
{
    if (i < 0 || i >= (int) rows.size ())
        return -120.0f;
    const auto& row = rows[(size_t) i];
    if (playing.load () && playRow.load () == i)
        return row.liveDb;
    return row.saved ? row.savedDb : row.liveDb;
}

juce::TextButton* LRLevelPanel::rowPlayButton (int row)
{
    return row >= 0 && row < (int) rows.size () ? rows[(size_t) row].playButton.get () : nullptr;
}

juce::String LRLevelPanel::playButtonText (int row, bool playingRow) const
{
    return (playingRow ? "Stop " : "Play ") + rows[(size_t) row].name;
}

void LRLevelPanel::playCard (const juce::String& id)
{
    const int i = cardIndex (id);
    if (i < 0)
        return;

    // A click on the card that is already playing acts as Stop.
    if (playing.load () && i == playRow.load ())
    {
        stopNoise ();
        repaint ();
        return;
    }

    // The card's own output first, so its first block goes where the card says.
    const int output = rows[(size_t) i].outputIndex;
    outputChannel.exchange (output);
    startNoise (i);
    // Choice id 1 means every output; otherwise the id is the output index plus 2. For example,
    // output 2 selects id 4. No notification is sent, so onChange does not run again and write the
    // output back into the card.
    outputCombo.setSelectedId (output < 0 ? 1 : output + 2, juce::dontSendNotification);
    repaint ();
}

void LRLevelPanel::saveCard (const juce::String& id)
{
    const int i = cardIndex (id);
    if (i < 0)
        return;
    auto& row = rows[(size_t) i];
    // Nothing measured: a -120 dB save would show as a saved card with no level. A level that is
    // no number is no measurement either; the card keeps what it had.
    if (!std::isfinite (row.liveDb) || row.liveDb <= noLevelDb)
        return;
    row.savedDb = row.liveDb;
    row.saved = true;
    repaint ();
}

// Unlike a save, this also drops the live levels, so every card reads "--" until a new level
// arrives.
void LRLevelPanel::clearLevels ()
{
    for (auto& row : rows)
    {
        row.saved = false;
        row.savedDb = -120.0f;
        row.liveDb = -120.0f;
        row.valueLabel->setText ("--", juce::dontSendNotification);
    }
    repaint ();
}

void LRLevelPanel::takeLevel (int row, float levelDb)
{
    if (row < (int) rows.size ())
        rows[(size_t) row].liveDb = levelDb;
}

void LRLevelPanel::showLevels ()
{
    for (size_t i = 0; i < rows.size (); ++i)
    {
        const float level = displayedLevel ((int) i);
        // Shows one decimal place: -23.46 becomes "-23.5 dB".
        rows[i].valueLabel->setText (level <= noLevelDb ? juce::String ("--") : juce::String (level, 1) + " dB",
                                     juce::dontSendNotification);
    }
}

// Worked example with H = 800: toolbarH = 46, chartTop = 70, R = 718, s = max(200, 330) = 330, and
// the gap is min(16, 388) = 16. Card 0 then starts at y = 416 and card i at 416 + 58·i, which
// leaves an 8 px gap between the 50 px cards.
int LRLevelPanel::cardTop (int i) const
{
    const int H = getHeight ();
    const int toolbarH = std::max (0, std::min (46, H - 24));
    const int chartTop = 12 + toolbarH + 12;
    const int R = std::max (0, H - 12 - chartTop);
    // Uses the same height formula as the display in resized. If one changes without the other,
    // the cards overlap the chart or leave a gap.
    const int s = std::min (R, std::max (200, (int) (0.46 * R)));
    return chartTop + s + std::min (16, R - s) + 58 * i;
}

juce::Rectangle<float> LRLevelPanel::levelBar (int i) const
{
    const int inner = std::max (0, getWidth () - 48);
    // Worked example with W = 900: inner = 852, the bar starts at x = 216, and its width is 852 −
    // 450 = 402.
    const int x = 24 + std::min (inner, 192);
    // Play button, value label and Save take their widths first.
    const int t = std::max (0, inner - 192 - 96 - 162);
    return juce::Rectangle<int> (x, cardTop (i) + 16, t, 18).toFloat ();
}

void LRLevelPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    const int W = getWidth ();
    for (size_t idx = 0; idx < rows.size (); ++idx)
    {
        const int i = (int) idx;
        const auto& row = rows[idx];
        const int y = cardTop (i);
        const juce::Colour colour (row.colour);

        g.setColour (juce::Colour (0xff1c1c1e));
        g.fillRoundedRectangle (juce::Rectangle<float> (12.0f, (float) y, (float) (W - 24), 50.0f), 12.0f);
        g.setColour (juce::Colour (0x8c38383a));
        g.drawRoundedRectangle (juce::Rectangle<float> (12.5f, (float) y + 0.5f, (float) (W - 25), 49.0f), 12.0f, 1.0f);

        const auto bar = levelBar (i);
        g.setColour (juce::Colour (0xff323238));
        g.fillRoundedRectangle (bar, 9.0f);
        // Maps -60 dB to 0 dB onto a fill of 0 to 1. For example, -20 dB gives 0.667. Anything at
        // or below -60 dB draws no fill.
        const float f = std::clamp ((displayedLevel (i) + 60.0f) / 60.0f, 0.0f, 1.0f);
        if (f > 0.001f && bar.getWidth () > 0.0f)
        {
            // The fill is at least 18 px wide, so it never gets narrower than the two 9 px corner
            // radii.
            const auto fill = bar.withWidth (std::max (f * bar.getWidth (), 18.0f));
            float h, s, b;
            colour.getHSB (h, s, b);
            const auto dark = juce::Colour::fromHSV (h, s, b * 0.85f, colour.getFloatAlpha ());
            const auto light = juce::Colour::fromHSV (h, s, std::min (1.0f, b * 1.15f), colour.getFloatAlpha ());
            g.setGradientFill (juce::ColourGradient (dark, fill.getX (), 0.0f, light, fill.getRight (), 0.0f, false));
            g.fillRoundedRectangle (fill, 9.0f);
        }
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
        // The marker at two thirds of the bar width sits at -20 dB on this scale.
        g.fillRect (
            juce::Rectangle<float> (bar.getX () + bar.getWidth () * 2.0f / 3.0f, bar.getY () - 3.0f, 1.0f, 24.0f));

        if (row.saved)
        {
            const auto label = row.valueLabel->getBounds ();
            g.setColour (juce::Colour (0xff30d158));
            g.setFont (mono (11.5f, juce::Font::plain));
            // Output indexes are zero-based, so the tag shows index + 1. Index -1 shows "All".
            g.drawText ("saved  Out " +
                            (row.outputIndex < 0 ? juce::String ("All") : juce::String (row.outputIndex + 1)),
                        label.withY (label.getBottom ()).withHeight (16), juce::Justification::centredRight, false);
        }
    }
}

void LRLevelPanel::resized ()
{
    const int W = getWidth (), H = getHeight ();
    const int toolbarH = std::max (0, std::min (46, H - 24));
    int x = 12;
    // Places each control left to right at its wanted width, shrunk to whatever remains before the
    // right margin, so a narrow page gives the later controls less width or none.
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

    const int chartTop = 12 + toolbarH + 12;
    const int R = std::max (0, H - 12 - chartTop);
    // Uses the same height formula as cardTop's s: 46 % of the space below the toolbar, but at
    // least 200 and never more than that space.
    display->setBounds (12, chartTop, std::max (0, W - 24), std::min (R, std::max (200, (int) (0.46 * R))));

    for (size_t i = 0; i < rows.size (); ++i)
    {
        const int y = cardTop ((int) i);
        const int playW = std::clamp (W - 48, 0, 180);
        rows[i].playButton->setBounds (24, y + 8, playW, 34);
        const int leftLimit = 24 + playW;
        // The save button is right-aligned and can only use what the play button leaves. The label
        // then fits in between, at most 150 px wide and 12 px left of the save button.
        const int saveW = std::clamp (W - 24 - leftLimit, 0, 84);
        rows[i].saveButton->setBounds (W - 24 - saveW, y + 8, saveW, 34);
        const int labelRight = W - 24 - saveW - 12;
        const int labelW = std::clamp (labelRight - leftLimit, 0, 150);
        rows[i].valueLabel->setBounds (labelRight - labelW, y + 8, labelW, 20);
    }
}
