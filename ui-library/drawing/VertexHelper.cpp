/*
 * Builds UI geometry in parallel pooled lists, eight for the vertex channels and one for indices,
 * and copies it into a mesh. Position i in each vertex list belongs to the same vertex, so
 * appending, splitting records and clearing touch all eight together. A caller constructs or
 * resets the helper, appends vertices and triangles, may pass the geometry through a flat triangle
 * list of records and back, and then calls WriteToMesh. Release gives the lists back to their
 * pools and must come last.
 */
#include "ui-library/drawing/VertexHelper.h"

#include "System/Exception.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
void VertexHelper::ctor()
{
    // The lists are borrowed, not owned: they return to the pools only through Release.
    positionStream = ListPool<Vector3>::Get();
    colorStream = ListPool<Color32>::Get();
    uv0Stream = ListPool<Vector2>::Get();
    uv1Stream = ListPool<Vector2>::Get();
    uv2Stream = ListPool<Vector2>::Get();
    uv3Stream = ListPool<Vector2>::Get();
    normalStream = ListPool<Vector3>::Get();
    tangentStream = ListPool<Vector4>::Get();
    indexStream = ListPool<int32_t>::Get();
}

namespace
{
template <class T> void AppendAll(const Ref<System::Collections::Generic::List<T>>& list, Ref<zaltro::Array<T>> values)
{
    // A null array counts as an empty channel.
    if (values.get() == nullptr)
        return;
    for (int32_t i = 0; i < values->get_Length(); ++i)
        list->Add((*values)[i]);
}
} // namespace

void VertexHelper::ctor(Ref<Mesh> mesh)
{
    // Borrows the lists first, since AppendAll needs them in place.
    ctor();
    AppendAll(positionStream, mesh->get_vertices());
    AppendAll(colorStream, mesh->get_colors32());
    AppendAll(uv0Stream, mesh->get_uv());
    // The mesh counts its UV sets from one and the streams count from zero, so uv2 fills uv1Stream
    // and uv4 fills uv3Stream.
    AppendAll(uv1Stream, mesh->get_uv2());
    AppendAll(uv2Stream, mesh->get_uv3());
    AppendAll(uv3Stream, mesh->get_uv4());
    AppendAll(normalStream, mesh->get_normals());
    AppendAll(tangentStream, mesh->get_tangents());
    AppendAll(indexStream, mesh->GetIndices(0));
}

// Empties the lists but keeps them borrowed, so the helper can be filled again without a trip to
// the pools.
void VertexHelper::Reset()
{
    positionStream->Clear();
    colorStream->Clear();
    uv0Stream->Clear();
    uv1Stream->Clear();
    uv2Stream->Clear();
    uv3Stream->Clear();
    normalStream->Clear();
    tangentStream->Clear();
    indexStream->Clear();
}

void VertexHelper::Release()
{
    ListPool<Vector3>::Release(positionStream);
    ListPool<Color32>::Release(colorStream);
    ListPool<Vector2>::Release(uv0Stream);
    ListPool<Vector2>::Release(uv1Stream);
    ListPool<Vector2>::Release(uv2Stream);
    ListPool<Vector2>::Release(uv3Stream);
    ListPool<Vector3>::Release(normalStream);
    ListPool<Vector4>::Release(tangentStream);
    ListPool<int32_t>::Release(indexStream);
    // The pools may now hand these lists to another user; a reference kept here would let this
    // helper write into that user's data. Nothing but the constructor borrows lists again.
    positionStream = nullptr;
    colorStream = nullptr;
    uv0Stream = uv1Stream = uv2Stream = uv3Stream = nullptr;
    normalStream = nullptr;
    tangentStream = nullptr;
    indexStream = nullptr;
}

void VertexHelper::AppendVertex(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal,
                                Vector4 tangent)
{
    positionStream->Add(position);
    colorStream->Add(color);
    uv0Stream->Add(uv0);
    uv1Stream->Add(uv1);
    // Zeros keep these two channels as long as the others. WriteVertex can fill them in
    // afterwards.
    uv2Stream->Add(Vector2{0, 0});
    uv3Stream->Add(Vector2{0, 0});
    normalStream->Add(normal);
    tangentStream->Add(tangent);
}

void VertexHelper::AppendTriangle(int32_t a, int32_t b, int32_t c)
{
    // The indices are not checked against the vertex count, so a triangle may be added before its
    // vertices.
    indexStream->Add(a);
    indexStream->Add(b);
    indexStream->Add(c);
}

void VertexHelper::AppendQuad(Ref<zaltro::Array<UIVertex>> vertices)
{
    // Read before the appends, as the base of the new indices. With 8 vertices already held, s is
    // 8 and the triangles are 8, 9, 10 and 10, 11, 8, which share the edge between the first and
    // third corners.
    const int32_t s = VertexCount();
    for (int32_t i = 0; i < 4; ++i)
        AppendVertex((*vertices)[i]);
    AppendTriangle(s, s + 1, s + 2);
    AppendTriangle(s + 2, s + 3, s);
}

void VertexHelper::ReadVertex(UIVertex& vertex, int32_t i)
{
    // Gathers one record from the eight lists; i must be below VertexCount.
    vertex.position = positionStream->get_Item(i);
    vertex.color = colorStream->get_Item(i);
    vertex.uv0 = uv0Stream->get_Item(i);
    vertex.uv1 = uv1Stream->get_Item(i);
    vertex.uv2 = uv2Stream->get_Item(i);
    vertex.uv3 = uv3Stream->get_Item(i);
    vertex.normal = normalStream->get_Item(i);
    vertex.tangent = tangentStream->get_Item(i);
}

