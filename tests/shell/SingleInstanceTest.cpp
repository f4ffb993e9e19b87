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

    // Waits for the program to end and gives its exit status.
    int waitForExit ()
    {
        reap (0);
        return exitStatus;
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

// The process holding the program's machine-wide instance lock (JUCE's fcntl lock on the file
// "juceAppLock_" + application name in /var/tmp), or 0 when no process holds it.
pid_t instanceLockHolder ()
{
    juce::File folder ("/var/tmp");
    if (!folder.isDirectory ())
        folder = juce::File ("/tmp");
    const auto path = folder.getChildFile ("juceAppLock_VYR - Quorvane").getFullPathName ().toStdString ();
    const int fd = ::open (path.c_str (), O_RDWR | O_CREAT, 0644);
    if (fd < 0)
        return 0;
    struct flock query
    {
    };
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    pid_t holder = 0;
    if (::fcntl (fd, F_GETLK, &query) == 0 && query.l_type != F_UNLCK)
        holder = query.l_pid;
    ::close (fd); // this process holds no lock on the file, so closing it releases nothing
    return holder;
}

enum class Start
{
    running,
    endedAtOnce
};

// Starts the program and waits until it either holds the instance lock (it runs as the one
// instance) or has ended. Another copy on this machine (another test run, another build) makes
// a start end at once, as the policy says: then wait for that copy to let go and start again.
Start startAlone (Program& program, const juce::File& app)
{
    for (;;)
    {
        while (instanceLockHolder () != 0)
            juce::Thread::sleep (20);
        if (!program.start (app))
            return Start::endedAtOnce;

        bool otherHolder = false;
        for (;;)
        {
            const pid_t holder = instanceLockHolder ();
            if (holder == program.pid)
                return Start::running;
            otherHolder = otherHolder || holder != 0;
            if (!program.isRunning ())
                break;
            juce::Thread::sleep (10);
        }
        otherHolder = otherHolder || instanceLockHolder () != 0;
        if (!(otherHolder && program.exitStatus == 0))
            return Start::endedAtOnce;
    }
}
} // namespace

TEST (RealProgram, SplashThenMainWindowSecondStartExitsQuitIsClean)
{
    const auto app = juce::File (VYR_TEST_OUTPUT_DIR).getParentDirectory ().getChildFile ("VYR");
    if (!app.existsAsFile ())
        GTEST_SKIP () << "program not built: " << app.getFullPathName ();
    ASSERT_TRUE (run ("xwininfo -root -children").isNotEmpty ()) << "xwininfo (Debian's x11-utils) is needed";

    Program first;
    ASSERT_EQ (startAlone (first, app), Start::running) << "the program ended at once, status " << first.exitStatus;

    // The splash "VYR" (480 x 320) shows first; then the main window replaces it.
    bool sawSplash = false, sawMain = false, splashWithMain = false;
    while (!sawMain && first.isRunning ())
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
    ASSERT_TRUE (first.isRunning ());

    // The second start finds the lock held by the first and ends at once.
    ASSERT_EQ (instanceLockHolder (), first.pid);
    Program second;
    ASSERT_TRUE (second.start (app));
    EXPECT_EQ (second.waitForExit (), 0);
    EXPECT_TRUE (first.isRunning ());
    EXPECT_EQ (instanceLockHolder (), first.pid);

    // A quit request (Ctrl+C) with the main window open and the simulated device running.
    ::kill (first.pid, SIGINT);
    EXPECT_EQ (first.waitForExit (), 0);
    const auto text = first.output.loadFileAsString ();
    EXPECT_FALSE (text.contains ("Leaked objects")) << text;
}

TEST (RealProgram, QuitDuringTheSplashIsClean)
{
    const auto app = juce::File (VYR_TEST_OUTPUT_DIR).getParentDirectory ().getChildFile ("VYR");
    if (!app.existsAsFile ())
        GTEST_SKIP () << "program not built: " << app.getFullPathName ();
    ASSERT_TRUE (run ("xwininfo -root -children").isNotEmpty ()) << "xwininfo (Debian's x11-utils) is needed";

    Program program;
    ASSERT_EQ (startAlone (program, app), Start::running) << "the program ended at once, status " << program.exitStatus;

    // Once the splash shows (the quit request needs the program's message loop running)...
    bool sawSplash = false;
    while (!sawSplash && program.isRunning ())
        if (!(sawSplash = windowsOf (program.pid).contains ("VYR 480x320")))
            juce::Thread::sleep (50);
    ASSERT_TRUE (sawSplash);

    // ...Ctrl+C while the splash counts down: the program ends with the splash deleted
    // (a splash left alive would show in the leak report) and never opens the main window.
    ::kill (program.pid, SIGINT);
    EXPECT_EQ (program.waitForExit (), 0);
    const auto text = program.output.loadFileAsString ();
    EXPECT_FALSE (text.contains ("Leaked objects")) << text;
}
