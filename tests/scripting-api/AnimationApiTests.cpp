// The scripts' playable handles, playable wrappers, playable assets and
// animation events, against the real playable graph of the animation module:
// handles to live and destroyed nodes, and the wrappers' type checks on a
// real controller playable.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "System/Exception.h"
#include "animation/AnimationEvent.h"
#include "animation/AnimationPlayables.h"
#include "animation/Playables.h"
#include "engine/animation/animator/AnimationClipPlayable.h"
#include "engine/animation/animator/AnimatorControllerPlayable.h"
#include "engine/animation/director/PlayableGraph.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/animation/director/PlayableScriptBindings.h"
#include "engine/core/memory/MemoryManager.h"
#include "zaltro/box.h"
#include "zaltro/exception.h"
#include "zaltro/invoke.h"

namespace ApiTests
{
// A playable asset that counts how often the engine asked it for a playable.
class CountingAsset : public OrvexEngine::Playables::PlayableAsset
{
    ZALTRO_DECLARE(CountingAsset)
public:
    int32_t created;
    OrvexEngine::Playables::Playable CreatePlayable(OrvexEngine::Playables::PlayableGraph,
                                                    Ref<OrvexEngine::GameObject>) override
    {
        ++created;
        OrvexEngine::Playables::Playable p;
        p.m_Handle = {0x1234, 7};
        return p;
    }
};

class CopiedBehaviour : public OrvexEngine::Playables::PlayableBehaviour
{
    ZALTRO_DECLARE(CopiedBehaviour)
public:
    int32_t count;
    Ref<System::String> label;
};
} // namespace ApiTests

ZALTRO_CLASS_NAMED(ApiTests::CountingAsset, "ApiTests", "CountingAsset", "ScriptingApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Playables::PlayableAsset>();
    c.Field("created", &ApiTests::CountingAsset::created);
}

ZALTRO_CLASS_NAMED(ApiTests::CopiedBehaviour, "ApiTests", "CopiedBehaviour", "ScriptingApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Playables::PlayableBehaviour>();
    c.Field("count", &ApiTests::CopiedBehaviour::count);
    c.Field("label", &ApiTests::CopiedBehaviour::label);
}

namespace
{
using MHandle = OrvexEngine::Playables::PlayableHandle;
using MOutputHandle = OrvexEngine::Playables::PlayableOutputHandle;
using MPlayable = OrvexEngine::Playables::Playable;
using MOutput = OrvexEngine::Playables::PlayableOutput;
using MGraph = OrvexEngine::Playables::PlayableGraph;
using MBinding = OrvexEngine::Playables::PlayableBinding;
using MAsset = OrvexEngine::Playables::PlayableAsset;
using MMixer = OrvexEngine::Animations::AnimationMixerPlayable;
using MLayerMixer = OrvexEngine::Animations::AnimationLayerMixerPlayable;
using MController = OrvexEngine::Animations::AnimatorControllerPlayable;
using MClip = OrvexEngine::Animations::AnimationClipPlayable;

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

// The managed handle of a native one: the same two fields.
MHandle Managed(const ::PlayableHandle& h)
{
    return MHandle{reinterpret_cast<intptr_t>(h.node), int32_t(h.version)};
}

TEST(PlayableHandles, CompareByNodeAndVersion)
{
    struct Case
    {
        MHandle a, b;
        bool equal;
    };
    const Case cases[] = {
        {{0x1000, 11}, {0x1000, 11}, true},
        {{0x1000, 11}, {0x1000, 12}, false}, // the node was freed and reused
        {{0x1000, 11}, {0x2000, 11}, false},
        {MHandle::get_Null(), MHandle::get_Null(), true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MHandle::Equal(c.a, c.b), c.equal) << c.a.m_Handle << " " << c.b.m_Version;
        EXPECT_EQ(MHandle::NotEqual(c.a, c.b), !c.equal);
        EXPECT_EQ(c.a.Equals(zaltro::Box(c.b)), c.equal);
        const MOutputHandle oa{c.a.m_Handle, c.a.m_Version}, ob{c.b.m_Handle, c.b.m_Version};
        EXPECT_EQ(MOutputHandle::Equal(oa, ob), c.equal);
        EXPECT_EQ(oa.Equals(zaltro::Box(ob)), c.equal);
    }
    // A boxed value of another type is never equal.
    const MHandle h{0x1000, 11};
    EXPECT_FALSE(h.Equals(zaltro::Box(MOutputHandle{0x1000, 11})));
    EXPECT_FALSE(h.Equals(nullptr));

    EXPECT_EQ(MHandle::get_Null().m_Handle, 0);
    EXPECT_EQ(MHandle::get_Null().m_Version, 10);
    EXPECT_EQ(MOutputHandle::get_Null().m_Version, 2147483647);
    EXPECT_EQ(MPlayable::get_Null().GetHandle().m_Version, 10);
    EXPECT_EQ(MOutput::get_Null().GetHandle().m_Version, 2147483647);

    // The pointer's hash folds its halves (1 ^ 2), then the version's (10): 3 ^ 10.
    const MHandle wide{intptr_t(0x0000000100000002), 10};
    EXPECT_EQ(wide.GetHashCode(), 9);
    EXPECT_EQ((MOutputHandle{intptr_t(0x0000000100000002), 10}).GetHashCode(), 9);
}

class PlayablesOnTheRealGraph : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializePlayableSystem();
        RegisterPlayableInternalCalls();
        graph = GetPlayableGraphRegistry().CreateGraph();
        controller = NewWithLabel(::AnimatorControllerPlayable, kMemDirector);
        graph->AddPlayable(controller);
        plain = NewWithLabel(::Playable, kMemDirector, nullptr, 0);
        graph->AddPlayable(plain);
    }
    void TearDown() override
    {
        GetPlayableGraphRegistry().DestroyGraph(graph->GetHandle());
        GetPlayableGraphRegistry().ProcessCommands();
        CleanupPlayableSystem();
    }
    ::PlayableGraph* graph = nullptr;
    ::AnimatorControllerPlayable* controller = nullptr;
    ::Playable* plain = nullptr;
};

