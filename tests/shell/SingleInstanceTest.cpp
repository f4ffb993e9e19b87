#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <vector>

// Last: Xlib's macros (None, True, Bool, ...) must not reach the headers above.
#include <X11/Xlib.h>

// The real program as a user starts it: the splash first, then the mode choice (the
// splash gone by then), then, after a click on a card, the main window; a second start
// ends at once with exit code 0 while the first keeps running; a quit with the simulated
// device running ends the program cleanly, without a leak report from JUCE's leak
// detector (active in debug builds). Closing the mode window quits.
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

struct TopWindow
{
    juce::String id;    // X window id, "0x..."
    juce::String label; // "name WxH"; the name is empty for a window without one
};

// The top-level windows that the process pid owns (JUCE marks its windows with
// _NET_WM_PID), so windows of other tests on the same display do not count.
std::vector<TopWindow> topWindowsOf (pid_t pid)
{
    std::vector<TopWindow> found;
    for (const auto& line : juce::StringArray::fromLines (run ("xwininfo -root -children")))
    {
        const auto trimmed = line.trim ();
        if (!trimmed.startsWith ("0x"))
            continue;
        const auto id = trimmed.upToFirstOccurrenceOf (" ", false, false);
        if (!run ("xprop -id " + id + " _NET_WM_PID").contains ("= " + juce::String ((int) pid)))
            continue;
        // '0x... "name": ("class" ...)', or '0x... (has no name): (...)' for a nameless window.
        const auto rest = trimmed.fromFirstOccurrenceOf (" ", false, false);
        const auto name =
            rest.startsWith ("\"")
                ? rest.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false)
                : juce::String ();
        // "... WxH+X+Y  +X+Y" at the end of the line.
        const auto size =
            trimmed.fromLastOccurrenceOf (")", false, false).trim ().upToFirstOccurrenceOf ("+", false, false);
        found.push_back ({id, name + " " + size});
    }
    return found;
}

juce::StringArray windowsOf (pid_t pid)
{
    juce::StringArray labels;
    for (const auto& w : topWindowsOf (pid))
        labels.add (w.label);
    return labels;
}

// The mode choice: a nameless 900 x 620 panel in a one-pixel frame.
const char* const modeWindowLabel = " 902x622";

// Waits until the program shows a window with this label and gives it; nothing when the
// program ends first.
std::optional<TopWindow> waitForWindow (Program& program, const juce::String& label)
{
    while (program.isRunning ())
    {
        for (const auto& w : topWindowsOf (program.pid))
            if (w.label == label)
                return w;
        juce::Thread::sleep (50);
    }
    return std::nullopt;
}

// Sends events to one window as the X server delivers a user's input to it. libX11 is
// loaded at run time, as the framework loads it, so the tests need no X11 link.
class XInput
{
public:
    XInput ()
    {
        lib = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr)
            return;
        openDisplay = (OpenDisplay)::dlsym (lib, "XOpenDisplay");
        closeDisplay = (CloseDisplay)::dlsym (lib, "XCloseDisplay");
        sendEvent = (SendEvent)::dlsym (lib, "XSendEvent");
        flush = (Flush)::dlsym (lib, "XFlush");
        internAtom = (InternAtom)::dlsym (lib, "XInternAtom");
        if (openDisplay != nullptr && closeDisplay != nullptr && sendEvent != nullptr && flush != nullptr &&
            internAtom != nullptr)
            display = openDisplay (nullptr);
        // A desktop's window manager has made these long before any program starts; the
        // framework only looks them up when it starts, so on a bare display make them first.
        if (display != nullptr)
        {
            protocols = internAtom (display, "WM_PROTOCOLS", 0);
            deleteWindow = internAtom (display, "WM_DELETE_WINDOW", 0);
        }
    }

    ~XInput ()
    {
        if (display != nullptr)
            closeDisplay (display);
        if (lib != nullptr)
            ::dlclose (lib);
    }

    bool isReady () const { return display != nullptr; }

    // A left click at (x, y) inside the window: press, then release.
    void click (const juce::String& windowId, int x, int y)
    {
        const auto window = (XID) windowId.getHexValue64 ();
        for (const bool down : {true, false})
        {
            XEvent event{};
            auto& b = event.xbutton;
            b.type = down ? ButtonPress : ButtonRelease;
            b.display = display;
            b.window = window;
            b.x = x;
            b.y = y;
            b.state = down ? 0 : Button1Mask;
            b.button = Button1;
            b.same_screen = 1;
            sendEvent (display, window, 0, down ? ButtonPressMask : ButtonReleaseMask, &event);
        }
        flush (display);
    }

    // The request a window manager sends to a window for Alt+F4 or its close command.
    void requestClose (const juce::String& windowId)
    {
        const auto window = (XID) windowId.getHexValue64 ();
        XEvent event{};
        auto& m = event.xclient;
        m.type = ClientMessage;
        m.display = display;
        m.window = window;
        m.message_type = protocols;
        m.format = 32;
        m.data.l[0] = (long) deleteWindow;
        m.data.l[1] = 0; // CurrentTime
        sendEvent (display, window, 0, 0, &event);
        flush (display);
    }

