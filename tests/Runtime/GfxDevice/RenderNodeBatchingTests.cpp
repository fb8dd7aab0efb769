// Runs of render nodes drawn instanced, as a dynamic batch and one by one
// give the same pixels; the batch helpers' index and layout rules.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderNodeBatching.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"

namespace
{
// Places a vertex by its node's own world matrix and then by the view-projection. The matrix is a
// single uniform, so nodes drawn with it one by one need it set anew for each draw.
const char* kPerNodeShader = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
out vec4 v_color;
void main() { gl_Position = orvex_MatrixVP * orvex_ObjectToWorld * in_POSITION0; v_color = in_COLOR0; }
#endif
)" GLESTEST_COLOR_FRAGMENT;

// Takes the world matrix from an array indexed by gl_InstanceID. The array has 8 entries, so a
// draw with this program must not have more than 8 instances; the test's maxInstances of 8 is that
// limit.
const char* kInstancedShader = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
uniform mat4 orvex_ObjectToWorldArray[8];
uniform mat4 orvex_MatrixVP;
out vec4 v_color;
void main() { gl_Position = orvex_MatrixVP * orvex_ObjectToWorldArray[gl_InstanceID] * in_POSITION0; v_color = in_COLOR0; }
#endif
)" GLESTEST_COLOR_FRAGMENT;

// Draw functions are plain function pointers and get no device passed in, so the fixture leaves
// its device here for DrawNodeMesh.
GfxDevice* g_Device = nullptr;

// The nodes' own draw function, used where a node is not merged. It sets no world matrix: that has
// to be in place before the call, or the quad would land on another node's spot.
void DrawNodeMesh(const BatchRenderNode* nodes, uint32_t index, uint32_t, uint32_t)
{
    const RenderNodeMesh& mesh = *nodes[index].mesh;
    VertexStreamSource stream{mesh.vertexBuffer, mesh.stride, 0};
    DrawBuffersRange range;
    range.indexCount = mesh.indexCount;
    range.vertexCount = mesh.vertexCount;
    g_Device->DrawBuffers(mesh.indexBuffer, &stream, 1, &range, 1, g_Device->GetVertexDeclaration(mesh.layout));
}

