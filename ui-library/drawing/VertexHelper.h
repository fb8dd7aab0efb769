#pragma once
// The scratch geometry of a UI element: one pooled list per vertex channel,
// so that writing to the element's mesh copies ready-made channel arrays.
// Every operation keeps the vertex lists the same length (the vertex count).
// Vertex records (UIVertex) are read and written a channel at a time; the
// record-list conversions copy the channels straight between the lists.

#include "core/events/Pools.h"
#include "core/math/Color.h"
#include "core/math/Vector.h"
#include "graphics/Mesh.h"
#include "text/Text.h"

namespace OrvexEngine::UI
{
class VertexHelper : public System::Object
{
    ZALTRO_DECLARE(VertexHelper)
public:
    template <class T> using ListOf = System::Collections::Generic::List<T>;

    Ref<ListOf<Vector3>> positionStream;
    Ref<ListOf<Color32>> colorStream;
    Ref<ListOf<Vector2>> uv0Stream;
    Ref<ListOf<Vector2>> uv1Stream;
    Ref<ListOf<Vector2>> uv2Stream;
    Ref<ListOf<Vector2>> uv3Stream;
    Ref<ListOf<Vector3>> normalStream;
    Ref<ListOf<Vector4>> tangentStream;
    Ref<ListOf<int32_t>> indexStream;

    static constexpr Vector3 defaultNormal{0, 0, -1};
    static constexpr Vector4 defaultTangent{1, 0, 0, -1};
    // A mesh takes at most this many vertices less one.
    static constexpr int32_t kVertexLimit = 65000;

    using VertexList = ListOf<UIVertex>;

    void ctor();
    // A helper holding the mesh's vertex channels and the triangles of sub-mesh 0.
    void ctor(Ref<Mesh> mesh);
    void Reset();
    void Release();
    int32_t VertexCount() { return positionStream->get_Count(); }
    int32_t IndexCount() { return indexStream->get_Count(); }
    void AppendVertex(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent);
    void AppendVertex(Vector3 position, Color32 color, Vector2 uv0)
    {
        AppendVertex(position, color, uv0, Vector2{0, 0}, defaultNormal, defaultTangent);
    }
    // Channels 2 and 3 of the record are not kept: they are stored as zero.
    void AppendVertex(const UIVertex& vertex)
    {
        AppendVertex(vertex.position, vertex.color, vertex.uv0, vertex.uv1, vertex.normal, vertex.tangent);
    }
    void AppendTriangle(int32_t a, int32_t b, int32_t c);
    // Four records and the two triangles of their quad; a shorter array
    // raises the index error after appending the records it has.
    void AppendQuad(Ref<zaltro::Array<UIVertex>> vertices);
    void ReadVertex(UIVertex& vertex, int32_t i);
    void WriteVertex(const UIVertex& vertex, int32_t i);
    // Replaces the vertex channels with the records' (when given) and appends the indices (when given).
    void LoadStreams(Ref<VertexList> vertices, Ref<ListOf<int32_t>> indices);
    // Replaces the vertex channels with the records', read as consecutive triangles.
    void LoadTriangleList(Ref<VertexList> vertices);
    // One record per index, in index order.
    void ToTriangleList(Ref<VertexList> output);
    void WriteToMesh(Ref<Mesh> mesh);

private:
    void SplitRecords(const Ref<VertexList>& vertices);
    UIVertex RecordAt(int32_t i);
};
} // namespace OrvexEngine::UI
