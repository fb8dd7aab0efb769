/*
 * Implements and registers the managed classes that the bridge's tests call into, and sets up one
 * global test environment around them. Probe::Kinds turns its arguments into text and leaves them
 * in the record behind LastKinds, so a test calls through the bridge first and reads the record
 * afterwards. The registration blocks give the classes the names and assemblies they are looked up
 * by. NovaEnvironment registers the native types, starts the runtime and wakes a script manager
 * that knows those assemblies, in that order, and takes the last two down again.
 */
#include "tests/Runtime/Nova/NovaTestClasses.h"

#include "tests/Runtime/Nova/NovaTestBehaviour.h"
#include "tests/Runtime/Nova/ScriptHostFixture.h"

#include <gtest/gtest.h>

#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "zaltro/exception.h"
#include "zaltro/icall.h"

namespace novatests
{
// One record for the whole process: the next Kinds call overwrites it, so compare before calling
// again.
KindsSeen& LastKinds()
{
    static KindsSeen seen;
    return seen;
}

// Slots follow the parameter order, and the result 10 is the number of slots filled. Mode::On
// arrives as "7", and a Vec2 of 1 and 2 as "1.000000,2.000000", because std::to_string prints six
// decimals.
int32_t Probe::Kinds(bool b, int32_t i, float f, Ref<System::String> s, Ref<System::Object> o, Vec2 v,
                     Ref<zaltro::Array<int32_t>> a, Mode e, int64_t l, intptr_t p)
{
    KindsSeen& k = LastKinds();
    k.values[0] = b ? "true" : "false";
    k.values[1] = std::to_string(i);
    k.values[2] = std::to_string(f);
    k.values[3] = s.get() ? s->ToUtf8() : "null";
    // The address in decimal lets a test check that the very same object came through, not an
    // equal one.
    k.values[4] = o.get() ? std::to_string(reinterpret_cast<uintptr_t>(o.get())) : "null";
    k.values[5] = std::to_string(v.x) + "," + std::to_string(v.y);
    // Length, then first element: {5, 6} gives "2:5". A non-null array needs at least one element.
    k.values[6] = a.get() ? std::to_string(a->get_Length()) + ":" + std::to_string((*a)[0]) : "null";
    k.values[7] = std::to_string(static_cast<int32_t>(e));
    k.values[8] = std::to_string(l);
    k.values[9] = std::to_string(p);
    return 10;
}

int32_t Probe::Throws()
{
    zaltro::Throw<System::InvalidOperationException>(u"probe failed");
}

int32_t Probe::CallsNative(int32_t v)
{
    // The string selects the native function, parameter types included; the call goes through the
    // pointer type beside it, so the two have to agree.
    return ZALTRO_ICALL("NovaTests.Probe::Native(System.Int32)", int32_t(*)(int32_t))(v);
}

int32_t Probe::CallsMissing()
{
    return ZALTRO_ICALL("NovaTests.Probe::NotRegistered()", int32_t(*)())();
}

void Faulty::ctor()
{
    zaltro::Throw<System::ArgumentException>(u"constructor refused");
}

// The numbers repeat those of the C++ enum and must change with them.
ZALTRO_ENUM(Mode, "NovaTests", "Mode", "NovaTests.dll")
{
    c.Value("Off", 0);
    c.Value("On", 7);
}
} // namespace novatests

using namespace novatests;

ZALTRO_VALUE(Vec2, "NovaTests", "Vec2", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    c.Field("x", &Vec2::x);
    c.Field("y", &Vec2::y);
}

