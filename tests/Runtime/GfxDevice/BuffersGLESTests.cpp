// Pooled GL buffers and constant buffers on llvmpipe: GL buffer creations
// and data uploads are counted through the swappable resolver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "platform/eagl/GlLoader.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"

namespace
{
struct BufferCalls
{
    int genBuffers = 0;
    int bufferData = 0;
    int bufferSubData = 0;
    // Vertex-buffer storage made, and the size last asked for.
    int arrayBufferData = 0;
    GLsizeiptr lastArraySize = 0;
};
BufferCalls g_Calls;
PFNGLGENBUFFERSPROC g_GenBuffers = nullptr;
PFNGLBUFFERDATAPROC g_BufferData = nullptr;
PFNGLBUFFERSUBDATAPROC g_BufferSubData = nullptr;
PFNGLMAPBUFFERRANGEPROC g_MapBufferRange = nullptr;
// Mapped ranges: offset, length, access bits.
struct MappedRange
{
    GLintptr offset;
    GLsizeiptr length;
    GLbitfield access;
};
std::vector<MappedRange> g_Maps;

void GL_APIENTRY CountGenBuffers(GLsizei n, GLuint* names)
{
    g_Calls.genBuffers += n;
    g_GenBuffers(n, names);
}
void GL_APIENTRY CountBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    ++g_Calls.bufferData;
    if (target == GL_ARRAY_BUFFER)
    {
        ++g_Calls.arrayBufferData;
        g_Calls.lastArraySize = size;
    }
    g_BufferData(target, size, data, usage);
}
void GL_APIENTRY CountBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    ++g_Calls.bufferSubData;
    g_BufferSubData(target, offset, size, data);
}

void* GL_APIENTRY RecordMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    g_Maps.push_back({offset, length, access});
    return g_MapBufferRange(target, offset, length, access);
}

// The entry points the suite counts (or fakes).
const GlProcHook kCounted[] = {
    {"glGenBuffers", WrapInto<g_GenBuffers, &CountGenBuffers>},
    {"glBufferData", WrapInto<g_BufferData, &CountBufferData>},
    {"glBufferSubData", WrapInto<g_BufferSubData, &CountBufferSubData>},
    {"glMapBufferRange", WrapInto<g_MapBufferRange, &RecordMapBufferRange>},
};

class BuffersGLESTest : public GLESDeviceTest
{
protected:
    GLProcResolver Resolver() override { return HookedResolver<kCounted>; }
    void SetUpDevice() override { g_Calls = BufferCalls(); }
    // Frames complete by a fixed lag (as without fence syncs): deterministic.
    DataBufferPoolGLES& PoolWithoutFences()
    {
        GetGfxCaps().gles.hasFenceSync = false;
        return DataBufferPoolGLES::Get();
    }
};

TEST_F(BuffersGLESTest, AcquireReusesByKindAndSizeOnlyAfterTheUsingFrameCompletes)
{
    DataBufferPoolGLES& pool = PoolWithoutFences();
    struct Case
    {
        const char* what;
        uint64_t releasedSize;
        int releasedKind;
        int framesAfterRelease;
        uint64_t requestedSize;
        int requestedKind;
        bool reused;
    };
    // Completion trails the current frame by four frames without fences.
    // Each case has sizes of its own, so buffers left free by earlier cases never fit it.
    const Case cases[] = {
        {"same size, five frames later", 100, kDataBufferVertexStatic, 5, 100, kDataBufferVertexStatic, true},
        {"same size, still in flight", 1000, kDataBufferVertexStatic, 1, 1000, kDataBufferVertexStatic, false},
        {"larger request than any free", 10000, kDataBufferVertexStatic, 5, 20000, kDataBufferVertexStatic, false},
        {"free one over half again too big", 200000, kDataBufferVertexStatic, 5, 100000, kDataBufferVertexStatic,
         false},
        {"free one within half again", 1400000, kDataBufferIndexStatic, 5, 1000000, kDataBufferIndexStatic, true},
        {"other kind", 3000000, kDataBufferVertexStatic, 5, 3000000, kDataBufferIndexStatic, false},
        {"compute needs an exact size", 120, kDataBufferCompute, 5, 100, kDataBufferCompute, false},
    };
    for (const Case& c : cases)
    {
        DataBufferGLES* first = pool.Acquire(c.releasedSize, c.releasedKind, false);
        first->Upload(0, first->GetSize(), nullptr);
        first->MarkUsed();
        first->Release();
        for (int f = 0; f < c.framesAfterRelease; ++f)
            pool.EndFrame();
        DataBufferGLES* second = pool.Acquire(c.requestedSize, c.requestedKind, false);
        EXPECT_EQ(second == first, c.reused) << c.what;
        second->Release();
    }
}

