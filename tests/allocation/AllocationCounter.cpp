/*
 * Replaces the malloc family for the whole program, tallying calls on the calling thread's active
 * counter before passing them to glibc's allocator. A counter registers itself in a thread-local
 * pointer while it exists, so threads without one allocate uncounted. Allocation calls are counted
 * whether or not they succeed.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>

// glibc's own allocator, under the names it exports for programs that replace malloc.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}

namespace quintarelo::test
{
namespace
{
// Constant-initialised, so reading it from inside malloc allocates nothing itself.
thread_local AllocationCounter* activeCounter = nullptr;
} // namespace

void countAllocation() noexcept
{
    if (activeCounter != nullptr)
        ++activeCounter->allocations;
}

void countRelease() noexcept
{
    if (activeCounter != nullptr)
        ++activeCounter->releases;
}

AllocationCounter::AllocationCounter() noexcept { activeCounter = this; }
// Counters do not nest: the end of an inner one leaves the thread with none, so an outer one
// counts no further.
AllocationCounter::~AllocationCounter() { activeCounter = nullptr; }
} // namespace quintarelo::test

using quintarelo::test::countAllocation;
using quintarelo::test::countRelease;

extern "C"
{
void* malloc (size_t size) noexcept
{
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size) noexcept
{
    countAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* block, size_t size) noexcept
{
    // Counts as one allocation and no release, even when the block moves.
    countAllocation();
    return __libc_realloc (block, size);
}

void* memalign (size_t alignment, size_t size) noexcept
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size) noexcept
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** block, size_t alignment, size_t size) noexcept
{
    countAllocation();
    *block = __libc_memalign (alignment, size);
    return *block != nullptr ? 0 : ENOMEM;
}

void free (void* block) noexcept
{
    // Freeing null gives nothing back, so it is not counted.
    if (block != nullptr)
        countRelease();

    __libc_free (block);
}
}