void VertexHelper::WriteVertex(const UIVertex& vertex, int32_t i)
{
    // Overwrites a vertex that already exists and does not append. Unlike AppendVertex with a
    // record, it keeps uv2 and uv3.
    positionStream->set_Item(i, vertex.position);
    colorStream->set_Item(i, vertex.color);
    uv0Stream->set_Item(i, vertex.uv0);
    uv1Stream->set_Item(i, vertex.uv1);
    uv2Stream->set_Item(i, vertex.uv2);
    uv3Stream->set_Item(i, vertex.uv3);
    normalStream->set_Item(i, vertex.normal);
    tangentStream->set_Item(i, vertex.tangent);
}

UIVertex VertexHelper::RecordAt(int32_t i)
{
    UIVertex v{};
    ReadVertex(v, i);
    return v;
}

void VertexHelper::SplitRecords(const Ref<VertexList>& vertices)
{
    // Clears the vertex lists only. The indices are left to the callers, because LoadStreams adds
    // to them and LoadTriangleList replaces them. Both callers test the records for null first.
    positionStream->Clear();
    colorStream->Clear();
    uv0Stream->Clear();
    uv1Stream->Clear();
    uv2Stream->Clear();
    uv3Stream->Clear();
    normalStream->Clear();
    tangentStream->Clear();
    const int32_t n = vertices->get_Count();
    for (int32_t i = 0; i < n; ++i)
    {
        const UIVertex v = vertices->get_Item(i);
        positionStream->Add(v.position);
        colorStream->Add(v.color);
        uv0Stream->Add(v.uv0);
        uv1Stream->Add(v.uv1);
        uv2Stream->Add(v.uv2);
        uv3Stream->Add(v.uv3);
        normalStream->Add(v.normal);
        tangentStream->Add(v.tangent);
    }
}

void VertexHelper::LoadStreams(Ref<VertexList> vertices, Ref<ListOf<int32_t>> indices)
{
    if (vertices.get() != nullptr)
        SplitRecords(vertices);
    // The values are added as they are, with no offset, after any indices already held.
    if (indices.get() != nullptr)
        for (int32_t i = 0; i < indices->get_Count(); ++i)
            indexStream->Add(indices->get_Item(i));
}

void VertexHelper::LoadTriangleList(Ref<VertexList> vertices)
{
    if (vertices.get() == nullptr)
        return;
    SplitRecords(vertices);
    indexStream->Clear();
    // Index i names record i, so 6 records give the indices 0 to 5, which is two triangles.
    for (int32_t i = 0; i < vertices->get_Count(); ++i)
        indexStream->Add(i);
}

void VertexHelper::ToTriangleList(Ref<VertexList> output)
{
    if (output.get() == nullptr)
        return;
    output->Clear();
    // Shared vertices are written out once per use: a quad with 4 vertices and 6 indices becomes 6
    // records, its first and third corners appearing twice. Loading that list back gives 6
    // vertices.
    for (int32_t i = 0; i < IndexCount(); ++i)
        output->Add(RecordAt(indexStream->get_Item(i)));
}

void VertexHelper::WriteToMesh(Ref<Mesh> mesh)
{
    // The clear comes before the count check, so a helper that is refused leaves the mesh empty.
    mesh->Clear();
    if (VertexCount() >= kVertexLimit)
        zaltro::Throw<System::ArgumentException>(u"Mesh can not have more than 65000 vertices");
    // Positions go in first because the other channels and the triangle indices refer to them; the
    // bounds come last, once the positions are set.
    mesh->SetVertices(positionStream);
    mesh->SetColors(colorStream);
    mesh->SetUVs(0, uv0Stream);
    mesh->SetUVs(1, uv1Stream);
    mesh->SetUVs(2, uv2Stream);
    mesh->SetUVs(3, uv3Stream);
    mesh->SetNormals(normalStream);
    mesh->SetTangents(tangentStream);
    mesh->SetTriangles(indexStream, 0);
    mesh->RecalculateBounds();
}
} // namespace OrvexEngine::UI

using OrvexEngine::UI::VertexHelper;

ZALTRO_CLASS_NAMED(VertexHelper, "OrvexEngine.UI", "VertexHelper", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    c.Field("positionStream", &VertexHelper::positionStream).Private();
    c.Field("colorStream", &VertexHelper::colorStream).Private();
    c.Field("uv0Stream", &VertexHelper::uv0Stream).Private();
    c.Field("uv1Stream", &VertexHelper::uv1Stream).Private();
    c.Field("uv2Stream", &VertexHelper::uv2Stream).Private();
    c.Field("uv3Stream", &VertexHelper::uv3Stream).Private();
    c.Field("normalStream", &VertexHelper::normalStream).Private();
    c.Field("tangentStream", &VertexHelper::tangentStream).Private();
    c.Field("indexStream", &VertexHelper::indexStream).Private();
    // The constructor is overloaded, so each cast selects the overload being registered.
    c.Ctor<static_cast<void (VertexHelper::*)()>(&VertexHelper::ctor)>();
    c.Ctor<static_cast<void (VertexHelper::*)(Ref<OrvexEngine::Mesh>)>(&VertexHelper::ctor)>();
}
