#include "audio/PagePrefaulter.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <system_error>

#ifndef MADV_POPULATE_WRITE
 #define MADV_POPULATE_WRITE 23
#endif

namespace
{
/** The whole pages inside a region: a page shared with memory beyond it is left to its first writer,
    so nothing outside what the caller owns is touched. */
std::span<std::byte> wholePagesOf (std::span<std::byte> region) noexcept
{
    static const auto pageSize = (uintptr_t) sysconf (_SC_PAGESIZE);
    const auto first = ((uintptr_t) region.data() + pageSize - 1) & ~(pageSize - 1);
    const auto last = ((uintptr_t) region.data() + region.size()) & ~(pageSize - 1);

    if (first >= last)
        return {};

    return { reinterpret_cast<std::byte*> (first), (size_t) (last - first) };
}
} // namespace

PagePrefaulter::PagePrefaulter (std::vector<std::span<std::byte>> regions)
{
    const auto total = std::accumulate (regions.begin(), regions.end(), (size_t) 0,
                                        [] (size_t sum, std::span<std::byte> region) { return sum + region.size(); });
    if (total < minimumBytes)
        return;

    try
    {
        thread = std::jthread (walk, std::move (regions));
    }
    catch (const std::system_error&)
    {
        // No thread to spare: the writer faults its pages in itself.
    }
}

PagePrefaulter::~PagePrefaulter() = default; // the jthread asks the walk to stop, then joins it

void PagePrefaulter::walk (std::stop_token stop, std::vector<std::span<std::byte>> regions)
{
    size_t longest = 0;
    for (auto& region : regions)
    {
        region = wholePagesOf (region);
        longest = std::max (longest, region.size());
    }

    for (size_t offset = 0; offset < longest; offset += stepBytes)
    {
        for (auto region : regions)
        {
            if (stop.stop_requested())
                return;

            // A kernel without the advice refuses it at once; the writer then faults as usual.
            if (offset < region.size()
                && madvise (region.data() + offset, std::min (stepBytes, region.size() - offset), MADV_POPULATE_WRITE) != 0)
                return;
        }
    }
}
