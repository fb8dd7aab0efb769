/*
 * Shifts its object's position by a fixed amount in every Update.
 */
#include "tests/scripts/EffectMover.h"

#include "core/objects/Transform.h"
#include "zaltro/metadata.h"

namespace SampleScripts
{
void EffectMover::Update()
{
    Ref<OrvexEngine::Transform> t = get_transform();
    if (t.get() == nullptr)
        return;
    OrvexEngine::Vector3 p = t->get_position();
    // The step is per update and not scaled by time: ten updates with a step of 0.5 move the
    // object 5 units.
    p.x += step;
    t->set_position(p);
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::EffectMover, "SampleScripts", "EffectMover", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("step", &SampleScripts::EffectMover::step);
    c.Method<&SampleScripts::EffectMover::Update>("Update");
}
