#include "measure/DistortionPanel.h"
#include "engine/AudioEngine.h"

#include <gtest/gtest.h>

TEST (DistortionPanel, StartsWithAnInvalidResultAndOutputAll)
{
    AudioEngine engine;
    DistortionPanel page (engine);
    EXPECT_FALSE (page.result.valid);
    ASSERT_EQ (page.outputSelector.getNumItems (), 9);
    EXPECT_EQ (page.outputSelector.getText (), "Out: All");
    EXPECT_EQ (page.outputSelector.getItemText (8), "Out: 8");
}

TEST (DistortionPanel, ResultIsTakenOverAndResetByMove)
{
    // The page takes a new result by move and resets its stored one by moving a fresh one in;
    // the result must stay copyable too (the session data copies it).
    DistortionResult fresh;
    fresh.valid = true;
    fresh.freqs = {100.0f, 200.0f};
    fresh.thdPct = {1.0f, 2.0f};
    fresh.h2Pct = {0.5f, 0.6f};
    fresh.h5Pct = {0.1f, 0.2f};
    fresh.rubBuzzPct = {0.01f, 0.02f};
    fresh.worstThdPct = 2.0f;
    fresh.worstThdHz = 200.0f;
    fresh.worstRubPct = 0.02f;
    fresh.worstRubHz = 200.0f;
    fresh.noiseFloorPct = 0.003f;
    fresh.firstHz = 100.0f;
    fresh.lastHz = 200.0f;
    fresh.bandStartHz = 90.0f;
    fresh.insufficient = true;

    const DistortionResult copy = fresh;
    DistortionResult stored;
    stored = std::move (fresh);
    EXPECT_TRUE (stored.valid);
    EXPECT_EQ (stored.freqs, copy.freqs);
    EXPECT_EQ (stored.thdPct, copy.thdPct);
    EXPECT_EQ (stored.h2Pct, copy.h2Pct);
    EXPECT_EQ (stored.h5Pct, copy.h5Pct);
    EXPECT_EQ (stored.rubBuzzPct, copy.rubBuzzPct);
    EXPECT_EQ (stored.worstThdPct, 2.0f);
    EXPECT_EQ (stored.worstRubHz, 200.0f);
    EXPECT_EQ (stored.noiseFloorPct, 0.003f);
    EXPECT_EQ (stored.firstHz, 100.0f);
    EXPECT_EQ (stored.lastHz, 200.0f);
    EXPECT_EQ (stored.bandStartHz, 90.0f);
    EXPECT_TRUE (stored.insufficient);

    stored = DistortionResult{};
    EXPECT_FALSE (stored.valid);
    EXPECT_TRUE (stored.freqs.empty ());
    EXPECT_EQ (stored.worstThdPct, 0.0f);
    EXPECT_FALSE (stored.insufficient);
}
