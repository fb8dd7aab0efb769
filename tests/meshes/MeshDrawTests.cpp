// Meshes uploaded through the OpenGL ES device on llvmpipe and drawn with a
// program of the test's own; pixels read back.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshBuffers.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// Draws meshes through a real GLES device and checks the pixels read back, along with the format,
// stream and buffer rules those draws rest on. The fixture binds one colour program and clears the
// target to black, so any other colour comes from a mesh. A draw takes three steps:
// GetVertexStreams uploads pending changes and picks the streams, GetSubMeshDrawRange gives the
// index range, and DrawBuffers submits both. Two tests check CPU-side layouts or shared buffers
// and read no pixels.
class MeshDrawTest : public GLESEngineDeviceTest
{
protected:
    // The program is asserted to be supported before its parameters are read. The cast to the GLES
    // program type holds because this fixture's device is the GLES one.
    void SetUpDevice() override
    {
        m_Program = Program(kColoredShader);
        ASSERT_TRUE(m_Program && m_Program->IsSupported());
        m_Device->SetShaders(m_Program, &static_cast<GlslGpuProgramGLES*>(m_Program)->GetParameters(), nullptr);
        const float black[4] = {0, 0, 0, 1};
        m_Device->Clear(kGfxClearAll, black, 1.0f, 0);
    }
    // The format manager is global and caches declarations, so it has to forget them here, or the
    // next test could be handed declarations made with this test's device.
    void TearDownDevice() override
    {
        m_Device->EndFrame();
        GetMeshVertexFormatManager().ForgetDeclarations();
    }
    // Draws every sub-mesh of the mesh with the bound program.
    void Draw(Mesh& mesh)
    {
        // GetVertexStreams comes first because it uploads changed vertices and indices; the ranges
        // read below then describe what is on the GPU. The mask asks for positions and colours
        // only.
        MeshVertexStreams streams;
        ASSERT_TRUE(mesh.GetVertexStreams(streams, (1u << kShaderChannelVertex) | (1u << kShaderChannelColor)));
        for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
        {
            DrawBuffersRange range = mesh.GetSubMeshDrawRange(s, false);
            m_Device->DrawBuffers(streams.indexBuffer, streams.streams, streams.streamCount, &range, 1,
                                  streams.declaration);
        }
    }
    std::array<int, 4> Pixel(int x, int y) { return ReadPixel(*m_Device, x, y); }

    GpuProgram* m_Program = nullptr;
};

// The tests end by passing release() to Object::DestructAndFree, so the mesh is freed explicitly
// and not by the pointer going out of scope.
ObjectPtr<Mesh> NewMesh()
{
    return ObjectPtr<Mesh>(CreateObjectStorage<Mesh>(kMemBaseObject, kCreateObjectForLoading));
}
} // namespace

