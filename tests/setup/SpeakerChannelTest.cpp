/*
 * Checks the static speaker channel tables. The two flat tables must share ids and names in the
 * same order and differ in colour at exactly four positions. The grouped view must hold every flat
 * id exactly once, and it must be built once even when first requested from two threads at the
 * same moment.
 */
#include "setup/SpeakerChannel.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

TEST (SpeakerChannel, BothFlatTablesDifferOnlyInFourWooferColours)
{
    std::set<int> differing;
    for (int i = 0; i < numSpeakerChannels; ++i)
    {
        EXPECT_EQ (SPEAKER_CHANNELS[(size_t) i].id, LEVEL_MATCH_SPEAKER_CHANNELS[(size_t) i].id);
        EXPECT_EQ (SPEAKER_CHANNELS[(size_t) i].name, LEVEL_MATCH_SPEAKER_CHANNELS[(size_t) i].name);
        if (SPEAKER_CHANNELS[(size_t) i].colour != LEVEL_MATCH_SPEAKER_CHANNELS[(size_t) i].colour)
            differing.insert (i + 1);
    }
    EXPECT_EQ (differing, (std::set<int>{6, 10, 13, 16}));
    EXPECT_EQ (SPEAKER_CHANNELS[0].id, "ce_tw");
    EXPECT_EQ (SPEAKER_CHANNELS[18].id, "sub_r");
    EXPECT_EQ (findSpeakerChannel (SPEAKER_CHANNELS, "fl_wf")->colour, juce::Colour (0xff3b6fe0));
    EXPECT_EQ (findSpeakerChannel (LEVEL_MATCH_SPEAKER_CHANNELS, "fl_wf")->colour, juce::Colour (0xff03045e));
    // Lookup is case-sensitive, so an upper-case id finds nothing.
    EXPECT_EQ (findSpeakerChannel (SPEAKER_CHANNELS, "FL_TW"), nullptr);
}

TEST (SpeakerChannel, GroupsHoldEveryIdOnce)
{
    const auto& groups = getChannelGroups ();
    ASSERT_EQ (groups.size (), 6u);
    const size_t sizes[] = {4, 2, 4, 3, 3, 3};
    const char* titles[] = {"Front Left", "Center (Dash)", "Front Right", "Rear Left", "Subwoofer", "Rear Right"};
    std::set<juce::String> ids;
    for (size_t g = 0; g < groups.size (); ++g)
    {
        EXPECT_EQ (groups[g].title, titles[g]);
        EXPECT_EQ (groups[g].channels.size (), sizes[g]);
        for (auto& ch : groups[g].channels)
            EXPECT_TRUE (ids.insert (ch.id).second) << ch.id;
    }
    std::set<juce::String> flat;
    for (auto& ch : SPEAKER_CHANNELS)
        flat.insert (ch.id);
    // The group ids must equal the flat table's set, so no id is missing from every group and no
    // extra id appears.
    EXPECT_EQ (ids, flat);
    EXPECT_EQ (groups[1].channels[0].name, "Ctr Tweeter");
    EXPECT_EQ (groups[4].channels[1].band, "20-200Hz");
}

TEST (SpeakerChannel, GroupsBuiltOnceAndLoopbackIdIsNoChannel)
{
    const std::vector<SpeakerChannelGroup>* a = nullptr;
    const std::vector<SpeakerChannelGroup>* b = nullptr;
    // Two threads race on the first call; equal addresses show that both got one shared instance.
    std::thread t1 ([&] { a = &getChannelGroups (); });
    std::thread t2 ([&] { b = &getChannelGroups (); });
    t1.join ();
    t2.join ();
    EXPECT_EQ (a, b);
    EXPECT_EQ (a, &getChannelGroups ());

    EXPECT_EQ (LOOPBACK_CAL_ID, "__loopback_cal__");
    // The loopback calibration id is not found in either flat table or in any group.
    EXPECT_EQ (findSpeakerChannel (SPEAKER_CHANNELS, LOOPBACK_CAL_ID), nullptr);
    EXPECT_EQ (findSpeakerChannel (LEVEL_MATCH_SPEAKER_CHANNELS, LOOPBACK_CAL_ID), nullptr);
    for (auto& g : getChannelGroups ())
        for (auto& ch : g.channels)
            EXPECT_NE (ch.id, LOOPBACK_CAL_ID);
}
