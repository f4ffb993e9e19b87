#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// The real program as a user starts it: the splash first, then the main window
// (the splash gone by then); a second start ends at once with exit code 0 while
// the first keeps running; a quit with the simulated device running ends the
// program cleanly, without a leak report from JUCE's leak detector (active in
// debug builds).
namespace
{
struct Program
{
    pid_t pid = -1;
    int exitStatus = -1;
    juce::File output;

    bool start (const juce::File& app)
    {
        output = juce::File::createTempFile ("vyr-program-output.txt");
        const auto path = app.getFullPathName ().toStdString ();
        const auto outPath = output.getFullPathName ().toStdString ();
        exitStatus = -1;
        pid = ::fork ();
        if (pid == 0)
        {
            // Only async-signal-safe calls between fork and exec.
            const int fd = ::open (outPath.c_str (), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0)
            {
                ::dup2 (fd, 1);
                ::dup2 (fd, 2);
            }
            ::execl (path.c_str (), "VYR", (char*) nullptr);
            ::_exit (127);
        }
        return pid > 0;
    }

    bool reap (int options)
    {
        int status = 0;
        if (pid > 0 && ::waitpid (pid, &status, options) == pid)
        {
            pid = -1;
            exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            return true;
        }
        return false;
    }

    bool isRunning ()
    {
        reap (WNOHANG);
        return pid > 0;
    }

    // The exit status once the program has ended, or -1 when it is still running after ms.
    int waitForExit (int ms)
    {
        for (int waited = 0; waited <= ms && isRunning (); waited += 20)
            juce::Thread::sleep (20);
        return isRunning () ? -1 : exitStatus;
    }

    ~Program ()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGKILL);
            reap (0);
        }
        output.deleteFile ();
    }
};

juce::String run (const juce::String& command)
{
    juce::ChildProcess p;
    if (!p.start (command, juce::ChildProcess::wantStdOut))
        return {};
    return p.readAllProcessOutput ();
}

// "name WxH" of each top-level window that the process pid owns (JUCE marks its
// windows with _NET_WM_PID), so windows of other tests on the same display do not count.
juce::StringArray windowsOf (pid_t pid)
{
    juce::StringArray found;
    for (const auto& line : juce::StringArray::fromLines (run ("xwininfo -root -children")))
    {
        const auto trimmed = line.trim ();
        if (!trimmed.startsWith ("0x") || !trimmed.contains ("\""))
            continue;
        const auto id = trimmed.upToFirstOccurrenceOf (" ", false, false);
        if (!run ("xprop -id " + id + " _NET_WM_PID").contains ("= " + juce::String ((int) pid)))
            continue;
        const auto name = trimmed.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        const auto size =
            trimmed.fromLastOccurrenceOf (")", false, false).trim ().upToFirstOccurrenceOf ("+", false, false);
        found.add (name + " " + size);
    }
    return found;
}

// Whether any process named VYR runs (this test's own copies have ended when asked).
bool otherCopyRunning ()
{
    return run ("pgrep -x VYR").trim ().isNotEmpty ();
}

enum class Start
{
    running,
    endedAtOnce,
    otherCopyKeptRunning
};

// The instance lock is shared by every copy of the program on this machine (other
// tests and other builds included): a start that ends at once while another copy
// runs is the policy at work, so wait for that copy to end and start again.
Start startAlone (Program& program, const juce::File& app)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const bool otherBefore = otherCopyRunning ();
        if (!program.start (app))
            return Start::endedAtOnce;
        juce::Thread::sleep (300);
        if (program.isRunning ())
            return Start::running;
        if (!otherBefore && !otherCopyRunning ())
            return Start::endedAtOnce;
        juce::Thread::sleep (200);
    }
    return Start::otherCopyKeptRunning;
}
} // namespace

TEST (RealProgram, SplashThenMainWindowSecondStartExitsQuitIsClean)
{
    const auto app = juce::File (VYR_TEST_OUTPUT_DIR).getParentDirectory ().getChildFile ("VYR");
    if (!app.existsAsFile ())
        GTEST_SKIP () << "program not built: " << app.getFullPathName ();
    // Without xwininfo (Debian's x11-utils) the windows cannot be looked at; the rest still runs.
    const bool canSeeWindows = run ("xwininfo -root -children").isNotEmpty ();

    Program first;
    const auto started = startAlone (first, app);
    if (started == Start::otherCopyKeptRunning)
        GTEST_SKIP () << "another copy of the program kept running";
    ASSERT_EQ (started, Start::running) << "the program ended at once, status " << first.exitStatus;

    // The splash "VYR" (480 x 320) shows first; then the main window replaces it.
    if (canSeeWindows)
    {
        bool sawSplash = false, sawMain = false, splashWithMain = false;
        for (int waited = 0; waited < 20000 && !sawMain && first.isRunning (); waited += 50)
        {
            const auto windows = windowsOf (first.pid);
            const bool splash = windows.contains ("VYR 480x320");
            sawSplash = sawSplash || splash;
            sawMain = windows.contains ("VYR - Quorvane 1440x900");
            splashWithMain = splashWithMain || (splash && sawMain);
            if (!sawMain)
                juce::Thread::sleep (50);
        }
        EXPECT_TRUE (sawSplash);
        ASSERT_TRUE (sawMain);
        EXPECT_FALSE (splashWithMain);
    }
    else
    {
        juce::Thread::sleep (4000); // splash (2.7 s) and main window
    }
    ASSERT_TRUE (first.isRunning ());

    Program second;
    ASSERT_TRUE (second.start (app));
    EXPECT_EQ (second.waitForExit (5000), 0);
    EXPECT_TRUE (first.isRunning ());

    // A quit request (Ctrl+C) with the main window open and the simulated device running.
    ::kill (first.pid, SIGINT);
    EXPECT_EQ (first.waitForExit (10000), 0);
    const auto text = first.output.loadFileAsString ();
    EXPECT_FALSE (text.contains ("Leaked objects")) << text;
}

TEST (RealProgram, QuitDuringTheSplashIsClean)
{
    const auto app = juce::File (VYR_TEST_OUTPUT_DIR).getParentDirectory ().getChildFile ("VYR");
    if (!app.existsAsFile ())
        GTEST_SKIP () << "program not built: " << app.getFullPathName ();

    Program program;
    const auto started = startAlone (program, app);
    if (started == Start::otherCopyKeptRunning)
        GTEST_SKIP () << "another copy of the program kept running";
    ASSERT_EQ (started, Start::running) << "the program ended at once, status " << program.exitStatus;

    // Once the splash shows (the quit request needs the program's message loop running)...
    if (run ("xwininfo -root -children").isNotEmpty ())
    {
        bool sawSplash = false;
        for (int waited = 0; waited < 10000 && !sawSplash && program.isRunning (); waited += 50)
            if (!(sawSplash = windowsOf (program.pid).contains ("VYR 480x320")))
                juce::Thread::sleep (50);
        ASSERT_TRUE (sawSplash);
    }
    else
    {
        juce::Thread::sleep (1000);
    }

    // ...Ctrl+C while the splash counts down: the program ends with the splash deleted
    // (a splash left alive would show in the leak report) and never opens the main window.
    ::kill (program.pid, SIGINT);
    EXPECT_EQ (program.waitForExit (10000), 0);
    const auto text = program.output.loadFileAsString ();
    EXPECT_FALSE (text.contains ("Leaked objects")) << text;
}
