// Chunks of transient geometry named by handles: handles lapse with their
// frame, quads become triangle lists, ranges draw parts of a chunk; the
// bookkeeping on a recording device, the drawing on OpenGL ES.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "engine/core/memory/MemoryManager.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"

namespace
{
// The null device, keeping what reaches its buffers and its draws.
class RecordingDevice : public GfxDevice
{
public:
    // One entry stands for one drawn range, so a single DrawBuffers call with three ranges adds
    // three entries.
    struct Draw
    {
        bool indexed;
        // Byte offset of the first stream, or 0 when the draw passes no streams.
        uint32_t streamOffset;
        DrawBuffersRange range;
        // A copy of the caller's array, so a test can inspect it after the draw call has returned.
        std::vector<VertexStreamSource> streams;
    };
    // Holds the latest index upload only, since each new one replaces it.
    std::vector<uint16_t> lastIndices;
    std::vector<Draw> draws;

    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration*) override
    {
        // The range array is unpacked into one entry each, and every entry gets the full stream
        // list. A call with no ranges records nothing.
        for (int i = 0; i < rangeCount; ++i)
            draws.push_back({indexBuffer != nullptr, streamCount ? streams[0].offset : 0, ranges[i],
                             std::vector<VertexStreamSource>(streams, streams + streamCount)});
    }

protected:
    // Sizes arrive in bytes and the offset is not recorded, so a test sees what was uploaded but
    // not where it landed in the buffer.
    void UpdateBufferRange(GfxBuffer* buffer, uint32_t offset, uint32_t size, const void* data) override
    {
        // Vertex uploads must not touch lastIndices, or they would replace the indices a test is
        // about to compare.
        if (buffer->GetDesc().target != kGfxBufferTargetIndex)
            return;
        // Indices are 16 bits wide: 12 indices arrive as 24 bytes, and 24 / 2 gives the end of the
        // copy.
        lastIndices.assign(static_cast<const uint16_t*>(data), static_cast<const uint16_t*>(data) + size / 2);
    }
};

struct RecordingDeviceHolder
{
    // The holder owns the device. The label given here has to match the one in the destructor.
    RecordingDevice* device = NewWithLabel(RecordingDevice, kMemGfxDevice);
    ~RecordingDeviceHolder() { DeleteWithLabel(device, kMemGfxDevice); }
};
} // namespace

// Takes two chunks in one frame, then moves the frame on by one and checks that the old handle is
// refused and can be filled again.
TEST(DynamicVBOChunks, HandlesLapseWhenTheFrameEnds)
{
    RecordingDeviceHolder holder;
    DynamicVBO& vbo = holder.device->GetDynamicVBO();
    DynamicVBOChunkHandle a, b;
    ASSERT_TRUE(vbo.GetChunk(12, 3, 0, kPrimitiveTriangles, a));
    ASSERT_TRUE(vbo.GetChunk(12, 3, 0, kPrimitiveTriangles, b));
    EXPECT_TRUE(vbo.IsHandleValid(a));
    // Chunks of one frame are numbered in the order they are asked for.
    EXPECT_EQ(b.chunkIndex, a.chunkIndex + 1);
    EXPECT_NE(a.vertices, nullptr);
    // Saved now because the handle is reused below, and the second GetChunk overwrites its
    // frameId.
    const uint32_t frame = a.frameId;
    vbo.ReleaseChunk(a, 3, 0);
    // Nothing in the handle itself changes here. It becomes invalid because the device's frame has
    // moved past the one it was given in.
    holder.device->AdvanceDynamicVBOFrame(holder.device->GetDynamicVBOFrame() + 1);
    EXPECT_FALSE(vbo.IsHandleValid(a));
    ASSERT_TRUE(vbo.GetChunk(12, 3, 0, kPrimitiveTriangles, a));
    EXPECT_EQ(a.frameId, frame + 1) << "a lapsed handle gets a chunk of the new frame";
    // Numbering starts again in the new frame, so a chunk index means something only together with
    // its frameId.
    EXPECT_EQ(a.chunkIndex, 0);

    DynamicVBOChunkHandle empty;
    // A true result does not promise memory: with zero vertices and zero indices the call succeeds
    // and both pointers stay null.
    EXPECT_TRUE(vbo.GetChunk(20, 0, 0, kPrimitiveTriangles, empty)) << "nothing asked, nothing given";
    EXPECT_EQ(empty.vertices, nullptr);
    EXPECT_EQ(empty.indices, nullptr);
}

