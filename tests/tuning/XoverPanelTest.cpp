/*
 * Exercises an XoverPanel on a fresh AudioEngine through its 19 channel buttons, high- and
 * low-pass sliders and combo boxes, PEQ band rows, and Reset and Preview buttons. Each channel has
 * its own record in settings. Controls edit the selected channel's record, and selecting another
 * channel reloads the controls and band rows from that record. Each edit recomputes the channel's
 * response on an 8193-point linear grid up to 24 kHz, draws it as chart curve 0 and reports it
 * through onResponseChanged. The record reaches the engine's filter sections only while preview is
 * on.
 */
#include "tuning/XoverPanel.h"

#include "engine/AudioEngine.h"
#include "support/Gui.h"
#include "widgets/VYRFonts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A click as the user makes it: the button reacts on the message loop.
void click (juce::Button& b)
{
    // triggerClick does not run the handler at once, so pumping the message loop afterwards is
    // what makes the click take effect before the test reads the result.
    b.triggerClick ();
    testgui::pump (20);
}
class XoverPanelTest : public ::testing::Test
{
protected:
    // Installs the default font faces once for the whole suite, before any page is built or
    // rendered.
    static void SetUpTestSuite () { vyrfonts::installDefaultFaces (); }
    void SetUp () override
    {
        page = std::make_unique<XoverPanel> (engine);
        // All bounds in LayoutOfTheControls follow from 1230 by 700 with a 6-pixel margin.
        page->setSize (1230, 700);
    }
    void TearDown () override
    {
        // The page is destroyed while the engine is still alive. The engine's source is then
        // stopped before the engine member itself goes.
        page.reset ();
        engine.stopEngineSource ();
    }

    // Finds a channel button by its label and returns nullptr when none matches. The tests
    // dereference the result, so the label they pass must exist.
    juce::TextButton* button (const juce::String& text)
    {
        for (auto* b : page->channelButtons)
            if (b->getButtonText () == text)
                return b;
        return nullptr;
    }

    // Collects the labels of the visible buttons in channelButtons order.
    juce::StringArray visibleButtons ()
    {
        juce::StringArray texts;
        for (auto* b : page->channelButtons)
            if (b->isVisible ())
                texts.add (b->getButtonText ());
        return texts;
    }

    AudioEngine engine;
    std::unique_ptr<XoverPanel> page;
};
} // namespace

TEST_F (XoverPanelTest, NewPageIsAllOffWithFlTweetSelected)
{
    // There is one button per channel. Only FL Tweet is toggled on, which matches selectedId
    // fl_tw.
    ASSERT_EQ (page->channelButtons.size (), 19);
    EXPECT_EQ (visibleButtons ().size (), 19);
    EXPECT_EQ (page->channelButtons[0]->getButtonText (), "FL Tweet");
    EXPECT_EQ (page->channelButtons[18]->getButtonText (), "Ctr Woof");
    for (auto* b : page->channelButtons)
        EXPECT_EQ (b->getToggleState (), b->getButtonText () == "FL Tweet");
    EXPECT_EQ (page->selectedId, "fl_tw");
    EXPECT_EQ (page->hpfLabel.getText (), "HPF: OFF");
    EXPECT_EQ (page->lpfLabel.getText (), "LPF: OFF");
    for (auto* box : {&page->hpfSlopeBox, &page->lpfSlopeBox})
        EXPECT_EQ (box->getText (), "24 dB/oct");
    for (auto* box : {&page->hpfTypeBox, &page->lpfTypeBox})
        EXPECT_EQ (box->getText (), "Linkwitz-Riley");
    EXPECT_EQ (page->rows.size (), 0);
    // A record exists for each of the 19 channels from the start.
    EXPECT_EQ (page->settings.size (), 19u);

    ChannelTarget::Band band;
    // An all-off record yields no band, so getChannelBand returns false for every known channel
    // and for an unknown id.
    for (const auto& entry : XoverPanel::channelTable ())
        EXPECT_FALSE (page->getChannelBand (entry.id, band)) << entry.id;
    EXPECT_FALSE (page->getChannelBand ("nope", band));
    EXPECT_EQ (page->settings.size (), 19u); // reading creates no record

    // The flat response, drawn as the chart's curve 0 over the level range -60 .. +10 dB.
    const auto& curve = page->chart->getCurve (0);
    EXPECT_EQ (curve.name, "Filter Response");
    EXPECT_EQ (curve.colour, juce::Colour (0xff0a84ff));
    // The flat response is 8193 zeros, one per grid point from 0 Hz to 24 kHz.
    EXPECT_EQ (curve.values, std::vector<float> (8193, 0.0f));
    EXPECT_EQ (page->chart->resetMinDb, -60.0f);
    EXPECT_EQ (page->chart->resetMaxDb, 10.0f);
}

