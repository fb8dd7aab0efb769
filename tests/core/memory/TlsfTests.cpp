/*
 * Exercises the TLSF allocator at two levels: the bare functions over one fixed pool, and
 * tlsf::Heap, which obtains its memory in chunks. The fixture builds a new control structure and
 * pool for each test, so no test inherits another's fragmentation. The pool tests that free
 * everything then walk the pool and expect a single free block, which shows that neighbours were
 * merged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/tlsf/Tlsf.h"
#include "platform/tlsf/TlsfHeap.h"

namespace
{
// One pool of 1 MB over a control structure, both in the fixture.
class TlsfPool : public ::testing::Test
{
protected:
    static constexpr size_t kPoolBytes = 1 << 20;
    void SetUp() override
    {
        // The control must exist before AddPool registers memory with it. AddPool gets a raw
        // pointer into the vector, so pool must not be resized after this point: a reallocation
        // would leave the control pointing at freed memory.
        control = tlsf::CreateControl(controlMemory);
        pool.resize(kPoolBytes / 16);
        ASSERT_TRUE(tlsf::AddPool(control, pool.data(), kPoolBytes));
    }
    tlsf::PoolUsage Usage() const { return tlsf::WalkPool(pool.data()); }

    alignas(16) unsigned char controlMemory[tlsf::kControlBytes];
    tlsf::Control* control = nullptr;
    struct alignas(16) Cell
    {
        unsigned char bytes[16];
    };
    std::vector<Cell> pool;
};

TEST_F(TlsfPool, BlocksHonourSizeAndAlignment)
{
    struct Case
    {
        size_t size;
        size_t alignment;
    } cases[] = {{0, 16},      {1, 16},  {16, 16}, {17, 16},   {511, 16},    {512, 16},   {513, 16},
                 {100000, 16}, {24, 32}, {1, 64},  {300, 128}, {4096, 4096}, {70000, 256}};
    std::vector<void*> blocks;
    for (const Case& c : cases)
    {
        void* p = tlsf::AllocateAligned(control, c.alignment, c.size);
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u) << c.size << " / " << c.alignment;
        EXPECT_GE(tlsf::BlockSize(p), c.size);
        std::memset(p, 0xAB, c.size);
        blocks.push_back(p);
    }
    EXPECT_TRUE(tlsf::CheckIntegrity(control));
    for (void* p : blocks)
        tlsf::Free(control, p);
    // Everything merged back into the single block the pool started with.
    tlsf::PoolUsage u = Usage();
    EXPECT_EQ(u.usedBlocks, 0u);
    EXPECT_EQ(u.freeBlocks, 1u);
    EXPECT_TRUE(tlsf::CheckIntegrity(control));
}

TEST_F(TlsfPool, RefusesWhatDoesNotFitAndRecoversAfterFree)
{
    // The pool also has to hold its own block headers, so a request for all 1048576 bytes cannot
    // fit, and neither can a second half while the first is in use.
    EXPECT_EQ(tlsf::Allocate(control, kPoolBytes), nullptr);
    void* big = tlsf::Allocate(control, kPoolBytes / 2);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(tlsf::Allocate(control, kPoolBytes / 2), nullptr);
    tlsf::Free(control, big);
    EXPECT_NE(tlsf::Allocate(control, kPoolBytes / 2), nullptr);
    EXPECT_EQ(tlsf::Allocate(control, tlsf::kMaxBlockBytes), nullptr);
}

TEST_F(TlsfPool, ReallocateGrowsInPlaceWhenTheNeighbourIsFreeAndKeepsContents)
{
    char* a = static_cast<char*>(tlsf::Allocate(control, 64));
    char* b = static_cast<char*>(tlsf::Allocate(control, 64));
    char* c = static_cast<char*>(tlsf::Allocate(control, 64));
    for (int i = 0; i < 64; ++i)
        a[i] = static_cast<char>(i);
    // Neighbouring blocks have 16 bytes between them, so once b is free, a can reach 64 + 16 + 64
    // = 144 bytes: enough for 100, far short of 4000.
    tlsf::Free(control, b);
    // b's space follows a: growth stays in place.
    EXPECT_EQ(tlsf::Reallocate(control, a, 100, 16), a);
    // c blocks further growth in place: the block moves, contents follow.
    char* moved = static_cast<char*>(tlsf::Reallocate(control, a, 4000, 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, a);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(moved[i], static_cast<char>(i));
    // Shrinking returns the tail.
    EXPECT_EQ(tlsf::Reallocate(control, moved, 32, 16), moved);
    EXPECT_EQ(tlsf::BlockSize(moved), 32u);
    EXPECT_TRUE(tlsf::CheckIntegrity(control));
    tlsf::Free(control, moved);
    tlsf::Free(control, c);
    EXPECT_EQ(Usage().freeBlocks, 1u);
}

TEST_F(TlsfPool, RandomTrafficKeepsEveryInvariant)
{
    std::mt19937 rng(42);
    std::vector<std::pair<unsigned char*, size_t>> live;
    for (int step = 0; step < 20000; ++step)
    {
        // About two steps in three allocate, so the pool fills up and refusals are expected. A
        // refused step moves straight on and also skips the integrity check below.
        if (live.empty() || rng() % 3 != 0)
        {
            size_t size = rng() % 2000;
            size_t alignment = size_t(16) << (rng() % 4);
            auto* p = static_cast<unsigned char*>(tlsf::AllocateAligned(control, alignment, size));
            if (!p)
                continue;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
            // The fill byte is the low byte of the size, so the pair kept in live is enough to
            // verify the block later: size 700 gives 700 & 0xFF = 188.
            std::memset(p, static_cast<int>(size & 0xFF), size);
            live.emplace_back(p, size);
        }
        else
        {
            size_t i = rng() % live.size();
            auto [p, size] = live[i];
            for (size_t k = 0; k < size; ++k)
                ASSERT_EQ(p[k], static_cast<unsigned char>(size & 0xFF)) << "block overwritten";
            tlsf::Free(control, p);
            // The last entry fills the hole, so nothing else shifts; the order of live does not
            // matter because victims are picked at random.
            live[i] = live.back();
            live.pop_back();
        }
        if (step % 1000 == 0)
        {
            ASSERT_TRUE(tlsf::CheckIntegrity(control));
        }
    }
    for (auto& [p, size] : live)
        tlsf::Free(control, p);
    EXPECT_TRUE(tlsf::CheckIntegrity(control));
    EXPECT_EQ(Usage().freeBlocks, 1u);
}

TEST_F(TlsfPool, RunsAreBackToBackUsedBlocks)
{
    void* run[8];
    ASSERT_EQ(tlsf::AllocateRun(control, 48, 8, 64, run), 8u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(run[0]) % 64, 0u);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(tlsf::BlockSize(run[i]), 48u);
        if (i)
        {
            // A 48-byte block plus 16 bytes of header advances 64 bytes, so with run[0] on a
            // 64-byte boundary every block of the run lies on one.
            EXPECT_EQ(static_cast<char*>(run[i]) - static_cast<char*>(run[i - 1]), 48 + 16);
        }
    }
    EXPECT_EQ(Usage().usedBlocks, 8u);
    for (void* p : run)
        tlsf::Free(control, p);
    EXPECT_EQ(Usage().freeBlocks, 1u);
    EXPECT_TRUE(tlsf::CheckIntegrity(control));
}

TEST(TlsfHeap, GrowsByChunksAndReturnsOversizeChunks)
{
    tlsf::Heap heap(size_t(2) << 20);
    void* small = heap.Allocate(100, 16);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(heap.ChunkCount(), 1u);
    EXPECT_TRUE(heap.Contains(small));
    size_t before = heap.ReservedBytes();
    void* big = heap.Allocate(size_t(8) << 20, 64);
    ASSERT_NE(big, nullptr);
    EXPECT_GT(heap.ReservedBytes(), before + (size_t(8) << 20) - 1);
    heap.Free(big);
    EXPECT_EQ(heap.ReservedBytes(), before);
    EXPECT_FALSE(heap.Contains(big));
    // With the limit set to what is already reserved, a 4 MB request would need another chunk and
    // has to be refused.
    heap.SetReserveLimit(heap.ReservedBytes());
    EXPECT_EQ(heap.Allocate(size_t(4) << 20, 16), nullptr);
    heap.Free(small);
    EXPECT_TRUE(heap.CheckIntegrity());
}

// A block larger than a chunk gets a chunk of its own, whatever its size
// within its size class.
TEST(TlsfHeap, EveryOversizeBlockFitsTheChunkMadeForIt)
{
    tlsf::Heap heap(size_t(2) << 20);
    // Thirteen sizes, from 3158073 bytes up. A TLSF search rounds the request up to a size class
    // boundary, so a chunk sized for the bare request could hold a free block that the search
    // passes over.
    for (size_t size = (size_t(3) << 20) + 12345; size < (size_t(12) << 20); size += 777777)
    {
        void* p = heap.Allocate(size, 16);
        ASSERT_NE(p, nullptr) << size;
        heap.Free(p);
    }
    EXPECT_TRUE(heap.CheckIntegrity());
}
} // namespace