// Holds one quad mesh shared by four nodes that differ in nothing but their position. Since mesh,
// buffers and colours are the same, any difference between two rendered frames must come from the
// way the run was drawn.
class RenderNodeBatchingTest : public GLESFrameTest
{
protected:
    void SetUpDevice() override
    {
        g_Device = m_Device;
        m_Device->SetProjectionMatrix(Matrix4x4f::identity);
        m_Device->SetViewMatrix(Matrix4x4f::identity);
        // One small quad, each corner its own colour.
        const float white[4] = {1, 1, 1, 1};
        m_Vertices = Quad(-0.2f, -0.2f, 0.2f, 0.2f, 0, white);
        const float corners[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
        // Overwrites the white given to Quad. Copying 16 bytes from r onwards relies on the four
        // colour components being consecutive floats in TestVertex.
        for (int i = 0; i < 4; ++i)
            std::memcpy(&m_Vertices[size_t(i)].r, corners[i], sizeof corners[i]);
        m_Mesh.stride = sizeof(TestVertex);
        m_Mesh.vertexCount = 4;
        m_Mesh.indexCount = 6;
        m_Mesh.layout = TestVertexLayout();
        // The mesh keeps CPU pointers next to its GPU buffers: dynamic batching transforms the
        // vertices on the CPU, while DrawNodeMesh uses the buffers. The pointers are not copies,
        // so m_Vertices must stay alive and in place as long as the mesh is used.
        m_Mesh.vertexData = reinterpret_cast<const uint8_t*>(m_Vertices.data());
        m_Mesh.indexData = kIndices;
        m_Mesh.batchableLayout = IsVertexLayoutBatchable(m_Mesh.layout);
        m_Mesh.vertexBuffer = m_Device->CreateBuffer(
            GfxBufferDesc{sizeof(TestVertex) * 4, kGfxBufferTargetVertex, kGfxBufferModeImmutable, sizeof(TestVertex)},
            m_Vertices.data());
        m_Mesh.indexBuffer = m_Device->CreateBuffer(
            GfxBufferDesc{sizeof kIndices, kGfxBufferTargetIndex, kGfxBufferModeImmutable, 2}, kIndices);
        // A quad reaches 0.2 from its centre, so along each axis the quads cover -0.7 to -0.3 and
        // 0.3 to 0.7. They never overlap, which keeps the order of drawing out of the result.
        const float centres[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
        for (int i = 0; i < 4; ++i)
        {
            BatchRenderNode& node = m_Nodes[i];
            node.worldMatrix = Matrix4x4f::identity;
            node.worldMatrix.Get(0, 3) = centres[i][0];
            node.worldMatrix.Get(1, 3) = centres[i][1];
            node.mesh = &m_Mesh;
            node.drawFunction = DrawNodeMesh;
            // Entry i names node i, so the run goes through the nodes in order.
            m_Entries[i].nodeIndex = uint32_t(i);
        }
        m_PerNode = Program(kPerNodeShader);
        m_Instanced = Program(kInstancedShader);
    }
    void TearDownDevice() override
    {
        m_Device->DeleteBuffer(m_Mesh.vertexBuffer);
        m_Device->DeleteBuffer(m_Mesh.indexBuffer);
    }
    static const GpuProgramParameters* Params(GpuProgram* p)
    {
        // The downcast requires a program of the GLES back-end, which is what this fixture's
        // device makes.
        return &static_cast<GlslGpuProgramGLES*>(p)->GetParameters();
    }
    // Draws the run one way and returns the frame and the draws it took.
    std::vector<uint8_t> Render(bool dynamic, const BatchInstancing* instancing, uint32_t* draws)
    {
        const float black[4] = {0, 0, 0, 1};
        m_Device->Clear(kGfxClearAll, black, 1.0f, 0);
        // The choice of program must match the way of drawing: the instanced one reads the matrix
        // array, the other the single matrix.
        GpuProgram* program = instancing ? m_Instanced : m_PerNode;
        m_Device->SetShaders(program, Params(program), nullptr);
        BatchRun run;
        run.entries = m_Entries;
        run.count = 4;
        run.dynamicBatching = dynamic;
        run.instancing = instancing;
        // The statistic keeps growing over the frame and several renders share one frame, so the
        // draws of this run are the difference between after and before.
        const uint32_t before = m_Device->GetFrameStats().drawCalls;
        // One bit per channel. The mask names the position and the colour, the two inputs both
        // vertex shaders read.
        const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
        DrawBatchedRenderNodes(*m_Device, m_Nodes, run, channels);
        *draws = m_Device->GetFrameStats().drawCalls - before;
        std::vector<uint8_t> pixels(kBackBufferSize * kBackBufferSize * 4);
        m_Device->CaptureScreenshot(0, 0, kBackBufferSize, kBackBufferSize, pixels.data());
        return pixels;
    }

    // Two triangles over the corners 0 to 3, sharing the diagonal from 0 to 2.
    static constexpr uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    std::array<TestVertex, 4> m_Vertices;
    RenderNodeMesh m_Mesh;
    BatchRenderNode m_Nodes[4];
    BatchEntry m_Entries[4];
    GpuProgram* m_PerNode = nullptr;
    GpuProgram* m_Instanced = nullptr;
};

// Counts pixels, not channels: the first channel that is off by more than 2 counts the pixel and
// ends the look at it. A difference of 2 passes as rounding, 3 does not. Both images must have the
// same size, because the loop runs over the length of the first.
int DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int differing = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        for (size_t c = 0; c < 4; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 2)
            {
                ++differing;
                break;
            }
    return differing;
}

// The frame drawn one by one is the reference for the others. The draw counts are checked along
// with the pixels, because equal pixels alone would not show that any merging took place.
TEST_F(RenderNodeBatchingTest, InstancedDynamicBatchAndOneByOneGiveTheSamePixels)
{
    ASSERT_TRUE(m_PerNode->IsSupported());
    ASSERT_TRUE(m_Instanced->IsSupported());
    uint32_t singleDraws = 0, dynamicDraws = 0, instancedDraws = 0;
    const std::vector<uint8_t> single = Render(false, nullptr, &singleDraws);
    const std::vector<uint8_t> dynamic = Render(true, nullptr, &dynamicDraws);
    BatchInstancing instancing;
    instancing.maxInstances = 8;
    const std::vector<uint8_t> instanced = Render(false, &instancing, &instancedDraws);
    EXPECT_EQ(singleDraws, 4u);
    EXPECT_EQ(dynamicDraws, 1u);
    EXPECT_EQ(instancedDraws, 1u);
    // The four quads are there: a corner of the first and the centre of the last.
    auto at = [&](const std::vector<uint8_t>& p, int x, int y)
    {
        const uint8_t* q = &p[size_t(y * kBackBufferSize + x) * 4];
        return std::array<int, 4>{q[0], q[1], q[2], q[3]};
    };
    // Two probes into the reference frame. Without them, frames that are black throughout would
    // compare as equal and the test would pass with nothing drawn.
    EXPECT_FALSE(Near(at(single, 16, 16), {0, 0, 0, 255})) << "a quad at the lower left";
    EXPECT_TRUE(Near(at(single, 32, 32), {0, 0, 0, 255})) << "nothing between the quads";
    EXPECT_EQ(DifferingPixels(single, dynamic), 0);
    EXPECT_EQ(DifferingPixels(single, instanced), 0);

    // Two instances per draw: two draws, the same pixels.
    instancing.maxInstances = 2;
    uint32_t pairs = 0;
    EXPECT_EQ(DifferingPixels(single, Render(false, &instancing, &pairs)), 0);
    // Four nodes at no more than two instances per draw make 4 / 2 = 2 draws.
    EXPECT_EQ(pairs, 2u);
    // A mirrored node is never batched: it and its neighbours go one by one.
    m_Nodes[1].transformType = 4;
    uint32_t split = 0;
    Render(true, nullptr, &split);
    // Node 1 cannot join a batch, so node 0 is left without a partner as well. That makes 1 + 1 +
    // 1 = 3 draws.
    EXPECT_EQ(split, 3u) << "node 0 alone, node 1 alone, nodes 2 and 3 batched";
}

// Keeps every DrawBuffers with its records, the batching mode and world
// matrix it was made with.
class DrawLogDevice final : public GfxDevice
{
public:
    // The ranges are copied into a vector, since the caller's array need not live beyond the call.
    struct Draw
    {
        GfxBuffer* indexBuffer;
        std::vector<DrawBuffersRange> records;
        int batchingMode;
        float worldX;
    };
    std::vector<Draw> draws;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource*, int, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration*) override
    {
        // Batching mode and world matrix are read during the draw, because they are device state
        // that changes between draws; the mode is back at 0 when the run is over. Element 12 is
        // the x translation, by which the tests recognise a node.
        draws.push_back(Draw{indexBuffer, std::vector<DrawBuffersRange>(ranges, ranges + rangeCount), GetBatchingMode(),
                             GetWorldMatrix().m_Data[12]});
    }
};

