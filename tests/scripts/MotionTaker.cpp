/*
 * Turns the animator's per-frame root motion into a scaled move of the object's transform, leaving
 * its rotation alone.
 */
#include "tests/scripts/MotionTaker.h"

#include "animation/Animator.h"
#include "core/objects/GameObject.h"
#include "core/objects/Transform.h"
#include "zaltro/metadata.h"

namespace SampleScripts
{
void MotionTaker::OnAnimatorMove()
{
    Ref<OrvexEngine::Animator> animator = GetComponent<OrvexEngine::Animator>();
    if (animator.get() == nullptr)
        return;
    // A delta of (0.5, 0, 1) with factor 2 moves the object by (1, 0, 2); factor 0 keeps it in
    // place.
    const OrvexEngine::Vector3 d = animator->get_deltaPosition();
    Ref<OrvexEngine::Transform> t = get_transform();
    t->set_position(t->get_position() + OrvexEngine::Vector3{d.x * factor, d.y * factor, d.z * factor});
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::MotionTaker, "SampleScripts", "MotionTaker", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::MotionTaker;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("factor", &MotionTaker::factor);
    c.Method<&MotionTaker::OnAnimatorMove>("OnAnimatorMove");
}
