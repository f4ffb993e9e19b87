#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// Starts the real program twice: the second start must end at once with exit
// code 0 while the first keeps running.
TEST (SingleInstance, SecondStartExitsAndTheFirstKeepsRunning)
{
    const auto app = juce::File (VYR_TEST_OUTPUT_DIR).getParentDirectory ().getChildFile ("VYR");
    if (!app.existsAsFile ())
        GTEST_SKIP () << "program not built: " << app.getFullPathName ();

    juce::ChildProcess first;
    ASSERT_TRUE (first.start (app.getFullPathName (), 0));
    juce::Thread::sleep (1200);
    ASSERT_TRUE (first.isRunning ());

    juce::ChildProcess second;
    ASSERT_TRUE (second.start (app.getFullPathName (), 0));
    EXPECT_TRUE (second.waitForProcessToFinish (5000));
    EXPECT_EQ (second.getExitCode (), 0u);

    EXPECT_TRUE (first.isRunning ());
    first.kill ();
}
