#include "measure/SweepPlayer.h"

#include <gtest/gtest.h>

#include "support/AllocationCounter.h"

#include <numeric>

namespace
{
struct Run
{
    std::vector<std::vector<float>> played; // per output
    bool completed = false;
};

// Drives the player's callback by hand in blocks of `block`, with input channel k carrying x + 1000 k.
Run drive (SweepPlayer& player, int block, int numInputs, int numOutputs, int maxSamples)
{
    Run run;
    run.played.assign ((size_t) numOutputs, {});
    std::vector<std::vector<float>> in ((size_t) numInputs, std::vector<float> ((size_t) block));
    std::vector<std::vector<float>> out ((size_t) numOutputs, std::vector<float> ((size_t) block, 99.0f));
    std::vector<const float*> inPtr;
    std::vector<float*> outPtr;
    for (auto& v : in)
        inPtr.push_back (v.data ());
    for (auto& v : out)
        outPtr.push_back (v.data ());
    juce::AudioIODeviceCallbackContext ctx{};
    int t = 0;
    while (t < maxSamples && player.isRunning ())
    {
        for (int k = 0; k < numInputs; ++k)
            for (int i = 0; i < block; ++i)
                in[(size_t) k][(size_t) i] = (float) (t + i) + 1000.0f * (float) k;
        player.audioDeviceIOCallbackWithContext (inPtr.data (), numInputs, outPtr.data (), numOutputs, block, ctx);
        for (int c = 0; c < numOutputs; ++c)
            run.played[(size_t) c].insert (run.played[(size_t) c].end (), out[(size_t) c].begin (),
                                           out[(size_t) c].end ());
        t += block;
    }
    return run;
}
} // namespace

TEST (SweepPlayer, PlaysTheSignalOnceAndRecordsUntilTheTargetWhateverTheBlockSize)
{
    for (int block : {1, 7, 64, 4095, 8192})
    {
        juce::AudioDeviceManager dm;
        std::atomic<int> mic{1};
        SweepPlayer player (dm, mic);
        int completions = 0;
        player.onComplete = [&] { ++completions; };
        std::vector<float> signal (3000);
        std::iota (signal.begin (), signal.end (), 1.0f);
        player.attach ();
        player.begin (signal, 0.5f, 4500);
        const auto run = drive (player, block, 2, 2, 100000);
        EXPECT_FALSE (player.isRunning ()) << block;

        // Both outputs carry the signal times the gain, then silence.
        for (const auto& out : run.played)
        {
            ASSERT_GE (out.size (), 4500u);
            for (size_t i = 0; i < out.size (); ++i)
                ASSERT_EQ (out[i], i < 3000 ? 0.5f * (float) (i + 1) : 0.0f) << block << " @" << i;
        }

        // The recording is input 1 (the microphone channel) from the first block on.
        const auto rec = player.copyCapture ();
        ASSERT_GE (rec.size (), 4500u) << block;
        EXPECT_LT (rec.size (), 4500u + (size_t) block);
        for (size_t i = 0; i < rec.size (); ++i)
            ASSERT_EQ (rec[i], (float) i + 1000.0f) << block;

        juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
        EXPECT_EQ (completions, 1) << block;
    }
}

TEST (SweepPlayer, OutputChoiceAndMicrophoneClamp)
{
    juce::AudioDeviceManager dm;
    std::atomic<int> mic{5}; // beyond the two inputs: the last input is used
    SweepPlayer player (dm, mic);
    player.outputChannel = 1;
    player.attach ();
    player.begin (std::vector<float> (100, 1.0f), 0.7f, 200);
    auto run = drive (player, 64, 2, 2, 10000);
    EXPECT_EQ (run.played[0][10], 0.0f);
    EXPECT_FLOAT_EQ (run.played[1][10], 0.7f);
    EXPECT_EQ (player.copyCapture ()[3], 1003.0f);

    // An output beyond the device's plays nothing, and the recording still completes.
    player.outputChannel = 7;
    player.begin (std::vector<float> (100, 1.0f), 0.7f, 200);
    run = drive (player, 64, 2, 2, 10000);
    EXPECT_FALSE (player.isRunning ());
    for (const auto& out : run.played)
        for (float x : out)
            ASSERT_EQ (x, 0.0f);
    EXPECT_GE (player.copyCapture ().size (), 200u);
}

