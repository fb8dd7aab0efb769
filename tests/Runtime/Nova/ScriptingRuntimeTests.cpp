// Internal-call registration and lookup, and the engine's layer over the runtime.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "tests/Runtime/Nova/NovaTestClasses.h"
#include "zaltro/api.h"

namespace
{
// NativeA and NativeB must keep different bodies. The tests tell them apart by address, and a
// linker that folds identical functions could give both the same one.
int NativeA()
{
    return 1;
}
int NativeB()
{
    return 2;
}
// Called from managed code through its registered address. Registration takes an untyped pointer,
// so nothing checks that this signature fits the managed declaration; change both together.
int32_t NativeTriple(int32_t v)
{
    return v * 3;
}

// Constant-initialised, so it is zero before any registrar object is constructed.
int s_RegistrationRuns = 0;
void RegisterCountedCall()
{
    ++s_RegistrationRuns;
    RegisterInternalCall("NovaTests.Registered::Counted", reinterpret_cast<const void*>(&NativeA));
}
// Constructed during static initialisation and hands over the function's address. The call itself
// is then made by the start-up, which the count checked below expects to happen once.
InternalCallRegistrar s_Registrar(&RegisterCountedCall);

TEST(InternalCalls, ResolveExactNameThenTextBeforeParenthesis)
{
    RegisterInternalCall("OrvexEngine.Behaviour::set_enabled", reinterpret_cast<const void*>(&NativeA));
    RegisterInternalCall("NovaTests.Twice::Same", reinterpret_cast<const void*>(&NativeA));
    RegisterInternalCall("NovaTests.Twice::Same", reinterpret_cast<const void*>(&NativeB));
    struct Case
    {
        const char* fullName;
        const void* expected;
    };
    // The full text is tried first, then the part before the parenthesis:
    // set_enabled(System.Boolean) is found as set_enabled. That part must match as a whole, so
    // set_enabledX is not taken for set_enabled, and an unknown or empty name gives null.
    const Case cases[] = {
        {"OrvexEngine.Behaviour::set_enabled(System.Boolean)", reinterpret_cast<const void*>(&NativeA)},
        {"OrvexEngine.Behaviour::set_enabled", reinterpret_cast<const void*>(&NativeA)},
        // The parameter list is not compared with the registered method's.
        {"OrvexEngine.Behaviour::set_enabled(System.String,System.Int32)", reinterpret_cast<const void*>(&NativeA)},
        {"OrvexEngine.Behaviour::get_enabledNowhere()", nullptr},
        {"OrvexEngine.Behaviour::get_enabledNowhere", nullptr},
        {"OrvexEngine.Behaviour::set_enabledX(System.Boolean)", nullptr},
        {"", nullptr},
        // A later registration of a name replaces the earlier function.
        {"NovaTests.Twice::Same()", reinterpret_cast<const void*>(&NativeB)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZaltroResolveInternalCall(c.fullName), c.expected) << c.fullName;
}

TEST(InternalCalls, StartUpRanEveryRegistrationFunction)
{
    // Exactly one run: zero would mean the registrar was ignored, two that the start-up went
    // through the list again.
    EXPECT_EQ(s_RegistrationRuns, 1);
    EXPECT_EQ(ZaltroResolveInternalCall("NovaTests.Registered::Counted()"), reinterpret_cast<void*>(&NativeA));
    EXPECT_GE(GetInternalCallRegistrationCount(), 1);
}

TEST(InternalCalls, ManagedCodeReachesRegisteredFunctionAndRaisesForMissingOne)
{
    RegisterInternalCall("NovaTests.Probe::Native", reinterpret_cast<const void*>(&NativeTriple));
    ScriptingClassPtr probe = novatests::Probe::StaticClass();

    // The third argument is the parameter count, 1 here and 0 for CallsMissing below. The argument
    // is added before the call, and 14 tripled by NativeTriple gives 42.
    ManagedCall native(ZaltroClassGetMethodFromNameFlags(probe, "CallsNative", 1, 0));
    native.AddInt(14);
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(native.InvokeInt(&exception), 42);
    EXPECT_EQ(exception, nullptr);

    // The missing method is raised on every call, never cached as a failure.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        ManagedCall missing(ZaltroClassGetMethodFromNameFlags(probe, "CallsMissing", 0, 0));
        EXPECT_EQ(missing.Invoke(&exception), nullptr);
        // Fatal, because the next lines read the class and the message of the exception.
        ASSERT_NE(exception, nullptr);
        EXPECT_STREQ(ScriptingClassGetName(ScriptingObjectGetClass(exception)), "MissingMethodException");
        auto* ex = reinterpret_cast<System::Exception*>(exception);
        // The message names the method with its parameter list, the form the runtime asks for, so
        // a missing registration can be found from the log text.
        EXPECT_NE(ex->get_Message()->ToUtf8().find("NovaTests.Probe::NotRegistered()"), std::string::npos);
    }
}

TEST(ScriptingLayer, StringsConvertToUtf8)
{
    struct Case
    {
        ScriptingStringPtr input;
        std::string expected;
    };
    const std::string longText(600, 'x'); // beyond the stack scratch
    const std::string edge(kScriptingStringStackUnits, 'y');
    // A null string converts to empty text, the same as an empty one. The accented letter takes
    // two bytes in UTF-8 and one UTF-16 unit, the emoji four bytes and two units, so lengths in
    // units and in bytes differ. The edge text has exactly as many units as the stack scratch is
    // sized for.
    const Case cases[] = {
        {nullptr, ""},
        {ScriptingStringNew(""), ""},
        {ScriptingStringNew("plain"), "plain"},
        {ScriptingStringNew("caf\xC3\xA9 \xF0\x9F\x98\x80"), "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {ScriptingStringNew(edge.c_str()), edge},
        {ScriptingStringNew(longText.c_str()), longText},
        {ScriptingStringNewLength("abcdef", 3), "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(ScriptingStringToUTF8(c.input).c_str()), c.expected);
    // The length function takes the address of a reference, so a null string is passed as a valid
    // address that holds null.
    ScriptingStringPtr nullRef = nullptr;
    EXPECT_EQ(ScriptingStringLength(&nullRef), 0);
    // Four-byte characters fill the whole scratch when the string is at the stack limit.
    std::string wide;
    // Each of these characters is two UTF-16 units, so half the limit gives a string of exactly
    // kScriptingStringStackUnits units. In UTF-8 it needs four bytes per character, twice as many
    // bytes as units.
    for (int i = 0; i < kScriptingStringStackUnits / 2; ++i)
        wide += "\xF0\x9F\x98\x80";
    EXPECT_EQ(std::string(ScriptingStringToUTF8(ScriptingStringNew(wide.c_str())).c_str()), wide);
}

TEST(ScriptingLayer, ArraysAddressElementsFromByte32)
{
    ScriptingClassPtr intClass = ZaltroClassFromName(ScriptingGetCorlib(), "System", "Int32");
    // The arguments are the element class, the element size in bytes and the length: five elements
    // of 4 bytes.
    ScriptingArrayPtr array = ScriptingArrayNew(intClass, 4, 5);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(ScriptingArrayGetLength(array), 5);
    EXPECT_EQ(ScriptingArrayGetLength(nullptr), 0);
    // The elements follow a 32-byte header, so element 2 of 4 bytes lies at 32 + 2 * 4 = 40.
    EXPECT_EQ(static_cast<char*>(ScriptingArrayElementAddress(array, 2, 4)), reinterpret_cast<char*>(array) + 40);
    *static_cast<int32_t*>(ScriptingArrayElementAddress(array, 2, 4)) = 77;
    // Reads the value back through the runtime's typed array, which shows that both layers agree
    // on the layout.
    EXPECT_EQ((*reinterpret_cast<zaltro::Array<int32_t>*>(array))[2], 77);

    ScriptingArrayPtr objects = ScriptingArrayNew(ZaltroClassFromName(ScriptingGetCorlib(), "System", "Object"), 8, 3);
    ScriptingObjectPtr probe = ScriptingObjectNew(novatests::Probe::StaticClass());
    ScriptingArraySetRef(objects, 1, probe);
    EXPECT_EQ(*ScriptingArrayRefAddress(objects, 1), probe);
    // 32 bytes of header, then 8-byte references: element 2 at 48.
    EXPECT_EQ(reinterpret_cast<char*>(ScriptingArrayObjectAddress(objects, 2)), reinterpret_cast<char*>(objects) + 48);
    EXPECT_EQ(*ScriptingArrayObjectAddress(objects, 1), probe);
    // For the type of an array this gives the element class, so an array of Object answers with
    // Object and not with the array class.
    EXPECT_EQ(ScriptingClassFromTypeOrElement(ScriptingClassGetType(ScriptingObjectGetClass(objects))),
              ZaltroClassFromName(ScriptingGetCorlib(), "System", "Object"));
}

TEST(ScriptingLayer, ClassQueriesForwardToTheRuntime)
{
    ScriptingClassPtr child = novatests::Child::StaticClass();
    ScriptingClassPtr parent = novatests::Parent::StaticClass();
    EXPECT_STREQ(ScriptingClassGetName(child), "Child");
    EXPECT_STREQ(ScriptingClassGetNamespace(child), "NovaTests");
    EXPECT_STREQ(ScriptingClassGetAssemblyName(child), "NovaTests.dll");
    EXPECT_EQ(ScriptingClassGetParent(child), parent);
    EXPECT_TRUE(ScriptingClassHasParent(child, parent));
    EXPECT_FALSE(ScriptingClassHasParent(parent, child));
    EXPECT_EQ(ScriptingClassGetTypeObject(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassFromSystemType(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassFromSystemType(ScriptingClassGetTypeObject(child)), child);
    // A reference type has no value size and answers -1, so the result must be checked before it
    // is used as a size. The value type on the next line gives 8.
    EXPECT_EQ(ScriptingClassValueSize(child), -1);
    EXPECT_EQ(ScriptingClassValueSize(novatests::Vec2::StaticClass()), 8);
    EXPECT_EQ(ScriptingFieldGetOffset(ScriptingClassGetField(novatests::Probe::StaticClass(), "offset")), 16);
    std::vector<ScriptingMethodPtr> methods;
    ScriptingClassGetMethods(child, methods);
    std::vector<std::string> names;
    // Overloads are listed one by one, which is why Describe appears twice in the expected names.
    for (ScriptingMethodPtr m : methods)
        names.push_back(ScriptingMethodGetName(m));
    // Own methods only, in declaration order (the constructor the runtime adds included).
    EXPECT_EQ(names, (std::vector<std::string>{"Run", "Describe", "Describe", ".ctor"}));
}
TEST(ScriptingLayer, ReachabilityWalkReportsObjectsOfTheFilterClassInBatches)
{
    // A root array holding two Parent-derived objects, a Probe and, through a
    // nested array, one more Child.
    ScriptingClassPtr objectClass = ZaltroClassFromName(ScriptingGetCorlib(), "System", "Object");
    ScriptingArrayPtr inner = ScriptingArrayNew(objectClass, 8, 1);
    ScriptingObjectPtr deep = ScriptingObjectNew(novatests::Child::StaticClass());
    ScriptingArraySetRef(inner, 0, deep);
    ScriptingArrayPtr root = ScriptingArrayNew(objectClass, 8, 4);
    ScriptingObjectPtr parent = ScriptingObjectNew(novatests::Parent::StaticClass());
    ScriptingObjectPtr child = ScriptingObjectNew(novatests::Child::StaticClass());
    ScriptingArraySetRef(root, 0, parent);
    // This object is reachable but not derived from the filter class, so it must not be reported.
    ScriptingArraySetRef(root, 1, ScriptingObjectNew(novatests::Probe::StaticClass()));
    ScriptingArraySetRef(root, 2, child);
    // The nested array is not of the filter class either, yet the walk has to go through it to
    // reach the deep object.
    ScriptingArraySetRef(root, 3, reinterpret_cast<ScriptingObjectPtr>(inner));

    struct Seen
    {
        std::set<ScriptingObjectPtr> objects;
        std::vector<uint32_t> batches;
    } seen;
    // The stop and start callbacks capture nothing, so they can only reach static variables. The
    // initialiser runs once per process; the assignment below resets the counts when the test is
    // repeated.
    static int stops = 0, starts = 0;
    stops = starts = 0;
    ScriptingReachabilityState* state = ScriptingReachabilityBegin(
        novatests::Parent::StaticClass(), 2,
        [](ScriptingObjectPtr* objects, uint32_t count, void* user)
        {
            auto* out = static_cast<Seen*>(user);
            out->batches.push_back(count);
            for (uint32_t i = 0; i < count; ++i)
                out->objects.insert(objects[i]);
        },
        &seen, [] { ++stops; }, [] { ++starts; });
    ASSERT_NE(state, nullptr);
    // The world is stopped once by Begin and started again only by End, so every Begin needs its
    // End.
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(starts, 0);
    ScriptingReachabilityFromRoot(reinterpret_cast<ScriptingObjectPtr>(root), state);
    // The results are read after End. With three matches and batches of at most two, at least one
    // batch is not full, and all must be delivered by now.
    ScriptingReachabilityEnd(state);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(seen.objects, (std::set<ScriptingObjectPtr>{parent, child, deep}));
    uint32_t total = 0;
    for (uint32_t b : seen.batches)
    {
        EXPECT_LE(b, 2u);
        total += b;
    }
    // The set hides duplicates, the sum does not: three distinct objects and a total of three mean
    // that each was reported once.
    EXPECT_EQ(total, 3u);
}

TEST(ScriptingLayer, TheAttributeMarkerLivesFromInitialisationToCleanUp)
{
    // The engine's start-up steps make it.
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    ASSERT_NE(GetManagedAttributeManager(), nullptr);
    DestroyManagedAttributeManager();
    EXPECT_EQ(GetManagedAttributeManager(), nullptr);
    DestroyManagedAttributeManager(); // twice is nothing
    // Makes the marker again after the clean-up, so the tests that follow find one as they would
    // after a normal start-up.
    CreateManagedAttributeManager();
    void* made = GetManagedAttributeManager();
    EXPECT_NE(made, nullptr);
    CreateManagedAttributeManager(); // one marker only
    EXPECT_EQ(GetManagedAttributeManager(), made);
}
} // namespace
