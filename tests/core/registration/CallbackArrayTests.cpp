/*
 * Tests the fixed-size list of callbacks and the engine-wide record that holds such lists by
 * event. The callbacks append to g_Trace, so one string comparison shows which entries ran, in
 * what order and with which arguments; the trace has to be cleared before Invoke. An entry is a
 * function plus an optional user data pointer, and both count when an entry is looked up.
 */
#include "engine/core/registration/CallbackArray.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/registration/EngineEventCallbacks.h"
#include "tests/core/log/ConsoleCapture.h"

namespace
{
std::string g_Trace;

void Plain(int v)
{
    g_Trace += "p" + std::to_string(v) + " ";
}
void WithData(void* data, int v)
{
    g_Trace += std::string(static_cast<const char*>(data)) + std::to_string(v) + " ";
}

TEST(CallbackArray, InvokesInRegistrationOrderWithUserDataFirst)
{
    g_Trace.clear();
    CallbackArray list;
    char a[] = "a", b[] = "b";
    list.Register(&WithData, a);
    list.Register(&Plain);
    list.Register(&WithData, b);
    list.Invoke<int>(7);
    EXPECT_EQ(g_Trace, "a7 p7 b7 ");
}

TEST(CallbackArray, UnregisterFirstMatchAndCloseGap)
{
    char a[] = "a", b[] = "b";
    struct Case
    {
        const char* removeData; // null = the plain entry
        const char* expected;
    };
    // Starting list: (WithData, a) Plain (WithData, b) (WithData, a)
    const Case cases[] = {
        {"a", "p1 b1 a1 "}, {"b", "a1 p1 a1 "}, {nullptr, "a1 b1 a1 "}, {"zz", "a1 p1 b1 a1 "}, // no match: unchanged
    };
    char zz[] = "zz";
    for (const Case& c : cases)
    {
        CallbackArray list;
        list.Register(&WithData, a);
        list.Register(&Plain);
        list.Register(&WithData, b);
        list.Register(&WithData, a);
        if (c.removeData == nullptr)
            list.Unregister(&Plain);
        else
        {
            // Entries match by the data address, not by the text behind it, so the name has to be
            // turned into the very array that was registered. zz is in no entry, so removing it
            // changes nothing.
            void* data = std::string(c.removeData) == "a" ? a : std::string(c.removeData) == "b" ? b : zz;
            list.Unregister(&WithData, data);
        }
        g_Trace.clear();
        list.Invoke<int>(1);
        EXPECT_EQ(g_Trace, c.expected) << (c.removeData ? c.removeData : "plain");
    }
}

TEST(CallbackArray, FullListRefusesWithMessageAndStaysUnchanged)
{
    ConsoleCapture console;
    // Just the addresses matter here: each slot gives a distinct user data pointer, and the extra
    // one is for the entry that must be refused.
    static char slots[CallbackArray::kMaxCallback + 1];
    CallbackArray list;
    for (int i = 0; i < CallbackArray::kMaxCallback; ++i)
        ASSERT_TRUE(list.Register(&WithData, &slots[i]));
    EXPECT_EQ(console.Text(), "");
    EXPECT_FALSE(list.Register(&WithData, &slots[CallbackArray::kMaxCallback]));
    EXPECT_NE(console.Text().find("Callback registration failed. Increase kMaxCallback."), std::string::npos);
    EXPECT_EQ(list.GetCount(), CallbackArray::kMaxCallback);
    EXPECT_FALSE(list.Contains(&WithData, &slots[CallbackArray::kMaxCallback]));
    EXPECT_TRUE(list.Contains(&WithData, &slots[CallbackArray::kMaxCallback - 1]));
}

CallbackArray* g_SelfList;
// Removes an entry while Invoke is walking the list: when a goes, b moves into its place, and
// Invoke must not step past it. g_SelfList has to be set before the list is invoked.
void RemovesItself(void* data)
{
    g_Trace += static_cast<const char*>(data);
    g_SelfList->Unregister(&RemovesItself, data);
}

TEST(CallbackArray, EntryRemovingItselfDoesNotSkipTheNext)
{
    char a[] = "a", b[] = "b", c[] = "c";
    CallbackArray list;
    g_SelfList = &list;
    list.Register(&RemovesItself, a);
    list.Register(&RemovesItself, b);
    list.Register(&RemovesItself, c);
    g_Trace.clear();
    list.Invoke<>();
    EXPECT_EQ(g_Trace, "abc");
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(EngineEventCallbacks, RendererTypeListsStayInsideTheirRange)
{
    EngineEventCallbacks& record = GetEngineEventCallbacks();
    struct Case
    {
        int type;
        int index; // -1 = no list
    };
    // Types 0 to 11 map to list 42 + type. Type 12 would give 54 and type 18 would give 60, both
    // below 61, so a check of the list index by itself would not turn them away.
    const Case cases[] = {{-1, -1}, {0, 42}, {5, 47}, {11, 53}, {12, -1}, {18, -1}, {63, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(record.GetRendererTypeList(c.type), c.index < 0 ? nullptr : record.GetList(c.index)) << c.type;
    EXPECT_EQ(record.GetList(61), nullptr);
    EXPECT_EQ(record.GetList(-1), nullptr);
    // Modules that register on "the fourth list" meet the scene-unload event.
    EXPECT_EQ(&record.afterSceneObjectsUnloaded(), record.GetList(3));
}
} // namespace
