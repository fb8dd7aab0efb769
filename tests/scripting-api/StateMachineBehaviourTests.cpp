// Which methods of a state machine behaviour's script class the engine will
// call: those the script declares itself, with the parameter lists the
// animator passes (or another count, left to the call); not those in another
// order, and none that only the base class has.
#include <gtest/gtest.h>

#include "Runtime/Nova/NovaScriptCache.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "animation/AnimationEvent.h"
#include "animation/AnimationPlayables.h"
#include "animation/Animator.h"
#include "animation/StateMachineBehaviour.h"
#include "zaltro/register.h"

namespace ApiTests
{
using OrvexEngine::AnimatorStateInfo;
using AnimatorRef = Ref<OrvexEngine::Animator>;
using ControllerPlayable = OrvexEngine::Animations::AnimatorControllerPlayable;

class FullListeners : public OrvexEngine::StateMachineBehaviour
{
    ZALTRO_DECLARE(FullListeners)
public:
    void OnStateEnter(AnimatorRef, AnimatorStateInfo, int32_t) {}
    void OnStateExit(AnimatorRef, AnimatorStateInfo, int32_t, ControllerPlayable) {}
    void OnStateUpdate(int32_t) {} // another count: taken as it is
    void OnStateMachineEnter(AnimatorRef, int32_t) {}
    void OnStateMachineExit(AnimatorRef, int32_t, ControllerPlayable) {}
};

class WrongOrder : public OrvexEngine::StateMachineBehaviour
{
    ZALTRO_DECLARE(WrongOrder)
public:
    void OnStateEnter(AnimatorRef, int32_t, AnimatorStateInfo) {}
    void OnStateMachineEnter(int32_t, AnimatorRef) {}
};

class OnlyTheBase : public OrvexEngine::StateMachineBehaviour
{
    ZALTRO_DECLARE(OnlyTheBase)
};
} // namespace ApiTests

ZALTRO_CLASS_NAMED(ApiTests::FullListeners, "ApiTests", "FullListeners", "ScriptingApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::StateMachineBehaviour>();
    c.Method<&ApiTests::FullListeners::OnStateEnter>("OnStateEnter");
    c.Method<&ApiTests::FullListeners::OnStateExit>("OnStateExit");
    c.Method<&ApiTests::FullListeners::OnStateUpdate>("OnStateUpdate");
    c.Method<&ApiTests::FullListeners::OnStateMachineEnter>("OnStateMachineEnter");
    c.Method<&ApiTests::FullListeners::OnStateMachineExit>("OnStateMachineExit");
}
ZALTRO_CLASS_NAMED(ApiTests::WrongOrder, "ApiTests", "WrongOrder", "ScriptingApiTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::StateMachineBehaviour>();
    c.Method<&ApiTests::WrongOrder::OnStateEnter>("OnStateEnter");
    c.Method<&ApiTests::WrongOrder::OnStateMachineEnter>("OnStateMachineEnter");
}
ZALTRO_CLASS_NAMED(ApiTests::OnlyTheBase, "ApiTests", "OnlyTheBase", "ScriptingApiTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::StateMachineBehaviour>();
}

namespace
{
// The names cached in the seven behaviour entries (22 enter, 23 exit, 24
// update, 25 move, 26 IK, 27 machine enter, 28 machine exit), "" when empty.
std::vector<std::string> Cached(zaltro::Class* klass)
{
    NovaScriptCache* cache = NovaScriptCache::Build(reinterpret_cast<ScriptingClassPtr>(klass), nullptr, 0);
    std::vector<std::string> names;
    for (int32_t slot = 22; slot <= 28; ++slot)
    {
        ScriptingMethodPtr m = cache ? cache->GetMethod(slot) : nullptr;
        names.push_back(m ? ScriptingMethodGetName(m) : "");
    }
    if (cache)
        cache->Release();
    return names;
}

TEST(StateMachineBehaviours, OnlyDeclaredMethodsWithTheCalledParameterListsAreCached)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(Cached(ApiTests::FullListeners::StaticClass()),
              (V{"OnStateEnter", "OnStateExit", "OnStateUpdate", "", "", "OnStateMachineEnter", "OnStateMachineExit"}));
    EXPECT_EQ(Cached(ApiTests::WrongOrder::StaticClass()), (V{"", "", "", "", "", "", ""}));
    EXPECT_EQ(Cached(ApiTests::OnlyTheBase::StaticClass()), (V{"", "", "", "", "", "", ""}));
}
} // namespace
