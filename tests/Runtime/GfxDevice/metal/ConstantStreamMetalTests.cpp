// The draws' constant stream on its own, over a scratch ring of the Metal
// stand-in: block layout, copies forward, a block moving to a new
// allocation, and the saved block coming back after another one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Runtime/GfxDevice/metal/ConstantStreamMetal.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/mtl/Resources.h"

namespace
{
class MetalConstantStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        plat::frameworks::SetPresent({"Metal"});
        ASSERT_TRUE(plat::frameworks::Load("Metal"));
        m_Device = plat::mtl::CreateSystemDefaultDevice();
        ASSERT_TRUE(m_Device);
        m_Host = std::make_unique<MetalScratchHost>(m_Device);
        // Chunks of 4 MiB, as the device's ring.
        m_Ring = std::make_unique<MetalScratchBuffer>(*m_Host, 0, 0x400000u, 16, 4u);
    }
    void TearDown() override
    {
        m_Ring.reset();
        m_Host.reset();
        m_Device.reset();
        plat::frameworks::SetPresent({"GameKit", "GameController"});
    }
    static void Fill(uint8_t* at, uint8_t first, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            at[i] = uint8_t(first + i);
    }
    static bool Holds(const uint8_t* at, uint8_t first, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            if (at[i] != uint8_t(first + i))
                return false;
        return true;
    }

    std::shared_ptr<plat::mtl::Device> m_Device;
    std::unique_ptr<MetalScratchHost> m_Host;
    std::unique_ptr<MetalScratchBuffer> m_Ring;
};

TEST_F(MetalConstantStreamTest, ReservationsLayOutOneBlockIn64ByteSteps)
{
    MetalConstantStream stream(m_Ring.get());
    stream.StartFrame();
    EXPECT_EQ(stream.Capacity(), 0x40000u) << "512 bytes round up to 256 KiB";
    EXPECT_EQ(stream.BlockPosition(), 0);
    stream.Reserve(1, 1, 0);   // 0, then 64
    stream.Reserve(1, 64, 5);  // 64, then 128
    stream.Reserve(2, 100, 0); // 128, then 256
    stream.FinishReservations();
    EXPECT_EQ(stream.SlotOffset(1, 0), 0);
    EXPECT_EQ(stream.SlotOffset(1, 5), 64);
    EXPECT_EQ(stream.SlotOffset(2, 0), 128);
    EXPECT_EQ(stream.PendingSize(), 256);
    EXPECT_TRUE(stream.IsReserved(1, 5));
    EXPECT_FALSE(stream.IsReserved(2, 5));
    EXPECT_EQ(stream.SlotAddress(2, 0), stream.WriteAddress() + 128);

    // The next block starts after this one, empty.
    stream.NextBlock();
    EXPECT_EQ(stream.BlockPosition(), 256);
    EXPECT_EQ(stream.PendingSize(), 0);
    EXPECT_FALSE(stream.IsReserved(1, 5));
}

TEST_F(MetalConstantStreamTest, ACopyForwardKeepsTheOldBlockAndMovesToANewAllocationWhenFull)
{
    MetalConstantStream stream(m_Ring.get());
    stream.StartFrame();
    // 100000 bytes round up to 100032; with 64 more the block is 100096.
    stream.Reserve(1, 100000, 0);
    stream.Reserve(2, 16, 3);
    stream.FinishReservations();
    ASSERT_EQ(stream.PendingSize(), 100096);
    const std::shared_ptr<plat::mtl::Buffer> firstBuffer = stream.Buffer();
    const uint32_t firstBase = stream.BaseOffset();
    uint8_t* const first = stream.SlotAddress(2, 3);
    ASSERT_NE(first, nullptr);
    Fill(first, 10, 16);

    // 100096 + 100096 = 200192 fits 262144: the copy follows in place.
    stream.CopyForward();
    EXPECT_EQ(stream.BlockPosition(), 100096);
    EXPECT_EQ(stream.BaseOffset(), firstBase);
    uint8_t* const second = stream.SlotAddress(2, 3);
    EXPECT_EQ(second, first + 100096);
    EXPECT_TRUE(Holds(second, 10, 16));
    Fill(second, 50, 16);
    EXPECT_TRUE(Holds(first, 10, 16)) << "the earlier block is left as the GPU reads it";

    // 200192 + 100096 passes 262144: a new allocation, the block at its start.
    stream.CopyForward();
    EXPECT_EQ(stream.BlockPosition(), 0);
    EXPECT_EQ(stream.Buffer(), firstBuffer) << "the ring's chunk still has room";
    EXPECT_EQ(stream.BaseOffset(), firstBase + 0x40000u);
    EXPECT_TRUE(Holds(stream.SlotAddress(2, 3), 50, 16));
    EXPECT_TRUE(Holds(second, 50, 16));
    EXPECT_EQ(stream.SlotOffset(2, 3), 100032) << "the layout is kept";
}