TEST_F(BuffersGLESTest, NewBuffersHaveAFloorExceptComputeAndAWholeFirstUploadIsOneBufferData)
{
    DataBufferPoolGLES& pool = PoolWithoutFences();
    DataBufferGLES* small = pool.Acquire(10, kDataBufferVertexDynamic, false);
    DataBufferGLES* compute = pool.Acquire(10, kDataBufferCompute, false);
    EXPECT_EQ(small->GetSize(), 64u);
    EXPECT_EQ(compute->GetSize(), 10u);
    EXPECT_EQ(small->GetUsageHint(), GLenum(GL_DYNAMIC_DRAW));

    DataBufferGLES* b = pool.Acquire(256, kDataBufferVertexStatic, false);
    uint8_t bytes[256];
    for (int i = 0; i < 256; ++i)
        bytes[i] = uint8_t(i);
    g_Calls = BufferCalls();
    b->Upload(0, 256, bytes);
    EXPECT_EQ(g_Calls.genBuffers, 1);
    EXPECT_EQ(g_Calls.bufferData, 1);
    EXPECT_EQ(g_Calls.bufferSubData, 0);
    // A partial write into existing storage is a sub-data upload only.
    b->Upload(16, 8, bytes);
    EXPECT_EQ(g_Calls.bufferData, 1);
    EXPECT_EQ(g_Calls.bufferSubData, 1);
    // Read back through a mapping: bytes 16..23 are now 0..7.
    const uint8_t* mapped = static_cast<const uint8_t*>(b->Map(0, 256, GL_MAP_READ_BIT));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped[15], 15);
    EXPECT_EQ(mapped[16], 0);
    EXPECT_EQ(mapped[23], 7);
    EXPECT_EQ(mapped[24], 24);
    const uint32_t writtenBefore = b->GetFrameWritten();
    pool.EndFrame();
    b->Unmap();
    EXPECT_EQ(b->GetFrameWritten(), writtenBefore) << "a read-only mapping is not a write";

    // A cleared buffer reads back as zeros.
    DataBufferGLES* cleared = pool.Acquire(32, kDataBufferCompute, true);
    const uint8_t* zeros = static_cast<const uint8_t*>(cleared->Map(0, 32, GL_MAP_READ_BIT));
    ASSERT_NE(zeros, nullptr);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(zeros[i], 0) << i;
    cleared->Unmap();
    for (DataBufferGLES* d : {small, compute, b, cleared})
        d->Release();
}

TEST_F(BuffersGLESTest, IdleFreeBuffersAreTrimmedSoonerTheLargerTheyAre)
{
    DataBufferPoolGLES& pool = PoolWithoutFences();
    ASSERT_EQ(pool.GetCurrentFrame(), 4u);
    DataBufferGLES* large = pool.Acquire(1 << 20, kDataBufferVertexStatic, false);
    DataBufferGLES* small = pool.Acquire(1024, kDataBufferIndexStatic, false);
    for (DataBufferGLES* b : {large, small})
    {
        b->Upload(0, b->GetSize(), nullptr);
        b->MarkUsed(); // last used in frame 4
        b->Release();
    }
    // Idle frames plus min(size / 6000, 50) reaching 59 deletes: 1 MB after 9
    // idle frames, so at the trim of frame 20 (not 10); 1 KB (0.17) after 59,
    // so at the trim of frame 70 (not 60).
    const struct
    {
        uint32_t frame;
        size_t free;
    } expected[] = {{10, 2}, {20, 1}, {60, 1}, {70, 0}};
    for (const auto& e : expected)
    {
        while (pool.GetCurrentFrame() < e.frame)
            pool.EndFrame();
        EXPECT_EQ(pool.GetFreeCount(), e.free) << "at frame " << e.frame;
    }
}

