#pragma once

#include <cstddef>
#include <span>
#include <thread>
#include <vector>

/** Maps in the memory pages of freshly allocated regions on a thread of its own, so that a writer
    filling them from the front finds its pages present instead of taking a page fault every 4 KB.

    The regions are walked side by side from their starts, a step of each in turn, as a loader writes
    the channels of a buffer. Only the page tables change (the kernel's populate-for-writing advice):
    no byte is read or written, so the writer may already be filling the same pages. The work it
    saves the writer is the same work done elsewhere, which shortens the writer's time when a core is
    free. Where the kernel lacks the advice, it does nothing.

    Made and destroyed on the writer's thread; the destructor stops the walk within one step and waits.
*/
class PagePrefaulter
{
public:
    /** Starts the walk, unless the regions are too small to be worth a thread or no thread can start. */
    explicit PagePrefaulter (std::vector<std::span<std::byte>> regions);
    ~PagePrefaulter();

    /** Regions of fewer bytes than this in all are left to the writer. */
    static constexpr size_t minimumBytes = 8u << 20;
    /** Bytes of each region populated per step. */
    static constexpr size_t stepBytes = 1u << 20;

private:
    static void walk (std::stop_token, std::vector<std::span<std::byte>>);

    std::jthread thread;

    PagePrefaulter (const PagePrefaulter&) = delete;
    PagePrefaulter& operator= (const PagePrefaulter&) = delete;
};
