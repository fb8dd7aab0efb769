// API objects crossing to native code by value: a native-block owner crosses
// as its native pointer (and its callback as a native function pointer that
// calls the managed delegate); records holding managed references refuse in
// both directions with their message; a finaliser whose release raises
// raises that exception.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "System/Exception.h"
#include "animation/Playables.h"
#include "core/app/Application.h"
#include "core/app/Notifications.h"
#include "core/app/RenderPipeline.h"
#include "core/app/StackTraceUtility.h"
#include "core/coroutines/AsyncOperation.h"
#include "core/coroutines/Coroutine.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/math/Curves.h"
#include "core/math/Geometry.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "graphics/CullingGroup.h"
#include "graphics/GeometryUtility.h"
#include "graphics/Material.h"
#include "graphics/SendMouseEvents.h"
#include "imgui/GUI.h"
#include "physics/Physics.h"
#include "physics2d/Physics2D.h"
#include "text/Text.h"
#include "zaltro/delegate.h"
#include "zaltro/marshal.h"

namespace
{
using namespace OrvexEngine;

// The class name and message a call raised ("" when it raised nothing).
template <class F> std::pair<std::string, std::string> Raised(F fn)
{
    try
    {
        fn();
    }
    catch (const zaltro::ManagedException& e)
    {
        auto* ex = e.As<System::Exception>().get();
        return {ex->klass->name, ex->get_Message()->ToUtf8()};
    }
    return {"", ""};
}

// Each owner with a sentinel in its native pointer field: its native copy is
// that pointer (8 bytes), and the copy read back into a fresh object of the
// class restores it.
template <class T> void ExpectPointerCrossing(const char* what)
{
    T* object = zaltro::AllocRaw<T>();
    object->m_Ptr = intptr_t(0x5A5A1234);
    zaltro::Class* k = T::StaticClass();
    ASSERT_EQ(zaltro::MarshalNativeSize(k), 8) << what;
    zaltro::NativeBlockCopy copy{0};
    zaltro::MarshalToNative(k, object, &copy);
    EXPECT_EQ(copy.pointer, intptr_t(0x5A5A1234)) << what;
    T* back = zaltro::AllocRaw<T>();
    zaltro::MarshalFromNative(k, &copy, back);
    EXPECT_EQ(back->m_Ptr, intptr_t(0x5A5A1234)) << what;
    zaltro::MarshalCleanup(k, &copy);
    object->m_Ptr = 0;
    back->m_Ptr = 0;
}
} // namespace

