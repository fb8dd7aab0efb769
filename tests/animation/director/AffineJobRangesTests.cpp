// The director's and the animators' hand-outs of items to the job workers:
// one block of consecutive items per thread, every item run exactly once in
// ranges inside the blocks, and a thread held up in its block leaves the rest
// of that block to the others.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/animation/director/AffineJobRanges.h"
#include "engine/core/jobs/JobSystem.h"

namespace
{
struct Coverage
{
    explicit Coverage(int items) : runs(size_t(items)), runner(size_t(items)) {}
    std::vector<std::atomic<int>> runs;
    std::vector<std::atomic<std::thread::id>> runner;
    std::atomic<int> badRanges{0};
    int jobCount = 0;
    int items = 0;
    // Items whose range holds this one are slowed down (-1: none).
    int slowItem = -1;
};

void Mark(void* userData, const JobRange& r)
{
    Coverage& c = *static_cast<Coverage*>(userData);
    if (r.count < 1 || r.startIndex < 0 || r.startIndex + r.count > c.items || r.jobCount != c.jobCount)
    {
        c.badRanges.fetch_add(1);
        return;
    }
    if (c.slowItem >= r.startIndex && c.slowItem < r.startIndex + r.count)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = r.startIndex; i < r.startIndex + r.count; ++i)
    {
        c.runs[size_t(i)].fetch_add(1);
        c.runner[size_t(i)].store(std::this_thread::get_id());
    }
}

struct SplitCase
{
    int workers; // -1: no job system at all
    int items;
    int minimum;
    int blocks;
};

TEST(AffineJobRangesTest, EveryItemRunsOnceInOneBlockPerThread)
{
    // Blocks: one per thread (workers + the waiting one), fewer where a block
    // would fall below the minimum, at most 16; one without workers.
    const SplitCase cases[] = {
        {-1, 100, 16, 1}, {0, 100, 16, 1},  {3, 0, 16, 0},      {3, 15, 16, 1},   {3, 31, 16, 1},
        {3, 32, 16, 2},   {3, 50, 16, 3},   {3, 64, 16, 4},     {3, 1000, 16, 4}, {7, 50, 16, 3},
        {7, 1000, 16, 8}, {7, 1001, 16, 8}, {20, 1000, 16, 16}, {3, 3, 0, 3},     {3, 7, 1, 4},
    };
    for (const SplitCase& sc : cases)
    {
        if (sc.workers >= 0)
            InitializeJobSystem(sc.workers);
        AffineJobRanges ranges;
        EXPECT_EQ(ranges.Split(sc.items, sc.minimum), sc.blocks)
            << sc.workers << " workers, " << sc.items << " items, minimum " << sc.minimum;
        EXPECT_EQ(ranges.Count(), sc.blocks);
        // Twice: the second hand-out starts from fresh blocks.
        for (int round = 0; round < 2; ++round)
        {
            Coverage c(sc.items);
            c.items = sc.items;
            c.jobCount = sc.blocks;
            ranges.Run(&Mark, &c);
            EXPECT_EQ(c.badRanges.load(), 0) << sc.workers << " workers, " << sc.items << " items";
            for (int i = 0; i < sc.items; ++i)
                ASSERT_EQ(c.runs[size_t(i)].load(), 1)
                    << "item " << i << " of " << sc.items << " with " << sc.workers << " workers";
        }
        if (sc.workers >= 0)
        {
            StopJobWorkers();
            ShutdownJobSystem();
        }
    }
}

TEST(AffineJobRangesTest, AThreadHeldUpInItsBlockLeavesTheRestToTheOthers)
{
    InitializeJobSystem(3);
    AffineJobRanges ranges;
    // Four blocks of 250; the owner of block 0 takes its first piece (a few
    // items) and is held up in it far longer than the other three blocks take.
    ASSERT_EQ(ranges.Split(1000, 16), 4);
    Coverage c(1000);
    c.items = 1000;
    c.jobCount = 4;
    c.slowItem = 0;
    ranges.Run(&Mark, &c);
    EXPECT_EQ(c.badRanges.load(), 0);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(c.runs[size_t(i)].load(), 1) << "item " << i;
    // The rest of block 0 waited while its owner slept: the others took it
    // from the back, its last item first.
    const std::thread::id owner = c.runner[0].load();
    EXPECT_NE(c.runner[249].load(), owner);
    int byOthers = 0;
    for (int i = 125; i < 250; ++i)
        byOthers += c.runner[size_t(i)].load() != owner ? 1 : 0;
    EXPECT_GT(byOthers, 0);
    StopJobWorkers();
    ShutdownJobSystem();
}
} // namespace
