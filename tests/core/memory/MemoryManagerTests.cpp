/*
 * Tests the labelled heap through its public functions: label names and mapping, allocation,
 * reallocation, freeing, out-of-memory reports and the global new and delete. They all work on the
 * one process-wide manager, so tests that need exact totals create their own label, while the
 * others compare statistics before and after. A typical test allocates under a label, checks
 * address and contents, frees under the same label and expects count and bytes to return to zero.
 * Console capture is wrapped tightly around the call whose report is examined.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "tests/core/memory/CapturedConsole.h"

namespace
{
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(MemoryLabels, BuiltinNamesKeepTheirNumbers)
{
    struct Case
    {
        int number;
        const char* name;
    } cases[] = {{0, "Default"},        {1, "TempAlloc"},        {2, "TempJobAlloc"},
                 {3, "TempOverflow"},   {4, "NewDelete"},        {13, "Particles"},
                 {37, "Physics2D"},     {38, "Serialization"},   {48, "Nova"},
                 {51, "BaseObject"},    {52, "Resource"},        {55, "File"},
                 {68, "String"},        {70, "DynamicArray"},    {77, "TypeTree"},
                 {78, "ScriptManager"}, {94, "LazyScriptCache"}, {98, "ManagedAttributeManager"},
                 {142, "Debug"}};
    for (const Case& c : cases)
        EXPECT_STREQ(GetMemoryLabelName(static_cast<MemoryLabel>(c.number)), c.name) << c.number;
    // Numbers below the first label or past the last possible one yield a fixed name and do not
    // index the table.
    EXPECT_STREQ(GetMemoryLabelName(static_cast<MemoryLabel>(-1)), "Unknown");
    EXPECT_STREQ(GetMemoryLabelName(static_cast<MemoryLabel>(kMaxMemoryLabels + 5)), "Unknown");
}

TEST(MemoryLabels, RuntimeLabelsStartAfterTheBuiltinOnesAndKeepACopyOfTheirName)
{
    char name[] = "PluginCache";
    MemoryLabel a = CreateMemoryLabel(name);
    MemoryLabel b = CreateMemoryLabel("PluginScratch");
    // Overwriting the caller's buffer shows that the label does not point into it. The new text is
    // shorter, so it fits the array.
    std::strcpy(name, "Changed");
    EXPECT_GE(a, kMemLabelBuiltinCount);
    // Consecutive numbers hold only because nothing else creates a label between the two calls.
    EXPECT_EQ(b, a + 1);
    EXPECT_STREQ(GetMemoryLabelName(a), "PluginCache");
    EXPECT_STREQ(GetMemoryLabelName(b), "PluginScratch");
}

TEST(MemoryLabels, MappingRedirectsBuiltinLabelsOnly)
{
    MemoryManager& m = MemoryManagerInstance();
    EXPECT_EQ(m.MapLabel(kMemMesh), kMemMesh);
    m.SetLabelMapping(kMemMesh, kMemVertexData);
    EXPECT_EQ(m.MapLabel(kMemMesh), kMemVertexData);
    MemoryLabel runtime = CreateMemoryLabel("Unmapped");
    m.SetLabelMapping(runtime, kMemDefault);
    // Setting a mapping for a runtime label has no effect; the label still maps to itself.
    EXPECT_EQ(m.MapLabel(runtime), runtime);
    // The mapping lives in the shared manager and would redirect mesh allocations in later tests
    // if it stayed.
    m.ClearLabelMapping(kMemMesh);
    EXPECT_EQ(m.MapLabel(kMemMesh), kMemMesh);
}

// A fresh label per test keeps the statistics free of other traffic.
class LabelledHeap : public ::testing::Test
{
protected:
    // The framework builds a new fixture object for each test, so this initializer runs once per
    // test.
    MemoryLabel label = CreateMemoryLabel("HeapTest");
    MemoryLabelStatistics Stats() const { return MemoryManagerInstance().GetLabelStatistics(label); }
};

TEST_F(LabelledHeap, AllocationsAreAlignedSizedAndCounted)
{
    struct Case
    {
        size_t size;
        size_t alignment;
        // Small alignments are raised to 16, and one that is not a power of two goes up to the
        // next: 48 must give 64.
        size_t expectedAlignment;
    } cases[] = {{0, 16, 16},        {1, 1, 16},    {8, 8, 16},        {100, 16, 16},
                 {512, 16, 16},      {513, 16, 16}, {64, 32, 32},      {1000, 64, 64},
                 {5000, 4096, 4096}, {24, 48, 64},  {1 << 20, 16, 16}, {48u << 20, 16, 16}};
    std::vector<void*> blocks;
    for (const Case& c : cases)
    {
        void* p = AllocateWithLabel(c.size, c.alignment, label, 0, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.expectedAlignment, 0u) << c.size << " / " << c.alignment;
        // Writing the full requested size touches each byte the caller may use. For the zero-sized
        // block this writes nothing.
        std::memset(p, 0x5A, c.size);
        blocks.push_back(p);
    }
    MemoryLabelStatistics s = Stats();
    EXPECT_EQ(s.count, static_cast<int64_t>(blocks.size()));
    // The two largest blocks alone make 1 MiB + 48 MiB = 51380224 bytes. It is a lower bound
    // because the other blocks add to it.
    EXPECT_GE(s.bytes, static_cast<int64_t>((1 << 20) + (48u << 20)));
    for (void* p : blocks)
        FreeWithLabel(p, label);
    // Freeing null must change nothing; a miscounted free would leave the count at -1 below.
    FreeWithLabel(nullptr, label);
    EXPECT_EQ(Stats().count, 0);
    EXPECT_EQ(Stats().bytes, 0);
}

TEST_F(LabelledHeap, ReallocateKeepsContentsUpToTheSmallerSize)
{
    struct Case
    {
        size_t from;
        size_t to;
        size_t alignment;
    } cases[] = {{16, 4000, 16}, {4000, 16, 16}, {100, 100, 16}, {300, 70000, 64}, {70000, 300, 32}, {0, 50, 16}};
    for (const Case& c : cases)
    {
        auto* p = static_cast<unsigned char*>(AllocateWithLabel(c.from, c.alignment, label, 0, __FILE__, __LINE__));
        // Since 7 is odd, the pattern runs through all 256 byte values before repeating, so
        // contents copied to a shifted position show up.
        for (size_t i = 0; i < c.from; ++i)
            p[i] = static_cast<unsigned char>(i * 7);
        auto* q = static_cast<unsigned char*>(ReallocateWithLabel(p, c.to, c.alignment, label, 0, __FILE__, __LINE__));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % c.alignment, 0u);
        // Only the common prefix is defined: 16 bytes for 16 to 4000, 300 for 70000 to 300, and
        // none when starting from 0.
        for (size_t i = 0; i < std::min(c.from, c.to); ++i)
            ASSERT_EQ(q[i], static_cast<unsigned char>(i * 7)) << c.from << " -> " << c.to;
        // Whether the block moved or stayed, the label must see one live block, not two or none.
        EXPECT_EQ(Stats().count, 1);
        FreeWithLabel(q, label);
    }
    void* fresh = ReallocateWithLabel(nullptr, 64, 16, label, 0, __FILE__, __LINE__);
    EXPECT_NE(fresh, nullptr);
    FreeWithLabel(fresh, label);
    EXPECT_EQ(Stats().bytes, 0);
}

TEST_F(LabelledHeap, BlocksMayBeFreedOnAnotherThread)
{
    std::vector<void*> blocks;
    // The sizes run from 8 to 607 bytes.
    for (int i = 0; i < 1000; ++i)
        blocks.push_back(AllocateWithLabel(8 + i % 600, 16, label, 0, __FILE__, __LINE__));
    std::thread(
        [&]
        {
            for (void* p : blocks)
                FreeWithLabel(p, label);
        })
        .join();
    // The statistics must balance even though another thread did the freeing. The join above
    // guarantees that all frees are done.
    EXPECT_EQ(Stats().count, 0);
    EXPECT_EQ(Stats().bytes, 0);
}

TEST(MemoryThreads, ManyThreadsAllocatingAndFreeingBalanceOut)
{
    MemoryLabel label = CreateMemoryLabel("ThreadedTraffic");
    std::vector<std::thread> threads;
    // Each thread writes only its own element, so no lock is needed; the main thread reads them
    // after joining.
    std::vector<void*> handoff[4];
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [t, label, &handoff]
            {
                uint32_t s = 12345u + t;
                std::vector<void*> live(256, nullptr);
                for (int i = 0; i < 20000; ++i)
                {
                    // The generator relies on unsigned wrap-around. Different seeds give each
                    // thread its own sequence.
                    s = s * 1664525u + 1013904223u;
                    size_t k = (s >> 8) % live.size();
                    // The slot is still null the first time it is picked, which FreeWithLabel
                    // accepts.
                    FreeWithLabel(live[k], label);
                    // Sizes run from 8 to 707 bytes.
                    live[k] = AllocateWithLabel(8 + (s >> 16) % 700, 16, label, 0, __FILE__, __LINE__);
                    static_cast<char*>(live[k])[0] = 1;
                }
                handoff[t] = live; // freed by the main thread after these threads end
            });
    for (std::thread& t : threads)
        t.join();
    // Exact only if each thread picked each of its 256 slots at least once; an untouched slot
    // stays null. With 20000 rounds a slot is picked about 78 times on average.
    EXPECT_EQ(MemoryManagerInstance().GetLabelStatistics(label).count, 4 * 256);
    for (auto& live : handoff)
        for (void* p : live)
            FreeWithLabel(p, label);
    EXPECT_EQ(MemoryManagerInstance().GetLabelStatistics(label).count, 0);
    EXPECT_EQ(MemoryManagerInstance().GetLabelStatistics(label).bytes, 0);
}

TEST(OutOfMemory, ReportNamesTheRequestAndAnOverview)
{
    char text[8192];
    size_t n = FormatOutOfMemoryMessage(text, sizeof(text), 123456, 64, kMemTexture, "Texture.cpp", 77);
    std::string message(text, n);
    EXPECT_THAT(message,
                StartsWith("Could not allocate memory: System out of memory!\nTrying to allocate: 123456B with 64 "
                           "alignment. MemoryLabel: Texture\nAllocation happend at: Line:77 in Texture.cpp\n"));
    EXPECT_THAT(message, HasSubstr("[ALLOC_DEFAULT]"));
    EXPECT_THAT(message, HasSubstr("[ALLOC_TEMP_THREAD]"));
    // A small buffer truncates, never overruns.
    char tiny[16];
    // The return value is the number of characters written, without the terminator: 16 - 1 = 15.
    EXPECT_EQ(FormatOutOfMemoryMessage(tiny, sizeof(tiny), 1, 16, kMemDefault, "f", 1), 15u);
    EXPECT_EQ(std::strlen(tiny), 15u);
}

TEST(OutOfMemory, AnImpossibleRequestIsReportedAndYieldsNull)
{
    // About 2^62 bytes on a 64-bit system: more than can be mapped, yet far enough from the top of
    // size_t that adding a header or padding does not wrap to a small number.
    const size_t impossible = ~size_t(0) / 4;
    StartConsoleCapture();
    void* p = AllocateWithLabel(impossible, 16, kMemTexture, 0, "Loader.cpp", 12);
    std::string log = StopConsoleCapture();
    EXPECT_EQ(p, nullptr);
    EXPECT_THAT(log, HasSubstr("Could not allocate memory: System out of memory!"));
    EXPECT_THAT(log, HasSubstr("MemoryLabel: Texture\nAllocation happend at: Line:12 in Loader.cpp"));

    // Option bit 0: the caller takes null and nothing is reported.
    StartConsoleCapture();
    p = AllocateWithLabel(impossible, 16, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory, "Loader.cpp", 13);
    // Reallocating null takes the allocation path and must honour the same option.
    void* q = ReallocateWithLabel(nullptr, impossible, 16, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory, "x", 1);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(q, nullptr);
    EXPECT_EQ(StopConsoleCapture(), "");

    // A failed reallocation leaves the block alone.
    auto* block = static_cast<char*>(AllocateWithLabel(32, 16, kMemTexture, 0, __FILE__, __LINE__));
    std::strcpy(block, "still here");
    // Null here does not mean the old block is gone: the caller still owns it and has to free it.
    EXPECT_EQ(ReallocateWithLabel(block, impossible, 16, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory, "x", 1),
              nullptr);
    EXPECT_STREQ(block, "still here");
    FreeWithLabel(block, kMemTexture);
}

TEST(GlobalNewDelete, GoesThroughNewDeleteLabel)
{
    MemoryManager& m = MemoryManagerInstance();
    // Other code in the process also uses this label, so only the difference is meaningful.
    MemoryLabelStatistics before = m.GetLabelStatistics(kMemNewDelete);
    char* big = new char[100000];
    // Keeps the compiler from eliding the pair.
    asm volatile("" : : "r"(big) : "memory");
    MemoryLabelStatistics during = m.GetLabelStatistics(kMemNewDelete);
    delete[] big;
    EXPECT_GE(during.bytes - before.bytes, 100000);

    // An alignment above the default for new makes the compiler call the aligned forms of operator
    // new and delete.
    struct alignas(128) Wide
    {
        char bytes[128];
    };
    Wide* w = new Wide;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(w) % 128, 0u);
    delete w;
    // Size 0 still gives a distinct usable block.
    void* a = ::operator new(0);
    void* b = ::operator new(0);
    EXPECT_NE(a, b);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    ::operator delete(a);
    ::operator delete(b);
    StartConsoleCapture();
    // The nothrow form returns null but still reports the failure, unlike the option bit of
    // AllocateWithLabel.
    EXPECT_EQ(::operator new(~size_t(0) / 4, std::nothrow), nullptr);
    EXPECT_THAT(StopConsoleCapture(), HasSubstr("MemoryLabel: NewDelete"));
    // The throwing form may not return null, so the failure has to surface as an exception.
    EXPECT_THROW((void)::operator new(~size_t(0) / 4), std::bad_alloc);
}
} // namespace
