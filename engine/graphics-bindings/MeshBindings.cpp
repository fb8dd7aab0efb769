// The native side of the scripts' mesh calls: channels as typed arrays in
// both directions, triangle lists and indices per sub-mesh, clearing and
// bounds. The managed side checks readability and sub-mesh ranges first;
// what arrives here is still checked against the mesh, since a script may
// call the internal calls with any arguments.
#include <algorithm>
#include <cstring>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/CommonScriptingClasses.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Half.h"
#include "engine/core/text/FormatString.h"
#include "engine/graphics-bindings/BindingHelpers.h"
#include "engine/graphics-bindings/GraphicsBindings.h"
#include "engine/meshes/Mesh.h"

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

// One stored component as a float, whatever its stored format.
float ReadComponent(const uint8_t* p, uint32_t format)
{
    switch (format)
    {
    case kVertexFormatFloat:
    {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case kVertexFormatFloat16:
    {
        uint16_t h;
        std::memcpy(&h, p, 2);
        return HalfToFloat(h);
    }
    case kVertexFormatColor:
    case kVertexFormatUNorm8:
        return float(*p) / 255.0f;
    case kVertexFormatSNorm8:
        return std::max(float(int8_t(*p)) / 127.0f, -1.0f);
    case kVertexFormatUNorm16:
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return float(v) / 65535.0f;
    }
    case kVertexFormatSNorm16:
    {
        int16_t v;
        std::memcpy(&v, p, 2);
        return std::max(float(v) / 32767.0f, -1.0f);
    }
    case kVertexFormatUInt8:
        return float(*p);
    case kVertexFormatSInt8:
        return float(int8_t(*p));
    case kVertexFormatUInt16:
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return float(v);
    }
    case kVertexFormatSInt16:
    {
        int16_t v;
        std::memcpy(&v, p, 2);
        return float(v);
    }
    case kVertexFormatUInt32:
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return float(v);
    }
    case kVertexFormatSInt32:
    {
        int32_t v;
        std::memcpy(&v, p, 4);
        return float(v);
    }
    default:
        return 0.0f;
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
void Mesh_SetArrayForChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dimension,
                                 ScriptingArrayPtr values, int32_t count)
{
    Mesh& mesh = Self<Mesh>(self);
    if (!ValidChannel(channel) || ElementClass(channel, format, dimension) == nullptr)
        RaiseArgumentException("%s", "Invalid channel, format or element count for a mesh channel");
    const size_t elementSize = format == kScriptColor32 ? 4 : size_t(dimension) * 4;
    const void* data = ArrayBlock(values, count, elementSize);
    const uint32_t n = uint32_t(count);
    switch (channel)
    {
    case kShaderChannelVertex:
        if (dimension == 3 && format == kScriptFloat)
            mesh.SetVertices(static_cast<const Vector3f*>(data), n);
        return;
    case kShaderChannelNormal:
        if (dimension == 3 && format == kScriptFloat)
            mesh.SetNormals(static_cast<const Vector3f*>(data), n);
        return;
    case kShaderChannelTangent:
        if (dimension == 4 && format == kScriptFloat)
            mesh.SetTangents(static_cast<const Vector4f*>(data), n);
        return;
    case kShaderChannelColor:
        if (format == kScriptColor32)
            mesh.SetColors32(static_cast<const ColorRGBA32*>(data), n);
        else if (dimension == 4)
            mesh.SetColors(static_cast<const ColorRGBAf*>(data), n);
        return;
    default:
        mesh.SetUv(channel - kShaderChannelTexCoord0, static_cast<const float*>(data), dimension, n);
        return;
    }
}

ScriptingArrayPtr Mesh_GetAllocArrayFromChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format,
                                                    int32_t dimension)
{
    Mesh& mesh = Self<Mesh>(self);
    ScriptingClassPtr klass = ValidChannel(channel) ? ElementClass(channel, format, dimension) : nullptr;
    if (klass == nullptr)
        RaiseArgumentException("%s", "Invalid channel, format or element count for a mesh channel");
    const VertexData& vertices = mesh.GetVertexData();
    const bool present = vertices.HasChannel(channel);
    const uint32_t count = present ? mesh.GetVertexCount() : 0;
    const size_t elementSize = format == kScriptColor32 ? 4 : size_t(dimension) * 4;
    ScriptingArrayPtr array = ScriptingArrayNew(klass, elementSize, count);
    if (count == 0)
        return array;
    uint8_t* out = static_cast<uint8_t*>(ScriptingArrayElementAddress(array, 0, elementSize));
    if (format == kScriptColor32)
    {
        mesh.GetColors32(reinterpret_cast<ColorRGBA32*>(out));
        return array;
    }
    const ChannelInfo& info = vertices.GetChannel(channel);
    const uint32_t componentSize = VertexFormatSize(info.format);
    uint32_t stride = 0;
    const uint8_t* p = vertices.GetChannelPointer(channel, 0, &stride);
    for (uint32_t v = 0; p && v < count; ++v, p += stride)
        for (int32_t c = 0; c < dimension; ++c)
        {
            // Components the mesh does not store read as 0 (w of a point as 1).
            float value = c < info.dimension ? ReadComponent(p + c * componentSize, info.format) : 0.0f;
            if (c >= info.dimension && c == 3 && channel == kShaderChannelColor)
                value = 1.0f;
            std::memcpy(out + (size_t(v) * size_t(dimension) + size_t(c)) * 4, &value, 4);
        }
    return array;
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
    Mesh& mesh = Self<Mesh>(self);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    if (subMesh < 0 || !mesh.GetIndices(uint32_t(subMesh), indices))
        indices.clear();
    ScriptingArrayPtr array = ScriptingArrayNew(GetCommonScriptingClasses().int32, 4, indices.size());
    if (!indices.empty())
        std::memcpy(ScriptingArrayElementAddress(array, 0, 4), indices.data(), indices.size() * 4);
    return array;
}

void Mesh_SetTrianglesImpl(ScriptingObjectPtr self, int32_t subMesh, ScriptingArrayPtr triangles, int32_t count,
                           bool calculateBounds)
{
    Mesh& mesh = Self<Mesh>(self);
    const auto* data = static_cast<const uint32_t*>(ArrayBlock(triangles, count, 4));
    if (subMesh < 0)
    {
        LogReport("Failed setting triangles. Submesh index is out of bounds.", 0, __FILE__, __LINE__, kLogModeError,
                  mesh.GetInstanceID());
        return;
    }
    mesh.SetIndices(data, uint32_t(count), uint32_t(subMesh), kPrimitiveTriangles, calculateBounds);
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
    Mesh& mesh = SelfNamed(self);
    const char* name = ValidChannel(channel) ? kShaderChannelNames[channel] : "unknown channel";
    LogReport(FormatString("Not allowed to access %s on mesh '%s' (isReadable is false; Read/Write must be enabled in "
                           "import settings)",
                           name, mesh.GetName())
                  .c_str(),
              0, __FILE__, __LINE__, kLogModeError, mesh.GetInstanceID());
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
