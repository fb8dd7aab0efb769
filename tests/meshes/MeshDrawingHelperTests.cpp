// The direct draw helpers against a device that records what reaches it:
// sub-mesh choice, the temporary world matrix, render-node draws and the
// procedural draws' capability checks and statistics.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshDrawing.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/renderers/RenderNode.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "tests/support/LogCapture.h"

namespace
{
// Runs the direct draw helpers against a device that stores each draw instead of rendering it. The
// fixture installs a factory for this device, and the factory leaves a pointer in s_Device through
// which tests set the state and read the recorded lists. A typical test builds a mesh, calls a
// helper and compares the recorded ranges, and tests with several cases clear the lists between
// them. Tests that go through MeshBuffers must upload the geometry first and release the record
// before the fixture frees the mesh.
class RecordingDevice : public GfxDevice
{
public:
    struct Draw
    {
        DrawBuffersRange range;
        float worldX; // the world matrix's x translation at draw time
    };
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override
    {
        // One entry is stored per range, so a call with several ranges counts as several draws.
        // The matrix is sampled here because the helpers put the old one back before they return.
        for (int i = 0; i < rangeCount; ++i)
            draws.push_back({ranges[i], GetWorldMatrix().Get(0, 3)});
    }
    void DrawNullGeometry(int topology, uint32_t vertexCount, uint32_t instanceCount) override
    {
        nullDraws.push_back({topology, vertexCount, instanceCount});
    }
    void DrawNullGeometryIndirect(int topology, GfxBuffer* args, uint32_t offset) override
    {
        // Indirect draws reuse NullDraw: count holds the byte offset into the argument buffer and
        // instances stays 0. The buffer itself is never read, so a test may pass a pointer that is
        // no real buffer.
        indirectDraws.push_back({topology, offset, 0});
    }
    struct NullDraw
    {
        int topology;
        uint32_t count, instances;
    };
    // A stage outside 0 to 5 counts as inactive, which keeps the array access in range.
    bool IsShaderStageActive(int stage) const override { return stage >= 0 && stage < 6 && activeStages[stage]; }
    std::vector<Draw> draws;
    std::vector<NullDraw> nullDraws, indirectDraws;
    bool activeStages[6] = {};
};

// Borrowed, not owned: it is set when the factory runs and is valid only until DestroyGfxDevice in
// TearDown.
RecordingDevice* s_Device = nullptr;
GfxDevice* MakeRecordingDevice()
{
    return s_Device = NewWithLabel(RecordingDevice, kMemGfxDevice);
}

constexpr uint32_t kPositions = 1u << kShaderChannelVertex;

class MeshDrawingHelperTest : public ::testing::Test
{
protected:
    // The hooks and the factory have to be in place before CreateGfxDevice, which uses them to
    // make the recording device. The capabilities are saved once the device exists, so that
    // TearDown can undo what a test changes.
    void SetUp() override
    {
        GfxDeviceShellHooks hooks;
        hooks.selectedRenderingAPI = [] { return 3; };
        SetGfxDeviceShellHooks(hooks);
        SetGfxDeviceFactory(&MakeRecordingDevice);
        ASSERT_TRUE(CreateGfxDevice());
        m_SavedCaps = GetGfxCaps();
    }
    // The order matters: meshes hold GPU buffers and the format manager caches declarations, so
    // both are let go while the device still exists. The factory and hooks are reset last, so
    // later tests don't get a recording device.
    void TearDown() override
    {
        GetGfxCaps() = m_SavedCaps;
        for (Mesh* mesh : m_Meshes)
            Object::DestructAndFree(mesh);
        GetMeshVertexFormatManager().ForgetDeclarations();
        DestroyGfxDevice();
        SetGfxDeviceFactory(nullptr);
        SetGfxDeviceShellHooks(GfxDeviceShellHooks());
    }
    // Sub-mesh s is one triangle over vertices s*3 .. s*3+2.
    Mesh& MakeMesh(uint32_t subMeshes)
    {
        Mesh* mesh = CreateObjectStorage<Mesh>(kMemBaseObject, kCreateObjectForLoading);
        m_Meshes.push_back(mesh);
        // All positions are zero because nothing is rasterised; only the ranges matter. With 0
        // sub-meshes the mesh has no vertices and no indices.
        std::vector<Vector3f> p(subMeshes * 3, Vector3f(0, 0, 0));
        EXPECT_TRUE(mesh->SetVertices(p.data(), uint32_t(p.size())));
        mesh->SetSubMeshCount(subMeshes);
        for (uint32_t s = 0; s < subMeshes; ++s)
        {
            // Indices are absolute and no vertex is shared, so a recorded firstVertex tells which
            // sub-mesh was drawn: 0, 3, 6 and so on.
            const uint32_t tri[3] = {s * 3, s * 3 + 1, s * 3 + 2};
            EXPECT_TRUE(mesh->SetIndices(tri, 3, s, kPrimitiveTriangles));
        }
        return *mesh;
    }
    // Owned by the fixture: TearDown frees each mesh, so tests must not free them.
    std::vector<Mesh*> m_Meshes;
    GraphicsCaps m_SavedCaps;
};

TEST_F(MeshDrawingHelperTest, SubMeshIndexIsClampedToTheLastAsUnsigned)
{
    Mesh& mesh = MakeMesh(2);
    struct Case
    {
        int32_t asked;
        uint32_t firstVertex;
    } cases[] = {{0, 0}, {1, 3}, {5, 3}, {-1, 3}};
    // As unsigned, -1 is 4294967295, which is past the end like 5 and is clamped to sub-mesh 1,
    // whose first vertex is 3.
    for (const Case& c : cases)
    {
        s_Device->draws.clear();
        DrawMeshRaw(kPositions, mesh, c.asked);
        ASSERT_EQ(s_Device->draws.size(), 1u) << c.asked;
        EXPECT_EQ(s_Device->draws[0].range.firstVertex, c.firstVertex) << c.asked;
        // There is one 16-bit index per vertex, so sub-mesh 1 starts at index 3, byte 3 * 2 = 6.
        EXPECT_EQ(s_Device->draws[0].range.firstIndexByte, c.firstVertex * 2) << c.asked;
        EXPECT_EQ(s_Device->draws[0].range.indexCount, 3u);
        EXPECT_EQ(s_Device->draws[0].range.instanceCount, 1u);
    }
}

TEST_F(MeshDrawingHelperTest, DrawWithTransformDrawsEverySubMeshUnderTheMatrixAndRestoresIt)
{
    Mesh& mesh = MakeMesh(3);
    Matrix4x4f before;
    before.MakeTranslation(Vector3f(2, 0, 0));
    // The device starts with x = 2, a value other than the 7 of the draws, so a matrix that is not
    // restored would show.
    s_Device->SetWorldMatrix(before);
    Matrix4x4f moved;
    moved.MakeTranslation(Vector3f(7, 0, 0));

    DrawMeshWithTransform(kPositions, mesh, -1, moved, 0);
    ASSERT_EQ(s_Device->draws.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(s_Device->draws[i].range.firstVertex, i * 3);
        EXPECT_EQ(s_Device->draws[i].worldX, 7.0f);
    }
    EXPECT_EQ(s_Device->GetWorldMatrix().Get(0, 3), 2.0f);

    s_Device->draws.clear();
    // This helper draws a single sub-mesh: index 1, which starts at vertex 3.
    DrawMeshWithMatrix(kPositions, mesh, moved, 1);
    ASSERT_EQ(s_Device->draws.size(), 1u);
    EXPECT_EQ(s_Device->draws[0].range.firstVertex, 3u);
    EXPECT_EQ(s_Device->GetWorldMatrix().Get(0, 3), 2.0f);
}

TEST_F(MeshDrawingHelperTest, DynamicBufferDrawOffMetalIsTheFirstSubMeshAndNothingWithoutIndices)
{
    Mesh& mesh = MakeMesh(2);
    StaticVertexFormat format;
    // The mesh has two sub-meshes, but just one draw is expected, and it starts at vertex 0.
    DrawMeshWithDynamicVBO(kPositions, mesh, format);
    ASSERT_EQ(s_Device->draws.size(), 1u);
    EXPECT_EQ(s_Device->draws[0].range.firstVertex, 0u);

    s_Device->draws.clear();
    // No sub-meshes means no indices, so the helper must return without reaching the device.
    Mesh& bare = MakeMesh(0);
    DrawMeshWithDynamicVBO(kPositions, bare, format);
    EXPECT_TRUE(s_Device->draws.empty());
}

TEST_F(MeshDrawingHelperTest, ARenderNodeDrawsItsSubMeshAndItsCleanupReleasesTheMesh)
{
    Mesh& mesh = MakeMesh(2);
    MeshVertexStreams streams;
    ASSERT_TRUE(mesh.GetVertexStreams(streams, kPositions)); // uploads the geometry
    MeshRenderNodeData data;
    MeshBuffers::Init(data.buffers, mesh, nullptr, 0);
    RenderNodeQueue queue(kMemDefault);
    queue.nodes.resize_initialized(1);
    // The node only points at data on the stack, so data has to outlive its use through the queue.
    queue.nodes[0].customData = &data;

    // Node 0, sub-mesh 1: the draw starts at vertex 3.
    MeshRenderNodeDraw(queue, 0, kPositions, 1);
    ASSERT_EQ(s_Device->draws.size(), 1u);
    EXPECT_EQ(s_Device->draws[0].range.firstVertex, 3u);
    // The queue has one node, so index 3 is past its end; the call draws nothing and the count
    // stays at 1.
    MeshRenderNodeDraw(queue, 3, kPositions, 0); // no such node
    EXPECT_EQ(s_Device->draws.size(), 1u);

    // Cleanup drops the references of the record and nulls both pointers, but leaves the node in
    // the queue. It runs before TearDown frees the mesh and the device.
    MeshRenderNodeCleanup(queue, 0);
    EXPECT_EQ(data.buffers.sharedMeshData, nullptr);
    EXPECT_EQ(data.buffers.gpuBuffers, nullptr);
    queue.nodes.clear();
}

TEST_F(MeshDrawingHelperTest, ARenderNodeDrawsQuadsOrStripsAsTrianglesByTheTessellationStages)
{
    // Indices as uploaded: the quad (0, 1, 2, 3) at byte 0, the strip
    // (0, 1, 2, 3) at byte 8, the triangle (0, 1, 2) at byte 16, then the
    // triangle-list copies in sub-mesh order: the quad's (0, 1, 2, 0, 2, 3)
    // at byte 22, the strip's (0, 1, 2, 2, 1, 3) at byte 34.
    Mesh* mesh = CreateObjectStorage<Mesh>(kMemBaseObject, kCreateObjectForLoading);
    m_Meshes.push_back(mesh);
    const Vector3f p[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    ASSERT_TRUE(mesh->SetVertices(p, 4));
    mesh->SetSubMeshCount(3);
    const uint32_t four[4] = {0, 1, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(four, 4, 0, kPrimitiveQuads));
    ASSERT_TRUE(mesh->SetIndices(four, 4, 1, kPrimitiveTriangleStrip));
    // Only the first three entries of the array are used, so this sub-mesh is the triangle (0, 1,
    // 2).
    ASSERT_TRUE(mesh->SetIndices(four, 3, 2, kPrimitiveTriangles));
    MeshVertexStreams streams;
    ASSERT_TRUE(mesh->GetVertexStreams(streams, kPositions)); // uploads the geometry
    MeshBuffers node;
    MeshBuffers::Init(node, *mesh, nullptr, 0);

    struct Expected
    {
        int topology;
        uint32_t firstIndexByte, indexCount;
    };
    struct Case
    {
        const char* what;
        int activeStage; // -1 none, 4 hull, 5 domain
        Expected quads, strip, triangles;
    };
    // Without tessellation the quad is drawn from its triangle-list copy and the strip as it is.
    // With a hull or domain stage it is the other way round: the quad keeps its own indices and
    // the strip uses its copy. Plain triangles never change. The originals take 4 + 4 + 3 = 11
    // indices, so the copies start at byte 22, and the second follows 6 indices later at 22 + 12 =
    // 34.
    const Case cases[] = {
        {"no tessellation",
         -1,
         {kPrimitiveTriangles, 22, 6},
         {kPrimitiveTriangleStrip, 8, 4},
         {kPrimitiveTriangles, 16, 3}},
        {"hull stage", 4, {kPrimitiveQuads, 0, 4}, {kPrimitiveTriangles, 34, 6}, {kPrimitiveTriangles, 16, 3}},
        {"domain stage", 5, {kPrimitiveQuads, 0, 4}, {kPrimitiveTriangles, 34, 6}, {kPrimitiveTriangles, 16, 3}},
    };
    for (const Case& c : cases)
    {
        // The flags outlive a case, so they are cleared first; each case then has at most one
        // active stage.
        for (bool& active : s_Device->activeStages)
            active = false;
        if (c.activeStage >= 0)
            s_Device->activeStages[c.activeStage] = true;
        const Expected* expected[3] = {&c.quads, &c.strip, &c.triangles};
        for (uint32_t sub = 0; sub < 3; ++sub)
        {
            DrawBuffersRange range;
            ASSERT_TRUE(MeshBuffers::GetSubMeshDrawRange(node, kPositions, sub, streams, range)) << c.what;
            EXPECT_EQ(range.topology, expected[sub]->topology) << c.what << ", sub-mesh " << sub;
            EXPECT_EQ(range.firstIndexByte, expected[sub]->firstIndexByte) << c.what << ", sub-mesh " << sub;
            EXPECT_EQ(range.indexCount, expected[sub]->indexCount) << c.what << ", sub-mesh " << sub;
            // The triangle touches vertices 0 to 2, the other two sub-meshes all four. The count
            // is the same for a copy, which refers to the same vertices.
            EXPECT_EQ(range.vertexCount, sub == 2 ? 3u : 4u) << c.what << ", sub-mesh " << sub;
        }
    }
    MeshBuffers::Release(node);
}

TEST_F(MeshDrawingHelperTest, ProceduralDrawsCheckTheDeviceAndCountStatistics)
{
    struct Case
    {
        bool instancing, indirect;
        uint32_t instances;
        bool drawn;
        const char* error;
    } cases[] = {
        {false, false, 1, true, nullptr},
        {false, false, 2, false, "Can't do instanced Graphics.DrawProcedural"},
        {true, false, 4, true, nullptr},
    };
    for (const Case& c : cases)
    {
        GetGfxCaps().hasInstancing = c.instancing;
        s_Device->nullDraws.clear();
        // The statistics add up over draws, so they are reset to make the checks below count this
        // case alone.
        s_Device->ResetFrameStats();
        LogCapture log;
        DrawProcedural(kPrimitiveTriangles, 6, c.instances);
        EXPECT_EQ(s_Device->nullDraws.size(), c.drawn ? 1u : 0u) << c.instances;
        EXPECT_EQ(s_Device->GetFrameStats().drawCalls, c.drawn ? 1u : 0u);
        EXPECT_EQ(s_Device->GetFrameStats().batches, c.drawn ? 1u : 0u);
        // Vertices are counted over all instances: 6 * 4 = 24 in the last case. A refused draw
        // leaves every counter at 0.
        EXPECT_EQ(s_Device->GetFrameStats().vertices, c.drawn ? 6u * c.instances : 0u);
        EXPECT_EQ(log.Take(), c.error ? std::string(c.error) + "\n" : std::string());
    }

    GfxBuffer* args = reinterpret_cast<GfxBuffer*>(this); // only passed through
    struct IndirectCase
    {
        bool instancing, indirect;
        GfxBuffer* buffer;
        const char* error;
    } indirect[] = {
        {true, false, args, "Can't do indirect Graphics.DrawProcedural"},
        {false, true, args, "Can't do indirect Graphics.DrawProcedural"},
        {true, true, nullptr, "Graphics.DrawProceduralIndirect with invalid buffer"},
        {true, true, args, nullptr},
    };
    for (const IndirectCase& c : indirect)
    {
        GetGfxCaps().hasInstancing = c.instancing;
        GetGfxCaps().hasDrawIndirect = c.indirect;
        s_Device->indirectDraws.clear();
        LogCapture log;
        DrawProceduralIndirect(kPrimitiveTriangles, c.buffer, 16);
        // An error and a draw exclude each other: a refused call must not reach the device.
        EXPECT_EQ(s_Device->indirectDraws.size(), c.error ? 0u : 1u);
        EXPECT_EQ(log.Take(), c.error ? std::string(c.error) + "\n" : std::string());
    }
}
} // namespace
