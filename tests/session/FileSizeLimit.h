#pragma once
// Runs a write in a forked child whose files may not grow beyond a limit. The
// child ignores SIGXFSZ, so a write past the limit fails with an error instead of
// killing it; the writer under test must notice and report it.

#include <functional>

namespace testsession
{
enum class ChildOutcome
{
    reportedSuccess,
    reportedFailure,
    crashed
};

ChildOutcome runWithFileSizeLimit (long limitBytes, const std::function<bool ()>& write);
} // namespace testsession
