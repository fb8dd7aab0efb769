// The binding cache on script fields: floats and bools at their managed
// offsets, bools written by the 0.001 threshold, object-reference fields of
// engine classes (and not of behaviour classes), the field tables dropped
// with the engine's cached script data, and an animator telling a script
// once per frame of run of changed values; curves on a behaviour's enabled
// flag switching it through its OnEnable and OnDisable.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "engine/animation/AnimationBindingCache.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/bindings/BehaviourAnimationBinding.h"
#include "engine/animation/controller/ControllerBuilder.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "tests/animation/animator/AnimatorTestControllers.h"
#include "zaltro/register.h"

namespace ApiTests
{
class AnimatedProbe : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(AnimatedProbe)
public:
    float x;
    float y;
    bool lit;
    Ref<OrvexEngine::GameObject> target;
    Ref<AnimatedProbe> peer;
    int32_t applied;
    int32_t enables;
    int32_t disables;
    void OnDidApplyAnimationProperties() { ++applied; }
    void OnEnable() { ++enables; }
    void OnDisable() { ++disables; }
};
} // namespace ApiTests

ZALTRO_CLASS_NAMED(ApiTests::AnimatedProbe, "ApiTests", "AnimatedProbe", "ScriptingApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    using T = ApiTests::AnimatedProbe;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("x", &T::x);
    c.Field("y", &T::y);
    c.Field("lit", &T::lit);
    c.Field("target", &T::target);
    c.Field("peer", &T::peer);
    c.Field("applied", &T::applied);
    c.Field("enables", &T::enables);
    c.Field("disables", &T::disables);
    c.Method<&T::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties");
    c.Method<&T::OnEnable>("OnEnable");
    c.Method<&T::OnDisable>("OnDisable");
}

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

class ScriptBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        go = zaltro::New<OrvexEngine::GameObject>(System::String::FromUtf8("Probe"));
        probe = go->AddComponent<ApiTests::AnimatedProbe>();
        behaviour = static_cast<NovaBehaviour*>(GetCachedPtrFromScriptingWrapper(probe.get()));
        native = static_cast<GameObject*>(GetCachedPtrFromScriptingWrapper(go.get()));
        ASSERT_NE(behaviour, nullptr);
        ASSERT_NE(native, nullptr);
    }
    void TearDown() override { OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(go.get())); }

    GenericBinding Binding(const char* field) const
    {
        GenericBinding b;
        b.attribute = NameId(field);
        b.typeID = kClassID_NovaBehaviour;
        b.scriptInstanceID = behaviour->GetScriptID();
        return b;
    }
    Transform& Target() const { return *native->QueryComponent<Transform>(); }

    Ref<OrvexEngine::GameObject> go;
    Ref<ApiTests::AnimatedProbe> probe;
    NovaBehaviour* behaviour = nullptr;
    GameObject* native = nullptr;
    AnimationBindingCache cache;
};
} // namespace

TEST_F(ScriptBindings, FloatsAndBoolsBindAtTheirFieldsAndBoolsTakeTheThreshold)
{
    BoundValue x, lit, missing;
    ASSERT_TRUE(cache.BindFloatValue(Binding("x"), Target(), x));
    EXPECT_EQ(x.type, kBoundValueFloat);
    EXPECT_EQ(x.address, &probe->x);
    EXPECT_EQ(x.target, behaviour);
    ASSERT_TRUE(cache.BindFloatValue(Binding("lit"), Target(), lit));
    EXPECT_EQ(lit.type, kBoundValueBool);
    EXPECT_EQ(lit.address, &probe->lit);
    EXPECT_FALSE(cache.BindFloatValue(Binding("applied"), Target(), missing)); // an int is no animated value
    EXPECT_FALSE(cache.BindFloatValue(Binding("target"), Target(), missing));  // nor is a reference, as a float

    EXPECT_TRUE(SetBoundFloat(x, 1.5f));
    EXPECT_EQ(probe->x, 1.5f);
    const struct
    {
        float value;
        bool stored, changed;
    } rows[] = {{0.0005f, false, false}, {-0.002f, true, true}, {0.0011f, true, false}, {0.001f, false, true}};
    for (const auto& r : rows)
    {
        EXPECT_EQ(SetBoundFloat(lit, r.value), r.changed) << r.value;
        EXPECT_EQ(probe->lit, r.stored) << r.value;
        EXPECT_EQ(GetBoundFloat(lit), r.stored ? 1.0f : 0.0f);
    }
}