private:
    using OpenDisplay = Display* (*) (const char*);
    using CloseDisplay = int (*) (Display*);
    using SendEvent = int (*) (Display*, XID, int, long, XEvent*);
    using Flush = int (*) (Display*);
    using InternAtom = Atom (*) (Display*, const char*, int);

    void* lib = nullptr;
    Display* display = nullptr;
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    SendEvent sendEvent = nullptr;
    Flush flush = nullptr;
    InternAtom internAtom = nullptr;
    Atom protocols = 0, deleteWindow = 0;
};

// Waits until the window is mapped, as a user only clicks what the screen shows; false when the
// program ends first.
bool waitUntilShown (Program& program, const TopWindow& window)
{
    while (program.isRunning ())
    {
        if (run ("xwininfo -id " + window.id).contains ("IsViewable"))
            return true;
        juce::Thread::sleep (20);
    }
    return false;
}

// Clicks the card of a mode until the main window shows, as a user clicks again when nothing
// happened (the window takes only the first pick); false when the program ends first.
bool pickMode (Program& program, XInput& input, const TopWindow& modeWindow, bool autoMode)
{
    if (!waitUntilShown (program, modeWindow))
        return false;
    // The middle of the AUTO card (40, 176, 400 x 392) or of the manual card (460, 176, 400 x 392),
    // inside the window's one-pixel frame.
    const int x = 1 + (autoMode ? 240 : 660), y = 1 + 372;
    while (program.isRunning ())
    {
        const auto windows = windowsOf (program.pid);
        if (windows.contains ("VYR - Quorvane 1440x900"))
            return true;
        if (windows.contains (modeWindowLabel))
            input.click (modeWindow.id, x, y);
        juce::Thread::sleep (100);
    }
    return false;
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

namespace
{
juce::File programFile ()
{
    return juce::File (VYR_TEST_OUTPUT_DIR).getParentDirectory ().getChildFile ("VYR");
}

// The built program and an X display whose windows xwininfo lists.
class RealProgram : public ::testing::Test
{
protected:
    void SetUp () override
    {
        if (!app.existsAsFile ())
            GTEST_SKIP () << "program not built: " << app.getFullPathName ();
        ASSERT_TRUE (run ("xwininfo -root -children").isNotEmpty ()) << "xwininfo (Debian's x11-utils) is needed";
    }

    // Starts the program alone and waits until its mode choice shows.
    void startToModeChoice (Program& program, std::optional<TopWindow>& modeWindow)
    {
        ASSERT_EQ (startAlone (program, app), Start::running)
            << "the program ended at once, status " << program.exitStatus;
        modeWindow = waitForWindow (program, modeWindowLabel);
        ASSERT_TRUE (modeWindow.has_value ());
    }

    const juce::File app = programFile ();
};

// A program that ended on its own shows no leaked objects in its output.
void expectNoLeaks (Program& program)
{
    const auto text = program.output.loadFileAsString ();
    EXPECT_FALSE (text.contains ("Leaked objects")) << text;
}

// A quit request (Ctrl+C): the program ends cleanly.
void expectCleanQuit (Program& program)
{
    ::kill (program.pid, SIGINT);
    EXPECT_EQ (program.waitForExit (), 0);
    expectNoLeaks (program);
}
} // namespace

TEST_F (RealProgram, SplashModeChoiceMainWindowSecondStartExitsQuitIsClean)
{
    XInput input;
    ASSERT_TRUE (input.isReady ()) << "no X display";

    Program first;
    ASSERT_EQ (startAlone (first, app), Start::running) << "the program ended at once, status " << first.exitStatus;

    // The splash "VYR" (480 x 320) shows first; then the mode choice replaces it.
    bool sawSplash = false, sawMode = false, splashWithMode = false;
    std::optional<TopWindow> modeWindow;
    while (!modeWindow && first.isRunning ())
    {
        const auto windows = topWindowsOf (first.pid);
        bool splash = false;
        for (const auto& w : windows)
        {
            splash = splash || w.label == "VYR 480x320";
            if (w.label == modeWindowLabel)
                modeWindow = w;
            EXPECT_FALSE (w.label.startsWith ("VYR - Quorvane ")) << "main window before the mode choice";
        }
        sawSplash = sawSplash || splash;
        sawMode = modeWindow.has_value ();
        splashWithMode = splashWithMode || (splash && sawMode);
        if (!sawMode)
            juce::Thread::sleep (50);
    }
    EXPECT_TRUE (sawSplash);
    ASSERT_TRUE (sawMode);
    EXPECT_FALSE (splashWithMode);

    // A click on the manual card: the mode window goes and the main window opens.
    ASSERT_TRUE (pickMode (first, input, *modeWindow, false));
    EXPECT_FALSE (windowsOf (first.pid).contains (modeWindowLabel));
    ASSERT_TRUE (first.isRunning ());

    // The second start finds the lock held by the first and ends at once.
    ASSERT_EQ (instanceLockHolder (), first.pid);
    Program second;
    ASSERT_TRUE (second.start (app));
    EXPECT_EQ (second.waitForExit (), 0);
    EXPECT_TRUE (first.isRunning ());
    EXPECT_EQ (instanceLockHolder (), first.pid);

    // A quit request (Ctrl+C) with the main window open and the simulated device running.
    expectCleanQuit (first);
}

TEST_F (RealProgram, AutoCardOpensTheMainWindowAndStartsAutoModeQuitIsClean)
{
    XInput input;
    ASSERT_TRUE (input.isReady ()) << "no X display";

    Program program;
    std::optional<TopWindow> modeWindow;
    ASSERT_NO_FATAL_FAILURE (startToModeChoice (program, modeWindow));

    ASSERT_TRUE (pickMode (program, input, *modeWindow, true));
    EXPECT_FALSE (windowsOf (program.pid).contains (modeWindowLabel));

    // AUTO mode has started: the guide of its first step opens over the main window.
    bool sawGuide = false;
    while (!sawGuide && program.isRunning ())
    {
        for (const auto& label : windowsOf (program.pid))
            sawGuide = sawGuide || label.startsWith (juce::String::fromUTF8 ("AUTO 모드 안내 "));
        if (!sawGuide)
            juce::Thread::sleep (50);
    }
    EXPECT_TRUE (sawGuide);

    expectCleanQuit (program);
}

TEST_F (RealProgram, ClosingTheModeWindowQuitsWithoutAMainWindow)
{
    XInput input;
    ASSERT_TRUE (input.isReady ()) << "no X display";

    Program program;
    std::optional<TopWindow> modeWindow;
    ASSERT_NO_FATAL_FAILURE (startToModeChoice (program, modeWindow));

    // Alt+F4 as the window manager delivers it: the program ends without opening the main
    // window, the mode window deleted at shutdown (one left alive would show in the leak report).
    ASSERT_TRUE (waitUntilShown (program, *modeWindow));
    while (program.isRunning ())
    {
        const auto windows = windowsOf (program.pid);
        ASSERT_FALSE (windows.contains ("VYR - Quorvane 1440x900"));
        if (windows.contains (modeWindowLabel))
            input.requestClose (modeWindow->id);
        juce::Thread::sleep (100);
    }
    EXPECT_EQ (program.exitStatus, 0);
    expectNoLeaks (program);
}

TEST_F (RealProgram, QuitDuringTheSplashIsClean)
{

    Program program;
    ASSERT_EQ (startAlone (program, app), Start::running) << "the program ended at once, status " << program.exitStatus;

    // Once the splash shows (the quit request needs the program's message loop running)...
    ASSERT_TRUE (waitForWindow (program, "VYR 480x320").has_value ());

    // ...Ctrl+C while the splash counts down: the program ends with the splash deleted
    // (a splash left alive would show in the leak report) and never opens the main window.
    expectCleanQuit (program);
}
