#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

#include <sys/resource.h>

namespace
{
thread_local int countingDepth = 0;
thread_local std::size_t allocations = 0;
thread_local std::size_t allocatedBytes = 0;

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
CountAllocations::CountAllocations () : start (allocations), startBytes (allocatedBytes)
{
    ++countingDepth;
}

CountAllocations::~CountAllocations ()
{
    --countingDepth;
}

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
    rusage usage{};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}
} // namespace testalloc

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer owns malloc; its allocation hook sees every allocation (malloc and its aligned
// forms, operator new, the libraries' own allocators), as the replaced malloc below does.
// Declared here: not every compiler ships the header that declares it.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onMalloc) (const volatile void*, std::size_t),
                                                          void (*onFree) (const volatile void*));

namespace
{
void onMalloc (const volatile void*, std::size_t size)
{
    note (size);
}

[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onMalloc, nullptr);
} // namespace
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
        note (count * size);
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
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
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        note (size);
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return 12; // ENOMEM
        *out = p;
        return 0;
    }

    void free (void* p)
    {
        __libc_free (p);
    }
}
#endif
