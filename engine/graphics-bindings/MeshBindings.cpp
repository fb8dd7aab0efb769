// The native side of the scripts' mesh calls: channels as typed arrays in
// both directions, triangle lists and indices per sub-mesh, clearing and
// bounds. The managed side checks readability and sub-mesh ranges first;
// what arrives here is still checked against the mesh, since a script may
// call the internal calls with any arguments.
#include <cstring>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/CommonScriptingClasses.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "engine/core/math/Color.h"
#include "engine/graphics-bindings/BindingHelpers.h"
#include "engine/graphics-bindings/GraphicsBindings.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshScripting.h"

using graphicsbindings::Fn;
using graphicsbindings::Resolve;
using graphicsbindings::Self;

namespace
{
// The scripts' element formats of a channel array.
constexpr int32_t kScriptFloat = 0;
constexpr int32_t kScriptColor32 = 2;

// The newer mesh calls name their receiver when it is missing.
Mesh& SelfNamed(ScriptingObjectPtr wrapper)
{
    Mesh* mesh = Resolve<Mesh>(wrapper);
    if (mesh == nullptr)
        RaiseArgumentNullException("_orvex_self");
    return *mesh;
}

bool ValidChannel(int32_t channel)
{
    return channel >= 0 && channel < kShaderChannelCount;
}

// The managed element class of a (format, dimension) pair, or null for a
// pair no script type has.
ScriptingClassPtr ElementClass(int32_t channel, int32_t format, int32_t dimension)
{
    const CoreModuleClassHandles& core = GetCoreModuleClassHandles();
    if (format == kScriptColor32 && dimension == 1)
        return core.color32;
    if (format != kScriptFloat)
        return nullptr;
    switch (dimension)
    {
    case 1:
        return GetCommonScriptingClasses().single;
    case 2:
        return core.vector2;
    case 3:
        return core.vector3;
    case 4:
        return channel == kShaderChannelColor ? core.color : core.vector4;
    default:
        return nullptr;
    }
}

// The bytes one element of a channel array takes, as the mesh's channel
// writer reads them; 0 for a pair no script type has.
size_t ElementSize(int32_t channel, int32_t format, int32_t dimension)
{
    if (ElementClass(channel, format, dimension) == nullptr)
        return 0;
    switch (channel)
    {
    case kShaderChannelVertex:
    case kShaderChannelNormal:
        return dimension == 3 ? sizeof(Vector3f) : 0;
    case kShaderChannelTangent:
        return dimension == 4 ? sizeof(Vector4f) : 0;
    case kShaderChannelColor:
        return format == kScriptColor32 ? sizeof(ColorRGBA32) : (dimension == 4 ? sizeof(ColorRGBAf) : 0);
    default:
        return dimension >= 2 ? size_t(dimension) * sizeof(float) : 0;
    }
}

// The first `count` elements of a managed array as a block of `elementSize`
// bytes each, or null for none. Scripts may pass any array with any count, so
// the array must hold that many bytes, whatever its element type.
const void* ArrayBlock(ScriptingArrayPtr array, int32_t count, size_t elementSize)
{
    if (count < 0)
        RaiseArgumentException("%s", "The element count is negative");
    if (count == 0)
        return nullptr;
    if (array == nullptr)
        RaiseArgumentException("%s", "The array is null but the element count is not 0");
    const int64_t length = ScriptingArrayGetLength(array);
    const int64_t stored =
        ScriptingClassArrayElementSize(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(array)));
    if (stored <= 0 || length * stored < int64_t(count) * int64_t(elementSize))
        RaiseArgumentException("%s", "The array holds fewer elements than the count passed with it");
    return ScriptingArrayElementAddress(array, 0, size_t(stored));
}

void Mesh_Internal_Create(ScriptingObjectPtr wrapper)
{
    RequireNonNull(wrapper);
    Mesh* mesh = CreateObjectFromCode<Mesh>(kMemBaseObject);
    if (mesh != nullptr)
        BindScriptingObject(wrapper, mesh);
}

// Writes the first `count` elements of the array into the channel. The
// typed setters of the mesh check the count against the vertex count (the
// positions set it) and report a mismatch.
// Writes the first `count` elements of the array into the channel through
// the mesh's channel writer, which checks the count against the vertex count
// (the positions set it) and reports a mismatch.
void Mesh_SetArrayForChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dimension,
                                 ScriptingArrayPtr values, int32_t count)
{
    Mesh& mesh = Self<Mesh>(self);
    const size_t elementSize = ValidChannel(channel) ? ElementSize(channel, format, dimension) : 0;
    if (elementSize == 0)
        RaiseArgumentException("%s", "Invalid channel, format or element count for a mesh channel");
    ArrayBlock(values, count, elementSize);
    MeshScripting::SetArrayForChannel(mesh, channel, format, dimension, values, count);
}