ZALTRO_CLASS(Probe, "NovaTests", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    // AddOffset shows whether the constructor ran: it stores 100 here, so AddOffset(5) returns
    // 105.
    c.Field("offset", &Probe::offset);
    c.Ctor<&Probe::ctor>();
    c.Method<&Probe::AddOffset>("AddOffset");
    c.StaticMethod<&Probe::Kinds>("Kinds");
    c.StaticMethod<&Probe::Throws>("Throws");
    c.StaticMethod<&Probe::ReturnsTrue>("ReturnsTrue");
    c.StaticMethod<&Probe::Returns42>("Returns42");
    c.StaticMethod<&Probe::Twice>("Twice");
    c.StaticMethod<&Probe::CallsNative>("CallsNative");
    c.StaticMethod<&Probe::CallsMissing>("CallsMissing");
}

ZALTRO_CLASS(Faulty, "NovaTests", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    c.Field("state", &Faulty::state);
    c.Ctor<&Faulty::ctor>();
}

ZALTRO_CLASS(Parent, "NovaTests", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    c.StaticMethod<&Parent::Run>("Run");
    c.Method<&Parent::Describe>("Describe");
}

ZALTRO_CLASS(Child, "NovaTests", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<Parent>();
    // An instance method with the name of the parent's static Run; 2 instead of 1 tells which was
    // called.
    c.Method<&Child::Run>("Run");
    // The casts pick one overload each; a bare &Child::Describe would be ambiguous.
    c.Method<static_cast<void (Child::*)(int32_t)>(&Child::Describe)>("Describe");
    c.Method<static_cast<void (Child::*)()>(&Child::Describe)>("Describe");
}

ZALTRO_CLASS(Outer, "NovaTests", "NovaTests.dll", zaltro::TypeAttr::Public) {}
// Nested classes register with an empty namespace and reach their outer class through DeclaredIn.
ZALTRO_CLASS_NAMED(Outer::Inner, "", "Inner", "NovaTests.dll", zaltro::TypeAttr::NestedPublic)
{
    c.DeclaredIn<Outer>();
}
ZALTRO_CLASS_NAMED(Outer::Inner::Deep, "", "Deep", "NovaTests.dll", zaltro::TypeAttr::NestedPublic)
{
    c.DeclaredIn<Outer::Inner>();
}

ZALTRO_CLASS(Moved, "NovaTests", "NovaTestsExtra.dll", zaltro::TypeAttr::Public) {}

ZALTRO_CLASS(GameObjectWrapper, "NovaTests", "NovaTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Object>();
}

ORVEX_DEFINE_OBJECT_CLASS(NovaTestBehaviour, "NovaTestBehaviour", "", 950, false, false)

namespace
{
class NovaEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllNativeClasses();
        TypeRegistry::RegisterType({&NovaTestBehaviour::s_TypeRecord});
        RegisterNovaClasses();
        RegisterScriptHostFixture();
        // Types are registered above this point, before the indices are built, so a new test type
        // belongs up there too.
        TypeRegistry::BuildRuntimeTypeIndices();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        const char* argv[] = {""};
        // On failure ASSERT_TRUE returns from SetUp, so no manager is created without a runtime.
        ASSERT_TRUE(InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv));
        // The script manager as the global managers' file would bring it.
        NovaManager* manager = CreateObjectFromCode<NovaManager>();
        // The second array has one zero for each of the four names; keep the sizes equal when
        // adding an assembly.
        manager->SetAssemblies({CoreString("NovaTests.dll"), CoreString("NovaTestsExtra.dll"),
                                CoreString("OrvexEngine.dll"), CoreString("OrvexEngine.CoreModule.dll")},
                               dynamic_array<int32_t>(4, 0, kMemDynamicArray));
        manager->AwakeAfterLoad(kAwakeLoadedFromFile);
        InstallScriptHostFixture();
        SetScriptClassForNativeType(&GameObject::s_TypeRecord, GameObjectWrapper::StaticClass());
    }
    void TearDown() override
    {
        // The manager goes first, while the runtime it works with is still up.
        Object::DestroyObject(GetNovaManagerIfLoaded());
        ShutdownScriptingRuntime();
    }
};
// The initializer runs before main, and googletest takes ownership of the environment, so nothing
// here deletes it.
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new NovaEnvironment);
} // namespace
