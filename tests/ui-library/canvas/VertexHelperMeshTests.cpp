// The vertex helper against real meshes: what reaches a mesh (at most 64999
// vertices; the limit leaves the mesh empty) and a helper read back from a
// mesh with every channel. Built into the graphics API suite, where meshes
// exist.

#include <gtest/gtest.h>

#include <vector>

#include "graphics/Mesh.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "ui-library/drawing/VertexHelper.h"

namespace
{
using namespace OrvexEngine::UI;
using OrvexEngine::Color32;
using OrvexEngine::Mesh;
using OrvexEngine::Vector2;
using OrvexEngine::Vector3;
using OrvexEngine::Vector4;

TEST(VertexHelperMesh, AtMost64999VerticesReachAMeshAndMoreLeaveItEmpty)
{
    struct Case
    {
        int32_t vertices;
        bool raises;
        int32_t meshVertices;
    };
    // 64999 is the largest count that is written and 65000 the first that raises; 0 covers a
    // helper with nothing in it.
    const Case cases[] = {{0, false, 0}, {4, false, 4}, {64999, false, 64999}, {65000, true, 0}};
    for (const Case& c : cases)
    {
        Ref<Mesh> mesh = zaltro::New<Mesh>();
        // A mesh that already holds geometry: writing starts by clearing it.
        Ref<VertexHelper> before = zaltro::New<VertexHelper>();
        // The mesh starts with three vertices, a count no case expects, so old geometry left
        // behind would show. In the 65000 case the final 0 proves that the mesh was cleared even
        // though the write raised.
        for (int32_t i = 0; i < 3; ++i)
            before->AppendVertex(Vector3{float(i), 0, 0}, Color32{1, 2, 3, 4}, Vector2{0, 0});
        before->AppendTriangle(0, 1, 2);
        before->WriteToMesh(mesh);
        ASSERT_EQ(mesh->get_vertexCount(), 3);

        Ref<VertexHelper> vh = zaltro::New<VertexHelper>();
        // Vertices are laid out in rows of 100, so vertex 250 lies at (50, 2).
        for (int32_t i = 0; i < c.vertices; ++i)
            vh->AppendVertex(Vector3{float(i % 100), float(i / 100), 0}, Color32{255, 255, 255, 255}, Vector2{0, 0});
        // The triangle names vertices 0 to 2, so the empty case must go without it.
        if (c.vertices >= 3)
            vh->AppendTriangle(0, 1, 2);
        bool raised = false;
        // Only the managed exception counts as the expected refusal; another exception type would
        // leave the test body and fail it.
        try
        {
            vh->WriteToMesh(mesh);
        }
        catch (const zaltro::ManagedException&)
        {
            raised = true;
        }
        EXPECT_EQ(raised, c.raises) << c.vertices;
        EXPECT_EQ(mesh->get_vertexCount(), c.meshVertices) << c.vertices;
        // One triangle gives 3 indices. The empty case never had one, and the 65000 case has one
        // in the helper but none in the mesh.
        EXPECT_EQ(mesh->GetIndices(0)->get_Length(), c.vertices >= 3 && !c.raises ? 3 : 0) << c.vertices;
        EXPECT_EQ(vh->VertexCount(), c.vertices) << "the helper keeps its lists";
        vh->Release();
        before->Release();
    }
}

TEST(VertexHelperMesh, AHelperReadFromAMeshTakesEveryChannelAndTheFirstSubMeshsIndices)
{
    Ref<VertexHelper> source = zaltro::New<VertexHelper>();
    for (int32_t i = 0; i < 4; ++i)
    {
        // Every channel gets its own pattern, so swapped channels or vertices cannot pass. Vertex
        // 3 has position (3, 13, 23), red 30, first UV (0.75, 1) and second UV (2, 3). These
        // values are exact in a float, which lets the checks below compare for equality.
        const float f = float(i);
        source->AppendVertex(Vector3{f, 10 + f, 20 + f}, Color32{uint8_t(10 * i), 1, 2, 200}, Vector2{0.25f * f, 1},
                             Vector2{2, f}, Vector3{0, f, 1}, Vector4{1, 0, f, -1});
        // Channels 2 and 3 are zero when appended: give them values of their own.
        source->uv2Stream->set_Item(i, Vector2{3, f});
        source->uv3Stream->set_Item(i, Vector2{4, f});
    }
    source->AppendTriangle(0, 1, 2);
    // Starting at 2 and wrapping to 0 makes the list differ from a plain 0 to 5 count, so indices
    // that were renumbered instead of read would be noticed.
    source->AppendTriangle(2, 3, 0);
    Ref<Mesh> mesh = zaltro::New<Mesh>();
    source->WriteToMesh(mesh);

    // This helper is filled from the mesh alone, so what it holds has made the whole trip from the
    // source's lists into the mesh and back.
    Ref<VertexHelper> read = zaltro::New<VertexHelper>(mesh);
    ASSERT_EQ(read->VertexCount(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        const float f = float(i);
        const Vector3 p = read->positionStream->get_Item(i);
        EXPECT_EQ((std::vector<float>{p.x, p.y, p.z}), (std::vector<float>{f, 10 + f, 20 + f})) << i;
        const Color32 c = read->colorStream->get_Item(i);
        EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}), (std::vector<int>{10 * i, 1, 2, 200})) << i;
        const Vector2 uv[4] = {read->uv0Stream->get_Item(i), read->uv1Stream->get_Item(i), read->uv2Stream->get_Item(i),
                               read->uv3Stream->get_Item(i)};
        // The four UV pairs are flattened into one list, so a failure prints all the channels of
        // that vertex together.
        EXPECT_EQ((std::vector<float>{uv[0].x, uv[0].y, uv[1].x, uv[1].y, uv[2].x, uv[2].y, uv[3].x, uv[3].y}),
                  (std::vector<float>{0.25f * f, 1, 2, f, 3, f, 4, f}))
            << i;
        const Vector3 n = read->normalStream->get_Item(i);
        EXPECT_EQ((std::vector<float>{n.x, n.y, n.z}), (std::vector<float>{0, f, 1})) << i;
        const Vector4 t = read->tangentStream->get_Item(i);
        EXPECT_EQ((std::vector<float>{t.x, t.y, t.z, t.w}), (std::vector<float>{1, 0, f, -1})) << i;
    }
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < read->IndexCount(); ++i)
        indices.push_back(read->indexStream->get_Item(i));
    // Both triangles come back in the order they were appended, with their corners unrotated.
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    read->Release();
    source->Release();
}
} // namespace