TEST(DynamicVBOChunks, QuadsBecomeTriangleLists)
{
    // Each quad a, b, c, d turns into the triangles a, b, c and a, c, d. For 7, 6, 5, 4 that is 7,
    // 6, 5 and 7, 5, 4.
    struct Case
    {
        const char* what;
        uint32_t vertices;
        std::vector<uint16_t> quadIndices; // empty: no indices
        std::vector<uint16_t> expected;
    } cases[] = {
        {"10 indices make 2 quads; the last 2 are dropped",
         8,
         {7, 6, 5, 4, 0, 1, 2, 3, 5, 5},
         {7, 6, 5, 7, 5, 4, 0, 1, 2, 0, 2, 3}},
        {"8 vertices without indices", 8, {}, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
    };
    for (const Case& c : cases)
    {
        // A new device for each case, so indices recorded by the previous case cannot satisfy this
        // one.
        RecordingDeviceHolder holder;
        DynamicVBO& vbo = holder.device->GetDynamicVBO();
        DynamicVBOChunkHandle h;
        const uint32_t indexCount = static_cast<uint32_t>(c.quadIndices.size());
        ASSERT_TRUE(vbo.GetChunk(12, c.vertices, indexCount, kPrimitiveQuads, h)) << c.what;
        // The caller writes plain quad indices, two bytes each. The list seen by the device after
        // the release is already triangles.
        if (indexCount)
            memcpy(h.indices, c.quadIndices.data(), indexCount * 2);
        // The release must come before the check, as the device's recorded indices are read
        // straight after it.
        vbo.ReleaseChunk(h, c.vertices, indexCount);
        EXPECT_EQ(holder.device->lastIndices, c.expected) << c.what;
        // After the release the chunk describes what will be drawn, not what was asked for: 10
        // quad indices, or 8 vertices with none, both end as 12 triangle indices.
        const DynamicVBOChunkInfo* info = vbo.GetChunkInfo(h, false);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->primitive, kPrimitiveTriangles) << c.what;
        EXPECT_EQ(info->indexCount, c.expected.size()) << c.what;
    }
}

TEST(DynamicVBOChunks, RangesDrawPartsOfTheChunk)
{
    RecordingDeviceHolder holder;
    DynamicVBO& vbo = holder.device->GetDynamicVBO();
    DynamicVBOChunkHandle h;
    ASSERT_TRUE(vbo.GetChunk(16, 6, 0, kPrimitiveTriangles, h));
    vbo.ReleaseChunk(h, 6, 0);
    // A null range array with count 0 means the whole chunk, here vertices 0 to 5.
    vbo.DrawChunk(h, 1, 1, nullptr, nullptr, 0);
    ASSERT_EQ(holder.device->draws.size(), 1u) << "no ranges: the whole chunk once";
    EXPECT_EQ(holder.device->draws[0].range.vertexCount, 6u);
    EXPECT_EQ(holder.device->draws[0].range.firstVertex, 0u);
    // The range gives its start in bytes: 3 * 16 = 48, and 48 / 16 makes firstVertex 3. The count
    // of 3 then reaches the chunk's end.
    const DynamicVBODrawRange fromThird{16, 3 * 16, 3, 0, 0};
    vbo.DrawChunk(h, 1, 1, nullptr, &fromThird, 1);
    // The recorder is not cleared between draws, so the new draw is the second entry.
    ASSERT_EQ(holder.device->draws.size(), 2u);
    EXPECT_EQ(holder.device->draws[1].range.firstVertex, 3u);
    EXPECT_EQ(holder.device->draws[1].range.vertexCount, 3u);

    DynamicVBOChunkHandle nothing;
    ASSERT_TRUE(vbo.GetChunk(16, 3, 3, kPrimitiveTriangles, nothing));
    // Three indices were reserved but the release reports 0 written, and the draw below must then
    // leave the recorded count at 2.
    vbo.ReleaseChunk(nothing, 3, 0);
    vbo.DrawChunk(nothing, 1, 1, nullptr, nullptr, 0);
    EXPECT_EQ(holder.device->draws.size(), 2u) << "indices asked for but none written: not drawn";
}

