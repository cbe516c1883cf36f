// The test binary's replacement of the global allocation functions, counting while armed.
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace
{
thread_local int armedScopes = 0;
thread_local std::size_t allocations = 0;

void* allocate (std::size_t size)
{
    if (armedScopes > 0)
        ++allocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (armedScopes > 0)
        ++allocations;
    const auto align = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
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

void releaseAligned (void* p) noexcept
{
#ifdef _WIN32
    _aligned_free (p);
#else
    std::free (p);
#endif
}
} // namespace

namespace Zarv::Testing
{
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
