// Compute buffers on the Metal device: storage from a ring of their own
// behind a 4-byte counter, their label and first contents, and CPU reads
// and writes that wait for the command buffer that last wrote them on the
// GPU.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/ComputeTypes.h"
#include "tests/Runtime/GfxDevice/metal/MetalTestDevice.h"

namespace mtl = plat::mtl;

namespace
{
CoreString KernelData(const std::string& source, uint32_t x, uint32_t y, uint32_t z)
{
    std::string data = source;
    for (uint32_t v : {x, y, z})
        data.append(reinterpret_cast<const char*>(&v), 4);
    CoreString out(kMemShader);
    out.assign(data.data(), data.size());
    return out;
}

// Entry i of the data becomes i x i + 1 (the counter sits in front).
const char* kSquaresKernel = R"(
#pragma orvex_function kernel computeMain
#pragma orvex_buffer Result 0
buffer Result { uint counter; uint values[]; };
void computeMain() { uint i = gl_GlobalInvocationID.x; values[i] = i * i + 1u; }
)";

ComputeResourceBindings WrittenBuffer(ComputeBufferID buffer, uint32_t index)
{
    ComputeResourceBindings b;
    b.outputCount = 1;
    b.outputBuffers[0] = buffer;
    b.outputUnits[0] = index;
    return b;
}

using MetalComputeBufferTest = MetalDeviceTest;
} // namespace

// A compute buffer is labelled with its id, starts zero-filled with its
// counter bytes in front of the data (never returned by a read), and only
// buffers of a counter kind take a counter value.
TEST_F(MetalComputeBufferTest, BuffersAreLabelledZeroFilledAndKeepTheirCounterApart)
{
    const ComputeBufferID plain = device().CreateComputeBuffer(16, 4, 0);
    const ComputeBufferID append = device().CreateComputeBuffer(16, 4, kComputeBufferAppend);
    ASSERT_NE(plain, 0u);
    ASSERT_NE(append, 0u);
    auto storage = [&](ComputeBufferID id)
    { return reinterpret_cast<mtl::Buffer*>(device().GetNativeComputeBufferPointer(id)); };
    ASSERT_NE(storage(plain), nullptr);
    EXPECT_EQ(storage(plain)->label(), "Compute_" + std::to_string(plain));
    EXPECT_EQ(storage(append)->label(), "Compute_" + std::to_string(append));
    EXPECT_EQ(storage(plain)->length(), 20u) << "16 data bytes after a 4-byte counter";

    uint32_t words[4] = {1, 1, 1, 1};
    device().GetComputeBufferData(plain, words, 16, 0);
    for (uint32_t w : words)
        EXPECT_EQ(w, 0u);

    // The counter goes in front of the data, for a counter kind only.
    device().SetComputeBufferCounterValue(append, 9);
    device().SetComputeBufferCounterValue(plain, 9);
    uint32_t counter = 0;
    std::memcpy(&counter, storage(append)->contents(), 4);
    EXPECT_EQ(counter, 9u);
    std::memcpy(&counter, storage(plain)->contents(), 4);
    EXPECT_EQ(counter, 0u) << "no counter: the value is ignored";
    device().GetComputeBufferData(append, words, 16, 0);
    EXPECT_EQ(words[0], 0u) << "a read starts at the data, past the counter";
    device().DestroyComputeBuffer(plain);
    device().DestroyComputeBuffer(append);
}

