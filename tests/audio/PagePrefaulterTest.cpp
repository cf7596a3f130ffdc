#include "audio/PagePrefaulter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#ifndef MADV_POPULATE_WRITE
 #define MADV_POPULATE_WRITE 23
#endif

namespace
{
constexpr size_t megabyte = 1u << 20;

/** Fresh anonymous memory, 2 MB aligned so that huge pages, where the system makes them, cover whole
    blocks of the layout below; nothing of it is resident until written. */
class FreshMemory
{
public:
    explicit FreshMemory (size_t size)
        : bytes (size + 2 * megabyte),
          mapping (mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))
    {
        const auto aligned = ((uintptr_t) mapping + 2 * megabyte - 1) & ~(uintptr_t) (2 * megabyte - 1);
        data = reinterpret_cast<std::byte*> (aligned);
    }

    ~FreshMemory() { munmap (mapping, bytes); }

    bool isResident (size_t offset) const
    {
        unsigned char state = 0;
        const auto page = (size_t) sysconf (_SC_PAGESIZE);
        mincore (data + offset / page * page, 1, &state);
        return (state & 1) != 0;
    }

    /** Pages in [from, to) that are resident. */
    size_t residentPages (size_t from, size_t to) const
    {
        const auto page = (size_t) sysconf (_SC_PAGESIZE);
        size_t count = 0;
        for (auto offset = from; offset < to; offset += page)
            count += isResident (offset) ? 1 : 0;
        return count;
    }

    std::byte* data = nullptr;

private:
    size_t bytes;
    void* mapping;
};

/** Whether this kernel populates pages on advice; older ones (and some sandboxes) refuse it, and the
    prefaulter then rightly does nothing. */
bool kernelPopulatesPages()
{
    const auto page = (size_t) sysconf (_SC_PAGESIZE);
    auto* probe = mmap (nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED)
        return false;
    const auto populated = madvise (probe, page, MADV_POPULATE_WRITE) == 0;
    munmap (probe, page);
    return populated;
}

bool allBytesAre (const std::byte* data, size_t size, std::byte value)
{
    return std::all_of (data, data + size, [value] (std::byte b) { return b == value; });
}
} // namespace

TEST (PagePrefaulterTest, MapsInTheWholePagesOfEveryRegionWithoutChangingAByte)
{
    if (! kernelPopulatesPages())
        GTEST_SKIP() << "this kernel does not populate pages on advice";

    const auto page = (size_t) sysconf (_SC_PAGESIZE);
    FreshMemory memory (32 * megabyte);
    ASSERT_NE (memory.data, nullptr);

    // Two channels of a buffer, neither starting nor ending on a page; the writer has begun the first.
    const std::span<std::byte> first (memory.data + 100, 12 * megabyte);
    const std::span<std::byte> second (memory.data + 16 * megabyte + 5, 12 * megabyte);
    std::memset (first.data(), 0x5a, 3 * page);

    PagePrefaulter prefaulter ({ first, second });

    const auto firstPages = 12 * megabyte / page - 1, secondPages = 12 * megabyte / page - 1;
    EXPECT_TRUE (testsupport::pumpMessagesUntil ([&]
    {
        return memory.residentPages (page, 12 * megabyte) == firstPages
            && memory.residentPages (16 * megabyte + page, 28 * megabyte) == secondPages;
    }, 60000));

    // The page the first region shares with what follows it is not the prefaulter's, nor is the gap
    // (looked at before the bytes are read, which maps pages in).
    EXPECT_FALSE (memory.isResident (12 * megabyte));
    EXPECT_EQ (memory.residentPages (12 * megabyte, 16 * megabyte), 0u);

    EXPECT_TRUE (allBytesAre (first.data(), 3 * page, std::byte { 0x5a }));
    EXPECT_TRUE (allBytesAre (first.data() + 3 * page, first.size() - 3 * page, std::byte { 0 }));
    EXPECT_TRUE (allBytesAre (second.data(), second.size(), std::byte { 0 }));
}

TEST (PagePrefaulterTest, LeavesSmallRegionsToTheWriterAndStopsWhenDestroyed)
{
    FreshMemory memory (64 * megabyte);
    ASSERT_NE (memory.data, nullptr);

    // The destructor waits for the walk, so what is resident afterwards is all it did.
    {
        PagePrefaulter small ({ std::span<std::byte> (memory.data, PagePrefaulter::minimumBytes - 4096) });
    }
    EXPECT_EQ (memory.residentPages (0, PagePrefaulter::minimumBytes), 0u);

    // Destroyed at once: it returns, and never walks on afterwards.
    const std::span<std::byte> large (memory.data + 16 * megabyte, 48 * megabyte);
    {
        PagePrefaulter stopped ({ large });
    }
    const auto afterStop = memory.residentPages (16 * megabyte, 64 * megabyte);
    testsupport::pumpMessagesFor (50);
    EXPECT_EQ (memory.residentPages (16 * megabyte, 64 * megabyte), afterStop);
    EXPECT_TRUE (allBytesAre (large.data(), large.size(), std::byte { 0 }));
}