TEST_F(BuffersGLESTest, DeviceBuffersWrittenWhileInFlightAreReplacedAndRecycledLater)
{
    PoolWithoutFences();
    device().BeginFrame();
    SetPlainStates(device());
    GpuProgram* program = Program(kColoredShader);
    device().SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), nullptr);
    device().Clear(kGfxClearColor, kBlack, 1.0f, 0);

    static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    const auto left = Quad(-1, -1, 0, 1, 0, kRed);
    const auto right = Quad(0, -1, 1, 1, 0, kGreen);
    GfxBuffer* vb = device().CreateBuffer(
        GfxBufferDesc{uint32_t(sizeof left), kGfxBufferTargetVertex, kGfxBufferModeDynamic, sizeof(TestVertex)},
        left.data());
    GfxBuffer* ib = device().CreateBuffer(
        GfxBufferDesc{sizeof kIndices, kGfxBufferTargetIndex, kGfxBufferModeImmutable, 2}, kIndices);
    VertexStreamSource stream{vb, sizeof(TestVertex), 0};
    DrawBuffersRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    auto draw = [&]
    { device().DrawBuffers(ib, &stream, 1, &range, 1, device().GetVertexDeclaration(TestVertexLayout())); };
    draw();
    // The vertex buffer was drawn from this frame: the update goes to a fresh GL buffer.
    g_Calls = BufferCalls();
    device().UpdateBuffer(vb, right.data());
    EXPECT_EQ(g_Calls.genBuffers, 1);
    draw();
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), {255, 0, 0, 255})) << ToString(ReadPixel(device(), 16, 32));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), {0, 255, 0, 255})) << ToString(ReadPixel(device(), 48, 32));

    // Four frames later the first GL buffer is complete and free: updates
    // alternate between the two without making more.
    for (int f = 0; f < 5; ++f)
    {
        device().EndFrame();
        device().BeginFrame();
    }
    g_Calls = BufferCalls();
    for (int f = 0; f < 12; ++f)
    {
        draw();
        device().UpdateBuffer(vb, (f % 2) ? left.data() : right.data());
        for (int e = 0; e < 5; ++e)
        {
            device().EndFrame();
            device().BeginFrame();
        }
    }
    EXPECT_EQ(g_Calls.genBuffers, 0);
    device().DeleteBuffer(vb);
    device().DeleteBuffer(ib);
}

// A write of size 0 opens the buffer from its offset to its end.
TEST_F(BuffersGLESTest, AWriteOfSizeZeroReachesTheEndOfTheBuffer)
{
    const std::vector<uint8_t> zeros(1000, 0);
    GfxBuffer* b =
        device().CreateBuffer(GfxBufferDesc{1000, kGfxBufferTargetVertex, kGfxBufferModeDynamic, 4}, zeros.data());
    ASSERT_NE(b, nullptr);
    uint8_t* w = static_cast<uint8_t*>(device().BeginBufferWrite(b, 100, 0));
    ASSERT_NE(w, nullptr);
    std::memset(w, 7, 900);
    device().EndBufferWrite(b, 900);
    GLESApi& api = device().GetApi();
    const GLuint name = static_cast<BufferGLES*>(b)->GetName();
    const auto* bytes =
        static_cast<const uint8_t*>(api.MapBufferRange(name, kGLBindingCopyWrite, 0, 1000, GL_MAP_READ_BIT));
    ASSERT_NE(bytes, nullptr);
    const std::vector<uint8_t> got(bytes, bytes + 1000);
    api.UnmapBuffer(name, kGLBindingCopyWrite);
    EXPECT_EQ(std::count(got.begin(), got.begin() + 100, 0), 100) << "before the offset";
    EXPECT_EQ(std::count(got.begin() + 100, got.end(), 7), 900) << "from the offset to the end";
    device().DeleteBuffer(b);
}

