// Every animator talks to its own copy of its controller's state machine
// behaviours, unless the behaviour's class is shared between animators:
// two animators entering their state count 1 and 1 on their copies (the
// controller's own stays at 0), a shared class counts 1 then 2 on the one
// object; an animator going away destroys its copies and never the shared
// object.
#include <gtest/gtest.h>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaScript.h"
#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "System/Type.h"
#include "animation/AnimationEvent.h"
#include "animation/Animator.h"
#include "animation/StateMachineBehaviour.h"
#include "core/objects/AttributeHelpers.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorControllerPlayable.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/objects/GameObject.h"
#include "tests/animation/animator/AnimatorTestControllers.h"
#include "zaltro/register.h"

namespace ApiTests
{
// Counts the enter messages that reach one instance. Because the count lives in the instance,
// comparing counts shows which object an animator told.
class EntryCounter : public OrvexEngine::StateMachineBehaviour
{
    ZALTRO_DECLARE(EntryCounter)
public:
    // Not set anywhere before the first increment, so the expected counts rely on a new instance
    // starting at 0.
    int32_t entries;
    void OnStateEnter(Ref<OrvexEngine::Animator>, OrvexEngine::AnimatorStateInfo, int32_t) { ++entries; }
};
// Adds no code of its own. It inherits the counter and OnStateEnter, so CounterOf can cast
// instances of both classes to EntryCounter.
class SharedEntryCounter : public EntryCounter
{
    ZALTRO_DECLARE(SharedEntryCounter)
};
} // namespace ApiTests

ZALTRO_CLASS_NAMED(ApiTests::EntryCounter, "ApiTests", "EntryCounter", "ScriptingApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::StateMachineBehaviour>();
    c.Field("entries", &ApiTests::EntryCounter::entries);
    c.Method<&ApiTests::EntryCounter::OnStateEnter>("OnStateEnter");
}
ZALTRO_CLASS_NAMED(ApiTests::SharedEntryCounter, "ApiTests", "SharedEntryCounter", "ScriptingApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<ApiTests::EntryCounter>();
    // This attribute is the one behavioural difference between the two classes, so the differing
    // rows of the test come down to it.
    c.Attr<OrvexEngine::SharedBetweenAnimatorsAttribute>();
}

namespace
{
// Kept at namespace scope so that the frameDeltaTime lambda can read it without a capture.
float s_Step = 0.25f;

// Plays one frame of the director by calling its steps directly, in this order. The animators
// advance by s_Step for each call.
void Frame()
{
    gFrameSteps.directorPreFrame();
    gFrameSteps.directorStage2();
    gFrameSteps.directorStage3();
    gFrameSteps.directorStage4();
    gFrameSteps.directorUpdate();
    gFrameSteps.directorLateStages();
}

// Returns null for a null behaviour. The cast is unchecked, so pass only behaviours whose instance
// is an EntryCounter or derives from it.
ApiTests::EntryCounter* CounterOf(NovaBehaviour* b)
{
    return b ? static_cast<ApiTests::EntryCounter*>(b->GetInstance()) : nullptr;
}
} // namespace

