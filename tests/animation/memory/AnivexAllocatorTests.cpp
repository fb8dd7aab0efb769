#include <gtest/gtest.h>

#include <cstdint>

#include "engine/animation/memory/AnivexAllocator.h"

using namespace anivex::memory;

namespace
{
bool Aligned(void* p, size_t a)
{
    return (reinterpret_cast<uintptr_t>(p) & (a - 1)) == 0;
}

TEST(ChainedAllocatorTest, LargeRequestsGetTheirOwnBlockAndSmallOnesFillTheCurrentOne)
{
    ChainedAllocator chain(4096, kMemAnimation);
    void* a = chain.Allocate(100, 16);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(chain.BlockCount(), 1);
    EXPECT_EQ(chain.FirstBlock()->usableSize, 4096u);
    // Too big for what is left and for the block size: a block of its own size.
    void* big = chain.Allocate(10000, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(chain.BlockCount(), 2);
    EXPECT_EQ(chain.FirstBlock()->next->usableSize, 10000u);
    // The big block is full: the next small request starts a fresh 4096-byte block.
    void* small = chain.Allocate(8, 8);
    EXPECT_EQ(chain.BlockCount(), 3);
    EXPECT_EQ(chain.FirstBlock()->next->next->usableSize, 4096u);
    // And the one after fits behind it.
    void* next = chain.Allocate(8, 8);
    EXPECT_EQ(chain.BlockCount(), 3);
    EXPECT_EQ(static_cast<uint8_t*>(next), static_cast<uint8_t*>(small) + 8);
    chain.Deallocate(next); // does nothing
    void* wide = chain.Allocate(64, 64);
    EXPECT_TRUE(Aligned(wide, 64));
    chain.Release();
    EXPECT_EQ(chain.BlockCount(), 0);
}

TEST(ChainedAllocatorTest, ReserveOffersExactlyTheBlobSize)
{
    ChainedAllocator chain(4096, kMemAnimation);
    chain.Allocate(16, 16);
    chain.Reserve(40);
    EXPECT_EQ(chain.BlockCount(), 2);
    void* blob = chain.Allocate(40, 16);
    EXPECT_TRUE(Aligned(blob, 16));
    EXPECT_EQ(blob, chain.FirstBlock()->next->usable);
    chain.Allocate(1, 1); // nothing left in the reserved block
    EXPECT_EQ(chain.BlockCount(), 3);
    chain.Reserve(0);
    EXPECT_EQ(chain.BlockCount(), 3);
}

TEST(InPlaceAllocatorTest, AnExhaustedRegionRefusesEveryFurtherRequest)
{
    alignas(64) uint8_t region[64];
    InPlaceAllocator in(region, sizeof(region));
    EXPECT_EQ(in.Allocate(10, 1), region);
    EXPECT_EQ(in.Allocate(16, 16), region + 16);
    EXPECT_EQ(in.Allocate(40, 4), nullptr); // 32 + 40 > 64
    EXPECT_EQ(in.Allocate(32, 4), region + 32);
    EXPECT_EQ(in.Allocate(1, 1), nullptr);
    EXPECT_EQ(in.Allocate(1, 1), nullptr);
}

TEST(AnivexAllocatorTest, ForwardsToTheMemoryManager)
{
    AnivexAllocator a(kMemAnimation);
    void* p = a.Allocate(48, 32);
    EXPECT_TRUE(Aligned(p, 32));
    a.Deallocate(p);
    a.Deallocate(nullptr);
}
} // namespace