// With mapped ranges, a dynamic write maps its range invalidated and
// unsynchronised on storage the GPU is done with; a streamed buffer's later
// writes in a frame append to the same storage; other buffers are not
// opened. Without mapping every write goes through a CPU copy.
// Vertex data of the fourth mode has its storage reserved when the storage
// is obtained, so its first upload is a sub-data write into it; other modes
// make their storage with the data in one call.
TEST_F(BuffersGLESTest, FourthModeVertexBuffersReserveTheirStorageAtOnce)
{
    struct Row
    {
        const char* name;
        uint32_t mode, size;
        int bufferData, bufferSubData;
    } rows[] = {
        {"static", kGfxBufferModeImmutable, 1000, 1, 0},
        {"fourth mode", 3, 1100, 1, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> bytes(row.size, 7);
        g_Calls = BufferCalls();
        GfxBuffer* b =
            device().CreateBuffer(GfxBufferDesc{row.size, kGfxBufferTargetVertex, row.mode, 4}, bytes.data());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(g_Calls.bufferData, row.bufferData);
        EXPECT_EQ(g_Calls.bufferSubData, row.bufferSubData);
        device().DeleteBuffer(b);
    }
}

// Without mapped ranges a write goes through the buffer's staging copy of
// its whole size, at the write's offset; ending it uploads the written
// bytes at that offset. A static buffer drops the copy afterwards, a
// dynamic one keeps it for its next write.
TEST_F(BuffersGLESTest, WritesWithoutMappingGoThroughTheBuffersStagingCopy)
{
    const bool mapping = GetGfxCaps().gles.hasMapBufferRange;
    GetGfxCaps().gles.hasMapBufferRange = false;
    struct Row
    {
        const char* name;
        uint32_t mode;
        size_t stagingAfter;
    } rows[] = {
        {"static", kGfxBufferModeImmutable, 0},
        {"dynamic", kGfxBufferModeDynamic, 1000},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        auto* b = static_cast<BufferGLES*>(
            device().CreateBuffer(GfxBufferDesc{1000, kGfxBufferTargetVertex, row.mode, 4}, nullptr));
        ASSERT_NE(b, nullptr);
        // Size 0 at offset 100: the 900 bytes to the end.
        auto* p = static_cast<uint8_t*>(device().BeginBufferWrite(b, 100, 0));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(b->staging.size(), 1000u);
        EXPECT_EQ(p, b->staging.data() + 100);
        std::memset(p, 9, 900);
        g_Calls = BufferCalls();
        device().EndBufferWrite(b, 900);
        EXPECT_EQ(g_Calls.bufferSubData, 1) << "one upload of the written bytes";
        EXPECT_EQ(b->staging.size(), row.stagingAfter);
        device().DeleteBuffer(b);
    }
    GetGfxCaps().gles.hasMapBufferRange = mapping;
}

TEST_F(BuffersGLESTest, UploadsAreCountedPerBufferKindWithTheirBytes)
{
    // The same traffic with mapped writes and through the CPU copy: a vertex
    // buffer made with 64 bytes, an index buffer made empty then updated
    // whole (32 bytes), a 16-byte write of which 12 bytes are written, and
    // a write that ends with nothing written.
    const bool mapping = GetGfxCaps().gles.hasMapBufferRange;
    for (const bool mapped : {true, false})
    {
        if (mapped && !mapping)
            continue;
        SCOPED_TRACE(mapped ? "mapped writes" : "CPU-copy writes");
        GetGfxCaps().gles.hasMapBufferRange = mapped;
        device().ResetFrameStats();
        uint8_t bytes[64] = {};
        GfxBuffer* vertices =
            device().CreateBuffer(GfxBufferDesc{64, kGfxBufferTargetVertex, kGfxBufferModeDynamic, 4}, bytes);
        GfxBuffer* indices =
            device().CreateBuffer(GfxBufferDesc{32, kGfxBufferTargetIndex, kGfxBufferModeDynamic, 2}, nullptr);
        device().UpdateBuffer(indices, bytes);
        void* p = device().BeginBufferWrite(vertices, 0, 16);
        ASSERT_NE(p, nullptr);
        std::memset(p, 7, 12);
        device().EndBufferWrite(vertices, 12);
        p = device().BeginBufferWrite(vertices, 16, 16);
        ASSERT_NE(p, nullptr);
        device().EndBufferWrite(vertices, 0);
        const GfxDeviceFrameStats& stats = device().GetFrameStats();
        EXPECT_EQ(stats.vertexBufferUploads, 2u);
        EXPECT_EQ(stats.vertexBufferUploadBytes, 64u + 12u);
        EXPECT_EQ(stats.indexBufferUploads, 1u);
        EXPECT_EQ(stats.indexBufferUploadBytes, 32u);
        device().ResetFrameStats();
        EXPECT_EQ(device().GetFrameStats().vertexBufferUploads, 0u) << "a per-frame count";
        device().DeleteBuffer(vertices);
        device().DeleteBuffer(indices);
    }
    GetGfxCaps().gles.hasMapBufferRange = mapping;
}

TEST_F(BuffersGLESTest, WritesMapByTheBuffersUsageMode)
{
    if (!GetGfxCaps().gles.hasMapBufferRange)
        GTEST_SKIP() << "no mapped buffer ranges";
    PoolWithoutFences();
    const GLbitfield kDynamic = 0x3A, kStreamed = 0x32; // write|invalidate buffer|flush explicit|unsynchronized
    auto make = [&](uint32_t mode)
    {
        return static_cast<BufferGLES*>(
            device().CreateBuffer(GfxBufferDesc{1024, kGfxBufferTargetVertex, mode, 4}, nullptr));
    };
    auto write = [&](BufferGLES* b, uint32_t offset, uint32_t size)
    {
        void* p = device().BeginBufferWrite(b, offset, size);
        if (p)
        {
            std::memset(p, 1, size ? size : 1024 - offset);
            device().EndBufferWrite(b, size ? size : 1024 - offset);
        }
        return p != nullptr;
    };

    // Dynamic: the range from the offset to the end when no size is given.
    BufferGLES* dynamic = make(kGfxBufferModeDynamic);
    g_Maps.clear();
    EXPECT_TRUE(write(dynamic, 100, 0));
    ASSERT_EQ(g_Maps.size(), 1u);
    EXPECT_EQ(g_Maps[0].offset, 100);
    EXPECT_EQ(g_Maps[0].length, 924);
    EXPECT_EQ(g_Maps[0].access, kDynamic);
    // Not used by a draw since: the same storage; marked used: fresh storage.
    const DataBufferGLES* first = dynamic->data;
    EXPECT_TRUE(write(dynamic, 0, 64));
    EXPECT_EQ(dynamic->data, first) << "idle storage is written again";
    dynamic->MarkUsed();
    EXPECT_TRUE(write(dynamic, 0, 64));
    EXPECT_NE(dynamic->data, first) << "storage the GPU may read is replaced";

    // Streamed: three writes in a frame share one storage, unsynchronised.
    BufferGLES* streamed = make(2);
    g_Maps.clear();
    const DataBufferGLES* storage = nullptr;
    for (uint32_t offset : {0u, 256u, 512u})
    {
        EXPECT_TRUE(write(streamed, offset, 256));
        if (!storage)
            storage = streamed->data;
        EXPECT_EQ(streamed->data, storage) << "offset " << offset;
        streamed->MarkUsed();
    }
    ASSERT_EQ(g_Maps.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(g_Maps[i].access, kStreamed);
        EXPECT_EQ(g_Maps[i].offset, GLintptr(256 * i));
    }

    // Static: nothing is opened.
    BufferGLES* immutable = make(kGfxBufferModeImmutable);
    g_Maps.clear();
    EXPECT_FALSE(write(immutable, 0, 64));
    EXPECT_TRUE(g_Maps.empty());

    // Without mapping the static buffer is written through a CPU copy.
    GetGfxCaps().gles.hasMapBufferRange = false;
    EXPECT_TRUE(write(immutable, 0, 64));
    EXPECT_TRUE(g_Maps.empty());
    GetGfxCaps().gles.hasMapBufferRange = true;
    for (BufferGLES* b : {dynamic, streamed, immutable})
        device().DeleteBuffer(b);
}

// The device's dynamic vertex buffer is a ring of at least 1 MiB; chunks
// start on 16-byte boundaries. With frames completing four frames late (no
// fence syncs), a chunk may go over bytes written four or more frames before.
// Each case writes chunks of a quarter of that ring (7281 vertices of 36
// bytes: 262,116 bytes, the next chunk 262,128 on) and counts the times the
// ring is given fresh storage. Every frame's last quad must show its own
// colour, whichever bytes it went to.
TEST_F(BuffersGLESTest, DynamicChunksGoOverBytesOfFinishedFramesAndGrowTheRingOnlyWhenTheyCannot)
{
    struct Case
    {
        const char* what;
        int frames;
        int chunksPerFrame;
        uint32_t verticesPerChunk;
        int storages;
        GLsizeiptr lastSize;
    };
    const Case cases[] = {
        // Four chunks fill the ring; the fifth (frame 4) goes over frame 0's,
        // which has finished by then, and so on: the first storage lasts.
        {"one chunk a frame", 16, 1, 7281, 1, 1 << 20},
        // Frame 2 would go over frame 0's bytes, still in use: 2 MiB, which
        // holds four frames, and frame 6 goes over frame 2's, finished.
        {"two chunks a frame", 16, 2, 7281, 2, 2 << 20},
        // The fifth chunk of the frame would go over the frame's first.
        {"five chunks in one frame", 1, 5, 7281, 2, 2 << 20},
        // 1,908,000 bytes: the ring starts at twice its least size.
        {"a chunk larger than the ring", 1, 1, 53000, 1, 2 << 20},
    };
    static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    const float* colors[3] = {kRed, kGreen, kBlack};
    for (const Case& c : cases)
    {
        // A device of its own per case: the ring starts empty.
        ASSERT_NE(StartDevice(), nullptr);
        PoolWithoutFences();
        g_Calls = BufferCalls();
        GpuProgram* program = Program(kColoredShader);
        DynamicVBO& vbo = device().GetDynamicVBO();
        std::vector<TestVertex> vertices(c.verticesPerChunk);
        for (int f = 0; f < c.frames; ++f)
        {
            device().BeginFrame();
            SetPlainStates(device());
            device().SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), nullptr);
            device().Clear(kGfxClearColor, kBlack, 1.0f, 0);
            int k = 0;
            for (int chunk = 0; chunk < c.chunksPerFrame; ++chunk)
            {
                k = (f * c.chunksPerFrame + chunk) % 3;
                const auto quad = Quad(-1, -1, 1, 1, 0, colors[k]);
                std::copy(quad.begin(), quad.end(), vertices.begin());
                void* v = nullptr;
                uint16_t* i = nullptr;
                ASSERT_TRUE(vbo.GetChunk(sizeof(TestVertex), c.verticesPerChunk, 6, kPrimitiveTriangles, &v, &i));
                std::memcpy(v, vertices.data(), vertices.size() * sizeof(TestVertex));
                std::memcpy(i, kIndices, sizeof kIndices);
                vbo.ReleaseChunk(c.verticesPerChunk, 6);
                vbo.DrawChunk(TestVertexLayout());
            }
            const std::array<int, 4> expected = {k == 0 ? 255 : 0, k == 1 ? 255 : 0, 0, 255};
            EXPECT_TRUE(Near(ReadPixel(device(), 32, 32), expected))
                << c.what << ", frame " << f << ": " << ToString(ReadPixel(device(), 32, 32));
            device().EndFrame();
        }
        EXPECT_EQ(g_Calls.arrayBufferData, c.storages) << c.what;
        EXPECT_EQ(g_Calls.lastArraySize, c.lastSize) << c.what;
    }
}

