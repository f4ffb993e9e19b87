/*
 * Runs write in a forked child under an RLIMIT_FSIZE limit and maps its exit status: 0 is success,
 * 1 is failure, and any other code, an abnormal exit or a failed fork is crashed.
 */
#include "session/FileSizeLimit.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsession
{
ChildOutcome runWithFileSizeLimit (long limitBytes, const std::function<bool ()>& write)
{
    const pid_t pid = ::fork ();
    if (pid == 0)
    {
        // Ignoring SIGXFSZ turns writes past the limit into errors instead of killing the child.
        std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit{(rlim_t) limitBytes, (rlim_t) limitBytes};
        if (::setrlimit (RLIMIT_FSIZE, &limit) != 0)
            ::_exit (3);
        ::_exit (write () ? 0 : 1);
    }
    if (pid < 0)
        return ChildOutcome::crashed;

    int status = 0;
    while (::waitpid (pid, &status, 0) < 0)
    {
    }
    if (!WIFEXITED (status))
        return ChildOutcome::crashed;
    switch (WEXITSTATUS (status))
    {
    case 0:
        return ChildOutcome::reportedSuccess;
    case 1:
        return ChildOutcome::reportedFailure;
    default:
        return ChildOutcome::crashed;
    }
}
} // namespace testsession