TEST_F(MetalConstantStreamTest, ADroppedAllocationIsReplacedAtTheNextCopy)
{
    MetalConstantStream stream(m_Ring.get());
    stream.StartFrame();
    stream.Reserve(1, 32, 0);
    stream.FinishReservations();
    Fill(stream.SlotAddress(1, 0), 1, 32);
    const uint32_t base = stream.BaseOffset();
    stream.DropAllocation();
    stream.CopyForward();
    EXPECT_EQ(stream.BlockPosition(), 0);
    EXPECT_EQ(stream.BaseOffset(), base + 0x40000u);
    EXPECT_TRUE(Holds(stream.SlotAddress(1, 0), 1, 32));
}

TEST_F(MetalConstantStreamTest, ASavedBlockComesBackAfterTheBlockDrawnInBetween)
{
    MetalConstantStream stream(m_Ring.get());
    stream.StartFrame();
    stream.Reserve(1, 64, 0);
    stream.Reserve(2, 16, 2);
    stream.FinishReservations();
    Fill(stream.SlotAddress(2, 2), 7, 16);
    stream.Save();
    // Another block (of another layout) is drawn in between.
    stream.NextBlock();
    EXPECT_EQ(stream.BlockPosition(), 128);
    stream.Reserve(1, 16, 0);
    stream.FinishReservations();
    Fill(stream.SlotAddress(1, 0), 90, 16);
    stream.Restore();
    // The saved block follows the one in between (128 + 64) with its layout.
    EXPECT_EQ(stream.BlockPosition(), 192);
    EXPECT_EQ(stream.PendingSize(), 128);
    EXPECT_EQ(stream.SlotOffset(2, 2), 64);
    EXPECT_TRUE(stream.IsReserved(2, 2));
    EXPECT_TRUE(Holds(stream.SlotAddress(2, 2), 7, 16));
    // A second restore has nothing saved: nothing changes.
    stream.Restore();
    EXPECT_EQ(stream.BlockPosition(), 192);

    // Saved with nothing laid out, the restore leaves the stream as it is.
    MetalConstantStream empty(m_Ring.get());
    empty.StartFrame();
    empty.Save();
    empty.Reserve(1, 16, 0);
    empty.FinishReservations();
    empty.Restore();
    EXPECT_EQ(empty.PendingSize(), 64);
    EXPECT_EQ(empty.BlockPosition(), 0);
}
} // namespace

// Programs join a block one stage at a time: when the fragment stage's
// reservation no longer fits, the block moves to a new allocation with the
// vertex stage's bytes; the block before stays readable, with its layout,
// through KeepBlock while the next one is laid out.
TEST_F(MetalConstantStreamTest, ABlockMovingWhenAStageJoinsTakesWhatItHeldAndTheKeptBlockStaysReadable)
{
    MetalConstantStream stream(m_Ring.get());
    stream.StartFrame();
    // A first block of 200000 bytes (200000 rounds up to 200000: 3125 x 64).
    stream.Reserve(1, 200000, 0);
    stream.FinishReservations();
    Fill(stream.SlotAddress(1, 0), 3, 48);
    uint8_t* const old = stream.SlotAddress(1, 0);
    stream.KeepBlock();
    EXPECT_EQ(stream.KeptSlotAddress(1, 0), old);
    EXPECT_EQ(stream.KeptSlotAddress(2, 0), nullptr) << "not reserved in the kept block";

    // The next block: 64 bytes of vertex stage at 200000 (fits 262144)...
    stream.NextBlock();
    stream.Reserve(1, 64, 0);
    stream.FinishReservations();
    EXPECT_EQ(stream.BlockPosition(), 200000);
    const uint32_t base = stream.BaseOffset();
    Fill(stream.SlotAddress(1, 0), 90, 64);
    // ...then 100000 of fragment stage: 200000 + 100096 passes 262144.
    stream.Reserve(2, 100000, 1);
    stream.FinishReservations();
    EXPECT_EQ(stream.BlockPosition(), 0);
    EXPECT_EQ(stream.BaseOffset(), base + 0x40000u);
    EXPECT_TRUE(Holds(stream.SlotAddress(1, 0), 90, 64)) << "the vertex stage's bytes moved with the block";
    EXPECT_EQ(stream.SlotOffset(2, 1), 64);
    EXPECT_TRUE(Holds(stream.KeptSlotAddress(1, 0), 3, 48)) << "the kept block is where it was";
    stream.ForgetKeptBlock();
    EXPECT_EQ(stream.KeptSlotAddress(1, 0), nullptr);
}
