/*
 * Traces one animator state: every callback goes through Trace, which prints and flushes a single
 * line. Entering the state resets the shared update counter, which the update callback then uses
 * to limit its output.
 */
#include "tests/scripts/StateTracer.h"

#include <cstdio>
#include <string>

#include "zaltro/metadata.h"

namespace SampleScripts
{
void StateTracer::Trace(const char* what, const OrvexEngine::AnimatorStateInfo& info, int32_t layer)
{
    // A behaviour stored without a label prints as "?", so its lines can still be read.
    const std::string name = label.get() ? label->ToUtf8() : std::string("?");
    std::printf("state %s: %s layer %d at %.3f\n", name.c_str(), what, int(layer), double(info.m_NormalizedTime));
    std::fflush(stdout);
}

void StateTracer::OnStateEnter(Ref<OrvexEngine::Animator>, OrvexEngine::AnimatorStateInfo info, int32_t layer)
{
    updates = 0;
    Trace("enter", info, layer);
}

void StateTracer::OnStateUpdate(Ref<OrvexEngine::Animator>, OrvexEngine::AnimatorStateInfo info, int32_t layer)
{
    // The counter keeps rising while the state runs, but only 1 and 2 print; a new enter sets it
    // to 0, so each stay shows its first two updates.
    if (++updates <= 2)
        Trace(("update " + std::to_string(updates)).c_str(), info, layer);
}

void StateTracer::OnStateExit(Ref<OrvexEngine::Animator>, OrvexEngine::AnimatorStateInfo info, int32_t layer)
{
    Trace("exit", info, layer);
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::StateTracer, "SampleScripts", "StateTracer", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::StateMachineBehaviour>();
    c.Field("label", &SampleScripts::StateTracer::label);
    c.Field("updates", &SampleScripts::StateTracer::updates).Private();
    c.Method<&SampleScripts::StateTracer::OnStateEnter>("OnStateEnter").Private();
    c.Method<&SampleScripts::StateTracer::OnStateUpdate>("OnStateUpdate").Private();
    c.Method<&SampleScripts::StateTracer::OnStateExit>("OnStateExit").Private();
}