TEST(StateMachineBehaviourCopies, EachAnimatorHasItsOwnUnlessTheClassIsShared)
{
    InitializePlayableSystem();
    // Starts from default services and replaces just the frame time. The end of the test puts the
    // defaults back, so the callback does not reach later tests.
    GetDirectorHostServices() = DirectorHostServices();
    GetDirectorHostServices().frameDeltaTime = [] { return s_Step; };
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    clip->BuildMuscleClipFromCurves(true);
    struct Row
    {
        bool shared;
        int first, second, original; // counts after both animators entered
    };
    // The counts are read after both animators have run. With separate copies each hears one enter
    // and the original none: 1, 1, 0. When shared, all three pointers name one object that heard
    // two enters, so each reads 2.
    const Row rows[] = {{false, 1, 1, 0}, {true, 2, 2, 2}};
    for (const Row& r : rows)
    {
        zaltro::Class* klass =
            r.shared ? ApiTests::SharedEntryCounter::StaticClass() : ApiTests::EntryCounter::StaticClass();
        Ref<OrvexEngine::ScriptableObject> asset =
            OrvexEngine::ScriptableObject::CreateInstance(System::Type::GetTypeFromClass(klass));
        // CreateInstance gives the managed object; the controller's list needs the native
        // behaviour behind it.
        NovaBehaviour* original = static_cast<NovaBehaviour*>(GetCachedPtrFromScriptingWrapper(asset.get()));
        ASSERT_NE(original, nullptr);
        // As a loaded behaviour, with its script asset: copies are made from it.
        NovaScript* script = CreateNovaScriptForClass(reinterpret_cast<ScriptingClassPtr>(klass));
        original->SetScriptObject(script->GetInstanceID(), script, original->GetInstance());
        AnimatorController* controller = animatortest::OneStateController(clip);
        controller->m_StateMachineBehaviours.push_back(PPtr<NovaBehaviour>(original));
        // The lookup goes in two steps: state "A" on layer 0 selects a slice of the index list,
        // here one entry from 0, and that entry selects m_StateMachineBehaviours[0].
        StateRangePair range;
        range.first.m_StateID = animatortest::Id("A");
        range.first.m_LayerIndex = 0;
        range.second.m_StartIndex = 0;
        range.second.m_Count = 1;
        controller->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.push_back(range);
        controller->m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.push_back(0);

        GameObject* heroes[2] = {CreateGameObject("One", "Transform", nullptr),
                                 CreateGameObject("Two", "Transform", nullptr)};
        Animator* animators[2] = {};
        for (int i = 0; i < 2; ++i)
        {
            CoreString error;
            animators[i] = static_cast<Animator*>(AddComponent(*heroes[i], &Animator::s_TypeRecord, nullptr, &error));
            ASSERT_NE(animators[i], nullptr) << error.c_str();
            animators[i]->SetController(controller);
        }
        // Read before any frame has run: each playable must have its behaviours as soon as the
        // controller is set.
        NovaBehaviour* mine[2] = {animators[0]->GetControllerPlayable()->GetStateMachineBehaviour(0),
                                  animators[1]->GetControllerPlayable()->GetStateMachineBehaviour(0)};
        ASSERT_NE(mine[0], nullptr);
        ASSERT_NE(mine[1], nullptr);
        ASSERT_NE(mine[0]->GetInstance(), nullptr);
        EXPECT_EQ(mine[0] == original, r.shared);
        EXPECT_EQ(mine[0] == mine[1], r.shared);
        // The first frame enters the state. The second checks that staying in it sends no further
        // enter, which would make the unshared counts 2.
        Frame();
        Frame();
        EXPECT_EQ(CounterOf(mine[0])->entries, r.first) << r.shared;
        EXPECT_EQ(CounterOf(mine[1])->entries, r.second) << r.shared;
        EXPECT_EQ(CounterOf(original)->entries, r.original) << r.shared;
        // Going away takes the copies along, and leaves the controller's own.
        const InstanceID copyID = mine[0]->GetInstanceID();
        // The ID was taken beforehand because mine[0] may point to a destroyed object after this
        // loop; looking up an ID needs no live pointer.
        for (GameObject* hero : heroes)
            DestroyImmediateChecked(hero);
        // Lets the registry work off its pending commands before the test checks what is still
        // loaded.
        GetPlayableGraphRegistry().ProcessCommands();
        // In the shared row mine[0] is the original itself, so it must still be found; in the
        // other row it was a copy and must be gone.
        EXPECT_EQ(InstanceIDToLoadedObject(copyID) != nullptr, r.shared) << r.shared;
        EXPECT_NE(InstanceIDToLoadedObject(original->GetInstanceID()), nullptr);
        // The controller refers to the behaviour, and the behaviour to the script, so they are
        // destroyed in that order.
        Object::DestroyObject(controller);
        DestroyImmediateChecked(original);
        DestroyImmediateChecked(script);
    }
    Object::DestroyObject(clip);
    CleanupPlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
}
