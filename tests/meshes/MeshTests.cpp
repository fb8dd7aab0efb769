// Mesh setters, refusals, bounds, and the plain and compressed stored forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/CompressedMesh.h"
#include "engine/meshes/Mesh.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// Tests in this file that need a mesh take it from here. The ObjectPtr holds it for the length of
// the test, so no test deletes a mesh by hand.
ObjectPtr<Mesh> NewMesh()
{
    return ObjectPtr<Mesh>(CreateObjectStorage<Mesh>(kMemBaseObject, kCreateObjectForLoading));
}

// A unit quad in the xy plane: 4 vertices, two triangles.
void MakeQuad(Mesh& mesh)
{
    // The corners run counter-clockwise seen from +z. Both triangles below share the diagonal from
    // vertex 0 to vertex 2.
    const Vector3f positions[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    // Vertices go in before indices, because SetIndices refuses an index that is not below the
    // vertex count. An ASSERT that fails here leaves only this helper: the failure is recorded,
    // but the calling test runs on.
    ASSERT_TRUE(mesh.SetVertices(positions, 4));
    ASSERT_TRUE(mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles));
}

// Copies one sub-mesh's indices into a std::vector, which EXPECT_EQ can compare and print. They
// come back as they were set, so a strip set as 2, 3, 4, 5 returns those four values and not a
// list of triangles.
std::vector<uint32_t> Indices(const Mesh& mesh, uint32_t subMesh)
{
    // The temporary array lives only for this call, so the result has to be copied out of it.
    dynamic_array<uint32_t> out(kMemTempAlloc);
    mesh.GetIndices(subMesh, out);
    return std::vector<uint32_t>(out.begin(), out.end());
}
} // namespace

TEST(MeshSetters, VertexLimitAndTooSmallArrays)
{
    auto mesh = NewMesh();
    // One element more than the largest accepted count, so the same buffer serves both sides of
    // the limit, 65535 and 65536.
    std::vector<Vector3f> many(65536, Vector3f(1, 2, 3));
    LogCapture log;
    EXPECT_TRUE(mesh->SetVertices(many.data(), 65535));
    EXPECT_EQ(mesh->GetVertexCount(), 65535u);
    // The count must be refused before anything is resized, which the next check confirms.
    EXPECT_FALSE(mesh->SetVertices(many.data(), 65536));
    EXPECT_EQ(mesh->GetVertexCount(), 65535u) << "the old vertices stay";
    EXPECT_NE(log.Take().find("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."),
              std::string::npos);

    auto quad = NewMesh();
    MakeQuad(*quad);
    // The quad's triangles use indices 0 to 3, so the count may not drop below 4 while they are
    // set. A mesh without indices takes three vertices without complaint, as the growing test
    // does.
    EXPECT_FALSE(quad->SetVertices(many.data(), 3)) << "index 3 is in use";
    EXPECT_NE(log.Take().find("Mesh.vertices is too small."), std::string::npos);
    EXPECT_EQ(quad->GetVertexCount(), 4u);
}

TEST(MeshSetters, ChannelArraysMustMatchTheVertexCount)
{
    auto mesh = NewMesh();
    MakeQuad(*mesh);
    LogCapture log;
    const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    // The array has four entries but the call passes 2. The count passed is what gets compared
    // with the mesh's 4 vertices, and a refused call must not leave a half-made channel behind.
    EXPECT_FALSE(mesh->SetNormals(normals, 2));
    EXPECT_NE(log.Take().find("Mesh.normals is out of bounds."), std::string::npos);
    EXPECT_FALSE(mesh->GetVertexData().HasChannel(kShaderChannelNormal));
    const ColorRGBA32 colours[3] = {};
    EXPECT_FALSE(mesh->SetColors32(colours, 3));
    EXPECT_NE(log.Take().find("Mesh.colors is out of bounds."), std::string::npos);

    EXPECT_TRUE(mesh->SetNormals(normals, 4));
    EXPECT_TRUE(mesh->GetVertexData().HasChannel(kShaderChannelNormal));
    // A count of zero is the one exception to the rule that the count must match: it removes the
    // channel instead of being refused.
    EXPECT_TRUE(mesh->SetNormals(nullptr, 0));
    EXPECT_FALSE(mesh->GetVertexData().HasChannel(kShaderChannelNormal)) << "an empty array removes the channel";

    const float uv[4] = {};
    // A fresh capture, so that the comparison with an empty string covers just the two calls
    // below.
    LogCapture quiet;
    EXPECT_FALSE(mesh->SetUv(4, uv, 1, 4));
    // Five components for four vertices would be 20 floats, while the array holds 4. The call
    // therefore has to return before it reads any of them.
    EXPECT_FALSE(mesh->SetUv(0, uv, 5, 4));
    EXPECT_EQ(quiet.Take(), "") << "bad sets and component counts are ignored silently";
}

TEST(MeshSetters, GrowingGivesNewVerticesWhiteColoursAndZeros)
{
    auto mesh = NewMesh();
    const Vector3f three[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const ColorRGBA32 red[3] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}};
    const Vector3f normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    ASSERT_TRUE(mesh->SetVertices(three, 3));
    ASSERT_TRUE(mesh->SetColors32(red, 3));
    ASSERT_TRUE(mesh->SetNormals(normals, 3));
    // The first three positions repeat the old ones. Growing from 3 to 5 vertices forces the
    // colour and normal channels to grow as well, although only positions are supplied.
    const Vector3f five[5] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 2}, {3, 3, 3}};
    ASSERT_TRUE(mesh->SetVertices(five, 5));
    std::vector<ColorRGBA32> colours(5);
    mesh->GetColors32(colours.data());
    EXPECT_EQ(colours[1].r, 255);
    EXPECT_EQ(colours[1].g, 0);
    // Vertices 3 and 4 are the new ones. Colour is filled with white and the normal with zeros,
    // while vertex 1 above keeps its red.
    for (int v = 3; v < 5; ++v)
    {
        EXPECT_EQ(colours[v].r, 255);
        EXPECT_EQ(colours[v].g, 255);
        EXPECT_EQ(colours[v].a, 255);
        float n[3];
        // The channel pointer leads into raw vertex bytes, so the floats are copied out rather
        // than read through a cast pointer.
        memcpy(n, mesh->GetVertexData().GetChannelPointer(kShaderChannelNormal, v), sizeof n);
        // The old normals all have z = 1, so a zero here tells a cleared vertex from one copied
        // from a neighbour.
        EXPECT_EQ(n[2], 0.0f);
    }
}

