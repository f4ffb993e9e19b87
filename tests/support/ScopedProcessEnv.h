#pragma once
// Process-wide state a test changes for its own lifetime only: PATH and the working directory.

#include <juce_core/juce_core.h>

#include <string>

namespace testenv
{
// Puts a directory first on PATH, and restores PATH afterwards.
struct ScopedPathPrefix
{
    explicit ScopedPathPrefix (const juce::File& dir);
    ~ScopedPathPrefix ();
    std::string saved;
};

struct ScopedWorkingDirectory
{
    explicit ScopedWorkingDirectory (const juce::File& dir);
    ~ScopedWorkingDirectory ();
    juce::File saved;
};
} // namespace testenv