// An engine object wrapper crosses as its cached engine pointer, and so do
// the wrapper classes below it that have no record of their own.
TEST(Marshalling, EngineObjectWrappersCrossAsTheirCachedPointer)
{
    const struct
    {
        const char* what;
        zaltro::Class* klass;
    } cases[] = {
        {"Object", Object::StaticClass()},
        {"ScriptableObject", ScriptableObject::StaticClass()},
        {"GameObject", GameObject::StaticClass()},
        {"Material", Material::StaticClass()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Object* object = zaltro::AllocRaw<Object>(c.klass);
        object->m_CachedPtr = intptr_t(0x5A5A4321);
        ASSERT_EQ(zaltro::MarshalNativeSize(c.klass), 8);
        zaltro::NativeBlockCopy copy{0};
        zaltro::MarshalToNative(c.klass, object, &copy);
        EXPECT_EQ(copy.pointer, intptr_t(0x5A5A4321));
        Object* back = zaltro::AllocRaw<Object>(c.klass);
        zaltro::MarshalFromNative(c.klass, &copy, back);
        EXPECT_EQ(back->m_CachedPtr, intptr_t(0x5A5A4321));
        zaltro::MarshalCleanup(c.klass, &copy);
        object->m_CachedPtr = 0;
        back->m_CachedPtr = 0;
    }
}

// An offset crosses as its block and its source style, which the copy holds
// until its clean-up; an offset of its own has no style to hold.
TEST(Marshalling, RectOffsetsCrossWithTheirBlockAndSourceStyle)
{
    zaltro::Class* k = RectOffset::StaticClass();
    ASSERT_EQ(zaltro::MarshalNativeSize(k), int32_t(sizeof(RectOffsetNativeCopy)));
    Ref<System::Object> style = zaltro::New<System::Object>();
    for (bool withStyle : {true, false})
    {
        SCOPED_TRACE(withStyle);
        RectOffset* offset = zaltro::AllocRaw<RectOffset>();
        offset->m_Ptr = intptr_t(0x600D);
        offset->m_SourceStyle = withStyle ? style : nullptr;
        RectOffsetNativeCopy copy{0, 0};
        zaltro::MarshalToNative(k, offset, &copy);
        EXPECT_EQ(copy.pointer, intptr_t(0x600D));
        EXPECT_EQ(copy.sourceStyle != 0, withStyle);
        RectOffset* back = zaltro::AllocRaw<RectOffset>();
        zaltro::MarshalFromNative(k, &copy, back);
        EXPECT_EQ(back->m_Ptr, intptr_t(0x600D));
        EXPECT_EQ(back->m_SourceStyle.get(), withStyle ? style.get() : nullptr);
        zaltro::MarshalCleanup(k, &copy);
        EXPECT_EQ(copy.sourceStyle, 0u);
        // Both carry a style or a foreign block: their finalisers free nothing.
        offset->m_Ptr = 0;
        back->m_Ptr = 0;
    }
}

// The engine's waits cross as their data only: the timed wait its seconds,
// the others nothing.
TEST(Marshalling, WaitsCrossAsTheirDataOnly)
{
    zaltro::Class* timed = WaitForSeconds::StaticClass();
    ASSERT_EQ(zaltro::MarshalNativeSize(timed), 4);
    WaitForSeconds* wait = zaltro::AllocRaw<WaitForSeconds>();
    wait->m_Seconds = 2.5f;
    float copy = 0.0f;
    zaltro::MarshalToNative(timed, wait, &copy);
    EXPECT_EQ(copy, 2.5f);
    copy = -1.0f;
    zaltro::MarshalFromNative(timed, &copy, wait);
    EXPECT_EQ(wait->m_Seconds, -1.0f);
    zaltro::MarshalCleanup(timed, &copy);

    for (zaltro::Class* k : {YieldInstruction::StaticClass(), WaitForEndOfFrame::StaticClass()})
    {
        EXPECT_EQ(zaltro::MarshalNativeSize(k), 0);
        YieldInstruction* plain = zaltro::AllocRaw<YieldInstruction>(k);
        zaltro::MarshalToNative(k, plain, nullptr);
        zaltro::MarshalFromNative(k, nullptr, plain);
        zaltro::MarshalCleanup(k, nullptr);
    }
}

// A contact filter crosses with each flag as a 32-bit 0 or 1 and the mask and
// ranges unchanged; any non-zero word reads back as a set flag.
TEST(Marshalling, ContactFiltersWidenTheirFlags)
{
    zaltro::Class* k = ContactFilter2D::StaticClass();
    ASSERT_EQ(zaltro::MarshalNativeSize(k), 44);
    ContactFilter2D filter{};
    filter.useTriggers = true;
    filter.useDepth = true;
    filter.useOutsideNormalAngle = true;
    filter.layerMask = -5;
    filter.minDepth = -2.0f;
    filter.maxDepth = 3.0f;
    filter.minNormalAngle = 10.0f;
    filter.maxNormalAngle = 20.0f;
    ContactFilter2DNativeCopy copy{};
    zaltro::MarshalToNative(k, &filter, &copy);
    const int32_t expectedFlags[6] = {1, 0, 1, 0, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(copy.flags[i], expectedFlags[i]) << i;
    EXPECT_EQ(copy.layerMask, -5);
    EXPECT_EQ(copy.minDepth, -2.0f);
    EXPECT_EQ(copy.maxDepth, 3.0f);
    EXPECT_EQ(copy.minNormalAngle, 10.0f);
    EXPECT_EQ(copy.maxNormalAngle, 20.0f);

    ContactFilter2DNativeCopy stored{{0, 7, 0, 1, 0, 0}, 12, 1.0f, 2.0f, 30.0f, 40.0f};
    ContactFilter2D back{};
    back.useTriggers = true;
    zaltro::MarshalFromNative(k, &stored, &back);
    EXPECT_FALSE(back.useTriggers);
    EXPECT_TRUE(back.useLayerMask);
    EXPECT_FALSE(back.useDepth);
    EXPECT_TRUE(back.useOutsideDepth);
    EXPECT_FALSE(back.useNormalAngle);
    EXPECT_FALSE(back.useOutsideNormalAngle);
    EXPECT_EQ(back.layerMask, 12);
    EXPECT_EQ(back.maxNormalAngle, 40.0f);
    zaltro::MarshalCleanup(k, &stored);
}

TEST(Marshalling, NativeBlockOwnersCrossAsTheirNativePointer)
{
    ExpectPointerCrossing<AnimationCurve>("AnimationCurve");
    ExpectPointerCrossing<Gradient>("Gradient");
    ExpectPointerCrossing<MaterialPropertyBlock>("MaterialPropertyBlock");
    ExpectPointerCrossing<Coroutine>("Coroutine");
    ExpectPointerCrossing<TrackedReference>("TrackedReference");
}

// The group's callback crosses as a native function pointer: native code
// calling it with an event runs the managed callback, the same delegate gives
// the same pointer, and the pointer read back gives the delegate itself. No
// callback crosses as a null pointer and comes back as none.
TEST(Marshalling, ACallbackCrossesAsANativeFunctionThatCallsTheDelegate)
{
    CullingGroup* group = zaltro::AllocRaw<CullingGroup>();
    group->m_Ptr = intptr_t(0x77);
    std::vector<int32_t> seen;
    Ref<CullingGroup::StateChanged> callback =
        zaltro::BindLambda<CullingGroup::StateChanged>([&seen](CullingGroupEvent e) { seen.push_back(e.get_index()); });
    group->set_onStateChanged(callback);
    zaltro::Class* k = CullingGroup::StaticClass();
    ASSERT_EQ(zaltro::MarshalNativeSize(k), int32_t(sizeof(zaltro::NativeBlockWithCallbackCopy)));

    zaltro::NativeBlockWithCallbackCopy copy{0, nullptr};
    zaltro::MarshalToNative(k, group, &copy);
    EXPECT_EQ(copy.pointer, intptr_t(0x77));
    ASSERT_NE(copy.callback, nullptr);
    CullingGroupEvent e{};
    e.m_Index = 42;
    reinterpret_cast<void (*)(CullingGroupEvent)>(copy.callback)(e);
    EXPECT_EQ(seen, (std::vector<int32_t>{42}));

    zaltro::NativeBlockWithCallbackCopy again{0, nullptr};
    zaltro::MarshalToNative(k, group, &again);
    EXPECT_EQ(again.callback, copy.callback);

    CullingGroup* back = zaltro::AllocRaw<CullingGroup>();
    zaltro::MarshalFromNative(k, &copy, back);
    EXPECT_EQ(back->m_Ptr, intptr_t(0x77));
    EXPECT_EQ(back->get_onStateChanged().get(), callback.get());

    group->set_onStateChanged(Ref<CullingGroup::StateChanged>());
    zaltro::MarshalToNative(k, group, &copy);
    EXPECT_EQ(copy.callback, nullptr);
    zaltro::MarshalFromNative(k, &copy, back);
    EXPECT_EQ(back->get_onStateChanged().get(), nullptr);
    group->m_Ptr = back->m_Ptr = 0;

    // An operation's completion callback crosses the same way; its
    // subclasses without a record of their own cross as it does.
    AsyncOperation* operation = zaltro::AllocRaw<AsyncOperation>();
    operation->m_Ptr = intptr_t(0x99);
    AsyncOperation* done = nullptr;
    operation->m_completeCallback =
        zaltro::BindLambda<System::Action<Ref<AsyncOperation>>>([&done](Ref<AsyncOperation> op) { done = op.get(); });
    zaltro::NativeBlockWithCallbackCopy opCopy{0, nullptr};
    zaltro::MarshalToNative(AsyncOperation::StaticClass(), operation, &opCopy);
    EXPECT_EQ(opCopy.pointer, intptr_t(0x99));
    reinterpret_cast<void (*)(AsyncOperation*)>(opCopy.callback)(operation);
    EXPECT_EQ(done, operation);
    operation->m_Ptr = 0;
}

// A native function read back as a callback: the delegate calls it.
TEST(Marshalling, ANativeFunctionPointerComesBackAsADelegateThatCallsIt)
{
    static int32_t s_Index;
    s_Index = 0;
    void (*native)(CullingGroupEvent) = [](CullingGroupEvent e) { s_Index = e.m_Index; };
    zaltro::NativeBlockWithCallbackCopy copy{intptr_t(0x10), reinterpret_cast<void*>(native)};
    CullingGroup* group = zaltro::AllocRaw<CullingGroup>();
    zaltro::MarshalFromNative(CullingGroup::StaticClass(), &copy, group);
    ASSERT_NE(group->get_onStateChanged().get(), nullptr);
    CullingGroupEvent e{};
    e.m_Index = 7;
    group->get_onStateChanged()->Invoke(e);
    EXPECT_EQ(s_Index, 7);
    group->m_Ptr = 0;
}

// Records that hold managed references never cross by value, either way.
TEST(Marshalling, RecordsHoldingReferencesRefuseBothWays)
{
    const struct
    {
        const char* what;
        zaltro::Class* klass;
        const char* message;
    } cases[] = {
        {"Internal_DrawTextureArguments", Internal_DrawTextureArguments::StaticClass(),
         "Cannot marshal field 'texture' of type 'Internal_DrawTextureArguments': Reference type field marshaling is "
         "not supported."},
        {"ResourceRequest", ResourceRequest::StaticClass(),
         "Cannot marshal field 'm_Type' of type 'ResourceRequest': Reference type field marshaling is not "
         "supported."},
        {"HitInfo", SendMouseEvents::HitInfo::StaticClass(),
         "Cannot marshal field 'target' of type 'HitInfo': Reference type field marshaling is not supported."},
        {"RaycastHit", RaycastHit::StaticClass(),
         "Cannot marshal field 'm_Collider' of type 'RaycastHit': Reference type field marshaling is not supported."},
        {"Collision", Collision::StaticClass(),
         "Cannot marshal field 'm_Rigidbody' of type 'Collision': Reference type field marshaling is not supported."},
        {"ControllerColliderHit", ControllerColliderHit::StaticClass(),
         "Cannot marshal field 'm_Controller' of type 'ControllerColliderHit': Reference type field marshaling is "
         "not supported."},
        {"Collision2D", Collision2D::StaticClass(), "Cannot marshal field 'm_Contacts' of type 'Collision2D'."},
        {"RaycastHit2D", RaycastHit2D::StaticClass(),
         "Cannot marshal field 'm_Collider' of type 'RaycastHit2D': Reference type field marshaling is not "
         "supported."},
        {"PlayableBinding", Playables::PlayableBinding::StaticClass(),
         "Cannot marshal field '<sourceBindingType>k__BackingField' of type 'PlayableBinding': Reference type field "
         "marshaling is not supported."},
        {"WorkRequest", WorkRequest::StaticClass(),
         "Cannot marshal field 'm_WaitHandle' of type 'WorkRequest': Reference type field marshaling is not "
         "supported."},
        {"GUIContent", GUIContent::StaticClass(),
         "Cannot marshal field 'm_Image' of type 'GUIContent': Reference type field marshaling is not supported."},
        {"GUIStyle", GUIStyle::StaticClass(),
         "Cannot marshal field 'm_Normal' of type 'GUIStyle': Reference type field marshaling is not supported."},
        {"GUIStyleState", GUIStyleState::StaticClass(),
         "Cannot marshal field 'm_SourceStyle' of type 'GUIStyleState': Reference type field marshaling is not "
         "supported."},
        {"TextGenerationSettings", TextGenerationSettings::StaticClass(),
         "Cannot marshal field 'font' of type 'TextGenerationSettings': Reference type field marshaling is not "
         "supported."},
        {"TextGenerator", TextGenerator::StaticClass(),
         "Cannot marshal field 'm_LastSettings' of type 'TextGenerator'."},
    };
    Internal_DrawTextureArguments args{};
    unsigned char native[64] = {};
    for (const auto& c : cases)
    {
        const auto to = Raised([&] { zaltro::MarshalToNative(c.klass, &args, native); });
        EXPECT_EQ(to.first, "MarshalDirectiveException") << c.what;
        EXPECT_EQ(to.second, c.message) << c.what;
        const auto from = Raised([&] { zaltro::MarshalFromNative(c.klass, native, &args); });
        EXPECT_EQ(from.first, "MarshalDirectiveException") << c.what;
        EXPECT_EQ(from.second, c.message) << c.what;
    }
}

// A notification's release has no native side in this test program, so it
// raises: the finaliser raises that exception (after the base finaliser) and
// leaves its field as it was.
TEST(Marshalling, AFinaliserWhoseReleaseRaisesRaisesThatException)
{
    iOS::LocalNotification* notification = zaltro::AllocRaw<iOS::LocalNotification>();
    notification->m_Ptr = intptr_t(0x1234);
    const auto raised = Raised([&] { notification->Finalize(); });
    EXPECT_EQ(raised.first, "MissingMethodException");
    EXPECT_NE(raised.second.find("LocalNotification::Destroy"), std::string::npos) << raised.second;
    EXPECT_EQ(notification->m_Ptr, intptr_t(0x1234));
    notification->m_Ptr = 0;
}