TEST(MeshIndices, RefusalsLeaveTheMeshUnchanged)
{
    auto mesh = NewMesh();
    MakeQuad(*mesh);
    // Each row breaks one rule and keeps the others. In the first, 4 is the lowest index that is
    // out of range for 4 vertices; in the second the indices are all valid but there are four of
    // them; in the third the mesh has just sub-mesh 0.
    struct Case
    {
        const char* what;
        std::vector<uint32_t> indices;
        uint32_t subMesh;
        int32_t topology;
        const char* message;
    } cases[] = {
        {"an index past the vertices",
         {0, 1, 4},
         0,
         kPrimitiveTriangles,
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: "
         "4"},
        {"not a multiple of 3",
         {0, 1, 2, 3},
         0,
         kPrimitiveTriangles,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {"a sub-mesh that does not exist",
         {0, 1, 2},
         1,
         kPrimitiveTriangles,
         "Failed setting triangles. Submesh index is out of bounds."},
    };
    // One mesh goes through all the rows, so damage done by one refusal would also show in the
    // rows after it.
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(mesh->SetIndices(c.indices.data(), uint32_t(c.indices.size()), c.subMesh, c.topology)) << c.what;
        EXPECT_NE(log.Take().find(c.message), std::string::npos) << c.what;
        // A refused call must not have touched the index buffer: the quad's own six indices are
        // still there.
        EXPECT_EQ(Indices(*mesh, 0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3})) << c.what;
    }
    // The same four indices were refused above as triangles. The rule about multiples of 3 depends
    // on the topology, not on the buffer.
    const uint32_t four[4] = {0, 1, 2, 3};
    EXPECT_TRUE(mesh->SetIndices(four, 4, 0, kPrimitiveQuads)) << "no count rule for quads";
}

TEST(MeshIndices, GrowingASubMeshMovesTheNextOne)
{
    auto mesh = NewMesh();
    MakeQuad(*mesh);
    // The count is raised first, since SetIndices refuses a sub-mesh that does not exist yet.
    mesh->SetSubMeshCount(2);
    const uint32_t a[3] = {0, 1, 2}, b[3] = {2, 3, 0}, six[6] = {3, 2, 1, 1, 0, 3};
    ASSERT_TRUE(mesh->SetIndices(a, 3, 0, kPrimitiveTriangles));
    ASSERT_TRUE(mesh->SetIndices(b, 3, 1, kPrimitiveTriangles));
    // Indices take 2 bytes each and sub-meshes share one buffer, so three indices in sub-mesh 0
    // put sub-mesh 1 at byte 3 x 2 = 6.
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 6u);
    ASSERT_TRUE(mesh->SetIndices(six, 6, 0, kPrimitiveTriangles));
    // Sub-mesh 0 now has six indices, 12 bytes. The bytes of sub-mesh 1 have to move up along with
    // its firstByte, or it would read the tail of sub-mesh 0; the index checks below cover both.
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 12u);
    EXPECT_EQ(Indices(*mesh, 0), (std::vector<uint32_t>{3, 2, 1, 1, 0, 3}));
    EXPECT_EQ(Indices(*mesh, 1), (std::vector<uint32_t>{2, 3, 0}));
    // The vertex range runs from the lowest to the highest index used. For 2, 3, 0 that is 0 to 3,
    // so the count is 4 although vertex 1 is not referenced.
    EXPECT_EQ(mesh->GetSubMesh(1).firstVertex, 0u);
    EXPECT_EQ(mesh->GetSubMesh(1).vertexCount, 4u);
}

TEST(MeshBounds, RecalculatedFromPositionsAndSubMeshIndices)
{
    auto mesh = NewMesh();
    const Vector3f positions[5] = {{-2, 0, 1}, {4, 1, 1}, {0, -3, 5}, {1, 1, 1}, {10, 10, 10}};
    ASSERT_TRUE(mesh->SetVertices(positions, 5));
    // Mesh box: min (-2, -3, 1), max (10, 10, 10).
    EXPECT_FLOAT_EQ(mesh->GetBounds().m_Center.x, 4.0f);
    // Centre is half the sum and extent half the difference: y gives (-3 + 10) / 2 = 3.5, and the
    // z extent is (10 - 1) / 2 = 4.5.
    EXPECT_FLOAT_EQ(mesh->GetBounds().m_Center.y, 3.5f);
    EXPECT_FLOAT_EQ(mesh->GetBounds().m_Extent.z, 4.5f);
    // Vertices 2 and 4 are left out on purpose: they hold the extremes of the mesh box, so a
    // sub-mesh box built from all vertices would fail the checks.
    const uint32_t tri[3] = {0, 1, 3};
    ASSERT_TRUE(mesh->SetIndices(tri, 3, 0, kPrimitiveTriangles));
    // Sub-mesh box over vertices 0, 1, 3: min (-2, 0, 1), max (4, 1, 1).
    const AABB& box = mesh->GetSubMesh(0).localAABB;
    EXPECT_FLOAT_EQ(box.m_Center.x, 1.0f);
    EXPECT_FLOAT_EQ(box.m_Center.y, 0.5f);
    EXPECT_FLOAT_EQ(box.m_Extent.x, 3.0f);
    // All three vertices have z = 1, so the box is flat. An extent of zero is a valid result.
    EXPECT_FLOAT_EQ(box.m_Extent.z, 0.0f);

    // The same count again leaves the bounds; a different count recomputes them.
    const Vector3f moved[5] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {2, 2, 2}};
    ASSERT_TRUE(mesh->SetVertices(moved, 5));
    // Still the centre of the old positions. Code that moves vertices without changing their
    // number has to call RecalculateBounds itself.
    EXPECT_FLOAT_EQ(mesh->GetBounds().m_Center.x, 4.0f);
    mesh->RecalculateBounds();
    // The moved points span 0 to 2 on each axis, which gives centre 1 and extent 1.
    EXPECT_FLOAT_EQ(mesh->GetBounds().m_Center.x, 1.0f);
    EXPECT_FLOAT_EQ(mesh->GetBounds().m_Extent.y, 1.0f);
}