// What a chunk was given and did not write is the next chunk's: chunks that
// write a little of much asked-for space share the first storage.
TEST_F(BuffersGLESTest, DynamicChunksTakeOnlyWhatWasWrittenOfThem)
{
    PoolWithoutFences();
    g_Calls = BufferCalls();
    GpuProgram* program = Program(kColoredShader);
    DynamicVBO& vbo = device().GetDynamicVBO();
    static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    device().BeginFrame();
    SetPlainStates(device());
    device().SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), nullptr);
    // 100 chunks of 25,000 asked vertices (900,000 bytes each) that write 4:
    // 100 x 144 bytes written, in a ring of 1 MiB.
    for (int n = 0; n < 100; ++n)
    {
        const auto quad = Quad(-1, -1, 1, 1, 0, (n % 2) ? kGreen : kRed);
        void* v = nullptr;
        uint16_t* i = nullptr;
        ASSERT_TRUE(vbo.GetChunk(sizeof(TestVertex), 25000, 6, kPrimitiveTriangles, &v, &i));
        std::memcpy(v, quad.data(), sizeof(TestVertex) * 4);
        std::memcpy(i, kIndices, sizeof kIndices);
        vbo.ReleaseChunk(4, 6);
        vbo.DrawChunk(TestVertexLayout());
    }
    EXPECT_TRUE(Near(ReadPixel(device(), 32, 32), {0, 255, 0, 255})) << ToString(ReadPixel(device(), 32, 32));
    device().EndFrame();
    EXPECT_EQ(g_Calls.arrayBufferData, 1);
}

