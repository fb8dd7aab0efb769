// The animation events of a clip that another graph's output plays into an
// animator reach the animator's scripts, as its own controller's do.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/messages/ScriptMessagesMethodCache.h"
#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "engine/animation/animator/AnimationClipPlayable.h"
#include "engine/animation/animator/AnimationPlayableOutput.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorInternalCalls.h"
#include "engine/animation/clips/AnimationEvent.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/objects/GameObject.h"
#include "tests/animation/animator/AnimatorTestControllers.h"
#include "zaltro/register.h"

namespace ApiTests
{
class StepCounter : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(StepCounter)
public:
    int32_t steps;
    void Step() { ++steps; }
};
} // namespace ApiTests

ZALTRO_CLASS_NAMED(ApiTests::StepCounter, "ApiTests", "StepCounter", "ScriptingApiTests.dll", zaltro::TypeAttr::Public)
{
    using T = ApiTests::StepCounter;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("steps", &T::steps);
    c.Method<&T::Step>("Step");
}

namespace
{
float s_Step = 0.25f;

// A clip of 1 s holding float "f" at 0, with one event "Step" at 0.5 s.
AnimationClip* StepClip()
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    FloatCurve f;
    KeyframeTpl<float> a, b;
    a.time = 0, a.value = 0;
    b.time = 1, b.value = 0;
    f.curve.GetKeysForEditing().push_back(a);
    f.curve.GetKeysForEditing().push_back(b);
    f.attribute = CoreString("f");
    f.classID = kClassID_NovaBehaviour;
    clip->m_FloatCurves.push_back(f);
    AnimationEvent e;
    e.time = 0.5f;
    e.functionName = "Step";
    clip->m_Events.push_back(e);
    clip->BuildMuscleClipFromCurves(true);
    return clip;
}

void Frame()
{
    gFrameSteps.directorPreFrame();
    gFrameSteps.directorStage2();
    gFrameSteps.directorStage3();
    gFrameSteps.directorStage4();
    gFrameSteps.directorUpdate();
    gFrameSteps.directorLateStages();
}
} // namespace

// The animator's own controller plays a clip without events ("Still"); the
// clip with the event at 0.5 s is one of its clips but no state of it plays
// it. Another graph plays that clip from 0 at 0.25 s a frame into the
// animator: the event is heard once, in the frame whose update reaches
// 0.5 s.
TEST(AnimatorOtherOutputEvents, AnotherOutputsClipEventsReachTheAnimatorsScripts)
{
    InitializePlayableSystem();
    RegisterAnimatorInternalCalls();
    GetDirectorHostServices() = DirectorHostServices();
    GetDirectorHostServices().frameDeltaTime = [] { return s_Step; };
    AnimationClip* still = CreateObjectFromCode<AnimationClip>();
    still->BuildMuscleClipFromCurves(true);
    AnimationClip* stepping = StepClip();
    AnimatorController* controller =
        animatortest::BoolSwitchedController("go", "Still", "Stepping", 0, still, stepping);

    Ref<OrvexEngine::GameObject> go = zaltro::New<OrvexEngine::GameObject>(System::String::FromUtf8("Walker"));
    Ref<ApiTests::StepCounter> counter = go->AddComponent<ApiTests::StepCounter>();
    GameObject* native = static_cast<GameObject*>(GetCachedPtrFromScriptingWrapper(go.get()));
    CoreString error;
    ::Animator* animator = static_cast<::Animator*>(AddComponent(*native, &::Animator::s_TypeRecord, nullptr, &error));
    ASSERT_NE(animator, nullptr) << error.c_str();
    animator->SetController(controller);

    PlayableGraph* other = GetPlayableGraphRegistry().CreateGraph();
    auto* clip = NewWithLabel(AnimationClipPlayable, kMemDirector);
    other->AddPlayable(clip);
    clip->SetClip(stepping);
    clip->SetDuration(10);
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*other, "Other");
    output->SetTarget(animator);
    output->SetSourcePlayable(clip);
    other->SetTimeUpdateMode(kDirectorUpdateGameTime);
    other->Play();

    // The clip's time after each frame: 0.25, 0.5, 0.75, 1; the update that
    // reaches 0.5 fires the event, and the later ones do not again.
    std::vector<int32_t> heard;
    for (int i = 0; i < 4; ++i)
    {
        Frame();
        heard.push_back(counter->steps);
    }
    EXPECT_EQ(heard, (std::vector<int32_t>{0, 1, 1, 1}));
    EXPECT_NEAR(clip->GetTime(), 1.0, 1e-6);

    output->SetTarget(nullptr);
    GetPlayableGraphRegistry().DestroyGraph(other->GetHandle());
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(go.get()));
    GetPlayableGraphRegistry().ProcessCommands();
    Object::DestroyObject(controller);
    Object::DestroyObject(stepping);
    Object::DestroyObject(still);
    CleanupPlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
}

