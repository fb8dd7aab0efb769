/*
 * Counts its own updates and fires an animator trigger on the one whose number equals the stored
 * atUpdate; the registration below exposes its fields and Update to the runtime by name.
 */
#include "tests/scripts/AnimatorCue.h"

#include <cstdio>
#include <string>

#include "animation/Animator.h"
#include "core/objects/GameObject.h"
#include "zaltro/metadata.h"

namespace SampleScripts
{
void AnimatorCue::Update()
{
    if (++updates != atUpdate)
        return;
    Ref<OrvexEngine::Animator> animator = GetComponent<OrvexEngine::Animator>();
    // The count has already moved on, so a cue without animator or trigger is dropped, not
    // retried.
    if (animator.get() == nullptr || trigger.get() == nullptr)
        return;
    animator->SetTrigger(trigger);
    std::printf("cue: %s at update %d\n", trigger->ToUtf8().c_str(), int(updates));
    std::fflush(stdout);
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::AnimatorCue, "SampleScripts", "AnimatorCue", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::AnimatorCue;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("trigger", &AnimatorCue::trigger);
    c.Field("atUpdate", &AnimatorCue::atUpdate);
    c.Field("updates", &AnimatorCue::updates).Private();
    c.Method<&AnimatorCue::Update>("Update");
}
