// Scripts build meshes: a script makes a quad from lists of positions,
// texture coordinates, colours and triangles, reads it back, then replaces it
// with a triangle; bounds follow the positions. Unreadable meshes and
// sub-mesh indices out of range are reported, never raised.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "System/Exception.h"
#include "core/objects/GameObject.h"
#include "engine/meshes/Mesh.h"
#include "graphics/Mesh.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "zaltro/exception.h"
#include "zaltro/metadata.h"

namespace GraphicsApiTests
{
using OrvexEngine::Color32;
using OrvexEngine::Vector2;
using OrvexEngine::Vector3;
template <class T> using List = System::Collections::Generic::List<T>;

// Callers spell out T because a nested braced list such as {{0, 0}, {1, 0}} gives the compiler
// nothing to deduce it from.
template <class T> Ref<List<T>> ListOf(std::initializer_list<T> values)
{
    Ref<List<T>> list = zaltro::New<List<T>>();
    for (const T& v : values)
        list->Add(v);
    return list;
}

// A script that builds a 2 x 3 quad and later replaces it with a triangle.
class MeshBuilder : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(MeshBuilder)
public:
    // Null until Build runs. Registered below as a field, and read by the test to reach the mesh
    // the script made.
    Ref<OrvexEngine::Mesh> mesh;

