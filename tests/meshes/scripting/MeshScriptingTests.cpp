// The scripts' channel and index access on a mesh, with the managed runtime
// and the engine's assemblies started as the player starts them: managed
// arrays from channels in any stored format, writes through the mesh's
// setters, triangles set on a mesh made one sub-mesh, and arrays shorter
// than the count they come with refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/CommonScriptingClasses.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshScripting.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// Brings the engine and the managed runtime up once for the whole test program, since the tests
// below need managed classes and arrays. TearDown takes things apart in roughly the reverse order.
class MeshScriptingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Classes are registered before the type indices are built and the classes initialised, so
        // those steps find the full set; the message handler tables follow once the types are
        // ready.
        RegisterAllNativeClasses();
        RegisterNovaClasses();
        TypeRegistry::BuildRuntimeTypeIndices();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv));
        NovaManager* manager = CreateObjectFromCode<NovaManager>();
        // The second array has one entry for each of the two assemblies, so the two lengths must
        // change together.
        manager->SetAssemblies({CoreString("OrvexEngine.dll"), CoreString("OrvexEngine.CoreModule.dll")},
                               dynamic_array<int32_t>(2, 0, kMemDynamicArray));
        manager->AwakeAfterLoad(kAwakeLoadedFromFile);
    }
    void TearDown() override
    {
        // The manager goes first, while the runtime it works with is still up; the types and
        // modules follow after the runtime has shut down.
        Object::DestroyObject(GetNovaManagerIfLoaded());
        ShutdownScriptingRuntime();
        TypeRegistry::CleanupAllClasses();
        GetGlobalCallbacks().shutdownModules.Invoke<>();
    }
};
// Runs during static initialisation, so the environment is known before the tests start.
// GoogleTest takes ownership of the object and deletes it, so nothing here may.
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new MeshScriptingEnvironment);

ObjectPtr<Mesh> NewMesh()
{
    ObjectPtr<Mesh> mesh = MakeObject<Mesh>();
    Object::AssignNewInstanceID(mesh.get());
    return mesh;
}

// Copies a managed array into native memory for comparing. T must have the size of the array's
// elements, as the bytes are copied unchecked; an empty array is skipped because it has no element
// 0 to take the address of.
template <typename T> std::vector<T> Read(ScriptingArrayPtr array)
{
    std::vector<T> out(size_t(ScriptingArrayGetLength(array)));
    if (!out.empty())
        std::memcpy(out.data(), ScriptingArrayElementAddress(array, 0, sizeof(T)), out.size() * sizeof(T));
    return out;
}

// The reverse of Read: a new managed array of the given class with the same bytes. The class has
// to match T in size and layout, which is not checked here.
template <typename T> ScriptingArrayPtr Managed(ScriptingClassPtr klass, const std::vector<T>& values)
{
    ScriptingArrayPtr array = ScriptingArrayNew(klass, sizeof(T), values.size());
    if (!values.empty())
        std::memcpy(ScriptingArrayElementAddress(array, 0, sizeof(T)), values.data(), values.size() * sizeof(T));
    return array;
}

TEST(MeshScripting, ByteColoursReadAsBytesOrAsFloatsInStepsOf255ths)
{
    ASSERT_NE(GetCoreModuleClassHandles().color, nullptr);
    auto mesh = NewMesh();
    const Vector3f p[2] = {{0, 0, 0}, {1, 0, 0}};
    const ColorRGBA32 c[2] = {{255, 0, 51, 255}, {0, 128, 1, 0}};
    ASSERT_TRUE(mesh->SetVertices(p, 2));
    ASSERT_TRUE(mesh->SetColors32(c, 2));
    // Asking for the stored byte format gives the four bytes back unchanged, so the arrays can be
    // compared as memory.
    const std::vector<ColorRGBA32> bytes =
        Read<ColorRGBA32>(MeshScripting::GetAllocArrayFromChannel(*mesh, kShaderChannelColor, 1, 4));
    ASSERT_EQ(bytes.size(), 2u);
    EXPECT_EQ(std::memcmp(bytes.data(), c, sizeof c), 0);
    const std::vector<ColorRGBAf> floats = Read<ColorRGBAf>(
        MeshScripting::GetAllocArrayFromChannel(*mesh, kShaderChannelColor, MeshScripting::kChannelFormatFloat, 4));
    ASSERT_EQ(floats.size(), 2u);
    // Each byte is divided by 255: 51 becomes 0.2 and 128 about 0.502, while 0 and 255 give
    // exactly 0 and 1.
    const float expected[2][4] = {{1, 0, 51 / 255.0f, 1}, {0, 128 / 255.0f, 1 / 255.0f, 0}};
    for (int v = 0; v < 2; ++v)
    {
        EXPECT_FLOAT_EQ(floats[v].r, expected[v][0]);
        EXPECT_FLOAT_EQ(floats[v].g, expected[v][1]);
        EXPECT_FLOAT_EQ(floats[v].b, expected[v][2]);
        EXPECT_FLOAT_EQ(floats[v].a, expected[v][3]);
    }
}

