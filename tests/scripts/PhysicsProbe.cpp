#include "tests/scripts/PhysicsProbe.h"

#include <cstdio>

#include "core/objects/GameObject.h"
#include "scripting-api/physics/Physics.h"
#include "zaltro/metadata.h"

namespace SampleScripts
{
void PhysicsProbe::Start()
{
    using OrvexEngine::Physics;
    using OrvexEngine::Vector3;
    // Nothing in the scene carries a collider: the rays find nothing, and a
    // direction of no length asks for no ray at all.
    const bool down = Physics::Raycast(Vector3{0, 10, 0}, Vector3{0, -1, 0});
    std::printf("physics probe: a ray down hits %s\n", down ? "something" : "nothing");
    Ref<zaltro::Array<OrvexEngine::RaycastHit>> none = Physics::RaycastAll(Vector3{0, 0, 0}, Vector3{0, 0, 0});
    std::printf("physics probe: a ray of no direction finds %d hits\n", none.get() ? int(none->get_Length()) : -1);
    Ref<OrvexEngine::Rigidbody> body = get_gameObject()->GetComponent<OrvexEngine::Rigidbody>();
    std::printf("physics probe: the body is %s\n", body.get() ? "there" : "missing");
    if (body.get())
        body->MoveRotation(OrvexEngine::Quaternion{0, 0, 0, 2});
    std::fflush(stdout);
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::PhysicsProbe, "SampleScripts", "PhysicsProbe", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&SampleScripts::PhysicsProbe::Start>("Start");
}