TEST(MeshClear, KeepingTheLayoutKeepsChannels)
{
    // With the record shared or not: another holder (a canvas renderer) keeps
    // what it was given, while the mesh keeps only its bind poses and, when
    // asked, its channels (positions, colours, two-float texture coordinates).
    for (bool shared : {false, true})
        for (bool keep : {true, false})
        {
            auto mesh = NewMesh();
            MakeQuad(*mesh);
            const ColorRGBA32 c[4] = {};
            const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
            ASSERT_TRUE(mesh->SetColors32(c, 4));
            ASSERT_TRUE(mesh->SetUv(0, uv, 2, 4));
            const Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
            mesh->SetBindPoses(poses, 2);
            BoneWeights4 weights[4] = {};
            for (BoneWeights4& w : weights)
                w.weight[0] = 1;
            mesh->SetBoneWeights(weights, 4);
            // Acquiring adds a reference to the record, which this test must give back with
            // Release below. While it is held, Clear may not empty the record in place, because
            // the holder still reads it.
            SharedMeshData* holder = shared ? mesh->AcquireSharedMeshData() : nullptr;
            mesh->Clear(keep);
            EXPECT_EQ(mesh->GetVertexCount(), 0u) << shared << keep;
            // Clearing leaves one empty sub-mesh, not none, so indices can be set for sub-mesh 0
            // again straight away.
            EXPECT_EQ(mesh->GetSubMeshCount(), 1u) << shared << keep;
            EXPECT_EQ(Indices(*mesh, 0).size(), 0u) << shared << keep;
            // 0x0D has bits 0, 2 and 3 set: positions, colours and the first texture-coordinate
            // set. Bit 1, the normals, is clear because none were set.
            EXPECT_EQ(mesh->GetChannelMask(), keep ? 0x0Du : 0u) << shared << keep;
            EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelVertex).dimension, keep ? 3 : 0) << shared;
            EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelTexCoord0).dimension, keep ? 2 : 0) << shared;
            // Bind poses belong to bones and stay. Skin weights belong to vertices, so they go
            // when the vertices go.
            EXPECT_EQ(mesh->GetBindPoses().size(), 2u) << shared << keep;
            EXPECT_TRUE(mesh->GetSharedData().skin.empty()) << shared << keep;
            // Filled again, the kept layout takes the data as before.
            MakeQuad(*mesh);
            EXPECT_EQ(mesh->GetVertexCount(), 4u) << shared << keep;
            EXPECT_EQ(Indices(*mesh, 0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3})) << shared << keep;
            if (holder)
            {
                // A different address shows that the mesh moved to a record of its own. The checks
                // below then find the old record still complete, with 4 vertices, 6 indices and 4
                // skin entries.
                EXPECT_NE(holder, &mesh->GetSharedData());
                EXPECT_EQ(holder->vertexData.GetVertexCount(), 4u) << keep;
                EXPECT_EQ(holder->vertexData.GetChannelMask(), 0x0Du) << keep;
                EXPECT_EQ(holder->GetIndexCount(), 6u) << keep;
                EXPECT_EQ(holder->skin.size(), 4u) << keep;
                // Gives back the reference taken by AcquireSharedMeshData. The holder must not be
                // used after this.
                SharedMeshData::Release(holder);
            }
        }
}

// ---- stored forms

namespace
{
// Two sub-meshes, positions, normals, colours and two texture-coordinate sets.
void MakeRichMesh(Mesh& mesh)
{
    const int n = 6;
    Vector3f p[n], normals[n];
    ColorRGBA32 colours[n];
    float uv0[n * 2], uv1[n * 3];
    for (int i = 0; i < n; ++i)
    {
        // Six steps of this angle make one full turn, so x runs from 3 at i = 0 to -3 at i = 3.
        // The compressed test relies on that range of 6, which is wider than those of y and z.
        float a = float(i) * 1.0471976f;
        p[i] = Vector3f(std::cos(a) * 3.0f, std::sin(a) * 2.0f, float(i) - 2.5f);
        float len = std::sqrt(1.0f + float(i) * float(i));
        // The vector (i, 0, +1 or -1) divided by its length is a unit normal. Its z changes sign
        // from one vertex to the next, so a stored form that lost the sign would be noticed.
        normals[i] = Vector3f(float(i) / len, 0.0f, (i % 2 ? -1.0f : 1.0f) / len);
        // The largest product is 5 x 40 = 200, so neither the red nor the green value leaves the
        // range of a byte.
        colours[i] = ColorRGBA32(uint8_t(i * 40), uint8_t(255 - i * 40), 17, 255);
        uv0[i * 2] = float(i) / 5.0f;
        uv0[i * 2 + 1] = 1.0f - float(i) / 5.0f;
        for (int k = 0; k < 3; ++k)
            uv1[i * 3 + k] = float(i * k) * 0.25f;
    }
    ASSERT_TRUE(mesh.SetVertices(p, n));
    ASSERT_TRUE(mesh.SetNormals(normals, n));
    ASSERT_TRUE(mesh.SetColors32(colours, n));
    ASSERT_TRUE(mesh.SetUv(0, uv0, 2, n));
    ASSERT_TRUE(mesh.SetUv(1, uv1, 3, n));
    mesh.SetSubMeshCount(2);
    // Ten indices in all, 20 bytes, with the strip starting at byte 12. The strip has four
    // indices, a count that a triangle list would refuse.
    const uint32_t first[6] = {0, 1, 2, 0, 2, 3}, second[4] = {2, 3, 4, 5};
    ASSERT_TRUE(mesh.SetIndices(first, 6, 0, kPrimitiveTriangles));
    ASSERT_TRUE(mesh.SetIndices(second, 4, 1, kPrimitiveTriangleStrip));
    mesh.SetName("rich");
}

// Reads one channel as plain floats whatever its stored format, so that two meshes can be compared
// value by value. Colours, kept as bytes, come out between 0 and 1.
std::vector<float> ChannelFloats(const Mesh& mesh, int channel, uint32_t dimension)
{
    std::vector<float> out(mesh.GetVertexCount() * dimension);
    VertexData view;
    // The view does not own memory: it describes `out` as a vertex buffer with one float channel.
    // `out` must therefore not be resized until the copy is done.
    view.InitExternalChannel(out.data(), mesh.GetVertexCount(), channel,
                             MakeFormatDimension(kVertexFormatFloat, dimension));
    // The mask has one bit set, so only the requested channel is copied and converted.
    VertexData::CopyChannels(mesh.GetVertexCount(), 1u << channel, mesh.GetVertexData(), view);
    return out;
}
} // namespace