TEST_F(MeshDrawTest, TrianglesAndQuadsDrawWithTheirVertexColours)
{
    // Left half: a red triangle pair; right half: a green quad sub-mesh that
    // draws through its triangle-list copy.
    auto mesh = NewMesh();
    // The corners on x = 0 appear twice (1 and 4, 2 and 7), so each half has its own colour and
    // nothing blends across the seam.
    const Vector3f p[8] = {{-1, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-1, 1, 0},
                           {0, -1, 0},  {1, -1, 0}, {1, 1, 0}, {0, 1, 0}};
    const ColorRGBA32 c[8] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255},
                              {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}};
    ASSERT_TRUE(mesh->SetVertices(p, 8));
    ASSERT_TRUE(mesh->SetColors32(c, 8));
    // Sub-mesh 1 has to exist before SetIndices can fill it. Tests that fill only sub-mesh 0 do
    // without this call.
    mesh->SetSubMeshCount(2);
    const uint32_t tris[6] = {0, 1, 2, 0, 2, 3}, quad[4] = {4, 5, 6, 7};
    ASSERT_TRUE(mesh->SetIndices(tris, 6, 0, kPrimitiveTriangles));
    ASSERT_TRUE(mesh->SetIndices(quad, 4, 1, kPrimitiveQuads));
    Draw(*mesh);
    EXPECT_EQ(mesh->GetStateBits() & (Mesh::kVerticesChanged | Mesh::kIndicesChanged), 0) << "uploaded";
    // One quad of 4 indices becomes two triangles, so its copy has 2 * 3 = 6 indices.
    EXPECT_EQ(mesh->GetSubMesh(1).triangleListIndexCount, 6u);
    EXPECT_TRUE(Near(Pixel(16, 32), {255, 0, 0, 255})) << ToString(Pixel(16, 32));
    EXPECT_TRUE(Near(Pixel(48, 32), {0, 255, 0, 255})) << ToString(Pixel(48, 32));

    // A change of colour uploads again before the next draw.
    const ColorRGBA32 blue[8] = {{0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255},
                                 {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}};
    // Only the colours change here; without a second upload the pixels below would still be red
    // and green.
    ASSERT_TRUE(mesh->SetColors32(blue, 8));
    Draw(*mesh);
    EXPECT_TRUE(Near(Pixel(16, 32), {0, 0, 255, 255})) << ToString(Pixel(16, 32));
    EXPECT_TRUE(Near(Pixel(48, 32), {0, 0, 255, 255})) << ToString(Pixel(48, 32));
    Object::DestructAndFree(mesh.release());
}

TEST_F(MeshDrawTest, ALoadedCompressedMeshDrawsAfterDroppingItsCpuCopy)
{
    auto source = NewMesh();
    const Vector3f p[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    const ColorRGBAf c[4] = {{1, 1, 0, 1}, {1, 1, 0, 1}, {1, 1, 0, 1}, {1, 1, 0, 1}};
    ASSERT_TRUE(source->SetVertices(p, 4));
    ASSERT_TRUE(source->SetColors(c, 4));
    const uint32_t tris[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(source->SetIndices(tris, 6, 0, kPrimitiveTriangles));
    // Both settings are made before WriteObject, so the loaded mesh gets them from the bytes.
    source->SetMeshCompression(3);
    source->SetIsReadable(false);
    std::vector<uint8_t> bytes = WriteObject(*source);

    auto loaded = NewMesh();
    ReadObject(*loaded, bytes);
    // The vertex block and the indices are already gone when this returns, so the draw below can
    // only use GPU buffers.
    loaded->AwakeAfterLoad(kAwakeAfterFileLoad);
    EXPECT_EQ(loaded->GetVertexData().GetDataPtr(), nullptr) << "not readable: the vertex block is gone";
    EXPECT_EQ(loaded->GetTotalIndexCount(), 0u);
    Draw(*loaded);
    EXPECT_TRUE(Near(Pixel(32, 32), {255, 255, 0, 255}, 20)) << ToString(Pixel(32, 32));
    // The quad covers -0.5 to 0.5 on both axes, so a pixel near the corner keeps the black of the
    // clear.
    EXPECT_TRUE(Near(Pixel(4, 4), {0, 0, 0, 255})) << "outside the quad";
    Object::DestructAndFree(loaded.release());
    Object::DestructAndFree(source.release());
}

TEST_F(MeshDrawTest, EqualLayoutsShareAFormatAndMissingUvSetsRepeatTheLastOne)
{
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    // Three 4-byte floats of position fill bytes 0 to 11, so the texture coordinates start at byte
    // 12.
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kVertexFormatFloat, 2};
    VertexFormat* a = GetMeshVertexFormatManager().GetVertexFormat(layout);
    VertexFormat* b = GetMeshVertexFormatManager().GetVertexFormat(layout);
    EXPECT_EQ(a, b);
    // 0x09 is bit 0 (positions) and bit 3 (first UV set). 0x19 below adds bit 4, the second UV
    // set, which this layout lacks.
    EXPECT_EQ(a->GetChannelMask(), 0x09u);
    VertexChannelsLayout declared = a->BuildDeclarationLayout(0x19, nullptr);
    EXPECT_EQ(declared.channels[kShaderChannelTexCoord1], layout.channels[kShaderChannelTexCoord0]);
    EXPECT_EQ(a->GetVertexDeclaration(0x19), a->GetVertexDeclaration(0x19)) << "cached";

    dynamic_array<SubMesh> subs(kMemTempAlloc);
    SubMesh strip;
    strip.indexCount = 4;
    strip.topology = kPrimitiveTriangleStrip;
    subs.push_back(strip);
    SubMesh degenerate;
    // The second strip starts after four 16-bit indices: 4 * 2 = byte 8.
    degenerate.firstByte = 8;
    degenerate.indexCount = 5;
    degenerate.topology = kPrimitiveTriangleStrip;
    subs.push_back(degenerate);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    for (uint16_t i : {0, 1, 2, 3, 0, 1, 2, 2, 3})
        indices.push_back(i);
    AppendTriangleListRanges(subs, indices);
    std::vector<uint16_t> appended(indices.begin() + 9, indices.end());
    // The first strip gives (0, 1, 2) and (2, 1, 3); the odd triangle swaps its first two indices
    // to keep the winding. The second strip, 0 1 2 2 3, gives (0, 1, 2), while (1, 2, 2) and (2,
    // 2, 3) repeat an index and are dropped.
    EXPECT_EQ(appended, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 0, 1, 2}));
    // The copies go behind the 9 original indices: 9 * 2 = byte 18.
    EXPECT_EQ(subs[0].triangleListFirstByte, 18u);
    EXPECT_EQ(subs[1].triangleListIndexCount, 3u);
}

