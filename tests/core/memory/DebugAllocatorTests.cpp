/*
 * Exercises the guard-byte allocator, first on its own and then behind the memory manager. The
 * direct tests write just outside a block, free it, and compare the return value, the console
 * report and the corruption counter. The last test turns the allocator on and off in the shared
 * manager while blocks are live, so each block has to find its way back to its maker. It must
 * leave the switch off, since the manager outlives the test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/memory/DebugAllocator.h"
#include "engine/core/memory/MemoryManager.h"
#include "tests/core/memory/CapturedConsole.h"

namespace
{
using ::testing::HasSubstr;

TEST(DebugAllocator, IntactBlocksFreeQuietlyAndAreAligned)
{
    DebugAllocator debug;
    for (size_t alignment : {16, 32, 64, 256})
    {
        void* p = debug.Allocate(100, alignment, kMemDefault, __FILE__, __LINE__);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        EXPECT_TRUE(debug.Contains(p));
        std::memset(p, 1, 100);
        EXPECT_TRUE(debug.Free(p));
    }
    EXPECT_EQ(debug.CorruptionCount(), 0u);
}

TEST(DebugAllocator, OverrunUnderrunAndDoubleFreeAreReported)
{
    DebugAllocator debug;
    struct Case
    {
        const char* what;
        // The block is 40 bytes long, so offset 40 is the first byte behind it and -1 the last
        // byte in front.
        int offset; // byte written relative to the block
    } cases[] = {{"the guard bytes after it were overwritten", 40}, {"the guard bytes before it were overwritten", -1}};
    for (const Case& c : cases)
    {
        char* p = static_cast<char*>(debug.Allocate(40, 16, kMemTexture, "Image.cpp", 9));
        // Detection relies on the guard byte not being zero already, as zero is the value written.
        p[c.offset] = 0;
        StartConsoleCapture();
        EXPECT_FALSE(debug.Free(p));
        std::string log = StopConsoleCapture();
        EXPECT_THAT(log, HasSubstr(c.what));
        EXPECT_THAT(log, HasSubstr("label Texture, allocated at line 9 in Image.cpp"));
    }
    char* p = static_cast<char*>(debug.Allocate(16, 16, kMemDefault, __FILE__, __LINE__));
    EXPECT_TRUE(debug.Free(p));
    StartConsoleCapture();
    // The allocator must still recognise the address after its first free to tell this apart from
    // a foreign pointer.
    EXPECT_FALSE(debug.Free(p));
    EXPECT_THAT(StopConsoleCapture(), HasSubstr("already freed"));
    // One overrun, one underrun and one double free.
    EXPECT_EQ(debug.CorruptionCount(), 3u);
}

TEST(DebugAllocator, SwitchRoutesNewBlocksAndOldBlocksStillFree)
{
    MemoryManager& m = MemoryManagerInstance();
    MemoryLabel label = CreateMemoryLabel("DebugSwitch");
    void* before = AllocateWithLabel(64, 16, label, 0, __FILE__, __LINE__);
    SetUseDebugAllocator(true);
    EXPECT_TRUE(m.IsUsingDebugAllocator());
    char* checked = static_cast<char*>(AllocateWithLabel(24, 16, label, 0, __FILE__, __LINE__));
    // Reallocating null acts as a plain allocation, so this block also comes from the debug
    // allocator.
    char* grown = static_cast<char*>(ReallocateWithLabel(nullptr, 8, 16, label, 0, __FILE__, __LINE__));
    // The label counts blocks of both allocators: one from before the switch and two from after
    // it.
    EXPECT_EQ(m.GetLabelStatistics(label).count, 3);
    // The manager's counter covers the whole process, so only the increase is checked.
    uint64_t corruptions = m.GetDetectedCorruptionCount();
    checked[24] = 'x'; // one byte past the end
    StartConsoleCapture();
    FreeWithLabel(checked, label);
    EXPECT_THAT(StopConsoleCapture(), HasSubstr("Memory corruption detected"));
    EXPECT_EQ(m.GetDetectedCorruptionCount(), corruptions + 1);
    SetUseDebugAllocator(false);
    // Each block goes back to the allocator that made it.
    grown = static_cast<char*>(ReallocateWithLabel(grown, 4000, 16, label, 0, __FILE__, __LINE__));
    FreeWithLabel(grown, label);
    FreeWithLabel(before, label);
    // Reaching zero also shows that the damaged block was taken off the label's count when it was
    // freed.
    EXPECT_EQ(m.GetLabelStatistics(label).count, 0);
    EXPECT_EQ(m.GetLabelStatistics(label).bytes, 0);
}
} // namespace
