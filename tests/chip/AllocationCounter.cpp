// Replaces the global allocation functions of the test program to count allocations, so
// tests can show that the audio path makes none. Kept in its own file so the replacements are
// never inlined into code that the compiler would then check against its own allocator.
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<long> counter{0};
}

long allocationCount()
{
    return counter.load(std::memory_order_relaxed);
}

void* operator new(std::size_t size)
{
    counter.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
