/*
 * RAII guards: each constructor saves the current PATH or working directory and changes it, and
 * the destructor puts the saved value back. An unset PATH is saved as an empty string and restored
 * that way.
 */
#include "support/ScopedProcessEnv.h"

#include <cstdlib>

namespace testenv
{
ScopedPathPrefix::ScopedPathPrefix (const juce::File& dir)
{
    const char* old = ::getenv ("PATH");
    saved = old != nullptr ? old : "";
    const auto path = dir.getFullPathName ().toStdString () + ":" + saved;
    ::setenv ("PATH", path.c_str (), 1);
}

ScopedPathPrefix::~ScopedPathPrefix ()
{
    ::setenv ("PATH", saved.c_str (), 1);
}

ScopedWorkingDirectory::ScopedWorkingDirectory (const juce::File& dir)
    : saved (juce::File::getCurrentWorkingDirectory ())
{
    dir.setAsCurrentWorkingDirectory ();
}

ScopedWorkingDirectory::~ScopedWorkingDirectory ()
{
    saved.setAsCurrentWorkingDirectory ();
}
} // namespace testenv
