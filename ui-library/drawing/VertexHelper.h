#pragma once
// The scratch geometry of a UI element: one pooled list per vertex channel,
// so that writing to the element's mesh copies ready-made channel arrays.
// Every operation keeps the vertex lists the same length (the vertex count).
//
// The forms that take or give vertex records (read and write one vertex,
// append a record or a quad of records, and the record-list conversions) come
// with the script-side vertex record.

#include "core/events/Pools.h"
#include "core/math/Color.h"
#include "core/math/Vector.h"
#include "graphics/Mesh.h"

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

    void ctor();
    void Reset();
    void Release();
    int32_t VertexCount() { return positionStream->get_Count(); }
    int32_t IndexCount() { return indexStream->get_Count(); }
    void AppendVertex(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent);
    void AppendVertex(Vector3 position, Color32 color, Vector2 uv0)
    {
        AppendVertex(position, color, uv0, Vector2{0, 0}, defaultNormal, defaultTangent);
    }
    void AppendTriangle(int32_t a, int32_t b, int32_t c);
    void WriteToMesh(Ref<Mesh> mesh);
};
} // namespace OrvexEngine::UI