TEST_F (XoverPanelTest, ChannelBandIsWhatTheControlsSet)
{
    struct Case
    {
        const char* channel;
        double hp, lp;
        // Combo ids map to record values by the rows below. Slope ids 1, 2 and 3 give 12, 24 and
        // 48 dB/oct, and type id n gives type n-1; the box shows id 3 as Bessel and id 1 as
        // Linkwitz-Riley.
        int hpSlopeId, hpTypeId, lpSlopeId, lpTypeId;
        // Traced for FR Mid: high-pass at 300 Hz, low-pass at 5000 Hz, slopes of 12 and 48 dB/oct,
        // types 1 and 2.
        ChannelTarget::Band expected;
    };
    const Case cases[] = {
        {"FL Tweet", 2500, 0, 2, 1, 2, 1, {2500.0f, 0.0f, 24, 24, 0, 0}},
        {"FR Mid", 300, 5000, 1, 2, 3, 3, {300.0f, 5000.0f, 12, 48, 1, 2}},
        {"Sub C", 0, 80, 3, 3, 1, 2, {0.0f, 80.0f, 48, 12, 2, 1}},
    };
    // All three channels are set before any is read back, so the checks also prove each record
    // survives switching to other channels.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channel);
        click (*button (c.channel));
        page->hpfSlider.setValue (c.hp, juce::sendNotificationSync);
        page->lpfSlider.setValue (c.lp, juce::sendNotificationSync);
        page->hpfSlopeBox.setSelectedId (c.hpSlopeId, juce::sendNotificationSync);
        page->hpfTypeBox.setSelectedId (c.hpTypeId, juce::sendNotificationSync);
        page->lpfSlopeBox.setSelectedId (c.lpSlopeId, juce::sendNotificationSync);
        page->lpfTypeBox.setSelectedId (c.lpTypeId, juce::sendNotificationSync);
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channel);
        juce::String id;
        // Maps the button label to the channel id that getChannelBand takes.
        for (const auto& e : XoverPanel::channelTable ())
            if (juce::String (e.text) == c.channel)
                id = e.id;
        ChannelTarget::Band band;
        ASSERT_TRUE (page->getChannelBand (id, band));
        EXPECT_EQ (band.hpHz, c.expected.hpHz);
        EXPECT_EQ (band.lpHz, c.expected.lpHz);
        EXPECT_EQ (band.hpSlope, c.expected.hpSlope);
        EXPECT_EQ (band.lpSlope, c.expected.lpSlope);
        EXPECT_EQ (band.hpType, c.expected.hpType);
        EXPECT_EQ (band.lpType, c.expected.lpType);
    }

    // Selecting a channel shows its record; both filters back at 0 make the band go.
    click (*button ("FL Tweet"));
    EXPECT_EQ (page->hpfLabel.getText (), "HPF: 2500 Hz");
    // FL Tweet's LPF was already 0, so zeroing the HPF leaves both filters off and the band gone.
    page->hpfSlider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (page->hpfLabel.getText (), "HPF: OFF");
    ChannelTarget::Band band;
    EXPECT_FALSE (page->getChannelBand ("fl_tw", band));
    click (*button ("FR Mid"));
    EXPECT_EQ (page->hpfLabel.getText (), "HPF: 300 Hz");
    EXPECT_EQ (page->lpfLabel.getText (), "LPF: 5000 Hz");
    EXPECT_EQ (page->hpfSlopeBox.getText (), "12 dB/oct");
    EXPECT_EQ (page->lpfTypeBox.getText (), "Bessel");
    click (*button ("Sub C"));
    EXPECT_EQ (page->hpfLabel.getText (), "HPF: OFF");
    // Sub C's HPF is off, but its type box still shows the stored Bessel type.
    EXPECT_EQ (page->hpfTypeBox.getText (), "Bessel");
}