TEST_F(ScriptBindings, ReferencesOfEngineClassesBindButBehaviourReferencesDoNot)
{
    BoundValue target, peer;
    const TypeRecord* referenced = cache.BindObjectReferenceValue(Binding("target"), Target(), target);
    ASSERT_EQ(referenced, &GameObject::s_TypeRecord);
    EXPECT_EQ(target.type, kBoundValueObjectReference);
    EXPECT_EQ(cache.BindObjectReferenceValue(Binding("peer"), Target(), peer), nullptr);
    EXPECT_EQ(peer.type, kBoundValueNone);
    EXPECT_EQ(cache.BindObjectReferenceValue(Binding("x"), Target(), peer), nullptr);

    EXPECT_EQ(GetBoundObject(target), 0);
    EXPECT_TRUE(SetBoundObject(target, native->GetInstanceID()));
    EXPECT_EQ(probe->target.get(), go.get());
    EXPECT_EQ(GetBoundObject(target), native->GetInstanceID());
    EXPECT_FALSE(SetBoundObject(target, native->GetInstanceID()));
    EXPECT_TRUE(SetBoundObject(target, 0));
    EXPECT_TRUE(probe->target.get() == nullptr);
}

TEST_F(ScriptBindings, TablesAreRebuiltAfterTheScriptDataIsDiscarded)
{
    BoundValue v;
    ASSERT_TRUE(cache.BindFloatValue(Binding("x"), Target(), v));
    ASSERT_TRUE(cache.BindFloatValue(Binding("y"), Target(), v));
    EXPECT_EQ(cache.GetScriptTableCount(), 1u); // one table per script class
    cache.FlushScriptTables();
    EXPECT_EQ(cache.GetScriptTableCount(), 0u);
    ASSERT_TRUE(cache.BindFloatValue(Binding("y"), Target(), v));
    EXPECT_EQ(v.address, &probe->y);
    EXPECT_EQ(cache.GetScriptTableCount(), 1u);
    // The published cache drops its tables on the engine's discard event.
    AnimationBindingCache& published = GetAnimationBindingCache();
    ASSERT_TRUE(published.BindFloatValue(Binding("x"), Target(), v));
    EXPECT_GE(published.GetScriptTableCount(), 1u);
    GetGlobalCallbacks().clearScriptMethodLookupCache.Invoke();
    EXPECT_EQ(published.GetScriptTableCount(), 0u);
}

namespace
{
float s_Step = 0.25f;

// x rises 0 to 4 over a second; y holds 2 throughout.
AnimationClip* ProbeClip()
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    const struct
    {
        const char* name;
        float v0, v1;
    } curves[] = {{"x", 0.0f, 4.0f}, {"y", 2.0f, 2.0f}};
    for (const auto& c : curves)
    {
        FloatCurve f;
        for (float t : {0.0f, 1.0f})
        {
            Keyframe k;
            k.time = t;
            k.value = t == 0 ? c.v0 : c.v1;
            k.inSlope = k.outSlope = c.v1 - c.v0;
            f.curve.GetKeysForEditing().push_back(k);
        }
        f.attribute = CoreString(c.name);
        f.classID = kClassID_NovaBehaviour;
        clip->m_FloatCurves.push_back(f);
    }
    clip->BuildMuscleClipFromCurves(true);
    return clip;
}
} // namespace

