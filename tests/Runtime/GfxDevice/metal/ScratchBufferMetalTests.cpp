// The scratch rings on their own: a host over the Metal stand-in's device
// whose frame clock the tests move by hand (frames advance, and the GPU
// "completes" frames when told), so every recycling rule shows directly.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Runtime/GfxDevice/metal/ScratchBufferMetal.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/mtl/Resources.h"

namespace
{
class ScratchBufferMetalTest : public ::testing::Test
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
    }
    void TearDown() override
    {
        m_Host.reset();
        m_Device.reset();
        plat::frameworks::SetPresent({"GameKit", "GameController"});
    }
    // The GPU finished every frame up to `frame`: memory stamped below it is free.
    void CompleteThrough(int32_t frame) { m_Host->FrameCompleted(frame + 1); }

    std::shared_ptr<plat::mtl::Device> m_Device;
    std::unique_ptr<MetalScratchHost> m_Host;
};

TEST_F(ScratchBufferMetalTest, OneFrameCarvesOneChunkAtAlignedOffsetsAndTheNextFrameTakesAnother)
{
    MetalScratchBuffer ring(*m_Host, 0, 1024, 16, 4);
    MetalBufferSlice a, b, c, d;
    uint8_t* pa = static_cast<uint8_t*>(ring.Allocate(100, &a, 0));
    uint8_t* pb = static_cast<uint8_t*>(ring.Allocate(10, &b, 256));
    uint8_t* pc = static_cast<uint8_t*>(ring.Allocate(8, &c, 0));
    ASSERT_TRUE(pa && pb && pc);
    EXPECT_EQ(a.offset, 0u);
    EXPECT_EQ(b.offset, 256u) << "100 rounded up to the alignment";
    EXPECT_EQ(c.offset, 266u);
    EXPECT_EQ(a.buffer, b.buffer);
    EXPECT_EQ(b.buffer, c.buffer);
    EXPECT_EQ(pb - pa, 256);
    EXPECT_EQ(a.buffer->length(), 1024u);
    EXPECT_EQ(a.buffer->label(), "ScratchBuffer0_0");
    EXPECT_EQ(a.frame, 0);

    // Room is left, but a chunk serves one frame only.
    m_Host->AdvanceFrame();
    ASSERT_TRUE(ring.Allocate(4, &d, 0));
    EXPECT_NE(d.buffer, a.buffer);
    EXPECT_EQ(d.offset, 0u);
    EXPECT_EQ(d.frame, 1);
    EXPECT_EQ(d.buffer->label(), "ScratchBuffer0_1");
    EXPECT_EQ(ring.FreeCount(), 1u);
}

TEST_F(ScratchBufferMetalTest, LargeRequestsGetPowerOfTwoChunks)
{
    struct Case
    {
        uint32_t minimum, request, length;
    };
    // 5 MiB on the device ring's 4 MiB gives 8 MiB; the minimum itself stays.
    const Case cases[] = {
        {0x400000, 5u << 20, 8u << 20}, {0x400000, 0x400000, 0x400000}, {1024, 1500, 2048}, {1024, 1, 1024}};
    for (const Case& c : cases)
    {
        MetalScratchBuffer ring(*m_Host, 1, c.minimum, 16, 4);
        MetalBufferSlice s;
        ASSERT_TRUE(ring.Allocate(c.request, &s, 0));
        EXPECT_EQ(s.buffer->length(), c.length) << c.request;
        EXPECT_EQ(s.buffer->label(), "ScratchBuffer1_0");
    }
}