TEST_F (XoverPanelTest, EveryEditReportsTheWholeResponse)
{
    std::vector<float> freqs, levels;
    int calls = 0;
    page->onResponseChanged = [&] (const std::vector<float>& f, const std::vector<float>& db)
    {
        freqs = f;
        levels = db;
        ++calls;
    };
    page->hpfSlider.setValue (1500.0, juce::sendNotificationSync);
    page->hpfTypeBox.setSelectedId (3, juce::sendNotificationSync);
    // Each notified control change reports exactly once, hence two calls for two edits.
    ASSERT_EQ (calls, 2);
    ASSERT_EQ (freqs.size (), 8193u);
    ASSERT_EQ (levels.size (), 8193u);
    EXPECT_EQ (freqs[0], 0.0f);
    // The grid step is 24000/8192 = 2.9296875 Hz, so index k is k*2.9297 Hz and index 8192 reaches
    // 24 kHz.
    EXPECT_FLOAT_EQ (freqs[1], 2.9296875f);
    EXPECT_FLOAT_EQ (freqs[8192], 24000.0f);
    EXPECT_EQ (levels[0], 0.0f);
    // Index 512 is 512*2.9297 = 1500 Hz, the HPF corner just set.
    EXPECT_NEAR (levels[512], -7.53, 0.01); // Bessel 24 dB/oct at its corner
    EXPECT_EQ (levels, page->chart->getCurve (0).values);

    click (page->addBandButton);
    page->rows[0]->gainSlider.setValue (6.0, juce::sendNotificationSync);
    // Adding a band reports once and the gain edit once more, for four calls in all.
    EXPECT_EQ (calls, 4);
    // 341*2.9297 is about 999.0 Hz, the grid point nearest the new band's default of 1000 Hz.
    const size_t k1000 = 341; // 999.0 Hz
    // The decibels of the filters add: a Bessel (type 2) 24 dB/oct high-pass at 1500 Hz, plus
    // about 6 dB from the Q 1 peak centred 1 Hz away.
    EXPECT_NEAR (levels[k1000], analogCrossoverDb (freqs[k1000], 1500.0f, 24, 2, true) + 6.0, 0.01);

    // A channel change reports the other channel's response.
    click (*button ("FR Tweet"));
    // The switch reports once, and FR Tweet's untouched record gives a flat line.
    EXPECT_EQ (calls, 5);
    EXPECT_EQ (levels, std::vector<float> (8193, 0.0f));
}

TEST_F (XoverPanelTest, ActiveChannelsChooseTheButtons)
{
    int spied = 0;
    page->activeChannelsSpy = [&] { ++spied; };
    // Only the listed channels show, and the selection moves off the now-hidden FL Tweet to FR
    // Tweet.
    page->setActiveChannels ({"fr_tw", "sub_l"});
    EXPECT_EQ (spied, 1);
    EXPECT_EQ (visibleButtons (), juce::StringArray ("FR Tweet", "Sub L"));
    EXPECT_EQ (page->selectedId, "fr_tw");
    EXPECT_TRUE (button ("FR Tweet")->getToggleState ());
    EXPECT_FALSE (button ("FL Tweet")->getToggleState ());
    // Slots of 688 / 2 pixels, each button inset by 1.
    EXPECT_EQ (button ("FR Tweet")->getBounds (), juce::Rectangle<int> (7, 7, 138, 342));
    // A height of 688 split in two gives 344-pixel slots from y 6. The second slot starts at 350
    // and is inset to 351.
    EXPECT_EQ (button ("Sub L")->getBounds (), juce::Rectangle<int> (7, 351, 138, 342));

    // An empty set shows every channel and keeps the current selection.
    page->setActiveChannels ({});
    EXPECT_EQ (visibleButtons ().size (), 19);
    EXPECT_EQ (page->selectedId, "fr_tw");
    // 688/19 rounds down to 36-pixel slots, and the 1-pixel inset on each side leaves 34.
    EXPECT_EQ (button ("FL Tweet")->getBounds (), juce::Rectangle<int> (7, 7, 138, 34)); // 688 / 19 = 36

    // A set naming no channel in the table hides every button and keeps selectedId, yet is still
    // stored as given.
    page->setActiveChannels ({"__loopback_cal__"});
    EXPECT_EQ (visibleButtons ().size (), 0);
    EXPECT_EQ (page->selectedId, "fr_tw");
    EXPECT_EQ (page->activeChannels, (std::set<juce::String>{"__loopback_cal__"}));
}

