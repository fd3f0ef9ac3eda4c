#pragma once

#include <atomic>
#include <cstddef>

// Counts heap allocations made by the current thread while a ScopedAllocationCount is alive.
// Linking AllocationCounter.cpp replaces the global operator new/delete of the test program.
namespace alloccount
{
struct ScopedAllocationCount
{
    ScopedAllocationCount();
    ~ScopedAllocationCount();
    size_t count() const;
};
} // namespace alloccount
