#pragma once
// Counts heap allocations made by the current thread while a scope is open. The test program
// replaces malloc (the global operator new under the sanitizers); only a thread inside a
// CountAllocations scope is counted, so other threads (message loop, workers) do not disturb it.

#include <cstddef>

namespace testalloc
{
class CountAllocations
{
public:
    CountAllocations ();
    ~CountAllocations ();

    // Allocations (operator new, any form) made by this thread since the scope opened.
    std::size_t count () const;
    // Bytes those allocations asked for.
    std::size_t bytes () const;

private:
    std::size_t start, startBytes;
};

// Pages this thread has touched for the first time so far (minor page faults): memory that is
// new to the process, as opposed to memory it already uses.
long firstTouchedPages ();
} // namespace testalloc