    // Runs by name through SendMessage. Triangles 0,2,1 and 2,3,1 share the edge between corners 1
    // and 2 and wind the same way, so both halves of the quad face one side.
    void Build()
    {
        mesh = zaltro::New<OrvexEngine::Mesh>();
        mesh->SetVertices(ListOf<Vector3>({{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {2, 3, 0}}));
        mesh->SetUVs(0, ListOf<Vector2>({{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
        // The last colour has four different components, so a swapped channel order would show
        // when it is read back.
        mesh->SetColors(ListOf<Color32>({{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 8, 7, 6}}));
        mesh->SetTriangles(ListOf<int32_t>({0, 2, 1, 2, 3, 1}), 0);
    }
    // Needs Build to have run first, since it reuses the same mesh object rather than making a new
    // one.
    void Replace()
    {
        // Clearing comes first because the old index list names vertex 3, which a mesh of three
        // vertices does not have.
        mesh->Clear();
        mesh->SetVertices(ListOf<Vector3>({{-1, -1, 0}, {1, -1, 0}, {0, 4, 0}}));
        mesh->SetTriangles(ListOf<int32_t>({0, 2, 1}), 0);
    }
};
} // namespace GraphicsApiTests

ZALTRO_CLASS_NAMED(GraphicsApiTests::MeshBuilder, "GraphicsApiTests", "MeshBuilder", "GraphicsApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("mesh", &GraphicsApiTests::MeshBuilder::mesh);
    // These strings are the names the test hands to SendMessage, so renaming a method here means
    // changing the test as well.
    c.Method<&GraphicsApiTests::MeshBuilder::Build>("Build");
    c.Method<&GraphicsApiTests::MeshBuilder::Replace>("Replace");
}

namespace
{
using graphicsapitest::LogCapture;
using GraphicsApiTests::ListOf;
using GraphicsApiTests::MeshBuilder;
using OrvexEngine::Color32;
using OrvexEngine::Vector2;
using OrvexEngine::Vector3;

// Gives only the class name of what was raised, not its message. A call that raises nothing yields
// a readable text, so a failed comparison explains itself. Any other C++ exception passes through
// to the test framework.
template <class F> std::string Raised(F fn)
{
    try
    {
        fn();
    }
    catch (const zaltro::ManagedException& e)
    {
        auto* ex = e.As<System::Exception>().get();
        return ex->klass->name;
    }
    return "nothing raised";
}

// Copies the array, so later writes to the mesh cannot change the result. A null array and an
// empty one both come back empty, so checks made through this helper cannot tell them apart.
template <class T> std::vector<T> Elements(Ref<zaltro::Array<T>> array)
{
    return array.get() ? std::vector<T>(array->begin(), array->end()) : std::vector<T>();
}

// Extents are half sizes: a box 2 wide and 3 high has extents 1 and 1.5.
void ExpectBounds(const OrvexEngine::Bounds& b, Vector3 center, Vector3 extents)
{
    EXPECT_NEAR(b.m_Center.x, center.x, 1e-5f);
    EXPECT_NEAR(b.m_Center.y, center.y, 1e-5f);
    EXPECT_NEAR(b.m_Center.z, center.z, 1e-5f);
    EXPECT_NEAR(b.m_Extents.x, extents.x, 1e-5f);
    EXPECT_NEAR(b.m_Extents.y, extents.y, 1e-5f);
    EXPECT_NEAR(b.m_Extents.z, extents.z, 1e-5f);
}

TEST(MeshApi, AScriptBuildsReadsBackAndReplacesAMesh)
{
    Ref<OrvexEngine::GameObject> go = zaltro::New<OrvexEngine::GameObject>(System::String::FromUtf8("Builder"));
    Ref<MeshBuilder> builder = go->AddComponent<MeshBuilder>();
    go->SendMessage(System::String::FromUtf8("Build"));
    Ref<OrvexEngine::Mesh> mesh = builder->mesh;
    ASSERT_TRUE(mesh);
    // m_CachedPtr holds the address of the engine's mesh as a plain value, so the cast is
    // unchecked and the pointer is good only until the mesh is destroyed.
    auto* native = reinterpret_cast<Mesh*>(mesh->m_CachedPtr);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetVertexCount(), 4u);

    const std::vector<Vector3> vertices = Elements(mesh->get_vertices());
    ASSERT_EQ(vertices.size(), 4u);
    // Corner 3 is the one with both x and y non-zero, so it shows that neither the order nor the
    // axes were mixed up.
    EXPECT_EQ(vertices[3].x, 2.0f);
    EXPECT_EQ(vertices[3].y, 3.0f);
    const std::vector<Vector2> uv = Elements(mesh->get_uv());
    ASSERT_EQ(uv.size(), 4u);
    EXPECT_EQ(uv[1].x, 1.0f);
    EXPECT_EQ(uv[2].y, 1.0f);
    const std::vector<Color32> colors = Elements(mesh->get_colors32());
    ASSERT_EQ(colors.size(), 4u);
    EXPECT_EQ(colors[1].g, 255);
    EXPECT_EQ(colors[3].r, 9);
    EXPECT_EQ(colors[3].a, 6);
    EXPECT_EQ(Elements(mesh->GetIndices(0)), (std::vector<int32_t>{0, 2, 1, 2, 3, 1}));
    // Channels never written read as empty arrays.
    EXPECT_TRUE(Elements(mesh->get_normals()).empty());
    EXPECT_TRUE(Elements(mesh->get_uv2()).empty());
    // The bounds of a 2 x 3 quad at the origin.
    ExpectBounds(mesh->get_bounds(), {1, 1.5f, 0}, {1, 1.5f, 0});

    go->SendMessage(System::String::FromUtf8("Replace"));
    EXPECT_EQ(mesh->get_vertexCount(), 3);
    EXPECT_EQ(Elements(mesh->GetIndices(0)), (std::vector<int32_t>{0, 2, 1}));
    // The script never calls RecalculateBounds, so its writes alone must refresh the box. y runs
    // from -1 to 4, giving centre 1.5 and extent 2.5.
    ExpectBounds(mesh->get_bounds(), {0, 1.5f, 0}, {1, 2.5f, 0});
    // Moving a vertex and recomputing gives the new box.
    mesh->SetVertices(ListOf<Vector3>({{-1, -1, 0}, {1, -1, 0}, {0, 6, 2}}));
    mesh->RecalculateBounds();
    // y now runs from -1 to 6, giving centre 2.5 and extent 3.5; z runs from 0 to 2, giving 1 and
    // 1.
    ExpectBounds(mesh->get_bounds(), {0, 2.5f, 1}, {1, 3.5f, 1});

    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(mesh.get()));
    // The variable was never reassigned; a reference to a destroyed object compares equal to null.
    EXPECT_TRUE(mesh == nullptr);
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(go.get()));
}

TEST(MeshApi, ListWritesPassTheBackingArrayAndTheCount)
{
    Ref<OrvexEngine::Mesh> mesh = zaltro::New<OrvexEngine::Mesh>();
    // Ten positions in a list whose backing array holds sixteen.
    Ref<System::Collections::Generic::List<Vector3>> positions =
        zaltro::New<System::Collections::Generic::List<Vector3>>(16);
    for (int i = 0; i < 10; ++i)
        positions->Add(Vector3{float(i), 0, 0});
    // Keeps the premise honest: with no spare room in the backing array, the count and the array's
    // length would be the same and the next check would prove nothing.
    ASSERT_EQ(positions->get_Capacity(), 16);
    mesh->SetVertices(positions);
    // Taking the backing array's length instead of the list's count would give 16 here.
    EXPECT_EQ(mesh->get_vertexCount(), 10);
    EXPECT_EQ(Elements(mesh->get_vertices())[9].x, 9.0f);
    // A null triangle list on a readable mesh sets an empty sub-mesh.
    mesh->SetTriangles(nullptr, 0);
    EXPECT_TRUE(Elements(mesh->GetIndices(0)).empty());
    EXPECT_FALSE(mesh->HasChannel(-1));
    EXPECT_TRUE(mesh->HasChannel(OrvexEngine::Mesh::Vertex));
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(mesh.get()));
}

TEST(MeshApi, GuardsReportInsteadOfRaising)
{
    Ref<OrvexEngine::Mesh> mesh = zaltro::New<OrvexEngine::Mesh>();
    // The name matters because the messages checked below quote it.
    mesh->set_name(System::String::FromUtf8("Rock"));
    mesh->SetVertices(ListOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    {
        // This capture lives in its own block, so its three messages stay out of the count taken
        // at the end of the test.
        LogCapture log;
        EXPECT_TRUE(Elements(mesh->GetIndices(-1)).empty());
        EXPECT_TRUE(Elements(mesh->GetIndices(1)).empty());
        EXPECT_EQ(log.messages.size(), 2u);
        mesh->SetTriangles(ListOf<int32_t>({0, 1, 2}), 3);
        EXPECT_EQ(log.messages.size(), 3u);
    }
    // Texture-coordinate indices and channel numbers outside their tables raise.
    struct Case
    {
        int32_t uvIndex;
        int32_t channel; // -1: raises
    } cases[] = {{0, 3}, {3, 6}, {4, -1}, {-1, -1}};
    for (const Case& c : cases)
    {
        if (c.channel < 0)
            EXPECT_EQ(Raised([&] { OrvexEngine::Mesh::GetUVChannel(c.uvIndex); }), "ArgumentException") << c.uvIndex;
        else
            EXPECT_EQ(OrvexEngine::Mesh::GetUVChannel(c.uvIndex), c.channel);
    }
    EXPECT_EQ(OrvexEngine::Mesh::DefaultDimensionForChannel(OrvexEngine::Mesh::Tangent), 4);
    EXPECT_EQ(Raised([] { OrvexEngine::Mesh::DefaultDimensionForChannel(8); }), "ArgumentException");

    // An unreadable mesh: reads are empty, writes and bounds are skipped, each reported.
    auto* native = reinterpret_cast<Mesh*>(mesh->m_CachedPtr);
    // Switched off only after positions were written, so there is real data for the reads to
    // withhold.
    native->SetIsReadable(false);
    LogCapture log;
    EXPECT_TRUE(Elements(mesh->get_vertices()).empty());
    EXPECT_TRUE(log.Has("Not allowed to access vertices on mesh 'Rock' (isReadable is false; Read/Write must be "
                        "enabled in import settings)"));
    mesh->SetUVs(1, ListOf<Vector2>({{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_TRUE(log.Has("Not allowed to access uv2 on mesh 'Rock'"));
    EXPECT_FALSE(native->GetVertexData().HasChannel(kShaderChannelTexCoord1));
    // Asks the engine's vertex data directly, because a read through the script's mesh would be
    // refused too. Index 1 is the channel that the message calls uv2.
    const AABB before = native->GetBounds();
    mesh->SetVertices(ListOf<Vector3>({{0, 0, 0}, {9, 0, 0}, {0, 9, 0}}));
    mesh->RecalculateBounds();
    // The x extent is 0.5 from the first triangle; had the write and the recalculation gone
    // through, it would be 4.5.
    EXPECT_EQ(native->GetBounds().m_Extent.x, before.m_Extent.x);
    EXPECT_TRUE(log.Has("Rock"));
    EXPECT_TRUE(Elements(mesh->GetIndices(0)).empty());
    // One message for each refused call: reading vertices, writing uv2, writing vertices,
    // recalculating bounds and reading indices.
    EXPECT_EQ(log.messages.size(), 5u);

    // The newer calls name their missing receiver.
    Ref<OrvexEngine::Mesh> gone = mesh;
    // The second reference still points at the script-side object, so the calls below reach it
    // after its engine mesh is gone. The two calls raise different exception types.
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(mesh.get()));
    EXPECT_EQ(Raised([&] { gone->get_subMeshCount(); }), "ArgumentNullException");
    EXPECT_EQ(Raised([&] { gone->HasChannel(0); }), "NullReferenceException");
}
} // namespace

namespace
{
// The internal calls are reachable from any script with any arguments: a
// count beyond what the array holds, in its own element size, is refused
// before anything is read.
TEST(MeshApi, InternalCallsRefuseCountsBeyondTheirArrays)
{
    Ref<OrvexEngine::Mesh> mesh = zaltro::New<OrvexEngine::Mesh>();
    mesh->SetVertices(ListOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    // The length matches the count of 3 used below, yet three positions of three floats need 36
    // bytes and three ints hold 12. A check on element counts alone would let it pass.
    Ref<System::Array> threeInts = zaltro::Array<int32_t>::New(3);
    Ref<System::Array> twoVectors = zaltro::Array<Vector3>::New(2);
    using M = OrvexEngine::Mesh;
    // Every lambda has its own type, so std::function lets them share one table. They capture by
    // reference and must run while the mesh and both arrays are in scope.
    struct Case
    {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"ints as positions", [&] { mesh->SetArrayForChannelImpl(M::Vertex, M::Float, 3, threeInts, 3); }},
        {"short positions", [&] { mesh->SetArrayForChannelImpl(M::Vertex, M::Float, 3, twoVectors, 3); }},
        {"null with a count", [&] { mesh->SetArrayForChannelImpl(M::Vertex, M::Float, 3, nullptr, 1); }},
        {"negative count", [&] { mesh->SetArrayForChannelImpl(M::Vertex, M::Float, 3, twoVectors, -1); }},
        {"no such channel", [&] { mesh->SetArrayForChannelImpl(9, M::Float, 3, twoVectors, 2); }},
        {"no such dimension", [&] { mesh->GetAllocArrayFromChannelImpl(M::Vertex, M::Float, 7); }},
        {"short triangles", [&] { mesh->SetTrianglesImpl(0, threeInts, 6, true); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Raised(c.call), "ArgumentException") << c.what;
    // Nothing was written.
    EXPECT_EQ(mesh->get_vertexCount(), 3);
    // Had the short triangle call been accepted, sub-mesh 0 would now hold indices.
    EXPECT_TRUE(Elements(mesh->GetIndices(0)).empty());
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(mesh.get()));
}
} // namespace
