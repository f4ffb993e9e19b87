/*
 * Builds one titled box per channel group and one tile per channel, keeps the active-channel set
 * in step with the tiles, and reports each change through onActiveChannelsChanged. channelButtons
 * owns every tile, while the boxes only display them. Single toggles arrive through each tile's
 * onToggle; All ON and All OFF set every tile directly and then announce once.
 */
#include "setup/ChannelsPanel.h"

#include "setup/SpeakerChannel.h"

ChannelsPanel::ChannelsPanel (AudioEngine& e) : engine (e)
{
    hintLabel.setText ("Enable only the speakers actually installed in your car.\n"
                       "Active channels will be used for all measurements, EQ, and pink noise.",
                       juce::dontSendNotification);
    hintLabel.setColour (juce::Label::textColourId, juce::Colour (0xff6e6e76));
    hintLabel.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (hintLabel);

    allOnButton.onClick = [this] { allOn (); };
    allOffButton.onClick = [this] { allOff (); };
    addAndMakeVisible (allOnButton);
    addAndMakeVisible (allOffButton);

    activeLabel.setText ("Active: 0 / 19", juce::dontSendNotification);
    activeLabel.setColour (juce::Label::textColourId, juce::Colour (0xff0a84ff));
    activeLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    activeLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (activeLabel);

    const auto& groups = getChannelGroups ();
    // Only as many groups as groupBoxes has slots (six) get a box.
    for (size_t g = 0; g < groups.size () && g < groupBoxes.size (); ++g)
    {
        groupBoxes[g] = std::make_unique<ChannelGroupBox> (groups[g].title);
        for (const auto& ch : groups[g].channels)
        {
            // The OwnedArray takes ownership of the tile, and the box receives only a raw pointer
            // to it.
            auto* btn = channelButtons.add (new ChannelBtn (ch.id, ch.name, juce::Colour (ch.colour), ch.band));
            btn->onToggle = [this] (const juce::String& id, bool on) { channelToggled (id, on); };
            groupBoxes[g]->addButton (btn);
        }
        addAndMakeVisible (*groupBoxes[g]);
    }

    // The set starts empty, so the label first reads zero active.
    updateActiveLabel ();
}

void ChannelsPanel::channelToggled (const juce::String& id, bool on)
{
    // A set holds each id once, so inserting a present id or erasing an absent one changes
    // nothing.
    if (on)
        activeChannels.insert (id);
    else
        activeChannels.erase (id);
    updateActiveLabel ();
    announce ();
}

void ChannelsPanel::allOn ()
{
    for (auto* btn : channelButtons)
    {
        // Setting on directly does not fire onToggle, so the set is updated here and announced
        // once after the loop.
        btn->on = true;
        btn->repaint ();
        activeChannels.insert (btn->id);
    }
    updateActiveLabel ();
    announce ();
}

void ChannelsPanel::allOff ()
{
    for (auto* btn : channelButtons)
    {
        btn->on = false;
        btn->repaint ();
    }
    activeChannels.clear ();
    updateActiveLabel ();
    announce ();
}

void ChannelsPanel::announce ()
{
    if (onActiveChannelsChanged)
        onActiveChannelsChanged (activeChannels);
}

void ChannelsPanel::updateActiveLabel ()
{
    // The denominator is fixed at 19, whatever number of tiles was built.
    activeLabel.setText ("Active: " + juce::String ((int) activeChannels.size ()) + " / 19",
                         juce::dontSendNotification);
}

void ChannelsPanel::resized ()
{
    auto area = getLocalBounds ().reduced (10);
    hintLabel.setBounds (area.removeFromTop (46));
    area.removeFromTop (6);
    auto row = area.removeFromTop (34);
    allOnButton.setBounds (row.removeFromLeft (90).reduced (2));
    allOffButton.setBounds (row.removeFromLeft (90).reduced (2));
    activeLabel.setBounds (row.reduced (2));
    area.removeFromTop (8);

    // Two rows of three boxes, each row as tall as its tallest box, with empty slots skipped.
    // Example: preferred heights of 168, 124 and 80 give a 168-pixel row, and the next row starts
    // 178 pixels lower.
    const int colWidth = area.getWidth () / 3;
    int y = area.getY ();
    for (int r = 0; r < 2; ++r)
    {
        int rowHeight = 0;
        for (int i = 0; i < 3; ++i)
            if (auto& box = groupBoxes[(size_t) (r * 3 + i)])
                rowHeight = juce::jmax (rowHeight, box->getPreferredHeight ());
        for (int i = 0; i < 3; ++i)
            if (auto& box = groupBoxes[(size_t) (r * 3 + i)])
                box->setBounds (14 + colWidth * i, y, juce::jmax (0, colWidth - 8), rowHeight);
        y += rowHeight + 10;
    }
}

void ChannelsPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}