TEST_F(ScriptBindings, AnAnimatorNotifiesItsTargetOncePerRunOfChangedValues)
{
    InitializePlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
    GetDirectorHostServices().frameDeltaTime = [] { return s_Step; };
    AnimationClip* clip = ProbeClip();
    AnimatorController* controller = animatortest::OneStateController(clip);
    CoreString error;
    ::Animator* animator = static_cast<::Animator*>(AddComponent(*native, &::Animator::s_TypeRecord, nullptr, &error));
    ASSERT_NE(animator, nullptr) << error.c_str();
    animator->SetController(controller);
    auto frame = []
    {
        gFrameSteps.directorPreFrame();
        gFrameSteps.directorStage2();
        gFrameSteps.directorStage3();
        gFrameSteps.directorStage4();
        gFrameSteps.directorUpdate();
        gFrameSteps.directorLateStages();
    };
    probe->applied = 0;
    // The state enters at 0 as the controller is set; each frame of 0.25 s
    // moves x by 1 and y stays 2: one run, one notification.
    for (int i = 1; i <= 3; ++i)
    {
        frame();
        EXPECT_NEAR(probe->x, float(i), 1e-4f);
        EXPECT_EQ(probe->y, 2.0f);
        EXPECT_EQ(probe->applied, i);
    }
    // Nothing changes while the graph is stopped and written again as it was.
    animator->GetGraphHandle().Resolve()->Stop();
    frame();
    EXPECT_EQ(probe->applied, 3);
    DestroyImmediateChecked(animator);
    GetPlayableGraphRegistry().ProcessCommands();
    Object::DestroyObject(controller);
    Object::DestroyObject(clip);
    CleanupPlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
}

// An object-reference curve on the script's "target" field: the first game
// object from 0 s, the second from 0.5 s; frames of a quarter second.
TEST_F(ScriptBindings, AnObjectReferenceCurveSwapsTheScriptsReference)
{
    InitializePlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
    GetDirectorHostServices().frameDeltaTime = [] { return s_Step; };
    GameObject* first = CreateGameObject("First", "Transform", nullptr);
    GameObject* second = CreateGameObject("Second", "Transform", nullptr);
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    PPtrCurve c;
    c.attribute = CoreString("target");
    c.classID = kClassID_NovaBehaviour;
    c.curve.push_back(PPtrKeyframe{0.0f, first->GetInstanceID()});
    c.curve.push_back(PPtrKeyframe{0.5f, second->GetInstanceID()});
    c.curve.push_back(PPtrKeyframe{1.0f, second->GetInstanceID()});
    clip->m_PPtrCurves.push_back(c);
    clip->BuildMuscleClipFromCurves(true);
    AnimatorController* controller = animatortest::OneStateController(clip);
    CoreString error;
    ::Animator* animator = static_cast<::Animator*>(AddComponent(*native, &::Animator::s_TypeRecord, nullptr, &error));
    ASSERT_NE(animator, nullptr) << error.c_str();
    animator->SetController(controller);
    auto frame = []
    {
        gFrameSteps.directorPreFrame();
        gFrameSteps.directorStage2();
        gFrameSteps.directorStage3();
        gFrameSteps.directorStage4();
        gFrameSteps.directorUpdate();
        gFrameSteps.directorLateStages();
    };
    // The state enters at 0 as the controller is set and its clip loops: the frames
    // show 0.25, 0.5, 0.75 and 1 s, the clip's start again.
    const GameObject* expected[] = {first, second, second, first};
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        frame();
        ASSERT_TRUE(probe->target.get() != nullptr) << i;
        EXPECT_EQ(GetCachedPtrFromScriptingWrapper(probe->target.get()), expected[i]) << i;
    }
    DestroyImmediateChecked(animator);
    GetPlayableGraphRegistry().ProcessCommands();
    Object::DestroyObject(controller);
    Object::DestroyObject(clip);
    DestroyImmediateChecked(first);
    DestroyImmediateChecked(second);
    CleanupPlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
}