TEST (SweepPlayer, RecordsTwoInputsForPagesThatNeedThem)
{
    juce::AudioDeviceManager dm;
    std::atomic<int> mic{0};
    SweepPlayer player (dm, mic);
    player.setCaptureInputs ({1, 0});
    player.attach ();
    player.begin (std::vector<float> (50, 1.0f), 1.0f, 300);
    drive (player, 7, 2, 1, 10000);
    EXPECT_EQ (player.copyCapture (0)[5], 1005.0f);
    EXPECT_EQ (player.copyCapture (1)[5], 5.0f);
}

TEST (SweepPlayer, StopEndsTheRecordingWithoutACompletion)
{
    juce::AudioDeviceManager dm;
    std::atomic<int> mic{0};
    SweepPlayer player (dm, mic);
    int completions = 0;
    player.onComplete = [&] { ++completions; };
    player.attach ();
    player.begin (std::vector<float> (10000, 1.0f), 1.0f, 15000);
    drive (player, 512, 1, 1, 2048);
    EXPECT_TRUE (player.isRunning ());
    player.stop ();
    EXPECT_FALSE (player.isRunning ());
    EXPECT_FALSE (player.isPlaying ());
    std::vector<float> out (64, 5.0f);
    float* o[] = {out.data ()};
    std::vector<float> in (64, 1.0f);
    const float* i[] = {in.data ()};
    player.audioDeviceIOCallbackWithContext (i, 1, o, 1, 64, {});
    EXPECT_EQ (out[0], 0.0f) << "a stopped player writes silence";
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    EXPECT_EQ (completions, 0);
    EXPECT_EQ (player.copyCapture ().size (), 2048u) << "the capture is kept until the next start";

    // A completion that has not been delivered when a new recording begins is dropped.
    player.begin (std::vector<float> (10, 1.0f), 1.0f, 20);
    drive (player, 64, 1, 1, 1000);
    player.begin (std::vector<float> (10000, 1.0f), 1.0f, 15000);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    EXPECT_EQ (completions, 0);
    player.stop ();
}

TEST (SweepPlayer, NoInputsStillPlaysThenCompletesWithNothingRecorded)
{
    juce::AudioDeviceManager dm;
    std::atomic<int> mic{0};
    SweepPlayer player (dm, mic);
    int completions = 0;
    player.onComplete = [&] { ++completions; };
    player.attach ();
    player.begin (std::vector<float> (10, 1.0f), 1.0f, 20);
    auto run = drive (player, 4, 0, 1, 40);
    EXPECT_EQ (run.played[0][3], 1.0f);
    EXPECT_EQ (run.played[0][10], 0.0f);
    // The signal and its tail have had their time: five blocks of four samples.
    EXPECT_EQ (run.played[0].size (), 20u);
    EXPECT_FALSE (player.isRunning ());
    EXPECT_FALSE (player.isPlaying ());
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    EXPECT_EQ (completions, 1);
    EXPECT_TRUE (player.recordedNothing ());
    EXPECT_TRUE (player.copyCapture ().empty ());

    // With an input again, the next recording is a normal one.
    player.attach ();
    player.begin (std::vector<float> (10, 1.0f), 1.0f, 20);
    drive (player, 4, 1, 1, 40);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    EXPECT_EQ (completions, 2);
    EXPECT_FALSE (player.recordedNothing ());
    EXPECT_EQ (player.copyCapture ().size (), 20u);
}