TEST_F(PlayablesOnTheRealGraph, HandlesAreValidWhileTheirNodeLives)
{
    const MHandle live = Managed(plain->GetHandle());
    EXPECT_TRUE(live.IsValid());
    EXPECT_FALSE(MHandle::get_Null().IsValid());
    EXPECT_FALSE(MPlayable::get_Null().GetHandle().IsValid());
    // Another version of the same node names nothing.
    EXPECT_FALSE((MHandle{live.m_Handle, live.m_Version + 1}).IsValid());
    graph->DestroyPlayable(plain->GetHandle());
    graph->FlushDestroyedPlayables();
    EXPECT_FALSE(live.IsValid());
}

TEST_F(PlayablesOnTheRealGraph, WrappersCheckThePlayableTypeOfValidHandles)
{
    const MHandle controllerHandle = Managed(controller->GetHandle());
    const MHandle plainHandle = Managed(plain->GetHandle());
    Ref<System::Type> type = MHandle::GetPlayableTypeOf(controllerHandle);
    ASSERT_NE(type.get(), nullptr);
    EXPECT_EQ(type->_impl, MController::StaticClass());
    // The kind test compares the node's type with the wrapper's, exactly.
    EXPECT_TRUE(controllerHandle.IsPlayableOfKind<MController>());
    EXPECT_FALSE(controllerHandle.IsPlayableOfKind<MMixer>());
    EXPECT_FALSE(plainHandle.IsPlayableOfKind<MController>());

    // The null handle is not valid, so every wrapper takes it.
    MMixer mixer{};
    EXPECT_EQ(RaisedClass([&] { mixer.ctor(MHandle::get_Null()); }), "nothing raised");
    EXPECT_TRUE(mixer.Equals(MMixer::get_Null()));
    MLayerMixer layers{};
    EXPECT_EQ(RaisedClass([&] { layers.ctor(MHandle::get_Null()); }), "nothing raised");
    EXPECT_TRUE(layers.Equals(MLayerMixer::get_Null()));

    // A valid handle of another type is refused.
    EXPECT_EQ(RaisedClass([&] { mixer.ctor(controllerHandle); }), "InvalidCastException");
    EXPECT_EQ(RaisedClass([&] { layers.ctor(plainHandle); }), "InvalidCastException");
    MController wrongKind{};
    EXPECT_EQ(RaisedClass([&] { wrongKind.ctor(plainHandle); }), "InvalidCastException");

    // The controller wrapper takes its own kind once; a second handle is refused.
    MController wrapper{};
    EXPECT_EQ(RaisedClass([&] { wrapper.ctor(controllerHandle); }), "nothing raised");
    EXPECT_TRUE(MHandle::Equal(wrapper.GetHandle(), controllerHandle));
    EXPECT_EQ(RaisedClass([&] { wrapper.SetHandle(controllerHandle); }), "InvalidOperationException");
    MController same{};
    same.ctor(controllerHandle);
    EXPECT_TRUE(wrapper.Equals(same));
    EXPECT_FALSE(wrapper.Equals(MController::get_Null()));

    // A clip playable is of the clip playable's kind, and of no other.
    ::AnimationClipPlayable* clipNode = NewWithLabel(::AnimationClipPlayable, kMemDirector);
    graph->AddPlayable(clipNode);
    const MHandle clipHandle = Managed(clipNode->GetHandle());
    Ref<System::Type> clipType = MHandle::GetPlayableTypeOf(clipHandle);
    ASSERT_NE(clipType.get(), nullptr);
    EXPECT_EQ(clipType->_impl, MClip::StaticClass());
    EXPECT_TRUE(clipHandle.IsPlayableOfKind<MClip>());
    EXPECT_FALSE(clipHandle.IsPlayableOfKind<MController>());
    EXPECT_FALSE(controllerHandle.IsPlayableOfKind<MClip>());

    // Two wrappers of the module over one handle are equal.
    const MClip a{plainHandle}, b{plainHandle}, c{MHandle::get_Null()};
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.Equals(c));
}