const char* kBlockShader = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
layout(std140) uniform PerDraw { vec4 _Offset; mat4 _Scale; };
void main() { gl_Position = _Scale * in_POSITION0 + _Offset; }
#endif
#ifdef FRAGMENT
precision highp float;
layout(std140) uniform Tint { float _Pad; vec4 _Colors[2]; };
out vec4 fragColor;
void main() { fragColor = _Colors[0] + _Colors[1]; }
#endif
)";

TEST_F(BuffersGLESTest, UniformBlocksAreFedFromConstantBuffersKeptByNameAndSize)
{
    device().BeginFrame();
    SetPlainStates(device());
    device().Clear(kGfxClearColor, kBlack, 1.0f, 0);
    GpuProgram* program = Program(kBlockShader);
    ASSERT_TRUE(program->IsSupported());
    GlslGpuProgramGLES* glsl = static_cast<GlslGpuProgramGLES*>(program);
    // std140: PerDraw is a vec4 and a mat4 (80 bytes); Tint a float padded to 16 and two vec4 (48 bytes).
    ASSERT_EQ(glsl->GetUniformBlocks().size(), 2u);
    ConstantBuffersGLES& buffers = device().GetConstantBuffers();
    EXPECT_GE(buffers.Find(FastPropertyName("PerDraw").index, 80), 0);
    const int tint = buffers.Find(FastPropertyName("Tint").index, 48);
    ASSERT_GE(tint, 0);

    ShaderPropertySheet sheet;
    const float offset[4] = {0.5f, 0.0f, 0.0f, 0.0f};
    float scale[16] = {};
    scale[0] = scale[5] = scale[10] = scale[15] = 0.5f;
    sheet.SetVector(FastPropertyName("_Offset"), offset);
    sheet.SetMatrix(FastPropertyName("_Scale"), scale);
    const float colors[8] = {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    sheet.SetArray(FastPropertyName("_Colors"), ShaderPropertySheet::kVector, colors, 2);
    device().SetShaders(program, &glsl->GetParameters(), &sheet);
    // The element of index 1 sits 16 bytes after element 0, which sits after the padded float.
    float second[4];
    std::memcpy(second, buffers.GetContents(tint) + 32, sizeof second);
    EXPECT_EQ(second[2], 1.0f);
    // The full-target quad, halved and moved right, covers x from 0 to 1 in clip space.
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
    EXPECT_FALSE(buffers.IsDirty(tint));
    EXPECT_TRUE(Near(ReadPixel(device(), 40, 32), {128, 0, 255, 255})) << ToString(ReadPixel(device(), 40, 32));
    EXPECT_TRUE(Near(ReadPixel(device(), 8, 32), {0, 0, 0, 255})) << ToString(ReadPixel(device(), 8, 32));

    // The same values again leave the buffers clean: nothing is uploaded.
    device().SetShaders(program, &glsl->GetParameters(), &sheet);
    EXPECT_FALSE(buffers.IsDirty(tint));
}

// A block's members are listed in that block, sorted into floats, vectors
// and matrices; the object-to-world matrix in a block fills its builtin slot
// (keyed by the block) and reaches the block at each draw.
TEST_F(BuffersGLESTest, BlockMembersAreListedInTheirBlockAndTheWorldMatrixInItsSlot)
{
    const char* source = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
layout(std140) uniform PerDraw { mat4 orvex_ObjectToWorld; mat4 _Scale; vec4 _Offset; };
void main() { gl_Position = orvex_ObjectToWorld * (_Scale * in_POSITION0 + _Offset); }
#endif
#ifdef FRAGMENT
precision highp float;
layout(std140) uniform Tint { vec4 _Colors[2]; float _Pad; };
uniform vec4 _Loose;
out vec4 fragColor;
void main() { fragColor = _Colors[0] + _Colors[1] + _Loose; }
#endif
)";
    device().BeginFrame();
    SetPlainStates(device());
    device().Clear(kGfxClearColor, kBlack, 1.0f, 0);
    GpuProgram* program = Program(source);
    ASSERT_TRUE(program->IsSupported());
    GlslGpuProgramGLES* glsl = static_cast<GlslGpuProgramGLES*>(program);
    const GpuProgramParameters& params = glsl->GetParameters();
    ASSERT_EQ(params.GetValueParams().size(), 1u) << "only _Loose is loose";
    EXPECT_EQ(params.GetValueParams()[0].nameId, FastPropertyName("_Loose").index);
    const GpuProgramParameters::ConstantBufferInfo* perDraw = nullptr;
    const GpuProgramParameters::ConstantBufferInfo* tint = nullptr;
    for (const auto& b : params.GetConstantBuffers())
        (b.nameId == FastPropertyName("PerDraw").index ? perDraw : tint) = &b;
    ASSERT_TRUE(perDraw && tint);
    // PerDraw: the vector, then the matrix; the world matrix is in no list.
    ASSERT_EQ(perDraw->values.size(), 2u);
    EXPECT_EQ(perDraw->values[0].nameId, FastPropertyName("_Offset").index);
    EXPECT_EQ(perDraw->values[0].index, 128) << "std140: two matrices before it";
    EXPECT_EQ(perDraw->values[1].nameId, FastPropertyName("_Scale").index);
    EXPECT_EQ(perDraw->values[1].index, 64);
    EXPECT_EQ(perDraw->floatCount, 0);
    EXPECT_EQ(perDraw->vectorCount, 1);
    EXPECT_EQ(perDraw->matrixCount, 1);
    // Tint: the float first, then the vector array.
    ASSERT_EQ(tint->values.size(), 2u);
    EXPECT_EQ(tint->values[0].nameId, FastPropertyName("_Pad").index);
    EXPECT_EQ(tint->values[1].nameId, FastPropertyName("_Colors").index);
    EXPECT_EQ(tint->values[1].arraySize, 2);
    EXPECT_EQ(tint->floatCount, 1);
    EXPECT_EQ(tint->vectorCount, 1);
    // Loose: 20 + 4; PerDraw (144 bytes): 20 + 68 + 4; Tint: 8 + (4 + 2 x 16) + 4;
    // 20 per block and the closing 12.
    EXPECT_EQ(params.GetValuesSize(), 24 + 92 + 48 + 2 * 20 + 12);
    const GpuProgramParameters::BuiltinMatrixParam& world = params.GetBuiltinMatrixParam(kBuiltinObjectToWorld);
    EXPECT_EQ(world.index, 0);
    EXPECT_EQ(world.rows, 4);
    EXPECT_EQ(world.cols, 4);
    EXPECT_EQ(world.blockKey, int32_t((uint32_t(FastPropertyName("PerDraw").index) & 0xFFFFu) | (144u << 16)));

    // Drawn: the world matrix moves the halved quad right by a half.
    ShaderPropertySheet sheet;
    float scale[16] = {};
    scale[0] = scale[5] = scale[10] = scale[15] = 0.5f;
    const float offset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float colors[8] = {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f};
    const float loose[4] = {0.0f, 0.0f, 0.5f, 1.0f};
    sheet.SetMatrix(FastPropertyName("_Scale"), scale);
    sheet.SetVector(FastPropertyName("_Offset"), offset);
    sheet.SetArray(FastPropertyName("_Colors"), ShaderPropertySheet::kVector, colors, 2);
    sheet.SetVector(FastPropertyName("_Loose"), loose);
    Matrix4x4f move = Matrix4x4f::identity;
    move.m_Data[12] = 0.5f;
    device().SetWorldMatrix(move);
    device().SetShaders(program, &params, &sheet);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
    // The quad covers clip x from 0 to 1: the right half of the target.
    EXPECT_TRUE(Near(ReadPixel(device(), 50, 32), {128, 0, 255, 255})) << ToString(ReadPixel(device(), 50, 32));
    EXPECT_TRUE(Near(ReadPixel(device(), 12, 32), {0, 0, 0, 255})) << ToString(ReadPixel(device(), 12, 32));
    device().SetWorldMatrix(Matrix4x4f::identity);
}

