// Scripts steer a real animator by parameter name: booleans and triggers
// reach its controller playable; a missing name or a parameter of another
// type changes nothing and is reported as a warning; an animator without a
// controller has no bound playables; a destroyed one raises the null
// reference.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "System/Exception.h"
#include "animation/Animator.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorInternalCalls.h"
#include "engine/animation/controller/ControllerBuilder.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/objects/GameObject.h"
#include "tests/support/LogCapture.h"
#include "zaltro/exception.h"

namespace
{
// CRC-32 (reflected 0xEDB88320) of a name, worked out bit by bit here.
uint32_t NameId(const char* name)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char* p = name; *p; ++p)
    {
        crc ^= uint8_t(*p);
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

template <class F> std::string RaisedClass(F fn)
{
    try
    {
        fn();
    }
    catch (const zaltro::ManagedException& e)
    {
        return e.As<System::Exception>()->klass->name;
    }
    return "nothing raised";
}

class AnimatorApi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializePlayableSystem();
        RegisterAnimatorInternalCalls();
        // A door: "open" (bool), "knock" (trigger) and "speed" (float), two states
        // without motion.
        using namespace controllerdesc;
        Controller d;
        d.parameters = {{"open", kValueBool}, {"knock", kValueTrigger}, {"speed", kValueFloat}};
        StateMachine sm;
        State closed, opened;
        closed.name = "Closed";
        opened.name = "Opened";
        Transition toOpen;
        toOpen.destination = 1;
        toOpen.conditions = {{kConditionIf, "open"}};
        closed.transitions = {toOpen};
        sm.states = {closed, opened};
        d.stateMachines.push_back(sm);
        d.layers.push_back(Layer{"Base", 0, 1, 0});
        controller = CreateObjectFromCode<AnimatorController>();
        controller->SetControllerConstant(BuildControllerConstant(d, controller->GetAllocator()), 1024);
        door = CreateGameObject("Door", "Transform", nullptr);
        CoreString error;
        animator = static_cast<::Animator*>(AddComponent(*door, &::Animator::s_TypeRecord, nullptr, &error));
        ASSERT_NE(animator, nullptr) << error.c_str();
        animator->SetController(controller);
        managed =
            Ref<OrvexEngine::Animator>(static_cast<OrvexEngine::Animator*>(GetOrCreateScriptingWrapper(animator)));
        ASSERT_TRUE(managed.get() != nullptr);
    }
    void TearDown() override
    {
        if (door != nullptr)
            DestroyImmediateChecked(door);
        GetPlayableGraphRegistry().ProcessCommands();
        Object::DestroyObject(controller);
        CleanupPlayableSystem();
    }
    bool Param(const char* name) const { return animator->GetControllerPlayable()->GetBool(NameId(name)); }

    AnimatorController* controller = nullptr;
    GameObject* door = nullptr;
    ::Animator* animator = nullptr;
    Ref<OrvexEngine::Animator> managed;
};

TEST_F(AnimatorApi, BooleansAndTriggersReachTheControllerByName)
{
    ASSERT_TRUE(managed->get_hasBoundPlayables());
    LogCapture log;
    managed->SetBool(System::String::FromUtf8("open"), true);
    EXPECT_TRUE(Param("open"));
    managed->SetTrigger(System::String::FromUtf8("knock"));
    EXPECT_TRUE(Param("knock"));
    managed->ResetTrigger(System::String::FromUtf8("knock"));
    EXPECT_FALSE(Param("knock"));

    // Bools and triggers are both one byte: each call writes either kind.
    managed->SetBool(System::String::FromUtf8("open"), false);
    managed->SetTrigger(System::String::FromUtf8("open"));
    EXPECT_TRUE(Param("open"));
    managed->SetBool(System::String::FromUtf8("knock"), true);
    EXPECT_TRUE(Param("knock"));
    managed->ResetTrigger(System::String::FromUtf8("knock"));

    EXPECT_EQ(log.Take(), "");

    // Refused requests (a missing name, a name differing in case, a float, a
    // null name, which is id 0) change nothing and are reported.
    managed->SetBool(System::String::FromUtf8("missing"), false);
    managed->SetTrigger(System::String::FromUtf8("Open"));
    managed->SetBool(System::String::FromUtf8("speed"), true);
    managed->ResetTrigger(System::String::FromUtf8("speed"));
    managed->SetBool(nullptr, false);
    EXPECT_TRUE(Param("open"));
    EXPECT_FALSE(Param("knock"));
    EXPECT_EQ(log.Take(), "Parameter 'missing' does not exist.\n"
                          "Parameter 'Open' does not exist.\n"
                          "Parameter type 'speed' does not match.\n"
                          "Parameter type 'speed' does not match.\n"
                          "Parameter '' does not exist.\n");
    log.messages.clear();
    // Its controller has no state machine behaviours: nothing to tell.
    animator->UpdatePass(0.1f);
    EXPECT_FALSE(animator->SendStateMachineBehaviourMessages(1 | 2 | 4));

    // A request the animator cannot take at all (no bound output) reports
    // nothing and raises nothing.
    animator->SetController(nullptr);
    EXPECT_EQ(RaisedClass([&] { managed->SetTrigger(System::String::FromUtf8("missing")); }), "nothing raised");
    EXPECT_EQ(log.Take(), "");
}

TEST_F(AnimatorApi, WithoutAControllerNothingIsBoundAndADestroyedAnimatorRaises)
{
    animator->SetController(nullptr);
    EXPECT_FALSE(managed->get_hasBoundPlayables());
    EXPECT_EQ(RaisedClass([&] { managed->SetBool(System::String::FromUtf8("open"), true); }), "nothing raised");

    DestroyImmediateChecked(door);
    door = nullptr;
    for (auto call : {+[](OrvexEngine::Animator* a) { a->SetBool(System::String::FromUtf8("open"), true); },
                      +[](OrvexEngine::Animator* a) { a->SetTrigger(System::String::FromUtf8("knock")); },
                      +[](OrvexEngine::Animator* a) { a->ResetTrigger(System::String::FromUtf8("knock")); },
                      +[](OrvexEngine::Animator* a) { (void)a->get_hasBoundPlayables(); }})
        EXPECT_EQ(RaisedClass([&] { call(managed.get()); }), "NullReferenceException");
}
} // namespace