TEST(PlayableAssets, TheEngineGetsAPlayableOnlyFromALiveAssetAndAnInfiniteDefaultDuration)
{
    // Made without its engine object, as a destroyed asset is left: it
    // counts as none and is not asked.
    Ref<ApiTests::CountingAsset> orphan(
        static_cast<ApiTests::CountingAsset*>(zaltro::ObjectNew(ApiTests::CountingAsset::StaticClass())));
    MHandle result{0x55, 55};
    MAsset::Internal_CreatePlayable(orphan, MGraph{}, nullptr, reinterpret_cast<intptr_t>(&result));
    EXPECT_EQ(orphan->created, 0);
    EXPECT_EQ(result.m_Handle, 0);
    EXPECT_EQ(result.m_Version, 10);
    result = {0x55, 55};
    MAsset::Internal_CreatePlayable(nullptr, MGraph{}, nullptr, reinterpret_cast<intptr_t>(&result));
    EXPECT_EQ(result.m_Version, 10);

    // A live asset (an engine pointer stands for its native object) is asked.
    orphan->m_CachedPtr = 1;
    MAsset::Internal_CreatePlayable(orphan, MGraph{}, nullptr, reinterpret_cast<intptr_t>(&result));
    EXPECT_EQ(orphan->created, 1);
    EXPECT_EQ(result.m_Handle, 0x1234);
    EXPECT_EQ(result.m_Version, 7);
    orphan->m_CachedPtr = 0;

    double duration = 0;
    MAsset::Internal_GetPlayableAssetDuration(orphan, reinterpret_cast<intptr_t>(&duration));
    EXPECT_TRUE(std::isinf(duration) && duration > 0);
    EXPECT_EQ(
        RaisedClass([&] { MAsset::Internal_GetPlayableAssetDuration(nullptr, reinterpret_cast<intptr_t>(&duration)); }),
        "NullReferenceException");
    EXPECT_EQ(MBinding::get_None()->length, 0);
}

TEST(PlayableBehaviours, CloneCopiesEveryFieldIntoANewObjectOfTheSameClass)
{
    Ref<ApiTests::CopiedBehaviour> original(
        static_cast<ApiTests::CopiedBehaviour*>(zaltro::ObjectNew(ApiTests::CopiedBehaviour::StaticClass())));
    original->count = 42;
    original->label = System::String::FromUtf8("lantern");
    Ref<System::Object> copy = original->Clone();
    ASSERT_NE(copy.get(), original.get());
    ASSERT_EQ(copy->klass, ApiTests::CopiedBehaviour::StaticClass());
    auto* c = static_cast<ApiTests::CopiedBehaviour*>(copy.get());
    EXPECT_EQ(c->count, 42);
    EXPECT_EQ(c->label.get(), original->label.get()); // shallow: the same string
}

TEST(AnimationEvents, ANewEventHoldsEmptyTextsAndTheEnginesFieldLayout)
{
    Ref<OrvexEngine::AnimationEvent> e(
        static_cast<OrvexEngine::AnimationEvent*>(zaltro::ObjectNew(OrvexEngine::AnimationEvent::StaticClass())));
    e->ctor();
    ASSERT_NE(e->m_FunctionName.get(), nullptr);
    ASSERT_NE(e->m_Data.get(), nullptr);
    EXPECT_EQ(e->m_FunctionName->ToUtf8(), "");
    EXPECT_EQ(e->m_Data->ToUtf8(), "");
    EXPECT_EQ(e->m_ObjectReferenceParameter.get(), nullptr);
    EXPECT_EQ(e->m_Source, 0);
    EXPECT_EQ(e->m_StateSender.get(), nullptr);

    // The engine fills events by byte offset behind the 16-byte header: time
    // at 0, the two texts at 8 and 16, the object at 24, float, int, options
    // and source at 32 to 44, the sender at 48, nine state values from 56 and
    // the clip's two from 92.
    auto at = [&](const void* field)
    { return size_t(static_cast<const char*>(field) - reinterpret_cast<const char*>(e.get())); };
    EXPECT_EQ(at(&e->m_Time), 16u + 0);
    EXPECT_EQ(at(&e->m_FunctionName), 16u + 8);
    EXPECT_EQ(at(&e->m_Data), 16u + 16);
    EXPECT_EQ(at(&e->m_ObjectReferenceParameter), 16u + 24);
    EXPECT_EQ(at(&e->m_FloatParameter), 16u + 32);
    EXPECT_EQ(at(&e->m_Source), 16u + 44);
    EXPECT_EQ(at(&e->m_StateSender), 16u + 48);
    EXPECT_EQ(at(&e->m_AnimatorStateInfo), 16u + 56);
    EXPECT_EQ(at(&e->m_AnimatorClipInfo), 16u + 92);
    EXPECT_EQ(sizeof(OrvexEngine::AnimatorStateInfo), 36u);
}
} // namespace
