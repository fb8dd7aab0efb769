#pragma once
// A state machine behaviour of the sample bundle that exists only for the
// end-to-end tests: it prints its state's enter and exit with the state's
// normalized time, and its first updates, prefixed with its stored label.
#include "animation/AnimationEvent.h"
#include "animation/Animator.h"
#include "animation/StateMachineBehaviour.h"
#include "zaltro/string.h"

namespace SampleScripts
{
class StateTracer : public OrvexEngine::StateMachineBehaviour
{
    ZALTRO_DECLARE(StateTracer)
public:
    Ref<System::String> label; // stored with the asset
    int32_t updates;

    void OnStateEnter(Ref<OrvexEngine::Animator> animator, OrvexEngine::AnimatorStateInfo info, int32_t layer);
    void OnStateUpdate(Ref<OrvexEngine::Animator> animator, OrvexEngine::AnimatorStateInfo info, int32_t layer);
    void OnStateExit(Ref<OrvexEngine::Animator> animator, OrvexEngine::AnimatorStateInfo info, int32_t layer);

private:
    void Trace(const char* what, const OrvexEngine::AnimatorStateInfo& info, int32_t layer);
};
} // namespace SampleScripts
