/*
 * Moves vertex channels and indices between managed arrays and a Mesh. Reads allocate a new
 * managed array and fill it; writes pass a pointer into the caller's array to the Mesh setters
 * without an intermediate copy. Because the setters trust the count they get, each write first
 * goes through Elements, which compares that count with the array's real length.
 */
#include "engine/meshes/MeshScripting.h"

#include <cstring>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/CommonScriptingClasses.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"
#include "engine/meshes/Mesh.h"

namespace
{
ScriptingClassPtr VectorClass(int32_t dimension)
{
    const CoreModuleClassHandles& classes = GetCoreModuleClassHandles();
    switch (dimension)
    {
    case 2:
        return classes.vector2;
    case 3:
        return classes.vector3;
    case 4:
        return classes.vector4;
    default:
        return nullptr;
    }
}

// The managed elements as a plain block, or null when the array is shorter
// than the count the caller claims.
const void* Elements(ScriptingArrayPtr array, int32_t count, size_t elementSize)
{
    // A count of 0 also yields null, so callers must test count > 0 before treating null as an
    // error.
    if (!array || count <= 0)
        return nullptr;
    // A longer array is accepted, and only its first count elements are meant to be used.
    if (ScriptingArrayGetLength(array) < int64_t(count))
        return nullptr;
    return ScriptingArrayElementAddress(array, 0, elementSize);
}
} // namespace

namespace MeshScripting
{
const char* ChannelName(int32_t channel)
{
    // Indexed directly by channel number, so the order must follow the shader channel constants.
    static const char* const kNames[kShaderChannelCount] = {"vertices", "normals", "colors", "uv",
                                                            "uv2",      "uv3",     "uv4",    "tangents"};
    return channel >= 0 && channel < kShaderChannelCount ? kNames[channel] : "unknown";
}

// Returns null for an unknown channel or an unusable dimension. A valid channel the mesh does not
// have still gives an array with one zeroed element per vertex.
ScriptingArrayPtr GetAllocArrayFromChannel(Mesh& mesh, int32_t channel, int32_t format, int32_t dimension)
{
    if (channel < 0 || channel >= kShaderChannelCount)
        return nullptr;
    const uint32_t count = mesh.GetVertexCount();
    if (channel == kShaderChannelColor && format != kChannelFormatFloat)
    {
        ScriptingArrayPtr array = ScriptingArrayNew(GetCoreModuleClassHandles().color32, sizeof(ColorRGBA32), count);
        if (array && count)
            mesh.GetColors32(static_cast<ColorRGBA32*>(ScriptingArrayElementAddress(array, 0, sizeof(ColorRGBA32))));
        return array;
    }
    // Float colors have four components whatever the caller passed, which also lets them through
    // the dimension test below.
    if (channel == kShaderChannelColor)
        dimension = 4;
    ScriptingClassPtr elementClass =
        channel == kShaderChannelColor ? GetCoreModuleClassHandles().color : VectorClass(dimension);
    // Rejects the dimensions for which VectorClass returned null, before an array is created with
    // no element class.
    if (dimension < 2 || dimension > 4)
        return nullptr;
    // Dimension 3 gives 12 bytes per element, tightly packed, which is the layout the view below
    // describes.
    const size_t elementSize = sizeof(float) * size_t(dimension);
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, elementSize, count);
    if (!array || count == 0)
        return array;
    void* out = ScriptingArrayElementAddress(array, 0, elementSize);
    if (!mesh.GetVertexData().HasChannel(channel) || !mesh.GetVertexData().GetDataPtr())
        return array; // zeros, as the array starts
    // The array seen as a one-channel vertex block of floats; the copy converts
    // whatever format the channel is stored in.
    VertexData view;
    view.InitExternalChannel(out, count, channel, MakeFormatDimension(kVertexFormatFloat, uint32_t(dimension)));
    // The mask selects this one channel: channel 3 gives 1 << 3, or 8. The view points into the
    // managed array, so the copy writes its elements in place.
    VertexData::CopyChannels(count, 1u << channel, mesh.GetVertexData(), view);
    return array;
}

