#pragma once
// OrvexEngine.Mesh: the scripts' handle of a mesh asset. Channels are read as
// new typed arrays and written from lists (their backing array and count, no
// copy); triangles and indices go per sub-mesh. Every access is guarded: an
// unreadable mesh or a sub-mesh out of range is reported in the log and the
// operation does nothing (reads return empty arrays).

#include <cstdint>

#include "System/Collections/Generic/List.h"
#include "core/math/Color.h"
#include "core/math/MathTypes.h"
#include "core/math/Vector.h"
#include "core/objects/Object.h"

namespace OrvexEngine
{
class Mesh : public Object
{
    ZALTRO_DECLARE(Mesh)
public:
    // Vertex channels as scripts number them.
    enum InternalShaderChannel : int32_t
    {
        Vertex = 0,
        Normal = 1,
        ChannelColor = 2,
        TexCoord0 = 3,
        TexCoord1 = 4,
        TexCoord2 = 5,
        TexCoord3 = 6,
        Tangent = 7,
    };
    // Element formats of channel arrays.
    enum InternalVertexChannelType : int32_t
    {
        Float = 0,
        Color32Packed = 2,
    };

    void ctor();

    Ref<zaltro::Array<Vector3>> get_vertices() { return ReadChannelArray<Vector3>(Vertex, Float, 3); }
    Ref<zaltro::Array<Vector3>> get_normals() { return ReadChannelArray<Vector3>(Normal, Float, 3); }
    Ref<zaltro::Array<Vector4>> get_tangents() { return ReadChannelArray<Vector4>(Tangent, Float, 4); }
    Ref<zaltro::Array<Vector2>> get_uv() { return ReadChannelArray<Vector2>(TexCoord0, Float, 2); }
    Ref<zaltro::Array<Vector2>> get_uv2() { return ReadChannelArray<Vector2>(TexCoord1, Float, 2); }
    Ref<zaltro::Array<Vector2>> get_uv3() { return ReadChannelArray<Vector2>(TexCoord2, Float, 2); }
    Ref<zaltro::Array<Vector2>> get_uv4() { return ReadChannelArray<Vector2>(TexCoord3, Float, 2); }
    Ref<zaltro::Array<Color32>> get_colors32() { return ReadChannelArray<Color32>(ChannelColor, Color32Packed, 1); }
    Bounds get_bounds();
    int32_t get_vertexCount();

    void SetVertices(Ref<System::Collections::Generic::List<Vector3>> values)
    {
        WriteChannelFromList(Vertex, Float, 3, values);
    }
    void SetNormals(Ref<System::Collections::Generic::List<Vector3>> values)
    {
        WriteChannelFromList(Normal, Float, 3, values);
    }
    void SetTangents(Ref<System::Collections::Generic::List<Vector4>> values)
    {
        WriteChannelFromList(Tangent, Float, 4, values);
    }
    void SetColors(Ref<System::Collections::Generic::List<Color32>> values)
    {
        WriteChannelFromList(ChannelColor, Color32Packed, 1, values);
    }
    void SetUVs(int32_t channel, Ref<System::Collections::Generic::List<Vector2>> uvs);
    void SetTriangles(Ref<System::Collections::Generic::List<int32_t>> triangles, int32_t submesh)
    {
        SetTriangles(triangles, submesh, true);
    }
    void SetTriangles(Ref<System::Collections::Generic::List<int32_t>> triangles, int32_t submesh,
                      bool calculateBounds);
    Ref<zaltro::Array<int32_t>> GetIndices(int32_t submesh);
    void Clear() { ClearImpl(true); }
    void RecalculateBounds();

    static int32_t GetUVChannel(int32_t uvIndex);
    static int32_t DefaultDimensionForChannel(int32_t channel);

    // The guards and the generic channel members the typed ones end in.
    template <class T> Ref<zaltro::Array<T>> ReadChannelArray(int32_t channel, int32_t format, int32_t dimension)
    {
        Ref<System::Array> values = ReadChannel(channel, format, dimension);
        return values.get() ? zaltro::Cast<zaltro::Array<T>>(values) : zaltro::Array<T>::New(0);
    }
    template <class T>
    void WriteChannelFromList(int32_t channel, int32_t format, int32_t dimension,
                              Ref<System::Collections::Generic::List<T>> values)
    {
        Ref<System::Array> items = ExtractArrayFromList(Ref<System::Object>(values.get()));
        SetSizedArrayForChannel(channel, format, dimension, items, values.get() ? values->get_Count() : 0);
    }
    void SetSizedArrayForChannel(int32_t channel, int32_t format, int32_t dimension, Ref<System::Array> values,
                                 int32_t valueCount);
    bool CheckCanAccessSubmesh(int32_t submesh, bool errorAboutTriangles);
    bool CheckCanAccessSubmeshTriangles(int32_t submesh) { return CheckCanAccessSubmesh(submesh, true); }
    bool CheckCanAccessSubmeshIndices(int32_t submesh) { return CheckCanAccessSubmesh(submesh, false); }
    void PrintErrorCantAccessIndices();

    // Internal calls.
    static void Internal_Create(Ref<Mesh> mono);
    void SetArrayForChannelImpl(int32_t channel, int32_t format, int32_t dim, Ref<System::Array> values,
                                int32_t arraySize);
    Ref<System::Array> GetAllocArrayFromChannelImpl(int32_t channel, int32_t format, int32_t dim);
    bool HasChannel(int32_t channel);
    static Ref<System::Array> ExtractArrayFromList(Ref<System::Object> list);
    Ref<zaltro::Array<int32_t>> GetIndicesImpl(int32_t submesh);
    void SetTrianglesImpl(int32_t submesh, Ref<System::Array> triangles, int32_t arraySize, bool calculateBounds);
    bool get_canAccess();
    int32_t get_subMeshCount();
    void ClearImpl(bool keepVertexLayout);
    void RecalculateBoundsImpl();
    void PrintErrorCantAccessChannel(int32_t channel);

private:
    // The channel's values, or null when the mesh is unreadable (reported) or lacks the channel.
    Ref<System::Array> ReadChannel(int32_t channel, int32_t format, int32_t dimension);
};
} // namespace OrvexEngine
