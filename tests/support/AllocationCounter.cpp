/*
 * Counts heap allocations on the current thread while an AllocationCounter exists, by defining the
 * C allocation functions and forwarding each to glibc's internal allocator. Constructing a counter
 * records the thread's running count and switches counting on; getCount returns the growth since
 * then, and the destructor switches counting off. In address or thread sanitizer builds the
 * allocator is not replaced and isAvailable reports false.
 */
#include "support/AllocationCounter.h"

#include <cstddef>

// glibc's allocator under its internal names; everything below passes straight through to it.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

namespace
{
// Both are per thread, so allocations made on other threads never reach a counter.
thread_local bool counting = false;
thread_local long count = 0;

inline void note() noexcept
{
    if (counting)
        ++count;
}
} // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
bool AllocationCounter::isAvailable() { return false; }
#else
bool AllocationCounter::isAvailable() { return true; }

// Interposing the C allocator catches operator new as well as allocations inside Rubber Band.
extern "C"
{
void* malloc (size_t size)
{
    note();
    return __libc_malloc (size);
}

void* calloc (size_t number, size_t size)
{
    note();
    return __libc_calloc (number, size);
}

void* realloc (void* pointer, size_t size)
{
    note();
    return __libc_realloc (pointer, size);
}

void free (void* pointer)
{
    // Freeing a null pointer does nothing, so it is not counted.
    if (pointer != nullptr)
        note();
    __libc_free (pointer);
}

void* memalign (size_t alignment, size_t size)
{
    note();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    note();
    // Forwarded to memalign, which takes the same alignment and size.
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    note();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : 12; // ENOMEM
}
}
#endif

AllocationCounter::AllocationCounter()
    : startCount (count)
{
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    counting = false;
}

long AllocationCounter::getCount() const
{
    return count - startCount;
}