TEST_F(ScriptBindings, TheEnabledFlagBindsThroughTheBehaviourSlotAndSwitchesTheBehaviour)
{
    RegisterBehaviourAnimationBinding(cache);
    GenericBinding b = Binding("m_Enabled");
    ASSERT_TRUE(cache.GenerateCustomBinding(kClassID_NovaBehaviour, "m_Enabled", false, b));
    EXPECT_EQ(b.customType, 24);
    EXPECT_EQ(b.attribute, NameId("m_Enabled"));
    BoundValue enabled;
    ASSERT_TRUE(cache.BindFloatValue(b, Target(), enabled));
    EXPECT_EQ(enabled.type, 24);
    EXPECT_EQ(enabled.target, behaviour);
    ASSERT_TRUE(behaviour->GetEnabled());
    probe->enables = probe->disables = 0;
    // On outside (-0.001, 0.001), off inside; a write that keeps the state
    // calls nothing.
    const struct
    {
        float value;
        bool on;
        int32_t enables, disables;
    } rows[] = {{0.0005f, false, 0, 1}, {0.002f, true, 1, 1}, {-0.5f, true, 1, 1},
                {0.0f, false, 1, 2},    {0.0f, false, 1, 2},  {-0.002f, true, 2, 2}};
    for (const auto& r : rows)
    {
        SetBoundFloat(enabled, r.value);
        EXPECT_EQ(behaviour->GetEnabled(), r.on) << r.value;
        EXPECT_EQ(GetBoundFloat(enabled), r.on ? 1.0f : 0.0f) << r.value;
        EXPECT_EQ(probe->enables, r.enables) << r.value;
        EXPECT_EQ(probe->disables, r.disables) << r.value;
    }

    // No object-reference curve on the flag, and nothing else of the name.
    GenericBinding pptr = Binding("m_Enabled");
    pptr.isPPtrCurve = 1;
    EXPECT_FALSE(cache.GenerateCustomBinding(kClassID_NovaBehaviour, "m_Enabled", true, pptr));
    pptr.customType = uint8_t(kBehaviourEnabledBinding);
    BoundValue none;
    EXPECT_EQ(cache.BindObjectReferenceValue(pptr, Target(), none), nullptr);
    GenericBinding other = Binding("m_Enable");
    EXPECT_FALSE(cache.GenerateCustomBinding(kClassID_NovaBehaviour, "m_Enable", false, other));
    // Without the slot's custom type the flag is no field of the script.
    EXPECT_FALSE(cache.BindFloatValue(Binding("m_Enabled"), Target(), none));
}

// A clip whose "m_Enabled" curve falls in a straight line from 1 at 0 s to
// -1 at 1 s, read in frames of a quarter second from the state's entry at 0
// as the controller is set: 0.5, 0, -0.5 and, the state looping, 1 at 1 s,
// so the script is on, off (OnDisable), on again (OnEnable) and stays on. A
// curve of 0 on the animator's own flag binds nothing and leaves the
// animator running.
TEST_F(ScriptBindings, AnEnabledCurveSwitchesTheScriptThroughItsMessages)
{
    InitializePlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
    GetDirectorHostServices().frameDeltaTime = [] { return s_Step; };
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    const struct
    {
        int32_t classID;
        float v0, v1;
    } curves[] = {{kClassID_NovaBehaviour, 1.0f, -1.0f}, {kClassID_Animator, 0.0f, 0.0f}};
    for (const auto& c : curves)
    {
        FloatCurve f;
        for (float t : {0.0f, 1.0f})
        {
            Keyframe k;
            k.time = t;
            k.value = t == 0 ? c.v0 : c.v1;
            k.inSlope = k.outSlope = c.v1 - c.v0;
            f.curve.GetKeysForEditing().push_back(k);
        }
        f.attribute = CoreString("m_Enabled");
        f.classID = c.classID;
        clip->m_FloatCurves.push_back(f);
    }
    clip->BuildMuscleClipFromCurves(true);
    AnimatorController* controller = animatortest::OneStateController(clip);
    CoreString error;
    ::Animator* animator = static_cast<::Animator*>(AddComponent(*native, &::Animator::s_TypeRecord, nullptr, &error));
    ASSERT_NE(animator, nullptr) << error.c_str();
    animator->SetController(controller);
    auto frame = []
    {
        gFrameSteps.directorPreFrame();
        gFrameSteps.directorStage2();
        gFrameSteps.directorStage3();
        gFrameSteps.directorStage4();
        gFrameSteps.directorUpdate();
        gFrameSteps.directorLateStages();
    };
    probe->enables = probe->disables = 0;
    const struct
    {
        bool on;
        int32_t enables, disables;
    } expected[] = {{true, 0, 0}, {false, 0, 1}, {true, 1, 1}, {true, 1, 1}}; // 0.25, 0.5, 0.75, 1 s
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        frame();
        EXPECT_EQ(behaviour->GetEnabled(), expected[i].on) << i;
        EXPECT_EQ(probe->enables, expected[i].enables) << i;
        EXPECT_EQ(probe->disables, expected[i].disables) << i;
        EXPECT_TRUE(animator->GetEnabled()) << i;
    }
    DestroyImmediateChecked(animator);
    GetPlayableGraphRegistry().ProcessCommands();
    Object::DestroyObject(controller);
    Object::DestroyObject(clip);
    CleanupPlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
}