TEST(DynamicVBOChunks, ChannelsTheChunkLacksReadTheDevicesConstantStreams)
{
    // Channel bits: 1 position, 2 normal, 4 colour, 8 first texture
    // coordinates, 128 tangent. Constant stream kinds: 1 for the normal and
    // tangent, 0 for the colour; one stream of each, in channel order.
    struct Case
    {
        const char* what;
        uint32_t shaderChannels;
        uint32_t chunkChannels;
        // The constant streams expected after the chunk's own stream, in order. Empty means the
        // chunk's stream stands alone.
        std::vector<int> kinds;
    };
    // The channels to fill are those the shader reads and the chunk lacks. With 1 | 2 | 4 | 128
    // against 1, the normal brings in kind 1, the colour kind 0, and the tangent reuses kind 1,
    // giving {1, 0}.
    const Case cases[] = {
        {"everything present", 1 | 4, 1 | 4, {}},
        {"texture coordinates have no constant stream", 1 | 8, 1, {}},
        {"normal and tangent share one stream", 1 | 2 | 128, 1, {1}},
        {"normal, then colour", 1 | 2 | 4 | 128, 1, {1, 0}},
        {"colour only", 1 | 2 | 4, 1 | 2, {0}},
    };
    for (const Case& c : cases)
    {
        RecordingDeviceHolder holder;
        DynamicVBO& vbo = holder.device->GetDynamicVBO();
        DynamicVBOChunkHandle h;
        ASSERT_TRUE(vbo.GetChunk(16, 6, 0, kPrimitiveTriangles, h));
        vbo.ReleaseChunk(h, 6, 0);
        // From vertex 3, three vertices: the constant streams must reach vertex 6.
        const DynamicVBODrawRange fromThird{16, 3 * 16, 3, 0, 0};
        vbo.DrawChunk(h, c.shaderChannels, c.chunkChannels, nullptr, &fromThird, 1);
        ASSERT_EQ(holder.device->draws.size(), 1u) << c.what;
        const std::vector<VertexStreamSource>& streams = holder.device->draws[0].streams;
        // This has to stop the test on failure, because the loop below indexes the streams by the
        // expected count.
        ASSERT_EQ(streams.size(), 1 + c.kinds.size()) << c.what;
        EXPECT_EQ(streams[0].stride, 16u) << c.what;
        for (size_t i = 0; i < c.kinds.size(); ++i)
        {
            ASSERT_NE(streams[1 + i].buffer, nullptr) << c.what;
            // Asking for one vertex returns the buffer the draw already used, so the pointers can
            // be compared.
            EXPECT_EQ(streams[1 + i].buffer, holder.device->GetDefaultVertexStream(c.kinds[i], 1)) << c.what;
            EXPECT_EQ(streams[1 + i].stride, 8u) << c.what;
            EXPECT_EQ(streams[1 + i].offset, 0u) << c.what;
            // 6 vertices round up to 8 of 8 bytes (the range's 3 alone would give 4).
            EXPECT_EQ(streams[1 + i].buffer->GetSize(), 64u) << c.what;
        }
    }
}

// Draws two quads from one chunk, first a range covering the right one, then the whole chunk, and
// reads back a pixel inside each.
TEST(DynamicVBOChunks, AnIndexedRangeDrawsFromItsFirstVertexOnOpenGLES)
{
    GfxDeviceGLES* device = CreateTestDeviceGLES();
    if (!device)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    device->BeginFrame();
    SetPlainStates(*device);
    GpuProgram* program = MakeProgram(*device, kColoredShader);
    ASSERT_TRUE(program->IsSupported());
    device->SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), nullptr);
    // Black is neither quad's colour, so a pixel that nothing has drawn can be told apart from
    // both.
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1.0f, 0);

    // Two quads, left red and right green, as quads without indices.
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    std::array<TestVertex, 4> left = Quad(-1, -1, 0, 1, 0, red), right = Quad(0, -1, 1, 1, 0, green);
    DynamicVBO& vbo = device->GetDynamicVBO();
    DynamicVBOChunkHandle h;
    ASSERT_TRUE(vbo.GetChunk(sizeof(TestVertex), 8, 0, kPrimitiveQuads, h));
    // The quads lie back to back: left is vertices 0 to 3 and right is 4 to 7, which is why the
    // range below starts at 4 * sizeof(TestVertex).
    memcpy(h.vertices, left.data(), sizeof left);
    memcpy(static_cast<uint8_t*>(h.vertices) + sizeof left, right.data(), sizeof right);
    vbo.ReleaseChunk(h, 8, 0);
    // The first quad's six indices, counted from vertex 4: the right quad only.
    const DynamicVBODrawRange second{sizeof(TestVertex), 4 * sizeof(TestVertex), 4, 0, 6};
    // The range's indices 0, 1, 2, 0, 2, 3 are offset by 4 and so read vertices 4, 5, 6, 4, 6, 7.
    // The mask 0x0D is 1 | 4 | 8 for both shader and chunk, so no constant stream is needed.
    vbo.DrawChunk(h, 0x0D, 0x0D, device->GetVertexDeclaration(TestVertexLayout()), &second, 1);
    EXPECT_TRUE(Near(ReadPixel(*device, 48, 32), {0, 255, 0, 255})) << ToString(ReadPixel(*device, 48, 32));
    // Still the clear colour: had the start vertex been ignored, the left quad would have been
    // drawn here in red.
    EXPECT_TRUE(Near(ReadPixel(*device, 16, 32), {0, 0, 0, 255})) << ToString(ReadPixel(*device, 16, 32));
    // A released chunk can be drawn again in the same frame, this time without a range.
    vbo.DrawChunk(h, 0x0D, 0x0D, device->GetVertexDeclaration(TestVertexLayout()), nullptr, 0);
    EXPECT_TRUE(Near(ReadPixel(*device, 16, 32), {255, 0, 0, 255})) << "the whole chunk";

    device->DestroyGpuProgram(program);
    device->EndFrame();
    DestroyTestDeviceGLES(device);
}

