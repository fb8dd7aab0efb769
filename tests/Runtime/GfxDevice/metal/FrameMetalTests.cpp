// The Metal device's frame rhythm: command buffers from the shell's
// main-surface queue (and what a change of queue does), the present
// sequence that hands the frame to the shell and starts the next one, the
// frame slots each commit takes and gives back, and the frame's resources.
#include <string>
#include <vector>

#include "platform/mtl/Drawable.h"
#include "platform/quartzcore/Layer.h"
#include "tests/Runtime/GfxDevice/metal/MetalTestDevice.h"

namespace mtl = plat::mtl;

namespace
{
const float kRed[4] = {1, 0, 0, 1};

// The shell as the device sees it: a switchable main-surface queue, and
// the order of its frame calls.
struct Shell
{
    std::shared_ptr<mtl::CommandQueue> queue;
    std::vector<std::string> calls;
    // The command buffer the shell's present saw as the frame's.
    std::shared_ptr<mtl::CommandBuffer> presentedOn;
    GfxDeviceMetal* device = nullptr;
};
Shell* s_Shell = nullptr;

class MetalFrameTest : public MetalDeviceTest
{
protected:
    GfxDeviceShellHooks Hooks() override
    {
        GfxDeviceShellHooks hooks = MetalDeviceTest::Hooks();
        hooks.mainSurfaceCommandQueueMetal = []() -> void* { return s_Shell->queue.get(); };
        hooks.present = [](const void*)
        {
            s_Shell->calls.push_back("present");
            mtl::CommandBuffer* frame = s_Shell->device ? s_Shell->device->CurrentCommandBuffer() : nullptr;
            s_Shell->presentedOn = frame ? frame->shared_from_this() : nullptr;
        };
        hooks.frameStartMetal = [] { s_Shell->calls.push_back("start"); };
        hooks.frameEndMetal = [] { s_Shell->calls.push_back("end"); };
        return hooks;
    }
    void SetUp() override
    {
        s_Shell = new Shell();
        plat::frameworks::SetPresent({"Metal"});
        ASSERT_TRUE(plat::frameworks::Load("Metal"));
        m_MetalDevice = mtl::CreateSystemDefaultDevice();
        ASSERT_TRUE(m_MetalDevice);
        s_Shell->queue = m_MetalDevice->newCommandQueue();
        MetalDeviceTest::SetUp();
        s_Shell->device = m_Device;
    }
    void TearDown() override
    {
        MetalDeviceTest::TearDown();
        delete s_Shell;
        s_Shell = nullptr;
    }
    std::array<int, 4> Pixel(int x, int y) { return ReadPixel(device(), x, y); }
    std::shared_ptr<mtl::Device> m_MetalDevice;
};
} // namespace

// Command buffers come from the shell's queue. When the shell's queue
// changes between two pieces of work, the old queue's buffer is committed
// and the cached state invalidated before the new queue's buffer is made;
// without a queue no buffer results and the work is dropped.
TEST_F(MetalFrameTest, CommandBuffersComeFromTheShellsQueueAndAQueueChangeCommitsTheOld)
{
    mtl::CommandBuffer* first = device().CurrentCommandBuffer();
    ASSERT_NE(first, nullptr) << "the frame's start made one";
    EXPECT_EQ(first->commandQueue(), s_Shell->queue);
    EXPECT_EQ(first->status(), mtl::CommandBufferStatus::Enqueued);
    const std::shared_ptr<mtl::CommandBuffer> held = first->shared_from_this();
    device().Clear(kGfxClearColor, kRed, 1.0f, 0);
    device().SetInvertCulling(true);

    const std::shared_ptr<mtl::CommandQueue> old = s_Shell->queue;
    s_Shell->queue = m_MetalDevice->newCommandQueue();
    mtl::CommandBuffer* second = device().EnsureCommandBuffer();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->commandQueue(), s_Shell->queue);
    EXPECT_EQ(held->status(), mtl::CommandBufferStatus::Completed) << "the old queue's buffer went first";
    EXPECT_EQ(old->committedCount(), 1);
    EXPECT_FALSE(device().GetInvertCulling()) << "the cached state was invalidated";
    EXPECT_TRUE(Near(Pixel(8, 8), {255, 0, 0, 255})) << ToString(Pixel(8, 8));

    // No queue: nothing to record into, and the clear is dropped.
    device().FinishCommands();
    s_Shell->queue.reset();
    device().PresentFrame(0);
    EXPECT_EQ(device().CurrentCommandBuffer(), nullptr);
    EXPECT_EQ(device().EnsureCommandBuffer(), nullptr);
    const float green[4] = {0, 1, 0, 1};
    device().Clear(kGfxClearColor, green, 1.0f, 0);
    s_Shell->queue = m_MetalDevice->newCommandQueue();
    EXPECT_TRUE(Near(Pixel(8, 8), {255, 0, 0, 255})) << "the clear without a queue never ran";
}

