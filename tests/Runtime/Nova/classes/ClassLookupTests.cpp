// Classes and methods by assembly, namespace and name.

#include <gtest/gtest.h>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "tests/Runtime/Nova/NovaTestClasses.h"
#include "tests/support/LogCapture.h"

namespace
{
using namespace novatests;

// Runs class and method lookups against tables of queries, where a null expectation means that
// nothing may be found. Classes are compared by pointer with what StaticClass gives, and methods
// by the class that declares them and their parameter count. The test of the required lookups
// reads the captured log as well as the results, so the wording and order of the messages are
// checked too. The last test counts, through two callbacks and their shared counters, how often
// the class tables are built and released.
TEST(ClassLookup, FindsClassesByAssemblyNamespaceAndName)
{
    struct Case
    {
        const char* assembly;
        const char* ns;
        const char* name;
        // The first two rows expect the same pointer, so the assembly may be named with or without
        // ".dll". A slash in the name steps into a nested class, and a missing part at either
        // depth gives null.
        ScriptingClassPtr expected;
    };
    const Case cases[] = {
        {"NovaTests.dll", "NovaTests", "Probe", Probe::StaticClass()},
        {"NovaTests", "NovaTests", "Probe", Probe::StaticClass()},
        {"NovaTests.dll", "NovaTests", "Outer/Inner", Outer::Inner::StaticClass()},
        {"NovaTests.dll", "NovaTests", "Outer/Inner/Deep", Outer::Inner::Deep::StaticClass()},
        {"NovaTests.dll", "NovaTests", "Outer/Missing", nullptr},
        {"NovaTests.dll", "NovaTests", "Outer/Inner/Missing", nullptr},
        // Asked for under the first assembly, defined in a later one.
        {"NovaTests.dll", "NovaTests", "Moved", Moved::StaticClass()},
        {"NovaTestsExtra", "NovaTests", "Moved", Moved::StaticClass()},
        // The fallback only follows the first assembly.
        {"NovaTestsExtra.dll", "NovaTests", "Probe", nullptr},
        {"Absent.dll", "NovaTests", "Probe", nullptr},
        {"mscorlib", "System", "String", ScriptingClassFromName(ScriptingGetCorlib(), "System", "String")},
        {"mscorlib.dll", "System", "NoSuchClass", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindScriptingClass(c.assembly, c.ns, c.name), c.expected)
            << c.assembly << " " << c.ns << "." << c.name;
}

TEST(ClassLookup, RequiredLookupsLogTheirMessages)
{
    // The capture has to be in place before the first lookup, since the whole list of messages is
    // compared at the end.
    LogCapture log;
    EXPECT_EQ(RequireScriptingClass("NovaTests.dll", "NovaTests", "Nope"), nullptr);
    EXPECT_EQ(RequireScriptingMethod("NovaTests.dll", "NovaTests", "Probe", "Nope"), nullptr);
    EXPECT_EQ(FindCorlibClass("System", "Nope"), nullptr);
    EXPECT_EQ(FindCorlibMethod("System", "String", "Nope"), nullptr);
    // A lookup that succeeds logs nothing: five calls are made, but only the four failing ones
    // have a message in the list below.
    EXPECT_NE(RequireScriptingClass("NovaTests.dll", "NovaTests", "Probe"), nullptr);
    const std::vector<std::string> expected = {
        "Unable to find type [NovaTests.dll]NovaTests.Nope",
        "Unable to find method Nope in [NovaTests.dll]NovaTests.Probe",
        "Unable to find corlib type System.Nope",
        "Unable to find method Nope in corlib System.String",
    };
    EXPECT_EQ(log.messages, expected);
}

TEST(ClassLookup, MethodSearchFlags)
{
    ScriptingClassPtr child = Child::StaticClass();
    ScriptingClassPtr parent = Parent::StaticClass();
    // Maps a missing method to a null class, so one comparison serves both the found and the
    // not-found rows.
    auto classOf = [](ScriptingMethodPtr m) { return m ? ScriptingMethodGetClass(m) : nullptr; };
    struct Case
    {
        const char* name;
        int paramCount;
        int flags;
        ScriptingClassPtr declaredIn; // null: nothing found
        // Compared only when a method was found; the 0 in the rows with a null class is not
        // checked.
        int expectedParams;
    };
    // The searches start at Child. "Run" stops at the child's own method, but with
    // kSearchStaticOnly it passes over that one and reaches Parent's; adding kSearchThisClassOnly
    // then leaves nothing. A count of -1 accepts any number of parameters, so "Describe" gives the
    // one with 1 parameter unless kSearchNoParameters asks for the one with 0.
    const Case cases[] = {
        {"Run", -1, 0, child, 0},
        {"Run", -1, kSearchStaticOnly, parent, 0},
        {"Run", -1, kSearchStaticOnly | kSearchThisClassOnly, nullptr, 0},
        {"Run", -1, kSearchInstanceOnly, child, 0},
        {"Describe", -1, 0, child, 1},
        {"Describe", -1, kSearchNoParameters, child, 0},
        {"Describe", 1, 0, child, 1},
        {"Describe", 2, 0, nullptr, 0},
        {"Nothing", -1, 0, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        ScriptingMethodPtr m = FindMethodInClass(child, c.name, c.paramCount, c.flags);
        EXPECT_EQ(classOf(m), c.declaredIn) << c.name << " flags " << c.flags;
        if (m)
        {
            EXPECT_EQ(ScriptingMethodGetParameterCount(m), c.expectedParams) << c.name << " flags " << c.flags;
        }
    }
    EXPECT_EQ(FindMethodByName(nullptr, "Run"), nullptr);
    EXPECT_EQ(classOf(FindMethodInHierarchy(child, "Run", kSearchStaticOnly)), parent);
    // The last argument is a limit that is not searched itself: with child as the limit nothing is
    // left, with parent as the limit child's own "Run" is found.
    EXPECT_EQ(FindMethodBelow("Run", child, child), nullptr);
    EXPECT_EQ(classOf(FindMethodBelow("Run", child, parent)), child);
    EXPECT_EQ(FirstNonGenericBase(child, parent), child);
}

int s_Builds = 0;
int s_Releases = 0;
void BuildTable()
{
    ++s_Builds;
}
void ReleaseTable()
{
    ++s_Releases;
}

TEST(ClassLookup, TableCallbacksRegisterOnceAndRebuildInOrder)
{
    // The same pair is registered twice on purpose; a single rebuild must still raise the counter
    // by only one.
    RegisterScriptingClassTableCallbacks(&BuildTable, &ReleaseTable);
    RegisterScriptingClassTableCallbacks(&BuildTable, &ReleaseTable);
    // Reset after registering, so that only the rebuild below counts. s_Releases is not reset, so
    // its check also shows that nothing was released earlier.
    s_Builds = 0;
    RebuildScriptingClassTables();
    EXPECT_EQ(s_Builds, 1);
    ReleaseScriptingClassTables();
    EXPECT_EQ(s_Releases, 1);
    RebuildScriptingClassTables();
    EXPECT_EQ(s_Builds, 1); // released lists are empty
}
} // namespace
