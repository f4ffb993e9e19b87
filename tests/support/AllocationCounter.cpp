/*
 * Counts heap allocations per thread by replacing the allocator entry points and adding each
 * request to thread-local totals while a CountAllocations scope is open. A scope snapshots the
 * totals when it opens and reports the difference, so nested scopes each see only their own share.
 * Under AddressSanitizer, the global operator new and delete forms are replaced and routed to
 * malloc and free. Otherwise the C malloc family is replaced and forwarded to the C library's
 * __libc_ functions. firstTouchedPages reads this thread's minor page faults.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

#include <sys/resource.h>

namespace
{
// Number of scopes open on this thread; counting happens only while it is above zero.
thread_local int countingDepth = 0;
// Running totals that are never reset; each scope subtracts the values it saw when it opened.
thread_local std::size_t allocations = 0;
thread_local std::size_t allocatedBytes = 0;

// Records one allocation and its requested size, but only inside a scope, so allocations outside
// every scope cost nothing.
inline void note (std::size_t size)
{
    if (countingDepth > 0)
    {
        ++allocations;
        allocatedBytes += size;
    }
}
} // namespace

namespace testalloc
{
// The snapshot comes before the depth rises, so the scope starts from zero.
CountAllocations::CountAllocations () : start (allocations), startBytes (allocatedBytes)
{
    ++countingDepth;
}

CountAllocations::~CountAllocations ()
{
    --countingDepth;
}

// Example: opened at 5, now 8, gives 3.
std::size_t CountAllocations::count () const
{
    return allocations - start;
}

std::size_t CountAllocations::bytes () const
{
    return allocatedBytes - startBytes;
}

long firstTouchedPages ()
{
    // ru_minflt is cumulative for the thread, so subtracting two readings gives the pages first
    // touched between them.
    rusage usage{};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}
} // namespace testalloc

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer owns malloc: count at the global operator new (the standard library's array,
// nothrow and sized forms call these).
namespace
{
// A zero-byte request is raised to 1 byte so the call still returns a real pointer, and a failure
// throws as operator new must.
void* allocate (std::size_t size)
{
    note (size);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc ();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    note (size);
    const auto a = (std::size_t) alignment;
    // aligned_alloc wants a size that is a multiple of the alignment. For example, size 100 with
    // alignment 64 becomes 128, and size 0 asks for 64. The count still records 100.
    const std::size_t rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc (a, rounded == 0 ? a : rounded))
        return p;
    throw std::bad_alloc ();
}
} // namespace

void* operator new (std::size_t size)
{
    return allocate (size);
}

void* operator new[] (std::size_t size)
{
    return allocate (size);
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}

// The standard library's temporary buffers (std::stable_sort) take the nothrow forms and hand
// them back through the sized delete above: both sides must go through malloc and free.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow form returns null on failure instead of throwing.
    note (size);
    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    note (size);
    return std::malloc (size == 0 ? 1 : size);
}

void operator delete (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}

void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}

// Every new form above takes its memory from malloc or aligned_alloc, so each delete form just
// frees it.
void operator delete (void* p) noexcept
{
    std::free (p);
}

void operator delete[] (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}

void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}

void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}

void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
#else
// Every allocation goes through malloc (operator new, and the framework's heap blocks): count it
// there and hand it to the C library's own allocator.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        note (size);
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        // The product of count and size is recorded as one request.
        note (count * size);
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        // Counted as one allocation of the new size, even when shrinking.
        note (size);
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        note (size);
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        note (size);
        // Forwarded to memalign, which takes the same (alignment, size) order.
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        note (size);
        // *out is written only on success.
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return 12; // ENOMEM
        *out = p;
        return 0;
    }

    // Frees are not counted, since the totals track requests only.
    void free (void* p)
    {
        __libc_free (p);
    }
}
#endif
