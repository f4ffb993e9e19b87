#include "live/ScopeRingMirror.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
// Brings the copy level in calls of at most maxSamples each, checking that bound; returns the total copied.
size_t catchUpFully (ScopeRingMirror& copy, const ScopeRingBuffer& ring, size_t maxSamples)
{
    size_t total = 0;
    for (int calls = 0; !copy.isLevelWith (ring); ++calls)
    {
        if (!copy.fits (ring))
            copy.resize (ring.samples.size ());
        const size_t n = copy.catchUp (ring, maxSamples);
        EXPECT_LE (n, maxSamples);
        total += n;
        if (calls > 100000)
        {
            ADD_FAILURE () << "never level";
            break;
        }
    }
    return total;
}

std::vector<float> held (const ScopeRingMirror& copy)
{
    return std::vector<float> (copy.data (), copy.data () + copy.held ());
}
} // namespace

// Whatever was pushed between two catch-ups (less than a lap, exactly a lap, several laps, a reset),
// the copy holds what a whole copy of the ring holds, and takes only what is new.
TEST (ScopeRingMirror, HoldsWhatAWholeCopyOfTheRingHoldsAndTakesOnlyTheNewSamples)
{
    struct Step
    {
        size_t push;        // samples pushed
        size_t maxSamples;  // per catch-up call
        bool reset = false; // the ring is reset before the push (a reset with no push empties it)
    };
    const std::vector<Step> steps{{0, 7},    {3, 7},        {10, 7},      {50, 1000},     {100, 1000}, {1, 1},
                                  {333, 16}, {99, 100},     {5, 3, true}, {120, 7, true}, {0, 7},      {1000, 1000},
                                  {17, 5},   {0, 64, true}, {101, 2},     {350, 350}};
    for (size_t capacity : {1u, 7u, 100u})
    {
        SCOPED_TRACE (capacity);
        ScopeRingBuffer ring;
        ring.reset (capacity);
        ScopeRingMirror copy;
        float next = 1.0f;
        std::vector<float> whole;
        for (const auto& step : steps)
        {
            if (step.reset)
                ring.reset (capacity);
            std::vector<float> x (step.push);
            std::iota (x.begin (), x.end (), next);
            next += (float) x.size ();
            ring.push (x.data (), (int) x.size ());

            const size_t before = copy.held ();
            const size_t copied = catchUpFully (copy, ring, step.maxSamples);
            ring.copyOut (whole);
            ASSERT_EQ (held (copy), whole) << "after pushing " << step.push << (step.reset ? " after a reset" : "");
            // Only the new samples, and never more than the ring holds.
            const size_t fresh = step.reset || before == 0 ? whole.size () : std::min (x.size (), capacity);
            EXPECT_EQ (copied, fresh) << "after pushing " << step.push << (step.reset ? " after a reset" : "");
        }
    }
}

TEST (ScopeRingMirror, CopiesNothingUntilItsStorageFitsTheRing)
{
    ScopeRingBuffer ring;
    ScopeRingMirror copy;
    EXPECT_TRUE (copy.isLevelWith (ring)); // both without storage: nothing to copy
    EXPECT_EQ (copy.held (), 0u);

    ring.reset (10);
    const float x[] = {1, 2, 3};
    ring.push (x, 3);
    EXPECT_FALSE (copy.fits (ring));
    EXPECT_FALSE (copy.isLevelWith (ring));
    EXPECT_EQ (copy.catchUp (ring, 100), 0u);

    copy.resize (10);
    EXPECT_EQ (copy.catchUp (ring, 100), 3u);
    EXPECT_EQ (held (copy), (std::vector<float>{1, 2, 3}));

    copy.resize (10); // a fresh copy takes everything the ring holds
    EXPECT_EQ (copy.catchUp (ring, 2), 2u);
    EXPECT_FALSE (copy.isLevelWith (ring));
    EXPECT_EQ (copy.catchUp (ring, 2), 1u);
    EXPECT_TRUE (copy.isLevelWith (ring));
    EXPECT_EQ (held (copy), (std::vector<float>{1, 2, 3}));
}
