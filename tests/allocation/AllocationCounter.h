#pragma once

namespace quintarelo::test
{
// Counts the heap allocations and releases made on the calling thread while it exists. The
// program that links it has its malloc family replaced, which the C++ runtime's operator new
// and delete go through as well.
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    long getAllocations() const noexcept { return allocations; }
    long getReleases() const noexcept { return releases; }

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    friend void countAllocation() noexcept;
    friend void countRelease() noexcept;

    long allocations = 0;
    long releases = 0;
};
} // namespace quintarelo::test