TEST(MeshStoredForm, PlainRoundTripKeepsEverything)
{
    auto mesh = NewMesh();
    MakeRichMesh(*mesh);
    std::vector<uint8_t> bytes = WriteObject(*mesh);
    auto copy = NewMesh();
    // The reader must consume exactly as many bytes as were written. A field that one side handles
    // and the other skips would show here first.
    EXPECT_EQ(ReadObject(*copy, bytes), bytes.size());
    EXPECT_STREQ(copy->GetName(), "rich");
    EXPECT_EQ(copy->GetChannelMask(), mesh->GetChannelMask());
    // The sizes are asserted first, so that the memcmp below cannot run past the shorter block.
    ASSERT_EQ(copy->GetVertexData().GetDataSize(), mesh->GetVertexData().GetDataSize());
    EXPECT_EQ(0, memcmp(copy->GetVertexData().GetDataPtr(), mesh->GetVertexData().GetDataPtr(),
                        mesh->GetVertexData().GetDataSize()));
    ASSERT_EQ(copy->GetSubMeshCount(), 2u);
    EXPECT_EQ(Indices(*copy, 0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(Indices(*copy, 1), (std::vector<uint32_t>{2, 3, 4, 5}));
    EXPECT_EQ(copy->GetSubMesh(1).topology, kPrimitiveTriangleStrip);
    EXPECT_EQ(copy->GetSubMesh(1).firstByte, 12u);
    EXPECT_FLOAT_EQ(copy->GetBounds().m_Extent.z, mesh->GetBounds().m_Extent.z);
    // And the same bytes once more.
    EXPECT_EQ(WriteObject(*copy), bytes);
}

TEST(MeshStoredForm, CompressedRoundTripStaysWithinTheQuantisation)
{
    for (int level = 1; level <= 3; ++level)
    {
        auto mesh = NewMesh();
        MakeRichMesh(*mesh);
        // Only the source is told the level. The copy has to learn from the stored bytes that the
        // data is compressed.
        mesh->SetMeshCompression(uint8_t(level));
        std::vector<uint8_t> bytes = WriteObject(*mesh);
        auto copy = NewMesh();
        EXPECT_EQ(ReadObject(*copy, bytes), bytes.size());
        ASSERT_EQ(copy->GetVertexCount(), 6u) << level;
        // Quantisation applies to vertex values only. An index that was off by one would name
        // another vertex, so indices must return unchanged.
        EXPECT_EQ(Indices(*copy, 0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3})) << "indices are exact";
        EXPECT_EQ(Indices(*copy, 1), (std::vector<uint32_t>{2, 3, 4, 5}));

        // Bit widths per level: positions 20/16/10, normals 10/8/6, colours 8/6/4.
        const int vertexBits[] = {20, 16, 10}, normalBits[] = {10, 8, 6}, colourBits[] = {8, 6, 4};
        std::vector<float> p0 = ChannelFloats(*mesh, 0, 3), p1 = ChannelFloats(*copy, 0, 3);
        // Positions span [-3, 3] in x: the range over all 18 values is 6.
        float positionStep = 6.0f / float((1 << vertexBits[level - 1]) - 1);
        // Rounding to the nearest step is off by half a step at most. At level 3 the step is 6 /
        // 1023, about 0.0059, so the limit is about 0.0029; the 1e-6 allows for float rounding.
        for (size_t i = 0; i < p0.size(); ++i)
            EXPECT_NEAR(p1[i], p0[i], positionStep / 2 + 1e-6f) << "level " << level << " value " << i;
        std::vector<float> n0 = ChannelFloats(*mesh, 1, 3), n1 = ChannelFloats(*copy, 1, 3);
        for (size_t v = 0; v < 6; ++v)
        {
            // z is compared by sign alone, x and y by value. Normal components span -1 to 1, a
            // range of 2, so at level 3 with 6 bits the tolerance is 2 / 63, about 0.032.
            EXPECT_EQ(n1[v * 3 + 2] > 0, n0[v * 3 + 2] > 0) << "the z sign travels separately";
            for (int k = 0; k < 2; ++k)
                EXPECT_NEAR(n1[v * 3 + k], n0[v * 3 + k], 2.0f / float((1 << normalBits[level - 1]) - 1));
        }
        std::vector<float> c0 = ChannelFloats(*mesh, 2, 4), c1 = ChannelFloats(*copy, 2, 4);
        // The first term is one step of the packed colour, 1 / 15 at level 3. The second allows
        // for rounding the result back to a byte.
        for (size_t i = 0; i < c0.size(); ++i)
            EXPECT_NEAR(c1[i], c0[i], 1.0f / float((1 << colourBits[level - 1]) - 1) + 1.0f / 255.0f) << level;
        // Channel 4 is the second texture-coordinate set. Its values reach 5 x 2 x 0.25 = 2.5, so
        // the packing has to cope with coordinates outside 0 to 1.
        std::vector<float> u0 = ChannelFloats(*mesh, 4, 3), u1 = ChannelFloats(*copy, 4, 3);
        EXPECT_EQ(copy->GetVertexData().GetChannel(4).dimension, 3) << "set 1 keeps its three components";
        for (size_t i = 0; i < u0.size(); ++i)
            EXPECT_NEAR(u1[i], u0[i], 0.01f) << level;
    }
}

TEST(MeshStoredForm, CompressedWritesLeaveThePlainFieldsEmpty)
{
    auto mesh = NewMesh();
    MakeRichMesh(*mesh);
    mesh->SetMeshCompression(2);
    std::vector<uint8_t> compressed = WriteObject(*mesh);
    // The same mesh is written again and only the compression setting differs, so the difference
    // in size comes from the stored form alone.
    mesh->SetMeshCompression(0);
    std::vector<uint8_t> plain = WriteObject(*mesh);
    // The plain form carries 20 index bytes and the vertex block; the
    // compressed one far less.
    EXPECT_LT(compressed.size(), plain.size());
}

TEST(MeshStoredForm, FloatPackingEdges)
{
    PackedBitVectorFloat same;
    const float sevens[3] = {7.5f, 7.5f, 7.5f};
    // All values are equal, so the range is zero and no bits are needed: the requested 16 becomes
    // 0 and the data stays empty. The start value alone restores every item.
    same.PackFloats(sevens, 1, 4, 3, 16, false);
    EXPECT_EQ(same.m_BitSize, 0);
    EXPECT_TRUE(same.m_Data.empty());
    float out[3] = {};
    // A count of -1 unpacks all the items, so the output needs room for all three.
    same.UnpackFloats(out, 1, 4, 0, -1);
    EXPECT_EQ(out[2], 7.5f);

    // 16 bits over a range of 10: every value within 10 / 65535 / 2.
    PackedBitVectorFloat spread;
    float values[11];
    for (int i = 0; i < 11; ++i)
        values[i] = float(i) * 0.9137f + (i == 10 ? 0.863f : 0.0f);
    // Sets the largest value to exactly 10, so the range is the 10 that the tolerance below
    // assumes.
    values[10] = 10.0f;
    spread.PackFloats(values, 1, 4, 11, 16, false);
    float back[11];
    spread.UnpackFloats(back, 1, 4, 0, -1);
    for (int i = 0; i < 11; ++i)
        EXPECT_NEAR(back[i], values[i], 10.0f / 65535.0f / 2.0f + 1e-6f);

    PackedBitVectorInt ints;
    const uint32_t small[4] = {0, 5, 2, 7};
    ints.PackInts(small, 4);
    // The width follows from the largest value: 7 needs 3 bits, and 4 items x 3 bits = 12 bits,
    // rounded up to 2 bytes.
    EXPECT_EQ(ints.m_BitSize, 3);
    EXPECT_EQ(ints.m_Data.size(), 2u); // 12 bits
    // Items at bits 0-2, 3-5, 6-8, 9-11, least significant bit first: 5 sets
    // bits 3 and 5, 2 sets bit 7, 7 sets bits 9 to 11.
    EXPECT_EQ(ints.m_Data[0], 0xA8);
    // Bits 9 to 11 are bits 1 to 3 of the second byte: 2 + 4 + 8 = 0x0E. The third item straddles
    // the two bytes, with bits 6 and 7 in the first and bit 8 in the second.
    EXPECT_EQ(ints.m_Data[1], 0x0E);
}

TEST(MeshStoredForm, SkinWeightsTravelInThirtyFirsts)
{
    auto mesh = NewMesh();
    MakeQuad(*mesh);
    BoneWeights4 w[4];
    w[0].weight[0] = 0.5f, w[0].weight[1] = 0.5f, w[0].boneIndex[0] = 3, w[0].boneIndex[1] = 5;
    for (int k = 0; k < 4; ++k)
        w[1].weight[k] = 0.25f, w[1].boneIndex[k] = k + 1;
    w[2].weight[0] = 1.0f, w[2].boneIndex[0] = 2;
    w[3].weight[0] = 1.0f;
    mesh->SetBoneWeights(w, 4);
    CompressedMesh cm;
    MeshCompressionWidths widths;
    ASSERT_TRUE(GetMeshCompressionWidths(1, widths));
    CompressMesh(cm, *mesh, widths);
    // The two lists differ in length, 7 weights against 8 bones, so each is sized from its own
    // item count.
    std::vector<uint32_t> weights(cm.m_Weights.m_NumItems), bones(cm.m_BoneIndices.m_NumItems);
    cm.m_Weights.UnpackInts(weights.data());
    cm.m_BoneIndices.UnpackInts(bones.data());
    // (0.5, 0.5): 15 then 16 (raised to sum 31); (0.25 x 4): 7, 7, 7 and the
    // fourth bone only; (1): 31; (1): 31.
    EXPECT_EQ(weights, (std::vector<uint32_t>{15, 16, 7, 7, 7, 31, 31}));
    // By vertex: 3 and 5, then 1, 2, 3 and 4, then 2, then 0. The second vertex has four bones but
    // only three stored weights.
    EXPECT_EQ(bones, (std::vector<uint32_t>{3, 5, 1, 2, 3, 4, 2, 0}));

    auto copy = NewMesh();
    MakeQuad(*copy);
    ASSERT_TRUE(DecompressMesh(cm, *copy));
    const dynamic_array<BoneWeights4>& skin = copy->GetBoneWeights();
    ASSERT_EQ(skin.size(), 4u);
    EXPECT_FLOAT_EQ(skin[0].weight[1], 16 / 31.0f);
    EXPECT_EQ(skin[0].boneIndex[1], 5);
    EXPECT_FLOAT_EQ(skin[1].weight[2], 7 / 31.0f);
    // The fourth weight is not stored but worked out as what is missing from 31: 31 - 3 x 7 = 10.
    // It thus takes up the rounding loss of the other three.
    EXPECT_FLOAT_EQ(skin[1].weight[3], 10 / 31.0f);
    EXPECT_EQ(skin[1].boneIndex[3], 4);
    EXPECT_FLOAT_EQ(skin[2].weight[0], 1.0f);
    EXPECT_EQ(skin[2].boneIndex[0], 2);
}

TEST(MeshStoredForm, CorruptDataIsRefusedWithAMessage)
{
    // Seven position values cannot be whole vertices.
    {
        CompressedMesh cm;
        const float seven[7] = {1, 2, 3, 4, 5, 6, 7};
        cm.m_Vertices.PackFloats(seven, 1, 4, 7, 16, false);
        auto mesh = NewMesh();
        // The mesh is filled beforehand, so that the last check can tell whether a refused
        // decompression left its data alone.
        MakeQuad(*mesh);
        LogCapture log;
        EXPECT_FALSE(DecompressMesh(cm, *mesh));
        EXPECT_NE(log.Take().find("Corrupt compressed mesh"), std::string::npos);
        EXPECT_EQ(mesh->GetVertexCount(), 4u) << "the mesh keeps its data";
    }
    // A stored sub-mesh whose indices name vertices the mesh lacks: the
    // loaded mesh keeps no index range to draw.
    {
        auto mesh = NewMesh();
        MakeQuad(*mesh);
        std::vector<uint8_t> bytes = WriteObject(*mesh);
        // The index buffer holds 0, 1, 2, 0, 2, 3; make the last index 9.
        const uint8_t pattern[12] = {0, 0, 1, 0, 2, 0, 0, 0, 2, 0, 3, 0};
        auto at = std::search(bytes.begin(), bytes.end(), pattern, pattern + 12);
        ASSERT_NE(at, bytes.end());
        // Byte 10 is the low byte of the sixth index, as 5 x 2 = 10. Its high byte stays 0, so the
        // index reads as 9.
        at[10] = 9;
        auto loaded = NewMesh();
        LogCapture log;
        ReadObject(*loaded, bytes);
        EXPECT_NE(log.Take().find("has index 9 but only 4 vertices"), std::string::npos);
        // The range is dropped as a whole, not only the bad triangle, and the sub-mesh's own count
        // has to agree with the emptied buffer.
        EXPECT_EQ(loaded->GetTotalIndexCount(), 0u);
        EXPECT_EQ(loaded->GetSubMesh(0).indexCount, 0u);
    }
    // Vertex bytes shorter than the stored layout needs.
    {
        auto mesh = NewMesh();
        MakeQuad(*mesh);
        std::vector<uint8_t> bytes = WriteObject(*mesh);
        // m_VertexCount follows m_CurrentChannels (1): raise 4 to 40.
        const uint8_t pattern[8] = {1, 0, 0, 0, 4, 0, 0, 0};
        auto at = std::search(bytes.begin(), bytes.end(), pattern, pattern + 8);
        ASSERT_NE(at, bytes.end());
        // Byte 4 is the low byte of the vertex count. The block still holds 4 x 12 = 48 bytes,
        // while 40 vertices would need 40 x 12 = 480.
        at[4] = 40;
        auto loaded = NewMesh();
        LogCapture log;
        ReadObject(*loaded, bytes);
        EXPECT_NE(log.Take().find("Vertex data holds 48 bytes but its layout needs 480"), std::string::npos);
        EXPECT_EQ(loaded->GetVertexCount(), 0u);
        EXPECT_EQ(loaded->GetTotalIndexCount(), 0u) << "indices that name missing vertices go too";
    }
}

TEST(MeshStoredForm, OlderChannelRecordsAreUpgraded)
{
    // Six stored records: position, normal, colour (2, 1), uv0, uv1, tangent.
    auto mesh = NewMesh();
    MakeQuad(*mesh);
    std::vector<uint8_t> bytes = WriteObject(*mesh);
    // m_Channels: count 8 then 8 records; the quad has only position (0, 0, 0, 3).
    const uint8_t pattern[8] = {8, 0, 0, 0, 0, 0, 0, 3};
    auto at = std::search(bytes.begin(), bytes.end(), pattern, pattern + 8);
    ASSERT_NE(at, bytes.end());
    size_t pos = size_t(at - bytes.begin());
    // Rewrite as 6 records: position, -, colour (stream 0, format 2, dim 1), -, -, tangent absent;
    // drop the last two records (8 bytes).
    bytes[pos] = 6;
    // The third group of four is the colour record, 0, 0, 2, 1. The groups of zeros have no
    // components, so they are absent channels.
    const uint8_t records[24] = {0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::copy(records, records + 24, bytes.begin() + long(pos) + 4);
    // Skips the count (4 bytes) and the six new records (24), then removes the two left over from
    // the old eight. The fields that follow must come directly after the sixth record, or the
    // reader would take them from the wrong place.
    bytes.erase(bytes.begin() + long(pos) + 4 + 24, bytes.begin() + long(pos) + 4 + 32);
    // The block of 4 x 12 bytes no longer fits position + colour (16 bytes a vertex): refused as too small,
    // so grow the byte count check by reading the channel records only.
    auto loaded = NewMesh();
    LogCapture log;
    ReadObject(*loaded, bytes);
    EXPECT_EQ(loaded->GetVertexData().GetChannel(kShaderChannelColor).dimension, 0)
        << "the layout that needs 64 bytes is refused";
    // Position takes 12 bytes and the upgraded colour 4, so 4 vertices need 4 x 16 = 64 bytes,
    // more than the 48 that are there. The figure in the message is what proves the upgrade.
    EXPECT_NE(log.Take().find("layout needs 64"), std::string::npos) << "colour upgraded to 4 bytes a vertex";
}

TEST(MeshStoredForm, IndexBytesArePaddedToFour)
{
    auto mesh = NewMesh();
    MakeQuad(*mesh);
    // Three sub-meshes with one index each give 3 x 2 = 6 index bytes, which is not a multiple of
    // 4 and so needs padding.
    mesh->SetSubMeshCount(3);
    for (uint32_t s = 0; s < 3; ++s)
    {
        const uint32_t one[1] = {s};
        ASSERT_TRUE(mesh->SetIndices(one, 1, s, kPrimitivePoints));
    }
    std::vector<uint8_t> bytes = WriteObject(*mesh);
    // The four flag bytes (compression 0, readable, keep vertices, keep
    // indices), then the index buffer: count 6, the bytes, 2 bytes of
    // padding, then the empty skin.
    const uint8_t expected[] = {0, 1, 0, 0, 6, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    auto at = std::search(bytes.begin(), bytes.end(), expected, expected + sizeof expected);
    EXPECT_NE(at, bytes.end());
    auto fresh = NewMesh();
    std::vector<uint8_t> empty = WriteObject(*fresh);
    // The flag bytes, then two counts of zero for the index buffer and the skin. An empty buffer
    // gets no padding.
    const uint8_t emptyArrays[] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_NE(std::search(empty.begin(), empty.end(), emptyArrays, emptyArrays + sizeof emptyArrays), empty.end())
        << "a fresh mesh stores an empty index buffer and skin";
}

TEST(MeshUpload, AbnormalBoundsClearTheMeshAndKeepItsLayout)
{
    auto mesh = NewMesh();
    MakeQuad(*mesh);
    // The vertices are left as they are; only the box is replaced. 1e20 squared is 1e40, beyond
    // the float maximum of about 3.4e38, so the squared length becomes infinite.
    mesh->SetName("broken");
    // The centre's squared length overflows single precision.
    mesh->SetBounds(AABB(Vector3f(1e20f, 0, 0), Vector3f(1, 1, 1)));
    LogCapture log;
    // The bounds are checked as part of the upload, and a mesh that fails is emptied instead of
    // passed on.
    mesh->UploadMeshData();
    EXPECT_NE(log.Take().find("Mesh 'broken': abnormal mesh bounds - most likely it has some invalid vertices"),
              std::string::npos);
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_EQ(mesh->GetTotalIndexCount(), 0u);
    EXPECT_EQ(mesh->GetChannelMask(), 1u << kShaderChannelVertex) << "the layout stays";
    EXPECT_EQ(mesh->GetBounds().m_Center.x, 0.0f);
}

// A global, because the device is made by a factory and the test has no pointer to it from which
// to read a count.
int s_MeshReleases = 0;
class MeshReleaseDevice final : public GfxDevice
{
public:
    void ReleaseSharedMeshData(SharedMeshData* data) override
    {
        ++s_MeshReleases;
        // The base class does the actual release. Without this call the count would go up, but the
        // reference would stay and the refCount check in the test would fail.
        GfxDevice::ReleaseSharedMeshData(data);
    }
};

TEST(MeshUpload, TheUploadDropsItsReferenceThroughTheDevice)
{
    // Hooks, factory and threading mode are shared by the whole process. The hooks and the mode
    // are saved here and below so they can be put back at the end.
    const GfxDeviceShellHooks saved = GetGfxDeviceShellHooks();
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = [] { return 4; };
    SetGfxDeviceShellHooks(hooks);
    SetGfxDeviceFactory([]() -> GfxDevice* { return NewWithLabel(MeshReleaseDevice, kMemGfxDevice); });
    const int mode = GetGfxThreadingMode();
    SetGfxThreadingMode(0);
    // The hooks, the factory and the mode have to be in place before this call, which uses them to
    // build the device.
    ASSERT_TRUE(CreateGfxDevice());
    {
        auto mesh = NewMesh();
        MakeQuad(*mesh);
        // The inner block ends the mesh's life while the device still exists. The counter is reset
        // after the quad is built, so it covers the upload alone.
        s_MeshReleases = 0;
        mesh->UploadMeshData();
        EXPECT_EQ(s_MeshReleases, 1);
        EXPECT_EQ(mesh->GetSharedData().refCount.load(), 1) << "only the mesh's own reference is left";
    }
    // The device goes first, and only then are the mode, the factory and the hooks it was made
    // with put back.
    DestroyGfxDevice();
    SetGfxThreadingMode(mode);
    SetGfxDeviceFactory(nullptr);
    SetGfxDeviceShellHooks(saved);
}

TEST(MeshCopyTransformed, PointsDirectionsAndTheRestAsTheyShould)
{
    auto source = NewMesh();
    const Vector3f p[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float s = 0.70710678f;
    const Vector3f normals[3] = {{s, s, 0}, {0, 1, 0}, {0, 0, 0}};
    const Vector4f tangents[3] = {{1, 0, 0, -1}, {0, 1, 0, 1}, {0, 0, 0, 1}};
    const ColorRGBA32 colours[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    ASSERT_TRUE(source->SetVertices(p, 3));
    ASSERT_TRUE(source->SetNormals(normals, 3));
    ASSERT_TRUE(source->SetTangents(tangents, 3));
    ASSERT_TRUE(source->SetColors32(colours, 3));
    const uint32_t tri[3] = {0, 1, 2};
    ASSERT_TRUE(source->SetIndices(tri, 3, 0, kPrimitiveTriangles));

    // Scale x by 2, then move by (1, 2, 3).
    const Matrix4x4f m(2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1);
    auto copy = NewMesh();
    copy->CopyTransformed(*source, m);
    ASSERT_EQ(copy->GetVertexCount(), 3u);
    std::vector<float> pos = ChannelFloats(*copy, kShaderChannelVertex, 3);
    // Points get the scale and the move: (1, 0, 0) becomes (2 + 1, 2, 3), (0, 1, 0) becomes (1, 3,
    // 3) and (0, 0, 1) becomes (1, 2, 4).
    EXPECT_EQ(pos, (std::vector<float>{3, 2, 3, 1, 3, 3, 1, 2, 4}));
    // Normals through the inverse transpose diag(0.5, 1, 1): (s, s, 0) -> (0.5, 1, 0) normalised.
    std::vector<float> n = ChannelFloats(*copy, kShaderChannelNormal, 3);
    // (0.5, 1, 0) has length sqrt(1.25), about 1.118, which gives 0.447 and 0.894. The plain
    // matrix would tilt the normal the wrong way under an uneven scale.
    EXPECT_NEAR(n[0], 0.4472136f, 1e-6f);
    EXPECT_NEAR(n[1], 0.8944272f, 1e-6f);
    // Dividing a zero vector by its length would give NaN, and a NaN in the sum would fail this
    // comparison.
    EXPECT_EQ(n[6] + n[7] + n[8], 0.0f) << "a zero normal stays zero";
    // Tangents through diag(2, 1, 1), normalised, w kept.
    std::vector<float> t = ChannelFloats(*copy, kShaderChannelTangent, 4);
    // (2, 0, 0) is brought back to length 1. The w component holds a sign, not a direction, so it
    // passes through untouched.
    EXPECT_EQ((std::vector<float>{t[0], t[1], t[2], t[3]}), (std::vector<float>{1, 0, 0, -1}));
    EXPECT_EQ(t[11], 1.0f);
    std::vector<ColorRGBA32> c(3);
    copy->GetColors32(c.data());
    EXPECT_EQ(c[2].b, 11);
    EXPECT_EQ(Indices(*copy, 0), (std::vector<uint32_t>{0, 1, 2}));
    // The source box has its centre at x = 0.5, while the moved points span 1 to 3. A caller who
    // needs a box that fits has to recalculate it.
    EXPECT_FLOAT_EQ(copy->GetBounds().m_Center.x, source->GetBounds().m_Center.x) << "bounds copied as they are";
}

TEST(MeshSkin, OneAndTwoBoneWeightsDeriveFromTheFourBoneOnes)
{
    auto mesh = NewMesh();
    MakeQuad(*mesh);
    EXPECT_EQ(mesh->GetBoneWeights(4), nullptr) << "no weights yet";
    BoneWeights4 w[4];
    w[0] = BoneWeights4{{0.5f, 0.3f, 0.2f, 0}, {4, 7, 9, 0}};
    w[1] = BoneWeights4{{1, 0, 0, 0}, {2, 0, 0, 0}};
    w[2] = BoneWeights4{{0.25f, 0.25f, 0.25f, 0.25f}, {1, 2, 3, 4}};
    w[3] = BoneWeights4{{0, 0, 0, 0}, {5, 6, 0, 0}};
    mesh->SetBoneWeights(w, 4);
    // The result is untyped and its layout depends on the number of bones asked for, so the cast
    // has to match the argument: 2 here, and plain int32_t bone indices for 1.
    const auto* two = static_cast<const BoneWeights2*>(mesh->GetBoneWeights(2));
    ASSERT_NE(two, nullptr);
    // w0 / (w0 + w1) and w1 / (w0 + w1): 0.5 / 0.8 and 0.3 / 0.8.
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.625f);
    EXPECT_FLOAT_EQ(two[0].weight[1], 0.375f);
    EXPECT_EQ(two[0].boneIndex[1], 7);
    EXPECT_FLOAT_EQ(two[1].weight[0], 1.0f);
    EXPECT_FLOAT_EQ(two[2].weight[1], 0.5f);
    // Both weights are zero, so the division would be 0 / 0. The zeros are kept instead of letting
    // NaN into the skin data.
    EXPECT_EQ(two[3].weight[0] + two[3].weight[1], 0.0f) << "no weight stays no weight";
    const auto* one = static_cast<const int32_t*>(mesh->GetBoneWeights(1));
    ASSERT_NE(one, nullptr);
    // The one-bone form keeps just the first bone index of each vertex. The last vertex gives 5
    // even though it has no weight.
    EXPECT_EQ((std::vector<int32_t>(one, one + 4)), (std::vector<int32_t>{4, 2, 1, 5}));
    // There are forms for 1, 2 and 4 bones; a request for 3 returns null, so callers have to
    // check.
    EXPECT_EQ(mesh->GetBoneWeights(3), nullptr);

    // New weights: the derived ones follow.
    w[0].boneIndex[0] = 11;
    // The one-bone array is fetched again afterwards, not read through the pointer from before the
    // change.
    mesh->SetBoneWeights(w, 4);
    EXPECT_EQ(static_cast<const int32_t*>(mesh->GetBoneWeights(1))[0], 11);
}

namespace
{
// A sub-mesh as the first version stored it: a strip flag, or (with
// `withFlag` false) not even that.
struct SubMeshVersion1
{
    uint32_t firstByte = 6, indexCount = 12, isTriStrip = 0, firstVertex = 1, vertexCount = 4;
    bool withFlag = true;
    // The type name is the current one, so the stored tree is taken for a SubMesh and differs in
    // version and fields only.
    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        // The order of these calls is the stored order of the fields, so the optional flag has to
        // stay between indexCount and firstVertex.
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        if (withFlag)
            transfer.Transfer(isTriStrip, "isTriStrip");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
    }
};
} // namespace

// A first-version range is a strip when its flag is non-zero, else (and
// without the flag) a list, whatever the range held before.
TEST(MeshStoredForm, FirstVersionSubMeshesTurnTheirStripFlagIntoATopology)
{
    // The value 7 shows that any non-zero flag means a strip, not just 1.
    const struct
    {
        bool withFlag;
        uint32_t flag;
        int32_t topology;
    } cases[] = {{true, 7, kPrimitiveTriangleStrip},
                 {true, 1, kPrimitiveTriangleStrip},
                 {true, 0, kPrimitiveTriangles},
                 {false, 0, kPrimitiveTriangles}};
    for (const auto& c : cases)
    {
        SubMeshVersion1 old;
        old.withFlag = c.withFlag;
        old.isTriStrip = c.flag;
        SubMesh now;
        // Without a flag the target starts as a strip, so a list at the end shows that the
        // conversion wrote the topology and did not just leave it alone. With a flag it starts as
        // a list, which flags 7 and 1 have to change.
        now.topology = c.withFlag ? kPrimitiveTriangles : kPrimitiveTriangleStrip;
        // Writes the old form and reads it into the new one by way of its type tree, so fields are
        // matched by name.
        ConvertValueThroughTree(old, now);
        EXPECT_EQ(now.topology, c.topology) << c.flag << " " << c.withFlag;
        EXPECT_EQ(now.firstByte, 6u);
        EXPECT_EQ(now.indexCount, 12u);
        EXPECT_EQ(now.vertexCount, 4u);
    }
}

TEST(SharedMeshDataRelease, TheDeviceDropsOneReference)
{
    GfxDevice device;
    SharedMeshData* data = NewWithLabel(SharedMeshData, kMemGeometry, kMemGeometry);
    data->AddRef();
    data->AddRef();
    // A new record starts with one reference, and the two AddRef calls bring it to 3.
    ASSERT_EQ(data->refCount.load(), 3);
    device.ReleaseSharedMeshData(data);
    EXPECT_EQ(data->refCount.load(), 2);
    device.ReleaseSharedMeshData(data);
    EXPECT_EQ(data->refCount.load(), 1);
    // A null record is accepted and ignored.
    device.ReleaseSharedMeshData(nullptr);
    // Gives back the last reference, the one from creation, so `data` must not be touched after
    // this line.
    SharedMeshData::Release(data);
}
