// Small blocks: every size and alignment the pages serve, blocks handed back by
// other threads (while their owner runs and after it has ended), and concurrent
// cross-thread traffic. Sanitizer builds take every block from the C library, so
// the tests that count pages do not run there.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#if !defined(ORVEX_SANITIZER_BUILD)
#include "engine/core/memory/SmallBlockHeap.h"
#endif

namespace
{
uint8_t Stamp(size_t index)
{
    return static_cast<uint8_t>(index * 131 + 7);
}

TEST(SmallBlocks, EverySizeAndAlignmentGetsItsOwnBytes)
{
    MemoryLabel label = CreateMemoryLabel("SmallSizes");
    const size_t alignments[] = {1, 16, 32, 64};
    struct Block
    {
        uint8_t* p;
        size_t size;
        uint8_t stamp;
    };
    std::vector<Block> blocks;
    for (size_t alignment : alignments)
        for (size_t size = 0; size <= 1100; ++size)
        {
            auto* p = static_cast<uint8_t*>(AllocateWithLabel(size, alignment, label, 0, __FILE__, __LINE__));
            ASSERT_NE(p, nullptr) << size;
            size_t expected = alignment < 16 ? 16 : alignment;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % expected, 0u) << size << " / " << alignment;
            uint8_t stamp = Stamp(blocks.size());
            std::memset(p, stamp, size);
            blocks.push_back({p, size, stamp});
        }
    MemoryLabelStatistics s = MemoryManagerInstance().GetLabelStatistics(label);
    EXPECT_EQ(s.count, static_cast<int64_t>(blocks.size()));
    int64_t requested = 0;
    for (const Block& b : blocks)
    {
        requested += static_cast<int64_t>(b.size);
        for (size_t i = 0; i < b.size; ++i)
            ASSERT_EQ(b.p[i], b.stamp) << "block of " << b.size << " overwritten at " << i;
    }
    EXPECT_GE(s.bytes, requested);
    for (const Block& b : blocks)
        FreeWithLabel(b.p, label);
    s = MemoryManagerInstance().GetLabelStatistics(label);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.bytes, 0);
}

// Four threads pass blocks round a ring while allocating and freeing their own:
// pages run full, get announced and come back while their owners keep working.
TEST(SmallBlocks, CrossThreadTrafficKeepsBlocksIntactAndBalancesOut)
{
    MemoryLabel label = CreateMemoryLabel("SmallTraffic");
    constexpr int kThreads = 4;
    constexpr int kIterations = 40000;
    struct Mailbox
    {
        std::mutex lock;
        std::deque<void*> blocks;
    };
    Mailbox boxes[kThreads];
    std::atomic<int> failures{0};
    auto fill = [](void* p, size_t size, uint32_t tag)
    {
        std::memcpy(p, &tag, 4);
        std::memset(static_cast<uint8_t*>(p) + 4, static_cast<uint8_t>(tag), size - 4);
    };
    auto check = [&](void* p)
    {
        uint32_t tag;
        std::memcpy(&tag, p, 4);
        size_t size = 16 + tag % 500;
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 4; i < size; ++i)
            if (b[i] != static_cast<uint8_t>(tag))
            {
                failures++;
                break;
            }
        FreeWithLabel(p, label);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                uint32_t seed = 977u * (t + 1);
                std::vector<void*> own;
                for (int i = 0; i < kIterations; ++i)
                {
                    seed = seed * 1664525u + 1013904223u;
                    uint32_t tag = seed >> 4;
                    size_t size = 16 + tag % 500;
                    void* p = AllocateWithLabel(size, 16, label, 0, __FILE__, __LINE__);
                    fill(p, size, tag);
                    if (seed & 0x100)
                    {
                        std::lock_guard<std::mutex> guard(boxes[(t + 1) % kThreads].lock);
                        boxes[(t + 1) % kThreads].blocks.push_back(p);
                    }
                    else
                        own.push_back(p);
                    if (own.size() > 300)
                    {
                        check(own[seed % own.size()]);
                        own[seed % own.size()] = own.back();
                        own.pop_back();
                    }
                    std::deque<void*> mail;
                    {
                        std::lock_guard<std::mutex> guard(boxes[t].lock);
                        if (boxes[t].blocks.size() > 200)
                            mail.swap(boxes[t].blocks);
                    }
                    for (void* m : mail)
                        check(m);
                }
                for (void* p : own)
                    check(p);
            });
    for (std::thread& t : threads)
        t.join();
    for (Mailbox& box : boxes)
        for (void* p : box.blocks)
            check(p);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(MemoryManagerInstance().GetLabelStatistics(label).count, 0);
    EXPECT_EQ(MemoryManagerInstance().GetLabelStatistics(label).bytes, 0);
}
#if !defined(ORVEX_SANITIZER_BUILD)
using memory_internal::GetSmallHeapUsage;

constexpr size_t kBlocksPerRound = 20000; // about 15 pages of 48-byte blocks
constexpr int kRounds = 8;

std::vector<void*> AllocateStamped(MemoryLabel label)
{
    std::vector<void*> blocks(kBlocksPerRound);
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        blocks[i] = AllocateWithLabel(48, 16, label, 0, __FILE__, __LINE__);
        std::memset(blocks[i], Stamp(i), 48);
    }
    return blocks;
}

// Checks every block before freeing it: a block handed out twice shows here.
void FreeStamped(const std::vector<void*>& blocks, MemoryLabel label)
{
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const auto* p = static_cast<const uint8_t*>(blocks[i]);
        for (size_t k = 0; k < 48; ++k)
            ASSERT_EQ(p[k], Stamp(i)) << "block " << i;
        FreeWithLabel(blocks[i], label);
    }
}

// Every page of the first round runs full and is then emptied by another thread;
// unless those blocks come home, each round takes fresh pages.
TEST(SmallBlocks, BlocksFreedByAnotherThreadComeBackToTheirOwner)
{
    MemoryLabel label = CreateMemoryLabel("SmallRemote");
    size_t firstRoundPages = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        std::vector<void*> blocks = AllocateStamped(label);
        size_t pages = GetSmallHeapUsage().pagesInUse;
        if (round == 0)
            firstRoundPages = pages;
        else
            EXPECT_LE(pages, firstRoundPages + 1) << "round " << round;
        std::thread([&] { FreeStamped(blocks, label); }).join();
    }
    EXPECT_EQ(MemoryManagerInstance().GetLabelStatistics(label).count, 0);
    EXPECT_EQ(MemoryManagerInstance().GetLabelStatistics(label).bytes, 0);
}

// A thread ends holding blocks; they are freed afterwards, into pages nobody runs.
// The next thread takes over the ended thread's heap and reuses those pages.
TEST(SmallBlocks, AnEndedThreadsPagesServeTheNextThread)
{
    MemoryLabel label = CreateMemoryLabel("SmallHandover");
    size_t firstRoundPages = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        std::vector<void*> blocks;
        size_t pages = 0;
        std::thread(
            [&]
            {
                blocks = AllocateStamped(label);
                pages = GetSmallHeapUsage().pagesInUse;
            })
            .join();
        if (round == 0)
            firstRoundPages = pages;
        else
            EXPECT_LE(pages, firstRoundPages + 1) << "round " << round;
        FreeStamped(blocks, label);
    }
    EXPECT_EQ(MemoryManagerInstance().GetLabelStatistics(label).count, 0);
}

#endif
} // namespace