TEST_F (XoverPanelTest, LayoutOfTheControls)
{
    // Content 6..1224 x 6..694; chart right of the 140 column and a gap of 4.
    EXPECT_EQ (page->chart->getBounds (), juce::Rectangle<int> (150, 6, 1074, 468));
    // Control rows stack 34 apart from y 476, each 30 high: HPF, then LPF, then the buttons. The
    // band list takes the rest of the height down to 694.
    EXPECT_EQ (page->hpfLabel.getBounds (), juce::Rectangle<int> (152, 476, 86, 30));
    EXPECT_EQ (page->hpfSlider.getBounds (), juce::Rectangle<int> (242, 476, 156, 30));
    EXPECT_EQ (page->hpfSlopeBox.getBounds (), juce::Rectangle<int> (402, 476, 106, 30));
    EXPECT_EQ (page->hpfTypeBox.getBounds (), juce::Rectangle<int> (512, 476, 126, 30));
    EXPECT_EQ (page->lpfLabel.getBounds (), juce::Rectangle<int> (152, 510, 86, 30));
    EXPECT_EQ (page->resetButton.getBounds (), juce::Rectangle<int> (152, 544, 76, 30));
    EXPECT_EQ (page->addBandButton.getBounds (), juce::Rectangle<int> (232, 544, 96, 30));
    EXPECT_EQ (page->previewButton.getBounds (), juce::Rectangle<int> (332, 544, 96, 30));
    EXPECT_EQ (page->bandList.getBounds (), juce::Rectangle<int> (150, 578, 1074, 116));
}

TEST_F (XoverPanelTest, BandRowsFollowTheRecord)
{
    // Adds three new bands, each a row 26 pixels below the last, starting at y 2.
    for (int i = 0; i < 3; ++i)
        click (page->addBandButton);
    ASSERT_EQ (page->rows.size (), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (page->rows[i]->getY (), 2 + 26 * i);
        EXPECT_EQ (page->rows[i]->label.getText (), "PEQ" + juce::String (i + 1));
    }
    // Holder height is 2 + 3*26 = 80. After one delete it becomes 2 + 2*26 = 54.
    EXPECT_EQ (page->rowsHolder.getHeight (), 80);
    EXPECT_EQ (page->rows[0]->frequencySlider.getValue (), 1000.0);
    EXPECT_EQ (page->rows[0]->qSlider.getValue (), 1.0);

    page->rows[2]->frequencySlider.setValue (4000.0, juce::sendNotificationSync);
    page->rows[2]->gainSlider.setValue (-3.5, juce::sendNotificationSync);
    page->rows[2]->qSlider.setValue (2.2, juce::sendNotificationSync);
    // Row edits write straight into the selected channel's peq entries.
    const auto& peq = page->settings["fl_tw"].peq;
    EXPECT_EQ (peq[2].frequencyHz, 4000.0f);
    EXPECT_EQ (peq[2].gainDb, -3.5f);
    EXPECT_FLOAT_EQ (peq[2].q, 2.2f);

    // Deleting the middle row renumbers the rows, so the old PEQ3 at 4000 Hz becomes PEQ2.
    click (page->rows[1]->deleteButton);
    ASSERT_EQ (page->rows.size (), 2);
    EXPECT_EQ (page->rows[1]->label.getText (), "PEQ2");
    EXPECT_EQ (page->rows[1]->frequencySlider.getValue (), 4000.0);
    EXPECT_EQ (page->settings["fl_tw"].peq.size (), 2u);
    EXPECT_EQ (page->rowsHolder.getHeight (), 54);

    // The rows belong to the selected channel.
    click (*button ("FL Woof"));
    EXPECT_EQ (page->rows.size (), 0);
    click (*button ("FL Tweet"));
    EXPECT_EQ (page->rows.size (), 2);
}