// Reads by position and length: inside the buffer, cut at its end, at the
// end (nothing), and of a buffer with a counter (whose bytes never come back).
TEST_F(MetalComputeBufferTest, AReadPastTheEndIsCutAtTheEnd)
{
    const uint8_t data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    struct Row
    {
        const char* name;
        uint32_t flags, position, length;
        std::vector<uint8_t> expected; // the destination afterwards (0xEE: untouched)
    };
    const Row rows[] = {
        {"inside", 0, 4, 4, {5, 6, 7, 8, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"running past the end", 0, 12, 8, {13, 14, 15, 16, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"at the end", 0, 16, 4, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"beyond the end", 0, 40, 4, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"with a counter, past the end", kComputeBufferCounter, 14, 8, {15, 16, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"with a counter, from the start", kComputeBufferCounter, 0, 2, {1, 2, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const ComputeBufferID id = device().CreateComputeBuffer(16, 4, row.flags);
        ASSERT_NE(id, 0u);
        device().SetComputeBufferData(id, data, sizeof data, 0);
        if (row.flags & kComputeBufferCounter)
            device().SetComputeBufferCounterValue(id, 0x77777777u);
        std::vector<uint8_t> destination(8, 0xEE);
        device().GetComputeBufferData(id, destination.data(), row.length, row.position);
        EXPECT_EQ(destination, row.expected);
        device().DestroyComputeBuffer(id);
    }
}

// A read after a kernel wrote the buffer commits the recording command
// buffer and waits for it to complete: while the platform holds its
// completion the read does not return, and once released it sees the
// kernel's values.
TEST_F(MetalComputeBufferTest, AReadAfterAGpuWriteWaitsForTheWritersCommandBuffer)
{
    ComputeProgramHandle squares = device().CreateComputeProgram(KernelData(kSquaresKernel, 64, 1, 1));
    ASSERT_TRUE(squares);
    const ComputeBufferID result = device().CreateComputeBuffer(256, 4, 0);
    ASSERT_NE(result, 0u);
    mtl::CommandBuffer* writer = device().CurrentCommandBuffer();
    ASSERT_NE(writer, nullptr);
    device().SetComputeProgram(squares);
    device().UpdateComputeResources(WrittenBuffer(result, 0));
    device().DispatchComputeProgram(squares, 1, 1, 1);
    EXPECT_EQ(writer->status(), mtl::CommandBufferStatus::Enqueued) << "still recording";

    mtl::SetCompletionHold(true);
    std::atomic<bool> done{false};
    std::vector<uint32_t> values(64, 0);
    std::thread reader(
        [&]
        {
            device().GetComputeBufferData(result, values.data(), 256, 0);
            done = true;
        });
    while (mtl::HeldCompletionCount() < 1)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load()) << "the read waits for the writer's completion";
    EXPECT_EQ(mtl::ReleaseHeldCompletions(1), 1u);
    reader.join();
    EXPECT_TRUE(done.load());
    mtl::SetCompletionHold(false);
    EXPECT_EQ(values[0], 1u);
    EXPECT_EQ(values[5], 26u);
    EXPECT_EQ(values[63], 3970u); // 63 x 63 + 1

    // Nothing wrote it since: a second read does not wait.
    mtl::SetCompletionHold(true);
    std::fill(values.begin(), values.end(), 0u);
    device().GetComputeBufferData(result, values.data(), 256, 0);
    EXPECT_EQ(mtl::HeldCompletionCount(), 0u);
    EXPECT_EQ(values[63], 3970u);
    mtl::SetCompletionHold(false);
    device().DestroyComputeProgram(squares);
    device().DestroyComputeBuffer(result);
}

// A write after a GPU write waits as well, and then goes into the storage
// the kernel's results are in (a partial write keeps the rest).
TEST_F(MetalComputeBufferTest, AWriteAfterAGpuWriteKeepsTheKernelsResults)
{
    ComputeProgramHandle squares = device().CreateComputeProgram(KernelData(kSquaresKernel, 64, 1, 1));
    ASSERT_TRUE(squares);
    const ComputeBufferID result = device().CreateComputeBuffer(256, 4, 0);
    device().SetComputeProgram(squares);
    device().UpdateComputeResources(WrittenBuffer(result, 0));
    device().DispatchComputeProgram(squares, 1, 1, 1);
    const uint32_t patch[2] = {70, 71};
    device().SetComputeBufferData(result, patch, sizeof patch, 8);
    std::vector<uint32_t> values(64, 0);
    device().GetComputeBufferData(result, values.data(), 256, 0);
    EXPECT_EQ(values[1], 2u);
    EXPECT_EQ(values[2], 70u);
    EXPECT_EQ(values[3], 71u);
    EXPECT_EQ(values[4], 17u);
    device().DestroyComputeProgram(squares);
    device().DestroyComputeBuffer(result);
}

// Asking for a compute buffer's native storage stamps it as in use by the
// frame being recorded: a write in that frame takes a fresh block rather
// than overwrite what the GPU may read, while storage the GPU is done with
// is written in place.
TEST_F(MetalComputeBufferTest, TheNativeStorageHandedOutIsNotOverwrittenInTheFrame)
{
    const ComputeBufferID id = device().CreateComputeBuffer(16, 4, 0);
    ASSERT_NE(id, 0u);
    const uint32_t words[4] = {5, 6, 7, 8};
    auto twoFrames = [&]
    {
        for (int frame = 0; frame < 2; ++frame)
        {
            device().EndFrame();
            device().PresentFrame(0);
        }
    };
    const uintptr_t first = device().GetNativeComputeBufferPointer(id);
    ASSERT_NE(first, 0u);
    twoFrames();
    device().SetComputeBufferData(id, words, sizeof words, 0);
    twoFrames();
    // The frames of the ask and of the write have completed: in place.
    const uintptr_t handed = device().GetNativeComputeBufferPointer(id);
    EXPECT_EQ(handed, first);
    device().SetComputeBufferData(id, words, sizeof words, 0);
    EXPECT_NE(device().GetNativeComputeBufferPointer(id), handed) << "handed out this frame: a fresh block";
    uint32_t read[4] = {};
    device().GetComputeBufferData(id, read, sizeof read, 0);
    EXPECT_EQ(read[2], 7u);
    device().DestroyComputeBuffer(id);
}

// A buffer a kernel only reads is not waited for: a CPU read or write of it
// leaves the recording command buffer alone. A buffer with a counter bound
// the same way is, for its counter: setting the counter commits the command
// buffer first.
TEST_F(MetalComputeBufferTest, OnlyWrittenBindingsAndCountersMakeTheCpuWait)
{
    ComputeProgramHandle squares = device().CreateComputeProgram(KernelData(kSquaresKernel, 64, 1, 1));
    ASSERT_TRUE(squares);
    const ComputeBufferID result = device().CreateComputeBuffer(256, 4, 0);
    const ComputeBufferID input = device().CreateComputeBuffer(16, 4, 0);
    const ComputeBufferID counted = device().CreateComputeBuffer(16, 4, kComputeBufferCounter);
    ASSERT_TRUE(result && input && counted);
    ASSERT_NE(device().CurrentCommandBuffer(), nullptr);
    // Held here, so its state can be asked after the device lets it go.
    const std::shared_ptr<mtl::CommandBuffer> writer = device().CurrentCommandBuffer()->shared_from_this();
    device().SetComputeProgram(squares);
    ComputeResourceBindings bindings = WrittenBuffer(result, 0);
    bindings.bufferCount = 2;
    bindings.buffers[0] = input;
    bindings.bufferBindings[0] = 1;
    bindings.buffers[1] = counted;
    bindings.bufferBindings[1] = 2;
    device().UpdateComputeResources(bindings);
    device().DispatchComputeProgram(squares, 1, 1, 1);

    uint32_t words[4] = {1, 2, 3, 4};
    device().SetComputeBufferData(input, words, sizeof words, 0);
    device().GetComputeBufferData(input, words, sizeof words, 0);
    device().GetComputeBufferData(counted, words, sizeof words, 0);
    EXPECT_EQ(writer->status(), mtl::CommandBufferStatus::Enqueued) << "read-only bindings: still recording";
    EXPECT_EQ(device().CurrentCommandBuffer(), writer.get());

    device().SetComputeBufferCounterValue(counted, 3);
    EXPECT_EQ(writer->status(), mtl::CommandBufferStatus::Completed) << "the counter's writer was waited for";
    device().DestroyComputeProgram(squares);
    device().DestroyComputeBuffer(result);
    device().DestroyComputeBuffer(input);
    device().DestroyComputeBuffer(counted);
}
