#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define BRAKKA_SANITIZER_HOOKS 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define BRAKKA_SANITIZER_HOOKS 1
 #endif
#endif

#if BRAKKA_SANITIZER_HOOKS
// Declared here because GCC installs the sanitizer runtimes without this header.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, size_t),
                                                          void (*freeHook) (const volatile void*));
extern "C" void __sanitizer_print_stack_trace();
#endif

namespace
{
thread_local bool counting = false;
thread_local size_t allocations = 0;

#if BRAKKA_SANITIZER_HOOKS
// Under a sanitizer every allocation of the process, malloc included and code inside a loaded
// plug-in included, passes through the sanitizer's allocator, which reports it here.
// BRAKKA_ALLOC_TRACE=1 prints where each counted allocation was made.
const bool traceAllocations = std::getenv ("BRAKKA_ALLOC_TRACE") != nullptr;

void onMalloc (const volatile void*, size_t)
{
    if (counting)
    {
        ++allocations;
        if (traceAllocations)
        {
            counting = false;
            __sanitizer_print_stack_trace();
            counting = true;
        }
    }
}
void onFree (const volatile void*) {}

const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree) != 0;
#endif

#if BRAKKA_SANITIZER_HOOKS
constexpr bool countInOperatorNew = false;
#else
constexpr bool countInOperatorNew = true;
#endif

void* allocate (size_t size)
{
    if (countInOperatorNew && counting)
        ++allocations;
    if (size == 0)
        size = 1;
    if (void* p = std::malloc (size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (size_t size, std::align_val_t alignment)
{
    if (countInOperatorNew && counting)
        ++allocations;
    const auto a = static_cast<size_t> (alignment);
    const size_t rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;
    if (void* p = std::aligned_alloc (a, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace alloccount
{
ScopedAllocationCount::ScopedAllocationCount()
{
#if BRAKKA_SANITIZER_HOOKS
    (void) hooksInstalled;
#endif
    allocations = 0;
    counting = true;
}
ScopedAllocationCount::~ScopedAllocationCount() { counting = false; }
size_t ScopedAllocationCount::count() const { return allocations; }
} // namespace alloccount

void* operator new (size_t size) { return allocate (size); }
void* operator new[] (size_t size) { return allocate (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
#if defined(__clang__) && ! defined(__cpp_sized_deallocation)
// Clang declares the sized forms in <new> only with -fsized-deallocation (off by default in
// clang 14); they replace the library's all the same, so a caller built with them is covered.
// Declared here so JUCE's -Wmissing-prototypes sees them declared; g++ declares them itself and
// would call a second declaration redundant.
void operator delete (void* p, size_t) noexcept;
void operator delete[] (void* p, size_t) noexcept;
void operator delete (void* p, size_t, std::align_val_t) noexcept;
void operator delete[] (void* p, size_t, std::align_val_t) noexcept;
#endif
void operator delete (void* p, size_t) noexcept { std::free (p); }
void operator delete[] (void* p, size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { std::free (p); }