// Seven entries must come out as three draws. Two things are checked: where one draw ends and the
// next begins, and which index ranges inside a draw are joined into one record.
TEST(RenderNodeBatchingHelpers, StaticBatchNodesOfOneRootShareADrawAndJoinContiguousRanges)
{
    // Two combined meshes standing for two static batch roots; the buffers are
    // only compared, never read.
    alignas(8) static uint8_t bufferBytes[4][8];
    GfxBuffer* vertices = reinterpret_cast<GfxBuffer*>(bufferBytes[0]);
    GfxBuffer* indices = reinterpret_cast<GfxBuffer*>(bufferBytes[1]);
    GfxBuffer* otherIndices = reinterpret_cast<GfxBuffer*>(bufferBytes[2]);
    //                      first  count topo  firstV  verts triFirst triCount
    const RenderNodeSubMesh subMeshes[] = {
        {0, 6, kPrimitiveTriangles, 0, 4, 0, 6},    // 0
        {12, 6, kPrimitiveTriangles, 4, 4, 12, 6},  // 1: right after 0 (0 + 2 x 6)
        {24, 3, kPrimitiveTriangles, 8, 3, 24, 3},  // 2: right after 1
        {48, 6, kPrimitiveTriangles, 20, 5, 48, 6}, // 3: a gap before it
        {200, 8, kPrimitiveQuads, 30, 8, 100, 12},  // 4: quads, drawn as triangles
        {216, 8, kPrimitiveQuads, 38, 8, 124, 12},  // 5: its triangles follow 4's (100 + 2 x 12)
    };
    RenderNodeMesh combined;
    combined.vertexBuffer = vertices;
    combined.indexBuffer = indices;
    combined.layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    combined.stride = 12;
    combined.vertexCount = 64;
    combined.indexCount = 300;
    combined.subMeshes = subMeshes;
    combined.subMeshCount = 6;
    // The copy shares vertices and sub-meshes with the first mesh and differs in its index buffer,
    // so the buffer seen in a draw tells which mesh it came from.
    RenderNodeMesh other = combined;
    other.indexBuffer = otherIndices;

    BatchRenderNode nodes[6];
    for (int n = 0; n < 6; ++n)
    {
        nodes[n].mesh = n == 5 ? &other : &combined;
        nodes[n].staticBatch = true;
        nodes[n].staticBatchRoot = n == 5 ? 2 : 1;
        nodes[n].worldMatrix = Matrix4x4f::identity;
        // The x translation is the node number plus one. The values 1, 5 and 6 expected below thus
        // name nodes 0, 4 and 5 as the first of their draws.
        nodes[n].worldMatrix.m_Data[12] = float(n + 1);
    }
    // Pairs of node and sub-mesh index. Node 4 appears twice, with both quad ranges. The last
    // entry asks for sub-mesh 9 of a mesh that has 6, which must be brought down to the last one,
    // 5.
    const BatchEntry entries[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {4, 5}, {5, 9}};
    BatchRun run;
    run.entries = entries;
    run.count = 7;
    DrawLogDevice device;
    DrawBatchedRenderNodes(device, nodes, run, 1u);

    // Root 1's triangle ranges, then its quad ranges (another topology ends
    // the first batch), then root 2.
    ASSERT_EQ(device.draws.size(), 3u);
    struct Expected
    {
        int32_t topology;
        uint32_t firstByte, indexCount, firstVertex, vertexCount;
    };
    struct ExpectedDraw
    {
        GfxBuffer* indexBuffer;
        float worldX; // the first node's world matrix
        std::vector<Expected> records;
    };
    // In the first draw, ranges 0 to 2 take 6 + 6 + 3 = 15 indices and end at byte 30, so range 3
    // at byte 48 needs its own record. The quad ranges give 12 + 12 = 24 triangle indices from
    // byte 100 and the vertices from 30 up to 46, which is 16.
    const ExpectedDraw expected[] = {
        {indices,
         1.0f,
         {
             {kPrimitiveTriangles, 0, 15, 0, 11}, // ranges 0, 1 and 2 as one
             {kPrimitiveTriangles, 48, 6, 20, 5}, // range 3 after the gap
         }},
        {indices, 5.0f, {{kPrimitiveTriangles, 100, 24, 30, 16}}},     // both quad ranges as triangles, joined
        {otherIndices, 6.0f, {{kPrimitiveTriangles, 124, 12, 38, 8}}}, // sub-mesh 9 is the last one
    };
    for (size_t d = 0; d < 3; ++d)
    {
        SCOPED_TRACE(d);
        const DrawLogDevice::Draw& draw = device.draws[d];
        EXPECT_EQ(draw.indexBuffer, expected[d].indexBuffer);
        EXPECT_EQ(draw.batchingMode, 1);
        EXPECT_EQ(draw.worldX, expected[d].worldX);
        ASSERT_EQ(draw.records.size(), expected[d].records.size());
        for (size_t r = 0; r < draw.records.size(); ++r)
        {
            SCOPED_TRACE(r);
            const Expected& e = expected[d].records[r];
            EXPECT_EQ(draw.records[r].topology, e.topology);
            EXPECT_EQ(draw.records[r].firstIndexByte, e.firstByte);
            EXPECT_EQ(draw.records[r].indexCount, e.indexCount);
            EXPECT_EQ(draw.records[r].baseVertex, 0);
            EXPECT_EQ(draw.records[r].firstVertex, e.firstVertex);
            EXPECT_EQ(draw.records[r].vertexCount, e.vertexCount);
            EXPECT_EQ(draw.records[r].instanceCount, 0u);
        }
    }
    // The mode has to be reset after the run, or later draws of the device would still count as
    // batched.
    EXPECT_EQ(device.GetBatchingMode(), 0);
}

