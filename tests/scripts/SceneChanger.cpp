/*
 * Counts the updates of its object and, on the one its stored number picks, changes camera,
 * material and mesh in one go. Update counts and hands over to Change, which tests each target on
 * its own, so a missing one does not stop the others. Change is not registered below and is
 * reached through Update alone.
 */
#include "tests/scripts/SceneChanger.h"

#include "core/app/Debug.h"
#include "core/objects/GameObject.h"
#include "core/objects/Transform.h"
#include "graphics/Camera.h"
#include "graphics/Renderer.h"
#include "zaltro/metadata.h"

namespace SampleScripts
{
namespace
{
template <class T> Ref<System::Collections::Generic::List<T>> ListOf(std::initializer_list<T> values)
{
    Ref<System::Collections::Generic::List<T>> list = zaltro::New<System::Collections::Generic::List<T>>();
    for (const T& v : values)
        list->Add(v);
    return list;
}
} // namespace

void SceneChanger::Update()
{
    // The count rises before the test, and equality lets it through once: counting from zero, a
    // changeAtFrame of 3 acts on the third update.
    if (++frames == changeAtFrame)
        Change();
}

void SceneChanger::Change()
{
    Ref<OrvexEngine::Camera> camera = OrvexEngine::Object::IsAlive(view) ? view : OrvexEngine::Camera::get_main();
    if (OrvexEngine::Object::IsAlive(camera))
        camera->get_transform()->set_position(cameraPosition);
    if (Ref<OrvexEngine::Renderer> renderer = GetComponent<OrvexEngine::Renderer>();
        OrvexEngine::Object::IsAlive(renderer))
        renderer->get_material()->set_color(color);
    if (OrvexEngine::Object::IsAlive(mesh))
    {
        // A triangle in place of whatever the mesh held, with both windings so
        // that it shows from either side.
        mesh->Clear();
        mesh->SetVertices(
            ListOf<OrvexEngine::Vector3>({{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}}));
        mesh->SetTriangles(ListOf<int32_t>({0, 1, 2, 0, 2, 1}), 0);
    }
    // Logged even when no camera, renderer or mesh was alive, so the line shows that the frame
    // came, not that the picture changed.
    OrvexEngine::Debug::Log(System::String::FromUtf8("scene changer: changed"));
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::SceneChanger, "SampleScripts", "SceneChanger", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::SceneChanger;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("changeAtFrame", &SceneChanger::changeAtFrame);
    c.Field("view", &SceneChanger::view);
    c.Field("cameraPosition", &SceneChanger::cameraPosition);
    c.Field("color", &SceneChanger::color);
    c.Field("mesh", &SceneChanger::mesh);
    c.Field("frames", &SceneChanger::frames).Private();
    c.Method<&SceneChanger::Update>("Update").Private();
}