TEST_F (XoverPanelTest, ResetClearsTheSelectedRecord)
{
    page->hpfSlider.setValue (80.0, juce::sendNotificationSync);
    page->lpfSlider.setValue (3000.0, juce::sendNotificationSync);
    for (auto* box : {&page->hpfSlopeBox, &page->lpfSlopeBox, &page->hpfTypeBox, &page->lpfTypeBox})
        box->setSelectedId (3, juce::sendNotificationSync);
    for (int i = 0; i < 3; ++i)
        click (page->addBandButton);
    // Another channel's record is set directly, to show that Reset leaves it alone.
    page->settings["fr_tw"].hpHz = 2000.0f;

    click (page->resetButton);
    testgui::pump (50); // the sliders notify asynchronously
    // Reset restores the 24 dB/oct Linkwitz-Riley defaults, drops the bands and turns both filters
    // off.
    for (auto* box : {&page->hpfSlopeBox, &page->lpfSlopeBox})
        EXPECT_EQ (box->getText (), "24 dB/oct");
    for (auto* box : {&page->hpfTypeBox, &page->lpfTypeBox})
        EXPECT_EQ (box->getText (), "Linkwitz-Riley");
    EXPECT_EQ (page->rows.size (), 0);
    EXPECT_EQ (page->hpfLabel.getText (), "HPF: OFF");
    EXPECT_EQ (page->lpfLabel.getText (), "LPF: OFF");
    ChannelTarget::Band band;
    EXPECT_FALSE (page->getChannelBand ("fl_tw", band));
    EXPECT_TRUE (page->settings["fl_tw"].peq.empty ());
    EXPECT_TRUE (page->getChannelBand ("fr_tw", band)); // only the selected record
}

TEST_F (XoverPanelTest, PreviewLoadsTheRecordThenSwitchesTheFiltersOn)
{
    page->hpfSlider.setValue (80.0, juce::sendNotificationSync);
    page->lpfSlider.setValue (6000.0, juce::sendNotificationSync);
    page->lpfSlopeBox.setSelectedId (3, juce::sendNotificationSync);
    click (page->addBandButton);
    page->rows[0]->gainSlider.setValue (6.0, juce::sendNotificationSync);
    // Nothing reaches the engine while the preview is off.
    EXPECT_EQ (engine.highPassCount, 0);
    EXPECT_TRUE (engine.peq.empty ());

    click (page->previewButton);
    EXPECT_TRUE (page->previewOn);
    EXPECT_TRUE (page->previewButton.getToggleState ());
    EXPECT_EQ (page->previewButton.getButtonText (), "Preview: ON");
    EXPECT_TRUE (engine.filtersOn.load ());
    EXPECT_TRUE (engine.playing.load ());
    // Preview starts the engine's source with type 1.
    EXPECT_EQ (engine.sourceType.load (), 1);
    // The 24 dB/oct high-pass loads two sections and the 48 dB/oct low-pass four, one section per
    // 12 dB/oct.
    EXPECT_EQ (engine.highPassCount, 2);
    EXPECT_EQ (engine.lowPassCount, 4);
    ASSERT_EQ (engine.peq.size (), 1u);
    // The second high-pass section must equal an 80 Hz section with Q 1/sqrt 2.
    const auto hp = designHighPassSection (engine.sampleRate, 80.0f, 0.70710677f);
    EXPECT_EQ (engine.highPass[1].b0, hp.b0);
    EXPECT_EQ (engine.highPass[1].a2, hp.a2);
    EXPECT_EQ (engine.peq[0].b0, designPeakingSection (engine.sampleRate, 1000.0f, 6.0f, 1.0f).b0);

    // Edits and channel changes follow while it is on.
    page->hpfSlopeBox.setSelectedId (1, juce::sendNotificationSync);
    // Switching to 12 dB/oct while previewing reloads the engine with a single section.
    EXPECT_EQ (engine.highPassCount, 1);
    click (*button ("FR Tweet"));
    // FR Tweet has no filters or bands, so the engine is cleared.
    EXPECT_EQ (engine.highPassCount, 0);
    EXPECT_EQ (engine.lowPassCount, 0);
    EXPECT_TRUE (engine.peq.empty ());

    click (page->previewButton);
    EXPECT_FALSE (page->previewOn);
    EXPECT_FALSE (page->previewButton.getToggleState ());
    EXPECT_EQ (page->previewButton.getButtonText (), "Preview");
    EXPECT_FALSE (engine.filtersOn.load ());
    EXPECT_FALSE (engine.playing.load ());
    // Off, edits no longer reach the engine.
    click (*button ("FL Tweet"));
    EXPECT_EQ (engine.highPassCount, 0);
}

