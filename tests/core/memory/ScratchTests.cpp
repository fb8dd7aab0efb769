/*
 * Tests short-lived memory: the stack allocator over a fixed buffer, the per-thread scratch the
 * manager builds with it, the job allocator that ages blocks by frame, and two helpers for owning
 * one block or splitting it into arrays. The stack is tested alone first, then through the
 * TempAlloc label, where requests that do not fit move to the heap and are counted under
 * TempOverflow. Scratch tests run in a thread of their own, because scratch belongs to the calling
 * thread and must not leak into other tests. Job blocks age only when FrameMaintenance is called.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "engine/core/memory/LabeledAllocation.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/memory/MultiArrayAllocation.h"
#include "engine/core/memory/StackAllocator.h"
#include "engine/core/memory/TempJobAllocator.h"
#include "tests/core/memory/CapturedConsole.h"

namespace
{
using ::testing::HasSubstr;

class StackAllocatorTest : public ::testing::Test
{
protected:
    // Declared before the stack, which takes its address, so it is constructed first and destroyed
    // last.
    alignas(64) unsigned char memory[4096];
    StackAllocator stack{memory, sizeof(memory)};
};

TEST_F(StackAllocatorTest, LifoFreesMoveTheTopBack)
{
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(200, 64);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    size_t afterA = 0;
    stack.Free(b);
    afterA = stack.Used();
    stack.Free(a);
    EXPECT_EQ(stack.Used(), 0u);
    // Read while only a was live: its 100 bytes plus the allocator's overhead.
    EXPECT_GT(afterA, 100u);
    // The peak keeps the highest use, at least 100 + 200 bytes, after everything is freed.
    EXPECT_GE(stack.Peak(), 300u);
}

TEST_F(StackAllocatorTest, OutOfOrderFreeIsReclaimedWhenTheBlocksAboveGo)
{
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(100, 16);
    void* c = stack.Allocate(100, 16);
    size_t withAll = stack.Used();
    stack.Free(b); // not the top: only marked
    EXPECT_EQ(stack.Used(), withAll);
    stack.Free(c); // top goes, and b under it
    // Only a and its overhead remain, so freeing c went past the marked b in one step.
    EXPECT_LT(stack.Used(), 150u);
    EXPECT_EQ(stack.LiveBlocks(), 1u);
    stack.Free(a);
    EXPECT_EQ(stack.Used(), 0u);
}

TEST_F(StackAllocatorTest, FullStackRefusesAndTopBlockGrowsInPlace)
{
    void* a = stack.Allocate(1000, 16);
    EXPECT_EQ(stack.Allocate(5000, 16), nullptr);
    // The refused request above left no trace: a is still the top block and can grow without
    // moving.
    EXPECT_EQ(stack.Reallocate(a, 3000, 16), a);
    // 8000 bytes exceed the whole 4096-byte buffer. The failure leaves a valid, and it is freed
    // below.
    EXPECT_EQ(stack.Reallocate(a, 8000, 16), nullptr);
    stack.Free(a);
    EXPECT_EQ(stack.Used(), 0u);
}

// The calling thread's "TempAlloc" scratch, through the memory manager.
TEST(TempAlloc, ScratchIsLifoAndOverflowGoesToTheHeap)
{
    std::thread(
        []
        {
            InitializeCurrentThreadScratch(8 * 1024);
            MemoryManager& m = MemoryManagerInstance();
            // The overflow label is shared by the whole process, so the checks are relative to
            // this value.
            int64_t overflowBefore = m.GetLabelStatistics(kMemTempOverflow).count;
            char* a = static_cast<char*>(AllocateWithLabel(1000, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
            char* b = static_cast<char*>(AllocateWithLabel(1000, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
            EXPECT_EQ(b - a, 1024); // back to back: a's end rounded up past b's 16-byte header
            // Too big for what is left: served by the heap under "TempOverflow".
            void* big = AllocateWithLabel(64 * 1024, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
            ASSERT_NE(big, nullptr);
            EXPECT_EQ(m.GetLabelStatistics(kMemTempOverflow).count, overflowBefore + 1);
            // The caller frees with the label it asked for, although the block is counted under
            // another; the manager has to find out where the block came from.
            FreeWithLabel(big, kMemTempAlloc);
            EXPECT_EQ(m.GetLabelStatistics(kMemTempOverflow).count, overflowBefore);
            // Growing the top block stays in the scratch; the contents follow a move to the heap.
            std::strcpy(b, "scratch");
            // Both blocks together need a little over 5000 of the 8192 bytes, so b can grow where
            // it is.
            char* grown = static_cast<char*>(ReallocateWithLabel(b, 4000, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
            EXPECT_EQ(grown, b);
            char* moved =
                static_cast<char*>(ReallocateWithLabel(grown, 100000, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
            EXPECT_STREQ(moved, "scratch");
            EXPECT_EQ(m.GetLabelStatistics(kMemTempOverflow).count, overflowBefore + 1);
            FreeWithLabel(moved, kMemTempAlloc);
            FreeWithLabel(a, kMemTempAlloc);
            // The scratch is empty again: a new block lands where the first did.
            void* again = AllocateWithLabel(10, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
            EXPECT_EQ(again, a);
            FreeWithLabel(again, kMemTempAlloc);
            // The scratch was set up by this thread and is released by it before it ends.
            ReleaseCurrentThreadAllocators();
        })
        .join();
}

TEST(TempAlloc, ThreadWithoutScratchFallsBackToTheHeap)
{
    std::thread(
        []
        {
            MemoryManager& m = MemoryManagerInstance();
            int64_t before = m.GetLabelStatistics(kMemTempOverflow).count;
            // A new thread has no scratch until it is initialized, so even a small request goes to
            // the heap.
            void* p = AllocateWithLabel(64, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(m.GetLabelStatistics(kMemTempOverflow).count, before + 1);
            FreeWithLabel(p, kMemTempAlloc);
            EXPECT_EQ(m.GetLabelStatistics(kMemTempOverflow).count, before);
        })
        .join();
}

TEST(TempAlloc, MainThreadScratchIsCreatedOnceWithOneMegabyte)
{
    std::thread(
        []
        {
            InitializeMainThreadScratch();
            // The second call must keep the existing scratch; the overview still shows a single
            // megabyte.
            InitializeMainThreadScratch();
            char overview[4096];
            size_t n = MemoryManagerInstance().FormatOverview(overview, sizeof(overview));
            EXPECT_THAT(std::string(overview, n), HasSubstr("[ALLOC_TEMP_THREAD] this thread: used 0 B of 1048576 B"));
            ReleaseCurrentThreadAllocators();
            n = MemoryManagerInstance().FormatOverview(overview, sizeof(overview));
            EXPECT_THAT(std::string(overview, n), HasSubstr("[ALLOC_TEMP_THREAD] this thread has no scratch"));
        })
        .join();
}

void* MallocBacking(size_t size, size_t alignment, MemoryLabel, const char*, int)
{
    void* p = nullptr;
    // posix_memalign reports failure by its return value and does not define p in that case, so
    // null is returned explicitly. The alignment must be a power of two and a multiple of the
    // pointer size.
    return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}
void FreeBacking(void* p, MemoryLabel)
{
    // Memory from posix_memalign is released with free.
    std::free(p);
}

TEST(TempJobAlloc, BlocksOlderThanFourFramesAreReportedOnce)
{
    TempJobAllocator jobs(&MallocBacking, &FreeBacking);
    void* leaked = jobs.Allocate(64, 16, __FILE__, __LINE__);
    void* aligned = jobs.Allocate(100, 64, __FILE__, __LINE__);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    jobs.Free(aligned);
    // Four maintenance calls are within the limit; the fifth finds the block too old. The freed
    // aligned block no longer counts.
    for (int frame = 1; frame <= 4; ++frame)
        EXPECT_EQ(jobs.FrameMaintenance(), 0u) << "frame " << frame;
    StartConsoleCapture();
    EXPECT_EQ(jobs.FrameMaintenance(), 1u);
    EXPECT_THAT(
        StopConsoleCapture(),
        HasSubstr("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and "
                  "likely a leak"));
    // Reported the frame it crossed the limit, not every frame after.
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_EQ(jobs.FrameMaintenance(), 0u);
    EXPECT_EQ(jobs.LiveBlocks(), 1u);
    // Being reported does not release the block; it stays live and can still be freed normally.
    jobs.Free(leaked);
    EXPECT_EQ(jobs.LiveBlocks(), 0u);
}

TEST(TempJobAlloc, BlocksFreedWithinFourFramesAreFine)
{
    TempJobAllocator jobs(&MallocBacking, &FreeBacking);
    // Each frame frees the block taken four frames earlier, just in time.
    void* blocks[12];
    for (int frame = 0; frame < 12; ++frame)
    {
        blocks[frame] = jobs.Allocate(32, 16, __FILE__, __LINE__);
        if (frame >= 4)
            jobs.Free(blocks[frame - 4]);
        // Block 0 passes the calls of frames 0 to 3 and is freed in frame 4 before that frame's
        // call, so no block sees a fifth one.
        EXPECT_EQ(jobs.FrameMaintenance(), 0u);
    }
    // The loop freed blocks 0 to 7; the last four are still live.
    for (int frame = 8; frame < 12; ++frame)
        jobs.Free(blocks[frame]);
    EXPECT_EQ(jobs.LiveBlocks(), 0u);
}

TEST(TempJobAlloc, FrameMaintenanceOfTheManagerAgesJobBlocks)
{
    MemoryManager& m = MemoryManagerInstance();
    uint32_t frame = m.GetFrameIndex();
    void* p = AllocateWithLabel(128, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__);
    m.FrameMaintenance(false);
    // The frame index runs on across tests, hence the comparison with the earlier value.
    EXPECT_EQ(m.GetFrameIndex(), frame + 1);
    FreeWithLabel(p, kMemTempJobAlloc);
}

TEST(LabeledAllocation, FreesItsBlockUnderItsLabel)
{
    MemoryLabel label = CreateMemoryLabel("Labeled");
    {
        LabeledAllocation a(AllocateWithLabel(100, 16, label, 0, __FILE__, __LINE__), label);
        LabeledAllocation b = std::move(a);
        LabeledAllocation empty;
        // The moved-from object gives up its pointer, so only b frees the block. The
        // default-constructed one has nothing to free.
        EXPECT_EQ(a.pointer, nullptr);
        EXPECT_EQ(MemoryManagerInstance().GetLabelStatistics(label).count, 1);
    }
    EXPECT_EQ(MemoryManagerInstance().GetLabelStatistics(label).count, 0);
}

TEST(MultiArrayAllocation, OneBlockHoldsEveryArrayAligned)
{
    MemoryLabel label = CreateMemoryLabel("MultiArray");
    MultiArrayAllocation plan;
    uint8_t* bytes = nullptr;
    double* doubles = nullptr;
    float* floats = nullptr;
    void* owner = nullptr;
    // Add only records the address of each array pointer; Commit fills the pointers in, so the
    // variables must outlive the plan's use.
    plan.Add(bytes, 3);
    plan.Add(doubles, 5, 64);
    // The second pointer receives the start of the whole block, which is the address that has to
    // be freed, not that of the array.
    plan.Add(reinterpret_cast<void**>(&floats), &owner, sizeof(float), 7, 16);
    void* block = plan.Commit(label);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<void*>(bytes), block);
    EXPECT_EQ(owner, block);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(doubles) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(floats) % 16, 0u);
    // The five doubles take 40 bytes. Placed at offset 64 they end at 104, and the next multiple
    // of 16 for the floats is 112.
    EXPECT_GE(reinterpret_cast<uint8_t*>(floats), reinterpret_cast<uint8_t*>(doubles + 5));
    EXPECT_EQ(MemoryManagerInstance().GetLabelStatistics(label).count, 1);
    // One free releases all three arrays.
    FreeWithLabel(block, label);

    // A plan whose size overflows allocates nothing and leaves every array null.
    MultiArrayAllocation overflow;
    EXPECT_TRUE(overflow.Add(doubles, 5));
    // Half the range of size_t times 4 elements does not fit in size_t, so Add refuses it.
    EXPECT_FALSE(overflow.Add(reinterpret_cast<void**>(&floats), nullptr, ~size_t(0) / 2, 4, 16));
    EXPECT_EQ(overflow.Commit(label), nullptr);
    // This pointer still held an address inside the block freed above, so null shows that it was
    // cleared.
    EXPECT_EQ(doubles, nullptr);
}
} // namespace