TEST_F(BuffersGLESTest, ConstantBufferSetKeysUploadsAndStereoLinks)
{
    ConstantBuffersGLES set;
    const int a = set.Create(7, 16, nullptr);
    EXPECT_EQ(set.Create(7, 16, nullptr), a);
    const int b = set.Create(7, 32, nullptr);
    EXPECT_NE(b, a);
    EXPECT_EQ(set.Find(8, 16), -1);

    // Unbound (binding -1) buffers are uploaded when dirty but not bound.
    const float one = 1.0f;
    set.Update(a, 4, &one, 4);
    set.Apply(2, false);
    EXPECT_FALSE(set.IsDirty(a));
    EXPECT_NE(set.GetGLBuffer(a), 0u);
    set.Update(a, 4, &one, 4);
    EXPECT_FALSE(set.IsDirty(a)) << "an equal 4-byte value";
    // Writes past the end are cut at the end.
    const float four[4] = {2, 2, 2, 2};
    set.Update(a, 12, four, 16);
    float last = 0;
    std::memcpy(&last, set.GetContents(a) + 12, 4);
    EXPECT_EQ(last, 2.0f);

    // Eye 1 of a linked buffer binds the second eye's GL buffer at the linked buffer's index.
    const int eye0 = set.Create(20, 16, nullptr);
    const int eye1 = set.Create(21, 16, nullptr);
    const int linked = set.Create(22, 16, nullptr);
    ASSERT_TRUE(set.Link(20, 21, 22, 16));
    EXPECT_FALSE(set.Link(20, 21, 23, 16)) << "the linked buffer must exist";
    set.SetBindIndex(22, 3, 16);
    auto getIndexed = reinterpret_cast<PFNGLGETINTEGERI_VPROC>(plat::eagl::GetGlProcAddress("glGetIntegeri_v", 3));
    ASSERT_NE(getIndexed, nullptr);
    GLint bound = 0;
    set.Apply(1, false);
    getIndexed(GL_UNIFORM_BUFFER_BINDING, 3, &bound);
    EXPECT_EQ(GLuint(bound), set.GetGLBuffer(eye1));
    set.Apply(0, false);
    getIndexed(GL_UNIFORM_BUFFER_BINDING, 3, &bound);
    EXPECT_EQ(GLuint(bound), set.GetGLBuffer(eye0));
    set.Apply(2, false);
    getIndexed(GL_UNIFORM_BUFFER_BINDING, 3, &bound);
    EXPECT_EQ(GLuint(bound), set.GetGLBuffer(linked));
    set.Clear();
    EXPECT_EQ(set.GetCount(), 0u);
}
} // namespace