// Strips are joined by repeating the previous strip's last index and the new strip's first, which
// gives triangles without area. An odd number of indices gets its last one repeated, because the
// winding alternates along a strip and the next one must start on an even position.
TEST(RenderNodeBatchingHelpers, StripIndicesGetDegenerateJoins)
{
    struct Case
    {
        std::vector<uint16_t> source;
        uint32_t byteOffset; // the indices copied start here
        uint32_t firstVertex, baseVertex;
        bool strip;
        std::vector<uint16_t> expected; // after a previous index 7
    };
    // An output index is source - firstVertex + baseVertex. In the second case 10 to 13 become 4
    // to 7, led by the join 7, 4. In the fourth the base vertex is 0, so there is nothing before
    // it to join. In the last one the byte offset 4 skips the indices 90 and 91.
    const std::vector<Case> cases = {
        {{0, 1, 2}, 0, 0, 4, false, {4, 5, 6}},
        {{10, 11, 12, 13}, 0, 10, 4, true, {7, 4, 4, 5, 6, 7}},
        {{0, 1, 2}, 0, 0, 4, true, {7, 4, 4, 5, 6, 6}},
        {{0, 1, 2}, 0, 0, 0, true, {0, 1, 2, 2}},
        {{90, 91, 20, 21, 22}, 4, 20, 1, false, {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint16_t> out(16, 0);
        // Stands for the last index of the mesh before. For a strip with a base vertex above 0 the
        // function reads the element just in front of its output pointer, so that element must
        // exist and be filled.
        out[0] = 7;
        const uint32_t n =
            CopyBatchIndices(out.data() + 1, c.source.data(), c.byteOffset,
                             uint32_t(c.source.size()) - c.byteOffset / 2, c.firstVertex, c.baseVertex, c.strip);
        // The return value includes the join and padding indices, so it can be larger than the
        // number of source indices. The comparison covers just the part that was written.
        EXPECT_EQ(std::vector<uint16_t>(out.begin() + 1, out.begin() + 1 + n), c.expected);
    }
    EXPECT_EQ(CopyBatchIndices(nullptr, nullptr, 0, 0, 0, 0, false), 0u);
}

TEST(RenderNodeBatchingHelpers, ChannelMasksAndBatchableMeshes)
{
    // The gaps at bits 3 and 5 are filled between bits 2, 4 and 6. In the second mask the wide gap
    // between bits 1 and 7 stays open, so filling does not simply run from the lowest set bit to
    // the highest.
    EXPECT_EQ(FillChannelMask(0b1010100u), 0b1111100u);
    EXPECT_EQ(FillChannelMask(0b10000011u), 0b10000011u);
    RenderNodeMesh mesh;
    uint8_t data[4] = {};
    mesh.vertexData = data;
    mesh.batchableLayout = true;
    const uint32_t threeChannels = 0b1011u; // position, normal, texture coordinate 0
    // The limit is on channels times vertices, at 900: 3 x 300 = 900 still passes, while 3 x 301 =
    // 903 does not.
    EXPECT_TRUE(IsDynamicBatchable(mesh, threeChannels, 300));
    EXPECT_FALSE(IsDynamicBatchable(mesh, threeChannels, 301));
    EXPECT_FALSE(IsDynamicBatchable(mesh, 0b1111u, 300)) << "four channels: 1200 > 900";
    mesh.vertexData = nullptr;
    // Four vertices are far below the limit, so what refuses the mesh is the absent CPU data,
    // without which there is nothing to transform.
    EXPECT_FALSE(IsDynamicBatchable(mesh, threeChannels, 4)) << "no CPU copy";

    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    // Four channels of one byte make 4 bytes, which is accepted. With a dimension of 2 the same
    // format takes 2 bytes and the layout is refused.
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kVertexFormatUNorm8, 4};
    EXPECT_TRUE(IsVertexLayoutBatchable(layout));
    layout.channels[kShaderChannelTexCoord0].dimension = 2;
    EXPECT_FALSE(IsVertexLayoutBatchable(layout)) << "two bytes of texture coordinates";
    // Put back to the accepted value, so that the next refusal can be due to the position format
    // alone.
    layout.channels[kShaderChannelTexCoord0].dimension = 4;
    layout.channels[kShaderChannelVertex].format = kVertexFormatFloat16;
    EXPECT_FALSE(IsVertexLayoutBatchable(layout)) << "half-float positions";
}
TEST(RenderNodeBatchingHelpers, DynamicBatchesTakeTheirEntriesInChunksOf88)
{
    // 100 quads of 4 vertices and 6 indices in one run: the first 88 entries
    // are one draw (352 vertices, 528 indices), the other 12 a second one.
    alignas(8) static uint8_t bufferBytes[8];
    static const float positions[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    static const uint16_t quadIndices[6] = {0, 1, 2, 0, 2, 3};
    RenderNodeMesh mesh;
    // The buffer is a mere handle here. DrawLogDevice never reads through it, and the batch takes
    // its vertices from vertexData.
    mesh.vertexBuffer = reinterpret_cast<GfxBuffer*>(bufferBytes);
    mesh.layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    mesh.stride = 12;
    mesh.vertexCount = 4;
    mesh.indexCount = 6;
    mesh.vertexData = reinterpret_cast<const uint8_t*>(positions);
    mesh.indexData = quadIndices;
    mesh.batchableLayout = IsVertexLayoutBatchable(mesh.layout);
    std::vector<BatchRenderNode> nodes(100);
    std::vector<BatchEntry> entries(100);
    for (uint32_t n = 0; n < 100; ++n)
    {
        nodes[n].mesh = &mesh;
        nodes[n].worldMatrix = Matrix4x4f::identity;
        // Every node gets its own x translation. The second chunk starts at node 88, so a node
        // matrix left on the device would show up there as 88 or more instead of 0.
        nodes[n].worldMatrix.m_Data[12] = float(n);
        entries[n].nodeIndex = n;
    }
    DrawLogDevice device;
    BatchRun run;
    run.entries = entries.data();
    run.count = 100;
    run.dynamicBatching = true;
    DrawBatchedRenderNodes(device, nodes.data(), run, 1u << kShaderChannelVertex);
    ASSERT_EQ(device.draws.size(), 2u);
    const uint32_t expected[2][2] = {{352, 528}, {48, 72}};
    for (int d = 0; d < 2; ++d)
    {
        ASSERT_EQ(device.draws[d].records.size(), 1u);
        EXPECT_EQ(device.draws[d].records[0].vertexCount, int32_t(expected[d][0])) << d;
        EXPECT_EQ(device.draws[d].records[0].indexCount, int32_t(expected[d][1])) << d;
        // Mode 2 marks a dynamic batch, where the static batch test above sees mode 1.
        EXPECT_EQ(device.draws[d].batchingMode, 2) << d;
        EXPECT_EQ(device.draws[d].worldX, 0.0f) << "the vertices are in world space";
    }
    EXPECT_EQ(device.GetBatchingMode(), 0);
}

// One vertex is sent through TransformBatchVertices for each case, and the output bytes are read
// back by offset. The source data always contains a normal and a colour; whether the mesh has them
// is decided by the layout that describes it.
TEST(RenderNodeBatchingHelpers, BatchVerticesAreInWorldSpaceWithTheDefaultsTheMeshLacks)
{
    // Source vertex: position (1, 2, 3) at 0, normal (1, 1, 0) at 12 (only
    // in the mesh with normals), colour bytes 10 20 30 40, texture coordinate
    // (0.5, 0.25). World: x scaled by 2, then moved by 10 in x.
    struct Source
    {
        float position[3];
        float normal[3];
        uint8_t color[4];
        float uv[2];
    };
    const Source vertex = {{1, 2, 3}, {1, 1, 0}, {10, 20, 30, 40}, {0.5f, 0.25f}};
    // The position becomes (2 x 1 + 10, 2, 3) = (12, 2, 3). Scaling one axis alone is what makes
    // the plain matrix and its inverse transpose give different normals.
    Matrix4x4f world = Matrix4x4f::identity;
    world.Get(0, 0) = 2;
    world.Get(0, 3) = 10;
    const uint32_t all = 0b11111111u & ~(0b1110000u); // position, normal, colour, uv0, tangent
    struct Case
    {
        const char* name;
        bool meshNormal, meshColor;
        // Going by the cases, bit 1 goes with a normal that has to be made, 2 with a missing
        // colour, 8 with a tangent that has to be made, and 0x10 with normals that need the
        // inverse transpose.
        uint32_t flags;
        // The normal (1, 1, 0) becomes (2, 1, 0) by the matrix and (1 / 2, 1, 0) by the inverse
        // transpose. Neither is normalised. A made normal is the z axis, which this world matrix
        // leaves at (0, 0, 1).
        float normal[3];
        uint8_t color[4];
    } cases[] = {
        {"normal and tangent made from the matrix", false, true, 1 | 8, {0, 0, 1}, {10, 20, 30, 40}},
        {"the mesh's normal turned by the matrix", true, true, 8, {2, 1, 0}, {10, 20, 30, 40}},
        {"non-uniform scale: the inverse transpose", true, true, 8 | 0x10, {0.5f, 1, 0}, {10, 20, 30, 40}},
        {"a missing colour is white", false, false, 1 | 2 | 8, {0, 0, 1}, {255, 255, 255, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BatchVertexDataDesc source;
        source.layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
        if (c.meshNormal)
            source.layout.channels[kShaderChannelNormal] = ChannelInfo{0, 12, kVertexFormatFloat, 3};
        if (c.meshColor)
            source.layout.channels[kShaderChannelColor] = ChannelInfo{0, 24, kVertexFormatColor, 4};
        source.layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 28, kVertexFormatFloat, 2};
        source.data = reinterpret_cast<const uint8_t*>(&vertex);
        source.vertexCount = 1;
        source.stride = sizeof(Source);
        // Position 0, normal 12, colour 24 (4 bytes), uv 28 (8), tangent 36 (16).
        const BatchVertexLayout output = MakeBatchVertexLayout(all, source.layout);
        // 12 + 12 + 4 + 8 + 16 bytes. The output has a normal and a colour even where the mesh
        // lacks them, so the stride is the same in every case.
        ASSERT_EQ(output.stride, 52u);
        EXPECT_EQ(output.layout.channels[kShaderChannelColor].offset, 24);
        EXPECT_EQ(output.layout.channels[kShaderChannelColor].format, kVertexFormatColor);
        EXPECT_EQ(output.layout.channels[kShaderChannelTangent].offset, 36);
        uint8_t out[52] = {};
        ASSERT_EQ(TransformBatchVertices(out, world, source, 0, 1, all, c.flags, output), 1u);
        // 13 floats cover the 52 bytes. Element 6 is really the four colour bytes and is compared
        // as bytes from offset 24 instead; the texture coordinate follows at 28 / 4 = 7 and the
        // tangent at 36 / 4 = 9.
        float f[13];
        std::memcpy(f, out, sizeof f);
        EXPECT_EQ(std::vector<float>(f, f + 3), (std::vector<float>{12, 2, 3}));
        EXPECT_EQ(std::vector<float>(f + 3, f + 6), std::vector<float>(c.normal, c.normal + 3));
        EXPECT_EQ(std::vector<uint8_t>(out + 24, out + 28), std::vector<uint8_t>(c.color, c.color + 4));
        EXPECT_EQ(std::vector<float>(f + 7, f + 9), (std::vector<float>{0.5f, 0.25f}));
        // The made tangent is the x axis carried through the world matrix, so it has the scale of
        // 2 and is not normalised; w is 1.
        EXPECT_EQ(std::vector<float>(f + 9, f + 13), (std::vector<float>{2, 0, 0, 1})) << "the tangent made";
    }
    uint8_t out[52];
    BatchVertexDataDesc empty;
    // Without source data the function returns 0 vertices, and the uninitialised output is not
    // looked at.
    EXPECT_EQ(TransformBatchVertices(out, world, empty, 0, 1, all, 0, BatchVertexLayout()), 0u) << "no vertex data";
}
int g_OwnDraws = 0;
// Only counts. It issues no draw, so a node that goes its own way does not appear in the log of
// the device.
void CountOwnDraw(const BatchRenderNode*, uint32_t, uint32_t, uint32_t)
{
    ++g_OwnDraws;
}

TEST(RenderNodeBatchingHelpers, ABatchStopsBeforeItsVerticesPass65535)
{
    // 218 meshes of 300 vertices make 65400; one of 136 more would make
    // 65536, so it is drawn alone by its own draw function. The batch of 218
    // is drawn in chunks of 88, 88 and 42 entries.
    alignas(8) static uint8_t bufferBytes[8];
    // One array of 300 zero positions serves both meshes. The small one uses its first 136, and
    // the values do not matter because the test checks counts.
    static std::vector<float> positions(300 * 3, 0.0f);
    static const uint16_t triangle[3] = {0, 1, 2};
    RenderNodeMesh big, small;
    for (RenderNodeMesh* m : {&big, &small})
    {
        m->vertexBuffer = reinterpret_cast<GfxBuffer*>(bufferBytes);
        m->layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
        m->stride = 12;
        m->indexCount = 3;
        m->vertexData = reinterpret_cast<const uint8_t*>(positions.data());
        m->indexData = triangle;
        m->batchableLayout = true;
    }
    big.vertexCount = 300;
    // 65535 - 65400 leaves room for 135 vertices, and this mesh has one more than that.
    small.vertexCount = 136;
    std::vector<BatchRenderNode> nodes(219);
    std::vector<BatchEntry> entries(219);
    for (uint32_t n = 0; n < 219; ++n)
    {
        nodes[n].mesh = n < 218 ? &big : &small;
        nodes[n].worldMatrix = Matrix4x4f::identity;
        nodes[n].drawFunction = CountOwnDraw;
        entries[n].nodeIndex = n;
    }
    DrawLogDevice device;
    BatchRun run;
    run.entries = entries.data();
    run.count = 219;
    run.dynamicBatching = true;
    g_OwnDraws = 0;
    DrawBatchedRenderNodes(device, nodes.data(), run, 1u << kShaderChannelVertex);
    EXPECT_EQ(g_OwnDraws, 1) << "the 219th node alone";
    ASSERT_EQ(device.draws.size(), 3u);
    // The counts are 26400, 26400 and 12600. A mesh has 3 indices for 300 vertices, so the index
    // count is the vertex count divided by 100: 264, 264 and 126.
    const int32_t vertices[3] = {88 * 300, 88 * 300, 42 * 300};
    for (int d = 0; d < 3; ++d)
    {
        EXPECT_EQ(device.draws[d].records[0].vertexCount, vertices[d]) << d;
        EXPECT_EQ(device.draws[d].records[0].indexCount, vertices[d] / 100) << d;
    }
    // A run with nothing to merge: one candidate goes through its own draw.
    g_OwnDraws = 0;
    run.entries = entries.data() + 218;
    run.count = 1;
    DrawBatchedRenderNodes(device, nodes.data(), run, 1u << kShaderChannelVertex);
    EXPECT_EQ(g_OwnDraws, 1);
    // Still the three draws of the first run: the single node has reached its own function and not
    // the batch path.
    EXPECT_EQ(device.draws.size(), 3u);
}
// Keeps the index bytes that reach index buffers and every draw.
class BatchLogDevice final : public GfxDevice
{
public:
    // Replaced by every upload to an index buffer, so it holds the latest one, while draws below
    // keeps growing.
    std::vector<uint16_t> indices;
    std::vector<DrawBuffersRange> draws;
    // Starts at a value no draw in these tests sets, so a 0 read later proves that a draw took
    // place with an x translation of 0.
    float worldX = -1;
    uint32_t worldType = 99;
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange* ranges, int rangeCount,
                     VertexDeclaration*) override
    {
        draws.insert(draws.end(), ranges, ranges + rangeCount);
        worldX = GetWorldMatrix().m_Data[12];
    }

protected:
    void UpdateBufferRange(GfxBuffer* buffer, uint32_t, uint32_t size, const void* data) override
    {
        // Vertex data arrives through the same function and is left out by the target. The size is
        // in bytes, hence half as many 16-bit indices.
        if (buffer->GetDesc().target == kGfxBufferTargetIndex)
            indices.assign(static_cast<const uint16_t*>(data), static_cast<const uint16_t*>(data) + size / 2);
    }
};

// Drives the batch by hand through begin, add and end, without render nodes. The space is fixed at
// the beginning, meshes are appended as long as they fit, and the draw is made at the end.
TEST(RenderNodeBatchingHelpers, BatchedGeometryCopiesMeshesIntoOneDraw)
{
    // Two meshes from one vertex array: vertices 0-3 and 10-13. Triangles:
    // the second mesh's indices 10 11 12 become 4 5 6; quads become two
    // triangles each; a strip is joined by the last and first indices and
    // an odd one ends twice on its last.
    static float positions[14][3] = {};
    BatchVertexDataDesc source;
    source.layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    source.data = reinterpret_cast<const uint8_t*>(positions);
    source.vertexCount = 14;
    source.stride = 12;
    struct Case
    {
        const char* name;
        int32_t topology;
        std::vector<uint16_t> first, second;
        std::vector<uint16_t> expected;
        // Counted from the indices written: 6 / 3 = 2 for the triangles, 12 / 3 = 4 for the quads,
        // and 10 - 2 = 8 for the strip, where the joining triangles without area are included.
        uint32_t primitives;
    } cases[] = {
        {"triangles", kPrimitiveTriangles, {0, 1, 2}, {10, 11, 12}, {0, 1, 2, 4, 5, 6}, 2},
        {"quads", kPrimitiveQuads, {0, 1, 2, 3}, {10, 11, 12, 13}, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, 4},
        {"strips", kPrimitiveTriangleStrip, {0, 1, 2}, {10, 11, 12, 13}, {0, 1, 2, 2, 2, 4, 4, 5, 6, 7}, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BatchLogDevice device;
        VertexChannelsLayout layout = source.layout;
        // Reserves 8 vertices and 16 indices. Two meshes of 4 vertices fill the vertices exactly,
        // and the longest index list, that of the quads, needs 12.
        ASSERT_TRUE(device.BeginBatchedGeometry(1u << kShaderChannelVertex, layout, 12,
                                                device.GetVertexDeclaration(layout), 8, 16, c.topology));
        Matrix4x4f moved = Matrix4x4f::identity;
        moved.m_Data[12] = 2;
        device.AddBatchedGeometry(moved, source, 0, 4, c.first.data(), uint32_t(c.first.size()), 0);
        // The second mesh starts at source vertex 10 and lands behind the 4 vertices already
        // there, so its index 10 becomes 10 - 10 + 4 = 4.
        device.AddBatchedGeometry(moved, source, 10, 4, c.second.data(), uint32_t(c.second.size()), 0);
        // A third mesh does not fit the 8 vertices: left out.
        device.AddBatchedGeometry(moved, source, 0, 4, c.first.data(), uint32_t(c.first.size()), 0);
        // Set between the last add and the end on purpose. The vertices already carry the matrix
        // they were added with, so drawing with this one as well would move them twice.
        device.SetWorldMatrix(moved);
        device.EndBatchedGeometry(0);
        EXPECT_EQ(device.indices, c.expected);
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(device.draws[0].indexCount, int32_t(c.expected.size()));
        EXPECT_EQ(device.draws[0].topology, c.topology == kPrimitiveQuads ? kPrimitiveTriangles : c.topology);
        EXPECT_EQ(device.worldX, 0.0f) << "drawn with an identity world matrix";
        const GfxDeviceFrameStats& stats = device.GetFrameStats();
        EXPECT_EQ(stats.dynamicBatches, 1u);
        EXPECT_EQ(stats.dynamicBatchedMeshes, 2u);
        // 4 + 4 vertices. The mesh that was left out must not enter the statistics either.
        EXPECT_EQ(stats.dynamicBatchedVertices, 8u);
        EXPECT_EQ(stats.dynamicBatchedPrimitives, c.primitives);
        // Ended: a second end and adds do nothing.
        device.EndBatchedGeometry(0);
        EXPECT_EQ(device.GetFrameStats().dynamicBatches, 1u);
    }
}
TEST(RenderNodeBatchingHelpers, DynamicStripBatchesJoinTheirNodes)
{
    // Two strip meshes of 3 indices (odd): the first ends twice on its last
    // index, the second starts with the previous last and its own first.
    alignas(8) static uint8_t bufferBytes[8];
    static const float positions[3][3] = {};
    static const uint16_t strip[3] = {0, 1, 2};
    RenderNodeMesh mesh;
    mesh.vertexBuffer = reinterpret_cast<GfxBuffer*>(bufferBytes);
    mesh.layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    mesh.stride = 12;
    mesh.vertexCount = 3;
    mesh.indexCount = 3;
    mesh.topology = kPrimitiveTriangleStrip;
    mesh.vertexData = reinterpret_cast<const uint8_t*>(positions);
    mesh.indexData = strip;
    mesh.batchableLayout = true;
    // The nodes have no draw function of their own, so this run relies on both of them ending up
    // in the batch.
    BatchRenderNode nodes[2];
    BatchEntry entries[2];
    for (uint32_t n = 0; n < 2; ++n)
    {
        nodes[n].mesh = &mesh;
        nodes[n].worldMatrix = Matrix4x4f::identity;
        entries[n].nodeIndex = n;
    }
    BatchLogDevice device;
    BatchRun run;
    run.entries = entries;
    run.count = 2;
    run.dynamicBatching = true;
    DrawBatchedRenderNodes(device, nodes, run, 1u << kShaderChannelVertex);
    // The first node gives 0 1 2 and the repeated 2. The second, with base vertex 3, gives the
    // join 2 3, then 3 4 5 and the repeated 5, which makes 4 + 6 = 10 indices.
    EXPECT_EQ(device.indices, (std::vector<uint16_t>{0, 1, 2, 2, 2, 3, 3, 4, 5, 5}));
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].indexCount, 10);
    EXPECT_EQ(device.draws[0].topology, kPrimitiveTriangleStrip);
}
} // namespace