TEST (SweepPlayer, AQueuedCompletionIsDeliveredOnceWhenAskedFor)
{
    juce::AudioDeviceManager dm;
    std::atomic<int> mic{0};
    SweepPlayer player (dm, mic);
    int completions = 0;
    size_t recorded = 0;
    player.onComplete = [&]
    {
        ++completions;
        recorded = player.copyCapture ().size ();
    };
    player.attach ();
    player.begin (std::vector<float> (10, 1.0f), 1.0f, 100);
    drive (player, 64, 1, 1, 1000);
    ASSERT_FALSE (player.isRunning ());

    // The next start comes before the queued report: the finished recording is reported first, intact.
    player.deliverPendingCompletion ();
    EXPECT_EQ (completions, 1);
    EXPECT_EQ (recorded, 128u);
    player.begin (std::vector<float> (10000, 1.0f), 1.0f, 15000);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    EXPECT_EQ (completions, 1) << "and not a second time";
    player.deliverPendingCompletion ();
    EXPECT_EQ (completions, 1) << "nothing pending, nothing delivered";
    player.stop ();
}

TEST (SweepPlayer, GainChangeTakesEffectFromTheNextBlock)
{
    juce::AudioDeviceManager dm;
    std::atomic<int> mic{0};
    SweepPlayer player (dm, mic);
    player.attach ();
    player.begin (std::vector<float> (256, 1.0f), 0.25f, 256);
    EXPECT_EQ (player.gain.load (), 0.25f);
    std::vector<float> out (64), in (64, 0.0f);
    float* o[] = {out.data ()};
    const float* i[] = {in.data ()};
    player.audioDeviceIOCallbackWithContext (i, 1, o, 1, 64, {});
    EXPECT_EQ (out[63], 0.25f);
    player.gain = 0.5f; // the level box changes while the sweep plays
    player.audioDeviceIOCallbackWithContext (i, 1, o, 1, 64, {});
    EXPECT_EQ (out[0], 0.5f);
    EXPECT_EQ (out[63], 0.5f);
    player.stop ();
}

TEST (SweepPlayer, ReportsTheInputsPresentSoACopiedChannelIsKnown)
{
    // Asked for inputs 1 and 2, a one-input device records input 1 on both channels: the
    // count of inputs present tells the copy from a real second input.
    for (int inputs : {1, 2, 3})
    {
        juce::AudioDeviceManager dm;
        std::atomic<int> mic{0};
        SweepPlayer player (dm, mic);
        player.setCaptureInputs ({0, 1});
        player.attach ();
        EXPECT_EQ (player.getInputsPresent (), 0);
        player.begin (std::vector<float> (50, 1.0f), 1.0f, 100);
        drive (player, 16, inputs, 1, 1000);
        EXPECT_EQ (player.getInputsPresent (), inputs);
        EXPECT_EQ (player.capturedSamples (), 112);
        EXPECT_EQ (player.copyCapture (1)[5], inputs == 1 ? 5.0f : 1005.0f) << inputs;
    }
}

TEST (SweepPlayer, RecordsWithoutAllocatingAndIsReadableWhileItRecords)
{
    // The audio thread writes into room made by begin() and publishes a count: every block is
    // recorded without an allocation, and a copy taken between blocks holds exactly what arrived.
    juce::AudioDeviceManager dm;
    std::atomic<int> mic{0};
    SweepPlayer player (dm, mic);
    player.attach ();
    player.begin (std::vector<float> (2000, 0.25f), 1.0f, 9000);
    std::vector<float> in (4096), out0 (4096);
    const float* inputs[] = {in.data ()};
    float* outputs[] = {out0.data ()};
    juce::AudioIODeviceCallbackContext ctx{};
    int t = 0;
    for (int block : {512, 4096, 3000, 4096})
    {
        SCOPED_TRACE (block);
        for (int i = 0; i < block; ++i)
            in[(size_t) i] = (float) (t + i);
        {
            testalloc::CountAllocations counter;
            player.audioDeviceIOCallbackWithContext (inputs, 1, outputs, 1, block, ctx);
            // The completing block posts its report through the framework's message queue,
            // which may grow; every block before it allocates nothing.
            if (player.isRunning ())
            {
                EXPECT_EQ (counter.count (), 0u);
            }
        }
        t += block;
        const auto copy = player.copyCapture ();
        ASSERT_EQ ((int) copy.size (), t);
        EXPECT_EQ (copy.back (), (float) (t - 1));
    }
    EXPECT_FALSE (player.isRunning ()); // 11704 samples passed the 9000 target
}