TEST(MeshScripting, ChannelsWrittenFromArraysReadBackAtTheDimensionAsked)
{
    const CoreModuleClassHandles& classes = GetCoreModuleClassHandles();
    ASSERT_NE(classes.vector3, nullptr);
    auto mesh = NewMesh();
    const std::vector<Vector3f> positions = {{1, 2, 3}, {-4, 5, -6}, {7, 8, 9}};
    // The mesh is empty at this point, so setting the positions also decides its vertex count,
    // which the next line checks.
    MeshScripting::SetArrayForChannel(*mesh, kShaderChannelVertex, 0, 3, Managed(classes.vector3, positions), 3);
    ASSERT_EQ(mesh->GetVertexCount(), 3u);
    std::vector<Vector3f> got(3);
    mesh->GetVertices(got.data());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(got[i], positions[i]) << i;

    // Texture coordinates set with two components and read with four: the
    // missing ones read as zero.
    const std::vector<Vector2f> uv = {{0.25f, 0.5f}, {1, 0}, {0, 1}};
    MeshScripting::SetArrayForChannel(*mesh, kShaderChannelTexCoord1, 0, 2, Managed(classes.vector2, uv), 3);
    const std::vector<Vector4f> wide =
        Read<Vector4f>(MeshScripting::GetAllocArrayFromChannel(*mesh, kShaderChannelTexCoord1, 0, 4));
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(wide[0].x, 0.25f);
    EXPECT_EQ(wide[0].y, 0.5f);
    EXPECT_EQ(wide[0].z, 0.0f);
    EXPECT_EQ(wide[2].y, 1.0f);
    // A request that cannot be met gives null rather than an empty array: here one component, and
    // then a channel number past the last, 7.
    EXPECT_EQ(MeshScripting::GetAllocArrayFromChannel(*mesh, kShaderChannelTexCoord1, 0, 1), nullptr);
    EXPECT_EQ(MeshScripting::GetAllocArrayFromChannel(*mesh, 8, 0, 3), nullptr);

    // An array shorter than its count is refused; the mesh keeps its vertices.
    LogCapture log;
    // The count arrives separately from the array, so the two can disagree. Here 4 elements of 12
    // bytes would be 48 bytes read from an array of 36, so the call must refuse before it changes
    // anything.
    MeshScripting::SetArrayForChannel(*mesh, kShaderChannelVertex, 0, 3, Managed(classes.vector3, positions), 4);
    EXPECT_EQ(mesh->GetVertexCount(), 3u);
    EXPECT_NE(log.Take().find("fewer than the 4 elements"), std::string::npos);
}

TEST(MeshScripting, TrianglesForSubMeshMinusOneLeaveOneSubMesh)
{
    auto mesh = NewMesh();
    const Vector3f p[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    ASSERT_TRUE(mesh->SetVertices(p, 4));
    // Three sub-meshes beforehand, so that ending with one shows that setting triangles with index
    // -1 replaced them.
    mesh->SetSubMeshCount(3);
    const std::vector<int32_t> tris = {0, 1, 2, 0, 2, 3};
    ScriptingClassPtr intClass = GetCommonScriptingClasses().int32;
    MeshScripting::SetTriangles(*mesh, -1, Managed(intClass, tris), 6, true);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(Read<int32_t>(MeshScripting::GetIndices(*mesh, 0)), tris);
    LogCapture log;
    // With one sub-mesh left, index 1 is just past the end. The caller gets an empty array and a
    // logged error, so a script can still take its length.
    EXPECT_EQ(ScriptingArrayGetLength(MeshScripting::GetIndices(*mesh, 1)), 0);
    EXPECT_NE(log.Take().find("Submesh index is out of bounds"), std::string::npos);
    mesh->SetName("Rock");
    // The channel constants count from zero and the script names from one, with the first plainly
    // called uv, so TexCoord2 appears as uv3. The mesh's name is set first because the message
    // quotes it.
    MeshScripting::PrintErrorCantAccessChannel(*mesh, kShaderChannelTexCoord2);
    EXPECT_NE(log.Take().find("Not allowed to access uv3 on mesh 'Rock' (isReadable is false; Read/Write must be "
                              "enabled in import settings)"),
              std::string::npos);
}
} // namespace