TEST_F(MeshDrawTest, AMissingColourChannelReadsOpaqueWhiteFromTheDefaultStream)
{
    auto mesh = NewMesh();
    const Vector3f p[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    ASSERT_TRUE(mesh->SetVertices(p, 4));
    const uint32_t tris[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(tris, 6, 0, kPrimitiveTriangles));
    MeshVertexStreams streams;
    // The mesh has positions only, so the normals and colours must come from elsewhere.
    const uint32_t wanted = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelColor);
    ASSERT_TRUE(mesh->GetVertexStreams(streams, wanted));
    // The mesh's one stream, then the device's constant streams in channel
    // order: the normal one (kind 1), then the colour one (kind 0).
    ASSERT_EQ(streams.streamCount, 3);
    EXPECT_EQ(streams.streams[1].buffer, m_Device->GetDefaultVertexStream(1, 4));
    EXPECT_EQ(streams.streams[2].buffer, m_Device->GetDefaultVertexStream(0, 4));
    const VertexChannelsLayout& declared = streams.declaration->layout;
    EXPECT_EQ(declared.channels[kShaderChannelNormal].stream, 1);
    EXPECT_EQ(declared.channels[kShaderChannelColor].stream, 2);
    EXPECT_EQ(declared.channels[kShaderChannelColor].format, kVertexFormatColor);
    MeshVertexStreams again;
    ASSERT_TRUE(mesh->GetVertexStreams(again, wanted));
    EXPECT_EQ(again.declaration, streams.declaration) << "cached";

    DrawBuffersRange range = mesh->GetSubMeshDrawRange(0, false);
    m_Device->DrawBuffers(streams.indexBuffer, streams.streams, streams.streamCount, &range, 1, streams.declaration);
    // The target was cleared to black and the mesh has no colours, so white shows that the default
    // colour stream reached the shader.
    EXPECT_TRUE(Near(Pixel(32, 32), {255, 255, 255, 255})) << ToString(Pixel(32, 32));
    Object::DestructAndFree(mesh.release());
}