void SetArrayForChannel(Mesh& mesh, int32_t channel, int32_t format, int32_t dimension, ScriptingArrayPtr values,
                        int32_t count)
{
    if (channel < 0 || channel >= kShaderChannelCount)
        return;
    // Provisional: the branches below replace it for positions, normals, tangents and colors, so
    // the caller's dimension matters only for texture coordinates, where anything outside 2 to 4
    // is refused.
    size_t elementSize = sizeof(float) * size_t(dimension);
    if (channel == kShaderChannelVertex || channel == kShaderChannelNormal)
        elementSize = sizeof(Vector3f);
    else if (channel == kShaderChannelTangent)
        elementSize = sizeof(Vector4f);
    else if (channel == kShaderChannelColor)
        elementSize = format != kChannelFormatFloat ? sizeof(ColorRGBA32) : sizeof(ColorRGBAf);
    else if (dimension < 2 || dimension > 4)
        return;
    const void* data = Elements(values, count, elementSize);
    // An array of 3 with a count of 4 gives null data and is refused here with the mesh untouched.
    // A count of 0 is valid and reaches the setter with no elements.
    if (count < 0 || (count > 0 && !data))
    {
        // Reading past the managed array would read memory it does not own.
        LogReport(FormatString("The array for %s holds fewer than the %d elements given.", ChannelName(channel), count)
                      .c_str(),
                  0, __FILE__, __LINE__, kLogModeError, mesh.GetInstanceID());
        return;
    }
    const uint32_t n = uint32_t(count);
    switch (channel)
    {
    case kShaderChannelVertex:
        mesh.SetVertices(static_cast<const Vector3f*>(data), n);
        break;
    case kShaderChannelNormal:
        mesh.SetNormals(static_cast<const Vector3f*>(data), n);
        break;
    case kShaderChannelColor:
        if (format != kChannelFormatFloat)
            mesh.SetColors32(static_cast<const ColorRGBA32*>(data), n);
        else
            mesh.SetColors(static_cast<const ColorRGBAf*>(data), n);
        break;
    case kShaderChannelTangent:
        mesh.SetTangents(static_cast<const Vector4f*>(data), n);
        break;
    default:
        // Texture channels become set numbers relative to the first: kShaderChannelTexCoord0 is
        // set 0 and the next channel is set 1.
        mesh.SetUv(channel - kShaderChannelTexCoord0, static_cast<const float*>(data), dimension, n);
        break;
    }
}

ScriptingArrayPtr GetIndices(Mesh& mesh, int32_t subMesh)
{
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    // A negative index is caught before the cast, which would make -1 into 4294967295. The
    // function then carries on and returns an empty array rather than null.
    if (subMesh >= 0)
        mesh.GetIndices(uint32_t(subMesh), indices);
    else
        LogReport("Failed getting indices. Submesh index is out of bounds.", 0, __FILE__, __LINE__, kLogModeError,
                  mesh.GetInstanceID());
    ScriptingArrayPtr array = ScriptingArrayNew(GetCommonScriptingClasses().int32, sizeof(int32_t), indices.size());
    // The empty case is skipped because there is no element 0 whose address could be taken.
    if (array && !indices.empty())
        std::memcpy(ScriptingArrayElementAddress(array, 0, sizeof(int32_t)), indices.data(),
                    indices.size() * sizeof(uint32_t));
    return array;
}

void SetTriangles(Mesh& mesh, int32_t subMesh, ScriptingArrayPtr indices, int32_t count, bool calculateBounds)
{
    const void* data = Elements(indices, count, sizeof(int32_t));
    if (count < 0 || (count > 0 && !data))
    {
        LogReport(FormatString("The triangle array holds fewer than the %d indices given.", count).c_str(), 0, __FILE__,
                  __LINE__, kLogModeError, mesh.GetInstanceID());
        return;
    }
    // -1 replaces the whole mesh's triangles: it is cut to one sub-mesh, which then gets the
    // indices. This follows the length check, so an array that is too short leaves the existing
    // sub-meshes alone.
    if (subMesh == -1)
    {
        mesh.SetSubMeshCount(1, true);
        subMesh = 0;
    }
    // Other negative values, such as -2, are ignored without a log entry.
    if (subMesh < 0)
        return;
    // The managed signed integers are reinterpreted, not converted or checked here, so an element
    // of -1 reaches SetIndices as 4294967295.
    mesh.SetIndices(static_cast<const uint32_t*>(data), uint32_t(count), uint32_t(subMesh), kPrimitiveTriangles,
                    calculateBounds);
}

// Only logs: it neither tests whether the mesh is readable nor stops anything, so the caller must
// have made that check and must give up the access itself.
void PrintErrorCantAccessChannel(Mesh& mesh, int32_t channel)
{
    LogReport(FormatString("Not allowed to access %s on mesh '%s' (isReadable is false; Read/Write must be enabled in "
                           "import settings)",
                           ChannelName(channel), mesh.GetName())
                  .c_str(),
              0, __FILE__, __LINE__, kLogModeError, mesh.GetInstanceID());
}
} // namespace MeshScripting
