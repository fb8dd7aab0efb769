/*
 * Guards script access to mesh data and passes the permitted operations to the engine. Channel
 * reads run from the typed getters through ReadChannel, and writes from WriteChannelFromList
 * through SetSizedArrayForChannel; both test get_canAccess before touching a channel. Triangles
 * and indices share CheckCanAccessSubmesh, which also tests the sub-mesh range. Refusals are
 * logged rather than thrown, except in the two static channel helpers, which raise an
 * ArgumentException. The Impl methods near the end hold no guards, so new callers must go through
 * the guarded methods or check for themselves.
 */
#include "graphics/Mesh.h"

#include "System/Exception.h"
#include "core/app/Debug.h"
#include "zaltro/exception.h"
#include "zaltro/icall.h"
#include "zaltro/metadata.h"

namespace OrvexEngine
{
// These macros build signatures by joining literals: MESH_CALL("HasChannel(" CHANNEL ")") becomes
// "OrvexEngine.Mesh::HasChannel(OrvexEngine.Mesh/InternalShaderChannel)". The compiler does not
// compare that text with the function pointer type beside it, so change both together.
#define MESH_CALL(sig) "OrvexEngine.Mesh::" sig
#define CHANNEL "OrvexEngine.Mesh/InternalShaderChannel"
#define FORMAT "OrvexEngine.Mesh/InternalVertexChannelType"

namespace
{
Ref<System::String> Text(const char* utf8)
{
    return System::String::FromUtf8(utf8);
}
// Being noreturn lets a value-returning function end in this call without a return statement after
// it.
[[noreturn]] void ThrowArgument(const char* message, const char* paramName)
{
    zaltro::Raise(zaltro::New<System::ArgumentException>(Text(message), Text(paramName)));
}
// A null middle string counts as empty, so a mesh without a name still gives a complete message.
Ref<System::String> Concat(const char* a, Ref<System::String> b, const char* c)
{
    return Text((std::string(a) + (b.get() ? b->ToUtf8() : std::string()) + c).c_str());
}
} // namespace

void Mesh::ctor()
{
    Object::ctor();
    Internal_Create(Ref<Mesh>(this));
}

Ref<System::Array> Mesh::ReadChannel(int32_t channel, int32_t format, int32_t dimension)
{
    // Readability is tested first, because only that failure is reported; a channel the mesh lacks
    // is a normal case and stays silent. ReadChannelArray turns either null into a zero-length
    // array, so the typed getters do not return null for them.
    if (!get_canAccess())
    {
        PrintErrorCantAccessChannel(channel);
        return nullptr;
    }
    if (!HasChannel(channel))
        return nullptr;
    return GetAllocArrayFromChannelImpl(channel, format, dimension);
}

void Mesh::SetSizedArrayForChannel(int32_t channel, int32_t format, int32_t dimension, Ref<System::Array> values,
                                   int32_t valueCount)
{
    // WriteChannelFromList has already extracted the array and count by now, so this guard stops
    // only the write itself.
    if (get_canAccess())
        SetArrayForChannelImpl(channel, format, dimension, values, valueCount);
    else
        PrintErrorCantAccessChannel(channel);
}

void Mesh::SetUVs(int32_t channel, Ref<System::Collections::Generic::List<Vector2>> uvs)
{
    // The unsigned cast covers both ends with one comparison: -1 becomes 4294967295 and fails like
    // 4 does.
    if (static_cast<uint32_t>(channel) > 3u)
    {
        Debug::LogError(Text("The uv index is invalid. Must be in the range 0 to 3."));
        return;
    }
    // Relies on the four TexCoord values being consecutive: uv index 2 gives 2 + 3 = 5, which is
    // TexCoord2.
    WriteChannelFromList(channel + TexCoord0, Float, 2, uvs);
}

void Mesh::SetTriangles(Ref<System::Collections::Generic::List<int32_t>> triangles, int32_t submesh,
                        bool calculateBounds)
{
    // The check has already logged the reason when it fails.
    if (!CheckCanAccessSubmeshTriangles(submesh))
        return;
    Ref<System::Array> items = ExtractArrayFromList(Ref<System::Object>(triangles.get()));
    // The count travels separately because a list's backing array can be longer than its contents:
    // 3 items in 4 slots must send 3. A null list sends 0 without calling get_Count.
    SetTrianglesImpl(submesh, items, triangles.get() ? triangles->get_Count() : 0, calculateBounds);
}

Ref<zaltro::Array<int32_t>> Mesh::GetIndices(int32_t submesh)
{
    // A refused request yields an empty array, so callers can loop over the result without a null
    // test.
    return CheckCanAccessSubmeshIndices(submesh) ? GetIndicesImpl(submesh) : zaltro::Array<int32_t>::New(0);
}

void Mesh::RecalculateBounds()
{
    if (get_canAccess())
        RecalculateBoundsImpl();
    else
        Debug::LogError(Concat("Not allowed to call RecalculateBounds() on mesh '", get_name(), "'"));
}

int32_t Mesh::GetUVChannel(int32_t uvIndex)
{
    // Same range test as SetUVs, but a bad index throws here instead of being logged.
    if (static_cast<uint32_t>(uvIndex) > 3u)
        ThrowArgument("GetUVChannel called for bad uvIndex", "uvIndex");
    return TexCoord0 + uvIndex;
}

int32_t Mesh::DefaultDimensionForChannel(int32_t channel)
{
    // Counts components per vertex. The Color32 accessors do not use the 4 given for ChannelColor:
    // they pass 1, since their format packs a colour into one element.
    switch (channel)
    {
    case Vertex:
    case Normal:
        return 3;
    case TexCoord0:
    case TexCoord1:
    case TexCoord2:
    case TexCoord3:
        return 2;
    case Tangent:
    case ChannelColor:
        return 4;
    default:
        ThrowArgument("DefaultDimensionForChannel called for bad channel", "channel");
    }
}

bool Mesh::CheckCanAccessSubmesh(int32_t submesh, bool errorAboutTriangles)
{
    // An unreadable mesh is reported as such, and the sub-mesh index is then not examined.
    if (!get_canAccess())
    {
        PrintErrorCantAccessIndices();
        return false;
    }
    // With 2 sub-meshes, 0 and 1 pass while -1 and 2 fail; a mesh with none refuses every index.
    if (submesh >= 0 && submesh < get_subMeshCount())
        return true;
    // The flag only chooses the wording. The mesh goes along as the log entry's context object.
    Debug::LogError(Text(errorAboutTriangles ? "Failed getting triangles. Submesh index is out of bounds."
                                             : "Failed getting indices. Submesh index is out of bounds."),
                    Ref<Object>(this));
    return false;
}

void Mesh::PrintErrorCantAccessIndices()
{
    Debug::LogError(Concat("Not allowed to access triangles/indices on mesh '", get_name(),
                           "' (isReadable is false; Read/Write must be enabled in import settings)"));
}

// ---- internal calls

void Mesh::Internal_Create(Ref<Mesh> mono)
{
    ZALTRO_ICALL(MESH_CALL("Internal_Create(OrvexEngine.Mesh)"), void (*)(Mesh*))(mono.get());
}
void Mesh::SetArrayForChannelImpl(int32_t channel, int32_t format, int32_t dim, Ref<System::Array> values,
                                  int32_t arraySize)
{
    ZALTRO_ICALL(MESH_CALL("SetArrayForChannelImpl(" CHANNEL "," FORMAT ",System.Int32,System.Array,System.Int32)"),
                 void (*)(Mesh*, int32_t, int32_t, int32_t, System::Array*, int32_t))
    (this, channel, format, dim, values.get(), arraySize);
}
Ref<System::Array> Mesh::GetAllocArrayFromChannelImpl(int32_t channel, int32_t format, int32_t dim)
{
    return ZALTRO_ICALL(MESH_CALL("GetAllocArrayFromChannelImpl(" CHANNEL "," FORMAT ",System.Int32)"),
                        System::Array * (*)(Mesh*, int32_t, int32_t, int32_t))(this, channel, format, dim);
}
bool Mesh::HasChannel(int32_t channel)
{
    return ZALTRO_ICALL(MESH_CALL("HasChannel(" CHANNEL ")"), bool (*)(Mesh*, int32_t))(this, channel);
}
Ref<System::Array> Mesh::ExtractArrayFromList(Ref<System::Object> list)
{
    return ZALTRO_ICALL(MESH_CALL("ExtractArrayFromList(System.Object)"),
                        System::Array * (*)(System::Object*))(list.get());
}
Ref<zaltro::Array<int32_t>> Mesh::GetIndicesImpl(int32_t submesh)
{
    return ZALTRO_ICALL(MESH_CALL("GetIndicesImpl(System.Int32)"),
                        zaltro::Array<int32_t> * (*)(Mesh*, int32_t))(this, submesh);
}
void Mesh::SetTrianglesImpl(int32_t submesh, Ref<System::Array> triangles, int32_t arraySize, bool calculateBounds)
{
    ZALTRO_ICALL(MESH_CALL("SetTrianglesImpl(System.Int32,System.Array,System.Int32,System.Boolean)"),
                 void (*)(Mesh*, int32_t, System::Array*, int32_t, bool))
    (this, submesh, triangles.get(), arraySize, calculateBounds);
}
bool Mesh::get_canAccess()
{
    return ZALTRO_ICALL(MESH_CALL("get_canAccess()"), bool (*)(Mesh*))(this);
}
int32_t Mesh::get_subMeshCount()
{
    return ZALTRO_ICALL(MESH_CALL("get_subMeshCount()"), int32_t(*)(Mesh*))(this);
}
void Mesh::ClearImpl(bool keepVertexLayout)
{
    ZALTRO_ICALL(MESH_CALL("ClearImpl(System.Boolean)"), void (*)(Mesh*, bool))(this, keepVertexLayout);
}
void Mesh::RecalculateBoundsImpl()
{
    ZALTRO_ICALL(MESH_CALL("RecalculateBoundsImpl()"), void (*)(Mesh*))(this);
}
void Mesh::PrintErrorCantAccessChannel(int32_t channel)
{
    ZALTRO_ICALL(MESH_CALL("PrintErrorCantAccessChannel(" CHANNEL ")"), void (*)(Mesh*, int32_t))(this, channel);
}
Bounds Mesh::get_bounds()
{
    // Filled by the engine through its address; all zero until then.
    Bounds value{};
    ZALTRO_ICALL(MESH_CALL("INTERNAL_get_bounds(OrvexEngine.Bounds&)"), void (*)(Mesh*, Bounds*))(this, &value);
    return value;
}
int32_t Mesh::get_vertexCount()
{
    return ZALTRO_ICALL(MESH_CALL("get_vertexCount()"), int32_t(*)(Mesh*))(this);
}
#undef MESH_CALL
#undef CHANNEL
#undef FORMAT
} // namespace OrvexEngine

ZALTRO_CLASS_NAMED(OrvexEngine::Mesh, "OrvexEngine", "Mesh", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<OrvexEngine::Object>();
    c.Ctor<&OrvexEngine::Mesh::ctor>();
}