// The animator's own controller goes from "Still" to "Stepping" at once on
// "go"; Stepping's clip has its event "Step" at 0 s. The update that enters
// Stepping puts its clip on one of the tree's clip playables, which binds it
// in that update: the event (at the time the state was entered) is heard in
// that frame, once.
TEST(AnimatorOtherOutputEvents, AStateEnteredInAnUpdateHearsItsClipsEventAtItsStartInThatFrame)
{
    InitializePlayableSystem();
    RegisterAnimatorInternalCalls();
    GetDirectorHostServices() = DirectorHostServices();
    GetDirectorHostServices().frameDeltaTime = [] { return s_Step; };
    AnimationClip* still = CreateObjectFromCode<AnimationClip>();
    still->BuildMuscleClipFromCurves(true);
    AnimationClip* stepping = StepClip();
    stepping->m_Events[0].time = 0;
    stepping->BuildMuscleClipFromCurves(true);
    AnimatorController* controller =
        animatortest::BoolSwitchedController("go", "Still", "Stepping", 0, still, stepping);

    Ref<OrvexEngine::GameObject> go = zaltro::New<OrvexEngine::GameObject>(System::String::FromUtf8("Walker"));
    Ref<ApiTests::StepCounter> counter = go->AddComponent<ApiTests::StepCounter>();
    GameObject* native = static_cast<GameObject*>(GetCachedPtrFromScriptingWrapper(go.get()));
    CoreString error;
    ::Animator* animator = static_cast<::Animator*>(AddComponent(*native, &::Animator::s_TypeRecord, nullptr, &error));
    ASSERT_NE(animator, nullptr) << error.c_str();
    animator->SetController(controller);

    std::vector<int32_t> heard;
    for (int i = 0; i < 4; ++i)
    {
        if (i == 1)
        {
            EXPECT_EQ(animator->SetBoolById(animatortest::Id("go"), true), 1);
        }
        Frame();
        heard.push_back(counter->steps);
    }
    EXPECT_EQ(heard, (std::vector<int32_t>{0, 1, 1, 1}));

    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(go.get()));
    GetPlayableGraphRegistry().ProcessCommands();
    Object::DestroyObject(controller);
    Object::DestroyObject(stepping);
    Object::DestroyObject(still);
    CleanupPlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
}

// An event's method is looked up once per (script class, name): the answer,
// a miss included, is kept in the script method cache.
TEST(AnimatorOtherOutputEvents, AnEventsMethodLookupIsCachedPerClassAndName)
{
    Ref<OrvexEngine::GameObject> go = zaltro::New<OrvexEngine::GameObject>(System::String::FromUtf8("Walker"));
    Ref<ApiTests::StepCounter> counter = go->AddComponent<ApiTests::StepCounter>();
    auto* behaviour = static_cast<NovaBehaviour*>(GetCachedPtrFromScriptingWrapper(counter.get()));
    ASSERT_NE(behaviour, nullptr);
    ScriptingClassPtr klass = behaviour->GetScriptCacheClass();
    ASSERT_NE(klass, nullptr);
    LazyScriptMethodCache& cache = GetLazyScriptMethodCache();
    cache.Clear();
    struct Case
    {
        const char* name;
        int32_t steps; // after the event
    };
    const Case cases[] = {{"Step", 1}, {"Missing", 1}, {"Step", 2}};
    for (const Case& c : cases)
    {
        AnimationEvent e;
        e.functionName = c.name;
        EXPECT_TRUE(FireAnimationEvent(e, *behaviour, nullptr, nullptr, nullptr)) << c.name;
        EXPECT_EQ(counter->steps, c.steps) << c.name;
        EXPECT_TRUE(cache.Contains(klass, c.name)) << c.name;
    }
    EXPECT_EQ(cache.GetEntryCount(), 2u);
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(go.get()));
}
