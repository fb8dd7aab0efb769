/*
 * Covers three building blocks on top of the labelled heap: a pool of equal blocks carved from
 * larger bubbles, an allocator of pages with a bump array on top, and a table that turns slots
 * into handles with a generation. Each is driven to its limits, such as a full bubble, the last
 * page, a grown table or a wrapped generation. Pool and page tests also look at the label
 * statistics or the console, because both get their memory from the shared manager and report
 * refusals as text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/memory/FixedSizePool.h"
#include "engine/core/memory/HandleTable.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/memory/PageAllocator.h"
#include "tests/core/memory/CapturedConsole.h"

namespace
{
using ::testing::HasSubstr;

TEST(FixedSizePool, BubblesAreRoundedToPagesAndHoldBubbleOverBlockBlocks)
{
    struct Case
    {
        // The bubble is rounded up to whole 4096-byte pages and the block to its alignment. 5000
        // becomes 8192, which holds 170 blocks of 48; a block of 100 takes 112 bytes, so 4096
        // holds 36.
        size_t block, bubble, alignment, expectedBubble, expectedBlocks;
    } cases[] = {
        {64, 32768, 16, 32768, 512}, {48, 5000, 16, 8192, 170}, {100, 4096, 16, 4096, 36}, {8000, 100, 16, 8192, 1}};
    for (const Case& c : cases)
    {
        FixedSizePool pool(kMemPoolAlloc, false, "sizes", c.block, c.bubble, c.alignment);
        EXPECT_EQ(pool.GetBubbleSize(), c.expectedBubble) << c.block;
        EXPECT_EQ(pool.GetBlocksPerBubble(), c.expectedBlocks) << c.block;
    }
}

TEST(FixedSizePool, HandsOutDistinctAlignedBlocksAndReusesFreedOnes)
{
    MemoryLabel label = CreateMemoryLabel("PoolTest");
    {
        FixedSizePool pool(label, true, "mempoolalloc", 64, 4096, 16);
        RegisterPoolForStatistics(&pool);
        std::set<void*> seen;
        std::vector<void*> blocks;
        for (int i = 0; i < 200; ++i) // several bubbles
        {
            void* p = pool.Allocate(64);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
            // The insertion fails if the pool hands out an address that is still in use.
            EXPECT_TRUE(seen.insert(p).second);
            blocks.push_back(p);
        }
        // A bubble holds 4096 / 64 = 64 blocks, so 200 blocks need four, the last one partly
        // filled.
        EXPECT_EQ(pool.GetBubbleCount(), 4u);
        EXPECT_EQ(pool.GetAllocatedBlockCount(), 200u);
        char overview[8192];
        size_t n = MemoryManagerInstance().FormatOverview(overview, sizeof(overview));
        EXPECT_THAT(std::string(overview, n), HasSubstr("[Pool mempoolalloc] 4 bubbles, 200 blocks of 64 B in use"));
        pool.Deallocate(blocks[7]);
        // Null is ignored and must not lower the block count.
        pool.Deallocate(nullptr);
        // The most recently freed block comes back first, and a smaller request still takes a
        // whole block. As the address is the one already in the list, the loop below frees it
        // exactly once.
        EXPECT_EQ(pool.Allocate(10), blocks[7]);
        for (void* p : blocks)
            pool.Deallocate(p);
        EXPECT_EQ(pool.GetAllocatedBlockCount(), 0u);
    }
    // The destroyed pool freed its bubbles and left the statistics list.
    EXPECT_EQ(MemoryManagerInstance().GetLabelStatistics(label).count, 0);
    char overview[8192];
    size_t n = MemoryManagerInstance().FormatOverview(overview, sizeof(overview));
    EXPECT_THAT(std::string(overview, n), ::testing::Not(HasSubstr("mempoolalloc")));
}

TEST(FixedSizePool, RefusesRequestsAboveTheBlockSize)
{
    FixedSizePool pool(kMemPoolAlloc, false, "small", 32, 4096, 16);
    StartConsoleCapture();
    EXPECT_EQ(pool.Allocate(33), nullptr);
    EXPECT_THAT(StopConsoleCapture(),
                HasSubstr("requested larger amount than block size! requested: 33, blocksize: 32"));
    // The size is checked before any memory is fetched, so the refusal leaves the pool without a
    // bubble.
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
}

TEST(FixedSizePool, ThreadCheckReportsUseFromAnotherThread)
{
    // The second argument turns on the owner check.
    FixedSizePool pool(kMemPoolAlloc, true, "owned", 32, 4096, 16);
    void* p = pool.Allocate(32);
    StartConsoleCapture();
    // The join makes sure the report is written before the capture is read.
    std::thread([&] { pool.Deallocate(p); }).join();
    EXPECT_THAT(StopConsoleCapture(), HasSubstr("FixedSizePool 'owned' is used from a thread other than its owner"));
}

TEST(PageAllocator, PagesAreAlignedAndLimitedTo8192)
{
    MemoryLabel label = CreateMemoryLabel("Pages");
    PageAllocator pages("RenderNodes", label);
    for (uint32_t i = 0; i < PageAllocator::kMaxPages; ++i)
    {
        // The size is given in KB: 8192 pages of 32 KB are the 256 MB named in the message below.
        void* p = pages.AllocatePage(32);
        ASSERT_NE(p, nullptr) << i;
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    }
    StartConsoleCapture();
    EXPECT_EQ(pages.AllocatePage(32), nullptr);
    EXPECT_THAT(StopConsoleCapture(),
                HasSubstr("RenderNodes Page Allocator out of memory. Maximum allowed memory: 256.0 MB"));
    EXPECT_EQ(pages.GetPageCount(), PageAllocator::kMaxPages);
    pages.Clear();
    EXPECT_EQ(pages.GetPageCount(), 0u);
    EXPECT_EQ(MemoryManagerInstance().GetLabelStatistics(label).count, 1); // the slot table only
    // Clearing frees the slots as well as the pages, and the next page may have another size.
    EXPECT_NE(pages.AllocatePage(64), nullptr);
}

TEST(PageAllocator, ArrayBumpsThroughItsPageAndTakesAFreshOneWhenFull)
{
    PageAllocator pages("Context", kMemRenderLoop);
    PageAllocatorArray array(pages);
    ASSERT_TRUE(array.Reset(32768));
    char* first = static_cast<char*>(array.GetPage());
    void* a = array.Allocate(100, 16);
    void* b = array.Allocate(10, 64);
    EXPECT_EQ(a, first);
    // After 100 bytes the next multiple of 64 is 128; another 10 bytes bring the used size to 138.
    EXPECT_EQ(b, first + 128);
    EXPECT_EQ(array.GetUsed(), 138u);
    // 40000 bytes do not fit a 32768-byte page even when it is empty, so the new page has to be
    // larger than the one set by Reset.
    void* big = array.Allocate(40000, 16);
    EXPECT_NE(array.GetPage(), first);
    EXPECT_EQ(big, array.GetPage());
    // The first page stays with the page allocator, so pointers into it remain usable until the
    // pages are cleared.
    EXPECT_EQ(pages.GetPageCount(), 2u);
    array.Reset(32768);
    EXPECT_EQ(array.GetUsed(), 0u);
    // Reset does not rewind the current page but takes another one.
    EXPECT_EQ(pages.GetPageCount(), 3u);
}

TEST(HandleTable, IndicesStartAtOneAndTheTableGrows)
{
    // The capacity of 4 forces growth on the way to ten handles.
    HandleTable table(kMemDefault, 4);
    std::vector<uint32_t> handles;
    for (uint32_t i = 1; i <= 10; ++i)
    {
        uint32_t h = table.AllocateHandle();
        EXPECT_EQ(h, i); // fresh slots: generation 0, lowest index first
        EXPECT_TRUE(table.IsLive(h));
        handles.push_back(h);
    }
    // Index 0 is reserved so that 0 can mean no handle; ten live handles therefore need eleven
    // slots.
    EXPECT_GE(table.GetCapacity(), 11u);
    EXPECT_FALSE(table.IsLive(0));
    EXPECT_FALSE(table.IsLive(11));
}

TEST(HandleTable, FreedSlotsComeBackWithTheNextGeneration)
{
    HandleTable table(kMemDefault);
    uint32_t a = table.AllocateHandle();
    uint32_t b = table.AllocateHandle();
    EXPECT_TRUE(table.FreeHandle(a));
    EXPECT_FALSE(table.IsLive(a));
    EXPECT_FALSE(table.FreeHandle(a)); // double free is refused
    uint32_t again = table.AllocateHandle();
    EXPECT_EQ(HandleTable::IndexOf(again), HandleTable::IndexOf(a));
    EXPECT_EQ(HandleTable::GenerationOf(again), 1u);
    // The old handle names the same slot but carries generation 0, so the slot's new owner is not
    // mistaken for it.
    EXPECT_FALSE(table.IsLive(a));
    EXPECT_TRUE(table.IsLive(again));
    // The generation byte wraps after 256 reuses.
    uint32_t h = again;
    for (int i = 0; i < 255; ++i)
    {
        table.FreeHandle(h);
        h = table.AllocateHandle();
    }
    // The handle before the loop has generation 1; 255 more reuses of the same slot make 256,
    // which wraps to 0 in one byte.
    EXPECT_EQ(HandleTable::GenerationOf(h), 0u);
    // Free takes a bare index and so cannot check a generation, but it still refuses a slot that
    // is not in use.
    EXPECT_TRUE(table.Free(HandleTable::IndexOf(b)));
    EXPECT_FALSE(table.Free(HandleTable::IndexOf(b)));
    EXPECT_EQ(table.GetLiveCount(), 1u);
}

TEST(HandleTable, FreeAllReleasesEverySlotInUse)
{
    HandleTable table(kMemDefault);
    std::vector<uint32_t> handles;
    for (int i = 0; i < 100; ++i)
        handles.push_back(table.AllocateHandle());
    // One slot is free before FreeAll runs. If it were put on the free list a second time, two of
    // the handles below would share an index.
    table.FreeHandle(handles[50]);
    table.FreeAll();
    EXPECT_EQ(table.GetLiveCount(), 0u);
    for (uint32_t h : handles)
        EXPECT_FALSE(table.IsLive(h));
    std::set<uint32_t> indices;
    for (int i = 0; i < 100; ++i)
        indices.insert(HandleTable::IndexOf(table.AllocateHandle()));
    EXPECT_EQ(indices.size(), 100u);
    // Index 0 stays reserved after FreeAll too.
    EXPECT_EQ(*indices.begin(), 1u);
}

TEST(HandleTable, MeshIdsAreUniqueAcrossThreads)
{
    // One list per thread, so the lists need no lock; only the id allocator is shared.
    std::vector<uint32_t> ids[4];
    std::vector<std::thread> threads;
    for (auto& list : ids)
        threads.emplace_back(
            [&list]
            {
                for (int i = 0; i < 500; ++i)
                    list.push_back(AllocateMeshID());
            });
    for (auto& t : threads)
        t.join();
    std::set<uint32_t> all;
    for (auto& list : ids)
        for (uint32_t id : list)
        {
            EXPECT_NE(id, 0u);
            all.insert(id);
        }
    // Four threads with 500 ids each; a duplicate would make the set smaller.
    EXPECT_EQ(all.size(), 2000u);
    for (uint32_t id : all)
        FreeMeshID(id);
}
} // namespace