namespace
{
// Three entries of different strides and an index-only one: every job
// writes its bytes as its own number, the index job 0, 1, 2, ...
struct EntryBlock
{
    GeometryJobEntry entries[4];
};
// Each job finds its entry by index in the shared block and writes only through that entry's
// pointers. Vertex bytes become index + 1, so entry 0 is filled with 1s.
void FillEntry(void* data, unsigned index)
{
    GeometryJobEntry& e = static_cast<EntryBlock*>(data)->entries[index];
    if (e.vertices)
        std::memset(e.vertices, int(index + 1), size_t(e.vertexCount) * e.vertexStride);
    // The pointer is tested in the loop condition, so an entry without indices writes none.
    for (uint32_t i = 0; e.indices && i < e.indexCount; ++i)
        e.indices[i] = uint16_t(i);
}
} // namespace

// Strides 36, 24 and 52 share the chunk in units of lcm = 936 bytes; the
// entries start at 0, 288 (8 x 36, a multiple of 24) and 780 (768 rounded
// up to a multiple of 52), 780 + 3 x 52 = 936 bytes: one vertex of the
// chunk. The index entry's 12 indices follow the second entry's 6.
TEST(DynamicVBOChunks, GeometryJobsShareOneChunkEachFromAMultipleOfItsStride)
{
    RecordingDeviceHolder holder;
    EntryBlock block;
    block.entries[0] = {nullptr, nullptr, 8, 0, 36, 0};
    block.entries[1] = {nullptr, nullptr, 20, 6, 24, 0};
    block.entries[2] = {nullptr, nullptr, 3, 0, 52, 0};
    // With no vertices and a stride of 1, this entry leaves the common multiple at 936.
    block.entries[3] = {nullptr, nullptr, 0, 12, 1, 0};
    DynamicVBOChunkHandle chunk;
    // The call fills in the pointers inside the block as well as the chunk handle. The jobs read
    // the block through its address, so it must stay alive until the draw below has completed
    // them.
    holder.device->ScheduleDynamicVBOGeometryJobs(&FillEntry, nullptr, nullptr, &block, 4, kPrimitiveTriangles, chunk);
    DynamicVBO& vbo = holder.device->GetDynamicVBO();
    ASSERT_TRUE(vbo.IsHandleValid(chunk));
    const uint8_t* base = static_cast<const uint8_t*>(chunk.vertices);
    EXPECT_EQ(block.entries[0].vertices, chunk.vertices);
    EXPECT_EQ(static_cast<const uint8_t*>(block.entries[1].vertices) - base, 288);
    EXPECT_EQ(static_cast<const uint8_t*>(block.entries[2].vertices) - base, 780);
    // An entry without vertices or without indices gets a null pointer for that part, which is
    // what FillEntry tests.
    EXPECT_EQ(block.entries[3].vertices, nullptr);
    EXPECT_EQ(block.entries[0].indices, nullptr);
    EXPECT_EQ(block.entries[1].indices, chunk.indices);
    EXPECT_EQ(block.entries[3].indices, chunk.indices + 6);
    const DynamicVBOChunkInfo* info = vbo.GetChunkInfo(chunk, false);
    ASSERT_NE(info, nullptr);
    // The chunk counts in units of the common multiple, so 936 bytes are one vertex here. The
    // indices simply add up: 6 + 12 = 18.
    EXPECT_EQ(info->stride, 936u);
    EXPECT_EQ(info->vertexCount, 1u);
    EXPECT_EQ(info->indexCount, 18u);
    // A draw completes the jobs and releases the chunk first: the indices
    // reach the buffer, the second entry's six, then the index entry's.
    vbo.DrawChunk(chunk, 0, 0, nullptr, nullptr, 0);
    EXPECT_EQ(holder.device->lastIndices,
              (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    ASSERT_EQ(holder.device->draws.size(), 1u);
    EXPECT_EQ(holder.device->draws[0].range.indexCount, 18u);
}
