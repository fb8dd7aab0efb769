/*
 * Builds a two-triangle mesh from the stored rectangle when the object starts and hands it to the
 * canvas renderer with a material, a colour and, if asked, a clip rectangle. Without a live
 * renderer it does nothing.
 */
#include "tests/scripts/CanvasPainter.h"

#include "core/app/Debug.h"
#include "core/objects/GameObject.h"
#include "graphics/Mesh.h"
#include "ui/Canvas.h"
#include "zaltro/metadata.h"

namespace SampleScripts
{
void CanvasPainter::Start()
{
    Ref<OrvexEngine::CanvasRenderer> renderer = GetComponent<OrvexEngine::CanvasRenderer>();
    if (!OrvexEngine::Object::IsAlive(renderer))
        return;
    // Opposite corners from origin and size: x 10 with width 100 runs from 10 to 110.
    const float x0 = area.m_XMin, y0 = area.m_YMin, x1 = area.m_XMin + area.m_Width, y1 = area.m_YMin + area.m_Height;
    Ref<OrvexEngine::Mesh> mesh = zaltro::New<OrvexEngine::Mesh>();
    auto vertices = zaltro::New<System::Collections::Generic::List<OrvexEngine::Vector3>>();
    vertices->Add({x0, y0, 0.0f});
    vertices->Add({x0, y1, 0.0f});
    vertices->Add({x1, y1, 0.0f});
    vertices->Add({x1, y0, 0.0f});
    mesh->SetVertices(vertices);
    auto triangles = zaltro::New<System::Collections::Generic::List<int32_t>>();
    // Indices into the corners in the order added above. Both triangles share the diagonal from 0
    // to 2 and turn the same way round, so they face the same side.
    for (int32_t i : {0, 1, 2, 2, 3, 0})
        triangles->Add(i);
    mesh->SetTriangles(triangles, 0);
    renderer->SetMesh(mesh);
    // The slot count is set first, so that slot 0 exists when the material is put in it.
    renderer->set_materialCount(1);
    renderer->SetMaterial(OrvexEngine::Canvas::GetDefaultCanvasMaterial(), 0);
    renderer->SetColor(color);
    if (clip)
        renderer->EnableRectClipping(clipArea);
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::CanvasPainter, "SampleScripts", "CanvasPainter", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::CanvasPainter;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("color", &CanvasPainter::color);
    c.Field("area", &CanvasPainter::area);
    c.Field("clip", &CanvasPainter::clip);
    c.Field("clipArea", &CanvasPainter::clipArea);
    c.Method<&CanvasPainter::Start>("Start").Private();
}
