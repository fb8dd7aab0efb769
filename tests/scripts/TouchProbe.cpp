/*
 * Turns each new touch into a ray from a camera and prints what the ray meets in the 2D world.
 * Update handles every touch of the frame on its own, so two fingers landing together give two
 * lines.
 */
#include "tests/scripts/TouchProbe.h"

#include "core/app/Time.h"
#include "core/objects/GameObject.h"
#include "graphics/Camera.h"
#include "physics2d/Physics2D.h"
#include "zaltro/metadata.h"

#include <cstdio>
#include <limits>
#include <string>

namespace SampleScripts
{
void TouchProbe::Update()
{
    for (int32_t i = 0; i < OrvexEngine::Input::get_touchCount(); ++i)
    {
        const OrvexEngine::Touch touch = OrvexEngine::Input::GetTouch(i);
        // Later phases are skipped, so a finger that is held or moved prints only once.
        if (touch.get_phase() != 0) // began
            continue;
        // A view that was never set and one that has been destroyed both fall back to the main
        // camera.
        Ref<OrvexEngine::Camera> camera = OrvexEngine::Object::IsAlive(view) ? view : OrvexEngine::Camera::get_main();
        if (!OrvexEngine::Object::IsAlive(camera))
            continue;
        const OrvexEngine::Vector2 p = touch.get_position();
        const OrvexEngine::Ray ray = camera->ScreenPointToRay(OrvexEngine::Vector2::ToVector3(p));
        // The infinite length keeps a collider's distance from the camera from ruling it out.
        const OrvexEngine::RaycastHit2D hit =
            OrvexEngine::Physics2D::GetRayIntersection(ray, std::numeric_limits<float>::infinity());
        std::string name = "nothing";
        if (Ref<OrvexEngine::Collider2D> collider = hit.get_collider(); OrvexEngine::Object::IsAlive(collider))
            name = collider->get_gameObject()->get_name()->ToUtf8();
        std::printf("touch probe: %d,%d hit %s\n", int(p.x), int(p.y), name.c_str());
        std::fflush(stdout);
    }
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::TouchProbe, "SampleScripts", "TouchProbe", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::TouchProbe;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("view", &TouchProbe::view);
    c.Method<&TouchProbe::Update>("Update").Private();
}