TEST_F(MeshDrawTest, ARenderNodeRecordDrawsTheVersionItWasMadeWith)
{
    auto mesh = NewMesh();
    const Vector3f p[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const ColorRGBA32 red[4] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}};
    ASSERT_TRUE(mesh->SetVertices(p, 4));
    ASSERT_TRUE(mesh->SetColors32(red, 4));
    const uint32_t quad[4] = {0, 1, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(quad, 4, 0, kPrimitiveQuads));
    // The geometry is uploaded before the record is made, so the record takes buffers that already
    // hold this version.
    mesh->UploadIfChanged();
    MeshBuffers node;
    MeshBuffers::Init(node, *mesh, nullptr, 7);
    // Two holders: the mesh and the record.
    EXPECT_EQ(node.sharedMeshData->refCount.load(), 2);

    // The mesh changes after the node was made: it copies its geometry first.
    const Vector3f moved[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Writing to shared geometry makes the mesh move to a copy of its own and drop its reference,
    // which leaves the record as the only holder of the old block. The new quad covers only x from
    // 0 to 1, so the left-hand pixel read below would be black if the record followed the mesh.
    ASSERT_TRUE(mesh->SetVertices(moved, 4));
    EXPECT_NE(&mesh->GetSharedData(), node.sharedMeshData);
    EXPECT_EQ(node.sharedMeshData->refCount.load(), 1);

    MeshVertexStreams streams;
    DrawBuffersRange range;
    // 0x05 is positions (bit 0) and colours (bit 2). The mesh has one sub-mesh, so index 3 ends up
    // at 0.
    ASSERT_TRUE(MeshBuffers::GetSubMeshDrawRange(node, 0x05, 3, streams, range)) << "sub-mesh clamped to the last";
    EXPECT_EQ(range.topology, kPrimitiveTriangles);
    EXPECT_EQ(range.indexCount, 6u);
    m_Device->DrawBuffers(streams.indexBuffer, streams.streams, streams.streamCount, &range, 1, streams.declaration);
    EXPECT_TRUE(Near(Pixel(8, 8), {255, 0, 0, 255})) << ToString(Pixel(8, 8));
    // This gives back the last reference to the old geometry; the mesh no longer holds it.
    MeshBuffers::Release(node);
    EXPECT_EQ(node.sharedMeshData, nullptr);
    Object::DestructAndFree(mesh.release());
}

TEST_F(MeshDrawTest, ASharedBufferIsKeptWhileItFitsAndOnlyOneHolds)
{
    GfxBufferDesc desc;
    desc.size = 64;
    desc.target = kGfxBufferTargetVertex;
    desc.mode = kGfxBufferModeDynamic;
    // Require takes over the caller's reference to the buffer passed in and returns the one to use
    // from then on. With null it makes a new buffer.
    SharedGfxBuffer* a = SharedGfxBuffer::Require(nullptr, desc, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->buffer->GetSize(), 64u);
    EXPECT_EQ(SharedGfxBuffer::Require(a, desc, false), a) << "same description";
    GfxBufferDesc smaller = desc;
    smaller.size = 32;
    EXPECT_EQ(SharedGfxBuffer::Require(a, smaller, true), a) << "larger allowed";
    a->AddRef(); // someone else holds it now
    // The count of a goes from 2 to 1 because Require gives up the caller's share; the one left
    // belongs to the AddRef above and is released at the end.
    SharedGfxBuffer* b = SharedGfxBuffer::Require(a, desc, false);
    EXPECT_NE(b, a) << "a shared holder is left to its other holder";
    EXPECT_EQ(a->refCount.load(), 1);
    // b must not be used after this call, since its reference went into Require. That is why only
    // a and c are released.
    SharedGfxBuffer* c = SharedGfxBuffer::Require(b, smaller, false);
    EXPECT_EQ(c->buffer->GetSize(), 32u) << "a different size without allowing larger";
    SharedGfxBuffer::Release(a);
    SharedGfxBuffer::Release(c);
}
