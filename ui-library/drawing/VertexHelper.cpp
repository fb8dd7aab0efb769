#include "ui-library/drawing/VertexHelper.h"

#include "System/Exception.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
void VertexHelper::ctor()
{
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
    uv2Stream->Add(Vector2{0, 0});
    uv3Stream->Add(Vector2{0, 0});
    normalStream->Add(normal);
    tangentStream->Add(tangent);
}

void VertexHelper::AppendTriangle(int32_t a, int32_t b, int32_t c)
{
    indexStream->Add(a);
    indexStream->Add(b);
    indexStream->Add(c);
}

void VertexHelper::WriteToMesh(Ref<Mesh> mesh)
{
    mesh->Clear();
    if (VertexCount() >= kVertexLimit)
        zaltro::Throw<System::ArgumentException>(u"Mesh can not have more than 65000 vertices");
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
    c.Ctor<&VertexHelper::ctor>();
}