TEST_F(ScratchBufferMetalTest, CompletedChunksAreRecycledAndAFullFreeListRenewsItsOldest)
{
    // No target measured yet: the oldest free chunk is taken back as soon
    // as the GPU completed its frame.
    {
        MetalScratchBuffer ring(*m_Host, 0, 256, 16, 4);
        MetalBufferSlice first, again;
        ring.Allocate(16, &first, 0);
        m_Host->AdvanceFrame();
        CompleteThrough(0);
        ring.Allocate(16, &again, 0);
        EXPECT_EQ(again.buffer, first.buffer);
        EXPECT_EQ(again.offset, 0u) << "a recycled chunk starts empty";
        EXPECT_EQ(ring.FreeCount(), 0u);
    }
    // At most two free and nothing completed: the third frame's chunk is
    // the oldest record with a new buffer (serial 2).
    MetalScratchBuffer ring(*m_Host, 0, 256, 2, 1);
    MetalBufferSlice s0, s1, s2;
    ring.Allocate(16, &s0, 0);
    m_Host->AdvanceFrame();
    ring.Allocate(16, &s1, 0);
    EXPECT_NE(s1.buffer, s0.buffer);
    m_Host->AdvanceFrame();
    ring.Allocate(16, &s2, 0);
    EXPECT_NE(s2.buffer, s0.buffer);
    EXPECT_NE(s2.buffer, s1.buffer);
    EXPECT_EQ(s2.buffer->label(), "ScratchBuffer0_2");
    ASSERT_EQ(ring.FreeCount(), 1u);
    EXPECT_EQ(ring.FreeList().front()->buffer, s1.buffer);
}

// One chunk a frame: the average is 1 and the target three free chunks.
// Eight frames leave seven free chunks; once the GPU completed them, the
// sixtieth frame's trim frees (7 - 1) / 3 = 2 of them (a third of the
// reusable ones), leaving five.
TEST_F(ScratchBufferMetalTest, TrimmingFreesAThirdOfTheCompletedChunksEverySixtyFrames)
{
    MetalScratchBuffer ring(*m_Host, 0, 256, 16, 1);
    for (int frame = 0; frame < 8; ++frame)
    {
        ring.OnNewFrame();
        MetalBufferSlice s;
        ASSERT_TRUE(ring.Allocate(16, &s, 0));
        m_Host->AdvanceFrame();
    }
    EXPECT_EQ(ring.FreeCount(), 7u);
    CompleteThrough(m_Host->FrameNumber());
    // OnNewFrame ran 8 times (the first with nothing to sample); 51 more
    // frames reach the sixtieth call.
    for (int frame = 0; frame < 51; ++frame)
    {
        ring.OnNewFrame();
        EXPECT_EQ(ring.FreeCount(), 7u) << "no trim before the sixtieth frame";
        m_Host->AdvanceFrame();
    }
    EXPECT_EQ(ring.TargetFree(), 3);
    ring.OnNewFrame();
    EXPECT_EQ(ring.FreeCount(), 5u);
}

TEST_F(ScratchBufferMetalTest, AChunkStillInFlightOutlivesItsRingInTheDeferredQueue)
{
    {
        MetalScratchBuffer ring(*m_Host, 1, 256, 1, 1);
        ring.Allocate(16, nullptr, 0);
    }
    ASSERT_EQ(m_Host->DeferredCount(), 1u);
    // Completed, but the purge runs only on multiples of ten.
    for (int i = 0; i < 3; ++i)
        m_Host->AdvanceFrame();
    CompleteThrough(2);
    m_Host->PurgeDeferredChunks(false);
    EXPECT_EQ(m_Host->DeferredCount(), 1u);
    for (int i = 3; i < 10; ++i)
        m_Host->AdvanceFrame();
    m_Host->PurgeDeferredChunks(false);
    EXPECT_EQ(m_Host->DeferredCount(), 0u);

    // A ring destroyed after its frame completed releases the chunk at once.
    {
        MetalScratchBuffer ring(*m_Host, 1, 256, 1, 1);
        ring.Allocate(16, nullptr, 0);
        CompleteThrough(m_Host->FrameNumber());
    }
    EXPECT_EQ(m_Host->DeferredCount(), 0u);
}
} // namespace