ScriptingArrayPtr Mesh_GetAllocArrayFromChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format,
                                                    int32_t dimension)
{
    Mesh& mesh = Self<Mesh>(self);
    if (!ValidChannel(channel) || ElementSize(channel, format, dimension) == 0)
        RaiseArgumentException("%s", "Invalid channel, format or element count for a mesh channel");
    return MeshScripting::GetAllocArrayFromChannel(mesh, channel, format, dimension);
}

bool Mesh_HasChannel(ScriptingObjectPtr self, int32_t channel)
{
    Mesh& mesh = Self<Mesh>(self);
    return ValidChannel(channel) && mesh.GetVertexData().GetChannel(channel).dimension != 0;
}

// A list's backing array: its items field.
ScriptingArrayPtr Mesh_ExtractArrayFromList(ScriptingObjectPtr list)
{
    if (list == nullptr)
        return nullptr;
    ScriptingFieldPtr items = GetListItemsField(ScriptingObjectGetClass(list));
    if (items == nullptr)
        RaiseArgumentException("%s", "The object is not a list");
    ScriptingArrayPtr array;
    std::memcpy(&array, reinterpret_cast<char*>(list) + ScriptingFieldGetOffset(items), sizeof array);
    return array;
}

ScriptingArrayPtr Mesh_GetIndicesImpl(ScriptingObjectPtr self, int32_t subMesh)
{
    return MeshScripting::GetIndices(Self<Mesh>(self), subMesh);
}

void Mesh_SetTrianglesImpl(ScriptingObjectPtr self, int32_t subMesh, ScriptingArrayPtr triangles, int32_t count,
                           bool calculateBounds)
{
    Mesh& mesh = Self<Mesh>(self);
    ArrayBlock(triangles, count, sizeof(int32_t));
    MeshScripting::SetTriangles(mesh, subMesh, triangles, count, calculateBounds);
}

bool Mesh_get_canAccess(ScriptingObjectPtr self)
{
    return SelfNamed(self).IsReadable();
}
int32_t Mesh_get_subMeshCount(ScriptingObjectPtr self)
{
    return int32_t(SelfNamed(self).GetSubMeshCount());
}
void Mesh_ClearImpl(ScriptingObjectPtr self, bool keepVertexLayout)
{
    SelfNamed(self).Clear(keepVertexLayout);
}
void Mesh_RecalculateBoundsImpl(ScriptingObjectPtr self)
{
    SelfNamed(self).RecalculateBounds();
}
void Mesh_PrintErrorCantAccessChannel(ScriptingObjectPtr self, int32_t channel)
{
    MeshScripting::PrintErrorCantAccessChannel(SelfNamed(self), channel);
}

// Scripts read the mesh's bounds and may set them.
void Mesh_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* out)
{
    *out = Self<Mesh>(self).GetBounds();
}
int32_t Mesh_get_vertexCount(ScriptingObjectPtr self)
{
    return int32_t(Self<Mesh>(self).GetVertexCount());
}
} // namespace

void RegisterMeshInternalCalls()
{
#define MESH_CALL(name, fn) RegisterInternalCall("OrvexEngine.Mesh::" name, Fn(&fn))
    MESH_CALL("Internal_Create", Mesh_Internal_Create);
    MESH_CALL("SetArrayForChannelImpl", Mesh_SetArrayForChannelImpl);
    MESH_CALL("GetAllocArrayFromChannelImpl", Mesh_GetAllocArrayFromChannelImpl);
    MESH_CALL("HasChannel", Mesh_HasChannel);
    MESH_CALL("ExtractArrayFromList", Mesh_ExtractArrayFromList);
    MESH_CALL("GetIndicesImpl", Mesh_GetIndicesImpl);
    MESH_CALL("SetTrianglesImpl", Mesh_SetTrianglesImpl);
    MESH_CALL("get_canAccess", Mesh_get_canAccess);
    MESH_CALL("get_subMeshCount", Mesh_get_subMeshCount);
    MESH_CALL("ClearImpl", Mesh_ClearImpl);
    MESH_CALL("RecalculateBoundsImpl", Mesh_RecalculateBoundsImpl);
    MESH_CALL("PrintErrorCantAccessChannel", Mesh_PrintErrorCantAccessChannel);
    MESH_CALL("INTERNAL_get_bounds", Mesh_INTERNAL_get_bounds);
    MESH_CALL("get_vertexCount", Mesh_get_vertexCount);
#undef MESH_CALL
}
