#pragma once

/** Counts heap allocations and frees made by the current thread while it is alive, including those
    of C libraries. Under a sanitizer, which owns the allocator, nothing is counted and
    isAvailable() is false. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    /** Allocations, reallocations and frees so far. */
    long getCount() const;

    static bool isAvailable();

private:
    long startCount;
};
