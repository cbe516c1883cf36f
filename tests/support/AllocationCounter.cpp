// The test binary's replacement of the global allocation functions, counting while armed.
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

// With ZARV_COUNT_MALLOC (and no AddressSanitizer or ThreadSanitizer, which own malloc) the C
// allocation functions are counted too, and operator new is counted through them.
#if defined(ZARV_COUNT_MALLOC) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define ZARV_COUNTS_MALLOC 1
#else
#define ZARV_COUNTS_MALLOC 0
#endif

namespace
{
// Nested scopes stack, so counting goes on until the last armed scope on this thread ends.
thread_local int armedScopes = 0;
// A running total per thread that is never reset; scopes read their difference from it.
thread_local std::size_t allocations = 0;

// When the C functions are replaced, operator new calls here with false and is ignored, and the
// malloc it calls counts once, so a new is never counted twice.
void countAllocation (bool countedByMalloc) noexcept
{
    if (armedScopes > 0 && (countedByMalloc || !ZARV_COUNTS_MALLOC))
        ++allocations;
}

void* allocate (std::size_t size)
{
    countAllocation (false);
    // Size 0 becomes 1, so new of zero bytes still returns a distinct, non-null pointer.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    countAllocation (false);
    // The alignment is raised to at least a pointer's size, e.g. 4 becomes 8 on a 64-bit build.
    const auto align = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
    // Rounds up to a multiple of the alignment, as aligned_alloc requires: size 10 with alignment
    // 16 gives 16, and size 0 gives 16.
    const std::size_t rounded = (std::max<std::size_t> (size, 1) + align - 1) / align * align;
#ifdef _WIN32
    if (void* p = _aligned_malloc (rounded, align))
        return p;
#else
    if (void* p = std::aligned_alloc (align, rounded))
        return p;
#endif
    throw std::bad_alloc();
}

// Aligned blocks must be released by the function matching the allocator used above.
void releaseAligned (void* p) noexcept
{
#ifdef _WIN32
    _aligned_free (p);
#else
    std::free (p);
#endif
}
} // namespace

#if ZARV_COUNTS_MALLOC
// The replacements forward to glibc's internal entry points, so they do not call themselves.
extern "C"
{
    void* __libc_malloc (std::size_t size);
    void* __libc_calloc (std::size_t count, std::size_t size);
    void* __libc_realloc (void* p, std::size_t size);
    void* __libc_memalign (std::size_t alignment, std::size_t size);

    void* malloc (std::size_t size) noexcept
    {
        countAllocation (true);
        return __libc_malloc (size);
    }
    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        countAllocation (true);
        return __libc_calloc (count, size);
    }
    void* realloc (void* p, std::size_t size) noexcept
    {
        countAllocation (true);
        return __libc_realloc (p, size);
    }
    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        countAllocation (true);
        return __libc_memalign (alignment, size);
    }
    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        countAllocation (true);
        *result = __libc_memalign (alignment, size);
        // Returns 0 on success or for size 0, and ENOMEM otherwise.
        return *result != nullptr || size == 0 ? 0 : ENOMEM;
    }
}
#endif

namespace Zarv::Testing
{
// The snapshot lets count report only this thread's allocations made since construction, nested
// scopes included.
AllocationScope::AllocationScope() noexcept
    : start (allocations)
{
    ++armedScopes;
}

AllocationScope::~AllocationScope()
{
    --armedScopes;
}

std::size_t AllocationScope::count() const noexcept
{
    return allocations - start;
}

} // namespace Zarv::Testing

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
// The nothrow forms turn any failure into nullptr instead of an exception.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
// The array form forwards to the single-object form.
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}
void* operator new (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
{
    return operator new (size, alignment, tag);
}

// Plain allocations came from malloc in allocate, so free releases them.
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
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
// Aligned deletes go through releaseAligned to pair with allocateAligned.
void operator delete (void* p, std::align_val_t) noexcept
{
    releaseAligned (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    releaseAligned (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    releaseAligned (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    releaseAligned (p);
}
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    releaseAligned (p);
}
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    releaseAligned (p);
}