// A present ends the pass, lets the shell present on the frame's command
// buffer, ends the shell's frame, commits, starts the shell's next frame and
// begins its back buffer: the frame number advances by one, a new command
// buffer is current, and the next frame's first pass clears the back buffer
// to opaque black (a pass that loaded would keep the red).
TEST_F(MetalFrameTest, APresentCommitsTheFrameTheShellPresentedOnAndTheNextFrameStartsCleared)
{
    EXPECT_EQ(s_Shell->calls, (std::vector<std::string>{"start"})) << "the first frame started at BeginFrame";
    device().Clear(kGfxClearColor, kRed, 1.0f, 0);
    const int32_t frame = device().FrameNumber();
    mtl::CommandBuffer* frameBuffer = device().CurrentCommandBuffer();
    device().EndFrame();
    device().PresentFrame(0);
    EXPECT_EQ(s_Shell->calls, (std::vector<std::string>{"start", "present", "end", "start"}));
    ASSERT_NE(s_Shell->presentedOn, nullptr);
    EXPECT_EQ(s_Shell->presentedOn.get(), frameBuffer) << "the shell presents on the frame's own buffer";
    EXPECT_EQ(s_Shell->presentedOn->status(), mtl::CommandBufferStatus::Completed);
    EXPECT_EQ(device().FrameNumber(), frame + 1);
    EXPECT_EQ(device().LastCompletedFrame(), frame) << "the frame's completion handler ran";
    ASSERT_NE(device().CurrentCommandBuffer(), nullptr);
    EXPECT_NE(device().CurrentCommandBuffer(), frameBuffer);
    EXPECT_EQ(device().CurrentCommandBuffer()->status(), mtl::CommandBufferStatus::Enqueued);

    // A BeginFrame after the present finds its frame begun already.
    device().BeginFrame();
    EXPECT_EQ(s_Shell->calls.size(), 4u);
    EXPECT_EQ(device().FrameNumber(), frame + 1);
    EXPECT_TRUE(Near(Pixel(8, 8), {0, 0, 0, 255})) << ToString(Pixel(8, 8));

    // Once cleared, later passes of the frame load what is there.
    device().Clear(kGfxClearColor, kRed, 1.0f, 0);
    device().Clear(kGfxClearDepth, kRed, 1.0f, 0);
    EXPECT_TRUE(Near(Pixel(8, 8), {255, 0, 0, 255})) << ToString(Pixel(8, 8));
}

// Every commit takes a frame slot and gives it back: through the completion
// handler of the frame's command buffer, or at once when the frame has no
// command buffer left (a flush committed it). A finish leaves an empty
// buffer current, which the next present commits with its handler.
TEST_F(MetalFrameTest, EveryPresentGivesItsFrameSlotBackOnceOrAtOnceWithoutABuffer)
{
    mtl::SetCompletionHold(true);
    const uint64_t completed = device().CompletedFrames();
    device().Clear(kGfxClearColor, kRed, 1.0f, 0);
    device().FlushCommands();
    EXPECT_EQ(device().CurrentCommandBuffer(), nullptr);
    EXPECT_EQ(mtl::HeldCompletionCount(), 1u);
    device().PresentFrame(0);
    EXPECT_EQ(device().CompletedFrames(), completed + 1) << "no buffer: the slot came back at once";
    EXPECT_EQ(mtl::HeldCompletionCount(), 1u);

    device().FinishCommands();
    mtl::CommandBuffer* fresh = device().CurrentCommandBuffer();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->recordedDraws(), 0u);
    const std::shared_ptr<mtl::CommandBuffer> kept = fresh->shared_from_this();
    device().PresentFrame(0);
    EXPECT_EQ(kept->status(), mtl::CommandBufferStatus::Committed) << "committed, its completion held";
    EXPECT_EQ(device().CompletedFrames(), completed + 1);
    // The flushed buffer, the one the finish committed, and the frame's.
    EXPECT_EQ(mtl::ReleaseHeldCompletions(8), 3u);
    EXPECT_EQ(device().CompletedFrames(), completed + 2) << "the handler gave the slot back";
}

// Only the frame's own command buffer advances the last completed frame: a
// buffer flushed in mid-frame that completes first leaves it where it was.
TEST_F(MetalFrameTest, AFlushedBufferCompletingFirstLeavesTheLastCompletedFrame)
{
    mtl::SetCompletionHold(true);
    const int32_t before = device().LastCompletedFrame();
    const int32_t frame = device().FrameNumber();
    device().Clear(kGfxClearColor, kRed, 1.0f, 0);
    device().FlushCommands();
    device().Clear(kGfxClearColor, kRed, 1.0f, 0);
    device().EndFrame();
    device().PresentFrame(0);
    ASSERT_EQ(mtl::HeldCompletionCount(), 2u) << "the flushed buffer and the frame's";
    EXPECT_EQ(mtl::ReleaseHeldCompletions(1), 1u);
    EXPECT_EQ(device().LastCompletedFrame(), before) << "the flushed buffer is not the frame";
    EXPECT_EQ(mtl::ReleaseHeldCompletions(1), 1u);
    EXPECT_EQ(device().LastCompletedFrame(), frame) << "the frame's own buffer completed";
}

// The frame's resources: the device ring measures its chunks per frame at
// each frame start (one chunk a frame: a reserve of three).
TEST_F(MetalFrameTest, EachFrameStartMeasuresTheDeviceRing)
{
    EXPECT_EQ(device().ScratchRing().TargetFree(), 0);
    size_t offset = 0;
    ASSERT_NE(device().Scratch(64, &offset), nullptr);
    device().PresentFrame(0);
    EXPECT_EQ(device().ScratchRing().TargetFree(), 3);
}