TEST_F (XoverPanelTest, PreviewOfAPlayingSignalLeavesItPlaying)
{
    // The source is already playing before preview starts, so preview did not start it.
    ASSERT_TRUE (engine.startEngineSource (1));
    click (page->previewButton);
    EXPECT_TRUE (engine.filtersOn.load ());
    click (page->previewButton);
    EXPECT_FALSE (engine.filtersOn.load ());
    // Turning preview off drops the filters but leaves playing the source it did not start.
    EXPECT_TRUE (engine.playing.load ());

    // Leaving the page switches it off; the page comes back with the preview off.
    engine.stopEngineSource ();
    // This time preview starts the source itself, and stopActivity must stop both the source and
    // the filters.
    click (page->previewButton);
    EXPECT_TRUE (engine.playing.load ());
    page->stopActivity ();
    EXPECT_EQ (page->stopActivityCalls, 1);
    EXPECT_FALSE (page->previewOn);
    EXPECT_EQ (page->previewButton.getButtonText (), "Preview");
    EXPECT_FALSE (engine.filtersOn.load ());
    EXPECT_FALSE (engine.playing.load ());
    // A second call with preview already off must change nothing.
    page->stopActivity (); // already off: nothing to do
    EXPECT_FALSE (engine.filtersOn.load ());
}

TEST_F (XoverPanelTest, TwoChannelsSetScreenshot)
{
    // Three channels are active. Edits go to FL Tweet first, then to FL Woof.
    page->setActiveChannels ({"fl_tw", "fl_wf", "sub_l"});
    page->hpfSlider.setValue (2500.0, juce::sendNotificationSync);
    page->hpfTypeBox.setSelectedId (2, juce::sendNotificationSync);
    click (page->addBandButton);
    page->rows[0]->frequencySlider.setValue (6000.0, juce::sendNotificationSync);
    page->rows[0]->gainSlider.setValue (-4.0, juce::sendNotificationSync);
    page->rows[0]->qSlider.setValue (2.0, juce::sendNotificationSync);

    click (*button ("FL Woof"));
    page->hpfSlider.setValue (50.0, juce::sendNotificationSync);
    page->lpfSlider.setValue (2500.0, juce::sendNotificationSync);
    page->lpfSlopeBox.setSelectedId (3, juce::sendNotificationSync);
    click (page->addBandButton);
    page->rows[0]->frequencySlider.setValue (120.0, juce::sendNotificationSync);
    page->rows[0]->gainSlider.setValue (5.0, juce::sendNotificationSync);
    click (page->addBandButton);
    page->rows[1]->frequencySlider.setValue (700.0, juce::sendNotificationSync);
    page->rows[1]->gainSlider.setValue (-3.0, juce::sendNotificationSync);
    page->rows[1]->qSlider.setValue (3.0, juce::sendNotificationSync);
    // Lets any queued notifications finish before rendering.
    testgui::pump (50);

    const auto image = testgui::render (*page);
    testgui::saveScreenshot (image, "xover_page_two_channels.png");
    // The response curve is drawn in blue where its level at 999 Hz puts it.
    const auto& chart = *page->chart;
    // Locates the curve's pixel at 999 Hz (index 341). A pixel within colour distance 40 of the
    // curve colour must lie within 4 pixels above or below it.
    const int x = chart.getX () + (int) chart.xForFrequency (999.0f);
    const int y = chart.getY () + (int) chart.yForLevel (chart.getCurve (0).values[341]);
    int blue = 0;
    for (int dy = -4; dy <= 4; ++dy)
        blue += testgui::near (image.getPixelAt (x, y + dy), juce::Colour (0xff0a84ff), 40) ? 1 : 0;
    EXPECT_GT (blue, 0);
    ChannelTarget::Band band;
    EXPECT_TRUE (page->getChannelBand ("fl_tw", band));
    EXPECT_TRUE (page->getChannelBand ("fl_wf", band));
    // band now holds FL Woof's record from the last call, where LPF slope id 3 means 48 dB/oct.
    EXPECT_EQ (band.lpSlope, 48);
}
